/*
 * Keeps a clock that runs with the system clock plus an adjustable offset, and converts instants
 * to and from the date texts of a state. The offset is the only shared state, and each clock
 * method takes the lock before touching it, so a reading never meets a half-made change. The text
 * functions hold no state: one lookup of the state's hour offset decides both the fields written
 * and the suffix after them, so the two agree, and the reader undoes that same shift.
 */
#include "tests/authority/server/Relogio.h"

#include "tests/authority/server/Estados.h"

#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace zori::autoridade {
namespace {

std::tm Campos(TInstante instante, int cUF) {
    // The instant is moved by the state's offset first, so that gmtime_r, which knows only UTC,
    // yields the state's wall-clock fields. At -3, 02:30 UTC reads as 23:30 of the day before.
    const std::time_t segundos =
        std::chrono::system_clock::to_time_t(instante) + static_cast<std::time_t>(DeslocamentoDoEstado(cUF)) * 3600;
    std::tm campos{};
    gmtime_r(&segundos, &campos);
    return campos;
}

// The first second of the year (UTC), since the epoch.
std::chrono::seconds AnoEmSegundos(int ano) {
    std::tm campos{};
    campos.tm_year = ano - 1900;
    campos.tm_mday = 1;
    // timegm reads the fields as UTC whatever the time zone of the process; the zeroed month and
    // hours stand for January at midnight.
    return std::chrono::seconds(timegm(&campos));
}

bool Entre(int valor, int minimo, int maximo) { return valor >= minimo && valor <= maximo; }

}  // namespace

TInstante TRelogio::Agora() const {
    std::lock_guard guarda(lock_);
    return std::chrono::system_clock::now() + desvio_;
}

void TRelogio::Avancar(std::chrono::seconds quanto) {
    std::lock_guard guarda(lock_);
    // In seconds, where neither the sum nor the bounds can overflow.
    using std::chrono::seconds;
    const seconds agora =
        std::chrono::duration_cast<seconds>((std::chrono::system_clock::now() + desvio_).time_since_epoch());
    const seconds depois = agora + quanto;
    // The upper bound is the first second of the year after the last, left out, so the whole last
    // year is allowed. The check comes before the offset changes, so a refused advance leaves the
    // clock as it was.
    if (depois < AnoEmSegundos(kPrimeiroAnoDoRelogio) || depois >= AnoEmSegundos(kUltimoAnoDoRelogio + 1))
        throw std::out_of_range("o relógio iria para fora dos anos de " + std::to_string(kPrimeiroAnoDoRelogio) +
                                " a " + std::to_string(kUltimoAnoDoRelogio));
    desvio_ += quanto;
}

void TRelogio::Fixar(TInstante instante) {
    std::lock_guard guarda(lock_);
    // Only the distance to the system clock is kept, so time goes on running from the given
    // instant instead of standing still.
    desvio_ = instante - std::chrono::system_clock::now();
}

void TRelogio::Zerar() {
    std::lock_guard guarda(lock_);
    desvio_ = {};
}

int DeslocamentoDoEstado(int cUF) {
    const TEstadoFederado* estado = EstadoDoCodigo(cUF);
    // A code with no state in the table takes -3, so a date can still be written for it.
    return estado != nullptr ? estado->fusoHoras : -3;
}

std::string DataHoraDoEstado(TInstante instante, int cUF) {
    const std::tm c = Campos(instante, cUF);
    const int horas = DeslocamentoDoEstado(cUF);
    char texto[64];
    // Offsets are whole hours, hence the fixed ":00"; the sign is printed apart so that the hours
    // keep two digits, as in 2024-04-30T23:30:00-03:00.
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:00", c.tm_year + 1900, c.tm_mon + 1,
                  c.tm_mday, c.tm_hour, c.tm_min, c.tm_sec, horas < 0 ? '-' : '+', horas < 0 ? -horas : horas);
    return texto;
}

// The first ten characters are the state's own date, which near midnight can differ from the UTC
// one.
std::string DataDoEstado(TInstante instante, int cUF) { return DataHoraDoEstado(instante, cUF).substr(0, 10); }

std::optional<TInstante> LerDataHora(std::string_view texto) {
    int ano, mes, dia, hora, minuto, segundo, consumidos = 0;
    const std::string t(texto);
    // %n adds nothing to the count sscanf returns, so six means that all the fields were read.
    // Requiring 19 characters consumed turns down shortened fields: 2024-5-1T02:30:00 takes only
    // 17.
    if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &ano, &mes, &dia, &hora, &minuto, &segundo, &consumidos) !=
            6 ||
        consumidos != 19)
        return std::nullopt;
    // Fields out of range would be carried into the next ones, and so past the years the
    // clock holds.
    if (!Entre(ano, kPrimeiroAnoDoRelogio, kUltimoAnoDoRelogio) || !Entre(mes, 1, 12) || !Entre(dia, 1, 31) ||
        !Entre(hora, 0, 23) || !Entre(minuto, 0, 59) || !Entre(segundo, 0, 60))
        return std::nullopt;
    long deslocamento = 0;
    const std::string_view fuso = texto.substr(19);
    // "Z" leaves the offset at zero; anything else, an empty suffix included, has to pass as a
    // sign, hours and minutes.
    if (fuso != "Z") {
        int h, m;
        if (fuso.size() != 6 || (fuso[0] != '+' && fuso[0] != '-') ||
            std::sscanf(std::string(fuso.substr(1)).c_str(), "%2d:%2d", &h, &m) != 2 || !Entre(h, 0, 23) ||
            !Entre(m, 0, 59))
            return std::nullopt;
        deslocamento = (fuso[0] == '-' ? -1 : 1) * (h * 3600L + m * 60L);
    }
    std::tm campos{};
    campos.tm_year = ano - 1900;
    campos.tm_mon = mes - 1;
    campos.tm_mday = dia;
    campos.tm_hour = hora;
    campos.tm_min = minuto;
    campos.tm_sec = segundo;
    // The written offset is taken away to reach UTC: with -03:00 it is -10800, so 23:30 becomes
    // 02:30 of the next day. A second of 60 is carried by timegm into the next minute.
    const std::time_t utc = timegm(&campos) - deslocamento;
    return std::chrono::system_clock::from_time_t(utc);
}

}  // namespace zori::autoridade
