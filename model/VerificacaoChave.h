#pragma once
// Reading and checking a 44-digit access key given as text: its check digit, its full
// validity and the fields a reader takes out of it, from a text that may be no whole key
// (short, with a prefix or with separators). Code that holds a key keeps a TChaveAcesso
// (model/ChaveAcesso.h) instead of its text and asks the value; these readings are for the
// texts that may be no key, and read through the value's table of positions. Building a key
// (with its drawn numeric code) belongs to the fiscal utilities of the component, which use
// these same functions. None of these raises.
#include <string>
#include <string_view>

#include "model/ChaveAcesso.h"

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

// The characters at a part's place in `texto` as given; shorter or empty past its end.
std::string_view TrechoDaChave(std::string_view texto, TCampoChave campo);
// The parts held by a text of digits however short; the check digit is its last digit.
TPartesChave PartesDaChave(std::string_view digitos);
// The parts a text names that should hold a key: the key's own when it reads as one
// (TChaveAcesso::Ler); else each part as the key's extractors read it (ExtrairUFChaveAcesso,
// ExtrairSerieChaveAcesso, ExtrairModeloChaveAcesso, ExtrairCNPJCPFChaveAcesso): the state,
// the series, the number and the emission type from the text's digits alone, the model and the
// issuer from their places in the text as given. So a request about a text that is no key still
// names what the text does, for the authority to refuse. Routing a request and naming its
// author read a key this way; an event's authority keeps its own reading (TInfEvento::cOrgao).
TPartesChave PartesDoTexto(std::string_view texto);
// The issuer's CNPJ (positions 7-20) or CPF (10-20), read from `texto` as given, without
// dropping a prefix or separators; the model, the emission type, the series and the NFF
// indicator decide which: models 55 and 65 of emission type 3 have a CPF when the
// indicator is 2, otherwise when the series is 910-969; model 57 of emission type 3 and
// model 58 of series 920-969 have a CPF; another model has the CNPJ of its digits.
std::string EmitenteDaChave(std::string_view texto);

}  // namespace zori::auxiliar
