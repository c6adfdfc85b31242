/*
 * Builds the access key of a fiscal document and reads single parts back out of one. Building
 * settles the numeric code first, drawing it when asked, then joins fixed-width fields and appends
 * a check digit computed over everything before it. A drawn code is repeated until the validity
 * test accepts it. Reading strips the non-digits and leaves the splitting to the key model.
 */
#include "component/utilitarios/ChaveAcesso.h"

#include <array>
#include <random>

#include "model/ChaveAcesso.h"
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
    // Both bounds of the distribution are inclusive, so the result runs from 0 to limite - 1.
    return std::uniform_int_distribution<int>(0, limite - 1)(gerador);
}

// The integer's decimal text zero-filled to `largura`; a longer text keeps its first digits.
std::string Campo(long long valor, std::size_t largura) { return PadLeft(std::to_string(valor), largura, '0'); }

}  // namespace

bool ValidarCodigoDFe(int acDF, int anDF, int aDigitos) {
    if (acDF == anDF) return false;
    // The same value can be barred at one width and allowed at the other: 1111111 is refused for 7
    // digits but is not in the 8-digit row, where it would be written 01111111.
    const auto& invalidos = CCodigosDFeInvalidos[aDigitos <= 7 ? 0 : 1];
    for (int invalido : invalidos)
        if (acDF == invalido) return false;
    return true;
}

int GerarCodigoDFe(int anDF, int aDigitos) {
    const int limite = aDigitos <= 7 ? 9999999 : 99999999;
    int codigo = 0;
    // At most 21 values are refused, the 20 of the row and the document number, so a repeat is
    // rare.
    do {
        codigo = Sortear(limite);
    } while (!ValidarCodigoDFe(codigo, anDF, aDigitos));
    return codigo;
}

std::string GerarChaveAcesso(int aUF, TDateTime aDataEmissao, std::string_view aCNPJ, int aSerie, int aNumero,
                             int atpEmi, int aCodigo, int aModelo, int aSiteAutorizador) {
    using C = TChaveAcesso;
    const bool comSite = aSiteAutorizador != -1;
    const std::size_t digitosDoCodigo = comSite ? C::kCodigoAposSite.Tamanho : C::kCodigo.Tamanho;
    // The order of these three steps matters. -1 becomes 0 first so that both request a draw;
    // values below -1 become 0 only after the draw, so they are written as zeros. Moved up, the
    // last step would make -5 draw a code.
    if (aCodigo == -1) aCodigo = 0;
    if (aCodigo == 0) aCodigo = GerarCodigoDFe(aNumero, static_cast<int>(digitosDoCodigo));
    if (aCodigo < -1) aCodigo = 0;

    std::string chave = Campo(aUF, C::kUF.Tamanho) + aDataEmissao.Format("YYMM") +
                        PadLeft(OnlyNumber(aCNPJ), C::kCNPJ.Tamanho, '0') + Campo(aModelo, C::kModelo.Tamanho) +
                        Campo(aSerie, C::kSerie.Tamanho) + Campo(aNumero, C::kNumero.Tamanho) +
                        Campo(atpEmi, C::kTipoEmissao.Tamanho);
    // The site digit takes one place from the numeric code, which is why the code's width was
    // chosen above: the key keeps its length either way.
    if (comSite) chave += Campo(aSiteAutorizador, C::kSiteAutorizador.Tamanho);
    chave += Campo(aCodigo, digitosDoCodigo);
    return chave + std::to_string(TChaveAcesso::DigitoVerificador(chave));
}

// Blanks or punctuation in a formatted key are dropped first, since the parts are found by digit
// position.
int ExtrairUFChaveAcesso(std::string_view aChave) { return auxiliar::PartesDaChave(OnlyNumber(aChave)).cUF; }

int ExtrairCodigoChaveAcesso(std::string_view aChave) { return auxiliar::PartesDaChave(OnlyNumber(aChave)).Codigo; }

int ExtrairDigitoChaveAcesso(std::string_view aChave) { return auxiliar::PartesDaChave(OnlyNumber(aChave)).Digito; }

}  // namespace zori::dfeutil
