#pragma once
// Versions of services and schemas as text: two decimals and a point ("4.00"), whatever
// the process locale.
#include <string>
#include <string_view>

namespace zori {

std::string VersaoComDuasCasas(double Versao);
// "4.00" and "4,00" give 4; a text that is not wholly a number gives 0.
double VersaoDeTexto(std::string_view Texto);

}  // namespace zori
