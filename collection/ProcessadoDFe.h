#pragma once
// The texts of a processed document: the signed document and the authority's protocol inside
// one root element, the form in which an authorised document is stored. The writer of a
// document's processed form (ProcNFeW.h) and the protocol holder of the protocol query
// (TProcDFe) both write them from here.
//
// The group tag (TagGrupo, "NFe" for an NF-e or NFC-e) names the document's element <NFe>,
// its identification element infNFe, its protocol element protNFe, the key element chNFe,
// and the root nfeProc (the tag in lower case followed by "Proc").
#include <functional>
#include <string>
#include <string_view>

#include "model/ConversaoGeral.h"
#include "platform/DateTime.h"

namespace zori::processado {

// The text between the first `Inicio` and the next `Fim` after it; empty when either is
// missing.
std::string RetornarConteudoEntre(std::string_view Frase, std::string_view Inicio, std::string_view Fim);

// "<TAG>" + the text between the first "<TAG>" and the next "</TAG>" in Texto + "</TAG>";
// the element is written empty when either tag is missing.
std::string PreencherTAG(std::string_view TAG, std::string_view Texto);

// The access key of a document text: the Id of its identification element without the
// group prefix, in double quotes or in apostrophes, whichever comes first; empty for none.
std::string ChaveDoDocumento(std::string_view XML, std::string_view TagGrupo);

// The document's element with its namespace declaration ("<NFe xmlns" through the next
// "</NFe>"), without any declaration or outer element the text carries; "<NFe xmlns</NFe>"
// for a text without it.
std::string ElementoDoDocumento(std::string_view XML, std::string_view TagGrupo);

// A protocol text without any XML declaration of its own or blanks in front.
std::string ProtocoloSemDeclaracao(std::string_view XML);

// The content of the root's start tag, without the angle brackets:
// "nfeProc versao=\"4.00\" xmlns=\"...\"" for the group NFe. DeclaracaoNameSpace is the
// whole declaration (xmlns="...").
std::string AberturaDaRaiz(std::string_view TagGrupo, std::string_view Versao, std::string_view DeclaracaoNameSpace);
// "/nfeProc" for the group NFe.
std::string FechamentoDaRaiz(std::string_view TagGrupo);

// The protocol element of this key in a saved receipt-query reply: the elements are walked
// in order; for the element whose key is Chave, nProt becomes its protocol number, and when
// that is not blank the walk ends with that whole element. SemProtocolo is called for every
// element passed over (another key's, or this key's without a number). Empty when none
// has it.
std::string ProtocoloDoRecibo(const std::string& CaminhoResposta, std::string_view TagGrupo, std::string_view Chave,
                              std::string& nProt, const std::function<void()>& SemProtocolo);

// The protocol element rebuilt from a saved protocol-query reply R at version Versao. The
// reply's own status chooses the part that holds the protocol (infCanc for a cancelled
// document: 101, 151, 155; else infProt) and every field comes from that part, not from the
// reply around it; a cancellation part carries no digest, so digVal comes from infProt; the
// cMsg/xMsg pair is written only with a message. Empty when the part has no protocol number.
std::string ProtocoloDaSituacao(std::string_view R, std::string_view TagGrupo, std::string_view Versao);

// The fields of a protocol written from a record.
struct TCamposProtocolo {
    std::string_view Versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string_view verAplic;
    std::string_view Chave;
    TDateTime dhRecbto;
    std::string_view nProt;
    std::string_view digVal;
    int cStat = 0;
    std::string_view xMotivo;
    int cMsg = 0;
    std::string_view xMsg;
};

// The protocol element written from a record's fields, every text escaped. Its Id is nProt
// when that holds "ID", else "ID" + nProt. dhRecbto carries the UTC offset from version
// "3.10" on, for the state of the key's code when verAplic starts with "SV" (a shared
// authoriser), else for the state verAplic starts with. The cMsg/xMsg pair is written
// only with a message.
std::string ProtocoloDosCampos(const TCamposProtocolo& Campos, std::string_view TagGrupo);

}  // namespace zori::processado
