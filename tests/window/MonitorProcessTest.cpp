// The monitor program as the operating system and the users of a till meet it: the system
// ends it (logout, shutdown) after it has worked the store database, a second copy, of
// another user too, refuses to run while the first works, and a copy of a user outside the
// program folder's group says it cannot work and leaves the lock to a copy that can.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/Charset.h"
#include "platform/FileReading.h"
#include "platform/database/Database.h"
#include "tests/app/LojaFixture.h"
#include "tests/support/ExecutarPrograma.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDatabase.h"
#include "tests/window/MonitorProcess.h"

namespace quiravel::test {
namespace {

using namespace std::chrono_literals;

// Generous: the tests run beside many others (ctest -j8), and the monitor's first cycle
// starts a second after it does.
constexpr auto kFirstCycle = 30s;
constexpr auto kEnd = 10s;

class MonitorProcessTest : public ::testing::Test {
protected:
    MonitorProcessTest() { MonitorProcess::InstallInto(program.Path()); }

    void EscreverVeldrix(const std::string& servidor, const std::string& caminho) {
        std::ofstream(program.Path() / "Veldrix.ini")
            << "[Veldrix]\r\nServidor=" << servidor << "\r\nCaminho=" << caminho << "\r\n";
    }

    // The text of the log files the monitor wrote beside itself.
    std::string Log() const {
        std::string text;
        for (const auto& entry : std::filesystem::directory_iterator(program.Path()))
            if (entry.path().filename().string().rfind("Quiravel_", 0) == 0)
                text += zori::Windows1252ToUtf8(zori::ReadFileBytes(entry.path()));
        return text;
    }

    // The first cycle wrote its failure; the notice of a machine without /ConfCaixa.ini,
    // written as the cycle starts, does not count.
    bool FirstCycleLogged() const {
        std::string log = Log();
        const std::string aviso = "Arquivo /ConfCaixa.ini não encontrado: caixa 0\r\n";
        if (const std::size_t at = log.find(aviso); at != std::string::npos) log.erase(0, at + aviso.size());
        return !log.empty();
    }

    TempFolder program;
    TempFolder locks;
};

class EndedBySystem : public MonitorProcessTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndedBySystem, AfterItsFirstCycleItDisconnectsAndExitsWithZero) {
    TestDatabase db;
    db.Execute(
        "INSERT INTO PADRAO (CODIGO, ESTADO, CGC) VALUES (1, 'SP', '12345678000195');\n"
        "INSERT INTO MSAUT (CAIXA, EMITIRCONTIGENCIA) VALUES (0, NULL);\n"
        "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, DATAEMISSAO, MODELONOTAFISCAL, SERIENOTAFISCAL, "
        "NUMERONOTAFISCAL, STATUSNFE, TOTALGERALNOTA) VALUES (1, CURRENT_DATE - 5, '65', '3', 7, 'G', 10.5);\n");
    EscreverVeldrix(db.Server().host, db.Path());

    MonitorProcess monitor(program.Path(), locks.Path());
    // The first cycle connected (the database client is loaded, with its own signal handlers),
    // read the store's rows and stopped at the missing certificate (after the notices of the
    // till's settings it lacks).
    ASSERT_TRUE(WaitUntil([this] { return Log().find("não especificados") != std::string::npos; }, kFirstCycle))
        << monitor.ErrorOutput() << Log();

    monitor.Signal(GetParam());
    const std::optional<int> status = monitor.WaitForExit(kEnd);
    ASSERT_TRUE(status.has_value()) << strsignal(GetParam()) << " did not end the monitor";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);

    quiravel::test::TestConnection connection(db);
    zori::db::TFDQuery row(connection.connection, connection.read, connection.read);
    row.SQL = "SELECT STATUSNFE, CSTAT, MOTIVO, CHAVENFE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1";
    row.Open();
    EXPECT_EQ(row.FieldByName("STATUSNFE").AsString(), "G");
    EXPECT_TRUE(row.FieldByName("CSTAT").IsNull());
    EXPECT_TRUE(row.FieldByName("MOTIVO").IsNull());
    EXPECT_TRUE(row.FieldByName("CHAVENFE").IsNull());
}

