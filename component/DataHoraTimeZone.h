#pragma once
// The current wall-clock time of the zone the component is configured to write in.
#include <string_view>

#include "platform/DateTime.h"
#include "platform/TimeZoneConf.h"

namespace zori::dfeutil {

// `agora` (the computer's local time) moved to the configured zone: unchanged in the
// system mode; otherwise the setting becomes the process-wide one and the result is the
// UTC instant shifted by the offset it gives for `uf` (the state's zone, or the fixed text).
TDateTime DataHoraTimeZoneModoDeteccao(const TTimeZoneConf& timeZoneConf, std::string_view uf, TDateTime agora);
// The same for the current time.
TDateTime DataHoraTimeZoneModoDeteccao(const TTimeZoneConf& timeZoneConf, std::string_view uf);

}  // namespace zori::dfeutil
