#pragma once
// What the authorisation, receipt and protocol-query services do alike once the authority
// has given a document its protocol: find the document by the protocol's key, check the
// digest, write the protocol into the document's record, build its processed form (nfeProc)
// and save it.
#include <string>
#include <string_view>

#include "model/ConversaoGeral.h"
#include "model/Gerador.h"
#include "platform/DateTime.h"

namespace zori {

class NotaFiscal;
class TNotasFiscais;
class TProcNFe;
class TZORiNFe;

// The fields of one authorisation protocol (infProt) as a reply carries them.
struct TDadosProtocolo {
    std::string Id;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    std::string chDFe;
    TDateTime dhRecbto;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    int cMsg = 0;
    std::string xMsg;
};

// The first document whose key (NumID) is the digits of AChave; null when none is, or when
// AChave holds no digit.
NotaFiscal* NotaDaChave(TNotasFiscais& Notas, std::string_view AChave);

// Raises EZORiNFeException "DigestValue do documento <key> não confere." when the protocol's
// digest differs from the document's signature digest; with IgnorarCaixa the two are
// compared without regard to letter case. An empty digVal passes.
void ConferirDigest(const NotaFiscal& Nota, std::string_view digVal, bool IgnorarCaixa);

// Copies the protocol's fields (all of them, chDFe as chNFe) into a document's record.
void CopiarProtocolo(const TDadosProtocolo& Protocolo, TProcNFe& Registro);

// Makes the document's XMLOriginal its processed form: XMLNFe (the document text; a
// declaration is dropped) followed by the protocol element XMLprot, inside nfeProc of the
// version given, written with the generator options given. When the wrapper refuses the
// pair (a protocol of another key, a document text without its NFe element, an empty
// text) it raises EZORiNFeException with the wrapper's alerts, and the document keeps its
// text: an authorised document is never replaced by an empty or mixed-up one.
void MontarNFeProc(NotaFiscal& Nota, std::string_view XMLNFe, std::string_view XMLprot, std::string_view Versao,
                   const TGeradorOpcoes& Opcoes);

// The document becomes its processed form with the protocol a situation reply gave it: the
// nfeProc of its XMLOriginal and the protocol element XMLprot as the authority sent it (see
// MontarNFeProc), of the reply's version VersaoDaResposta (the service's VersaoDoServico when
// the reply gave none), and its record takes Protocolo's fields and the reply's version as it
// came, empty included. The protocol query does it on its own reply; a holder of an earlier
// reply's protocol does it with no exchange. Raises as MontarNFeProc, the document left as it
// was.
void AnexarProtocoloDaConsulta(NotaFiscal& Nota, const TDadosProtocolo& Protocolo, std::string_view XMLprot,
                               std::string_view VersaoDaResposta, std::string_view VersaoDoServico,
                               const TGeradorOpcoes& Opcoes);

// Saves a document after its protocol arrived, when Arquivos.Salvar is on and, with
// Arquivos.SalvarApenasNFeProcessadas, only a processed one: the file it was loaded from or
// saved to (NomeArq) is overwritten when it exists; then, unless that file is its standard
// one, the document is saved under its standard name and folder.
void SalvarNFeProcessada(TZORiNFe& Componente, NotaFiscal& Nota);

// Whether a text taken from a reply may become part of a file name: exactly Digitos
// decimal digits, so that a crafted reply cannot put a separator or ".." into a path.
bool NomeSeguroDaResposta(std::string_view Texto, std::size_t Digitos);

}  // namespace zori
