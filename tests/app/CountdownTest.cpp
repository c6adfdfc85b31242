/*
 * Checks the countdown text at its turning points: 59 gives 00:59 and 60 gives 01:00, while 6000
 * gives 100:00, as minutes neither roll into hours nor get cut.
 */
#include "app/Countdown.h"

#include <gtest/gtest.h>

namespace quiravel {
namespace {

TEST(Countdown, SecondsAsMinutesAndSeconds) {
    const std::pair<int, const char*> cases[] = {{300, "05:00"}, {299, "04:59"}, {61, "01:01"}, {60, "01:00"},
                                                 {59, "00:59"},  {9, "00:09"},   {0, "00:00"},  {6000, "100:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(ConverteSegundosemMinutos(seconds), text) << seconds;
    EXPECT_EQ(FormatarNumero(7), "07");
    EXPECT_EQ(FormatarNumero(300), "300");
}

}  // namespace
}  // namespace quiravel
