/*
 * Checks the text helpers on their edge cases: digits and zero filling, padding by characters,
 * comparisons that ignore ASCII case, integer parsing with a default, splitting, replacing and
 * searching. The functions are independent of one another. The two search functions get tables of
 * their own, aimed at matches near the start and end of the text.
 */
#include "platform/StrUtils.h"

#include <gtest/gtest.h>

namespace zori {
namespace {

TEST(StrUtils, DigitsAndZeroFill) {
    EXPECT_EQ(OnlyNumber("NFe3524 0712-34"), "3524071234");
    EXPECT_EQ(OnlyNumber("sem digitos"), "");
    EXPECT_TRUE(IsAllDigits("0123"));
    EXPECT_FALSE(IsAllDigits(""));
    EXPECT_FALSE(IsAllDigits("12a"));
    // The width counts digits and not the sign, so -5 at width 3 takes four characters. A longer
    // number is never cut.
    EXPECT_EQ(IntToStrZero(7, 3), "007");
    EXPECT_EQ(IntToStrZero(12345, 3), "12345");
    EXPECT_EQ(IntToStrZero(-5, 3), "-005");
}

TEST(StrUtils, PaddingCountsCharactersNotBytes) {
    // "Ação" has 4 characters but 6 bytes in UTF-8, so a count of bytes would add no padding at
    // width 6. When the text is too long, PadLeft keeps its beginning and cuts between characters.
    EXPECT_EQ(PadLeft("Ação", 6), "  Ação");
    EXPECT_EQ(PadRight("Ação", 6, '.'), "Ação..");
    EXPECT_EQ(PadLeft("Ação", 2), "Aç");
}

TEST(StrUtils, CaseAndTrim) {
    EXPECT_TRUE(SameText("cryOpenSSL", "CRYOPENSSL"));
    EXPECT_FALSE(SameText("abc", "abcd"));
    // StartsText takes the prefix first, while ContainsText takes the text first and the part
    // second.
    EXPECT_TRUE(StartsText("lt_", "LT_TLSv1_2"));
    EXPECT_TRUE(ContainsText("Rejeicao: Duplicidade de NF-e", "duplicidade"));
    EXPECT_EQ(Trim(" \t x y \r\n"), "x y");
    EXPECT_EQ(UpperCase("erro http: 503"), "ERRO HTTP: 503");
}

TEST(StrUtils, ContainsTextIgnoresOnlyAsciiCase) {
    struct Caso {
        // Views carry their length, which lets a row hold a zero byte that a C string would end
        // at.
        std::string_view texto, parte;
        bool contem;
    };
    // clang-format off
    const Caso casos[] = {
        {"<NFe><Signature/></NFe>", "<signature", true},   // found through its "<"
        {"<NFe><SIGNATURE>", "<signature", true},
        {"<NFe><Signatur", "<signature", false},           // cut one short at the end
        {"<<<signature", "<signature", true},              // candidates that fail first
        {"abc", "", true},
        {"", "", true},
        {"", "a", false},
        {"ab", "abc", false},
        {"xxAbCAbCd", "abcd", true},                       // a letter first, both cases
        {"xxAbCAbC", "abcd", false},
        {"ação", "AÇÃO", false},                            // only ASCII letters fold
        {"AÇÃO", "aÇÃo", true},
        {std::string_view("a\0b", 3), std::string_view("\0B", 2), true},  // bytes, not C strings
    };
    // clang-format on
    for (const Caso& caso : casos)
        EXPECT_EQ(ContainsText(caso.texto, caso.parte), caso.contem) << caso.texto << " / " << caso.parte;
}

TEST(StrUtils, IntegerParsingFallsBack) {
    EXPECT_EQ(StrToIntDef(" 42 ", 0), 42);
    EXPECT_EQ(StrToIntDef("-7", 0), -7);
    EXPECT_EQ(StrToIntDef("4x", -1), -1);
    EXPECT_EQ(StrToIntDef("", 9), 9);
    // The number is well formed but does not fit in 32 bits, so the default comes back and not a
    // wrapped or clamped value.
    EXPECT_EQ(StrToIntDef("99999999999", 3), 3);
}

TEST(StrUtils, SplitAndReplace) {
    // There is one more part than separators: "a|b||c" has three and gives four, the empty one
    // included. By the same rule an empty text gives one empty part, not an empty list.
    EXPECT_EQ(Split("a|b||c", '|'), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(Split("", '|'), (std::vector<std::string>{""}));
    EXPECT_EQ(ReplaceAll("a\r\nb\r\n", "\r\n", "|"), "a|b|");
    // The part removed starts with one blank and the text has two there, so one stays. Blanks
    // elsewhere are not touched.
    EXPECT_EQ(ReplaceAll("  <a  xmlns=\"x\">  </a>", " xmlns=\"x\"", ""), "  <a >  </a>");
}

// FindText answers as std::string_view::find does, at every edge of the text.
TEST(StrUtils, FindTextAnswersAsFind) {
    // The text has 19 bytes, with "<ab" at 6 and "</a>" at 11 and 15. Searching "</a>" from 12 or
    // 15 therefore gives 15 and from 16 gives npos. An empty part is found at 19, the very end,
    // but not from 99.
    const std::string_view text = "<a><a><ab/></a></a>";
    const std::string_view empty;
    const struct {
        std::string_view text, part;
        std::size_t from;
    } cases[] = {
        {text, "<ab", 0},   {text, "<ab", 3},   {text, "<ab", 7},        {text, "</a>", 12}, {text, "</a>", 15},
        {text, "</a>", 16}, {text, "", 0},      {text, "", text.size()}, {text, "", 99},     {text, "x", 0},
        {text, text, 0},    {text, "a>", 1000}, {empty, "", 0},          {empty, "a", 0},    {"aaab", "aab", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindText(c.text, c.part, c.from), c.text.find(c.part, c.from)) << c.part << " from " << c.from;
}

}  // namespace
}  // namespace zori
