/*
 * Turns a document number into a check digit: SomaPonderada gives the weighted sum, and the chosen
 * formula reduces it to a remainder and then a digit. Settings persist between calls of Calcular,
 * while the results are overwritten.
 */
#include "component/validador/CalculoDigito.h"

#include "model/Modulo11.h"

namespace zori {
namespace {

// A product above 9 counts as the sum of the first two digits of its decimal text.
int SomaDosAlgarismos(int produto) {
    // One-digit products must leave here, as texto[1] would be the terminating null. Beyond that,
    // 14 gives 1 + 4 = 5.
    if (produto <= 9) return produto;
    const std::string texto = std::to_string(produto);
    return (texto[0] - '0') + (texto[1] - '0');
}

}  // namespace

void TZORiCalcDigito::Calcular() {
    fsDigitoFinal = 0;
    fsModuloFinal = 0;
    const bool modulo10 = fsFormulaDigito == TZORiCalcDigFormula::frModulo10;
    fsSomaDigitos = SomaPonderada(fsDocto, {.Inicial = fsMultIni, .Final = fsMultFim, .Atual = fsMultAtu},
                                  modulo10 ? SomaDosAlgarismos : nullptr);

    switch (fsFormulaDigito) {
        case TZORiCalcDigFormula::frModulo11:
            fsModuloFinal = fsSomaDigitos % 11;
            // Remainders 0 and 1 would give 11 and 10, which are not single digits, so they become
            // 0; a sum of 60 leaves 5 and gives 6.
            fsDigitoFinal = fsModuloFinal < 2 ? 0 : 11 - fsModuloFinal;
            break;
        case TZORiCalcDigFormula::frModulo10PIS:
            // The remainder is by 11 here too, despite the name, and the digit comes out as in the
            // case above.
            fsModuloFinal = fsSomaDigitos % 11;
            fsDigitoFinal = 11 - fsModuloFinal >= 10 ? 0 : 11 - fsModuloFinal;
            break;
        case TZORiCalcDigFormula::frModulo10:
            fsModuloFinal = fsSomaDigitos % 10;
            fsDigitoFinal = 10 - fsModuloFinal == 10 ? 0 : 10 - fsModuloFinal;
            break;
    }
}

void TZORiCalcDigito::CalculoPadrao() {
    fsMultIni = 2;
    fsMultFim = 9;
    fsMultAtu = 0;
    fsFormulaDigito = TZORiCalcDigFormula::frModulo11;
}

namespace validador {

// `base` is the last weight, not the modulus. For "12" with weights 2 to 9 the sum is 2*2 + 1*3 =
// 7, so the result is "4".
std::string Modulo11(std::string_view documento, int peso, int base) {
    TZORiCalcDigito calculo;
    calculo.SetDocumento(documento);
    calculo.SetMultiplicadorInicial(peso);
    calculo.SetMultiplicadorFinal(base);
    calculo.SetFormulaDigito(TZORiCalcDigFormula::frModulo11);
    calculo.Calcular();
    return std::to_string(calculo.DigitoFinal());
}

}  // namespace validador
}  // namespace zori
