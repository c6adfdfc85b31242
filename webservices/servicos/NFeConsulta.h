#pragma once
// The protocol query: asks the authority for the current situation of one document by its
// access key (consSitNFe) and reads the answer (retConsSitNFe): the authorisation protocol,
// a cancellation, and the events registered for the document. When the document is loaded
// in the component's collection, the answer's protocol is attached to it, its processed
// form (nfeProc) rebuilt and saved, with a combined file of the document and its events
// and, on request, each event on its own.
#include <string>
#include <string_view>
#include <vector>

#include "collection/NotasFiscais.h"
#include "model/ProcNFe.h"
#include "webservices/mensagens/RetConsSitNFe.h"
#include "webservices/servicos/NFeWebService.h"

namespace zori {

// The request: <consSitNFe xmlns="..." versao="4.00"><tpAmb/><xServ>CONSULTAR</xServ><chNFe/>.
class TConsSitNFe {
public:
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taHomologacao;
    std::string chNFe;
    std::string Versao;

    // The message on one line, without declaration; values escaped.
    std::string GerarXML() const;
    // The key's digits followed by "-ped-sit.xml".
    std::string ObterNomeArquivo() const;
};

// The complete procEventoNFe elements of a text, in order; text around and between them,
// and an element left unfinished, are not part of any.
std::vector<std::string> ElementosProcEventoNFe(std::string_view Texto);

class TNFeConsulta : public TNFeWebService {
public:
    // ANotasFiscais is the component's collection; both must outlive the service.
    TNFeConsulta(TZORiNFe& AOwner, TNotasFiscais& ANotasFiscais);

    // Input: the access key, stored as its digits. A value whose digits are no valid key
    // raises EZORiNFeException "Chave \"<value>\" inválida."; the key already set is not
    // checked again.
    const std::string& NFeChave() const { return FNFeChave; }
    void SetNFeChave(std::string_view Value);
    // Input: also save each event of the answer as its own file.
    bool ExtrairEventos() const { return FExtrairEventos; }
    void SetExtrairEventos(bool Value) { FExtrairEventos = Value; }

    // Outputs. Protocolo and DhRecbto are those that decide the document's state: the
    // cancellation's when there is one (the last cancellation event of the answer, or its
    // cancellation group), else the authorisation's.
    const std::string& Protocolo() const { return FProtocolo; }
    TDateTime DhRecbto() const { return FDhRecbto; }
    // The answer's own instant (the reply's dhRecbto): the authority's clock when it answered;
    // empty when the reply gave none.
    TDateTime DhResposta() const { return FDhResposta; }
    const std::string& XMotivo() const { return FXMotivo; }
    const std::string& versao() const { return Fversao; }
    TpcnTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    // The document's situation (100 authorised, 101 cancelled, 217 unknown, ...).
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    // The combined document-and-events text, when the answer carried events and the
    // document was loaded.
    const std::string& RetNFeDFe() const { return FRetNFeDFe; }
    const TProcNFe& protNFe() const { return FprotNFe; }
    // The protocol element as the reply carries it (empty when it carries none), so that a
    // document of the key loaded later can be given its processed form from this answer.
    const std::string& XMLprotNFe() const { return FXMLprotNFe; }
    const TRetCancNFe& retCancNFe() const { return FretCancNFe; }
    // The events registered for the document, as the answer gave them.
    const TRetEventoNFeCollection& procEventoNFe() const { return FprocEventoNFe; }

    void Clear() override;

protected:
    void DefinirURL() override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    void DefinirDadosIntegrador() override;
    // True when the situation is processed or cancelled; any other (217 unknown, for one)
    // is false and raises nothing.
    bool TratarResposta() override;
    std::string GerarMsgLog() override;
    // "<cUF>" + the key's state + "</cUF>".
    std::string GerarUFSoap() override;
    std::string GerarPrefixoArquivo() override;

private:
    // Attaches the answer to the loaded document of the key, builds the combined text and
    // saves what the settings ask for.
    void AtualizarDocumento(NotaFiscal& Nota, const TRetConsSitNFe& Retorno, const std::vector<std::string>& Eventos);
    std::string MontarNFeDFe(const NotaFiscal& Nota, const std::vector<std::string>& Eventos) const;
    void SalvarEventos(const std::vector<std::string>& Eventos);

    TNotasFiscais& FNotasFiscais;
    std::string FNFeChave;
    bool FExtrairEventos = false;
    std::string FProtocolo;
    TDateTime FDhRecbto;
    TDateTime FDhResposta;
    std::string FXMotivo;
    std::string Fversao;
    TpcnTipoAmbiente FTpAmb = TpcnTipoAmbiente::taHomologacao;
    std::string FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    std::string FRetNFeDFe;
    TProcNFe FprotNFe;
    std::string FXMLprotNFe;
    TRetCancNFe FretCancNFe;
    TRetEventoNFeCollection FprocEventoNFe;
};

}  // namespace zori
