/*
 * Lays a number into a mask in stages: LerMascara splits the mask into literal text and digit
 * counts, and Arredondar turns the value into rounded digit texts. FormatFloatBR then trims and
 * pads those digits, adds separators and sign, and joins the pieces. FloatToStrBR uses no mask.
 */
#include "platform/FormatFloat.h"

#include <charconv>
#include <cmath>

namespace zori {
namespace {

// What the mask asks for. The value is rounded to zerosDecimais + opcionaisDecimais places;
// trailing zeros beyond zerosDecimais are dropped afterwards.
struct TMascara {
    std::string prefixo, sufixo;
    int zerosInteiros = 0;      // "0" before the point
    int zerosDecimais = 0;      // "0" after the point
    int opcionaisDecimais = 0;  // "#" after the point
    bool milhares = false;
};

// For "R$ ,0.0#" this gives the prefix "R$ ", thousands groups, one integer zero, one fixed
// decimal and one optional decimal.
TMascara LerMascara(std::string_view texto) {
    texto = texto.substr(0, texto.find(';'));
    TMascara m;
    bool numeroComecou = false, numeroAcabou = false, depoisDoPonto = false;
    for (std::size_t i = 0; i < texto.size(); ++i) {
        const char c = texto[i];
        std::string literal;
        if (c == '"' || c == '\'') {
            const auto fim = texto.find(c, i + 1);
            literal =
                std::string(texto.substr(i + 1, fim == std::string_view::npos ? std::string_view::npos : fim - i - 1));
            // The loop's own increment then steps past the closing quote; without one, the rest of
            // the section is literal.
            i = fim == std::string_view::npos ? texto.size() : fim;
            // clang-format off
        } else if (!numeroAcabou && (c == '0' || c == '#' || c == ',' || c == '.')) {
            numeroComecou = true;
            if (c == '.' && !depoisDoPonto) depoisDoPonto = true;
            else if (c == ',' && !depoisDoPonto) m.milhares = true;
            else if (c == '0') (depoisDoPonto ? m.zerosDecimais : m.zerosInteiros)++;
            else if (c == '#' && depoisDoPonto) m.opcionaisDecimais++;
            continue;
        } else {
            // clang-format on
            literal = std::string(1, c);
        }
        // The first literal after a placeholder closes the number, so later placeholder characters
        // are plain text: "0-0" has the suffix "-0".
        if (numeroComecou) numeroAcabou = true;
        (numeroAcabou ? m.sufixo : m.prefixo) += literal;
    }
    return m;
}

// The digits of |valor| rounded half away from zero to `casas` places, as integer and
// fraction digit texts.
void Arredondar(double valor, int casas, std::string& inteiros, std::string& decimais) {
    char buffer[64];
    const auto [fim, erro] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(valor), std::chars_format::fixed);
    std::string texto = erro == std::errc() ? std::string(buffer, fim) : "0";
    const auto ponto = texto.find('.');
    inteiros = texto.substr(0, ponto);
    std::string fracao = ponto == std::string::npos ? "" : texto.substr(ponto + 1);
    // Decided before resize cuts the deciding digit off. 2.345 to two places has the fraction
    // "345", whose third digit rounds "234" up to "235".
    const bool sobe = static_cast<int>(fracao.size()) > casas && fracao[static_cast<std::size_t>(casas)] >= '5';
    fracao.resize(static_cast<std::size_t>(casas), '0');
    std::string digitos = inteiros + fracao;
    if (sobe) {
        int i = static_cast<int>(digitos.size()) - 1;
        // The carry runs over integer and fraction digits together: 9.996 to two places goes from
        // "999" to "000", gains a leading "1" and splits into "10" and "00".
        for (; i >= 0 && digitos[static_cast<std::size_t>(i)] == '9'; --i) digitos[static_cast<std::size_t>(i)] = '0';
        if (i < 0)
            digitos.insert(digitos.begin(), '1');
        else
            ++digitos[static_cast<std::size_t>(i)];
    }
    inteiros = digitos.substr(0, digitos.size() - static_cast<std::size_t>(casas));
    decimais = digitos.substr(digitos.size() - static_cast<std::size_t>(casas));
}

// A point goes in wherever a multiple of three digits remains: "1234567" becomes "1.234.567".
std::string Agrupar(const std::string& inteiros) {
    std::string resultado;
    const int n = static_cast<int>(inteiros.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) resultado += '.';
        resultado += inteiros[static_cast<std::size_t>(i)];
    }
    return resultado;
}

}  // namespace

std::string FormatFloatBR(std::string_view Mascara, double Valor) {
    const TMascara m = LerMascara(Mascara);
    std::string inteiros, decimais;
    Arredondar(Valor, m.zerosDecimais + m.opcionaisDecimais, inteiros, decimais);

    // Drops leading zeros, which may leave nothing: 0.5 shows as "0,50" under "0.00" but as ",50"
    // under "#.00".
    inteiros.erase(0, std::min(inteiros.find_first_not_of('0'), inteiros.size()));
    if (static_cast<int>(inteiros.size()) < m.zerosInteiros)
        inteiros.insert(0, static_cast<std::size_t>(m.zerosInteiros) - inteiros.size(), '0');
    while (static_cast<int>(decimais.size()) > m.zerosDecimais && decimais.back() == '0') decimais.pop_back();

    // Tested on the rounded digits, so -0.001 under "0.00" gives "0,00" without a sign, and before
    // grouping, whose points would count as non-zero characters.
    const bool zero =
        inteiros.find_first_not_of('0') == std::string::npos && decimais.find_first_not_of('0') == std::string::npos;
    std::string numero = m.milhares ? Agrupar(inteiros) : inteiros;
    if (!decimais.empty()) numero += "," + decimais;
    if (numero.empty()) numero.push_back('0');
    return m.prefixo + (Valor < 0 && !zero ? "-" : "") + numero + m.sufixo;
}

// With no format given, to_chars picks the shorter notation, so 1e30 comes out as "1e+30".
std::string FloatToStrBR(double Valor) {
    char buffer[64];
    const auto [fim, erro] = std::to_chars(buffer, buffer + sizeof buffer, Valor);
    std::string texto = erro == std::errc() ? std::string(buffer, fim) : "0";
    for (char& c : texto)
        if (c == '.') c = ',';
    return texto;
}

}  // namespace zori
