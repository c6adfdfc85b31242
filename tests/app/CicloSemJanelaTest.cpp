// The headless cycle program beside a running monitor: it takes the monitor's lock, so the
// two never work the same coupons at the same time.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/SingleInstance.h"
#include "tests/app/CycleFixture.h"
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

}  // namespace
}  // namespace quiravel::test
