// The raw-envelope service: a message of the caller's, to the caller's address, through the
// common exchange; any answer with a body is success and nothing is saved.
#include <gtest/gtest.h>

#include "tests/webservices/ServicosComAutoridade.h"
#include "webservices/servicos/NFeEnvioWebService.h"

namespace zori {
namespace {

using test::ErroDe;
using test::ServicosComAutoridade;
using test::TServico;

// Used both as the namespace of nfeDadosMsg and as the stem of the transmitted action, which adds
// the operation after a slash.
constexpr std::string_view kNsStatus = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";

std::string ConsStatServ(int tpAmb) {
    return "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>" +
           std::to_string(tpAmb) + "</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
}

class NFeEnvioWebServiceComAutoridade : public ServicosComAutoridade {
protected:
    // XMLEnvio is left unset here, so a test has to fill it before Executar.
    NFeEnvioWebServiceComAutoridade() {
        envio.URLEnvio = autoridade_->Url(TServico::Status);
        envio.SetSoapAction(kNsStatus);
        envio.SoapActionEnvio = std::string(kNsStatus) + "/nfeStatusServicoNF";
    }
    TNFeEnvioWebService envio{c.nfe};
};

TEST_F(NFeEnvioWebServiceComAutoridade, TheMessageGoesAsItIsAndAnyAnswerIsSuccess) {
    std::vector<TStatusZORiNFe> estados;
    c.nfe.OnStatusChange = [&] { estados.push_back(c.nfe.Status()); };
    envio.XMLEnvio = ConsStatServ(2);
    ASSERT_TRUE(envio.Executar());
    EXPECT_EQ(envio.Versao(), "4.00");
    EXPECT_TRUE(envio.RetWS().starts_with("<nfeResultMsg")) << envio.RetWS();
    EXPECT_NE(envio.RetWS().find("<cStat>107</cStat>"), std::string::npos);
    EXPECT_NE(envio.RetornoWS().find("Envelope"), std::string::npos);
    // The message must sit in the body byte for byte, neither escaped nor rewritten, directly
    // under nfeDadosMsg in the namespace given to SetSoapAction.
    EXPECT_NE(envio.EnvelopeSoap().find("<soap12:Body><nfeDadosMsg xmlns=\"" + std::string(kNsStatus) + "\">" +
                                        ConsStatServ(2) + "</nfeDadosMsg>"),
              std::string::npos);
    EXPECT_EQ(envio.EnvelopeSoap().find("Header"), std::string::npos);
    // Compared before the second Executar, because the handler stays installed and would append
    // further changes to the same vector.
    EXPECT_EQ(estados, (std::vector{TStatusZORiNFe::stEnvioWebService, TStatusZORiNFe::stIdle}));

    // A rejection is still an answer.
    envio.XMLEnvio = ConsStatServ(1);
    // tpAmb 1 instead of 2 draws rejection 252, yet Executar returns true: a caller learns the
    // outcome only by reading cStat out of RetWS.
    EXPECT_TRUE(envio.Executar());
    EXPECT_NE(envio.RetWS().find("<cStat>252</cStat>"), std::string::npos) << envio.RetWS();
    EXPECT_TRUE(c.Salvos().empty());
}

TEST_F(NFeEnvioWebServiceComAutoridade, AFailedSendIsReportedWithTheNamespace) {
    envio.XMLEnvio = ConsStatServ(2);
    autoridade_->Injetar({.servico = TServico::Status, .tipo = test::TTipoFalha::Http503});
    const std::string erro = ErroDe([&] { envio.Executar(); });
    // Only the namespace is named: the line break follows it at once, so the full action with
    // /nfeStatusServicoNF would not match.
    EXPECT_TRUE(
        erro.starts_with("WebService: " + std::string(kNsStatus) + "\r\n- Inativo ou Inoperante tente novamente.\r\n"))
        << erro;
    autoridade_->Injetar({.servico = TServico::Status, .tipo = test::TTipoFalha::Vazio});
    EXPECT_NE(ErroDe([&] { envio.Executar(); }).find("Erro ao obter resposta do webservice."), std::string::npos);
}

// What the transmit handler was given.
struct TEnviado {
    std::string dados, acao;
};

TEST(NFeEnvioWebService, AddressActionAndHeaderComeFromTheCaller) {
    test::TComponenteDeTeste c;
    TEnviado enviado;
    // Stands in for the network exchange: what is put in Resposta is handled as the answer, so
    // nothing has to listen at the address used below.
    c.nfe.OnTransmit = [&](const std::string& Dados, const std::string&, const std::string& SoapAction,
                           const std::string&, std::string& Resposta, int&, int&) {
        enviado = {Dados, SoapAction};
        Resposta =
            "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\"><env:Body><r>ok</r>"
            "</env:Body></env:Envelope>";
    };
    TNFeEnvioWebService envio(c.nfe);
    // Address and namespace are both missing here and the address is reported first; the missing
    // namespace shows once the address is set.
    EXPECT_EQ(ErroDe([&] { envio.Executar(); }), "URL não definida para: TNFeEnvioWebService");
    envio.URLEnvio = "https://127.0.0.1:1/ws/Qualquer.asmx";
    EXPECT_EQ(ErroDe([&] { envio.Executar(); }), "Servico não definido para: TNFeEnvioWebService");

    // Layouts before 4.00 send the header, whose version is the message's.
    c.nfe.Configuracoes().Geral().VersaoDF = TpcnVersaoDF::ve310;
    // The root says 2.01, its child 9 and the configuration 3.10; finding 2.01 in the header
    // proves that the root's attribute is the one read.
    envio.XMLEnvio = "<pedido versao=\"2.01\"><x versao=\"9\"/></pedido>";
    envio.SetSoapAction("urn:servico/op");
    ASSERT_TRUE(envio.Executar());
    EXPECT_EQ(envio.RetWS(), "<r>ok</r>");
    EXPECT_NE(enviado.dados.find("<nfeCabecMsg xmlns=\"urn:servico/op\"><cUF>35</cUF><versaoDados>2.01</versaoDados>"),
              std::string::npos)
        << enviado.dados;
    // With SoapActionEnvio empty, the value given to SetSoapAction doubles as the transmitted
    // action.
    EXPECT_EQ(enviado.acao, "urn:servico/op");

    // An explicit action changes only what is transmitted; the body keeps the namespace from
    // SetSoapAction.
    envio.SoapActionEnvio = "urn:servico/outra";
    ASSERT_TRUE(envio.Executar());
    EXPECT_NE(enviado.dados.find("<nfeDadosMsg xmlns=\"urn:servico/op\">"), std::string::npos);
    EXPECT_EQ(enviado.acao, "urn:servico/outra");

    envio.XMLEnvio = "<pedido/>";
    // An asterisk is written as the namespace but not sent as an action, which goes out empty. A
    // message without versao likewise gives an empty versaoDados, not the configured version.
    envio.SetSoapAction("*");
    envio.SoapActionEnvio.clear();
    // The second round shows that a run leaves nothing behind that alters the next one.
    for (int vez = 0; vez < 2; ++vez) {
        ASSERT_TRUE(envio.Executar());
        EXPECT_NE(enviado.dados.find("<versaoDados></versaoDados>"), std::string::npos);
        EXPECT_NE(enviado.dados.find("<nfeDadosMsg xmlns=\"*\"><pedido/>"), std::string::npos);
        EXPECT_EQ(enviado.acao, "");
    }
    EXPECT_TRUE(c.Salvos().empty());
}

}  // namespace
}  // namespace zori
