/*
 * Converts one fixed noon to the wall clock of other zones by system, state and manual settings.
 * The process zone is pinned first, because the time itself carries no zone.
 */
#include "component/DataHoraTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "tests/support/ProcessoNoFuso.h"

namespace zori::dfeutil {
namespace {

using quiravel::test::ProcessoNoFuso;

TEST(DataHoraTimeZone, WallClockOfTheConfiguredZone) {
    const ProcessoNoFuso fuso("America/Sao_Paulo");
    const TDateTime agora = TDateTime::Encode(2024, 7, 5, 12, 0);  // 15:00 UTC
    const TTimeZoneConf processoAntes = TimeZoneConfProcesso();

    TTimeZoneConf conf;
    EXPECT_EQ(DataHoraTimeZoneModoDeteccao(conf, "AM", agora), agora);  // system mode

    conf.SetModo(TTimeZoneModoDeteccao::tzPorUF);
    EXPECT_EQ(DataHoraTimeZoneModoDeteccao(conf, "AM", agora).Format("YYYY-MM-DD hh:nn"), "2024-07-05 11:00");
    EXPECT_EQ(DataHoraTimeZoneModoDeteccao(conf, "AC", agora).Format("YYYY-MM-DD hh:nn"), "2024-07-05 10:00");
    EXPECT_EQ(DataHoraTimeZoneModoDeteccao(conf, "SP", agora), agora);
    EXPECT_EQ(TimeZoneConfProcesso().Modo(), TTimeZoneModoDeteccao::tzPorUF);  // became the process setting

    conf.SetModo(TTimeZoneModoDeteccao::tzManual);
    conf.SetTimeZone("+05:30");
    // Noon at UTC-3 is 15:00 UTC, and adding 5:30 gives 20:30; the state no longer counts.
    EXPECT_EQ(DataHoraTimeZoneModoDeteccao(conf, "SP", agora).Format("YYYY-MM-DD hh:nn"), "2024-07-05 20:30");

    // A conversion leaves its configuration as the process setting, so the saved one is restored
    // for later tests.
    TimeZoneConfProcesso() = processoAntes;
}

}  // namespace
}  // namespace zori::dfeutil