INSTANTIATE_TEST_SUITE_P(Signals, EndedBySystem, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT"); });

// True when another process holds the lock; takes it for a moment otherwise.
bool LockHeld(const std::filesystem::path& lockFile) {
    const int descriptor = open(lockFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    const bool held = flock(descriptor, LOCK_EX | LOCK_NB) != 0;
    close(descriptor);
    return held;
}

TEST_F(MonitorProcessTest, ACopyOfAnotherUserRefusesToRunWhileTheFirstWorks) {
    const OtherUsers users = OtherUsers::Find();
    if (!users.usable) GTEST_SKIP() << users.reason;
    // Folders every user may use, the lock's as sticky as /run/lock; the database is not needed.
    ASSERT_EQ(chmod(program.Path().c_str(), 0777), 0);
    ASSERT_EQ(chmod(locks.Path().c_str(), 01777), 0);
    EscreverVeldrix("127.0.0.1", (program.Path() / "nao-existe.fdb").string());

    MonitorProcess first(program.Path(), locks.Path(), users.first);
    ASSERT_TRUE(WaitUntil([this] { return FirstCycleLogged(); }, kFirstCycle)) << first.ErrorOutput();
    ASSERT_TRUE(LockHeld(locks.Path() / "MutexQuiravel"));

    MonitorProcess second(program.Path(), locks.Path(), users.second);
    EXPECT_TRUE(second.WaitForError("Este programa já está em execução!!!", kFirstCycle)) << second.ErrorOutput();
    second.Signal(SIGTERM);  // closes its message box
    EXPECT_TRUE(second.WaitForExit(kEnd).has_value());

    EXPECT_TRUE(first.Running());
    first.Signal(SIGTERM);
    const std::optional<int> status = first.WaitForExit(kEnd);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
}

TEST_F(MonitorProcessTest, ALockThatCannotBeOpenedStopsTheProgramWithItsReason) {
    MonitorProcess monitor(program.Path(), locks.Path() / "sem-pasta");
    EXPECT_TRUE(monitor.WaitForError("Não foi possível verificar se o programa já está em execução (" +
                                         (locks.Path() / "sem-pasta" / "MutexQuiravel").string() +
                                         ": No such file or directory). O monitor não foi iniciado.",
                                     kFirstCycle))
        << monitor.ErrorOutput();
    monitor.Signal(SIGTERM);  // closes its message box
    EXPECT_TRUE(monitor.WaitForExit(kEnd).has_value());
}

// The package's layout on a till: the program folder root's, of the group of the till's users,
// 1775; the store wired to the local authority. One user is in the group, the other is not
// (any other desktop user: the autostart entry starts the monitor in every session).
class UsuarioForaDoGrupo : public LojaFixture {
protected:
    UsuarioForaDoGrupo() { MonitorProcess::InstallInto(program.Path()); }

    TResultadoPrograma CicloComo(uid_t uid) {
        const std::string id = std::to_string(uid);
        return ExecutarPrograma({"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--", "env",
                                 "QUIRAVEL_LOCK_FOLDER=" + locks.Path().string(), QUIRAVEL_CYCLE_PROGRAM,
                                 "--program-folder", program.Path().string(), "--root-folder", root.Path().string()});
    }

    TempFolder locks;
};

TEST_F(UsuarioForaDoGrupo, ItsCopySaysItCannotWorkAndLeavesTheLockToACopyThatCan) {
    const OtherUsers users = OtherUsers::Find();
    if (!users.usable) GTEST_SKIP() << users.reason;
    const uid_t doGrupo = users.first;
    const uid_t deFora = users.second;
    ASSERT_EQ(chown(program.Path().c_str(), 0, doGrupo), 0);
    ASSERT_EQ(chmod(program.Path().c_str(), 01775), 0);
    ASSERT_EQ(chmod(root.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(locks.Path().c_str(), 01777), 0);
    InserirCupomComXml(1, 21, "G");
    const std::string pasta = "O monitor não pode gravar na pasta " + (program.Path() / "NFCE_XML").string();

    MonitorProcess recusado(program.Path(), locks.Path(), deFora);
    // Said at start and by the first cycle, a second later; the next one is five minutes away.
    ASSERT_TRUE(WaitUntil(
        [&] {
            recusado.WaitForError(pasta, 0ms);
            const std::string& erros = recusado.ErrorOutput();
            const std::size_t primeira = erros.find(pasta);
            return primeira != std::string::npos && erros.find(pasta, primeira + 1) != std::string::npos;
        },
        kFirstCycle))
        << recusado.ErrorOutput();
    EXPECT_FALSE(LockHeld(locks.Path() / "MutexQuiravel"));

    const TResultadoPrograma cicloRecusado = CicloComo(deFora);
    EXPECT_EQ(cicloRecusado.codigo, 4) << cicloRecusado.saida << cicloRecusado.erros;
    EXPECT_NE(cicloRecusado.saida.find("Faixa: " + pasta), std::string::npos) << cicloRecusado.saida;
    // It could count nothing: the counters do not say there is nothing to do.
    EXPECT_NE(cicloRecusado.saida.find("Cupons Pendentes: ?\nCupons com Erro: ?\n"), std::string::npos)
        << cicloRecusado.saida;
    EXPECT_NE(cicloRecusado.erros.find(pasta), std::string::npos) << cicloRecusado.erros;
    EXPECT_EQ(Pedidos("autorizacao"), 0);
    EXPECT_EQ(Situacao(1), "G/-/-");

    // The group's user, while the refused copy still runs: a cycle works the coupon, and the
    // monitor starts and takes the lock.
    const TResultadoPrograma ciclo = CicloComo(doGrupo);
    EXPECT_EQ(ciclo.codigo, 0) << ciclo.saida << ciclo.erros;
    EXPECT_EQ(Situacao(1), "E/-/-") << ciclo.saida;
    MonitorProcess certo(program.Path(), locks.Path(), doGrupo);
    // Its first cycle ran (this machine has no /ConfCaixa.ini: the cycle says so first).
    EXPECT_TRUE(
        WaitUntil([&] { return LogDoMes().find("ConfCaixa.ini não encontrado") != std::string::npos; }, kFirstCycle))
        << certo.ErrorOutput() << LogDoMes();
    EXPECT_TRUE(certo.Running()) << certo.ErrorOutput();
    EXPECT_TRUE(LockHeld(locks.Path() / "MutexQuiravel"));
    EXPECT_EQ(certo.ErrorOutput().find("já está em execução"), std::string::npos) << certo.ErrorOutput();
    EXPECT_TRUE(recusado.Running());

    for (MonitorProcess* monitor : {&certo, &recusado}) {
        monitor->Signal(SIGTERM);
        const std::optional<int> status = monitor->WaitForExit(kEnd);
        ASSERT_TRUE(status.has_value());
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    }
}

}  // namespace
}  // namespace quiravel::test
