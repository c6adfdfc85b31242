#pragma once
// Escaping of text placed verbatim into XML: attribute values and ready-made blocks such as
// the authorisation protocol, where the generator's field filter does not run.
#include <string>
#include <string_view>

namespace zori::auxiliar {

// "&" "<" ">" '"' "'" become "&amp;" "&lt;" "&gt;" "&quot;" "&#39;", and a control
// character XML cannot carry (below a blank, other than tab and the line breaks) becomes a
// blank; nothing else changes (accents, blanks and line breaks stay as they are).
std::string EscaparTextoXML(std::string_view texto);

// The text of an element written unfiltered: a text made of CDATA sections (it starts with
// "<![CDATA[", ends with "]]>", and every "]]>" inside is followed by the next "<![CDATA[")
// is kept as it is, its forbidden control characters blanked; any other text is escaped as
// above. So a value read back from a document ("&" in a URL) is always written well-formed.
std::string EscaparConteudoXML(std::string_view texto);

// The CDATA sections that carry `texto` as it is: one section, split wherever the text
// holds "]]>" (which would end a section early).
std::string SecoesCDATA(std::string_view texto);

}  // namespace zori::auxiliar
