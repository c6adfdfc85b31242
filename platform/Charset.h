#pragma once
// Conversions between the project's in-memory text (UTF-8) and the encodings met at its
// edges: ISO-8859-1 on the database connection, Windows-1252 for the monthly log file and
// for the text filter's notion of which characters survive, UTF-16 for the wide-character
// calls and for text files that carry its byte-order mark.
#include <cstddef>
#include <string>
#include <string_view>

namespace zori {

// Characters without a byte in the target encoding become '?'. Invalid UTF-8 bytes are
// taken as single Latin-1 characters, so no input is ever lost silently.
std::string Utf8ToLatin1(std::string_view utf8);
std::string Latin1ToUtf8(std::string_view latin1);
std::string Utf8ToWindows1252(std::string_view utf8);
std::string Windows1252ToUtf8(std::string_view cp1252);

std::u16string Utf8ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Decodes the next code point of a UTF-8 text at `pos`, advancing `pos`; an invalid byte
// gives its own value (as Latin-1) and advances by one.
char32_t NextCodePoint(std::string_view utf8, std::size_t& pos);
void AppendUtf8(std::string& out, char32_t codePoint);
// Number of code points (what the layout calls characters).
std::size_t CodePointCount(std::string_view utf8);
// The first `count` code points of a UTF-8 text.
std::string Utf8Left(std::string_view utf8, std::size_t count);

}  // namespace zori
