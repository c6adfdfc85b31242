/*
 * Checks decimal money values from text to text. One parameterised test parses each input of a
 * table and prints it with the wanted number of places, so parsing and rounding are judged
 * together by the final string. Two plain tests then cover text that must be refused and the
 * exactness of sums, products and rounding.
 */
#include "platform/Currency.h"

#include <gtest/gtest.h>

namespace zori {
namespace {

struct FormatCase {
    const char* input;
    int decimals;
    const char* expected;
};

class CurrencyFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(CurrencyFormat, ParsesAndRoundsHalfAwayFromZero) {
    const FormatCase& c = GetParam();
    const auto value = Currency::Parse(c.input);
    // Stops this case here when parsing fails, because the next line dereferences the optional.
    ASSERT_TRUE(value.has_value()) << c.input;
    EXPECT_EQ(value->ToString(c.decimals), c.expected) << c.input;
}

INSTANTIATE_TEST_SUITE_P(Table, CurrencyFormat,
                         ::testing::Values(FormatCase{"2.345", 2, "2.35"},  // a double would hold 2.34499...
                                           FormatCase{"-2.345", 2, "-2.35"}, FormatCase{"1.005", 2, "1.01"},
                                           FormatCase{"10", 2, "10.00"},
                                           FormatCase{"0.00005", 4, "0.0001"},  // the fifth place rounds
                                           FormatCase{"0.00004", 4, "0.0000"},
                                           FormatCase{"1234567.8901", 4, "1234567.8901"}, FormatCase{"0.5", 0, "1"},
                                           FormatCase{"-0.004", 2, "0.00"}, FormatCase{" 7.1 ", 3, "7.100"}),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                             // "-2.345" to 2 places: "Minus2_345To2"
                             std::string name;
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so sign and point are replaced and blanks dropped: " 7.1
                             // " to 3 places becomes "7_1To3".
                             for (const char* c = info.param.input; *c != '\0'; ++c) {
                                 if (*c == '-')
                                     name += "Minus";
                                 else if (*c == '.')
                                     name += '_';
                                 else if (*c != ' ')
                                     name += *c;
                             }
                             return name + "To" + std::to_string(info.param.decimals);
                         });

TEST(Currency, RejectsTextThatIsNotANumber) {
    // A comma is no decimal separator here, and a valid start such as the "1.2" of "1.2.3" does
    // not save the rest.
    for (const char* text : {"", "abc", "1,5", "1.2.3", "-", "."})
        EXPECT_FALSE(Currency::Parse(text).has_value()) << text;
}

TEST(Currency, ArithmeticIsExact) {
    Currency sum;
    // Ten additions of 0.1 in binary doubles give 0.9999999999999999, not 1.
    for (int i = 0; i < 10; ++i) sum += *Currency::Parse("0.1");
    EXPECT_EQ(sum, Currency(1));
    EXPECT_EQ((*Currency::Parse("0.1") + *Currency::Parse("0.2")).ToString(4), "0.3000");
    EXPECT_EQ((*Currency::Parse("3.3333") * *Currency::Parse("3")).ToString(4), "9.9999");
    // The exact product 0.00005 lies halfway between two values of four places and goes up to
    // 0.0001.
    EXPECT_EQ((*Currency::Parse("0.0001") * *Currency::Parse("0.5")).ToString(4), "0.0001");
    EXPECT_EQ(Currency::FromDouble(19.99).ToString(2), "19.99");
    EXPECT_EQ(Currency::Parse("12.3456")->Round(2), *Currency::Parse("12.35"));
}

}  // namespace
}  // namespace zori
