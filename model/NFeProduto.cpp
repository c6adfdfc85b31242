/*
 * Turns a vehicle's fuel code into display text by using the parsed number as a position in a
 * fixed table, so the order of the table's entries must follow the codes.
 */
#include "model/NFeProduto.h"

#include <array>
#include <string_view>

#include "platform/StrUtils.h"

namespace zori {
namespace {

// The DENATRAN fuel codes 1 to 18, in order.
constexpr std::array<std::string_view, 18> cCombustiveis = {
    "01 - ALCOOL",
    "02 - GASOLINA",
    "03 - DIESEL",
    "04 - GASOGENIO",
    "05 - GAS METANO",
    "06 - ELETRICO/FONTE INTERNA",
    "07 - ELETRICO/FONTE EXTERNA",
    "08 - GASOL/GAS NATURAL COMBUSTIVEL",
    "09 - ALCOOL/GAS NATURAL COMBUSTIVEL",
    "10 - DIESEL/GAS NATURAL COMBUSTIVEL",
    "11 - VIDE/CAMPO/OBSERVACAO",
    "12 - ALCOOL/GAS NATURAL VEICULAR",
    "13 - GASOLINA/GAS NATURAL VEICULAR",
    "14 - DIESEL/GAS NATURAL VEICULAR",
    "15 - GAS NATURAL VEICULAR",
    "16 - ALCOOL/GASOLINA",
    "17 - GASOLINA/ALCOOL/GAS NATURAL",
    "18 - GASOLINA/ELETRICO",
};

}  // namespace

std::string TveicProd::CombDescricao() const {
    // Text that is not a number becomes 0, which the range test below rejects.
    const int codigo = StrToIntDef(tpComb, 0);
    // Codes start at 1 and the array at 0: "02" parses to 2 and picks index 1, "02 - GASOLINA".
    if (codigo >= 1 && codigo <= static_cast<int>(cCombustiveis.size()))
        return std::string(cCombustiveis[static_cast<std::size_t>(codigo - 1)]);
    // An unlisted code such as "19" comes back unchanged.
    return tpComb;
}

}  // namespace zori
