#pragma once
// Escaping of text placed verbatim into XML: attribute values and ready-made blocks such as
// the authorisation protocol, where the generator's field filter does not run.
#include <string>
#include <string_view>

namespace zori::auxiliar {

// "&" "<" ">" '"' "'" become "&amp;" "&lt;" "&gt;" "&quot;" "&#39;"; nothing else changes
// (accents and blanks stay as they are).
std::string EscaparTextoXML(std::string_view texto);

}  // namespace zori::auxiliar
