#pragma once
// TZORiCalcDigito: the weighted-sum check-digit calculator behind most document checks,
// and Modulo11, the shared modulus-11 digit of the access key and of the drawback and
// RECOPI checks.
#include <string>
#include <string_view>

namespace zori {

enum class TZORiCalcDigFormula { frModulo11, frModulo10PIS, frModulo10 };

class TZORiCalcDigito {
public:
    TZORiCalcDigito() = default;

    int MultiplicadorInicial() const { return fsMultIni; }
    void SetMultiplicadorInicial(int valor) { fsMultIni = valor; }
    int MultiplicadorFinal() const { return fsMultFim; }
    void SetMultiplicadorFinal(int valor) { fsMultFim = valor; }
    // Weight to start with; used only when it lies within the two weights above.
    int MultiplicadorAtual() const { return fsMultAtu; }
    void SetMultiplicadorAtual(int valor) { fsMultAtu = valor; }
    TZORiCalcDigFormula FormulaDigito() const { return fsFormulaDigito; }
    void SetFormulaDigito(TZORiCalcDigFormula valor) { fsFormulaDigito = valor; }
    const std::string& Documento() const { return fsDocto; }
    void SetDocumento(std::string_view valor) { fsDocto = valor; }

    int DigitoFinal() const { return fsDigitoFinal; }
    int SomaDigitos() const { return fsSomaDigitos; }
    int ModuloFinal() const { return fsModuloFinal; }

    // Weighs Documento from its last character to its first (a non-digit weighs 0) and
    // computes SomaDigitos, ModuloFinal and DigitoFinal. When the first weight is above
    // the last the weights fall, otherwise they rise; either way they start again at the
    // first weight after passing the last.
    void Calcular();
    // Weights 2 to 9, no current weight, modulus 11.
    void CalculoPadrao();

private:
    int fsMultIni = 2;
    int fsMultFim = 9;
    int fsMultAtu = 0;
    TZORiCalcDigFormula fsFormulaDigito = TZORiCalcDigFormula::frModulo11;
    std::string fsDocto;
    int fsDigitoFinal = 0;
    int fsSomaDigitos = 0;
    int fsModuloFinal = 0;
};

namespace validador {

// Decimal text of the modulus-11 digit of `documento` with weights from `peso` (at the
// rightmost digit) to `base`, restarting; a remainder of 0 or 1 gives "0".
std::string Modulo11(std::string_view documento, int peso, int base);

}  // namespace validador
}  // namespace zori
