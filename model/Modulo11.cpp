/*
 * Walks the number once from right to left, adding each digit times a cycling weight; the
 * remainder and the check digit are thin layers over that sum.
 */
#include "model/Modulo11.h"

#include <algorithm>

namespace zori {
namespace {

// The default Atual of 0 lies outside 2 to 9, so the cycle starts at Inicial; min and max let the
// same test serve descending weights.
int PesoInicial(const TPesosDigito& pesos) {
    const int menor = std::min(pesos.Inicial, pesos.Final);
    const int maior = std::max(pesos.Inicial, pesos.Final);
    return pesos.Atual >= menor && pesos.Atual <= maior ? pesos.Atual : pesos.Inicial;
}

int ProximoPeso(const TPesosDigito& pesos, int peso) {
    if (pesos.Inicial > pesos.Final) return peso - 1 < pesos.Final ? pesos.Inicial : peso - 1;
    return peso + 1 > pesos.Final ? pesos.Inicial : peso + 1;
}

}  // namespace

int SomaPonderada(std::string_view numero, TPesosDigito pesos, int (*Parcela)(int produto)) {
    int soma = 0;
    int peso = PesoInicial(pesos);
    for (auto it = numero.rbegin(); it != numero.rend(); ++it) {
        const int valor = *it >= '0' && *it <= '9' ? *it - '0' : 0;
        const int produto = valor * peso;
        soma += Parcela != nullptr ? Parcela(produto) : produto;
        // A character that is not a digit still uses up a weight, so punctuation shifts the
        // weights of the digits to its left.
        peso = ProximoPeso(pesos, peso);
    }
    return soma;
}

int RestoModulo11(std::string_view numero, TPesosDigito pesos) { return SomaPonderada(numero, pesos) % 11; }

int DigitoModulo11(std::string_view numero, TPesosDigito pesos) {
    const int resto = RestoModulo11(numero, pesos);
    // "123" with the default weights sums 3*2 + 2*3 + 1*4 = 16, remainder 5, digit 6. Remainders 0
    // and 1 would give 11 and 10, which do not fit one digit.
    return resto < 2 ? 0 : 11 - resto;
}

}  // namespace zori
