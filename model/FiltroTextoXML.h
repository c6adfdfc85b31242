#pragma once
// The text filter of the XML writers and its reversal for the readers.
//
// FiltrarTextoXML turns a field value into the text that goes between an element's tags:
// only characters of the Windows-1252 code page survive (others become "?"), every
// control character that XML forbids becomes a blank, the five XML special characters
// are escaped, and the result is always well-formed element content.
#include <string>
#include <string_view>

namespace zori::auxiliar {

// In this order:
//  - retirarAcentos: accented Latin letters become their ASCII base letters (Ç -> C,
//    ã -> a, Ø -> 0, ß -> B, ÷ -> /) and every other character outside printable ASCII,
//    tab and backspace included, becomes a blank; line feeds and carriage returns stay.
//    Without it, only the control characters XML forbids become blanks;
//  - "&" "<" ">" '"' "'" become "&amp;" "&lt;" "&gt;" "&quot;" "&#39;" (an entity
//    already present is escaped again);
//  - retirarEspacos: runs of blanks collapse to one;
//  - substituirQuebrasLinha (and the text not blank): CR LF and lone CR become LF, then
//    every LF becomes `quebraLinha` (unless that is LF itself; "" removes them);
//  - blanks and control characters at both ends are trimmed.
std::string FiltrarTextoXML(bool retirarEspacos, std::string_view aTexto, bool retirarAcentos,
                            bool substituirQuebrasLinha, std::string_view quebraLinha);

// Element text read back from XML into the plain value:
//  - a text holding "<![CDATA[" loses its first "<![CDATA[" and first "]]>", and nothing
//    else is decoded;
//  - otherwise "&amp;" is decoded first, then "&lt;" "&gt;" "&quot;" "&#39;"; then each
//    "&#x...;" becomes the Windows-1252 bytes of its hex pairs (an odd last digit is
//    ignored; a non-hex text stands for itself), and each decimal "&#n;" the code point n;
//  - the result is trimmed.
std::string ReverterFiltroTextoXML(std::string_view aTexto);

}  // namespace zori::auxiliar
