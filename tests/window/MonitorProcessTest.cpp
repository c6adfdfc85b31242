// The monitor program as the operating system and the users of a till meet it: the system
// ends it (logout, shutdown) after it has worked the store database, and a second copy, of
// another user too, refuses to run while the first works.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/Charset.h"
#include "platform/IniFile.h"
#include "platform/database/Database.h"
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
    // read the store's rows and stopped at the missing certificate.
    ASSERT_TRUE(WaitUntil([this] { return FirstCycleLogged(); }, kFirstCycle)) << monitor.ErrorOutput();
    EXPECT_NE(Log().find("não especificados"), std::string::npos) << Log();

    monitor.Signal(GetParam());
    const std::optional<int> status = monitor.WaitForExit(kEnd);
    ASSERT_TRUE(status.has_value()) << strsignal(GetParam()) << " did not end the monitor";
    ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0);

    zori::db::TFDConnection connection;
    db.Configure(connection);
    connection.Open();
    zori::db::TFDTransaction read(connection, true);
    zori::db::TFDQuery row(connection, read, read);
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

}  // namespace
}  // namespace quiravel::test
