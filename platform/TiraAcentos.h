#pragma once
// Accent removal shared by the search keys of names and the XML text filter.
#include <string>
#include <string_view>

namespace zori {

// The base character of a Windows-1252 (or Latin-1) byte from 0xC0 to 0xFF: À..Å give A,
// Ç gives C, ç gives c, Ñ gives N, ß gives B, Ø gives 0, × gives x and ÷ gives /. Any other
// byte is returned unchanged.
char SemAcentoWindows1252(unsigned char c);

// The UTF-8 text with every character from U+00C0 to U+00FF replaced by its base character
// as above; every other character is kept as it is.
std::string TiraAcentos(std::string_view utf8);

}  // namespace zori
