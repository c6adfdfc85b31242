#pragma once
// The repair of a coupon's items from the store's product tables before it is sent: a GTIN
// the authority would refuse becomes "SEM GTIN", the NCM becomes the product's when the
// product's is a valid one (else "30045090"), and the CEST the product's or, for a product
// under tax substitution, "1300100".
#include <functional>
#include <string>
#include <string_view>

#include "model/NFeProduto.h"

namespace quiravel {

// The columns of the product query for one GTIN; a product that is not found reads every
// column as empty.
struct TProdutoCadastro {
    std::string TRIBUTACAO;
    std::string NCM;
    std::string NCMVALIDO;
    std::string CEST;
    std::string SATCODIGOBARRASINVALIDO;
};

using TBuscaProduto = std::function<TProdutoCadastro(std::string_view GTIN)>;

// Repairs one item's GTIN, NCM and CEST. An item without GTIN is not looked up: it only gets
// CEST "1300100" when it has none.
void RepararItem(zori::TProd& Prod, const TBuscaProduto& Buscar);

}  // namespace quiravel
