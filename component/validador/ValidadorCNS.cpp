// National health card (Cartão Nacional de Saúde) kind of the validator, by the Ministry of
// Health rule: definitive numbers (first digit 1 or 2) carry the 11-digit PIS of the
// holder and a check part; provisional numbers (7, 8 or 9) have a weighted sum that is a
// multiple of 11.
#include "component/validador/Validador.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

constexpr std::string_view kCNSInvalido = "O número do Cartão Nacional do SUS informado é inválido!";

// Definitive card: PIS (11 digits) weighted 15 down to 5; a check value of 10 (remainder
// 1) is written as "001" followed by the digit of the sum plus 2, every other one as "000"
// followed by the digit (11 giving 0).
bool ValidaCnsInic12(TZORiCalcDigito& calculo, const std::string& cns) {
    const std::string pis = cns.substr(0, 11);
    calculo.SetMultiplicadorInicial(5);
    calculo.SetMultiplicadorFinal(15);
    calculo.SetMultiplicadorAtual(0);
    calculo.SetFormulaDigito(TZORiCalcDigFormula::frModulo11);
    calculo.SetDocumento(pis);
    calculo.Calcular();

    const int soma = calculo.SomaDigitos();
    int dv = 11 - soma % 11;
    if (dv == 11) dv = 0;
    if (dv == 10) return cns == pis + "001" + std::to_string(11 - (soma + 2) % 11);
    return cns == pis + "000" + std::to_string(dv);
}

// Provisional card: all 15 digits weighted 15 down to 1 sum to a multiple of 11.
bool ValidaCnsInic789(TZORiCalcDigito& calculo, const std::string& cns) {
    calculo.SetMultiplicadorInicial(1);
    calculo.SetMultiplicadorFinal(15);
    calculo.SetMultiplicadorAtual(0);
    calculo.SetFormulaDigito(TZORiCalcDigFormula::frModulo11);
    calculo.SetDocumento(cns);
    calculo.Calcular();
    return calculo.ModuloFinal() == 0;
}

}  // namespace

void TZORiValidador::ValidarCNS() {
    AjustarComZeros(15);
    if (fsDocto.size() != 15) {
        fsMsgErro = "O número do Cartão Nacional do SUS deve ter 15 dígitos";
        return;
    }
    // A card number is all digits; a letter must not pass for a digit of weight 0.
    bool valido = IsAllDigits(fsDocto);
    if (valido) {
        switch (fsDocto.front()) {
            case '1':
            case '2': valido = ValidaCnsInic12(fsModulo, fsDocto); break;
            case '7':
            case '8':
            case '9': valido = ValidaCnsInic789(fsModulo, fsDocto); break;
            default: valido = false;
        }
    }
    if (!valido) fsMsgErro = kCNSInvalido;
}

}  // namespace zori
