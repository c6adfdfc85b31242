/*
 * Lays document numbers into their display forms. Most formatters clean or trim the value, fill it
 * with zeros on the left to the length of the form, and pass it to FormatarMascaraNumerica, which
 * places the characters from the right; the plate is cut by position instead.
 */
#include "component/validador/FormatacaoDocumento.h"

#include <algorithm>

#include "platform/StrUtils.h"

namespace zori::validador {
namespace {

std::string DigitosComZeros(std::string_view valor, std::size_t tamanho) {
    // Separators go first, so that the fill counts digits alone.
    return PadLeft(OnlyNumber(valor), tamanho, '0');
}

}  // namespace

std::string FormatarCPF(std::string_view aValue) {
    return FormatarMascaraNumerica(DigitosComZeros(aValue, 11), "***.***.***-**");
}

std::string FormatarCNPJ(std::string_view aValue) {
    return FormatarMascaraNumerica(DigitosComZeros(aValue, 14), "**.***.***/****-**");
}

std::string FormatarCAEPF(std::string_view aValue) {
    return FormatarMascaraNumerica(DigitosComZeros(aValue, 14), "***.***.***/***-**");
}

std::string FormatarCNPJouCPF(std::string_view aValue) {
    const std::string digitos = OnlyNumber(aValue);
    // Without this exit an empty value would be filled up and shown as 000.000.000-00.
    if (digitos.empty()) return {};
    return digitos.size() == 14 ? FormatarCNPJ(digitos) : FormatarCPF(digitos);
}

std::string FormatarPlaca(std::string_view aValue) {
    const std::string placa = UpperCase(Trim(aValue));
    // The min keeps substr from throwing on a plate shorter than three characters: "ab" gives
    // "AB-". Positions are counted on the text as given, so the plate must come without its
    // hyphen.
    return placa.substr(0, 3) + "-" + placa.substr(std::min<std::size_t>(3, placa.size()), 4);
}

std::string FormatarCheque(std::string_view aValue) {
    return FormatarMascaraNumerica(PadLeft(Trim(aValue), 7, '0'), "******-*");
}

std::string FormatarPIS(std::string_view aValue) {
    return FormatarMascaraNumerica(PadLeft(Trim(aValue), 11, '0'), "**.*****.***.*");
}

std::string FormatarCEP(std::string_view aValue) {
    std::string cep = OnlyNumber(aValue);
    // Fewer than five digits are read as the old form that lost its leading zeros: "1310" becomes
    // "01310" and ends as "01310-000". Six or seven digits are filled on the left instead, so
    // "1310100" gives "01310-100".
    if (cep.size() < 5) cep = PadLeft(cep, 5, '0');
    // A five-digit CEP is the old form without its suffix: the suffix is "000".
    cep = cep.size() == 5 ? PadRight(cep, 8, '0') : PadLeft(cep, 8, '0');
    return FormatarMascaraNumerica(cep, "*****-***");
}

std::string FormatarSUFRAMA(std::string_view aValue) { return std::string(aValue); }

std::string FormatarMascaraNumerica(std::string_view aNumValue, std::string_view mascara) {
    const std::string valor = Trim(aNumValue);
    std::string resultado(mascara.size(), ' ');
    std::size_t restantes = valor.size();
    for (std::size_t i = mascara.size(); i-- > 0;) {
        if (mascara[i] != '*') {
            resultado[i] = mascara[i];
        } else {
            // restantes counts the characters not yet placed and is lowered before it serves as
            // index. "123" in "**-**" gives "01-23".
            resultado[i] = restantes > 0 ? valor[--restantes] : '0';
        }
    }
    return resultado;
}

}  // namespace zori::validador
