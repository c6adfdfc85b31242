/*
 * Formats seconds by whole division and remainder: 299 gives 4 and 59, hence "04:59". Hours are
 * not split off, so 3600 gives "60:00".
 */
#include "app/Countdown.h"

namespace quiravel {

std::string FormatarNumero(int n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

std::string ConverteSegundosemMinutos(int Segundos) {
    if (Segundos < 60) return "00:" + FormatarNumero(Segundos);
    const int minutos = Segundos / 60;
    return FormatarNumero(minutos) + ":" + FormatarNumero(Segundos - 60 * minutos);
}

}  // namespace quiravel
