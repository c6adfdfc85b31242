#pragma once
// The batch service: sends the signed documents of the component's collection to the
// authority as one batch (enviNFe) and reads the answer.
//
// An asynchronous batch is answered with a receipt (retEnviNFe 103 with nRec), which the
// receipt query (NFeRetRecepcao.h) follows up. A synchronous batch is answered with the
// document's protocol: the service attaches it to the matching document, which becomes its
// processed form (nfeProc) and is saved. Every NFC-e batch is synchronous and holds one
// document; that is how each coupon is authorised.
//
// An authority too busy to answer a synchronous batch at once answers 103 with a receipt
// instead. That is no failure of the batch: Executar is true and Recibo holds the receipt,
// so that the caller follows it up with the receipt query as after an asynchronous batch.
#include <memory>
#include <string>
#include <string_view>

#include "collection/Leitor.h"
#include "webservices/mensagens/RetConsSitNFe.h"
#include "webservices/servicos/NFeServicoLote.h"

namespace zori {

struct TInfREC {
    std::string nRec;
    TDateTime dhRecbto;
    int tMed = 0;
};

// The reader of an asynchronous batch's answer (retEnviNFe).
class TretEnvNFe {
public:
    std::string versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    int cStat = 0;
    TLeitor Leitor;  // its Arquivo is the input
    int cUF = 0;
    std::string verAplic;
    std::string xMotivo;
    TInfREC infRec;

    // Reads the retEnviNFe group of Leitor.Arquivo; false when there is none or a value
    // cannot be read. Absent fields read as empty or 0.
    bool LerXml();
};

class TNFeRecepcao : public TNFeServicoLote {
public:
    TNFeRecepcao(TZORiNFe& AOwner, TNotasFiscais& ANotasFiscais);

    // Inputs, kept from one exchange to the next. Lote is the batch number (idLote),
    // written as set and read back trimmed.
    std::string Lote() const;
    void SetLote(std::string_view Value) { FLote = Value; }
    // Synchronous processing asked for; an NFC-e configuration always asks for it.
    bool Sincrono() const { return FSincrono; }
    void SetSincrono(bool Value) { FSincrono = Value; }
    // Send the batch gzip-compressed and in Base64.
    bool Zipado() const { return FZipado; }
    void SetZipado(bool Value) { FZipado = Value; }

    // Outputs of the last exchange. cStat and xMotivo of a synchronous answer are the
    // document's protocol's when it has one (its rejection, for example), else the batch's.
    std::string Recibo() const;
    const std::string& versao() const { return Fversao; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    const std::string& xMotivo() const { return FxMotivo; }
    TDateTime dhRecbto() const { return FdhRecbto; }
    int TMed() const { return FTMed; }
    // The authorisation protocol number of a synchronous batch processed.
    const std::string& Protocolo() const { return FProtocolo; }
    // The readers of the last answer (the synchronous one keeps the whole reply).
    const TRetConsSitNFe& NFeRetornoSincrono() const { return *FNFeRetornoSincrono; }
    const TretEnvNFe& NFeRetorno() const { return *FNFeRetorno; }

    void Clear() override;

protected:
    // Forces synchronous processing for NFC-e and refuses a batch of more than one NFC-e or
    // more than 50 NF-e before anything is built.
    void InicializarServico() override;
    TLayOut LayoutDoLote(bool EhAutorizacao) const override;
    void DefinirServicoEAction() override;
    // The enviNFe message; refuses one of more than 512000 characters.
    void DefinirDadosMsg() override;
    void DefinirDadosIntegrador() override;
    // Asynchronous: true for 103. Synchronous: true for 104 with a processed protocol (the
    // document then carries it, and is saved), or for 103 with a receipt. A protocol whose
    // key is no document of the batch is a failure that names the key. A digest that
    // differs from the document's raises (with Geral.ValidarDigest).
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    // The batch number; for a synchronous answer the receipt ("pro-rec") when there is a
    // safe one, else the batch number ("pro-lot").
    std::string GerarPrefixoArquivo() override;

private:
    bool LeituraAssincrona() const;
    bool TratarAssincrono();
    bool TratarSincrono();
    // Attaches the synchronous protocol to its document; false (with Msg) when the key is no
    // document of the batch.
    bool AnexarProtocolo();

    std::string FLote;
    std::string FRecibo;
    std::string Fversao;
    std::string FverAplic;
    int FcStat = 0;
    std::string FxMotivo;
    TDateTime FdhRecbto;
    int FTMed = 0;
    std::string FProtocolo;
    bool FSincrono = false;
    bool FZipado = false;
    std::unique_ptr<TRetConsSitNFe> FNFeRetornoSincrono;
    std::unique_ptr<TretEnvNFe> FNFeRetorno;
};

}  // namespace zori
