// The headless cycle program beside a running monitor: it takes the monitor's lock, so the
// two never work the same coupons at the same time. Against the local authority: a log it
// cannot read stops no coupon, and a file it needs that cannot be read stops every coupon.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/SingleInstance.h"
#include "tests/app/CycleFixture.h"
#include "tests/app/LojaFixture.h"
#include "tests/support/ExecutarPrograma.h"
#include "tests/support/TempFolder.h"

namespace quiravel::test {
namespace {

std::string Aspas(const std::string& texto) {
    std::string resultado = "'";
    for (char c : texto) resultado += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return resultado + "'";
}

class CicloSemJanela : public CycleFixture {
protected:
    int Executar() {
        const std::string comando = "QUIRAVEL_LOCK_FOLDER=" + Aspas(travas.Path().string()) + " " +
                                    Aspas(QUIRAVEL_CYCLE_PROGRAM) + " --program-folder " +
                                    Aspas(program.Path().string()) + " --root-folder " + Aspas(root.Path().string()) +
                                    " >/dev/null 2>&1";
        const int status = std::system(comando.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    TempFolder travas;
};

TEST_F(CicloSemJanela, BesideARunningMonitorItWorksNothing) {
    InserirCupom(1, "1", 10, "X");
    zori::TNamedMutex monitor("MutexQuiravel", travas.Path());
    ASSERT_EQ(monitor.TryAcquire(), zori::TNamedMutex::TResult::Acquired);

    EXPECT_EQ(Executar(), 3);

    EXPECT_EQ(Coluna("SELECT STATUSNFE || '/' || COALESCE(CSTAT, 0) FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1"),
              "X/0");
    EXPECT_EQ(LogDoMes(), "");
}

TEST_F(CicloSemJanela, WithoutAMonitorItRunsItsCycle) {
    InserirCupom(1, "1", 10, "X");
    // The cycle runs (and logs why this coupon cannot be worked without a certificate).
    EXPECT_EQ(Executar(), 0);
    EXPECT_NE(LogDoMes(), "");
}

namespace fs = std::filesystem;

// The report's lines of the log are every line the run wrote, the connection's first (a
// machine without the till's INI file says so as the cycle connects).
TEST_F(CicloSemJanela, TheReportShowsEveryLineTheRunWrote) {
    fs::remove(root.Path() / "ConfCaixa.ini");
    InserirCupom(1, "0", 10, "X");
    const TResultadoPrograma ciclo =
        ExecutarPrograma({"env", "QUIRAVEL_LOCK_FOLDER=" + travas.Path().string(), QUIRAVEL_CYCLE_PROGRAM,
                          "--program-folder", program.Path().string(), "--root-folder", root.Path().string()});
    ASSERT_EQ(ciclo.codigo, 0) << ciclo.saida << ciclo.erros;

    const std::string titulo =
        "== Linhas gravadas no log " + form->Log().FileFor(form->Agora()).filename().string() + "\n";
    const std::size_t inicio = ciclo.saida.find(titulo);
    ASSERT_NE(inicio, std::string::npos) << ciclo.saida;
    const std::string linhas = ciclo.saida.substr(inicio + titulo.size());
    EXPECT_EQ(linhas, LogDoMes());
    const std::string primeira = linhas.substr(0, linhas.find_first_of("\r\n"));
    EXPECT_TRUE(
        primeira.ends_with(" - Arquivo " + (root.Path() / "ConfCaixa.ini").string() + " não encontrado: caixa 0"))
        << linhas;
}

class CicloSemJanelaNaLoja : public LojaFixture {
protected:
    TResultadoPrograma Executar() {
        return ExecutarPrograma({"env", "QUIRAVEL_LOCK_FOLDER=" + travas.Path().string(), QUIRAVEL_CYCLE_PROGRAM,
                                 "--program-folder", program.Path().string(), "--root-folder", root.Path().string()});
    }
    TempFolder travas;
};

TEST_F(CicloSemJanelaNaLoja, AMonthsLogThatIsAFolderStopsNoCoupon) {
    InserirCupomComXml(1, 101, "G");
    InserirCupomComXml(2, 102, "C");  // authorised, then cancelled
    InserirCupomComXml(3, 103, "?");  // never reached the authority: its number is voided
    // This month's and, should the run cross into it, the next month's.
    const zori::TDateTime agora = zori::TDateTime::Now();
    const fs::path log = form->Log().FileFor(agora);
    fs::create_directory(log);
    fs::create_directories(form->Log().FileFor(agora.AddSeconds(3600)));

    const TResultadoPrograma ciclo = Executar();

    EXPECT_EQ(ciclo.codigo, 0) << ciclo.saida << ciclo.erros;
    EXPECT_EQ(Situacao(1), "E/-/-") << ciclo.saida;
    EXPECT_EQ(Situacao(2), "E/Y/-") << ciclo.saida;
    EXPECT_EQ(Situacao(3), "I/Y/-") << ciclo.saida;
    EXPECT_NE(ciclo.erros.find("Não foi possível ler o arquivo " + log.string()), std::string::npos) << ciclo.erros;
    EXPECT_NE(ciclo.saida.find("(o log não pôde ser lido)"), std::string::npos) << ciclo.saida;
}

// A file that is there but cannot be read (a folder in its place; the tests may run as root,
// who reads any file) is not a missing file: the program names it, works nothing, connects
// with no default in its place and ends with 4. With the file restored the same store works.
TEST_F(CicloSemJanelaNaLoja, AFileItNeedsThatCannotBeReadStopsEveryCoupon) {
    // The certificate comes from the store folder beside the program, named by serial number.
    CertificadoNoRepositorio();
    InserirCupomComXml(1, 101, "G");

    for (const fs::path& arquivo : {program.Path() / "Veldrix.ini", root.Path() / "ConfCaixa.ini",
                                    program.Path() / "certstore/CurrentUser/My/empresa.ini"}) {
        SCOPED_TRACE(arquivo);
        const fs::path guardado = travas.Path() / "guardado";
        fs::rename(arquivo, guardado);
        fs::create_directory(arquivo);

        const TResultadoPrograma ciclo = Executar();

        EXPECT_EQ(ciclo.codigo, 4) << ciclo.saida << ciclo.erros;
        EXPECT_NE(ciclo.erros.find("Não foi possível ler o arquivo " + arquivo.string()), std::string::npos)
            << ciclo.erros;
        EXPECT_NE(ciclo.erros.find("nenhum cupom foi trabalhado"), std::string::npos) << ciclo.erros;
        EXPECT_NE(LogDoMes().find("Não foi possível ler o arquivo " + arquivo.string()), std::string::npos)
            << LogDoMes();
        // The defaults' database (the program folder's VELDRIX.FDB) was never tried.
        EXPECT_EQ(LogDoMes().find("VELDRIX.FDB"), std::string::npos) << LogDoMes();
        EXPECT_EQ(Situacao(1), "G/-/-");
        EXPECT_EQ(Pedidos("autorizacao"), 0);
        fs::remove(arquivo);
        fs::rename(guardado, arquivo);
    }

    const TResultadoPrograma ciclo = Executar();
    EXPECT_EQ(ciclo.codigo, 0) << ciclo.saida << ciclo.erros;
    EXPECT_EQ(Situacao(1), "E/-/-") << ciclo.saida;
}

// In the till package's shared folder a Veldrix.ini a member of the group could have written
// is refused as one that cannot be read is: named, nothing worked, the defaults never used.
TEST_F(CicloSemJanelaNaLoja, AVeldrixIniItMayNotTrustStopsEveryCoupon) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    ASSERT_EQ(::chmod(program.Path().c_str(), 01775), 0);
    const fs::path veldrix = program.Path() / "Veldrix.ini";
    ASSERT_EQ(::chown(veldrix.c_str(), 4343, static_cast<gid_t>(-1)), 0);
    InserirCupomComXml(1, 101, "G");

    const TResultadoPrograma ciclo = Executar();

    EXPECT_EQ(ciclo.codigo, 4) << ciclo.saida << ciclo.erros;
    EXPECT_NE(ciclo.erros.find("Arquivo recusado: " + veldrix.string() + " pertence a uid 4343"), std::string::npos)
        << ciclo.erros;
    EXPECT_NE(ciclo.saida.find("Faixa: Arquivo recusado: " + veldrix.string()), std::string::npos) << ciclo.saida;
    EXPECT_EQ(Situacao(1), "G/-/-");
    EXPECT_EQ(Pedidos("autorizacao"), 0);
    EXPECT_EQ(LogDoMes().find("VELDRIX.FDB"), std::string::npos) << LogDoMes();
}

}  // namespace
}  // namespace quiravel::test
