#pragma once
// The serial number of a certificate as the settings and the certificate stores compare it:
// the hexadecimal digits alone, in upper case. A number copied from a certificate viewer
// comes grouped by blanks or tabs ("0a 1b\t2c"); every blank and tab is dropped wherever it
// stands, then the letters are raised and control characters at either end trimmed.
#include <string>
#include <string_view>

namespace zori {

std::string NormalizarNumeroSerie(std::string_view Valor);

}  // namespace zori
