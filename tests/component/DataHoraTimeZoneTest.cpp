#include "component/DataHoraTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace zori::dfeutil {
namespace {

// Runs the test with the computer's zone set to `zona`, restoring the previous one.
class ComputadorNoFuso {
public:
    explicit ComputadorNoFuso(const char* zona) {
        if (const char* atual = std::getenv("TZ")) anterior_ = atual;
        setenv("TZ", zona, 1);
        tzset();
    }
    ~ComputadorNoFuso() {
        if (anterior_) setenv("TZ", anterior_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> anterior_;
};

TEST(DataHoraTimeZone, WallClockOfTheConfiguredZone) {
    const ComputadorNoFuso fuso("America/Sao_Paulo");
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
    EXPECT_EQ(DataHoraTimeZoneModoDeteccao(conf, "SP", agora).Format("YYYY-MM-DD hh:nn"), "2024-07-05 20:30");

    TimeZoneConfProcesso() = processoAntes;
}

}  // namespace
}  // namespace zori::dfeutil
