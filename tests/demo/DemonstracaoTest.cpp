// The demonstration run end to end (scripts/demo-run, with this build's programs, the local
// Firebird server and a run folder of its own): its final table of coupon rows is the one
// the scenario leads to, and the report says what happened in words a reader can follow: the
// corrections made to each coupon, the coupons left waiting for the store, counts in good
// Portuguese, columns that line up. The list of exchanges may differ with timing; the rows may
// not.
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

// The text between two lines that start with the given headings (the second excluded).
std::string Trecho(const std::string& texto, const std::string& de, const std::string& ate) {
    const std::size_t inicio = texto.find(de);
    if (inicio == std::string::npos) return {};
    const std::size_t fim = texto.find(ate, inicio + de.size());
    return texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
}

// The line of a coupon ("1/203") in a part of the report.
std::string LinhaDoCupom(const std::string& parte, const std::string& serieNumero) {
    std::istringstream linhas(parte);
    for (std::string linha; std::getline(linhas, linha);) {
        std::istringstream campos(linha);
        std::string sequencial, cupom;
        if (campos >> sequencial >> cupom && cupom == serieNumero) return linha;
    }
    return {};
}

// The characters (not bytes) of a UTF-8 text.
std::u32string Caracteres(const std::string& texto) {
    std::u32string caracteres;
    for (std::size_t i = 0; i < texto.size();) {
        const auto byte = static_cast<unsigned char>(texto[i]);
        const int tamanho = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        char32_t c = tamanho == 1 ? byte : byte & (0x3F >> (tamanho - 1));
        for (int k = 1; k < tamanho && i + k < texto.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(texto[i + k]) & 0x3F);
        caracteres.push_back(c);
        i += tamanho;
    }
    return caracteres;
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

    const std::string ciclo1 = Trecho(demo.saida, "==================== Ciclo 1", "==================== Ciclo 2");
    const std::string ciclo2 = Trecho(demo.saida, "==================== Ciclo 2", "==================== Tabela final");
    // What the monitor corrected, named on the coupon's line; a plain sale has nothing to name.
    const std::string depois1 = Trecho(ciclo1, "Depois do ciclo", "Legenda");
    struct Correcao {
        const char* cupom;
        const char* texto;
    };
    for (const Correcao& c :
         {Correcao{"1/202", "código de barras do item 1: 7891234567890 → SEM GTIN"},
          Correcao{"1/203", "forma do pagamento 1: 17 → 20"},
          Correcao{"1/204", "descrição do pagamento 1 incluída (PBM)"},
          Correcao{"1/205", "responsável técnico incluído"},
          // In SP a resend after a date refusal is a normal emission dated
          // now, as its first send was: it names no entry into contingency.
          Correcao{"1/206", "(recusa 228) → autorização → "}, Correcao{"1/214", "(recusa 569) → autorização → "},
          Correcao{"1/215", "(recusa 704) → autorização → "}})
        EXPECT_NE(LinhaDoCupom(depois1, c.cupom).find(c.texto), std::string::npos) << c.cupom << "\n" << depois1;
    EXPECT_EQ(LinhaDoCupom(depois1, "1/201").find("corrigida"), std::string::npos) << depois1;
    EXPECT_NE(ciclo1.find("Contagem: 11 autorizadas, 4 canceladas, 2 inutilizadas, 1 recusada (código 213), "
                          "1 inválida, 1 deixada para o próximo ciclo."),
              std::string::npos)
        << ciclo1;
    // Cycle 2 works nothing the store must correct first, and says they wait.
    EXPECT_EQ(LinhaDoCupom(ciclo2, "1/207"), "") << ciclo2;
    EXPECT_NE(ciclo2.find("Não trabalhados, aguardam a correção da loja: 1/207 (recusada 213); 1/211 (inválida, não "
                          "enviada)"),
              std::string::npos)
        << ciclo2;
    // Each fault awaited starts in one column, accents or not in the request before it.
    std::istringstream antes1(Trecho(ciclo1, "Antes do ciclo", "  Janela"));
    std::string linha;
    std::getline(antes1, linha);  // the heading
    int linhas = 0;
    for (; std::getline(antes1, linha) && !linha.empty(); ++linhas) {
        const std::u32string caracteres = Caracteres(linha);
        ASSERT_GT(caracteres.size(), 85u) << linha;
        EXPECT_TRUE(caracteres[84] == U' ' && caracteres[85] != U' ') << linha;
    }
    EXPECT_EQ(linhas, 20);
}

}  // namespace
}  // namespace quiravel::test
