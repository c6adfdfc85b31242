// The rules of the transport (transp), the billing (cobr) and the payment (pag) groups.
#include "tests/authority/server/RegrasDoDocumento.h"

namespace zori::autoridade {
namespace {

bool NfceComCobranca(const TDocumentoParaRegras& d, const TConfiguracao&) {
    return EhNfce(d) && Filho(d.infNFe, "cobr") != nullptr;
}

bool PagamentosNaoFecham(const TDocumentoParaRegras& d, const TConfiguracao&) {
    if (!EhNfce(d)) return false;
    TCentavos pagos = 0;
    for (const xmlNode* detPag : Filhos(Pag(d), "detPag")) pagos += Centavos(TextoDoFilho(detPag, "vPag"));
    return pagos - Centavos(TextoDoFilho(Pag(d), "vTroco")) != TotalDe(d, "vNF");
}

// clang-format off
constexpr TRegra kRegras[] = {
    {760, NfceComCobranca},
    {767, PagamentosNaoFecham},
};
// clang-format on

}  // namespace

std::span<const TRegra> RegrasDoTransporteEPagamento() { return kRegras; }

}  // namespace zori::autoridade
