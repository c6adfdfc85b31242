/*
 * Converts a local time to the configured zone by way of UTC.
 */
#include "component/DataHoraTimeZone.h"

namespace zori::dfeutil {

TDateTime DataHoraTimeZoneModoDeteccao(const TTimeZoneConf& timeZoneConf, std::string_view uf, TDateTime agora) {
    if (timeZoneConf.Modo() == TTimeZoneModoDeteccao::tzSistema) return agora;

    // Must come before GetUTC, whose answer depends on the process-wide setting.
    TimeZoneConfProcesso().Assign(timeZoneConf);
    const int minutosOeste = TimeZoneToMinutosOeste(GetUTC(uf, agora));
    // At 12:00 with offset -180, UTC is 15:00; 240 minutes west then gives 11:00.
    const TDateTime utc = agora.AddSeconds(-static_cast<std::int64_t>(agora.UtcOffsetMinutes()) * 60);
    return utc.AddSeconds(-static_cast<std::int64_t>(minutosOeste) * 60);
}

TDateTime DataHoraTimeZoneModoDeteccao(const TTimeZoneConf& timeZoneConf, std::string_view uf) {
    return DataHoraTimeZoneModoDeteccao(timeZoneConf, uf, TDateTime::Now());
}

}  // namespace zori::dfeutil
