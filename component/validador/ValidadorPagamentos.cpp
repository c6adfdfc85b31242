// Payment kinds of the validator: payment card number (Luhn check) and cheque number.
#include "component/validador/Validador.h"
#include "platform/StrUtils.h"

namespace zori {

// The Luhn check counts from the right: the digit next to the check digit is doubled,
// then every second one, so 15-digit (American Express) and 19-digit cards are checked
// as correctly as 16-digit ones.
void TZORiValidador::ValidarCartaoCredito() {
    if (!IsAllDigits(fsDocto)) {
        fsMsgErro = "Cartão deve ter apenas Números";
        return;
    }
    int soma = 0;
    int multiplicador = 2;
    for (std::size_t i = fsDocto.size() - 1; i-- > 0;) {
        const int produto = (fsDocto[i] - '0') * multiplicador;
        soma += produto / 10 + produto % 10;
        multiplicador = multiplicador == 2 ? 1 : 2;
    }
    fsDigitoCalculado = std::to_string((10 - soma % 10) % 10);
    if (fsDigitoCalculado[0] != fsDocto.back()) FalhaDigito("Numero do Cartão Inválido.", ".. Dígito calculado: ");
}

void TZORiValidador::ValidarCheque() {
    if (!IsAllDigits(fsDocto)) {
        fsMsgErro = "Digite apenas os números do Cheque";
        return;
    }
    CalcularPadraoSobre(fsDocto.substr(0, fsDocto.size() - 1), TZORiCalcDigFormula::frModulo11);
    fsDigitoCalculado = std::to_string(fsModulo.DigitoFinal());
    if (fsDigitoCalculado[0] != fsDocto.back()) FalhaDigito("Número de Cheque inválido.", ".. Dígito correto: ");
}

}  // namespace zori
