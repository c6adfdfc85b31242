#pragma once
// Small checks of coded fields shared by the XML writers and readers and by the fiscal
// utilities: year-month, IBGE state code, digits-only text, CPF and CNPJ.
#include <string_view>

namespace zori::auxiliar {

// Four digits whose last two are a month 01..12 ("2401").
bool ValidarAAMM(std::string_view aamm);
// One of the 27 IBGE state codes, or 90 and 91 (the national environment and the
// national authority).
bool ValidarCodigoUF(int codigo);
// Not empty and only the characters 0-9.
bool ValidarNumeros(std::string_view s);
// True exactly when the document validator accepts the number as a CPF or a CNPJ
// (separators "./-" are ignored; an empty number is not valid).
bool ValidarCPF(std::string_view numero);
bool ValidarCNPJ(std::string_view numero);

}  // namespace zori::auxiliar
