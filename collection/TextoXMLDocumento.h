#pragma once
// The three forms a document's XML text passes through. In memory every text is UTF-8; what
// differs is only whether it carries the UTF-8 declaration the files, signers and senders
// expect.
#include <string>
#include <string_view>

namespace zori {

inline constexpr std::string_view kDeclaracaoUTF8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// A text that declares UTF-8 unchanged; any other loses the declaration it has and gets the
// UTF-8 one in front.
std::string ConverteXMLtoUTF8(std::string_view AXML);
// A text that declares UTF-8 without its declaration; any other unchanged.
std::string ConverteXMLtoNativeString(std::string_view AXML);
// The UTF-8 declaration in front of a text without any declaration.
std::string InserirDeclaracaoXMLSeNecessario(std::string_view AXML);

}  // namespace zori
