#pragma once
// Small text helpers used across the project. All work on UTF-8 text; the case helpers
// change ASCII letters only (what the layout's codes and the INI/database names need).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zori {

// The decimal digits of a text, in order ("12.345.678/0001-90" -> "12345678000190").
std::string OnlyNumber(std::string_view text);
bool IsAllDigits(std::string_view text);  // false for the empty text

std::string Trim(std::string_view text);  // blanks and control characters at both ends
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);
// Trim without a copy: the view of `text` between its blanks.
std::string_view TrimView(std::string_view text);

std::string UpperCase(std::string_view text);  // ASCII letters
char AsciiUpper(char c);
std::string LowerCase(std::string_view text);
bool SameText(std::string_view a, std::string_view b);  // equal without regard to ASCII case
bool StartsText(std::string_view prefix, std::string_view text);
bool ContainsText(std::string_view text, std::string_view part);

// `value` in decimal, left-filled with zeros to `width` digits ("IntToStrZero(7, 3)" -> "007").
std::string IntToStrZero(std::int64_t value, int width);
// Left or right fill to `width` code points with `fill`; a longer text is cut to `width`.
std::string PadLeft(std::string_view text, std::size_t width, char fill = ' ');
std::string PadRight(std::string_view text, std::size_t width, char fill = ' ');

// Splits on every occurrence of `separator`; an empty text gives one empty item.
std::vector<std::string> Split(std::string_view text, char separator);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// Where `part` first occurs in `text` at or after `from`, npos when absent (as
// std::string_view::find). By the C library's substring search: a pattern whose first
// character is frequent in the text ("<" in XML, a blank in indented text) makes a
// first-character scan stop at each occurrence of it.
std::size_t FindText(std::string_view text, std::string_view part, std::size_t from = 0);

// Integer value of a decimal text, or `fallback` when it is not one (no locale, no blanks
// inside; surrounding blanks allowed).
std::int64_t StrToInt64Def(std::string_view text, std::int64_t fallback);
int StrToIntDef(std::string_view text, int fallback);

}  // namespace zori
