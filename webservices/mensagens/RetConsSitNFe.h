#pragma once
// The reader of a document's situation at the authority (retConsSitNFe): the authorisation
// protocol, the cancellation group of the older layouts and the events registered for the
// document. The batch service reads its synchronous answer with it too, once it has renamed
// that answer's root element.
#include <string>
#include <string_view>

#include "model/ConversaoGeral.h"
#include "platform/DateTime.h"
#include "platform/ObjectList.h"
#include "webservices/eventos/RetEventoNFe.h"
#include "webservices/mensagens/ProtocoloDocumento.h"

namespace zori {

// The holder of one document's protocol as a reply gives it, with what a processed document
// is made of: the document and protocol texts, or the files they come from.
class TProcDFe : public TDadosProtocolo {
public:
    // AVersao "4.00", AtagGrupo "NFe", ANameSpace the whole declaration
    // ("xmlns=\"http://www.portalfiscal.inf.br/nfe\"").
    TProcDFe(std::string_view AVersao, std::string_view AtagGrupo, std::string_view ANameSpace)
        : pVersao(AVersao), pNameSpace(ANameSpace), ptagGrupo(AtagGrupo) {}

    std::string pVersao;
    std::string pNameSpace;
    std::string ptagGrupo;
    std::string PathDFe;
    std::string PathRetConsReciDFe;
    std::string PathRetConsSitDFe;
    std::string XML_DFe;
    std::string XML_prot;

    // Copies the paths, the protocol's fields and both texts; the three constructor values
    // stay.
    void Assign(const TProcDFe& Source);

    // The processed document: "<" + lower-case group tag + "Proc" (nfeProc for the group
    // NFe) with the version and the namespace, holding the document's <group> element of
    // XML_DFe and the protocol XML_prot (without any XML declaration of its own); no XML
    // declaration in front. Empty when either text is empty.
    //
    // When both texts are empty they are built first, and kept: nProt is reduced to its
    // digits; the document is read from the file PathDFe and chDFe becomes its key (the Id
    // of its inf<group> element without the group prefix); the protocol comes from the
    // receipt-query reply file PathRetConsReciDFe (its prot<group> element of this key, or
    // none), or from the protocol-query reply file PathRetConsSitDFe (rebuilt from the part
    // that holds the protocol, infProt or, for a cancelled document, infCanc), or, with
    // neither path set, from this holder's fields. Raises EZORiDFeException "Arquivo não
    // encontrado" for a missing file (or, with no reply path, for a holder without key and
    // protocol number) and "Numero da chave da DFe: Nenhum valor informado" for a document
    // without key.
    std::string GerarXML();

private:
    void MontarTextos();
};

// The cancellation group (infCanc) of a situation reply.
struct TRetCancNFe {
    std::string versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    TDateTime dhRecbto;
    int cStat = 0;
    int cUF = 0;
    std::string chNFE;
    std::string verAplic;
    std::string nProt;
    std::string xMotivo;
};

// The events a situation reply carries, each read as a processed event.
struct TRetEventoNFeCollectionItem {
    TRetEventoNFe RetEventoNFe;
};
using TRetEventoNFeCollection = TZORiObjectList<TRetEventoNFeCollectionItem>;

class TRetConsSitNFe {
public:
    // AVersao: the service version the protocol holder is made with.
    explicit TRetConsSitNFe(std::string_view AVersao);

    std::string versao;
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TDateTime dhRecbto;
    std::string chNFe;
    // The authorisation protocol (infProt), when the reply's code says it carries one.
    TProcDFe protNFe;
    TRetCancNFe retCancNFe;
    // The receipt number of a synchronous batch the authority chose to process later: the
    // root's nRec, or that of its infRec group (where a batch answer carries it).
    std::string nRec;
    // The protocol element as the object model serialises it (attributes in double quotes);
    // empty when the reply carries none.
    std::string XMLprotNFe;
    // One item per procEventoNFe element under the root, in the reply's order; its XML and
    // XmlRetorno hold the element's text.
    TRetEventoNFeCollection procEventoNFe;

    std::string XmlRetorno;  // the input

    // Reads XmlRetorno: the root's versao and children (whatever their prefix); the protocol
    // for the codes that come with one (100, 101, 104, 110, 150, 151, 155, 301, 302, 303);
    // the cancellation group for 101, 151 and 155; every event. Values are read trimmed;
    // an absent element reads as empty or 0. False for an empty text, a text that cannot be read or
    // one without a root element; Erro then says why.
    bool LerXml();
    const std::string& Erro() const { return FErro; }

private:
    std::string FErro;
};

}  // namespace zori
