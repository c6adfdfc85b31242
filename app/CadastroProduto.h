#pragma once
// The store's product query of the coupon work: the columns the repair of an item reads for
// one GTIN (see ReparoItens.h).
#include <string_view>

#include "app/cupom/envio/ReparoItens.h"
#include "platform/database/TFDQuery.h"

namespace quiravel {

// Runs the product query for GTIN on Query (its text is replaced; the GTIN goes as a
// parameter) and returns its first row. Failures of the database reach the caller.
TProdutoCadastro BuscarProduto(zori::db::TFDQuery& Query, std::string_view GTIN);

}  // namespace quiravel
