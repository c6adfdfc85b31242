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

}  // namespace
}  // namespace zori
