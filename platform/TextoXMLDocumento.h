#pragma once
// The text form of a document. In memory every text is UTF-8; what differs is only whether
// it carries the UTF-8 declaration the files, signers and senders expect. This is the one
// place that asks whether a text declares UTF-8 and that reads, strips or adds the
// declaration.
#include <string>
#include <string_view>

namespace zori {

inline constexpr std::string_view kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Whether the text declares UTF-8: within its first 50 characters, in lower case,
// "encoding" occurs and the first "utf-8" lies after it.
bool XmlEhUTF8(std::string_view XML);
// The XML declaration (from the first "<?" through the next "?>"), or empty.
std::string ObterDeclaracaoXML(std::string_view XML);
// The text without its leading XML declaration ("<?xml" in any case, after a byte-order
// mark and blanks, which go with it); a text without one is returned unchanged.
std::string RemoverDeclaracaoXML(std::string_view XML);

// A text that declares UTF-8 unchanged; any other loses the declaration it has and gets the
// UTF-8 one in front.
std::string ConverteXMLtoUTF8(std::string_view AXML);
// A text that declares UTF-8 without its declaration; any other unchanged.
std::string ConverteXMLtoNativeString(std::string_view AXML);
// The UTF-8 declaration in front of a text without any declaration.
std::string InserirDeclaracaoXMLSeNecessario(std::string_view AXML);

}  // namespace zori
