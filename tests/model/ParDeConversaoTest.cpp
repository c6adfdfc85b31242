// The rules every conversion pair shares, checked on each pair that the code families
// register with INSTANTIATE_TEST_SUITE_P(..., RegrasDoPar, ...).
#include "tests/model/ParDeConversao.h"

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

namespace zori::teste {
namespace {

std::string Maiusculas(std::string s) {
    // toupper is defined for unsigned char values and EOF; a negative char, such as a byte of an
    // accented letter, must be cast first.
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string Minusculas(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Values that have a code of their own: with 3 members this is 0, 1, 2, plus 255 when the pair
// keeps "not informed" there.
std::vector<int> ValoresComCodigo(const TParConversao& par) {
    std::vector<int> valores;
    for (int v = 0; v < par.membros; ++v) valores.push_back(v);
    if (par.naoInformado255) valores.push_back(255);
    return valores;
}

}  // namespace

TEST_P(RegrasDoPar, CadaMembroVoltaDoSeuCodigo) {
    const auto& par = GetParam();
    for (int v : ValoresComCodigo(par)) {
        const std::string codigo = par.escrever(v);
        // Members listed in lidoComo share their code with another member, so reading gives that
        // other one; the rest must come back as themselves.
        const auto excecao = par.lidoComo.find(v);
        const int esperado = excecao == par.lidoComo.end() ? v : excecao->second;
        bool ok = false;
        EXPECT_EQ(par.ler(ok, codigo), esperado) << "member " << v << " code \"" << codigo << "\"";
        EXPECT_TRUE(ok) << "member " << v << " code \"" << codigo << "\"";
    }
}

TEST_P(RegrasDoPar, LeituraIgnoraCaixaDasLetras) {
    const auto& par = GetParam();
    for (int v : ValoresComCodigo(par)) {
        const std::string codigo = par.escrever(v);
        bool okCodigo = false, okMaiusculas = false, okMinusculas = false;
        // The yardstick is the reading of the code as written, not v, so members with a shared
        // code need no special case here.
        const int lido = par.ler(okCodigo, codigo);
        EXPECT_EQ(par.ler(okMaiusculas, Maiusculas(codigo)), lido) << codigo;
        EXPECT_EQ(par.ler(okMinusculas, Minusculas(codigo)), lido) << codigo;
        EXPECT_TRUE(okMaiusculas && okMinusculas) << codigo;
    }
}

TEST_P(RegrasDoPar, TextoDesconhecidoDaPrimeiraLinhaSemOk) {
    const auto& par = GetParam();
    std::vector<std::string> desconhecidos{"#", "zz9", " "};
    for (int v : ValoresComCodigo(par)) {
        const std::string codigo = par.escrever(v);
        // Padding an empty code would give just " " and "#", which are in the list already.
        if (codigo.empty()) continue;
        // The text is compared whole: surrounding blanks or a longer text match nothing.
        desconhecidos.push_back(" " + codigo);
        desconhecidos.push_back(codigo + " ");
        desconhecidos.push_back(codigo + "#");
    }
    for (const auto& texto : desconhecidos) {
        // Starts as true so that a reader which forgets to clear it is caught; the round-trip test
        // starts from false for the opposite reason.
        bool ok = true;
        EXPECT_EQ(par.ler(ok, texto), par.primeiraLinha) << "\"" << texto << "\"";
        EXPECT_FALSE(ok) << "\"" << texto << "\"";
    }
}

TEST_P(RegrasDoPar, ValorAlemDoUltimoMembroEscreveVazio) {
    const auto& par = GetParam();
    // With 3 members this walks 3 to 255, leaving out 255 when it stands for "not informed" and so
    // has a code.
    for (int v = par.membros; v <= 255; ++v) {
        if (v == 255 && par.naoInformado255) continue;
        EXPECT_EQ(par.escrever(v), "") << "value " << v;
    }
}

}  // namespace zori::teste
