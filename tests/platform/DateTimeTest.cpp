/*
 * Checks a date and time held as a count of days with the time as a fraction. The tests go from
 * encoding and decoding to formatting, then to steps across month ends, and last to conversion
 * through the local time zone. Only that last test depends on the zone of the process, so it sets
 * one first.
 */
#include "platform/DateTime.h"
#include "tests/support/ProcessoNoFuso.h"

#include <gtest/gtest.h>

namespace zori {
namespace {

TEST(TDateTime, ZeroIsEmptyAndIsTheEpochOfTheType) {
    EXPECT_TRUE(TDateTime().IsEmpty());
    EXPECT_EQ(TDateTime::Encode(1899, 12, 30).Value(), 0.0);
    EXPECT_DOUBLE_EQ(TDateTime::Encode(2024, 7, 5).Value(), 45478.0);
}

TEST(TDateTime, EncodeDecodeKeepsEverySecond) {
    // Values that a double cannot hold exactly must still decode to the encoded second.
    for (int second = 0; second < 60; ++second) {
        // A second is 1/86400 of a day, which binary cannot hold exactly; decoding that merely
        // truncated could turn second 30 into 29 and 999 milliseconds.
        const TDateTime value = TDateTime::Encode(2023, 3, 14, 10, 15, second);
        const TDateParts parts = value.Decode();
        EXPECT_EQ(parts.second, second);
        EXPECT_EQ(parts.minute, 15);
        EXPECT_EQ(parts.millisecond, 0);
    }
    EXPECT_EQ(TDateTime::Encode(2023, 3, 14, 10, 15, 30).Format("HH:mm:ss"), "10:15:30");
}

TEST(TDateTime, FormatTokens) {
    const TDateTime value = TDateTime::Encode(2024, 7, 5, 14, 3, 9, 42);
    EXPECT_EQ(value.Format("DD/MM/YYYY HH:mm:ss"), "05/07/2024 14:03:09");
    EXPECT_EQ(value.Format("MMYYYY"), "072024");
    // Lower-case mm depends on its place: it is the month 07 here, but the minute 03 after HH in
    // the first format.
    EXPECT_EQ(value.Format("yyyy-mm-dd hh:nn:ss.zzz"), "2024-07-05 14:03:09.042");
    EXPECT_EQ(value.Format("YYMM"), "2407");
}

TEST(TDateTime, DateOnlyAndAdding) {
    const TDateTime value = TDateTime::Encode(2024, 2, 28, 23, 59, 59);
    EXPECT_EQ(value.DateOnly(), TDateTime::Encode(2024, 2, 28));
    EXPECT_EQ(value.AddSeconds(1), TDateTime::Encode(2024, 2, 29));
    // 2024 is a leap year, so five days back from 1 March passes the 29th and lands on 25
    // February.
    EXPECT_EQ(TDateTime::Encode(2024, 3, 1).AddDays(-5), TDateTime::Encode(2024, 2, 25));
}

TEST(TDateTime, UtcOffsetFollowsTheRulesOfThatInstant) {
    quiravel::test::ProcessoNoFuso zone("America/Sao_Paulo");
    EXPECT_EQ(TDateTime::Encode(2018, 1, 15, 12).UtcOffsetMinutes(), -120);  // summer time then
    EXPECT_EQ(TDateTime::Encode(2024, 1, 15, 12).UtcOffsetMinutes(), -180);  // abolished in 2019
    const TDateTime local = TDateTime::Encode(2024, 1, 15, 12, 0, 0);
    EXPECT_EQ(TDateTime::FromUnix(local.ToUnix()), local);
}

}  // namespace
}  // namespace zori
