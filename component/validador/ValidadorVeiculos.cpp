// Vehicle and driver kinds of the validator: plate, vehicle register (RENAVAM) and
// driving licence (CNH).
#include "component/validador/Validador.h"
#include "platform/StrUtils.h"

namespace zori {
namespace {

// The dots keep a search for 11 digits inside one run; without them 11111222222 would be found
// across two runs.
constexpr std::string_view kRepetidos =
    "11111111111.22222222222.33333333333.44444444444.55555555555.66666666666.77777777777."
    "88888888888.99999999999.00000000000";

bool LetraOuDigito(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

int Digito(const std::string& texto, std::size_t indice) { return texto[indice] - '0'; }

}  // namespace

void TZORiValidador::ValidarPlaca() {
    // Any mix of letters and digits passes, so both ABC1234 and ABC1D23 are accepted; their order
    // is not checked.
    bool valida = fsDocto.size() == 7;
    for (char c : fsDocto) valida = valida && LetraOuDigito(c);
    if (!valida) fsMsgErro = "Placa deve ter 7 dígitos. (Somente letras e números)";
}

void TZORiValidador::ValidarRenavam() {
    AjustarComZeros(11);
    if (fsDocto.size() != 11 || !IsAllDigits(fsDocto)) {
        fsMsgErro = "RENAVAM deve ter 11 dígitos. (Apenas números)";
        return;
    }
    constexpr std::string_view kPesos = "3298765432";
    int soma = 0;
    for (std::size_t i = 0; i < kPesos.size(); ++i) soma += Digito(fsDocto, i) * (kPesos[i] - '0');
    // Multiplying by 10 gives the same digit as 11 minus the remainder: a sum of 284 gives 2840 %
    // 11 = 2. A sum of 12 gives 10, which is written as 0.
    int digito = soma * 10 % 11;
    if (digito == 10) digito = 0;
    fsDigitoCalculado = std::to_string(digito);
    if (fsDigitoCalculado[0] != fsDocto[10]) FalhaDigito("RENAVAM inválido.", ".. Dígito calculado: ");
}

// No zero fill takes place here, so leading zeros must be present in the number.
void TZORiValidador::ValidarCNH() {
    if (fsDocto.size() != 11 || !IsAllDigits(fsDocto)) {
        fsMsgErro = "C.N.H. deve ter 11 dígitos. (Apenas números)";
        return;
    }
    if (kRepetidos.find(fsDocto) != std::string_view::npos) {
        fsMsgErro = "C.N.H. não deve conter números repetidos !";
        return;
    }
    int soma1 = 0;
    int soma2 = 0;
    for (std::size_t i = 0; i < 9; ++i) {
        soma1 += Digito(fsDocto, i) * static_cast<int>(9 - i);
        soma2 += Digito(fsDocto, i) * static_cast<int>(i + 1);
    }
    int d1 = soma1 % 11;
    // Has to be read before d1 is reset to 0, since a first remainder of 10 also lowers the second
    // digit by 2.
    const int correcao = d1 == 10 ? -2 : 0;
    if (d1 > 9) d1 = 0;
    int d2 = soma2 % 11 + correcao;
    // With the correction, a second remainder of 0 becomes -2 and then 9, while 1 becomes -1, then
    // 10, and ends as 0.
    if (d2 < 0) d2 += 11;
    if (d2 > 9) d2 = 0;
    if (std::to_string(d1) + std::to_string(d2) != fsDocto.substr(9, 2)) fsMsgErro = "C.N.H. Inválida !!";
}

}  // namespace zori
