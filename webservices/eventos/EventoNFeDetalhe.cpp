// The detail of each event type. Every detail starts with descEvento; its further fields are
// tables of rows (tag, layout ID, type, lengths, occurrence, value, alert description and,
// where the layout makes a field depend on another, a condition), and the groups that
// repeat or depend on the key are written by small functions beside them. One table at the
// end routes each event type to its writer.
#include "webservices/eventos/EventoNFeDetalhe.h"

#include <span>

#include "model/ConferenciaCampos.h"
#include "model/VerificacaoChave.h"
#include "platform/StrUtils.h"
#include "platform/TimeZoneConf.h"

namespace zori {
namespace {

using enum TZORiTipoCampo;
using enum TpcnTpEvento;

// ---- Rows ------------------------------------------------------------------------------------

template <class Origem>
struct TCampo {
    // Rows name the tag before the layout ID, while AddNode takes the ID before the tag; Escrever
    // swaps them. Both are plain text views, so the compiler does not notice a row filled in the
    // wrong order.
    std::string_view tag;
    std::string_view id;
    TZORiTipoCampo tipo;
    int min;
    int max;
    int ocorrencias;
    // A plain function pointer, not a stored value: the tables are constexpr and shared by every
    // event, and the value is read from the event or payment only when Escrever reaches the row.
    TValorCampo (*valor)(const Origem&);
    std::string_view descricao{};
    // Written only when this holds (always when absent).
    bool (*quando)(const Origem&) = nullptr;
};
using TCampoEvento = TCampo<TInfEvento>;
using TCampoPagamento = TCampo<TdetPagCollectionItem>;

// Walks the rows from first to last, so the order of a table is the order of the elements in the
// XML. A row whose condition fails is skipped before its value is read and never reaches AddNode,
// so it cannot raise an alert there.
template <class Origem>
void Escrever(TEventoNFe& w, TZORiXmlNode& pai, const Origem& origem, std::span<const TCampo<Origem>> campos) {
    for (const TCampo<Origem>& c : campos) {
        if (c.quando != nullptr && !c.quando(origem)) continue;
        pai.AppendChild(w.AddNode(c.tipo, c.id, c.tag, c.min, c.max, c.ocorrencias, c.valor(origem), c.descricao));
    }
}
// Lets the event tables be passed as plain arrays: the template cannot deduce Origem from an
// array, because that needs a conversion to span. The explicit <TInfEvento> in the body is
// essential; without it overload resolution would prefer this function and it would call itself
// forever.
void Escrever(TEventoNFe& w, TZORiXmlNode& pai, const TInfEvento& e, std::span<const TCampoEvento> campos) {
    Escrever<TInfEvento>(w, pai, e, campos);
}

// ---- Values ----------------------------------------------------------------------------------

using D = TDetEvento;
// The field is a template argument, so each use in a table, such as Texto<&D::nProt>, is a
// function of its own with exactly the signature that TCampo::valor expects. The accessors below
// for numbers, money and coordinates work the same way.
template <std::string D::*Campo>
TValorCampo Texto(const TInfEvento& e) {
    return e.detEvento.*Campo;
}
template <int D::*Campo>
TValorCampo Inteiro(const TInfEvento& e) {
    return e.detEvento.*Campo;
}
template <Currency D::*Campo>
TValorCampo Dinheiro(const TInfEvento& e) {
    return e.detEvento.*Campo;
}
template <double D::*Campo>
TValorCampo Coordenada(const TInfEvento& e) {
    return e.detEvento.*Campo;
}
// A moment of the detail dated in the author's state, or in the state the detail names.
template <TDateTime D::*Campo>
TValorCampo NoEstadoDoAutor(const TInfEvento& e) {
    // The numeric cOrgaoAutor is turned into a state abbreviation first (35 becomes SP), because
    // the date text is made for a state. An unset moment gives an empty text here, not a zero
    // date.
    return DataHoraDoEvento(e.detEvento.*Campo, CUFtoUF(e.detEvento.cOrgaoAutor));
}
template <TDateTime D::*Campo>
TValorCampo NoEstadoDoDetalhe(const TInfEvento& e) {
    return DataHoraDoEvento(e.detEvento.*Campo, e.detEvento.UF);
}
// The author's kind is always the issuing company, whatever the detail holds.
TValorCampo AutorEmitente(const TInfEvento&) { return "1"; }
TValorCampo CondUso(const TInfEvento& e) { return e.detEvento.xCondUso(); }
TValorCampo CodigoTpNF(const TInfEvento& e) { return tpNFToStr(e.detEvento.tpNF); }
TValorCampo CodigoTpAutorizacao(const TInfEvento& e) { return AutorizacaoToStr(e.detEvento.tpAutorizacao); }
TValorCampo CodigoTpMotivo(const TInfEvento& e) { return tpMotivoToStr(e.detEvento.tpMotivo); }

// Sent exactly as it stands: 210 characters, within the 255 the xCondUso row allows.
// GerarInfEvento switches RetirarAcentos off before the detail is built, so the accent in
// "destinatário" stays.
constexpr std::string_view kCondUsoAtorInteressado =
    "O emitente ou destinatário da NF-e, declara que permite o transportador declarado no campo CNPJ/CPF deste "
    "evento a autorizar os transportadores subcontratados ou redespachados a terem acesso ao download da NF-e";
TValorCampo CondUsoAtorInteressado(const TInfEvento&) { return kCondUsoAtorInteressado; }
bool Permite(const TInfEvento& e) { return e.detEvento.tpAutorizacao == TAutorizacao::taPermite; }
bool MotivoOutro(const TInfEvento& e) { return e.detEvento.tpMotivo == TtpMotivo::tmOutro; }

constexpr std::string_view kDescDataEmissao = "Data de emissão";
constexpr std::string_view kDescChave = "Chave do DFe";

// ---- Field tables ----------------------------------------------------------------------------

// The author of the events the issuer files on its own documents.
constexpr TCampoEvento cAutor[] = {
    {"cOrgaoAutor", "HP20", tcInt, 1, 2, 1, Inteiro<&D::cOrgaoAutor>},
    {"tpAutor", "HP21", tcStr, 1, 1, 1, AutorEmitente},
    {"verAplic", "HP22", tcStr, 1, 20, 1, Texto<&D::verAplic>},
};

// These IDs start at HP20 because a plain cancellation has no author rows. The tables written
// after cAutor, which takes HP20 to HP22, start at HP23.
constexpr TCampoEvento cCancelamento[] = {
    {"nProt", "HP20", tcStr, 15, 15, 1, Texto<&D::nProt>},
    {"xJust", "HP21", tcStr, 15, 255, 1, Texto<&D::xJust>},
};

constexpr TCampoEvento cCancSubst[] = {
    {"nProt", "HP23", tcStr, 15, 15, 1, Texto<&D::nProt>},
    {"xJust", "HP24", tcStr, 15, 255, 1, Texto<&D::xJust>},
    {"chNFeRef", "HP25", tcStr, 44, 44, 1, Texto<&D::chNFeRef>, kDescChave},
};

constexpr TCampoEvento cCCe[] = {
    {"xCorrecao", "HP20", tcStr, 15, 1000, 1, Texto<&D::xCorrecao>},
    {"xCondUso", "HP20a", tcStr, 1, 5000, 1, CondUso},
};

constexpr TCampoEvento cOperNaoRealizada[] = {
    {"xJust", "HP20", tcStr, 15, 255, 1, Texto<&D::xJust>},
};

constexpr TCampoEvento cEPEC[] = {
    {"dhEmi", "HP23", tcStr, 1, 50, 1, NoEstadoDoAutor<&D::dhEmi>},
    {"tpNF", "HP24", tcStr, 1, 1, 1, CodigoTpNF},
    {"IE", "HP25", tcStr, 2, 14, 1, Texto<&D::IE>},
};

// The order matters beyond the XML: GerarDestinatarioNFCe writes only the first two rows. A row
// inserted before vICMS, or a reordering, would change what an NFC-e event carries.
constexpr TCampoEvento cValoresEPEC[] = {
    {"vNF", "HP32", tcDe2, 1, 15, 1, Dinheiro<&D::vNF>, "Valor Total do DF-e"},
    {"vICMS", "HP33", tcDe2, 1, 15, 1, Dinheiro<&D::vICMS>, "Valor do ICMS"},
    {"vST", "HP34", tcDe2, 1, 15, 1, Dinheiro<&D::vST>, "Valor TOTAL Icms substituição Tributária"},
};

constexpr TCampoEvento cPedProrrog[] = {
    {"nProt", "HP20", tcStr, 15, 15, 1, Texto<&D::nProt>},
};

// The 54 characters are the length of an identifier made by IdDoEvento: "ID" (2), the type code
// (6), the key (44) and the sequence (2).
constexpr TCampoEvento cCanPedProrrog[] = {
    {"idPedidoCancelado", "HP20", tcStr, 54, 54, 1, Texto<&D::idPedidoCancelado>},
    {"nProt", "HP21", tcStr, 15, 15, 1, Texto<&D::nProt>},
};

// Written after cAutor. The 25 characters of the two dates fit a date and time of 19 characters
// plus a six-character offset such as -03:00. A longitude can need three whole digits where a
// latitude needs two, hence its maximum of 11 against 10.
constexpr TCampoEvento cComprEntrega[] = {
    {"dhEntrega", "HP23", tcStr, 25, 25, 1, NoEstadoDoAutor<&D::dhEntrega>, kDescDataEmissao},
    {"nDoc", "HP24", tcStr, 2, 20, 1, Texto<&D::nDoc>},
    {"xNome", "HP25", tcStr, 2, 60, 1, Texto<&D::xNome>},
    {"latGPS", "HP26", tcDe6, 1, 10, 0, Coordenada<&D::latGPS>},
    {"longGPS", "HP27", tcDe6, 1, 11, 0, Coordenada<&D::longGPS>},
    {"hashComprovante", "HP28", tcStr, 28, 28, 1, Texto<&D::hashComprovante>},
    {"dhHashComprovante", "HP29", tcStr, 25, 25, 1, NoEstadoDoAutor<&D::dhHashComprovante>, kDescDataEmissao},
};

constexpr TCampoEvento cCancEvento[] = {
    {"nProtEvento", "HP23", tcStr, 15, 15, 1, Texto<&D::nProtEvento>},
};

// The empty braces in the xCondUso row fill the description, so that the condition lands in the
// last field. The text is written only when the authorisation is taPermite.
constexpr TCampoEvento cAutorizacaoAtor[] = {
    {"tpAutorizacao", "HP27", tcStr, 1, 1, 1, CodigoTpAutorizacao},
    {"xCondUso", "HP28", tcStr, 1, 255, 1, CondUsoAtorInteressado, {}, Permite},
};

// Carries its own author rows instead of cAutor: the layout IDs differ and there is no tpAutor.
// Its dates use the state in the detail's UF field, not the one derived from cOrgaoAutor, so UF
// must be filled for them.
constexpr TCampoEvento cInsucesso[] = {
    {"cOrgaoAutor", "P20", tcInt, 1, 2, 1, Inteiro<&D::cOrgaoAutor>},
    {"verAplic", "P21", tcStr, 1, 20, 1, Texto<&D::verAplic>},
    {"dhTentativaEntrega", "P30", tcStr, 1, 50, 1, NoEstadoDoDetalhe<&D::dhTentativaEntrega>},
    {"nTentativa", "P31", tcInt, 3, 3, 0, Inteiro<&D::nTentativa>},
    {"tpMotivo", "P32", tcStr, 1, 1, 1, CodigoTpMotivo},
    {"xJustMotivo", "P33", tcStr, 25, 250, 0, Texto<&D::xJustMotivo>, {}, MotivoOutro},
    {"latGPS", "P34", tcDe6, 1, 10, 0, Coordenada<&D::latGPS>},
    {"longGPS", "P35", tcDe6, 1, 11, 0, Coordenada<&D::longGPS>},
    {"hashTentativaEntrega", "P36", tcStr, 20, 20, 1, Texto<&D::hashTentativaEntrega>},
    {"dhHashTentativaEntrega", "P37", tcStr, 25, 25, 0, NoEstadoDoDetalhe<&D::dhHashTentativaEntrega>},
};

constexpr TCampoEvento cCancInsucesso[] = {
    {"cOrgaoAutor", "P20", tcInt, 1, 2, 1, Inteiro<&D::cOrgaoAutor>},
    {"verAplic", "P21", tcStr, 1, 20, 1, Texto<&D::verAplic>},
    {"nProtEvento", "HP23", tcStr, 15, 15, 1, Texto<&D::nProtEvento>},
};

constexpr TCampoEvento cVerAplicConciliacao[] = {
    {"verAplic", "P20", tcStr, 1, 20, 1, Texto<&D::verAplic>},
};

constexpr TCampoEvento cCancConciliacao[] = {
    {"verAplic", "P22", tcStr, 1, 20, 1, Texto<&D::verAplic>},
    {"nProtEvento", "P23", tcStr, 15, 15, 1, Texto<&D::nProtEvento>},
};

// One payment of a financial reconciliation.
using P = TdetPagCollectionItem;
template <std::string P::*Campo>
TValorCampo TextoPag(const P& p) {
    return p.*Campo;
}
TValorCampo CodigoIndPag(const P& p) { return IndpagToStr(p.indPag); }
TValorCampo CodigoTPag(const P& p) { return FormaPagamentoToStr(p.tPag); }
TValorCampo CodigoTBand(const P& p) { return BandeiraCartaoToStr(p.tBand); }
TValorCampo ValorPag(const P& p) { return p.vPag; }
TValorCampo DataPag(const P& p) { return p.dPag; }
// One filled field is enough to write both rows of the pair. With CNPJPag set and UFPag empty,
// UFPag still goes to AddNode as a required field instead of being left out unnoticed; with both
// empty, neither row is written. TemRecebedor does the same for the payee.
bool TemPagador(const P& p) { return !p.CNPJPag.empty() || !p.UFPag.empty(); }
bool TemRecebedor(const P& p) { return !p.CNPJReceb.empty() || !p.UFReceb.empty(); }

constexpr TCampoPagamento cPagamento[] = {
    {"indPag", "P22", tcStr, 1, 1, 0, CodigoIndPag, "Indicador da forma de pagamento"},
    {"tPag", "P23", tcStr, 2, 2, 1, CodigoTPag, "Forma de Pagamento"},
    {"xPag", "P24", tcStr, 2, 60, 0, TextoPag<&P::xPag>, "Descrição da forma de Pagamento"},
    {"vPag", "P25", tcDe2, 1, 15, 1, ValorPag, "Valor do Pagamento"},
    {"dPag", "P26", tcDat, 10, 10, 1, DataPag, "Data de pagamento do Documento de Arrecadação"},
    {"CNPJPag", "P28", tcStr, 14, 14, 1, TextoPag<&P::CNPJPag>, "CNPJ Transacional do Pagamento", TemPagador},
    {"UFPag", "P29", tcStr, 2, 2, 1, TextoPag<&P::UFPag>,
     "UF do CNPJ do estabelecimento onde o pagamento foi processado/transacionado/recebido", TemPagador},
    {"CNPJIF", "P30", tcStr, 14, 14, 0, TextoPag<&P::CNPJIF>,
     "CNPJ da instituição financeira, de pagamento, adquirente ou subadquirente."},
    {"tBand", "P31", tcStr, 2, 2, 0, CodigoTBand, "Bandeira da Operadora de Cartão"},
    {"cAut", "P32", tcStr, 1, 128, 0, TextoPag<&P::cAut>, "Número da Autorização"},
    {"CNPJReceb", "P28", tcStr, 14, 14, 1, TextoPag<&P::CNPJReceb>, "CNPJ do beneficiário do pagamento", TemRecebedor},
    {"UFReceb", "P29", tcStr, 2, 2, 1, TextoPag<&P::UFReceb>,
     "UF do CNPJ do estabelecimento beneficiário do pagamento.", TemRecebedor},
};

// ---- Groups ----------------------------------------------------------------------------------

void AlertaSeExcede(TEventoNFe& w, std::size_t quantidade, std::size_t maximo, std::string_view tag) {
    // Only reports: the callers have already written every item, and none is removed. The limit
    // itself is allowed, so with a maximum of 990 the 990th item passes and the 991st causes the
    // alert.
    if (quantidade > maximo) w.wAlerta("#1", tag, "", std::string(kMsgMaximoOcorrencias) + std::to_string(maximo));
}

// The addressee's identification: a foreign identifier, or its CNPJ or CPF by the number of
// digits, with the check of that number.
void GerarIdentificacaoDestinatario(TEventoNFe& w, TZORiXmlNode& dest, const TDestinatario& d) {
    // State "EX" selects the foreign form even when the identifier is empty, so the gap shows up
    // on idEstrangeiro. The return keeps a CNPJ or CPF from being written beside it.
    if (!d.idEstrangeiro.empty() || d.UF == "EX") {
        dest.AppendChild(w.AddNode(tcStr, "HP30", "idEstrangeiro", 5, 20, 1, d.idEstrangeiro));
        return;
    }
    // Punctuation is dropped before counting: a CNPJ typed with its dots, slash and dash has 18
    // characters but counts as 14 digits. Any other count, including none at all, is written as a
    // CPF and then checked as one.
    const std::string numero = OnlyNumber(d.CNPJCPF);
    if (numero.size() == 14) {
        dest.AppendChild(w.AddNode(tcStr, "HP28", "CNPJ", 14, 14, 1, numero, "CNPJ(MF)"));
        if (!auxiliar::ValidarCNPJ(numero)) w.wAlerta("HP28", "CNPJ", "CNPJ(MF)", ERR_MSG_INVALIDO);
    } else {
        dest.AppendChild(w.AddNode(tcStr, "HP29", "CPF", 11, 11, 1, numero, "CPF"));
        if (!auxiliar::ValidarCPF(numero)) w.wAlerta("HP29", "CPF", "CPF", ERR_MSG_INVALIDO);
    }
}

void GerarDestinatarioNFe(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) {
    const TDestinatario& d = e.detEvento.dest;
    // The element is attached first and filled through the reference afterwards; the tree owns it.
    // The calls below fix the child order: UF, identification, IE, then the three totals, which
    // for this model belong inside dest.
    TZORiXmlNode& dest = *det.AppendChild(w.CreateElement("dest"));
    dest.AppendChild(w.AddNode(tcStr, "HP27", "UF", 2, 2, 1, d.UF));
    GerarIdentificacaoDestinatario(w, dest, d);
    dest.AppendChild(w.AddNode(tcStr, "HP31", "IE", 2, 14, 0, d.IE));
    Escrever(w, dest, e, cValoresEPEC);
}

// An NFC-e names its addressee only when it has one; its values stand in the detail itself.
void GerarDestinatarioNFCe(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) {
    const TDestinatario& d = e.detEvento.dest;
    // Both the state and some identification are needed. A state alone, even "EX", writes no dest
    // element. Unlike the NF-e form, no IE is written.
    if (!d.UF.empty() && (!d.CNPJCPF.empty() || !d.idEstrangeiro.empty())) {
        TZORiXmlNode& dest = *det.AppendChild(w.CreateElement("dest"));
        dest.AppendChild(w.AddNode(tcStr, "HP27", "UF", 2, 2, 1, d.UF));
        GerarIdentificacaoDestinatario(w, dest, d);
    }
    // Takes vNF and vICMS and leaves out vST, the third row. They go into the detail, so they are
    // written even when there is no addressee.
    Escrever(w, det, e, std::span(cValoresEPEC).first(2));
}

// ---- Detail writers, one per type --------------------------------------------------------------

using TGerarDetalhe = void (*)(TEventoNFe&, TZORiXmlNode& det, const TInfEvento&);

void DetCancelamento(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) { Escrever(w, det, e, cCancelamento); }

void DetCancSubst(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) {
    Escrever(w, det, e, cAutor);
    Escrever(w, det, e, cCancSubst);
    // The row above gives AddNode only the length of 44; this judges the key itself. The element
    // is already in the tree by now, so an invalid key is still sent along with its alert.
    if (!auxiliar::ValidarChave(e.detEvento.chNFeRef))
        w.wAlerta("HP31", "chNFeRef", "", "Chave de NFe Refenciada inválida");
}

void DetCCe(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) { Escrever(w, det, e, cCCe); }

// These types still need their rows in cDetalhes: through them GerarDetEvento writes a detEvento
// holding just descEvento. Without a row the event would have no detEvento at all.
void DetSemCampos(TEventoNFe&, TZORiXmlNode&, const TInfEvento&) {}

void DetOperNaoRealizada(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) {
    Escrever(w, det, e, cOperNaoRealizada);
}

void DetEPEC(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) {
    Escrever(w, det, e, cAutor);
    Escrever(w, det, e, cEPEC);
    // In a key, the state (2 digits), year and month (4) and issuer number (14) come first, so the
    // model stands at offset 20. The size test comes before substr, which throws when the offset
    // lies past the end. A shorter key leaves the model empty and takes the NFC-e form, as does
    // any model other than 55.
    const std::string digitos = OnlyNumber(e.chNFe);
    const std::string modelo = digitos.size() >= 22 ? digitos.substr(20, 2) : std::string();
    if (modelo == "55")
        GerarDestinatarioNFe(w, det, e);
    else
        GerarDestinatarioNFCe(w, det, e);
}

void DetPedProrrog(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) {
    Escrever(w, det, e, cPedProrrog);
    // The item number becomes an attribute and only the quantity becomes an element.
    for (const TitemPedidoCollectionItem& item : e.detEvento.itemPedido) {
        TZORiXmlNode& no = *det.AppendChild(w.CreateElement("itemPedido"));
        no.SetAttribute("numItem", std::to_string(item.numItem));
        no.AppendChild(w.AddNode(tcDe2, "HP22", "qtdeItem", 1, 15, 1, item.qtdeItem));
    }
    AlertaSeExcede(w, e.detEvento.itemPedido.Count(), 990, "itemPedido");
}

void DetCanPedProrrog(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) { Escrever(w, det, e, cCanPedProrrog); }

void DetComprEntrega(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) {
    Escrever(w, det, e, cAutor);
    Escrever(w, det, e, cComprEntrega);
}

void DetCancComprEntrega(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) {
    Escrever(w, det, e, cAutor);
    Escrever(w, det, e, cCancEvento);
}

void DetAtorInteressado(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) {
    Escrever(w, det, e, cAutor);
    // Every party is written, also beyond the one allowed, and the excess becomes an alert. The
    // author must come before this group and the authorisation after it, so the two tables cannot
    // be merged into one.
    for (const TautXMLCollectionItem& parte : e.detEvento.autXML) {
        TZORiXmlNode& no = *det.AppendChild(w.CreateElement("autXML"));
        no.AppendChild(w.AddNodeCNPJCPF("HP24", "HP25", parte.CNPJCPF, true, true));
    }
    AlertaSeExcede(w, e.detEvento.autXML.Count(), 1, "autXML");
    Escrever(w, det, e, cAutorizacaoAtor);
}

void DetInsucesso(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) { Escrever(w, det, e, cInsucesso); }

void DetCancInsucesso(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) { Escrever(w, det, e, cCancInsucesso); }

void DetConciliacao(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) {
    Escrever(w, det, e, cVerAplicConciliacao);
    for (const TdetPagCollectionItem& pagamento : e.detEvento.detPag) {
        TZORiXmlNode& no = *det.AppendChild(w.CreateElement("detPag"));
        // The type is named explicitly so that the cPagamento array can convert to a span;
        // deduction from an array would fail. The conditions in that table are tested for each
        // payment separately, so one detPag may have a payee and the next none.
        Escrever<TdetPagCollectionItem>(w, no, pagamento, cPagamento);
    }
    AlertaSeExcede(w, e.detEvento.detPag.Count(), 100, "detPag");
}

void DetCancConciliacao(TEventoNFe& w, TZORiXmlNode& det, const TInfEvento& e) {
    Escrever(w, det, e, cCancConciliacao);
}

struct TDetalheDoTipo {
    TpcnTpEvento tipo;
    TGerarDetalhe gerar;
};

// To support a new event type, add its row here. File names are a separate table in EventoNFe.cpp:
// the delivery-failure and reconciliation types, with their cancellations, have a detail here but
// no name there, so ObterNomeArquivo raises for them.
constexpr TDetalheDoTipo cDetalhes[] = {
    {teCancelamento, DetCancelamento},
    {teCancSubst, DetCancSubst},
    {teCCe, DetCCe},
    {teManifDestConfirmacao, DetSemCampos},
    {teManifDestCiencia, DetSemCampos},
    {teManifDestDesconhecimento, DetSemCampos},
    {teManifDestOperNaoRealizada, DetOperNaoRealizada},
    {teEPECNFe, DetEPEC},
    {tePedProrrog1, DetPedProrrog},
    {tePedProrrog2, DetPedProrrog},
    {teCanPedProrrog1, DetCanPedProrrog},
    {teCanPedProrrog2, DetCanPedProrrog},
    {teComprEntregaNFe, DetComprEntrega},
    {teCancComprEntregaNFe, DetCancComprEntrega},
    {teAtorInteressadoNFe, DetAtorInteressado},
    {teInsucessoEntregaNFe, DetInsucesso},
    {teCancInsucessoEntregaNFe, DetCancInsucesso},
    {teConcFinanceira, DetConciliacao},
    {teCancConcFinanceira, DetCancConciliacao},
};

}  // namespace

// Also used by GerarInfEvento for dhEvento. An empty moment becomes an empty text, so a date that
// was never set appears as a missing value rather than as a false one.
std::string DataHoraDoEvento(TDateTime Momento, std::string_view UF) {
    return Momento.IsEmpty() ? std::string() : DateTimeTodhUTC(Momento, UF);
}

// Finds the first row of the event's type, creates detEvento with the batch's Versao, writes
// descEvento and lets the type's writer append the rest. Versao must therefore be set before
// GerarXml runs.
std::unique_ptr<TZORiXmlNode> GerarDetEvento(TEventoNFe& Writer, const TInfEvento& Evento) {
    for (const TDetalheDoTipo& d : cDetalhes) {
        if (d.tipo != Evento.tpEvento) continue;
        std::unique_ptr<TZORiXmlNode> det = Writer.CreateElement("detEvento");
        det->SetAttribute("versao", Writer.Versao);
        // The two reconciliation types number their layout from P19; the element and its limits
        // are the same for every type.
        const bool conciliacao = Evento.tpEvento == teConcFinanceira || Evento.tpEvento == teCancConcFinanceira;
        det->AppendChild(
            Writer.AddNode(tcStr, conciliacao ? "P19" : "HP19", "descEvento", 4, 60, 1, Evento.DescEvento()));
        // Runs after descEvento is attached, which keeps that element first in every detail.
        d.gerar(Writer, *det, Evento);
        return det;
    }
    // A type without a row is not an error here: the caller gets null and the event is written
    // without detEvento.
    return nullptr;
}

}  // namespace zori
