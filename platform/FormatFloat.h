#pragma once
// Numbers laid into a display mask, with the Brazilian separators ("," for decimals, "."
// for thousands), for the printed documents.
#include <string>
#include <string_view>

namespace zori {

// The mask's placeholders: "0" a digit always shown, "#" a digit shown when it is not a
// leading or trailing zero, the first "." the decimal point, "," anywhere before it asks
// for thousands groups; text in quotes and any other character are copied before or after
// the number. Only the mask's first ";"-section is used; a negative value gets a "-".
// Rounding is half away from zero on the number's shortest decimal text (2.345 with two
// places gives 2,35). ",0.00" lays 1234.5 as "1.234,50"; "0" lays 2.5 as "3".
std::string FormatFloatBR(std::string_view Mascara, double Valor);

// The shortest decimal text that reads back as the same number, with "," as separator
// ("3", "3,5", "-0,25").
std::string FloatToStrBR(double Valor);

}  // namespace zori
