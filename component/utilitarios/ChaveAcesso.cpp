#include "component/utilitarios/ChaveAcesso.h"

#include <array>
#include <random>

#include "component/validador/CalculoDigito.h"
#include "platform/StrUtils.h"

namespace zori::dfeutil {
namespace {

// Codes that may never be a document's numeric code: row 0 for the width 7, row 1 for 8.
constexpr std::array<std::array<int, 20>, 2> CCodigosDFeInvalidos = {{
    {0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666, 7777777, 8888888, 9999999,
     1234567, 2345678, 3456789, 4567890, 5678901, 6789012, 7890123, 8901234, 9012345, 123456},
    {0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666, 77777777, 88888888, 99999999,
     12345678, 23456789, 34567890, 45678901, 56789012, 67890123, 78901234, 89012345, 90123456, 1234567},
}};

// Each thread draws from its own generator, seeded once from the system's entropy.
int Sortear(int limite) {
    thread_local std::mt19937 gerador{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, limite - 1)(gerador);
}

// The integer's decimal text zero-filled to `largura`; a longer text keeps its first digits.
std::string Campo(long long valor, std::size_t largura) { return PadLeft(std::to_string(valor), largura, '0'); }

std::string_view Trecho(std::string_view texto, std::size_t posicao, std::size_t tamanho) {
    if (posicao - 1 >= texto.size()) return {};
    return texto.substr(posicao - 1, tamanho);
}

}  // namespace

bool ValidarCodigoDFe(int acDF, int anDF, int aDigitos) {
    if (acDF == anDF) return false;
    const auto& invalidos = CCodigosDFeInvalidos[aDigitos <= 7 ? 0 : 1];
    for (int invalido : invalidos)
        if (acDF == invalido) return false;
    return true;
}

int GerarCodigoDFe(int anDF, int aDigitos) {
    const int limite = aDigitos <= 7 ? 9999999 : 99999999;
    int codigo = 0;
    do {
        codigo = Sortear(limite);
    } while (!ValidarCodigoDFe(codigo, anDF, aDigitos));
    return codigo;
}

std::string GerarChaveAcesso(int aUF, TDateTime aDataEmissao, std::string_view aCNPJ, int aSerie, int aNumero,
                             int atpEmi, int aCodigo, int aModelo, int aSiteAutorizador) {
    const bool comSite = aSiteAutorizador != -1;
    if (aCodigo == -1) aCodigo = 0;
    // With a site digit the code field has 7 digits, so the code is drawn with 7.
    if (aCodigo == 0) aCodigo = GerarCodigoDFe(aNumero, comSite ? 7 : 8);
    if (aCodigo < -1) aCodigo = 0;

    std::string chave = Campo(aUF, 2) + aDataEmissao.Format("YYMM") + PadLeft(OnlyNumber(aCNPJ), 14, '0') +
                        Campo(aModelo, 2) + Campo(aSerie, 3) + Campo(aNumero, 9) + Campo(atpEmi, 1);
    chave += comSite ? Campo(aSiteAutorizador, 1) + Campo(aCodigo, 7) : Campo(aCodigo, 8);
    return chave + validador::Modulo11(chave, 2, 9);
}

int ExtrairUFChaveAcesso(std::string_view aChave) { return StrToIntDef(Trecho(OnlyNumber(aChave), 1, 2), 0); }

int ExtrairCodigoChaveAcesso(std::string_view aChave) {
    const std::string digitos = OnlyNumber(aChave);
    const int modelo = StrToIntDef(Trecho(digitos, 21, 2), 0);
    std::string_view codigo;
    if (modelo == 59)
        codigo = Trecho(digitos, 38, 6);
    else if (modelo == 62 || modelo == 66 || modelo == 99)
        codigo = Trecho(digitos, 37, 7);
    else
        codigo = Trecho(digitos, 36, 8);
    return StrToIntDef(codigo, 0);
}

int ExtrairDigitoChaveAcesso(std::string_view aChave) {
    const std::string digitos = OnlyNumber(aChave);
    return digitos.empty() ? 0 : digitos.back() - '0';
}

}  // namespace zori::dfeutil
