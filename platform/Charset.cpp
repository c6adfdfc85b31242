/*
 * Converts text between UTF-8, Latin-1, Windows-1252 and UTF-16, and counts or cuts UTF-8 by code
 * point. The single-byte conversions and the count copy or skip ASCII runs whole and handle the
 * other characters one by one. UTF-8 is decoded in NextCodePoint, which does not fail: a byte that
 * starts no valid sequence is taken as one Latin-1 character. Characters that a single-byte target
 * cannot hold become '?'.
 */
#include "platform/Charset.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace zori {
namespace {

// Code points of Windows-1252 bytes 0x80..0x9F; 0 where the byte is undefined.
constexpr std::array<char32_t, 32> kCp1252High = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0};

// ASCII and 0xA0-0xFF have the same number as their byte; the rest is searched for in the table,
// where the euro sign 0x20AC at index 0 gives byte 0x80. Code points 0x80-0x9F have no entry and
// give '?'.
char Cp1252ByteOf(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (std::size_t i = 0; i < kCp1252High.size(); ++i)
        if (kCp1252High[i] == cp && cp != 0) return static_cast<char>(0x80 + i);
    return '?';
}

// The length of the run of ASCII bytes (below 0x80) that starts at `pos`, looked at eight
// bytes at a time: documents are mostly ASCII, and a run goes through the conversions
// below in one copy.
std::size_t AsciiRun(std::string_view s, std::size_t pos) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::size_t end = pos;
    for (; end + sizeof(std::uint64_t) <= s.size(); end += sizeof(std::uint64_t)) {
        std::uint64_t word;
        // memcpy reads the eight bytes at any alignment. Their order in the word does not matter,
        // since the test only asks whether some byte has its high bit set; the byte loop after it
        // finds the exact end.
        std::memcpy(&word, s.data() + end, sizeof word);
        if ((word & kHighBits) != 0) break;
    }
    while (end < s.size() && static_cast<unsigned char>(s[end]) < 0x80) ++end;
    return end - pos;
}

// Walks `text` as runs of ASCII bytes, each handed whole to `ascii`, and the characters
// between them, each handed to `other` at its position, which it must move past the character.
template <typename Ascii, typename Other>
void WalkAsciiRuns(std::string_view text, Ascii ascii, Other other) {
    // The run may be empty, at the start or between two accented letters: "ação" gives "a", ç, an
    // empty run, ã and "o". The second test stops `other` from being called at the end of the
    // text.
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t run = AsciiRun(text, pos);
        ascii(text.substr(pos, run));
        pos += run;
        if (pos < text.size()) other(pos);
    }
}

}  // namespace

// clang-format off
char32_t NextCodePoint(std::string_view s, std::size_t& pos) {
    // The caller must give a `pos` inside the text, since the lead byte is read without a check.
    // Each way out moves `pos` by at least one byte, which the loops of the callers need in order
    // to end.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(pos);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) { ++pos; return lead; }
    // The lead byte tells how many bytes follow and holds the top bits: for é (C3 A9) cp starts as
    // 3, and the loop makes it (3 << 6) | 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) { extra = 1; cp = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { extra = 2; cp = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { extra = 3; cp = lead & 0x07; }
    else { ++pos; return lead; }
    for (int i = 1; i <= extra; ++i) {
        // A sequence cut short or interrupted uses up its lead byte alone, so the bytes after it
        // are read afresh: E9 followed by "t" gives é and then "t".
        if (pos + i >= s.size() || (byte(pos + i) & 0xC0) != 0x80) { ++pos; return lead; }
        cp = (cp << 6) | (byte(pos + i) & 0x3F);
    }
    // Overlong forms and surrogates are not valid UTF-8: keep the lead byte as Latin-1.
    const bool overlong = (extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
    // The bytes C0 80 would decode to 0, a value that fits in one byte, so they are read as the
    // two characters 0xC0 and 0x80.
    if (overlong || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) { ++pos; return lead; }
    pos += extra + 1;
    return cp;
}
// clang-format on

void AppendUtf8(std::string& out, char32_t cp) {
    // The size of the code point chooses one to four bytes; 0xE9 gives C3 A9. Surrogates are not
    // checked for here, so Utf16ToUtf8 replaces lone ones before calling.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string Utf8ToLatin1(std::string_view utf8) {
    std::string out;
    // Enough for the whole result, as each character written uses up at least one byte of the
    // input.
    out.reserve(utf8.size());
    WalkAsciiRuns(
        utf8, [&](std::string_view run) { out += run; },
        [&](std::size_t& pos) {
            const char32_t cp = NextCodePoint(utf8, pos);
            out += cp <= 0xFF ? static_cast<char>(cp) : '?';
        });
    return out;
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    // Each byte from 0x80 up becomes two, so this leaves room for one in eight; a text with more
    // makes the string grow.
    out.reserve(latin1.size() + latin1.size() / 8);
    WalkAsciiRuns(
        latin1, [&](std::string_view run) { out += run; },
        [&](std::size_t& pos) { AppendUtf8(out, static_cast<unsigned char>(latin1[pos++])); });
    return out;
}

std::string Utf8ToWindows1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    WalkAsciiRuns(
        utf8, [&](std::string_view run) { out += run; },
        [&](std::size_t& pos) { out += Cp1252ByteOf(NextCodePoint(utf8, pos)); });
    return out;
}

std::string Windows1252ToUtf8(std::string_view cp1252) {
    std::string out;
    out.reserve(cp1252.size() + cp1252.size() / 8);
    WalkAsciiRuns(
        cp1252, [&](std::string_view run) { out += run; },
        [&](std::size_t& pos) {
            const unsigned char c = static_cast<unsigned char>(cp1252[pos++]);
            char32_t cp = c;
            // An undefined byte keeps its own number as code point: 0x81 becomes U+0081.
            if (c >= 0x80 && c <= 0x9F) cp = kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : c;
            AppendUtf8(out, cp);
        });
    return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const char32_t cp = NextCodePoint(utf8, pos);
        if (cp >= 0x10000) {
            // Code points past 0xFFFF need two units, each carrying ten bits: U+1F600 leaves
            // 0xF600, which gives D83D and DE00.
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate counts only with a low one right after it, and the length test keeps
        // that look ahead inside the text. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A surrogate without its partner has no valid UTF-8 form, so the replacement
            // character takes its place.
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

std::size_t CodePointCount(std::string_view utf8) {
    std::size_t count = 0;
    WalkAsciiRuns(
        utf8, [&](std::string_view run) { count += run.size(); },
        [&](std::size_t& pos) {
            // The call is made to move `pos`; an invalid byte counts as one character, as it does
            // in the conversions.
            NextCodePoint(utf8, pos);
            ++count;
        });
    return count;
}

std::string Utf8Left(std::string_view utf8, std::size_t count) {
    std::size_t pos = 0;
    // The cut falls between characters: two of "ação" are three bytes, "aç". A count past the end
    // gives the whole text.
    for (std::size_t n = 0; n < count && pos < utf8.size(); ++n) NextCodePoint(utf8, pos);
    return std::string(utf8.substr(0, pos));
}

}  // namespace zori
