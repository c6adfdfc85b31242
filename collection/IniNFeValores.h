#pragma once
// How the INI form of a document writes each kind of value and reads it back. There is one
// form per kind, the same in both directions and on every machine, whatever its locale:
//
//   text       as it is, with the few characters an INI line cannot carry escaped
//   decimal    the shortest exact form with "." ("12.5", "0", "-0.0001")
//   date       "DD/MM/YYYY"
//   date-time  "DD/MM/YYYY hh:nn:ss", followed by ".zzz" when it has milliseconds
//
// The empty date (0) is written as the empty text. Reading is lenient where forms written
// by hand or by older producers differ: "," is accepted as the decimal separator, and a
// date-time may also come in the layout's "YYYY-MM-DDThh:nn:ss" form (an offset after it is
// ignored) or as a bare time.
#include <optional>
#include <string>
#include <string_view>

#include "platform/Currency.h"
#include "platform/DateTime.h"

namespace zori::ini {

// A line break, a control character, a blank at either end of the value (the INI layer
// trims those) and a backslash that would read as an escape are written as "\x" and the two
// hexadecimal digits of the character's code; every other character is written unchanged.
std::string EscreverTexto(std::string_view texto);
// Every "\x" followed by two hexadecimal digits becomes the Windows-1252 character of that
// code (UTF-8 in memory); the rest is kept.
std::string LerTexto(std::string_view valor);

std::string EscreverDecimal(Currency valor);
std::string EscreverDecimal(double valor);
// "." or "," as separator (with several, only the last one separates); nothing for a text
// that is not a number, the empty text included. Fixed-point values round half away from
// zero to four places.
std::optional<Currency> LerDecimal(std::string_view valor);
std::optional<double> LerFlutuante(std::string_view valor);

std::string EscreverData(TDateTime valor);
std::string EscreverDataHora(TDateTime valor);
// The empty text and "0" read as the empty date; nothing for a text in none of the forms
// or naming a day or time that does not exist.
std::optional<TDateTime> LerDataHora(std::string_view valor);

}  // namespace zori::ini
