#pragma once
// UTC offsets of a named IANA time zone ("America/Manaus"), read from the system's time-zone
// database (TZif files under $TZDIR, else /usr/share/zoneinfo), without touching the
// process's own zone. Used where the offset of a place other than the computer's is needed.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/DateTime.h"

namespace zori {

// Offset from UTC in minutes (east positive, so Brasília is -180) in force at a local civil
// time of the zone. At a clock change, a time that occurs twice takes the earlier offset.
// Nothing when the zone cannot be read. Zones are read once and kept; safe from any thread.
std::optional<int> UtcOffsetMinutesInZone(std::string_view zone, TDateTime localTime);

// The same for an instant given in seconds since 1970-01-01 UTC.
std::optional<int> UtcOffsetMinutesInZoneAt(std::string_view zone, std::int64_t unixSeconds);

}  // namespace zori
