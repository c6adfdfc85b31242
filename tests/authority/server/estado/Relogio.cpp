/*
 * Keeps a clock that is the computer's plus an offset, and turns instants into text in a state's
 * official time and text back into instants. The offset is read and changed under one lock, so
 * threads may share a clock. Writing adds the state's hours to the UTC seconds and splits the sum
 * as if it were UTC; reading does the reverse, with the offset written in the text. Neither way
 * depends on the computer's time zone.
 */
#include "tests/authority/server/estado/Relogio.h"

#include "tests/authority/server/estado/Estados.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace zori::autoridade {
namespace {

// gmtime_r adds no zone of its own, so the shifted seconds come out as local fields: 13:15 UTC for
// code 35 (-3) has 10800 seconds taken off and gives 10:15.
std::tm Campos(TInstante instante, int cUF) {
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
    return std::chrono::seconds(timegm(&campos));
}

bool Entre(int valor, int minimo, int maximo) { return valor >= minimo && valor <= maximo; }

// "YYYY-MM-DDThh:mm:ss" and "±hh:mm": where a digit goes, '9'; every other character as it is.
constexpr std::string_view kFormaDaDataHora = "9999-99-99T99:99:99";
constexpr std::string_view kFormaDoFuso = "+99:99";

bool NaForma(std::string_view texto, std::string_view forma) {
    return texto.size() == forma.size() && std::equal(texto.begin(), texto.end(), forma.begin(), [](char c, char f) {
               return f == '9' ? c >= '0' && c <= '9' : c == f;
           });
}

// The number the digits write.
int Numero(std::string_view digitos) {
    int valor = 0;
    for (const char c : digitos) valor = valor * 10 + (c - '0');
    return valor;
}

// mes must be 1 to 12, since it indexes the table; LerDataHora tests it before the day for that
// reason. 2000 and 2024 have a 29 February, 1900 does not.
int DiasDoMes(int ano, int mes) {
    constexpr int kDias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool bissexto = (ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0;
    return mes == 2 && bissexto ? 29 : kDias[mes - 1];
}

}  // namespace

TInstante TRelogio::Agora() const {
    std::lock_guard guarda(lock_);
    return std::chrono::system_clock::now() + desvio_;
}

void TRelogio::Avancar(std::chrono::seconds quanto) {
    std::lock_guard guarda(lock_);
    // In seconds, where neither the sum nor the bounds can overflow.
    using std::chrono::seconds;
    // The sum is worked out again here, as a call to Agora would lock the same non-recursive mutex
    // twice.
    const seconds agora =
        std::chrono::duration_cast<seconds>((std::chrono::system_clock::now() + desvio_).time_since_epoch());
    const seconds depois = agora + quanto;
    // The upper bound is the first second of the year after the last, itself excluded, so the
    // whole of 31 December fits.
    if (depois < AnoEmSegundos(kPrimeiroAnoDoRelogio) || depois >= AnoEmSegundos(kUltimoAnoDoRelogio + 1))
        throw std::out_of_range("o relógio iria para fora dos anos de " + std::to_string(kPrimeiroAnoDoRelogio) +
                                " a " + std::to_string(kUltimoAnoDoRelogio));
    desvio_ += quanto;
}

void TRelogio::Fixar(TInstante instante) {
    std::lock_guard guarda(lock_);
    desvio_ = instante - std::chrono::system_clock::now();
}

void TRelogio::Zerar() {
    std::lock_guard guarda(lock_);
    desvio_ = {};
}

// A code that is not in the table counts as -3 rather than as an error.
int DeslocamentoDoEstado(int cUF) {
    const TEstadoFederado* estado = EstadoDoCodigo(cUF);
    return estado != nullptr ? estado->fusoHoras : -3;
}

std::string DataHoraDoEstado(TInstante instante, int cUF) {
    const std::tm c = Campos(instante, cUF);
    const int horas = DeslocamentoDoEstado(cUF);
    char texto[64];
    // The sign is written apart and the hours made positive, so -3 gives -03:00; the minutes are
    // fixed at 00 because the table holds whole hours.
    std::snprintf(texto, sizeof texto, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:00", c.tm_year + 1900, c.tm_mon + 1,
                  c.tm_mday, c.tm_hour, c.tm_min, c.tm_sec, horas < 0 ? '-' : '+', horas < 0 ? -horas : horas);
    return texto;
}

// The first 10 characters are the date, already moved to the state's day: 01:00 UTC on the 11th is
// still the 10th at -3.
std::string DataDoEstado(TInstante instante, int cUF) { return DataHoraDoEstado(instante, cUF).substr(0, 10); }

std::optional<TInstante> LerDataHora(std::string_view texto) {
    if (texto.size() < kFormaDaDataHora.size() || !NaForma(texto.substr(0, kFormaDaDataHora.size()), kFormaDaDataHora))
        return std::nullopt;
    const int ano = Numero(texto.substr(0, 4)), mes = Numero(texto.substr(5, 2)), dia = Numero(texto.substr(8, 2));
    const int hora = Numero(texto.substr(11, 2)), minuto = Numero(texto.substr(14, 2));
    const int segundo = Numero(texto.substr(17, 2));
    // Fields out of range would be carried into the next ones, and so past the years the
    // clock holds.
    if (!Entre(ano, kPrimeiroAnoDoRelogio, kUltimoAnoDoRelogio) || !Entre(mes, 1, 12) ||
        !Entre(dia, 1, DiasDoMes(ano, mes)) || !Entre(hora, 0, 23) || !Entre(minuto, 0, 59) || !Entre(segundo, 0, 60))
        return std::nullopt;
    long deslocamento = 0;
    const std::string_view fuso = texto.substr(kFormaDaDataHora.size());
    if (fuso != "Z") {
        if (fuso.size() != kFormaDoFuso.size() || (fuso[0] != '+' && fuso[0] != '-') ||
            !NaForma(fuso.substr(1), kFormaDoFuso.substr(1)))
            return std::nullopt;
        const int h = Numero(fuso.substr(1, 2)), m = Numero(fuso.substr(4, 2));
        if (!Entre(h, 0, 23) || !Entre(m, 0, 59)) return std::nullopt;
        deslocamento = (fuso[0] == '-' ? -1 : 1) * (h * 3600L + m * 60L);
    }
    std::tm campos{};
    campos.tm_year = ano - 1900;
    campos.tm_mon = mes - 1;
    campos.tm_mday = dia;
    campos.tm_hour = hora;
    campos.tm_min = minuto;
    campos.tm_sec = segundo;
    // The fields are read as UTC and the offset taken off: 10:15:00-03:00 gives 10:15 minus -10800
    // seconds, which is 13:15 UTC. A second of 60, let through above, is carried into the next
    // minute.
    const std::time_t utc = timegm(&campos) - deslocamento;
    return std::chrono::system_clock::from_time_t(utc);
}

}  // namespace zori::autoridade
