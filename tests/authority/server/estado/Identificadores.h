#pragma once
// The numbers a document carries that the authority checks by their own digits: a CPF, a
// municipality's IBGE code, a GTIN and a state registration (IE). Written here from the
// authority's rules, apart from any client's checks.
#include <optional>
#include <string_view>

namespace zori::autoridade {

// 11 digits with both check digits right, not all the same digit.
bool CpfValido(std::string_view cpf);

// A municipality code of 7 digits whose last one is its check digit (weights 1 and 2 from
// the left, the digits of each product summed), or one of the codes the IBGE gave before the
// rule and the authority accepts as they are, or 9999999 (abroad).
bool MunicipioValido(std::string_view codigo);

// "SEM GTIN" or a GTIN-8, -12, -13 or -14 whose last digit is its check digit (weights 3 and
// 1 from the right).
bool GtinValido(std::string_view gtin);

// Whether the IE is valid in the state (abbreviation); nullopt for a state whose rule the
// double does not hold, which it does not check.
std::optional<bool> IeValida(std::string_view ie, std::string_view uf);

}  // namespace zori::autoridade
