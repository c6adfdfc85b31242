#pragma once
// Checks the document writer runs on coded fields of the national layout before writing
// them. Each returns whether the value is acceptable (the country check returns a code)
// and never records an alert or raises: the caller decides what to report.
#include <string_view>

#include "model/ConferenciaCampos.h"

namespace zori::dfeutil {

using auxiliar::ValidarAAMM;
using auxiliar::ValidarCNPJ;
using auxiliar::ValidarCodigoUF;
using auxiliar::ValidarCPF;
using auxiliar::ValidarNumeros;

// Export registration: empty or twelve zeros, or 12 digits whose year (first two) is
// within one year of `anoAtual` (four digits) and whose sequence (last three) is 1..999.
bool ValidaRE(std::string_view aValue, int anoAtual);
bool ValidaRE(std::string_view aValue);  // in the current year
// Drawback act: 9 digits (an 11-digit act loses its first two), year within two of
// `anoAtual`, modulus-11 check digit.
bool ValidaDrawback(std::string_view aValue, int anoAtual);
bool ValidaDrawback(std::string_view aValue);
// RECOPI number: 20 digits whose last two are modulus-11 digits.
bool ValidaRECOPI(std::string_view aValue);
// NVE code: two letters and four digits.
bool ValidaNVE(std::string_view aValue);
// An item of the municipal service list (101, 1401, ...).
bool ValidarCListServ(int cListServ);
// 1: a listed country code; 0: not listed but its check digit holds; -1: neither.
// Codes above 0 only.
int ValidarCodigoPais(int iPais);
// Referenced-document model: 1, and from layout version 4.00 on also 2.
bool ValidarMod(int modelo, double versao);
// IBGE municipality code (check digit, state prefix), or 9999999 (abroad).
bool ValidarMunicipio(int municipio);
// Upper-case state abbreviation or "EX".
bool ValidarUF(std::string_view uf);
// SUFRAMA registration: at least 9 digits (separators ignored), modulus-11 digit 9.
bool ValidarISUF(std::string_view isuf);
// The validator's checks as Booleans.
bool ValidarIE(std::string_view ie, std::string_view uf);
bool ValidarCNPJouCPF(std::string_view numero);
bool ValidarGTIN(std::string_view numero);
bool ValidarPrefixoGTIN(std::string_view numero);

}  // namespace zori::dfeutil
