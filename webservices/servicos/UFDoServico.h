#pragma once
// The state text under which the services table is searched for a document's state.
#include <string>

#include "model/ConversaoGeral.h"

namespace zori {

// "SVC-AN" or "SVC-RS" while the emission type sends everything to that contingency
// authoriser; otherwise the abbreviation of the state code cUF ("SP" for 35).
inline std::string UFDoServico(TpcnTipoEmissao FormaEmissao, int cUF) {
    if (FormaEmissao == TpcnTipoEmissao::teSVCAN) return "SVC-AN";
    if (FormaEmissao == TpcnTipoEmissao::teSVCRS) return "SVC-RS";
    return CUFtoUF(cUF);
}

}  // namespace zori
