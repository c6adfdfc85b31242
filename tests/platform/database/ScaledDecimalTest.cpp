/*
 * Checks decimals held as a 64-bit integer plus a number of places, going to text, from text and
 * from one scale to another. Parsing reports bad input with an empty result, while rescaling
 * raises when the value does not fit.
 */
#include "platform/database/ScaledDecimal.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/database/EFDException.h"

namespace zori::db {
namespace {

TEST(ScaledDecimalTest, FormatsWithItsPlaces) {
    EXPECT_EQ(FormatScaled(12345678901, 4), "1234567.8901");
    EXPECT_EQ(FormatScaled(-1, 4), "-0.0001");
    EXPECT_EQ(FormatScaled(5, 0), "5");
    // The lowest value has no positive counterpart in 64 bits, so simply negating it before
    // formatting would overflow.
    EXPECT_EQ(FormatScaled(std::numeric_limits<std::int64_t>::min(), 2), "-92233720368547758.08");
}

TEST(ScaledDecimalTest, ParsesExactlyAndRoundsHalfAwayFromZero) {
    EXPECT_EQ(ParseScaled("1234567.8901", 4), 12345678901);
    EXPECT_EQ(ParseScaled(" 0.3 ", 4), 3000);
    EXPECT_EQ(ParseScaled("-2.345", 2), -235);
    EXPECT_EQ(ParseScaled("2.344", 2), 234);
    EXPECT_EQ(ParseScaled(".5", 1), 5);
    EXPECT_EQ(ParseScaled("+7", 0), 7);
    for (const char* bad : {"", "-", "1,5", "1.2.3", "abc", "99999999999999999999"}) {
        EXPECT_FALSE(ParseScaled(bad, 2).has_value()) << bad;
    }
}

TEST(ScaledDecimalTest, RescalesWithRoundingAndRefusesOverflow) {
    EXPECT_EQ(Rescale(12345, 4, 2), 123);  // 1.2345 -> 1.23
    EXPECT_EQ(Rescale(12350, 4, 2), 124);  // 1.2350 -> 1.24
    EXPECT_EQ(Rescale(-12350, 4, 2), -124);
    EXPECT_EQ(Rescale(123, 2, 4), 12300);
    // About 9.2e17 times 10000 is far beyond the 64-bit limit.
    EXPECT_THROW(Rescale(std::numeric_limits<std::int64_t>::max() / 10, 0, 4), EFDException);
}

}  // namespace
}  // namespace zori::db
