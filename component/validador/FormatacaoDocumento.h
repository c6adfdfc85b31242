#pragma once
// Display forms of document numbers ("123.456.789-09", "12.345.678/0001-95", ...).
// Formatting never checks the number: it only lays its characters into the form.
#include <string>
#include <string_view>

namespace zori::validador {

std::string FormatarCPF(std::string_view aValue);    // 000.000.000-00
std::string FormatarCNPJ(std::string_view aValue);   // 00.000.000/0000-00
std::string FormatarCAEPF(std::string_view aValue);  // 000.000.000/000-00
// Empty stays empty; 14 digits are a CNPJ, any other count a CPF.
std::string FormatarCNPJouCPF(std::string_view aValue);
std::string FormatarPlaca(std::string_view aValue);    // ABC-1D23
std::string FormatarCheque(std::string_view aValue);   // 000000-0
std::string FormatarPIS(std::string_view aValue);      // 00.00000.000.0
std::string FormatarCEP(std::string_view aValue);      // 00000-000
std::string FormatarSUFRAMA(std::string_view aValue);  // unchanged

// Lays `aNumValue` (trimmed) into `mascara` from the right: each "*" takes the next
// character from the value's end, or "0" once the value is used up; other mask
// characters are copied. A value longer than the "*" count loses its leading characters.
std::string FormatarMascaraNumerica(std::string_view aNumValue, std::string_view mascara);

// The display mask of a state registration for a state, and the number laid into it;
// "ISENTO" in any case is returned unchanged.
std::string MascaraIE(std::string_view aValue, std::string_view uf);
std::string FormatarIE(std::string_view aValue, std::string_view uf);

}  // namespace zori::validador
