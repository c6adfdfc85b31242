// In the till package's layout (a program folder its group may write) a file that decides
// where the monitor sends or whom it trusts is used only when root owns it and only root may
// change it. Otherwise the log and the banner name it and it is not used: a refused trust file
// leaves the system's roots alone, a refused services table the built-in one, and a refused
// Veldrix.ini stops every coupon.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/http/ServerTrust.h"
#include "tests/app/LojaFixture.h"

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOutroUsuario = 4343;  // a member of the group, not root

class ArquivosConfiados : public LojaFixture {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
        // The package's layout: root's folder, writable by its group, sticky.
        ASSERT_EQ(::chmod(program.Path().c_str(), 01775), 0);
    }
    void TearDown() override { zori::http::DefinirConfiancaServidor({}); }
    std::string Recusado(const std::string& nome) { return "Arquivo recusado: " + (program.Path() / nome).string(); }
};

TEST_F(ArquivosConfiados, RootsOwnFilesThatOnlyRootMayChangeAreUsed) {
    InserirCupomComXml(1, 21, "G");
    Ciclo();
    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(Faixa(), TDM::kFaixaEmHomologacao) << "nothing refused to tell";
    EXPECT_EQ(LogDoMes().find("Arquivo recusado"), std::string::npos) << LogDoMes();
}

struct CasoRecusa {
    const char* nome;
    const char* arquivo;
    uid_t dono;
    mode_t modo;
};

class RecusaDeArquivo : public ArquivosConfiados, public ::testing::WithParamInterface<CasoRecusa> {
protected:
    void Preparar() {
        const fs::path caminho = program.Path() / GetParam().arquivo;
        ASSERT_EQ(::chown(caminho.c_str(), GetParam().dono, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chmod(caminho.c_str(), GetParam().modo), 0);
    }
};

TEST_P(RecusaDeArquivo, IsNamedInTheLogAndOnTheBannerAndNotUsed) {
    Preparar();
    const std::string arquivo = GetParam().arquivo;
    const std::string faixa = Recusado(arquivo);
    if (arquivo != "ZORiNFeServicos.ini") InserirCupomComXml(1, 21, "G");

    Ciclo();
    Ciclo();

    EXPECT_TRUE(view.Panel2Visible);
    EXPECT_EQ(view.Panel2Caption, faixa);
    // Once in the log while it stands, with the fault.
    const std::string log = LogDoMes();
    const std::size_t linha = log.find(faixa + (GetParam().dono != 0 ? " pertence a uid 4343" : " pode ser alterado"));
    ASSERT_NE(linha, std::string::npos) << log;
    if (arquivo != "Veldrix.ini") {
        EXPECT_EQ(log.find(faixa, linha + 1), std::string::npos) << log;
    }

    if (arquivo == "Veldrix.ini") {
        // Nothing worked, and not the defaults' database either.
        ASSERT_TRUE(dm->ImpedimentoDoCiclo().has_value());
        EXPECT_EQ(Situacao(1), "G/-/-");
        EXPECT_EQ(Pedidos("autorizacao"), 0);
        EXPECT_EQ(log.find("VELDRIX.FDB"), std::string::npos) << log;
    } else if (arquivo == "ICPBrasil.pem") {
        // The double's root is only in the refused file: its server is not believed.
        EXPECT_EQ(zori::http::ConfiancaServidor().ArquivoCAs, fs::path("/dev/null"));
        EXPECT_EQ(Situacao(1), "G/-/-");
        EXPECT_TRUE(NotasNaAutoridade().empty());
    } else {
        // No coupon here: the built-in table would send to the real authority.
        EXPECT_EQ(dm->NFCE.Configuracoes().Arquivos().IniServicos(), "/dev/null");
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, RecusaDeArquivo,
                         ::testing::Values(CasoRecusa{"ConfiancaDeOutroUsuario", "ICPBrasil.pem", kOutroUsuario, 0644},
                                           CasoRecusa{"ConfiancaQueOGrupoAltera", "ICPBrasil.pem", 0, 0664},
                                           CasoRecusa{"TabelaDeOutroUsuario", "ZORiNFeServicos.ini", kOutroUsuario,
                                                      0644},
                                           CasoRecusa{"TabelaQueTodosAlteram", "ZORiNFeServicos.ini", 0, 0646},
                                           CasoRecusa{"VeldrixDeOutroUsuario", "Veldrix.ini", kOutroUsuario, 0600},
                                           CasoRecusa{"VeldrixQueOGrupoAltera", "Veldrix.ini", 0, 0664}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A folder of one user (a build tree) keeps the start-up warnings alone: the file is used.
TEST_F(ArquivosConfiados, InAFolderOfOneUserTheFilesAreUsedAsBefore) {
    ASSERT_EQ(::chmod(program.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chown((program.Path() / "Veldrix.ini").c_str(), kOutroUsuario, static_cast<gid_t>(-1)), 0);
    InserirCupomComXml(1, 21, "G");
    Ciclo();
    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(LogDoMes().find("Arquivo recusado"), std::string::npos) << LogDoMes();
}

}  // namespace
}  // namespace quiravel::test
