// A copy of the monitor that cannot write the folders it saves into says so and works nothing,
// at start and at every cycle, and gives the single-instance lock up to a copy that can; it
// works again only once it holds the lock again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/SingleInstance.h"
#include "tests/app/LojaFixture.h"
#include "tests/support/TempFolder.h"

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;

class PastasDeGravacaoDoMonitor : public LojaFixture {};

TEST_F(PastasDeGravacaoDoMonitor, AFolderItCannotWriteStopsEveryCouponAndTheBannerNamesIt) {
    InserirCupomComXml(1, 21, "G");
    for (const char* nome : {"NFCE_XML", "NFCE_INUT", "NFCE_EVENTOS", "NFCE_OUTROS"}) {
        SCOPED_TRACE(nome);
        const fs::path pasta = program.Path() / nome;
        fs::remove_all(pasta);
        std::ofstream(pasta) << "no folder here";
        const std::string faixa = "O monitor não pode gravar na pasta " + pasta.string();

        form->FormCreate();
        EXPECT_TRUE(view.Panel2Visible);
        EXPECT_EQ(view.Panel2Caption, faixa);
        EXPECT_EQ(view.LblPendentes, "Cupons Pendentes: ?") << "not counted, not nothing to do";
        ASSERT_TRUE(dm->ImpedimentoDoCiclo().has_value());

        Ciclo();

        EXPECT_EQ(Situacao(1), "G/-/-");
        EXPECT_EQ(Pedidos("autorizacao"), 0);
        EXPECT_TRUE(view.Panel2Visible);
        EXPECT_EQ(view.Panel2Caption, faixa);
        ASSERT_TRUE(dm->ImpedimentoDoCiclo().has_value());
        EXPECT_EQ(*dm->ImpedimentoDoCiclo(), faixa + " (Not a directory); nenhum cupom foi trabalhado");
        EXPECT_NE(LogDoMes().find(*dm->ImpedimentoDoCiclo()), std::string::npos) << LogDoMes();
        fs::remove(pasta);
    }

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(Faixa(), TDM::kFaixaEmHomologacao) << "the folder no longer stands in the way";
    EXPECT_FALSE(dm->ImpedimentoDoCiclo().has_value());
}

TEST_F(PastasDeGravacaoDoMonitor, ACopyThatCannotWorkGivesTheLockUpAndWorksOnlyOnceItHoldsItAgain) {
    TempFolder travas;
    zori::TNamedMutex trava("MutexQuiravel", travas.Path());
    ASSERT_EQ(trava.TryAcquire(), zori::TNamedMutex::TResult::Acquired);
    dm->DefinirTrava(&trava);
    InserirCupomComXml(1, 21, "G");
    std::ofstream(program.Path() / "NFCE_XML") << "no folder here";

    form->FormCreate();
    EXPECT_FALSE(trava.Held());
    {
        // Another copy, of a user who can work, starts; this one's folders are mended
        // meanwhile, but the lock is the other's.
        zori::TNamedMutex outra("MutexQuiravel", travas.Path());
        ASSERT_EQ(outra.TryAcquire(), zori::TNamedMutex::TResult::Acquired);
        fs::remove(program.Path() / "NFCE_XML");

        Ciclo();

        EXPECT_FALSE(trava.Held());
        EXPECT_EQ(Situacao(1), "G/-/-");
        EXPECT_EQ(Pedidos("autorizacao"), 0);
        EXPECT_EQ(view.Panel2Caption, "Outro monitor está em execução nesta máquina");
        EXPECT_TRUE(view.Panel2Visible);
    }
    // The other copy ended, leaving a write cut short behind.
    fs::create_directories(program.Path() / "NFCE_XML");
    const fs::path sobra = program.Path() / "NFCE_XML" / ".nota-nfe.xml.abc12345.tmp";
    std::ofstream(sobra) << "<NFe/>";

    Ciclo();

    EXPECT_TRUE(trava.Held());
    EXPECT_FALSE(fs::exists(sobra));
    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(Faixa(), TDM::kFaixaEmHomologacao) << "the lock no longer stands in the way";
    dm->DefinirTrava(nullptr);
}

}  // namespace
}  // namespace quiravel::test
