// The demonstration run end to end (scripts/demo-run, with this build's programs, the local
// Firebird server and a run folder of its own): its final table of coupon rows is the one
// the scenario leads to. The list of exchanges may differ with timing; the rows may not.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ExecutarPrograma.h"
#include "tests/support/TempFolder.h"

namespace quiravel::test {
namespace {

std::string LerArquivo(const std::string& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines after the report's heading of the final table.
std::string TabelaFinal(const std::string& relatorio) {
    const std::string titulo = "==================== Tabela final dos cupons ====================\n";
    const std::size_t inicio = relatorio.find(titulo);
    return inicio == std::string::npos ? std::string() : relatorio.substr(inicio + titulo.size());
}

TEST(Demonstracao, TerminaNaTabelaDeCuponsEsperada) {
    TempFolder execucao;
    const TResultadoPrograma demo = ExecutarPrograma(
        {"bash", QUIRAVEL_TEST_SOURCE_DIR "/scripts/demo-run", QUIRAVEL_TEST_BUILD_DIR, execucao.Path().string()});
    ASSERT_EQ(demo.codigo, 0) << demo.saida << demo.erros;
    EXPECT_EQ(demo.saida.rfind("Demonstração do monitor Quiravel. A autoridade fiscal aqui é a imitação local", 0), 0u)
        << demo.saida;
    EXPECT_EQ(TabelaFinal(demo.saida), LerArquivo(QUIRAVEL_TEST_SOURCE_DIR "/tests/fixtures/demo/tabela-final.txt"))
        << demo.saida;
}

}  // namespace
}  // namespace quiravel::test
