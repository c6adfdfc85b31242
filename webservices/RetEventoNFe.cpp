/*
 * Reads an event document or the authority's answer to one into the fields of TRetEventoNFe.
 * LerXml picks the path by the root's local name: procEventoNFe and envEvento go through LerEvento
 * for the event and then LerLote for the answers, while retEnvEvento goes through LerLote alone.
 * LerEvento fills the event's detail from the table cCamposDetalhe, which pairs a tag with the
 * function that stores it. Plain fields are overwritten, with empty text or 0 for an absent
 * element, whereas list entries are appended.
 */
#include "webservices/RetEventoNFe.h"

#include "webservices/FilhosXml.h"
#include "webservices/ZORiXmlBase.h"

namespace zori {
namespace {

using enum TZORiTipoCampo;

// The child elements of one element, read through the shared reader (the detail table's
// rows are given the element and the tag).
TConteudoTag Ler(const TZORiXmlNode& pai, std::string_view nome, TZORiTipoCampo tipo) {
    // The TFilhosXml is a temporary that only refers to `pai`, so building one for a single read
    // does not copy the element.
    return TFilhosXml(pai).Ler(nome, tipo);
}
std::string Texto(const TZORiXmlNode& pai, std::string_view nome) { return TFilhosXml(pai).Texto(nome); }
int Inteiro(const TZORiXmlNode& pai, std::string_view nome) { return TFilhosXml(pai).Inteiro(nome); }
// A malformed date-time raises here. LerResposta catches it, so LerXml returns false with the
// reason in FErro, and the fields read before it keep their new values.
TDateTime Momento(const TZORiXmlNode& pai, std::string_view nome) { return TFilhosXml(pai).DataHora(nome); }
Currency Dinheiro(const TZORiXmlNode& pai, std::string_view nome) {
    return Currency::FromDouble(Ler(pai, nome, tcDe2).Decimal());
}

TpcnTipoAmbiente Ambiente(const TZORiXmlNode& pai) { return TFilhosXml(pai).Ambiente(); }
TpcnTpEvento TipoDeEvento(const TZORiXmlNode& pai) {
    // The flag is required by the converter but not looked at: an unknown or absent code stores
    // whatever the converter returns for it. DetCodigo works the same way.
    bool ok = false;
    return StrToTpEventoNFe(ok, Texto(pai, "tpEvento"));
}

// ---- The detail: one row per element read, each storing its value in one field.
using TLerCampoDetalhe = void (*)(TDetEvento&, const TZORiXmlNode& detalhe, std::string_view tag);

// The field is a template argument, so each instantiation is a plain function that fits
// TLerCampoDetalhe and can stand in a constexpr table. The tag arrives from the row at run time.
template <std::string TDetEvento::*Campo>
void DetTexto(TDetEvento& d, const TZORiXmlNode& no, std::string_view tag) {
    d.*Campo = Texto(no, tag);
}
template <int TDetEvento::*Campo>
void DetInteiro(TDetEvento& d, const TZORiXmlNode& no, std::string_view tag) {
    d.*Campo = Inteiro(no, tag);
}
template <TDateTime TDetEvento::*Campo>
void DetMomento(TDetEvento& d, const TZORiXmlNode& no, std::string_view tag) {
    d.*Campo = Momento(no, tag);
}
template <double TDetEvento::*Campo>
void DetCoordenada(TDetEvento& d, const TZORiXmlNode& no, std::string_view tag) {
    d.*Campo = Ler(no, tag, tcDe6).Decimal();
}
// An enumerated field read through its code conversion.
template <class E, E TDetEvento::*Campo, E (*Converter)(bool&, std::string_view)>
void DetCodigo(TDetEvento& d, const TZORiXmlNode& no, std::string_view tag) {
    bool ok = false;
    d.*Campo = Converter(ok, Texto(no, tag));
}
// Stores through the setter instead of a member pointer. It is called for an absent tag too, then
// with an empty text.
void DetCondUso(TDetEvento& d, const TZORiXmlNode& no, std::string_view tag) { d.setxCondUso(Texto(no, tag)); }
// Without the element nothing is changed, unlike the one-value readers, which then store empty
// text or 0.
void DetDestinatario(TDetEvento& d, const TZORiXmlNode& no, std::string_view tag) {
    const TZORiXmlNode* dest = no.Childrens().FindAnyNs(tag);
    if (dest == nullptr) return;
    d.dest.UF = Texto(*dest, "UF");
    d.dest.CNPJCPF = ObterConteudoTagCNPJCPF(dest);
    d.dest.idEstrangeiro = Texto(*dest, "idEstrangeiro");
    d.dest.IE = Texto(*dest, "IE");
    // These three amounts are children of the `dest` element but are stored in the detail itself,
    // not in d.dest.
    d.vNF = Dinheiro(*dest, "vNF");
    d.vICMS = Dinheiro(*dest, "vICMS");
    d.vST = Dinheiro(*dest, "vST");
}
// Adds one entry when the element is present and none otherwise, so an absent autXML leaves no
// blank entry in the list.
void DetAutXML(TDetEvento& d, const TZORiXmlNode& no, std::string_view tag) {
    const TZORiXmlNode* autXML = no.Childrens().FindAnyNs(tag);
    if (autXML != nullptr) d.autXML.New().CNPJCPF = ObterConteudoTagCNPJCPF(autXML);
}

struct TCampoDetalhe {
    std::string_view tag;
    TLerCampoDetalhe ler;
};

using D = TDetEvento;
// LerEvento runs every row for every event, whatever its type, so tags that do not belong to that
// event simply read as absent. A new plain field needs one row with the template for its member
// type: {"nTentativa", DetInteiro<...>} stores 2 for an nTentativa element holding "2".
constexpr TCampoDetalhe cCamposDetalhe[] = {
    {"descEvento", DetTexto<&D::descEvento>},
    {"xCorrecao", DetTexto<&D::xCorrecao>},
    {"xCondUso", DetCondUso},
    {"nProt", DetTexto<&D::nProt>},
    {"xJust", DetTexto<&D::xJust>},
    {"cOrgaoAutor", DetInteiro<&D::cOrgaoAutor>},
    {"tpAutor", DetCodigo<TpcnTipoAutor, &D::tpAutor, StrToTipoAutor>},
    {"verAplic", DetTexto<&D::verAplic>},
    {"dhEmi", DetMomento<&D::dhEmi>},
    {"tpNF", DetCodigo<TpcnTipoNFe, &D::tpNF, StrToTpNF>},
    {"IE", DetTexto<&D::IE>},
    {"dhEntrega", DetMomento<&D::dhEntrega>},
    {"nDoc", DetTexto<&D::nDoc>},
    {"xNome", DetTexto<&D::xNome>},
    {"latGPS", DetCoordenada<&D::latGPS>},
    {"longGPS", DetCoordenada<&D::longGPS>},
    {"hashComprovante", DetTexto<&D::hashComprovante>},
    {"dhHashComprovante", DetMomento<&D::dhHashComprovante>},
    {"nProtEvento", DetTexto<&D::nProtEvento>},
    {"tpAutorizacao", DetCodigo<TAutorizacao, &D::tpAutorizacao, StrToAutorizacao>},
    {"dhTentativaEntrega", DetMomento<&D::dhTentativaEntrega>},
    {"nTentativa", DetInteiro<&D::nTentativa>},
    {"tpMotivo", DetCodigo<TtpMotivo, &D::tpMotivo, StrTotpMotivo>},
    {"xJustMotivo", DetTexto<&D::xJustMotivo>},
    {"hashTentativaEntrega", DetTexto<&D::hashTentativaEntrega>},
    {"dhHashTentativaEntrega", DetMomento<&D::dhHashTentativaEntrega>},
    {"dest", DetDestinatario},
    {"autXML", DetAutXML},
};

// One answer, from its infEvento element.
void LerRetInfEvento(const TZORiXmlNode& inf, TRetInfEvento& r) {
    r.XML = inf.OuterXml();
    r.Id = ObterConteudoTag(inf.Attributes().GetItem("Id"));
    r.tpAmb = Ambiente(inf);
    r.verAplic = Texto(inf, "verAplic");
    r.cOrgao = Inteiro(inf, "cOrgao");
    r.cStat = Inteiro(inf, "cStat");
    r.xMotivo = Texto(inf, "xMotivo");
    r.chNFe = Texto(inf, "chNFe");
    r.tpEvento = TipoDeEvento(inf);
    r.xEvento = Texto(inf, "xEvento");
    r.nSeqEvento = Inteiro(inf, "nSeqEvento");
    r.CNPJDest = Texto(inf, "CNPJDest");
    // The recipient is identified by either a CNPJ or a CPF, and this one field holds whichever
    // came. The CPF is read only when the CNPJ is absent or empty.
    if (r.CNPJDest.empty()) r.CNPJDest = Texto(inf, "CPFDest");
    r.emailDest = Texto(inf, "emailDest");
    r.cOrgaoAutor = Inteiro(inf, "cOrgaoAutor");
    r.dhRegEvento = Momento(inf, "dhRegEvento");
    r.nProt = Texto(inf, "nProt");
    // The layout lists each pending key as the text of its own chNFePend element.
    for (const TZORiXmlNode* pendente : inf.Childrens().FindAllAnyNs("chNFePend"))
        r.chNFePend.New().ChavePend = ObterConteudoTag(pendente, tcStr).Texto();
}

}  // namespace

// LerResposta clears FErro first, so a false caused by a missing evento or infEvento leaves it
// empty; an empty, unparsable or unreadable reply gives a reason there.
bool TRetEventoNFe::LerXml() {
    return LerResposta(XmlRetorno, FErro, [this](const TZORiXmlNode& raiz) {
        const std::string nome = raiz.LocalName();
        if (nome == "procEventoNFe" || nome == "envEvento") {
            // Read before the early returns below, so the version is known even when the event is
            // missing. LerLote reads the same attribute again.
            versao = TFilhosXml(raiz).Atributo("versao");
            const TZORiXmlNode* evento = raiz.Childrens().FindAnyNs("evento");
            if (evento == nullptr) return false;
            const TZORiXmlNode* inf = evento->Childrens().FindAnyNs("infEvento");
            if (inf == nullptr) return false;
            LerEvento(*inf);
            // Both layouts are searched for retEvento directly under the root, so the batch reader
            // serves here too. Header elements this root lacks, such as cStat, become 0 or empty.
            LerLote(raiz);
        } else if (nome == "retEnvEvento") {
            LerLote(raiz);
        }
        LerSignature(raiz.Childrens().Find("Signature"), signature);
        return true;
    });
}

void TRetEventoNFe::LerLote(const TZORiXmlNode& Raiz) {
    versao = ObterConteudoTag(Raiz.Attributes().GetItem("versao"));
    // Read as 64 bits because a batch number may have 15 digits, while a 32-bit int ends at
    // 2147483647.
    idLote = Ler(Raiz, "idLote", tcInt64).Inteiro64();
    tpAmb = Ambiente(Raiz);
    verAplic = Texto(Raiz, "verAplic");
    cOrgao = Inteiro(Raiz, "cOrgao");
    cStat = Inteiro(Raiz, "cStat");
    xMotivo = Texto(Raiz, "xMotivo");
    for (const TZORiXmlNode* resposta : Raiz.Childrens().FindAllAnyNs("retEvento")) {
        const TZORiXmlNode* inf = resposta->Childrens().FindAnyNs("infEvento");
        // A retEvento without infEvento adds no entry, so list positions need not match those in
        // the reply: of three answers with the second one bare, the third lands at index 1.
        if (inf != nullptr) LerRetInfEvento(*inf, retEvento.New().RetInfEvento);
    }
}

void TRetEventoNFe::LerEvento(const TZORiXmlNode& I) {
    InfEvento.id = ObterConteudoTag(I.Attributes().GetItem("Id"));
    InfEvento.SetcOrgao(Inteiro(I, "cOrgao"));
    InfEvento.tpAmb = Ambiente(I);
    InfEvento.CNPJ = ObterConteudoTagCNPJCPF(&I);
    InfEvento.chNFe = Texto(I, "chNFe");
    InfEvento.dhEvento = Momento(I, "dhEvento");
    InfEvento.tpEvento = TipoDeEvento(I);
    InfEvento.nSeqEvento = Inteiro(I, "nSeqEvento");
    InfEvento.versaoEvento = Texto(I, "verEvento");
    const TZORiXmlNode* detalhe = I.Childrens().FindAnyNs("detEvento");
    // An event without detail is accepted: the fields above stay read and detEvento is left
    // untouched.
    if (detalhe == nullptr) return;
    for (const TCampoDetalhe& campo : cCamposDetalhe) campo.ler(InfEvento.detEvento, *detalhe, campo.tag);
}

}  // namespace zori
