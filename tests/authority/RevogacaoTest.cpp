// Certificates their authority has revoked, as the revocation list the double is given at
// start names them: a revoked transmitter is refused (284), a document signed with a
// revoked certificate too (294); the company's certificate, not in the list, is served.
#include "tests/authority/ClienteSoap.h"
#include "tests/authority/DocumentosTeste.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zori::test {
namespace {

using autoridade::Descricao;

constexpr const char* kSerialRevogado = "5E1F0042";

TEST(Revogacao, ARevokedTransmitterOrSignerIsRefusedAndTheCompanysIsServed) {
    TOpcoesCertificado opcoes = OpcoesEmpresa();
    opcoes.serialHex = kSerialRevogado;
    const TCertificadoTeste revogado = Pki().Emitir(opcoes);
    const quiravel::test::TempFolder pasta;
    const std::filesystem::path lista = pasta.Path() / "revogados.pem";
    std::ofstream(lista) << Pki().CrlPem({kSerialRevogado});
    TOpcoesAutoridade opcoesAutoridade;
    opcoesAutoridade.argumentos = {"--crl", lista.string()};
    const TAutoridadeLocal autoridade(opcoesAutoridade);
    const TClienteSoap cliente(autoridade);

    // The code of the reply, or of the document it answers for.
    const auto codigo = [&](TServico servico, const std::string& mensagem, const TCertificadoTeste& transmissor) {
        TEnvioSoap envio;
        envio.caminho = std::string(Descricao(servico).caminho);
        envio.corpo = Envelope(Descricao(servico).namespaceWsdl, mensagem);
        envio.certificadoPem = transmissor.certPem;
        envio.chavePem = transmissor.chavePem;
        const std::optional<std::string> ret = ResultadoDaResposta(cliente.Enviar(envio).corpo);
        if (!ret) return std::string("sem resultado");
        const std::vector<std::string> protocolos = Elementos(*ret, "protNFe");
        return Campo(protocolos.empty() ? *ret : protocolos.front(), "cStat");
    };
    const auto nfce = [](int numero, const TCertificadoTeste& assinante) {
        return EnviNFe({AssinarTeste(NfceDeTeste(NfceDeAgora(numero)), "infNFe", assinante)});
    };

    EXPECT_EQ(codigo(TServico::Status, ConsStatServ(), CertEmpresa()), "107");
    EXPECT_EQ(codigo(TServico::Status, ConsStatServ(), revogado), "284");
    EXPECT_EQ(codigo(TServico::Autorizacao, nfce(1, revogado), CertEmpresa()), "294");
    EXPECT_EQ(codigo(TServico::Autorizacao, nfce(2, CertEmpresa()), CertEmpresa()), "100");
}

}  // namespace
}  // namespace zori::test
