#pragma once
// The text of the countdown the monitor shows until its next check ("Próxima verificação em:
// 04:59"): seconds as minutes and seconds, two digits each.
#include <string>

namespace quiravel {

// Decimal text of n with at least two digits ("07", "12", "300").
std::string FormatarNumero(int n);
// Seconds as "MM:SS" (300 -> "05:00", 61 -> "01:01", 59 -> "00:59").
std::string ConverteSegundosemMinutos(int Segundos);

}  // namespace quiravel
