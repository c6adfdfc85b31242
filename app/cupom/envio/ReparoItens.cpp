/*
 * Rewrites one item's fiscal codes in place from a single product lookup, made with the item's
 * GTIN before that GTIN may be replaced.
 */
#include "app/cupom/envio/ReparoItens.h"

#include "app/cupom/decisoes/TextosCupom.h"
#include "app/cupom/envio/ValidaEAN.h"
#include "platform/StrUtils.h"

namespace quiravel {

void RepararItem(zori::TProd& Prod, const TBuscaProduto& Buscar) {
    if (Prod.cEAN == kSemGTIN) {
        if (Prod.CEST.empty()) Prod.CEST = kCESTPadrao;
        return;
    }
    const TProdutoCadastro produto = Buscar(Prod.cEAN);
    if (!ValidaEAN(Prod.cEAN) || produto.SATCODIGOBARRASINVALIDO == "Y") {
        Prod.cEAN = kSemGTIN;
        Prod.cEANTrib = kSemGTIN;
    }
    // NCMVALIDO is only tested for blank; the value written comes from NCM. A product not found
    // has both empty, so the default replaces even an NCM the item already had.
    Prod.NCM = zori::Trim(produto.NCMVALIDO).empty() ? std::string(kNCMPadrao) : zori::Trim(produto.NCM);
    const std::string cest = zori::Trim(produto.CEST);
    // When neither branch applies, the item keeps the CEST it came with.
    if (!cest.empty())
        Prod.CEST = cest;
    else if (produto.TRIBUTACAO == kTributacaoST)
        Prod.CEST = kCESTPadrao;
}

}  // namespace quiravel
