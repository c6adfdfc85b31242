// The name a kept copy is filed under, read back as it was written, and the names it is not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/cupom/venda/NomeDoEnvio.h"

namespace quiravel {
namespace {

const std::string chave = "35261211222333000181650010000000201000000204";
const std::string hash = "0123456789abcdef";

struct CasoDeNome {
    const char* nome;
    std::string arquivo;
    // What it reads as: the key, the instant and the hash (all empty: not a copy's name).
    std::string chave;
    std::string emissao;
    std::string hash;
};

void PrintTo(const CasoDeNome& caso, std::ostream* os) { *os << caso.nome; }

class NomeDaCopia : public ::testing::TestWithParam<CasoDeNome> {};

TEST_P(NomeDaCopia, ReadsTheKeyTheTillsInstantAndTheHashOrNothing) {
    const CasoDeNome& caso = GetParam();
    const TNomeDoEnvio lido = LerNomeDoEnvio(caso.arquivo);
    EXPECT_EQ(lido.Chave, caso.chave);
    EXPECT_EQ(lido.Emissao, caso.emissao);
    EXPECT_EQ(lido.Hash, caso.hash);
}

INSTANTIATE_TEST_SUITE_P(
    Tabela, NomeDaCopia,
    ::testing::Values(
        // The instant holds the sign of its offset, a hyphen of its own.
        CasoDeNome{"ComInstante", NomeDoEnvio(chave, "20261212100000-0300", hash), chave, "20261212100000-0300", hash},
        CasoDeNome{"ComInstantePositivo", chave + "-20261212100000+0100-" + hash + "-nfe.xml", chave,
                   "20261212100000+0100", hash},
        CasoDeNome{"DeUmaVersaoAnterior", chave + "-" + hash + "-nfe.xml", chave, "", hash},
        CasoDeNome{"ChaveCurta", chave.substr(1) + "-" + hash + "-nfe.xml", "", "", ""},
        CasoDeNome{"HashCurto", chave + "-" + hash.substr(1) + "-nfe.xml", "", "", ""},
        CasoDeNome{"OutroFim", chave + "-" + hash + "-nfe.xml.1", "", "", ""},
        CasoDeNome{"SemHifens", chave + hash + "-nfe.xml", "", "", ""}, CasoDeNome{"Vazio", "", "", "", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST(PastaDosEnvios, ARowsFolderIsItsSequencialAndASalesIsItsIndex) {
    EXPECT_TRUE(PastaDeLinha("1"));
    EXPECT_TRUE(PastaDeLinha("2147483647"));
    // An index may be all decimal digits; it is never as short as a SEQUENCIAL.
    EXPECT_FALSE(PastaDeLinha("0123456789012345"));
    EXPECT_FALSE(PastaDeLinha("0123456789abcdef"));
    EXPECT_FALSE(PastaDeLinha("SEM_CUPOM"));
    EXPECT_FALSE(PastaDeLinha(""));
}

TEST(PastaDosEnvios, ACopyInARowsFolderFilesNoInstantWhateverItsNameHolds) {
    const std::filesystem::path enviados = "ENVIADOS";
    const std::string nome = NomeDoEnvio(chave, "20261212100000-0300", hash);

    const TEnvioGuardado daVenda = EnvioDoArquivo(enviados / "0123456789abcdef" / nome);
    EXPECT_FALSE(daVenda.DaLinha);
    EXPECT_EQ(daVenda.Emissao, "20261212100000-0300");
    EXPECT_EQ(daVenda.ChaveDoNome, chave);
    EXPECT_EQ(daVenda.HashDoNome, hash);

    const TEnvioGuardado daLinha = EnvioDoArquivo(enviados / "7" / nome);
    EXPECT_TRUE(daLinha.DaLinha);
    EXPECT_EQ(daLinha.Emissao, "");
    EXPECT_EQ(daLinha.ChaveDoNome, chave);
}

}  // namespace
}  // namespace quiravel
