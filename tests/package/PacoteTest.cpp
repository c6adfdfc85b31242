// The Debian package a till installs: what it depends on, what it holds and with which
// owners and modes, what its maintainer scripts do, and that the programs it unpacks run a
// cycle against the local authority.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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
             {pasta + "/Veldrix.ini.exemplo", "-rw-r--r--"},
             {pasta + "/XSD404", "drwxr-xr-x"},
             {pasta + "/XSD404/nfe_v4.00.xsd", "-rw-r--r--"},
             {"etc/xdg/autostart/quiravel.desktop", "-rw-r--r--"},
             {"usr/share/doc/quiravel/copyright", "-rw-r--r--"},
         }) {
        const TEntradaPacote* e = Entrada(entradas, esperada.nome);
        ASSERT_NE(e, nullptr) << esperada.nome << " is not in the package";
        EXPECT_EQ(e->modo, esperada.modo) << esperada.nome;
    }
    for (const TEntradaPacote& e : entradas) {
        SCOPED_TRACE(e.nome);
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
    EXPECT_NE(postinst.find("addgroup --system quiravel"), std::string::npos) << postinst;
    EXPECT_NE(postinst.find("dpkg-statoverride --update --add root quiravel 1775 /opt/quiravel"), std::string::npos)
        << postinst;
    TempFolder pasta;
    std::ofstream(pasta.Path() / "postinst") << postinst;
    EXPECT_EQ(ExecutarPrograma({"sh", "-n", (pasta.Path() / "postinst").string()}).codigo, 0) << "syntax";

    TempFolder raiz;
    TPacoteDeb::DaCompilacao().Desempacotar(raiz.Path());
    const zori::TIniFile entrada(raiz.Path() / "etc/xdg/autostart/quiravel.desktop");
    EXPECT_EQ(entrada.ReadString("Desktop Entry", "Exec", ""), "/opt/quiravel/quiravel");
    EXPECT_EQ(entrada.ReadString("Desktop Entry", "Type", ""), "Application");
}

// The one file the package ships that a technician edits is a conffile, and the copyright
// file is where Debian keeps it.
TEST(Pacote, OAutostartEhUmConffile) {
    const auto controle = TPacoteDeb::DaCompilacao().Controle();
    ASSERT_TRUE(controle.count("conffiles"));
    EXPECT_EQ(controle.at("conffiles"), "/etc/xdg/autostart/quiravel.desktop\n");
}

// dpkg of the same package over a technician's edits, for real in a throwaway root: the
// autostart entry the technician hid and the services table the technician wrote stay.
TEST(Pacote, UmaReinstalacaoGuardaOQueOTecnicoEditou) {
    TempFolder pasta;
    TRaizDescartavel raiz(pasta.Path() / "raiz", TPacoteDeb::DaCompilacao().Arquivo());
    if (const std::string motivo = raiz.PorQueNaoPodeRodar(); !motivo.empty()) GTEST_SKIP() << motivo;
    const std::string tabela = "[NFCe_SP_H]\nNFeAutorizacao_4.00=https://sefaz.exemplo/autorizacao\n";

    const TResultadoPrograma instalacao = raiz.Executar(
        "chroot \"$R\" dpkg --force-depends -i /tmp/pacote.deb\n"
        "echo Hidden=true >> \"$R/etc/xdg/autostart/quiravel.desktop\"\n"
        "printf '" +
        tabela +
        "' > \"$R/opt/quiravel/ZORiNFeServicos.ini\"\n"
        "chroot \"$R\" dpkg --force-depends -i /tmp/pacote.deb\n");

    ASSERT_EQ(instalacao.codigo, 0) << instalacao.saida << instalacao.erros;
    const fs::path r = raiz.Pasta();
    const std::string autostart = LerArquivo(r / "etc/xdg/autostart/quiravel.desktop");
    EXPECT_NE(autostart.find("Exec=/opt/quiravel/quiravel"), std::string::npos) << autostart;
    EXPECT_TRUE(autostart.ends_with("Hidden=true\n")) << autostart;
    EXPECT_EQ(LerArquivo(r / "opt/quiravel/ZORiNFeServicos.ini"), tabela);
    // The maintainer scripts ran: the group and the program folder's owner and mode.
    EXPECT_NE(LerArquivo(r / "etc/group").find("\nquiravel:x:"), std::string::npos) << LerArquivo(r / "etc/group");
    EXPECT_EQ(LerArquivo(r / "var/lib/dpkg/statoverride"), "root quiravel 1775 /opt/quiravel\n");
}

// The README's step, as written, in the project's folder: it builds what it packs. Here the
// project's build is the test build (a build of the demonstration holds only the headless
// cycle and the double; the package target builds every target before it packs).
TEST(Pacote, OPassoDoReadmeFazOPacote) {
    TempFolder projeto;
    fs::create_directory_symlink(QUIRAVEL_TEST_BUILD_DIR, projeto.Path() / "build");
    const fs::path pacote = fs::path(QUIRAVEL_TEST_BUILD_DIR) / "quiravel_1.0.0_amd64.deb";
    fs::remove(pacote);

    const TResultadoPrograma passo =
        ExecutarBloco(BlocoDoReadme("# the package, from the project's build"), projeto.Path().string());

    ASSERT_EQ(passo.codigo, 0) << passo.saida << passo.erros;
    ASSERT_TRUE(fs::is_regular_file(pacote)) << passo.saida;
    const TResultadoPrograma conteudo = ExecutarPrograma({"dpkg-deb", "-c", pacote.string()});
    for (const char* programa : {"./opt/quiravel/quiravel-cycle", "./opt/quiravel/quiravel"})
        EXPECT_NE(conteudo.saida.find(std::string(programa) + "\n"), std::string::npos) << programa;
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
