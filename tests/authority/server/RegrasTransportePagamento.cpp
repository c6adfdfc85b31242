// The rules of the transport (transp), the billing (cobr) and the payment (pag) groups: an
// NFC-e sold at the store carries no freight nor carrier, one delivered at home names its
// carrier; an NFC-e charges no other document; its payments make its total, each of a kind
// an NFC-e takes, a card's with the data of its operation.
#include "tests/authority/server/Chave.h"
#include "tests/authority/server/RegrasDoDocumento.h"

namespace zori::autoridade {
namespace {

// ---- Transport: "no freight" (modFrete 9) and no carrier (transporta) at the store.
bool NfceComFrete(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && !EntregaEmDomicilio(d) && TextoDoFilho(Transp(d), "modFrete") != "9";
}
bool NfceComTransportador(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && !EntregaEmDomicilio(d) && Filho(Transp(d), "transporta") != nullptr;
}
bool EntregaSemTransportador(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && EntregaEmDomicilio(d) && Filho(Transp(d), "transporta") == nullptr;
}

bool NfceComCobranca(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Filho(d.infNFe, "cobr") != nullptr;
}

// ---- Each payment (detPag).
std::vector<xmlNode*> Pagamentos(const TDocumentoParaRegras& d) { return Filhos(Pag(d), "detPag"); }
template <typename TTeste>
bool AlgumPagamento(const TDocumentoParaRegras& d, TTeste quebra) {
    const std::vector<xmlNode*> pagamentos = Pagamentos(d);
    return std::any_of(pagamentos.begin(), pagamentos.end(), quebra);
}
std::string FormaDe(const xmlNode* detPag) { return TextoDoFilho(detPag, "tPag"); }

// A trade bill (duplicata mercantil, 14) is no way to pay an NFC-e.
bool NfceComDuplicata(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && AlgumPagamento(d, [](const xmlNode* detPag) { return FormaDe(detPag) == "14"; });
}
// "Without payment" (90) names no value.
bool SemPagamentoComValor(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && AlgumPagamento(d, [](const xmlNode* detPag) {
               return FormaDe(detPag) == "90" && Positivo(TextoDoFilho(detPag, "vPag"));
           });
}
// A credit (03) or debit (04) card's payment in an NFC-e carries its card group.
bool CartaoSemGrupo(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && AlgumPagamento(d, [](const xmlNode* detPag) {
               const std::string forma = FormaDe(detPag);
               return (forma == "03" || forma == "04") && Filho(detPag, "card") == nullptr;
           });
}
// A payment integrated with the till (tpIntegra 1) names its acquirer or its authorisation.
bool CartaoIntegradoSemOperacao(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumPagamento(d, [](const xmlNode* detPag) {
        const xmlNode* card = Filho(detPag, "card");
        return TextoDoFilho(card, "tpIntegra") == "1" && Filho(card, "CNPJ") == nullptr &&
               Filho(card, "cAut") == nullptr;
    });
}
bool CnpjDoCartaoInvalido(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return AlgumPagamento(d, [](const xmlNode* detPag) {
        const std::string cnpj = TextoDoFilho(Filho(detPag, "card"), "CNPJ");
        return !cnpj.empty() && !CnpjValido(cnpj);
    });
}

// ---- The NFC-e's payments make its total, or exceed it by the change given.
TCentavos Pagos(const TDocumentoParaRegras& d) {
    TCentavos pagos = 0;
    for (const xmlNode* detPag : Pagamentos(d)) pagos += Centavos(TextoDoFilho(detPag, "vPag"));
    return pagos;
}
TCentavos Troco(const TDocumentoParaRegras& d) { return Centavos(TextoDoFilho(Pag(d), "vTroco")); }

bool PagamentosMenores(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Pagos(d) < TotalDe(d, "vNF");
}
bool PagamentosMaioresSemTroco(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Pagos(d) > TotalDe(d, "vNF") && Troco(d) <= 0;
}
bool TrocoErrado(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Troco(d) > 0 && Pagos(d) - Troco(d) != TotalDe(d, "vNF");
}

// clang-format off
constexpr TRegra kRegras[] = {
    {753, NfceComFrete},
    {754, NfceComTransportador},
    {786, EntregaSemTransportador},
    {760, NfceComCobranca},
    {857, NfceComDuplicata},
    {899, SemPagamentoComValor},
    {391, CartaoSemGrupo},
    {392, CartaoIntegradoSemOperacao},
    {437, CnpjDoCartaoInvalido},
    {865, PagamentosMenores},
    {866, PagamentosMaioresSemTroco},
    {869, TrocoErrado},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDoTransporteEPagamento() { return kRegras; }

}  // namespace zori::autoridade
