#pragma once
// The time-zone setting of the fiscal writers: which UTC offset follows every date-time the
// layout carries ("2024-05-06T10:15:30-03:00").
//
// Three modes: the computer's own zone (the default), the zone of the document's state
// (each state's official zone with its historical rules), or one fixed offset text. One
// process-wide setting is in force; configuration code copies its own setting into it
// before a document or a request is generated. It is not synchronised: set it from the
// thread that generates.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DateTime.h"

namespace zori {

enum class TTimeZoneModoDeteccao : std::uint8_t { tzSistema, tzPorUF, tzManual };

class TTimeZoneConf {
public:
    TTimeZoneModoDeteccao Modo() const { return modo_; }
    void SetModo(TTimeZoneModoDeteccao modo) { modo_ = modo; }
    // The fixed offset of the manual mode, "-03:00" form.
    const std::string& TimeZone() const { return timeZone_; }
    // Accepts "±hh:mm" (hours up to 14, minutes up to 59) or the empty text; raises
    // EZORiException "Fuso horário inválido: " + the text otherwise.
    void SetTimeZone(std::string_view offset);
    void Assign(const TTimeZoneConf& origem) { *this = origem; }

    // The offset text of a local time: the computer's offset for that moment, the offset
    // of the state's zone for that moment, or the fixed text. A state this setting does not
    // know, or a manual mode without text, falls back to the computer's offset.
    std::string OffsetPara(std::string_view UF, TDateTime dataHora) const;

private:
    TTimeZoneModoDeteccao modo_ = TTimeZoneModoDeteccao::tzSistema;
    std::string timeZone_;
};

// The setting in force for the whole process.
TTimeZoneConf& TimeZoneConfProcesso();

// The offset text ("-03:00") of a local time under the process-wide setting.
std::string GetUTC(std::string_view UF, TDateTime dataHora);
// "YYYY-MM-DDThh:nn:ss" (milliseconds dropped).
std::string DateTimeTodh(TDateTime dataHora);
// DateTimeTodh followed by GetUTC: the 25 characters of the layout's date-time fields.
std::string DateTimeTodhUTC(TDateTime dataHora, std::string_view UF);

// "-03:00" for -180 minutes, "+05:30" for 330.
std::string MinutosToTimeZone(int minutosLesteDeGreenwich);
// Minutes of an offset text, positive WEST of Greenwich: "-03:00" gives 180. Raises
// EZORiException "Fuso horário inválido: " + the text for a text not in "±hh:mm" form.
int TimeZoneToMinutosOeste(std::string_view offset);

// The official IANA zone of a state abbreviation ("AM" -> "America/Manaus"); empty for a
// text that is not a state.
std::string_view ZonaDaUF(std::string_view UF);

// Whether the state's clocks were on summer time at a local time of its zone: its offset
// then is ahead of its offset in the July of that year (Brazil's summer time always fell
// between October and February, and ended in 2019). False for a text that is no state.
bool HorarioDeVeraoNaUF(std::string_view UF, TDateTime dataHora);

}  // namespace zori
