#include "tests/authority/server/estado/Identificadores.h"

#include "tests/authority/server/estado/Chave.h"

#include <algorithm>
#include <array>

namespace zori::autoridade {
namespace {

int Digito(char c) { return c - '0'; }

// The remainder of the sum of the digits (from the first given) by their weights, modulo 11.
template <std::size_t N>
int RestoPorPesos(std::string_view digitos, const std::array<int, N>& pesos) {
    int soma = 0;
    for (std::size_t i = 0; i < N; ++i) soma += Digito(digitos[i]) * pesos[i];
    return soma % 11;
}

// São Paulo's commerce and industry registration: 12 digits, the ninth the check digit of
// the eight before it, the twelfth of the eleven before it; each is the remainder's last
// digit.
bool IeDeSaoPaulo(std::string_view ie) {
    if (!SoDigitos(ie, 12)) return false;
    const int primeiro = RestoPorPesos(ie, std::array{1, 3, 4, 5, 6, 7, 8, 10}) % 10;
    const int segundo = RestoPorPesos(ie, std::array{3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 10;
    return primeiro == Digito(ie[8]) && segundo == Digito(ie[11]);
}

struct TRegraIe {
    std::string_view uf;
    bool (*valida)(std::string_view);
};

constexpr TRegraIe kRegrasIe[] = {
    {"SP", IeDeSaoPaulo},
};

// Codes the IBGE gave whose last digit does not follow the rule.
constexpr std::string_view kMunicipiosForaDaRegra[] = {"2201919", "2201988", "2202251", "2611533", "3117836",
                                                       "3152131", "4305871", "5203939", "5203962"};

}  // namespace

bool CpfValido(std::string_view cpf) {
    if (!SoDigitos(cpf, 11) || std::all_of(cpf.begin(), cpf.end(), [&](char c) { return c == cpf[0]; })) return false;
    const auto digito = [&](std::size_t tamanho) {
        int soma = 0;
        for (std::size_t i = 0; i < tamanho; ++i) soma += Digito(cpf[i]) * static_cast<int>(tamanho + 1 - i);
        const int resto = soma % 11;
        return resto < 2 ? 0 : 11 - resto;
    };
    return digito(9) == Digito(cpf[9]) && digito(10) == Digito(cpf[10]);
}

bool MunicipioValido(std::string_view codigo) {
    if (!SoDigitos(codigo, 7)) return false;
    if (codigo == "9999999" || std::find(std::begin(kMunicipiosForaDaRegra), std::end(kMunicipiosForaDaRegra),
                                         codigo) != std::end(kMunicipiosForaDaRegra))
        return true;
    int soma = 0;
    for (std::size_t i = 0; i < 6; ++i) {
        const int produto = Digito(codigo[i]) * (i % 2 == 0 ? 1 : 2);
        soma += produto / 10 + produto % 10;
    }
    return (10 - soma % 10) % 10 == Digito(codigo[6]);
}

bool GtinValido(std::string_view gtin) {
    if (gtin == "SEM GTIN") return true;
    const std::size_t n = gtin.size();
    if ((n != 8 && n != 12 && n != 13 && n != 14) || !SoDigitos(gtin, n)) return false;
    int soma = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) soma += Digito(gtin[n - 2 - i]) * (i % 2 == 0 ? 3 : 1);
    return (10 - soma % 10) % 10 == Digito(gtin[n - 1]);
}

std::optional<bool> IeValida(std::string_view ie, std::string_view uf) {
    for (const TRegraIe& regra : kRegrasIe)
        if (regra.uf == uf) return regra.valida(ie);
    return std::nullopt;
}

}  // namespace zori::autoridade
