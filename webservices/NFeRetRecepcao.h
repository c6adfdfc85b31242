#pragma once
// The two services of the receipt query (consReciNFe), which fetch the result of a batch
// received for later processing:
//   - TNFeRetRecepcao waits, queries, queries again while the batch is still being
//     processed (105), then attaches each protocol to its document, which becomes its
//     processed form (nfeProc) and is saved;
//   - TNFeRecibo makes one plain query and touches no document.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "webservices/ConsReciDFe.h"
#include "webservices/LinhasDeLog.h"
#include "webservices/NFeServicoLote.h"

namespace zori {

// What both services send and read.
class TNFeConsultaRecibo : public TNFeServicoLote {
public:
    TNFeConsultaRecibo(TZORiNFe& AOwner, TNotasFiscais& ANotasFiscais);

    // Input: the receipt number, kept from one exchange to the next; read back trimmed.
    std::string Recibo() const;
    void SetRecibo(std::string_view Value) { FRecibo = Value; }

    // Outputs of the last answer.
    const std::string& versao() const { return Fversao; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    const std::string& xMotivo() const { return FxMotivo; }
    int cMsg() const { return FcMsg; }
    const std::string& xMsg() const { return FxMsg; }
    // The reader of the last answer, with its protocols.
    const TRetConsReciDFe& NFeRetorno() const { return *FNFeRetorno; }

    void Clear() override;

protected:
    TLayOut LayoutDoLote(bool EhAutorizacao) const override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void DefinirDadosIntegrador() override;
    // Takes the answer out of the reply and reads it into NFeRetorno and the outputs.
    void LerRetConsReci();
    // The log lines both services write ("Versão Layout" to "UF").
    TLinhasDeLog LinhasComuns() const;

    std::string FRecibo;
    std::string Fversao;
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    int FcMsg = 0;
    std::string FxMsg;
    std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
};

class TNFeRetRecepcao : public TNFeConsultaRecibo {
public:
    TNFeRetRecepcao(TZORiNFe& AOwner, TNotasFiscais& ANotasFiscais);

    // The first protocol's number and key, after the final treatment.
    const std::string& Protocolo() const { return FProtocolo; }
    const std::string& ChaveNFe() const { return FChaveNFe; }

    // How the service waits before the first query and between queries; the default sleeps
    // on the caller's thread.
    std::function<void(std::chrono::milliseconds)> Aguardar;

    // Waits WebServices.AguardarConsultaRet, queries, and while the answer is 105 queries
    // again, at most WebServices.Tentativas more times, each after the larger of 1 second and
    // WebServices.IntervaloTentativas. A 104 answer then attaches each protocol to the
    // document of its key (protocols of other keys are skipped) and is true when at least
    // one document of the collection is confirmed; Msg then lists the documents that are
    // not. Any other answer is false. A query that fails raises as any exchange does; a
    // digest that differs from the document's raises EZORiNFeException (with
    // Geral.ValidarDigest).
    bool Executar() override;
    // Also empties the protocol record of every document the last answer gave a protocol.
    void Clear() override;

protected:
    // True while the batch is still being processed (105).
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    // The receipt number, when it is 15 digits; else the date-time prefix.
    std::string GerarPrefixoArquivo() override;

private:
    bool TratarRespostaFinal();

    std::string FProtocolo;
    std::string FChaveNFe;
};

class TNFeRecibo : public TNFeConsultaRecibo {
public:
    TNFeRecibo(TZORiNFe& AOwner, TNotasFiscais& ANotasFiscais);

    void Clear() override;

protected:
    // True when the batch is processed (104).
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
};

}  // namespace zori
