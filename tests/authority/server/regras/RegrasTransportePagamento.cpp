// The rules of the transport (transp), the billing (cobr) and the payment (pag) groups: an
// NFC-e sold at the store carries no freight nor carrier, one delivered at home names its
// carrier, and none names the carrier's withholding, vehicles, trailers, wagons or ferries;
// the carrier's numbers are valid; an NFC-e charges no other document; the payments make the
// total, each of a kind the national table holds and the document takes, described when
// "other", a card's with the data of its operation and a brand the national table holds.
#include "tests/authority/server/estado/Identificadores.h"
#include "tests/authority/server/regras/RegrasDoDocumento.h"

#include <iterator>

namespace zori::autoridade {
namespace {

// ---- Transport: "no freight" (modFrete 9) and no carrier (transporta) at the store; the
// carrier's CNPJ or CPF and IE valid, the IE with the carrier's state; in an NFC-e no
// withholding of the carrier's ICMS and no vehicle of any kind.
const xmlNode* Transportador(const TDocumentoParaRegras& d) { return Filho(Transp(d), "transporta"); }
bool NfceComFrete(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && !EntregaEmDomicilio(d) && TextoDoFilho(Transp(d), "modFrete") != "9";
}
bool NfceComTransportador(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && !EntregaEmDomicilio(d) && Transportador(d) != nullptr;
}
bool EntregaSemTransportador(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && EntregaEmDomicilio(d) && Transportador(d) == nullptr;
}
bool CnpjDoTransportadorInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return CnpjInvalido(Transportador(d));
}
bool CpfDoTransportadorInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return CpfInvalido(Transportador(d));
}
bool IeDoTransportadorSemEstado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return Filho(Transportador(d), "IE") != nullptr && Filho(Transportador(d), "UF") == nullptr;
}
bool IeDoTransportadorInvalida(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::string ie = TextoDoFilho(Transportador(d), "IE");
    if (Filho(Transportador(d), "IE") == nullptr || ie == "ISENTO") return false;
    const std::optional<bool> valida = IeValida(ie, TextoDoFilho(Transportador(d), "UF"));
    return valida.has_value() && !*valida;
}
bool NfceComNoTransporte(const TDocumentoParaRegras& d, std::string_view grupo) {
    return EhNfce(d) && Filho(Transp(d), grupo) != nullptr;
}
bool NfceComRetencaoDoTransporte(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return NfceComNoTransporte(d, "retTransp");
}
bool NfceComVeiculoDeTransporte(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return NfceComNoTransporte(d, "veicTransp");
}
bool NfceComReboque(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceComNoTransporte(d, "reboque"); }
bool NfceComVagao(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceComNoTransporte(d, "vagao"); }
bool NfceComBalsa(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceComNoTransporte(d, "balsa"); }

bool NfceComCobranca(const TDocumentoParaRegras& d, const TConfiguracao&) { return NfceCom(d, "cobr"); }

// ---- Each payment (detPag).
std::vector<xmlNode*> Pagamentos(const TDocumentoParaRegras& d) { return Filhos(Pag(d), "detPag"); }
template <typename TTeste>
bool AlgumPagamento(const TDocumentoParaRegras& d, TTeste quebra) {
    const std::vector<xmlNode*> pagamentos = Pagamentos(d);
    return std::any_of(pagamentos.begin(), pagamentos.end(), quebra);
}
std::string FormaDe(const xmlNode* detPag) { return TextoDoFilho(detPag, "tPag"); }
constexpr std::string_view kSemPagamento = "90";
constexpr std::string_view kOutros = "99";

// A trade bill (duplicata mercantil, 14) is no way to pay an NFC-e, and "without payment" (90)
// none an NFC-e takes.
bool NfceComDuplicata(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && AlgumPagamento(d, [](const xmlNode* detPag) { return FormaDe(detPag) == "14"; });
}
bool NfceSemPagamento(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && AlgumPagamento(d, [](const xmlNode* detPag) { return FormaDe(detPag) == kSemPagamento; });
}
// "Other" (99) describes itself (xPag); no other way of paying does.
bool OutrosSemDescricao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumPagamento(d, [](const xmlNode* detPag) {
        return FormaDe(detPag) == kOutros && Filho(detPag, "xPag") == nullptr;
    });
}
bool DescricaoSemOutros(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumPagamento(d, [](const xmlNode* detPag) {
        return FormaDe(detPag) != kOutros && Filho(detPag, "xPag") != nullptr;
    });
}
// The national portal's tables of the ways of paying (tPag) and of the card brands (tBand), in
// force for the documents issued from 2021-05-03 in homologation and from 2021-09-01 in
// production. The special regime (98), which a till may send, is taken.
constexpr std::string_view kFormasDePagamento[] = {"01", "02", "03", "04", "05", "10", "11", "12", "13", "14", "15",
                                                   "16", "17", "18", "19", "20", "21", "22", "90", "98", "99"};
constexpr std::string_view kBandeirasDeCartao[] = {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10",
                                                   "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
                                                   "21", "22", "23", "24", "25", "26", "27", "99"};
