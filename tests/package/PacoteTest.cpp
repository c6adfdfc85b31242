// The Debian package a till installs: what it depends on, what it holds and with which
// owners and modes, what its maintainer scripts do, and that the programs it unpacks run a
// cycle against the local authority.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/IniFile.h"
#include "tests/app/LojaFixture.h"
#include "tests/package/PacoteDeb.h"
#include "tests/package/RaizDescartavel.h"
#include "tests/support/BlocoDoReadme.h"
#include "tests/support/ExecutarPrograma.h"
#include "tests/support/TempFolder.h"

namespace fs = std::filesystem;

namespace quiravel::test {
namespace {

constexpr const char* kPastaDoPrograma = "opt/quiravel";

std::string Minusculas(std::string texto) {
    std::transform(texto.begin(), texto.end(), texto.begin(), [](unsigned char c) { return std::tolower(c); });
    return texto;
}

std::string LerArquivo(const fs::path& arquivo) {
    std::ifstream in(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The id of a group of the throwaway root's own /etc/group.
std::optional<gid_t> GrupoDaRaiz(const fs::path& raiz, const std::string& nome) {
    std::istringstream linhas(LerArquivo(raiz / "etc/group"));
    for (std::string linha; std::getline(linhas, linha);) {
        std::istringstream campos(linha);
        std::string grupo, senha, id;
        if (std::getline(campos, grupo, ':') && std::getline(campos, senha, ':') && std::getline(campos, id, ':') &&
            grupo == nome)
            return static_cast<gid_t>(std::stoul(id));
    }
    return std::nullopt;
}

const TEntradaPacote* Entrada(const std::vector<TEntradaPacote>& entradas, const std::string& nome) {
    for (const TEntradaPacote& e : entradas)
        if (e.nome == nome) return &e;
    return nullptr;
}

TEST(Pacote, DependeDosPacotesDeExecucaoENadaDaCompilacao) {
    const std::vector<std::string> depende = TPacoteDeb::DaCompilacao().Pacotes("Depends");
    auto contem = [&](const std::string& nome) {
        return std::find(depende.begin(), depende.end(), nome) != depende.end();
    };
    // The window, its platform plugins, the database client, signing, transport, the fonts,
    // and what the maintainer scripts call (addgroup).
    for (const char* nome : {"libqt6widgets6", "qt6-qpa-plugins", "libfbclient2", "libxmlsec1-openssl", "libxmlsec1",
                             "libssl3", "libcurl4", "libxml2", "fonts-liberation", "adduser"})
        EXPECT_TRUE(contem(nome)) << nome << " missing from Depends: " << TPacoteDeb::DaCompilacao().Campo("Depends");
    for (const std::string& nome : depende) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(nome.ends_with("-dev")) << "a development package";
        for (const char* daCompilacao : {"cmake", "ninja", "build-essential", "googletest", "libgtest", "libgmock",
                                         "libbenchmark", "npm", "firebird3.0-server", "libcpp-httplib"})
            EXPECT_EQ(nome.find(daCompilacao), std::string::npos) << "a package of the build or the tests";
    }
}

TEST(Pacote, ProgramasEEntradasSaoDeRootEAPastaDoProgramaTemStickyBit) {
    const std::vector<TEntradaPacote> entradas = TPacoteDeb::DaCompilacao().Entradas();
    const std::string pasta = kPastaDoPrograma;
    struct TEsperada {
        std::string nome;
        std::string modo;
    };
    for (const TEsperada& esperada : std::vector<TEsperada>{
             {pasta, "drwxrwxr-t"},
             {pasta + "/quiravel", "-rwxr-xr-x"},
             {pasta + "/quiravel-cycle", "-rwxr-xr-x"},
             {pasta + "/quiravel-session", "-rwxr-xr-x"},
             {pasta + "/Veldrix.ini.exemplo", "-rw-r--r--"},
             {pasta + "/XSD404", "drwxr-xr-x"},
             {pasta + "/XSD404/nfe_v4.00.xsd", "-rw-r--r--"},
             {"usr/share/quiravel/quiravel.desktop", "-rw-r--r--"},
             {"usr/share/doc/quiravel/copyright", "-rw-r--r--"},
         }) {
        const TEntradaPacote* e = Entrada(entradas, esperada.nome);
        ASSERT_NE(e, nullptr) << esperada.nome << " is not in the package";
        EXPECT_EQ(e->modo, esperada.modo) << esperada.nome;
    }
    for (const TEntradaPacote& e : entradas) {
        SCOPED_TRACE(e.nome);
        // Nothing in /etc is dpkg's: a changed file there would stop an upgrade at a question.
        EXPECT_FALSE(e.nome == "etc" || e.nome.starts_with("etc/")) << "a file of /etc in the package";
        EXPECT_EQ(e.dono, "root/root");
        EXPECT_EQ(e.modo.find_first_of("sS"), std::string::npos) << "set-id bit";
        if (e.nome == pasta || e.modo[0] == 'l') continue;
        EXPECT_NE(e.modo[5], 'w') << "writable by the group";
        EXPECT_NE(e.modo[8], 'w') << "writable by others";
    }
}

// What a technician writes beside the program (the store's settings, the trust file, a
// services table in place of the built-in one) is never the package's: dpkg never replaces it.
TEST(Pacote, NaoLevaOQueOTecnicoEscreveNemProgramasDeTeste) {
    for (const TEntradaPacote& e : TPacoteDeb::DaCompilacao().Entradas()) {
        SCOPED_TRACE(e.nome);
        const std::string nome = Minusculas(fs::path(e.nome).filename().string());
        // The monitor finds Veldrix.ini whatever its case.
        for (const char* doTecnico : {"veldrix.ini", "icpbrasil.pem", "zorinfeservicos.ini"})
            EXPECT_NE(nome, doTecnico);
        for (const char* deTeste : {"_tests", "test", "autoridade", "benchmark", "bench_", "asan", "gtest"})
            EXPECT_EQ(nome.find(deTeste), std::string::npos) << "a test program or library";
        EXPECT_FALSE(nome.ends_with(".a") || nome.ends_with(".h") || nome.ends_with(".cmake"));
    }
}

TEST(Pacote, ExemploDoVeldrixApontaAHomologacao) {
    TempFolder raiz;
    TPacoteDeb::DaCompilacao().Desempacotar(raiz.Path());
    const zori::TIniFile exemplo(raiz.Path() / kPastaDoPrograma / "Veldrix.ini.exemplo");
    EXPECT_TRUE(exemplo.ReadBool("Veldrix", "NFCeHomologacao", false));
    EXPECT_NE(exemplo.ReadString("Veldrix", "Servidor", ""), "");
    EXPECT_NE(exemplo.ReadString("Veldrix", "Caminho", ""), "");
}

TEST(Pacote, InstalacaoDaAPastaAoGrupoComStickyBitEAutostartAbreOMonitor) {
    const auto controle = TPacoteDeb::DaCompilacao().Controle();
    ASSERT_TRUE(controle.count("postinst"));
    const std::string& postinst = controle.at("postinst");
    EXPECT_NE(postinst.find("addgroup --system \"$GRUPO\""), std::string::npos) << postinst;
    EXPECT_NE(postinst.find("GRUPO=quiravel\n"), std::string::npos) << postinst;
    EXPECT_EQ(controle.count("conffiles"), 0u) << "dpkg would ask about a changed conffile";
    for (const char* script : {"postinst", "postrm"}) {
        TempFolder pasta;
        std::ofstream(pasta.Path() / script) << controle.at(script);
        EXPECT_EQ(ExecutarPrograma({"sh", "-n", (pasta.Path() / script).string()}).codigo, 0) << script << " syntax";
    }

    TempFolder raiz;
    TPacoteDeb::DaCompilacao().Desempacotar(raiz.Path());
    const zori::TIniFile entrada(raiz.Path() / "usr/share/quiravel/quiravel.desktop");
    EXPECT_EQ(entrada.ReadString("Desktop Entry", "Exec", ""), "/opt/quiravel/quiravel-session");
    EXPECT_EQ(entrada.ReadString("Desktop Entry", "TryExec", ""), "/opt/quiravel/quiravel") << "ignored once removed";
    EXPECT_EQ(entrada.ReadString("Desktop Entry", "Type", ""), "Application");
}

// dpkg for real in a throwaway root, unattended as an automatic upgrade runs it (no terminal,
// nothing on standard input), from this package to a version 1.0.1 whose autostart entry
// changed. The upgrade completes either way: an entry the technician edited stays as it was
// with the package's new one beside it, an entry nobody edited becomes the new one. The
// technician's services table stays, the folders and the log that an earlier run as root made
// its own become the group's, and a purge removes what the package put in /etc and /var and
// leaves the store's files.
TEST(Pacote, UmaAtualizacaoDesatendidaGuardaOAutostartEditadoSemPerguntar) {
    const std::string tabela = "[NFCe_SP_H]\nNFeAutorizacao_4.00=https://sefaz.exemplo/autorizacao\n";
    const std::string linhaNova = "Comment[pt_BR]=Monitor dos cupons NFC-e da loja";
    for (const bool editado : {true, false}) {
        SCOPED_TRACE(editado ? "edited" : "not edited");
        TempFolder pasta;
        TRaizDescartavel raiz(pasta.Path() / "raiz", TPacoteDeb::DaCompilacao().Arquivo());
        if (const std::string motivo = raiz.PorQueNaoPodeRodar(); !motivo.empty()) GTEST_SKIP() << motivo;
        const std::string autostart = "\"$R/etc/xdg/autostart/quiravel.desktop\"";

        const TResultadoPrograma atualizacao = raiz.Executar(
            "chroot \"$R\" dpkg --force-depends -i /tmp/pacote.deb\n" +
            std::string(editado ? "echo Hidden=true >> " + autostart + "\n" : "") + "printf '" + tabela +
            "' > \"$R/opt/quiravel/ZORiNFeServicos.ini\"\n"
            // What a run of the monitor as root left, made for root alone.
            "mkdir -m 0700 -p \"$R/opt/quiravel/NFCE_XML/2026/03\"\n"
            "echo '<NFe/>' > \"$R/opt/quiravel/NFCE_XML/2026/03/nota-nfe.xml\"\n"
            "echo linha > \"$R/opt/quiravel/Quiravel_032026.LOG\"\n"
            "chmod 0600 \"$R/opt/quiravel/NFCE_XML/2026/03/nota-nfe.xml\" \"$R/opt/quiravel/Quiravel_032026.LOG\"\n"
            // The next version, whose autostart entry changed.
            "dpkg-deb -R \"$R/tmp/pacote.deb\" \"$R/tmp/v2\"\n"
            "sed -i 's/^Version: .*/Version: 1.0.1/' \"$R/tmp/v2/DEBIAN/control\"\n"
            "echo '" +
            linhaNova +
            "' >> \"$R/tmp/v2/usr/share/quiravel/quiravel.desktop\"\n"
            "dpkg-deb --root-owner-group -b \"$R/tmp/v2\" \"$R/tmp/pacote-1.0.1.deb\" >/dev/null\n"
            "chroot \"$R\" env DEBIAN_FRONTEND=noninteractive dpkg --force-depends -i /tmp/pacote-1.0.1.deb "
            "</dev/null\n"
            "chroot \"$R\" dpkg-query -W -f='${Status} ${Version}\\n' quiravel\n"
            // Kept for the test before the purge takes them away.
            "mkdir \"$R/tmp/visto\"\n"
            "cp " +
            autostart +
            " \"$R/tmp/visto/\"\n"
            "cp " +
            autostart.substr(0, autostart.size() - 1) +
            ".dpkg-dist\" \"$R/tmp/visto/\" 2>/dev/null || true\n"
            // The store's settings, as a technician writes them.
            "echo '[Veldrix]' > \"$R/opt/quiravel/Veldrix.ini\"\n"
            "chroot \"$R\" dpkg --force-depends --remove quiravel >/dev/null\n"
            "echo \"== remove\"; ls -A \"$R/opt/quiravel\" \"$R/etc/xdg/autostart\"\n"
            "chroot \"$R\" dpkg --force-depends --purge quiravel >/dev/null\n");

        ASSERT_EQ(atualizacao.codigo, 0) << atualizacao.saida << atualizacao.erros;
        EXPECT_NE(atualizacao.saida.find("install ok installed 1.0.1"), std::string::npos) << atualizacao.saida;
        const fs::path r = raiz.Pasta();
        const std::string entrada = LerArquivo(r / "tmp/visto/quiravel.desktop");
        EXPECT_NE(entrada.find("Exec=/opt/quiravel/quiravel"), std::string::npos) << entrada;
        EXPECT_EQ(entrada.ends_with("Hidden=true\n"), editado) << entrada;
        EXPECT_EQ(entrada.find(linhaNova) != std::string::npos, !editado) << entrada;
        const fs::path aoLado = r / "tmp/visto/quiravel.desktop.dpkg-dist";
        EXPECT_EQ(fs::exists(aoLado), editado);
        if (editado) {
            EXPECT_NE(LerArquivo(aoLado).find(linhaNova), std::string::npos);
        }
        const std::optional<gid_t> grupo = GrupoDaRaiz(r, "quiravel");
        ASSERT_TRUE(grupo.has_value()) << LerArquivo(r / "etc/group");
        for (const auto& [caminho, modo] : std::vector<std::pair<std::string, int>>{
                 {"opt/quiravel/NFCE_XML", 02770},
                 {"opt/quiravel/NFCE_XML/2026/03", 02770},
                 {"opt/quiravel/NFCE_XML/2026/03/nota-nfe.xml", 0660},
                 {"opt/quiravel/Quiravel_032026.LOG", 0660},
             }) {
            struct stat info {};
            ASSERT_EQ(::lstat((r / caminho).c_str(), &info), 0) << caminho;
            EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(modo)) << caminho;
            EXPECT_EQ(info.st_gid, *grupo) << caminho;
        }
        // The removal takes the programs and leaves the autostart entry, which names a program that
        // is gone and so starts nothing.
        const std::string removido = atualizacao.saida.substr(atualizacao.saida.find("== remove"));
        for (const char* nome : {"quiravel\n", "quiravel-cycle\n", "quiravel-session\n", "XSD404\n"})
            EXPECT_EQ(removido.find(std::string("\n") + nome), std::string::npos) << nome << removido;
        EXPECT_NE(removido.find("\nquiravel.desktop\n"), std::string::npos) << removido;
        // The purge takes what the package put in /etc and /var. Both leave the store's files, the
        // documents it must keep, the log, and the group.
        EXPECT_FALSE(fs::exists(r / "etc/xdg/autostart/quiravel.desktop"));
        EXPECT_FALSE(fs::exists(r / "etc/xdg/autostart/quiravel.desktop.dpkg-dist"));
        EXPECT_FALSE(fs::exists(r / "var/lib/quiravel"));
        EXPECT_EQ(LerArquivo(r / "opt/quiravel/ZORiNFeServicos.ini"), tabela);
        for (const char* daLoja : {"Veldrix.ini", "NFCE_XML", "Quiravel_032026.LOG", "ZORiNFeServicos.ini"})
            EXPECT_NE(removido.find(std::string("\n") + daLoja + "\n"), std::string::npos) << daLoja << removido;
        EXPECT_TRUE(fs::exists(r / "opt/quiravel/Veldrix.ini"));
    }
}

// Shell functions for the tests that install further versions in a throwaway root: `versao V
// [LINE]` makes /tmp/pacote-V.deb from this package, its autostart entry with LINE added, and
// `atualizar V` installs it unattended, then lists the autostart folder after "== V".
constexpr const char* kVersoes =
    "versao() {\n"
    "  rm -rf \"$R/tmp/v\"\n"
    "  dpkg-deb -R \"$R/tmp/pacote.deb\" \"$R/tmp/v\"\n"
    "  sed -i \"s/^Version: .*/Version: $1/\" \"$R/tmp/v/DEBIAN/control\"\n"
    "  if [ -n \"${2:-}\" ]; then echo \"$2\" >> \"$R/tmp/v/usr/share/quiravel/quiravel.desktop\"; fi\n"
    "  dpkg-deb --root-owner-group -b \"$R/tmp/v\" \"$R/tmp/pacote-$1.deb\" >/dev/null\n"
    "}\n"
    "atualizar() {\n"
    "  echo \"== $1\"\n"
    "  chroot \"$R\" env DEBIAN_FRONTEND=noninteractive dpkg --force-depends -i \"/tmp/pacote-$1.deb\" </dev/null\n"
    "  ls -A \"$R/etc/xdg/autostart\"\n"
    "}\n";

// What one step of a script that printed "== <name>" before it printed, up to the next step.
std::string Passo(const std::string& saida, const std::string& nome) {
    const std::size_t inicio = saida.find("== " + nome + "\n");
    if (inicio == std::string::npos) return "(no step " + nome + ")";
    const std::size_t fim = saida.find("\n== ", inicio + 1);
    return saida.substr(inicio, fim == std::string::npos ? std::string::npos : fim + 1 - inicio);
}

// An edited autostart entry through upgrades whose own entry did not change, then changed,
// then stayed: the technician hears of the package's entry, and finds it beside the edited
// one, only at the upgrade that changed it; one they removed after reading it is not put back.
TEST(Pacote, OAutostartEditadoSoOuveDoPacoteQuandoOPacoteOMuda) {
    TempFolder pasta;
    TRaizDescartavel raiz(pasta.Path() / "raiz", TPacoteDeb::DaCompilacao().Arquivo());
    if (const std::string motivo = raiz.PorQueNaoPodeRodar(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string linhaNova = "Comment[pt_BR]=Monitor dos cupons NFC-e da loja";

    const TResultadoPrograma atualizacoes =
        raiz.Executar(std::string(kVersoes) +
                      "chroot \"$R\" dpkg --force-depends -i /tmp/pacote.deb >/dev/null\n"
                      "echo Hidden=true >> \"$R/etc/xdg/autostart/quiravel.desktop\"\n"
                      "versao 1.0.1\n"
                      "versao 1.0.2 '" +
                      linhaNova +
                      "'\n"
                      "versao 1.0.3 '" +
                      linhaNova +
                      "'\n"
                      "atualizar 1.0.1\n"
                      "atualizar 1.0.2\n"
                      "rm -f \"$R/etc/xdg/autostart/quiravel.desktop.dpkg-dist\"\n"
                      "atualizar 1.0.3\n"
                      "echo '== fim'\n"
                      "tail -n 1 \"$R/etc/xdg/autostart/quiravel.desktop\"\n");

    ASSERT_EQ(atualizacoes.codigo, 0) << atualizacoes.saida << atualizacoes.erros;
    const std::string aviso = "foi editado e foi mantido";
    for (const auto& [versao, muda] :
         std::vector<std::pair<std::string, bool>>{{"1.0.1", false}, {"1.0.2", true}, {"1.0.3", false}}) {
        SCOPED_TRACE(versao);
        const std::string passo = Passo(atualizacoes.saida, versao);
        EXPECT_EQ(passo.find(aviso) != std::string::npos, muda) << passo;
        EXPECT_EQ(passo.find("\nquiravel.desktop.dpkg-dist\n") != std::string::npos, muda) << passo;
    }
    EXPECT_EQ(Passo(atualizacoes.saida, "fim"), "== fim\nHidden=true\n") << "the edited entry is kept";
}

// A login as the autostart entry runs it: an account outside the group starts nothing; an
// account added to the group that has not logged in again (its session lacks the group) gets
// the monitor, which says it cannot write the program folder.
TEST(Pacote, OAutostartNaoAbreOMonitorParaQuemNaoEDoGrupo) {
    if (!QUIRAVEL_TEM_JANELA) GTEST_SKIP() << "this build has no window, so the package has no autostart entry";
    TempFolder pasta;
    TRaizDescartavel raiz(pasta.Path() / "raiz", TPacoteDeb::DaCompilacao().Arquivo());
    if (const std::string motivo = raiz.PorQueNaoPodeRodar(); !motivo.empty()) GTEST_SKIP() << motivo;

    const TResultadoPrograma logins = raiz.Executar(
        "chroot \"$R\" dpkg --force-depends -i /tmp/pacote.deb >/dev/null\n"
        "mount -t proc proc \"$R/proc\"\n"
        "mkdir -m 1777 \"$R/run/lock\"\n"
        "echo 'gerente:x:1001:1001::/tmp:/bin/sh' >> \"$R/etc/passwd\"\n"
        "echo 'caixa:x:1002:1002::/tmp:/bin/sh' >> \"$R/etc/passwd\"\n"
        "printf 'gerente:x:1001:\\ncaixa:x:1002:\\n' >> \"$R/etc/group\"\n"
        "sed -i 's/^quiravel:\\(.*\\):$/quiravel:\\1:caixa/' \"$R/etc/group\"\n"
        "EXEC=$(sed -n 's/^Exec=//p' \"$R/etc/xdg/autostart/quiravel.desktop\")\n"
        // A login of its own, with a login's environment: whatever it starts ends by the limit.
        "sessao() {\n"
        "  chroot \"$R\" setpriv --reuid=\"$1\" --regid=\"$1\" \"$2\" -- \\\n"
        "    env -i HOME=/tmp PATH=/usr/bin:/bin QT_QPA_PLATFORM=offscreen $EXEC \\\n"
        "    > \"$R/tmp/sessao-$1.out\" 2>&1 &\n"
        "  pid=$!\n"
        "  i=0\n"
        "  while kill -0 \"$pid\" 2>/dev/null && ! grep -q 'nenhum cupom foi trabalhado' \"$R/tmp/sessao-$1.out\" \\\n"
        "        && [ \"$i\" -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n"
        "  if kill -0 \"$pid\" 2>/dev/null; then echo \"== $1 iniciou\"; kill \"$pid\" || true; else echo \"== $1 nada\"; fi\n"
        "  wait \"$pid\" || true\n"
        "  cat \"$R/tmp/sessao-$1.out\"\n"
        "}\n"
        "sessao 1001 --init-groups\n"
        "sessao 1002 --clear-groups\n");

    ASSERT_EQ(logins.codigo, 0) << logins.saida << logins.erros;
    EXPECT_EQ(Passo(logins.saida, "1001 nada"), "== 1001 nada\n") << logins.saida;
    const std::string caixa = Passo(logins.saida, "1002 iniciou");
    EXPECT_NE(caixa.find("O monitor não pode gravar na pasta /opt/quiravel/NFCE_XML"), std::string::npos)
        << logins.saida;
}

// How long the README's step may take here, on a busy machine of two cores: bringing the
// programs up to date (nothing when the build that made this test is current, every library of
// the stack after a change low in it), then packing them (stripping, compressing the schemas).
// The ctest limit of this test is their sum and a margin (CMakeLists.txt).
constexpr std::chrono::minutes kLimiteDaCompilacao{30};
constexpr std::chrono::minutes kLimiteDoEmpacotamento{5};

// The README's step, as written, in the project's folder: it builds what it packs, and nothing
// else. Here the project's build is the test build (a build of the demonstration holds only the
// headless cycle and the double).
TEST(Pacote, OPassoDoReadmeFazOPacote) {
    TempFolder projeto;
    fs::create_directory_symlink(QUIRAVEL_TEST_BUILD_DIR, projeto.Path() / "build");
    const fs::path pacote = fs::path(QUIRAVEL_TEST_BUILD_DIR) / "quiravel_1.0.0_amd64.deb";
    fs::remove(pacote);
    // What the package target builds, compiled first under a limit of its own.
    const TResultadoPrograma compilacao = ExecutarBloco("cmake --build build --target quiravel-cycle" +
                                                            std::string(QUIRAVEL_TEM_JANELA ? " quiravel" : "") + "\n",
                                                        projeto.Path().string(), kLimiteDaCompilacao);
    ASSERT_NE(compilacao.codigo, kCodigoDoLimite)
        << "compiling took longer than " << kLimiteDaCompilacao.count() << " min:\n"
        << compilacao.saida;
    ASSERT_EQ(compilacao.codigo, 0) << compilacao.saida << compilacao.erros;

    const TResultadoPrograma passo = ExecutarBloco(BlocoDoReadme("# the package, from the project's build"),
                                                   projeto.Path().string(), kLimiteDoEmpacotamento);

    ASSERT_EQ(passo.codigo, 0) << passo.saida << passo.erros;
    ASSERT_TRUE(fs::is_regular_file(pacote)) << passo.saida;
    const TResultadoPrograma conteudo = ExecutarPrograma({"dpkg-deb", "-c", pacote.string()});
    for (const char* programa : {"./opt/quiravel/quiravel-cycle", "./opt/quiravel/quiravel"})
        EXPECT_NE(conteudo.saida.find(std::string(programa) + "\n"), std::string::npos) << programa;
    // Everything the target would build: no test program, no benchmark, no test library.
    if (!fs::exists(fs::path(QUIRAVEL_TEST_BUILD_DIR) / "build.ninja")) return;
    const TResultadoPrograma entradas =
        ExecutarPrograma({"ninja", "-C", QUIRAVEL_TEST_BUILD_DIR, "-t", "inputs", "package"});
    ASSERT_EQ(entradas.codigo, 0) << entradas.erros;
    EXPECT_NE(entradas.saida.find("app/quiravel-cycle\n"), std::string::npos) << entradas.saida;
    std::istringstream linhas(entradas.saida);
    for (std::string linha; std::getline(linhas, linha);) {
        const std::string nome = Minusculas(fs::path(linha).filename().string());
        for (const char* deTeste : {"_tests", "test_support", "gtest", "bench", "autoridade_local", "asan"})
            EXPECT_EQ(nome.find(deTeste), std::string::npos) << linha;
    }
}

// The programs as the package unpacks them (their shared libraries, the schemas and the
// services table it ships), with the store's own Veldrix.ini and trust file beside them.
class PacoteDesempacotado : public LojaFixture {
protected:
    PacoteDesempacotado() {
        TPacoteDeb::DaCompilacao().Desempacotar(raiz.Path());
        programa = raiz.Path() / kPastaDoPrograma;
        fs::copy_file(program.Path() / "Veldrix.ini", programa / "Veldrix.ini");
        autoridade->InstalarConfianca(programa);
        // The double stands in for the authority at the addresses the package's table holds.
        autoridade->EscreverTabelaServicos(programa / "ZORiNFeServicos.ini");
        // The store names no schema folder: the monitor takes the package's.
        db.Execute("UPDATE PADRAO SET PASTASCHEMAS = NULL;\n");
    }

    TResultadoPrograma CicloDoPacote() {
        // The cycle holds the monitor's lock: one of the test's own, never the machine's.
        ::setenv("QUIRAVEL_LOCK_FOLDER", raiz.Path().c_str(), 1);
        return ExecutarPrograma({(programa / "quiravel-cycle").string(), "--program-folder", programa.string(),
                                 "--root-folder", root.Path().string()});
    }

    TempFolder raiz;
    fs::path programa;
};

TEST_F(PacoteDesempacotado, CicloSemJanelaAutorizaUmCupomNaAutoridadeLocal) {
    InserirCupomComXml(1, 101, "G");
    const TResultadoPrograma ciclo = CicloDoPacote();
    ASSERT_EQ(ciclo.codigo, 0) << ciclo.saida << ciclo.erros;
    EXPECT_EQ(Situacao(1), "E/-/-") << ciclo.saida;
    EXPECT_EQ(NotasNaAutoridade().size(), 1u);
    EXPECT_TRUE(fs::is_directory(programa / "NFCE_XML")) << "the kept documents beside the program";
}

}  // namespace
}  // namespace quiravel::test
