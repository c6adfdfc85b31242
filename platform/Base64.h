#pragma once
// Standard Base64 (RFC 4648, with padding). Encoded text is always one line: values placed
// in XML (digests, signatures, certificates) must not carry line breaks.
#include <optional>
#include <string>
#include <string_view>

namespace zori {

std::string EncodeBase64(std::string_view bytes);
// Blanks and line breaks anywhere in the text are ignored (libraries wrap long values);
// any other character outside the alphabet, or a wrong length, gives nothing.
std::optional<std::string> DecodeBase64(std::string_view text);

}  // namespace zori
