// The start-up check of who can change the files the monitor trusts: the till package's
// layout passes, and each way another user could replace a trusted file is named.
#include "app/PermissoesDaInstalacao.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/StrUtils.h"
#include "tests/support/TempFolder.h"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kUsuarioDoMonitor = 4242;  // the till's user in these layouts
constexpr uid_t kOutroUsuario = 4343;      // another ordinary user of the machine

// The till package's layout in a fresh folder: a root-owned folder of the program's group,
// group-writable and sticky; root's read-only inputs; the monitor's own log.
class TInstalacao {
public:
    // Only Servicos is set by hand, yet the cases below also expect warnings about ICPBrasil.pem
    // and Veldrix.ini. This layout must give no warning at all, since every case starts from it
    // and spoils one thing.
    TInstalacao() {
        confiados_.Servicos = "ZORiServicos.ini";
        Pasta(01775, 0);
        for (const char* nome : {"ICPBrasil.pem", "ZORiServicos.ini", "Veldrix.ini"}) Arquivo(nome, 0644, 0);
        Arquivo("Quiravel_122026.LOG", 0600, kUsuarioDoMonitor);
    }
    // A group of -1 leaves the group as it is. Being const, since it changes only the disk, lets
    // the cases' functions take the layout by const reference.
    void Pasta(mode_t modo, uid_t dono) const {
        EXPECT_EQ(::chown(Programa().c_str(), dono, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(::chmod(Programa().c_str(), modo), 0);
    }
    // Creates the file or overwrites the one there. The explicit chmod makes the mode exact
    // whatever the umask; the content is a mere filler, as these tests turn on owners and modes.
    void Arquivo(const std::string& nome, mode_t modo, uid_t dono) const {
        const fs::path caminho = Programa() / nome;
        std::ofstream(caminho) << "x";
        EXPECT_EQ(::chown(caminho.c_str(), dono, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(::chmod(caminho.c_str(), modo), 0);
    }
    // The monitor's user is passed in as uid 4242, so the test process can stay root while the
    // check judges the files as that user would.
    std::vector<std::string> Avisos() const { return AvisosDePermissao(Programa(), confiados_, kUsuarioDoMonitor); }
    const fs::path& Programa() const { return programa_.Path(); }

private:
    test::TempFolder programa_;
    TArquivosConfiados confiados_;
};

class PermissoesDaInstalacao : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so no layout is built with chown calls
    // that would fail.
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "giving files to other users needs root";
    }
};

TEST_F(PermissoesDaInstalacao, TheTillPackagesLayoutAndTheUsersOwnFolderPass) {
    const TInstalacao instalacao;
    EXPECT_TRUE(instalacao.Avisos().empty()) << ::testing::PrintToString(instalacao.Avisos());
    // Closing the folder to others changes nothing in the verdict: the group may still write, and
    // the sticky bit still keeps its members from replacing files they don't own.
    instalacao.Pasta(01770, 0);
    EXPECT_TRUE(instalacao.Avisos().empty());
    // A folder of the till's user, writable by the user alone, with the user's own copy.
    instalacao.Pasta(0755, kUsuarioDoMonitor);
    // Only this file changes hands; the other two remain root's, so a folder with both owners must
    // pass.
    instalacao.Arquivo("Veldrix.ini", 0600, kUsuarioDoMonitor);
    EXPECT_TRUE(instalacao.Avisos().empty());
    // Files that are not there are no fault.
    for (const char* nome : {"ICPBrasil.pem", "ZORiServicos.ini", "Veldrix.ini"})
        fs::remove(instalacao.Programa() / nome);
    EXPECT_TRUE(instalacao.Avisos().empty());
}

TEST_F(PermissoesDaInstalacao, EachWayAnotherUserCouldReplaceATrustedFileIsNamed) {
    struct Caso {
        const char* nome;
        std::function<void(const TInstalacao&)> preparar;
        // One per warning, in order; "{pasta}" stands for the program folder.
        std::vector<std::string> avisos;
    };
    // Write access for others is reported even with the sticky bit set (1777), while write access
    // for the group is a fault only without it (0775 against the passing 1775). For files, 0664
    // opens the group's write bit, 0646 the others' and 0666 both, and one wording covers all
    // three.
    const Caso casos[] = {
        {"pasta gravável por todos",
         [](const TInstalacao& i) { i.Pasta(01777, 0); },
         {"Permissões: a pasta do programa {pasta} pode ser alterada por outros usuários (modo 1777); os "
          "arquivos dela podem ser substituídos"}},
        {"pasta do grupo sem sticky",
         [](const TInstalacao& i) { i.Pasta(0775, 0); },
         {"Permissões: a pasta do programa {pasta} pode ser alterada pelo grupo sem o bit sticky (modo 0775); os "
          "arquivos dela podem ser substituídos por outros usuários do grupo"}},
        {"pasta de outro usuário",
         [](const TInstalacao& i) { i.Pasta(0755, kOutroUsuario); },
         {"Permissões: {pasta} pertence a uid 4343, que não é root nem o usuário do monitor, e pode ser alterado "
          "por ele"}},
        {"raízes graváveis pelo grupo",
         [](const TInstalacao& i) { i.Arquivo("ICPBrasil.pem", 0664, 0); },
         {"Permissões: {pasta}/ICPBrasil.pem pode ser alterado pelo grupo ou por outros usuários (modo 0664); só o "
          "dono deveria poder gravá-lo"}},
        {"tabela gravável por todos",
         [](const TInstalacao& i) { i.Arquivo("ZORiServicos.ini", 0646, 0); },
         {"Permissões: {pasta}/ZORiServicos.ini pode ser alterado pelo grupo ou por outros usuários (modo 0646); só "
          "o dono deveria poder gravá-lo"}},
        {"configuração de outro usuário, com outra caixa",
         [](const TInstalacao& i) {
             // The usual spelling has to go first, or a case-sensitive file system would hold both
             // files. The warning must carry the name as it stands on disk.
             fs::remove(i.Programa() / "Veldrix.ini");
             i.Arquivo("VELDRIX.INI", 0600, kOutroUsuario);
         },
         {"Permissões: {pasta}/VELDRIX.INI pertence a uid 4343, que não é root nem o usuário do monitor, e pode ser "
          "alterado por ele"}},
        {"duas faltas num arquivo",
         [](const TInstalacao& i) { i.Arquivo("ICPBrasil.pem", 0666, kOutroUsuario); },
         {"Permissões: {pasta}/ICPBrasil.pem pode ser alterado pelo grupo ou por outros usuários (modo 0666); só o "
          "dono deveria poder gravá-lo",
          "Permissões: {pasta}/ICPBrasil.pem pertence a uid 4343, que não é root nem o usuário do monitor, e pode "
          "ser alterado por ele"}},
        {"link de outro usuário para um arquivo de root",
         [](const TInstalacao& i) {
             const fs::path link = i.Programa() / "ZORiServicos.ini";
             // The real file keeps root as owner and mode 0644 under its new name, so the link's
             // owner is the only fault left to find.
             fs::rename(link, i.Programa() / "servicos-root.ini");
             fs::create_symlink("servicos-root.ini", link);
             // lchown changes the link itself; chown would follow it and give root's file away,
             // which is a different case.
             EXPECT_EQ(::lchown(link.c_str(), kOutroUsuario, static_cast<gid_t>(-1)), 0);
         },
         {"Permissões: {pasta}/ZORiServicos.ini pertence a uid 4343, que não é root nem o usuário do monitor, e pode "
          "ser alterado por ele"}},
    };
    for (const Caso& caso : casos) {
        // A fresh layout each round keeps one case's fault out of the next.
        const TInstalacao instalacao;
        caso.preparar(instalacao);
        std::vector<std::string> esperados;
        for (const std::string& aviso : caso.avisos)
            esperados.push_back(zori::ReplaceAll(aviso, "{pasta}", instalacao.Programa().string()));
        // Whole lists are compared, so an extra warning or another order fails too: with two
        // faults in one file, the mode comes before the owner.
        EXPECT_EQ(instalacao.Avisos(), esperados) << caso.nome;
    }
}

// In the shared folder only root's files that only root may change are used; the running
// user's own file too is refused (any member of the group may run the monitor). In a folder
// of one user nothing is refused.
TEST_F(PermissoesDaInstalacao, InTheSharedFolderOnlyRootsUnchangeableFilesAreTrusted) {
    struct Caso {
        const char* nome;
        std::function<void(const TInstalacao&)> preparar;
        std::string recusa;  // empty: used; "{arquivo}" stands for the file
    };
    // Every refusal ends with this sentence; the cases spell out only the reason before it.
    const std::string regra =
        "; na pasta compartilhada do programa só um arquivo de root que só root pode alterar é usado";
    const test::TempFolder fora;
    // The cases' functions hold this path by reference, so it must outlive the table. The file
    // belongs to root because the test runs as root.
    const fs::path externo = fora.Path() / "servicos.ini";  // root's, 0644, outside the folder
    std::ofstream(externo) << "x";
    ASSERT_EQ(::chmod(externo.c_str(), 0644), 0);
    // Except for the last case, the folder is group-writable and sticky, hence shared. An absent
    // file is no refusal, but a link that leads nowhere is.
    const Caso casos[] = {
        {"de root, 0644", [](const TInstalacao&) {}, ""},
        {"de root, 0600, pasta do grupo sem escrita para outros", [](const TInstalacao& i) { i.Pasta(01770, 0); }, ""},
        {"não existe", [](const TInstalacao& i) { fs::remove(i.Programa() / "ZORiServicos.ini"); }, ""},
        {"do usuário do monitor", [](const TInstalacao& i) { i.Arquivo("ZORiServicos.ini", 0600, kUsuarioDoMonitor); },
         "Arquivo recusado: {arquivo} pertence a uid 4242" + regra},
        {"de root, gravável pelo grupo", [](const TInstalacao& i) { i.Arquivo("ZORiServicos.ini", 0660, 0); },
         "Arquivo recusado: {arquivo} pode ser alterado pelo grupo ou por outros usuários (modo 0660)" + regra},
        {"link de root para um arquivo de root",
         [&](const TInstalacao& i) {
             fs::remove(i.Programa() / "ZORiServicos.ini");
             // A link made here belongs to root, like its target. That the target lies outside the
             // program folder is no ground for refusal.
             fs::create_symlink(externo, i.Programa() / "ZORiServicos.ini");
         },
         ""},
        {"link de outro usuário para um arquivo de root",
         [&](const TInstalacao& i) {
             const fs::path link = i.Programa() / "ZORiServicos.ini";
             fs::remove(link);
             fs::create_symlink(externo, link);
             // Root's target is not enough: the refusal names the link's own owner, 4343.
             EXPECT_EQ(::lchown(link.c_str(), kOutroUsuario, static_cast<gid_t>(-1)), 0);
         },
         "Arquivo recusado: {arquivo} é um link de uid 4343" + regra},
        {"link de root para nada",
         [](const TInstalacao& i) {
             fs::remove(i.Programa() / "ZORiServicos.ini");
             // The target is never created, so following the link finds nothing although the link
             // itself exists. That sets this case apart from the absent file above.
             fs::create_symlink(i.Programa() / "nada.ini", i.Programa() / "ZORiServicos.ini");
         },
         "Arquivo recusado: {arquivo} é um link para um arquivo que não existe" + regra},
        {"de outro usuário numa pasta de um usuário",
         [](const TInstalacao& i) {
             // With mode 0755 and a single owner the folder is no longer shared, so even a 0666
             // file of another user is not refused here.
             i.Pasta(0755, kUsuarioDoMonitor);
             i.Arquivo("ZORiServicos.ini", 0666, kOutroUsuario);
         },
         ""},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const TInstalacao instalacao;
        caso.preparar(instalacao);
        const fs::path arquivo = instalacao.Programa() / "ZORiServicos.ini";
        // Unlike AvisosDePermissao, this call is given no user: in the shared folder only root's
        // ownership counts, which is why the monitor user's own 0600 file is refused.
        const std::optional<std::string> recusa = RecusaDoArquivoConfiado(instalacao.Programa(), arquivo);
        // An empty text in the table stands for no value at all; a refusal holding an empty string
        // would fail the comparison.
        if (caso.recusa.empty())
            EXPECT_EQ(recusa, std::nullopt);
        else
            EXPECT_EQ(recusa, zori::ReplaceAll(caso.recusa, "{arquivo}", arquivo.string()));
    }
}

}  // namespace
}  // namespace quiravel
