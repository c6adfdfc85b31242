#pragma once
// The event model: one fiscal event about an existing NF-e or NFC-e as the program builds
// it (TInfEvento with its detail TDetEvento) and the authority's answer to one event
// (TRetInfEvento). A cancellation, a cancellation by substitution, a correction letter, an
// EPEC, the addressee's manifestations and the other event types all share these classes;
// each type fills only the detail fields its request carries (see EventoNFe.h).
//
// Like the document model, these are plain values: a parent holds its lists and groups by
// value, copying copies everything, and nothing here validates or raises. Dates are local
// date-times (0 = none); money is Currency.
#include <optional>
#include <string>
#include <string_view>

#include "model/ChaveAcesso.h"
#include "model/ConversaoEventos.h"
#include "model/ConversaoGeral.h"
#include "model/ConversaoTransportePagamento.h"
#include "model/NFeParticipantes.h"
#include "platform/Currency.h"
#include "platform/DateTime.h"
#include "platform/ObjectList.h"

namespace zori {

// The addressee of the document an EPEC pre-registers.
struct TDestinatario {
    std::string UF{};  // "EX" for abroad
    std::string CNPJCPF{};
    std::string idEstrangeiro{};
    std::string IE{};
};

// One item of a deadline-prolongation request.
struct TitemPedidoCollectionItem {
    int numItem = 0;  // item number in the document
    Currency qtdeItem;
};
using TitemPedidoCollection = TZORiObjectList<TitemPedidoCollectionItem>;

// The parties given access to the document's XML (interested-party event): the same item
// as the document model's authorised parties (a CNPJ or CPF, copied by Assign).
using TautXMLEventoCollection = TautXMLCollection;

// One payment of a financial reconciliation.
struct TdetPagCollectionItem {
    TpcnIndicadorPagamento indPag = TpcnIndicadorPagamento::ipVista;
    TpcnFormaPagamento tPag{};
    std::string xPag;
    Currency vPag;
    TDateTime dPag;
    std::string CNPJPag;
    std::string UFPag;
    std::string CNPJIF;
    TpcnBandeiraCartao tBand{};
    std::string cAut;
    std::string CNPJReceb;
    std::string UFReceb;
};
using TdetPagCollection = TZORiObjectList<TdetPagCollectionItem>;

// A pending access key listed by an answer.
struct TRetchNFePendCollectionItem {
    std::string ChavePend;
};
using TRetchNFePendCollection = TZORiObjectList<TRetchNFePendCollectionItem>;

// The fixed conditions of use of a correction letter (525 characters, without accents).
extern const std::string_view kCondicaoUsoCCe;

// The detail of an event. Which fields a type uses is fixed by the request writer; the
// others stay empty or zero.
class TDetEvento {
public:
    std::string versao;      // filled by nothing in this system
    std::string descEvento;  // as read from an event XML; the writer writes the type's own text
    std::string xCorrecao;   // correction letter
    std::string nProt;       // authorisation protocol of the document (15 digits)
    std::string xJust;       // justification
    int cOrgaoAutor = 0;     // numeric state code of the author
    TpcnTipoAutor tpAutor = TpcnTipoAutor::taEmpresaEmitente;
    std::string verAplic;  // version of the application that issues the event
    // EPEC: the document's issue moment, direction, issuer's registration, addressee, values.
    TDateTime dhEmi;
    TpcnTipoNFe tpNF = TpcnTipoNFe::tnEntrada;
    std::string IE;
    TDestinatario dest;
    Currency vNF;
    Currency vICMS;
    Currency vST;
    TitemPedidoCollection itemPedido;  // deadline-prolongation request
    std::string idPedidoCancelado;     // the prolongation request cancelled (54 characters)
    std::string chNFeRef;              // key of the substitute document (cancellation by substitution)
    // Delivery proof.
    TDateTime dhEntrega;
    std::string nDoc;
    std::string xNome;
    double latGPS = 0;
    double longGPS = 0;
    std::string hashComprovante;  // 28 characters
    TDateTime dhHashComprovante;
    std::string nProtEvento;         // protocol of the earlier event this one cancels (15 digits)
    TautXMLEventoCollection autXML;  // interested party
    TAutorizacao tpAutorizacao = TAutorizacao::taNaoPermite;
    // Failed delivery.
    TDateTime dhTentativaEntrega;
    int nTentativa = 0;
    TtpMotivo tpMotivo = TtpMotivo::tmNaoEncontrado;
    std::string xJustMotivo;
    std::string hashTentativaEntrega;  // 20 characters
    TDateTime dhHashTentativaEntrega;
    std::string UF;            // the state whose time zone dates the failed-delivery moments
    TdetPagCollection detPag;  // financial reconciliation

    // Conditions of use of a correction letter. Empty until set; setting an empty text
    // stores kCondicaoUsoCCe instead, so whatever went through the setter is never empty.
    const std::string& xCondUso() const { return FCondUso; }
    void setxCondUso(std::string_view Value);

private:
    std::string FCondUso;
};

// An event as the program builds it.
class TInfEvento {
public:
    std::string id;  // "ID" + type code + key + sequence: computed by the writer, read back by the readers
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string CNPJ;   // the author: CNPJ (14 digits) or CPF (11 digits)
    std::string chNFe;  // the key of the document the event is about
    TDateTime dhEvento;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    int nSeqEvento = 0;  // 1 for the first event of this type on this key
    std::string versaoEvento;
    TDetEvento detEvento;

    // The authority the event is addressed to: the stored code when not 0, otherwise the
    // key's state (the key in any of its written forms); for a text that is no key, its first
    // two characters as a number (0 when they are none, or the text is shorter), never the
    // state its digits would name.
    int cOrgao() const;
    void SetcOrgao(int Value) { FcOrgao = Value; }
    // The request's text of the type ("Cancelamento"); empty for a type without one.
    std::string DescEvento() const;
    // The six-digit code of the type ("110111"); empty when the type has none.
    std::string TipoEvento() const;

private:
    int FcOrgao = 0;
};

// The long description of any event type ("CANCELAMENTO DE NF-e"); "Não Definido" for a
// type without one.
std::string DescricaoTipoEvento(TpcnTpEvento TipoEvento);

// The authority's answer to one event.
struct TRetInfEvento {
    std::string Id;           // the answer's Id attribute
    std::string NomeArquivo;  // full path of the saved processed event, when it was saved
    TpcnTipoAmbiente tpAmb = TpcnTipoAmbiente::taProducao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chNFe;
    TpcnTpEvento tpEvento = TpcnTpEvento::teNaoMapeado;
    std::string xEvento;
    int nSeqEvento = 0;
    std::string CNPJDest;
    std::string emailDest;
    int cOrgaoAutor = 0;
    TDateTime dhRegEvento;
    std::string nProt;  // the event's protocol
    TRetchNFePendCollection chNFePend;
    // The event's XML: the processed event (procEventoNFe) for an accepted event; the
    // answer's own infEvento as read by the reply reader.
    std::string XML;
};

}  // namespace zori
