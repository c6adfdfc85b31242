// The double's program as the demonstration runs it: its command line, a PKI of its own
// made with --gerar-pki, and the services table it writes once it listens.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"
#include "tests/authority/server/pedidos/Assinaturas.h"
#include "tests/authority/server/xml/Donos.h"

#include <gtest/gtest.h>
#include <openssl/pkcs12.h>

#include <array>
#include <cstdio>

namespace zori::test {
namespace {

// Runs the double's executable in two ways. `Executar` starts it through the shell, waits for it
// to end and returns exit code and output, which suits help, errors and the making of a PKI.
// `TAutoridadeLocal` keeps it running as a server while a client talks to it. The second test
// chains both: the PKI folder the first run writes is the one the server then starts on.
struct TSaida {
    int codigo = -1;
    std::string texto;
};

// Runs the program with the arguments given; what it printed on either stream.
TSaida Executar(const std::string& argumentos) {
    // The line goes through a shell, so callers must quote values with spaces. Standard error is
    // joined to the output because `popen` reads only the latter.
    const std::string comando = std::string(QUIRAVEL_AUTORIDADE_LOCAL) + " " + argumentos + " 2>&1";
    FILE* processo = popen(comando.c_str(), "r");
    TSaida saida;
    std::array<char, 4096> bloco{};
    while (std::fgets(bloco.data(), static_cast<int>(bloco.size()), processo) != nullptr) saida.texto += bloco.data();
    const int estado = pclose(processo);
    // `pclose` returns a wait status, not the exit code. A program ended by a signal has no exit
    // code and is reported as -1.
    saida.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : -1;
    return saida;
}

TEST(Programa, ExplainsItsCommandLineAndRefusesAWrongOne) {
    const TSaida ajuda = Executar("--ajuda");
    EXPECT_EQ(ajuda.codigo, 0);
    EXPECT_TRUE(ajuda.texto.starts_with("Uso: autoridade_local")) << ajuda.texto;
    // In order: an option without its value, a port that is not a number, an unknown option, and a
    // PKI without the other options it needs.
    for (const char* errado : {"--porta", "--porta abc --schemas x --pki y", "--desconhecida", "--pki y"}) {
        const TSaida saida = Executar(errado);
        EXPECT_EQ(saida.codigo, 2) << errado;
        EXPECT_TRUE(saida.texto.starts_with("autoridade_local: ")) << errado << "\n" << saida.texto;
    }
}

TEST(Programa, RunsOnAPkiOfItsOwnAndWritesTheServicesTable) {
    quiravel::test::TempFolder pasta;
    const std::filesystem::path pki = pasta.Path() / "pki";
    const TSaida gerada = Executar("--gerar-pki '" + pki.string() +
                                   "' --titular 'FARMACIA DEMONSTRACAO LTDA:12345678000195' --senha-pfx demo");
    ASSERT_EQ(gerada.codigo, 0) << gerada.texto;

    // The holder's PFX opens with its password and names the CNPJ given.
    const std::string pfx = LerArquivo(pki / "cliente.pfx");
    // `d2i_PKCS12` moves the pointer it is given past what it read, so it gets a separate one.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pfx.data());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(pfx.size()));
    ASSERT_NE(p12, nullptr);
    EVP_PKEY* chave = nullptr;
    X509* certificado = nullptr;
    EXPECT_EQ(PKCS12_parse(p12, "demo", &chave, &certificado, nullptr), 1);
    PKCS12_free(p12);
    // Key and certificate go to their owners before the ASSERT, which leaves the test at once when
    // it fails.
    autoridade::TChavePublica donoChave(chave);
    autoridade::TX509 donoCertificado(certificado);
    ASSERT_NE(certificado, nullptr);
    // The CNPJ is the part after the colon in the holder's name given above.
    EXPECT_EQ(autoridade::CnpjDoCertificado(certificado), "12345678000195");

    const std::filesystem::path tabela = pasta.Path() / "ZORiNFeServicos.ini";
    TOpcoesAutoridade opcoes;
    opcoes.pki = pki;
    opcoes.senhaPfx = "demo";
    opcoes.argumentos = {"--tabela-base", std::string(QUIRAVEL_TEST_SOURCE_DIR) + "/resources/ZORiNFeServicos.ini",
                         "--tabela-saida", tabela.string(), "--nomes-soap"};
    const TAutoridadeLocal autoridade(opcoes);
    const std::optional<std::string> ret =
        ResultadoDaResposta(TClienteSoap(autoridade).Enviar(TServico::Status, ConsStatServ()).corpo);
    ASSERT_TRUE(ret);
    EXPECT_EQ(Campo(*ret, "cStat"), "107");
    const std::string texto = LerArquivo(tabela);
    // The port is known only once the double runs, so finding it here shows the table was written
    // for this very run.
    EXPECT_NE(texto.find("NfeStatusServico_4.00=https://127.0.0.1:" + std::to_string(autoridade.Porta()) +
                         "/ws/NFeStatusServico4.asmx"),
              std::string::npos);
    EXPECT_NE(texto.find("SoapAction=AutoridadeLocal_SoapAction"), std::string::npos);
}

}  // namespace
}  // namespace zori::test
