#pragma once
// Reading a date-time back from the text forms met in XML replies: "2026-12-12",
// "2026-12-12T10:15:00", "2026-12-12T10:15:00-03:00", "12/12/2026 10:15:00", and so on.
#include <optional>
#include <string_view>

#include "platform/DateTime.h"

namespace zori {

// The order of day, month and year in the date part.
enum class TOrdemData { AnoMesDia, DiaMesAno, MesDiaAno };

// The date, with the separators "-", "/" or "." between its parts, optionally followed
// ("T" or one blank between) by a time "hh:nn", "hh:nn:ss" or "hh:nn:ss.zzz", itself
// optionally followed by a UTC offset ("-03:00", "+0530", "Z"). A time with an offset names
// an instant, which comes back as the local time of that instant under the process's zone
// ("2026-12-12T10:15:00-03:00" is 09:15 in Manaus); a time without one is taken as local
// time as written. Surrounding blanks are ignored. Nothing for a text in no such form, or
// one that names a day or a time that does not exist.
std::optional<TDateTime> LerDataHoraTexto(std::string_view texto, TOrdemData ordem = TOrdemData::AnoMesDia);

}  // namespace zori
