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
#include <vector>

#include "tests/app/LojaFixture.h"
#include "tests/support/ExecutarPrograma.h"
#include "tests/support/OtherUsers.h"
#include "tests/support/TempFolder.h"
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

// The till package's program folder, root's and the group's with the sticky bit, run first by
// root (a "sudo quiravel-cycle"), then by a second cashier account, then by the till's user:
// whoever made them, the folders and the log stay the group's, and every member's cycle works.
TEST_F(ArquivosDoMonitor, InTheGroupsProgramFolderEveryRunLeavesWhatItMakesToTheGroup) {
    const OtherUsers users = OtherUsers::Find();
    if (!users.usable) GTEST_SKIP() << users.reason;
    const gid_t grupo = users.first;  // the till user's own group is the monitor's group
    ASSERT_EQ(::chown(program.Path().c_str(), 0, grupo), 0);
    ASSERT_EQ(::chmod(program.Path().c_str(), 01775), 0);
    ASSERT_EQ(::chmod(root.Path().c_str(), 0755), 0);
    TempFolder travas;
    ASSERT_EQ(::chmod(travas.Path().c_str(), 01777), 0);
    const auto cicloComo = [&](uid_t uid, const std::string& grupos) {
        std::vector<std::string> comando;
        if (uid != 0) {
            const std::string id = std::to_string(uid);
            comando = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, grupos, "--"};
        }
        for (const std::string& parte : {std::string("env"), "QUIRAVEL_LOCK_FOLDER=" + travas.Path().string(),
                                         std::string(QUIRAVEL_CYCLE_PROGRAM), std::string("--program-folder"),
                                         program.Path().string(), std::string("--root-folder"), root.Path().string()})
            comando.push_back(parte);
        return ExecutarPrograma(comando);
    };
    const std::set<fs::path> antes = Conteudo();
    // A sale of production, which no cycle in homologation sends: each cycle logs it again.
    InserirCupomComXml(9, "G", VendaReal(39));
    struct TExecucao {
        const char* quem;
        uid_t uid;
        std::string grupos;
        int cupom;
    };
    for (const TExecucao& execucao : std::vector<TExecucao>{
             {"root", 0, "", 1},
             {"a second cashier account", users.second, "--groups=" + std::to_string(grupo), 2},
             {"the till's user", users.first, "--clear-groups", 3},
         }) {
        SCOPED_TRACE(execucao.quem);
        InserirCupomComXml(execucao.cupom, 30 + execucao.cupom, "C");  // the document, the event, the kept send
        const Umask umask(077);
        const TResultadoPrograma ciclo = cicloComo(execucao.uid, execucao.grupos);
        ASSERT_EQ(ciclo.codigo, 0) << ciclo.saida << ciclo.erros;
        EXPECT_EQ(Situacao(execucao.cupom), "E/Y/-") << ciclo.saida;
    }

    std::set<std::string> pastasCriadas;
    for (const fs::path& caminho : Conteudo()) {
        if (antes.count(caminho)) continue;
        SCOPED_TRACE(caminho);
        struct stat info {};
        ASSERT_EQ(::lstat(caminho.c_str(), &info), 0);
        EXPECT_EQ(info.st_gid, grupo);
        if (S_ISDIR(info.st_mode)) {
            EXPECT_EQ(info.st_mode & 07777, 02770u);
            pastasCriadas.insert(fs::relative(caminho, program.Path()).string());
        } else {
            EXPECT_EQ(info.st_mode & 0060, 0060u) << "the group reads and writes it";
            EXPECT_EQ(info.st_mode & 0007, 0u) << "others do not";
        }
    }
    for (const char* pasta : {"NFCE_XML", "NFCE_OUTROS", "NFCE_EVENTOS", "NFCE_INUT"})
        EXPECT_TRUE(pastasCriadas.count(pasta)) << pasta << " " << ::testing::PrintToString(pastasCriadas);
    // Each run wrote its line into the one log of the month.
    const std::string log = LogDoMes();
    std::size_t linhas = 0;
    for (std::size_t em = log.find("Cupom 1/39"); em != std::string::npos; em = log.find("Cupom 1/39", em + 1))
        ++linhas;
    EXPECT_EQ(linhas, 3u) << log;
}

}  // namespace
}  // namespace quiravel::test
