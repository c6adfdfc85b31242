// What the monitor writes beside itself holds customers' data (the kept documents) and keys
// and reasons (the log): every file and folder a cycle creates, and the log, are the owner's
// alone, whatever the umask. At start the monitor says in the log who else could change what it trusts, and
// runs all the same; it removes what writes cut short left behind, and names a leftover it may
// not remove.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tests/app/LojaFixture.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/Umask.h"

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;

class ArquivosDoMonitor : public LojaFixture {
protected:
    std::set<fs::path> Conteudo() const {
        std::set<fs::path> caminhos;
        for (const auto& entrada : fs::recursive_directory_iterator(program.Path())) caminhos.insert(entrada.path());
        return caminhos;
    }
};

TEST_F(ArquivosDoMonitor, EveryFileAndFolderACycleCreatesIsTheOwnersAloneUnderUmask022) {
    InserirCupomComXml(1, 20, "C");  // authorised, then cancelled: the document and the event
    InserirCupomComXml(2, 21, "?");  // unknown to the authority: its number is voided
    const std::set<fs::path> antes = Conteudo();
    {
        const Umask umask(022);
        Ciclo();
    }
    ASSERT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    ASSERT_EQ(Situacao(2), "I/Y/-") << LogDoMes();

    std::set<std::string> pastasCriadas;
    int arquivosCriados = 0;
    for (const fs::path& caminho : Conteudo()) {
        if (antes.count(caminho)) continue;
        const int modo = ModeOf(caminho.c_str());
        if (fs::is_directory(caminho)) {
            EXPECT_EQ(modo, 0700) << caminho;
            pastasCriadas.insert(fs::relative(caminho, program.Path()).string());
        } else {
            EXPECT_EQ(modo, 0600) << caminho;
            ++arquivosCriados;
        }
    }
    // The folders of the kept documents, the kept sends among them, and the log were created.
    for (const char* pasta : {"NFCE_XML", "NFCE_OUTROS", "NFCE_OUTROS/ENVIADOS", "NFCE_EVENTOS", "NFCE_INUT"})
        EXPECT_TRUE(pastasCriadas.count(pasta)) << pasta << " " << ::testing::PrintToString(pastasCriadas);
    EXPECT_GE(arquivosCriados, 3) << "the kept documents";
}

TEST_F(ArquivosDoMonitor, AtStartTheLogNamesAProgramFolderOthersCanWriteAndTheCycleStillRuns) {
    ASSERT_EQ(::chmod(program.Path().c_str(), 0777), 0);
    {
        const Umask umask(022);
        form->FormCreate();
    }
    ::chmod(program.Path().c_str(), 0700);
    EXPECT_EQ(ModeOf(form->Log().FileFor(form->Agora()).c_str()), 0600) << "the log, created by the warning";
    EXPECT_NE(LogDoMes().find("Permissões: a pasta do programa " + program.Path().string() +
                              " pode ser alterada por outros usuários (modo 0777)"),
              std::string::npos)
        << LogDoMes();
    EXPECT_TRUE(dm->Timer1.Enabled());
}

// A shared sticky folder (a till's program folder is one): the user running the monitor may
// remove its own leftover but not another user's, which the log names with the reason.
TEST_F(ArquivosDoMonitor, AtStartALeftoverItMayNotRemoveIsNamedInTheLog) {
    const OtherUsers users = OtherUsers::Find();
    if (!users.usable) GTEST_SKIP() << users.reason;
    ASSERT_EQ(::chmod(program.Path().c_str(), 01777), 0);
    const fs::path pasta = program.Path() / "NFCE_XML" / "2024" / "07";
    fs::create_directories(pasta);
    for (fs::path p = pasta; p != program.Path(); p = p.parent_path()) ASSERT_EQ(::chmod(p.c_str(), 01777), 0);
    const fs::path proprio = pasta / ".35240711222333000181650010000000201100000208-nfe.xml.abc12345.tmp";
    const fs::path alheio = pasta / ".35240711222333000181650010000000211100000216-nfe.xml.zyx98765.tmp";
    std::ofstream(proprio) << "<NFe/>";
    std::ofstream(alheio) << "<NFe/>";
    ASSERT_EQ(::chown(proprio.c_str(), users.first, users.first), 0);
    ASSERT_EQ(::chown(alheio.c_str(), users.second, users.second), 0);

    const pid_t filho = fork();
    if (filho == 0) {
        if (!BecomeUser(users.first)) _exit(100);
        form->FormCreate();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(filho, &status, 0), filho);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    EXPECT_FALSE(fs::exists(proprio));
    EXPECT_TRUE(fs::exists(alheio));
    EXPECT_NE(LogDoMes().find(
                  "O arquivo temporário " + alheio.string() +
                  ", deixado por uma gravação interrompida, não pôde ser removido: Operation not permitted"),
              std::string::npos)
        << LogDoMes();
    EXPECT_EQ(LogDoMes().find(proprio.string()), std::string::npos) << LogDoMes();
}

}  // namespace
}  // namespace quiravel::test
