#pragma once
// Reading and checking a 44-digit access key given as text: its check digit, its full
// validity and the fields a reader takes out of it. Each is a call on TChaveAcesso
// (model/ChaveAcesso.h), which code that holds a key should keep instead of its text.
// Building a key (with its drawn numeric code) belongs to the fiscal utilities of the
// component, which use these same functions.
#include <string>
#include <string_view>

namespace zori::auxiliar {

// Computes into `digito` the modulus-11 check digit of the first 43 digits of `chave`
// (separators ignored). True only when `chave` holds exactly 43 digits; with fewer,
// `digito` is 0; with more, `digito` is still the digit of the first 43.
bool GerarDigito(int& digito, std::string_view chave);

// 44 digits (separators ignored) with a matching check digit, a valid state code, a
// valid year-month and a valid issuer CNPJ or CPF.
bool ValidarChave(std::string_view chave);

// Characters 21-22 of the key as given (no filtering).
std::string ExtrairModeloChaveAcesso(std::string_view chave);
// Series: 9 digits for model 59, otherwise 3; 0 when not numeric.
int ExtrairSerieChaveAcesso(std::string_view chave);
// Emission type (digit 35); 0 for model 59 or when not numeric.
int ExtrairTipoEmissaoChaveAcesso(std::string_view chave);
// The issuer's document: the 11-digit CPF (positions 10-20) where the model, emission
// type, series and the NFF indicator say the issuer is a person, otherwise the 14-digit
// CNPJ (positions 7-20).
std::string ExtrairCNPJCPFChaveAcesso(std::string_view chave);

}  // namespace zori::auxiliar
