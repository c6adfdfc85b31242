/*
 * Checks which UTC offset goes with a local date and time under three modes: the computer's zone,
 * the zone of a Brazilian state, or a fixed text. GetUTC and DateTimeTodhUTC follow the settings
 * held by TimeZoneConfProcesso, which the whole process shares, so a test picks its mode there
 * before calling them. ProcessoNoFuso names the computer's zone for each such test. The rest
 * covers the lookups by zone, the conversions of offset texts and the summer time of states.
 */
#include "platform/TimeZoneConf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/Exception.h"
#include "platform/ZoneInfo.h"
#include "tests/support/ProcessoNoFuso.h"

namespace zori {
namespace {

using quiravel::test::ProcessoNoFuso;

// Same day and clock time in both years, so a difference in offset can come only from the rules in
// force at each date.
const TDateTime kVerao2018 = TDateTime::Encode(2018, 1, 15, 10, 15, 30);
const TDateTime kJaneiro2024 = TDateTime::Encode(2024, 1, 15, 10, 15, 30);

TEST(TimeZoneConf, FusoDoComputadorSegueAsRegrasDoInstante) {
    ProcessoNoFuso fuso("America/Sao_Paulo");
    EXPECT_EQ(DateTimeTodhUTC(kVerao2018, "SP"), "2018-01-15T10:15:30-02:00");    // summer time then
    EXPECT_EQ(DateTimeTodhUTC(kJaneiro2024, "SP"), "2024-01-15T10:15:30-03:00");  // abolished in 2019
    EXPECT_EQ(DateTimeTodhUTC(TDateTime::Encode(2018, 7, 15, 10, 15, 30), "SP"), "2018-07-15T10:15:30-03:00");
}

TEST(TimeZoneConf, FusoDoComputadorEmManaus) {
    ProcessoNoFuso fuso("America/Manaus");
    EXPECT_EQ(GetUTC("AM", kVerao2018), "-04:00");
    EXPECT_EQ(GetUTC("SP", kJaneiro2024), "-04:00");  // the state matters only in the by-state mode
}

TEST(TimeZoneConf, PorEstadoUsaAZonaDoEstadoEmQualquerComputador) {
    // With the computer on UTC, an offset such as -02:00 can come only from the zone of the state.
    ProcessoNoFuso fuso("UTC");
    TimeZoneConfProcesso().SetModo(TTimeZoneModoDeteccao::tzPorUF);
    EXPECT_EQ(GetUTC("SP", kVerao2018), "-02:00");
    EXPECT_EQ(GetUTC("SP", kJaneiro2024), "-03:00");
    EXPECT_EQ(GetUTC("AM", kVerao2018), "-04:00");
    EXPECT_EQ(GetUTC("AC", kJaneiro2024), "-05:00");
    EXPECT_EQ(GetUTC("XX", kJaneiro2024), "+00:00");  // not a state: the computer's zone
}

TEST(TimeZoneConf, MudancaDeHorarioNoPorEstado) {
    // Summer time ended at 2018-02-18 00:00 (-02:00), turning the clock back to 17 Feb 23:00.
    EXPECT_EQ(UtcOffsetMinutesInZone("America/Sao_Paulo", TDateTime::Encode(2018, 2, 17, 22, 30)), -120);
    EXPECT_EQ(UtcOffsetMinutesInZone("America/Sao_Paulo", TDateTime::Encode(2018, 2, 17, 23, 30)),
              -120);  // twice: the first
    // Half past midnight on the 18th happens once, already at -03:00. The clock times from 23:00
    // to midnight on the 17th are the ones that happen twice.
    EXPECT_EQ(UtcOffsetMinutesInZone("America/Sao_Paulo", TDateTime::Encode(2018, 2, 18, 0, 30)), -180);
    // An instant is never ambiguous, unlike a clock time: one second earlier it is 23:59:59 at
    // -02:00, and at 02:00 UTC the clock shows 23:00 at -03:00.
    EXPECT_EQ(UtcOffsetMinutesInZoneAt("America/Sao_Paulo", 1518919200 - 1), -120);  // 2018-02-18 02:00 UTC
    EXPECT_EQ(UtcOffsetMinutesInZoneAt("America/Sao_Paulo", 1518919200), -180);
    EXPECT_FALSE(UtcOffsetMinutesInZone("Nao/Existe", kJaneiro2024).has_value());
    EXPECT_FALSE(UtcOffsetMinutesInZone("../../etc/passwd", kJaneiro2024).has_value());
}

TEST(TimeZoneConf, ManualUsaOTextoFixo) {
    ProcessoNoFuso fuso("America/Sao_Paulo");
    TTimeZoneConf manual;
    manual.SetModo(TTimeZoneModoDeteccao::tzManual);
    // The blanks around the text are dropped before it is checked and kept, as the later read of
    // "-04:00" shows.
    manual.SetTimeZone(" -04:00 ");
    TimeZoneConfProcesso().Assign(manual);
    EXPECT_EQ(DateTimeTodhUTC(kVerao2018, "SP"), "2018-01-15T10:15:30-04:00");

    // The hour needs two digits and the minutes must stay below 60. A refused text leaves the
    // previous one in place.
    EXPECT_THROW(manual.SetTimeZone("-3:00"), EZORiException);
    EXPECT_THROW(manual.SetTimeZone("-03:60"), EZORiException);
    EXPECT_EQ(manual.TimeZone(), "-04:00");
    manual.SetTimeZone("");
    EXPECT_EQ(manual.OffsetPara("SP", kJaneiro2024), "-03:00");  // no text: the computer's zone
}

TEST(TimeZoneConf, TextosDeOffset) {
    EXPECT_EQ(MinutosToTimeZone(-180), "-03:00");
    EXPECT_EQ(MinutosToTimeZone(330), "+05:30");
    EXPECT_EQ(MinutosToTimeZone(0), "+00:00");
    // The two functions count in opposite directions: MinutosToTimeZone takes minutes east of UTC
    // and this one returns minutes west. "-03:00" is made from -180 but read back as 180, so a
    // round trip needs a change of sign.
    EXPECT_EQ(TimeZoneToMinutosOeste("-03:00"), 180);
    EXPECT_EQ(TimeZoneToMinutosOeste("+05:30"), -330);
    try {
        TimeZoneToMinutosOeste("BRT");
        FAIL() << "aceitou um texto sem offset";
    } catch (const EZORiException& e) {
        EXPECT_STREQ(e.what(), "Fuso horário inválido: BRT");
    }
    // The milliseconds are cut off, not rounded: 30.999 seconds stay 30.
    EXPECT_EQ(DateTimeTodh(TDateTime::Encode(2024, 5, 6, 10, 15, 30, 999)), "2024-05-06T10:15:30");
    EXPECT_EQ(ZonaDaUF("am"), "America/Manaus");
    EXPECT_EQ(ZonaDaUF("EX"), "");
}

TEST(TimeZoneConf, SummerTimeOfAStateFollowsItsHistoricalRules) {
    struct Caso {
        std::string_view uf;
        TDateTime quando;
        bool verao;
    };
    // The season runs across the new year, so both a December and a January date can fall in it.
    // An unknown state such as XX answers false and raises nothing.
    const Caso casos[] = {
        {"SP", TDateTime::Encode(2018, 12, 12, 10), true},  {"SP", TDateTime::Encode(2018, 7, 12, 10), false},
        {"SP", TDateTime::Encode(2026, 12, 12, 10), false},  // summer time ended in 2019
        {"BA", TDateTime::Encode(2018, 12, 12, 10), false},  // the north-east did not keep it
        {"AM", TDateTime::Encode(2018, 12, 12, 10), false}, {"RS", TDateTime::Encode(2016, 1, 10, 10), true},
        {"XX", TDateTime::Encode(2018, 12, 12, 10), false},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(HorarioDeVeraoNaUF(caso.uf, caso.quando), caso.verao)
            << caso.uf << " " << caso.quando.Format("DD/MM/YYYY");
}

}  // namespace
}  // namespace zori
