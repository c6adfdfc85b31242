/*
 * Checks and takes apart access keys and taxpayer numbers, working on the text alone with no
 * shared state. Both kinds of check digit are 11 minus a weighted sum's remainder modulo 11, with
 * remainders 0 and 1 giving 0.
 */
#include "tests/authority/server/estado/Chave.h"

#include <algorithm>

namespace zori::autoridade {

bool SoDigitos(std::string_view texto, std::size_t tamanho) {
    return texto.size() == tamanho &&
           std::all_of(texto.begin(), texto.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int DigitoDaChave(std::string_view digitos43) {
    int soma = 0;
    // Weights run from 2 to 9 from the rightmost digit and then start again: the eighth from the
    // right weighs 9, the ninth 2. Callers must have checked that the characters are digits.
    for (std::size_t i = 0; i < digitos43.size(); ++i)
        soma += (digitos43[digitos43.size() - 1 - i] - '0') * static_cast<int>(2 + i % 8);
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

bool ChaveValida(std::string_view chave) {
    return SoDigitos(chave, 44) && DigitoDaChave(chave.substr(0, 43)) == chave[43] - '0';
}

TPartesChave PartesDaChave(std::string_view chave) {
    const auto parte = [&](std::size_t inicio, std::size_t tamanho) {
        return std::string(chave.substr(inicio, tamanho));
    };
    // A wrong length gives empty fields. The digits are not checked here, and the final check
    // digit belongs to no field.
    if (chave.size() != 44) return {};
    return {parte(0, 2),  parte(2, 4),  parte(6, 14), parte(20, 2),
            parte(22, 3), parte(25, 9), parte(34, 1), parte(35, 8)};
}

bool SerieReservada(int serie) { return serie >= 900 && serie <= 999; }

bool CnpjValido(std::string_view cnpj) {
    // Repeated digits need their own refusal: fourteen zeros sum to zero and would pass both check
    // digits.
    if (!SoDigitos(cnpj, 14) || std::all_of(cnpj.begin(), cnpj.end(), [&](char c) { return c == cnpj[0]; }))
        return false;
    const auto digito = [&](std::size_t tamanho) {
        int soma = 0;
        int peso = 2;
        for (std::size_t i = tamanho; i-- > 0;) {
            soma += (cnpj[i] - '0') * peso;
            peso = peso == 9 ? 2 : peso + 1;
        }
        const int resto = soma % 11;
        return resto < 2 ? 0 : 11 - resto;
    };
    // The second digit is computed over thirteen digits, the first check digit among them.
    return digito(12) == cnpj[12] - '0' && digito(13) == cnpj[13] - '0';
}

}  // namespace zori::autoridade
