/*
 * Trims, compares, pads, splits, searches and parses text passed as views, mostly returning new
 * strings. The functions keep no shared state, so calls need no order. Comparisons fold ASCII
 * letters byte by byte and leave the bytes of multi-byte characters alone, while padding counts
 * code points through the charset helpers. The simpler functions carry the others: prefix and
 * substring tests rest on SameText, replacement on FindText, and the int parser on the 64-bit one.
 */
#include "platform/StrUtils.h"

#include <charconv>
#include <cstring>

#include "platform/Charset.h"

namespace zori {
namespace {

// The cast matters where char is signed: bytes from 0x80 up would be negative and count as blanks,
// so trimming would cut into UTF-8 characters.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

std::string OnlyNumber(std::string_view text) {
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

bool IsAllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string TrimLeft(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return std::string(text.substr(i));
}

std::string TrimRight(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1])) --n;
    return std::string(text.substr(0, n));
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

// The end is trimmed first, so an all-blank text leaves n at 0 and the front scan stops at once
// with an empty view. The result points into the caller's buffer and must not outlive it.
std::string_view TrimView(std::string_view text) {
    std::size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1])) --n;
    std::size_t i = 0;
    while (i < n && IsBlank(text[i])) ++i;
    return text.substr(i, n - i);
}

char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiUpper(c);
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

bool StartsText(std::string_view prefix, std::string_view text) {
    return text.size() >= prefix.size() && SameText(prefix, text.substr(0, prefix.size()));
}

// Searched in place: a whole document is often the text, and copying it to lower case for
// each question cost more than the question. Candidates are found by the part's first
// character in either case (through memchr when it is no letter, as "<" of a tag is).
bool ContainsText(std::string_view text, std::string_view part) {
    if (part.empty()) return true;
    if (part.size() > text.size()) return false;
    const char menor = AsciiLower(part.front());
    const char maior = AsciiUpper(part.front());
    const std::string_view resto = part.substr(1);
    // Last index where the part still fits; the size check above keeps this unsigned subtraction
    // from wrapping.
    const std::size_t ultimo = text.size() - part.size();
    for (std::size_t i = 0; i <= ultimo; ++i) {
        // Both cases are equal only when the first character is no letter, so one memchr finds
        // every candidate. Searching "a<b" for "<b" gives ultimo 1, scans two bytes and moves i to
        // 1.
        if (menor == maior) {
            const void* achado = std::memchr(text.data() + i, menor, ultimo - i + 1);
            if (!achado) return false;
            i = static_cast<std::size_t>(static_cast<const char*>(achado) - text.data());
        } else if (text[i] != menor && text[i] != maior) {
            continue;
        }
        // The first character has already matched, so only the rest is compared; on a mismatch the
        // loop goes on one past this candidate.
        if (SameText(text.substr(i + 1, resto.size()), resto)) return true;
    }
    return false;
}

std::string IntToStrZero(std::int64_t value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    // The width counts digits without the sign: -7 with width 3 gives "-007". A longer number is
    // not cut.
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

std::string PadLeft(std::string_view text, std::size_t width, char fill) {
    // Measured in code points, not bytes: a two-byte "é" padded to width 3 gets two fill
    // characters.
    const std::size_t length = CodePointCount(text);
    if (length >= width) return Utf8Left(text, width);
    return std::string(width - length, fill) + std::string(text);
}

std::string PadRight(std::string_view text, std::size_t width, char fill) {
    const std::size_t length = CodePointCount(text);
    if (length >= width) return Utf8Left(text, width);
    return std::string(text) + std::string(width - length, fill);
}

std::vector<std::string> Split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Runs one step past the last character so that the end closes the final item: "a,b," gives
    // "a", "b" and an empty item.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            parts.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

std::size_t FindText(std::string_view text, std::string_view part, std::size_t from) {
    // The order matters: `from` is checked first, so the subtraction cannot wrap.
    if (from > text.size() || text.size() - from < part.size()) return std::string_view::npos;
    // An empty text may have no buffer to point into.
    if (part.empty()) return from;
    const void* found = memmem(text.data() + from, text.size() - from, part.data(), part.size());
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : std::string_view::npos;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
    // An empty pattern would be found at `start` without moving it forward, and the loop would
    // never end.
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t start = 0;
    // The search resumes after the match in the source, so inserted text is never searched again:
    // "aaa" with "aa" replaced by "a" gives "aa".
    for (std::size_t at; (at = FindText(text, from, start)) != std::string_view::npos; start = at + from.size()) {
        out.append(text.substr(start, at - start));
        out.append(to);
    }
    out.append(text.substr(start));
    return out;
}

std::int64_t StrToInt64Def(std::string_view text, std::int64_t fallback) {
    const std::string trimmed = Trim(text);
    std::string_view digits = trimmed;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Parsing must use up the whole text, so "12x" gives the fallback, as does a number beyond 64
    // bits.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) return fallback;
    return value;
}

int StrToIntDef(std::string_view text, int fallback) {
    const std::int64_t value = StrToInt64Def(text, fallback);
    // Checked before narrowing, so 3000000000 gives the fallback instead of a wrapped value.
    if (value < INT32_MIN || value > INT32_MAX) return fallback;
    return static_cast<int>(value);
}

}  // namespace zori
