/*
 * Chooses the UTC offset that follows a date-time and converts offsets between text and minutes.
 * DateTimeTodhUTC formats the local time and appends GetUTC, which asks the process-wide
 * TTimeZoneConf; OffsetPara then takes the fixed text, the state's zone through ZonaDaUF, or the
 * computer's offset as the last resort. LerOffset is the one parser behind SetTimeZone and
 * TimeZoneToMinutosOeste. Minutes count east of Greenwich, except in the result of
 * TimeZoneToMinutosOeste.
 */
#include "platform/TimeZoneConf.h"

#include <cstdlib>

#include "platform/Exception.h"
#include "platform/StrUtils.h"
#include "platform/ZoneInfo.h"

namespace zori {
namespace {

struct TZonaUF {
    std::string_view uf;
    std::string_view zona;
};

// Each state's zone as the tz database names it; the states that follow Brasília time
// share America/Sao_Paulo, which carries the summer-time years of the south-east.
constexpr TZonaUF cZonasUF[] = {
    {"AC", "America/Rio_Branco"},  {"AL", "America/Maceio"},    {"AP", "America/Belem"},
    {"AM", "America/Manaus"},      {"BA", "America/Bahia"},     {"CE", "America/Fortaleza"},
    {"DF", "America/Sao_Paulo"},   {"ES", "America/Sao_Paulo"}, {"GO", "America/Sao_Paulo"},
    {"MA", "America/Fortaleza"},   {"MT", "America/Cuiaba"},    {"MS", "America/Campo_Grande"},
    {"MG", "America/Sao_Paulo"},   {"PA", "America/Belem"},     {"PB", "America/Fortaleza"},
    {"PR", "America/Sao_Paulo"},   {"PE", "America/Recife"},    {"PI", "America/Fortaleza"},
    {"RJ", "America/Sao_Paulo"},   {"RN", "America/Fortaleza"}, {"RS", "America/Sao_Paulo"},
    {"RO", "America/Porto_Velho"}, {"RR", "America/Boa_Vista"}, {"SC", "America/Sao_Paulo"},
    {"SP", "America/Sao_Paulo"},   {"SE", "America/Maceio"},    {"TO", "America/Araguaina"},
};

bool Digito(char c) { return c >= '0' && c <= '9'; }

// Minutes east of Greenwich of a "±hh:mm" text, or false when the text has another form.
bool LerOffset(std::string_view texto, int& minutosLeste) {
    // The length is tested first, so the indexed reads after it stay inside the text.
    if (texto.size() != 6 || (texto[0] != '+' && texto[0] != '-') || texto[3] != ':' || !Digito(texto[1]) ||
        !Digito(texto[2]) || !Digito(texto[4]) || !Digito(texto[5]))
        return false;
    const int horas = (texto[1] - '0') * 10 + (texto[2] - '0');
    const int minutos = (texto[4] - '0') * 10 + (texto[5] - '0');
    if (horas > 14 || minutos > 59) return false;
    // The sign applies to hours and minutes together: "-03:30" gives -(3 * 60 + 30) = -210.
    minutosLeste = (texto[0] == '-' ? -1 : 1) * (horas * 60 + minutos);
    return true;
}

[[noreturn]] void FusoInvalido(std::string_view texto) {
    throw EZORiException("Fuso horário inválido: " + std::string(texto));
}

}  // namespace

void TTimeZoneConf::SetTimeZone(std::string_view offset) {
    const std::string texto = Trim(offset);
    int minutos = 0;
    // Empty text skips the parser and clears the fixed offset. A malformed one throws before the
    // assignment, so the previous setting stays.
    if (!texto.empty() && !LerOffset(texto, minutos)) FusoInvalido(offset);
    timeZone_ = texto;
}

std::string TTimeZoneConf::OffsetPara(std::string_view UF, TDateTime dataHora) const {
    if (modo_ == TTimeZoneModoDeteccao::tzManual && !timeZone_.empty()) return timeZone_;
    if (modo_ == TTimeZoneModoDeteccao::tzPorUF) {
        const std::string_view zona = ZonaDaUF(UF);
        // An unknown state and a zone that cannot be read both fall through to the computer's
        // offset, without an error.
        if (!zona.empty())
            if (const auto minutos = UtcOffsetMinutesInZone(zona, dataHora)) return MinutosToTimeZone(*minutos);
    }
    return MinutosToTimeZone(dataHora.UtcOffsetMinutes());
}

TTimeZoneConf& TimeZoneConfProcesso() {
    static TTimeZoneConf processo;
    return processo;
}

std::string GetUTC(std::string_view UF, TDateTime dataHora) { return TimeZoneConfProcesso().OffsetPara(UF, dataHora); }

std::string DateTimeTodh(TDateTime dataHora) {
    TDateParts partes = dataHora.Decode();
    partes.millisecond = 0;
    return TDateTime::FromParts(partes).Format("YYYY-MM-DDThh:nn:ss");
}

std::string DateTimeTodhUTC(TDateTime dataHora, std::string_view UF) {
    return DateTimeTodh(dataHora) + GetUTC(UF, dataHora);
}

std::string MinutosToTimeZone(int minutosLesteDeGreenwich) {
    // The sign is taken apart first, because / and % on a negative number would both carry it:
    // -210 becomes 210, then 3 and 30, giving "-03:30".
    const int total = std::abs(minutosLesteDeGreenwich);
    return (minutosLesteDeGreenwich < 0 ? "-" : "+") + IntToStrZero(total / 60, 2) + ":" + IntToStrZero(total % 60, 2);
}

int TimeZoneToMinutosOeste(std::string_view offset) {
    int minutosLeste = 0;
    if (!LerOffset(Trim(offset), minutosLeste)) FusoInvalido(offset);
    // LerOffset counts east, so "-03:00" arrives as -180 and leaves as 180.
    return -minutosLeste;
}

// The view returned points into the constant table, so it stays valid for the life of the process.
std::string_view ZonaDaUF(std::string_view UF) {
    for (const auto& linha : cZonasUF)
        if (SameText(linha.uf, Trim(UF))) return linha.zona;
    return {};
}

bool HorarioDeVeraoNaUF(std::string_view UF, TDateTime dataHora) {
    const std::string_view zona = ZonaDaUF(UF);
    if (zona.empty()) return false;
    const auto naData = UtcOffsetMinutesInZone(zona, dataHora);
    // July is outside Brazil's summer time, so noon on its first day gives the standard offset of
    // the same year. For SP in January 2018, -120 against -180 means summer time.
    const auto emJulho = UtcOffsetMinutesInZone(zona, TDateTime::Encode(dataHora.Decode().year, 7, 1, 12));
    // Both optionals are tested before they are read; a zone that cannot be read gives false.
    return naData && emJulho && *naData > *emJulho;
}

}  // namespace zori
