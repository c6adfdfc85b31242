// The rules of the transport (transp), the billing (cobr) and the payment (pag) groups.
#include "tests/authority/server/RegrasDoDocumento.h"

namespace zori::autoridade {
namespace {

bool NfceComCobranca(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Filho(d.infNFe, "cobr") != nullptr;
}

// ---- The NFC-e's payments: their sum makes the total, or exceeds it by the change given.
std::vector<xmlNode*> Pagamentos(const TDocumentoParaRegras& d) { return Filhos(Pag(d), "detPag"); }
TCentavos Pagos(const TDocumentoParaRegras& d) {
    TCentavos pagos = 0;
    for (const xmlNode* detPag : Pagamentos(d)) pagos += Centavos(TextoDoFilho(detPag, "vPag"));
    return pagos;
}
TCentavos Troco(const TDocumentoParaRegras& d) { return Centavos(TextoDoFilho(Pag(d), "vTroco")); }

// "Without payment" (90) names no value.
bool SemPagamentoComValor(const TDocumentoParaRegras& d, const TConfiguracao&) {
    const std::vector<xmlNode*> pagamentos = Pagamentos(d);
    return EhNfce(d) && std::any_of(pagamentos.begin(), pagamentos.end(), [](const xmlNode* detPag) {
               return TextoDoFilho(detPag, "tPag") == "90" && Positivo(TextoDoFilho(detPag, "vPag"));
           });
}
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
    {760, NfceComCobranca},
    {899, SemPagamentoComValor},
    {865, PagamentosMenores},
    {866, PagamentosMaioresSemTroco},
    {869, TrocoErrado},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDoTransporteEPagamento() { return kRegras; }

}  // namespace zori::autoridade
