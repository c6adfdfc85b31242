/*
 * Converts versions between number and text with the charconv functions, which ignore the locale.
 */
#include "component/VersaoTexto.h"

#include "platform/StrUtils.h"

#include <charconv>

namespace zori {

std::string VersaoComDuasCasas(double Versao) {
    char buffer[64];
    const auto [fim, erro] = std::to_chars(buffer, buffer + sizeof buffer, Versao, std::chars_format::fixed, 2);
    // A number too long for the buffer gives an empty text.
    return erro == std::errc() ? std::string(buffer, fim) : std::string();
}

double VersaoDeTexto(std::string_view Texto) {
    const std::string texto = ReplaceAll(Trim(Texto), ",", ".");
    double valor = 0;
    const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
    // Checking the end too rejects "4.00a", which from_chars alone would read as 4.
    if (erro != std::errc() || fim != texto.data() + texto.size()) return 0;
    return valor;
}

}  // namespace zori