template <std::size_t N>
bool ForaDaTabela(const std::string_view (&tabela)[N], const std::string& codigo) {
    return std::find(std::begin(tabela), std::end(tabela), codigo) == std::end(tabela);
}
bool TabelasDoPortalEmVigor(const TDocumentoParaRegras& d) {
    return DoIde(d, "dhEmi") >= (DoIde(d, "tpAmb") == "1" ? "2021-09-01" : "2021-05-03");
}
bool FormaInexistente(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TabelasDoPortalEmVigor(d) &&
           AlgumPagamento(d, [](const xmlNode* detPag) { return ForaDaTabela(kFormasDePagamento, FormaDe(detPag)); });
}
bool BandeiraInexistente(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TabelasDoPortalEmVigor(d) && AlgumPagamento(d, [](const xmlNode* detPag) {
               const xmlNode* card = Filho(detPag, "card");
               return Filho(card, "tBand") != nullptr && ForaDaTabela(kBandeirasDeCartao, TextoDoFilho(card, "tBand"));
           });
}
// A credit (03) or debit (04) card's payment in an NFC-e carries its card group.
bool CartaoSemGrupo(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && AlgumPagamento(d, [](const xmlNode* detPag) {
               const std::string forma = FormaDe(detPag);
               return (forma == "03" || forma == "04") && Filho(detPag, "card") == nullptr;
           });
}
// A payment integrated with the till (tpIntegra 1) names its acquirer and its authorisation;
// a state may refuse one that is not (2).
bool CartaoIntegradoSemOperacao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumPagamento(d, [](const xmlNode* detPag) {
        const xmlNode* card = Filho(detPag, "card");
        return TextoDoFilho(card, "tpIntegra") == "1" &&
               (Filho(card, "CNPJ") == nullptr || Filho(card, "cAut") == nullptr);
    });
}
bool CartaoNaoIntegrado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumPagamento(d, [](const xmlNode* detPag) {
        return TextoDoFilho(Filho(detPag, "card"), "tpIntegra") == "2";
    });
}
bool CnpjDoCartaoInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumPagamento(d, [](const xmlNode* detPag) { return CnpjInvalido(Filho(detPag, "card")); });
}

// ---- The payments make the total, or exceed it by the change given (vTroco); an NFC-e's
// may not fall short of it. A state may refuse a value "without payment" names.
TCentavos Pagos(const TDocumentoParaRegras& d) {
    TCentavos pagos = 0;
    for (const xmlNode* detPag : Pagamentos(d)) pagos += Centavos(TextoDoFilho(detPag, "vPag"));
    return pagos;
}
bool TemTroco(const TDocumentoParaRegras& d) { return Filho(Pag(d), "vTroco") != nullptr; }
TCentavos Troco(const TDocumentoParaRegras& d) { return Centavos(TextoDoFilho(Pag(d), "vTroco")); }

bool PagamentosMenores(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Pagos(d) < TotalDe(d, "vNF");
}
bool PagamentosMaioresSemTroco(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return Pagos(d) > TotalDe(d, "vNF") && !TemTroco(d);
}
bool SemPagamentoComValor(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumPagamento(d, [](const xmlNode* detPag) {
        return FormaDe(detPag) == kSemPagamento && Centavos(TextoDoFilho(detPag, "vPag")) != 0;
    });
}
bool TrocoErrado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return TemTroco(d) && Pagos(d) - Troco(d) != TotalDe(d, "vNF");
}

// clang-format off
constexpr TRegra kRegras[] = {
    {"X02-10", 753, NfceComFrete},
    {"X03-10", 754, NfceComTransportador},
    {"X03-20", 786, EntregaSemTransportador},
    {"X04-20", 542, CnpjDoTransportadorInvalido},
    {"X05-10", 543, CpfDoTransportadorInvalido},
    {"X07-10", 559, IeDoTransportadorSemEstado},
    {"X07-20", 544, IeDoTransportadorInvalida},
    {"X11-10", 755, NfceComRetencaoDoTransporte},
    {"X18-10", 756, NfceComVeiculoDeTransporte},
    {"X22-10", 757, NfceComReboque},
    {"X25a-10", 758, NfceComVagao},
    {"X25b-10", 759, NfceComBalsa},
    {"Y01-10", 760, NfceComCobranca},
    {"YA02-10", 857, NfceComDuplicata},
    {"YA02-40", 899, NfceSemPagamento},
    {"YA02-60", 436, FormaInexistente},
    {"YA02a-10", 441, OutrosSemDescricao},
    {"YA02a-20", 442, DescricaoSemOutros},
    {"YA04-10", 391, CartaoSemGrupo},
    {"YA05-10", 392, CartaoIntegradoSemOperacao},
    {"YA04a-20", 737, CartaoNaoIntegrado, {}, kOpcional},
    {"YA05-20", 437, CnpjDoCartaoInvalido},
    {"YA06-10", 443, BandeiraInexistente},
    {"YA03-10", 865, PagamentosMenores},
    {"YA03-20", 866, PagamentosMaioresSemTroco},
    {"YA03-30", 904, SemPagamentoComValor, {}, kOpcional},
    {"YA09-10", 869, TrocoErrado},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDoTransporteEPagamento() { return kRegras; }

}  // namespace zori::autoridade
