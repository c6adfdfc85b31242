#include "platform/Charset.h"

#include <gtest/gtest.h>

namespace zori {
namespace {

TEST(Charset, Latin1RoundTripOfPortugueseText) {
    const std::string text = "Ação à vista: R$ 10,00 — São Paulo";
    const std::string latin1 = Utf8ToLatin1(text);
    EXPECT_EQ(latin1.size(), CodePointCount(text));
    EXPECT_EQ(latin1[1], '\xE7');  // ç
    // The em dash has no Latin-1 byte.
    EXPECT_EQ(Latin1ToUtf8(latin1), "Ação à vista: R$ 10,00 ? São Paulo");
}

TEST(Charset, Windows1252KeepsItsPunctuation) {
    const std::string text = "“Farmácia” – 10€";
    EXPECT_EQ(Windows1252ToUtf8(Utf8ToWindows1252(text)), text);
    EXPECT_EQ(Utf8ToWindows1252("€"), "\x80");
}

TEST(Charset, InvalidUtf8BytesAreKeptAsLatin1) {
    const std::string broken = "caf\xE9!";  // a Latin-1 byte where UTF-8 was expected
    EXPECT_EQ(Utf8ToLatin1(broken), broken);
    EXPECT_EQ(CodePointCount(broken), 5u);
}

TEST(Charset, CountsAndCutsByCodePoint) {
    EXPECT_EQ(CodePointCount("Ação"), 4u);
    EXPECT_EQ(Utf8Left("Ação", 2), "Aç");
    EXPECT_EQ(Utf8Left("ab", 5), "ab");
}

// The conversions take runs of ASCII eight bytes at a time; a character outside ASCII at
// any place in or after such a run, or cut short at the end, converts as it does one code
// point at a time.
TEST(Charset, ConversionsAgreeWithOneCodePointAtATimeWhereverTheNonAsciiByteFalls) {
    const std::string kinds[] = {"\xE9", "é", "€", "😀", "\x80", "\x81", "\xC3", "\xE2\x82", "\xC0\xAF", "ç\xFFã"};
    // Windows-1252 for one byte, and back, by the table of the first test.
    const auto fromCp1252 = [](unsigned char c) { return Windows1252ToUtf8(std::string(1, static_cast<char>(c))); };
    for (const std::string& kind : kinds) {
        for (std::size_t before = 0; before <= 17; ++before) {
            for (std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{9}}) {
                const std::string text = std::string(before, 'a') + kind + std::string(after, 'z');
                std::string latin1, cp1252, utf8, fromCp1252Text;
                std::size_t count = 0;
                for (std::size_t pos = 0; pos < text.size(); ++count) {
                    const std::size_t start = pos;
                    const char32_t cp = NextCodePoint(text, pos);
                    latin1 += cp <= 0xFF ? static_cast<char>(cp) : '?';
                    cp1252 += Utf8ToWindows1252(text.substr(start, pos - start));
                }
                for (const unsigned char c : text) {
                    AppendUtf8(utf8, c);
                    fromCp1252Text += fromCp1252(c);
                }
                EXPECT_EQ(Utf8ToLatin1(text), latin1) << text;
                EXPECT_EQ(Utf8ToWindows1252(text), cp1252) << text;
                EXPECT_EQ(CodePointCount(text), count) << text;
                EXPECT_EQ(Latin1ToUtf8(text), utf8) << text;
                EXPECT_EQ(Windows1252ToUtf8(text), fromCp1252Text) << text;
            }
        }
    }
}

}  // namespace
}  // namespace zori
