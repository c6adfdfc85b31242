// Registration kinds of the validator: PIS (social integration number), SUFRAMA (Manaus
// free-trade zone) and CAEPF (economic activity of individuals).
#include "component/validador/Validador.h"
#include "platform/StrUtils.h"

namespace zori {

void TZORiValidador::ValidarPIS() {
    AjustarComZeros(11);
    if (fsDocto.size() != 11 || !IsAllDigits(fsDocto)) {
        fsMsgErro = "PIS deve ter 11 dígitos. (Apenas números)";
        return;
    }
    // The eleventh digit is worked out from the ten before it, which the length and digit test
    // above guarantees are there.
    CalcularPadraoSobre(fsDocto.substr(0, 10), TZORiCalcDigFormula::frModulo10PIS);
    fsDigitoCalculado = std::to_string(fsModulo.DigitoFinal());
    if (fsDigitoCalculado[0] != fsDocto[10]) FalhaDigito("PIS inválido.", ".. Dígito calculado: ");
}

void TZORiValidador::ValidarSuframa() {
    if (fsDocto.size() < 9 || !IsAllDigits(fsDocto)) {
        fsMsgErro = "Código SUFRAMA deve ter no mínimo 9 dígitos. (Apenas números)";
        return;
    }
    // The check digit is the ninth, calculated over the first eight. Later digits are not
    // compared, so a longer number is judged by its first nine.
    CalcularPadraoSobre(fsDocto.substr(0, 8), TZORiCalcDigFormula::frModulo11);
    fsDigitoCalculado = std::to_string(fsModulo.DigitoFinal());
    if (fsDigitoCalculado[0] != fsDocto[8]) FalhaDigito("Número SUFRAMA inválido.", " Dígito calculado: ");
}

void TZORiValidador::ValidarCAEPF() {
    AjustarComZeros(14);
    if (fsDocto.size() != 14 || !IsAllDigits(fsDocto)) {
        fsMsgErro = "CAEPF deve ter 14 dígitos. (Apenas números)";
        return;
    }
    if (fsDocto == "00000000000000") {
        fsMsgErro = "CAEPF inválido.";
        return;
    }
    // The CNPJ pair of digits over the first twelve, then shifted by 12 within 0..99.
    const std::string corpo = fsDocto.substr(0, 12);
    CalcularPadraoSobre(corpo, TZORiCalcDigFormula::frModulo11);
    const int primeiro = fsModulo.DigitoFinal();
    // The second digit is calculated over the body plus the first digit just obtained, not the one
    // typed, so a mistyped pair cannot alter the pair expected.
    CalcularPadraoSobre(corpo + std::to_string(primeiro), TZORiCalcDigFormula::frModulo11);
    const int segundo = fsModulo.DigitoFinal();
    int verificador = primeiro * 10 + segundo + 12;
    // For example, 9 and 5 give 95 + 12 = 107, which wraps to 7.
    if (verificador > 99) verificador -= 100;
    // The zero fill turns 7 into "07"; without it the comparison with two typed characters would
    // fail for every value below 10.
    fsDigitoCalculado = PadLeft(std::to_string(verificador), 2, '0');
    if (fsDocto.substr(12, 2) != fsDigitoCalculado) FalhaDigito("CAEPF inválido.", ".. Digito calculado: ");
}

}  // namespace zori
