// The security layer against the local tax-authority double, as every service will use it:
// each HTTPS sender reaches the double with the company's certificate, trusting the double's
// authority through the "ICPBrasil.pem" bundle; the NFC-e of each signer built so far is
// authorised by it.
#include "platform/http/ServerTrust.h"
#include "security/DFeSSL.h"
#include "tests/support/AutoridadeLocal.h"
#include "tests/support/NfceFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>

namespace zori {
namespace {

using test::TAutoridadeLocal;
using test::TServico;

constexpr const char* kNsStatus = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4";
constexpr const char* kNsAutorizacao = "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4";

std::string Envelope(const std::string& ns, const std::string& mensagem) {
    return "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\">"
           "<soap12:Body><nfeDadosMsg xmlns=\"" +
           ns + "\">" + mensagem + "</nfeDadosMsg></soap12:Body></soap12:Envelope>";
}

std::string AgoraEmSaoPaulo() {
    const std::time_t agora = std::time(nullptr) - 3 * 3600;
    std::tm campos{};
    gmtime_r(&agora, &campos);
    char texto[40];
    std::strftime(texto, sizeof texto, "%Y-%m-%dT%H:%M:%S-03:00", &campos);
    return texto;
}

class SegurancaComAutoridade : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        autoridade_ = std::make_unique<TAutoridadeLocal>();
        pasta_ = std::make_unique<quiravel::test::TempFolder>();
        autoridade_->InstalarConfianca(pasta_->Path());
        http::TConfiancaServidor confianca;
        confianca.ArquivoCAs = pasta_->Path() / "ICPBrasil.pem";
        http::DefinirConfiancaServidor(confianca);
    }
    static void TearDownTestSuite() {
        http::DefinirConfiancaServidor({});
        autoridade_.reset();
        pasta_.reset();
    }

    static std::unique_ptr<TDFeSSL> Fachada(TSSLHttpLib sender, TSSLXmlSignLib assinador = TSSLXmlSignLib::xsLibXml2) {
        auto ssl = std::make_unique<TDFeSSL>();
        ssl->SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl->SetSSLXmlSignLib(assinador);
        ssl->SetDadosPFX(autoridade_->Certificado().pfx);
        ssl->SetSenha(autoridade_->Certificado().senha);
        ssl->SetSSLHttpLib(sender);
        ssl->SetUseCertificateHTTP(true);
        return ssl;
    }

    static inline std::unique_ptr<TAutoridadeLocal> autoridade_;
    static inline std::unique_ptr<quiravel::test::TempFolder> pasta_;
};

TEST_F(SegurancaComAutoridade, EverySenderGetsTheStatusAnswer) {
    const std::string status = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                               "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    for (TSSLHttpLib sender : {TSSLHttpLib::httpWinHttp, TSSLHttpLib::httpWinINet, TSSLHttpLib::httpOpenSSL,
                               TSSLHttpLib::httpIndy}) {
        const std::string resposta = Fachada(sender)->Enviar(Envelope(kNsStatus, status), autoridade_->Url(TServico::Status),
                                                             std::string(kNsStatus) + "/nfeStatusServicoNF");
        EXPECT_NE(resposta.find("<cStat>107</cStat><xMotivo>Serviço em Operação</xMotivo>"), std::string::npos)
            << EnumName(sender) << "\n" << resposta;
    }
}

TEST_F(SegurancaComAutoridade, EverySignersNfceIsAuthorised) {
    int numero = 900;
    for (TSSLXmlSignLib assinador : {TSSLXmlSignLib::xsLibXml2, TSSLXmlSignLib::xsXmlSec}) {
        test::TOpcoesNfce o;
        o.Numero = ++numero;
        o.Emissao = AgoraEmSaoPaulo();
        auto ssl = Fachada(TSSLHttpLib::httpOpenSSL, assinador);
        std::string nfe = ssl->Assinar(test::NfceDeTeste(o), "NFe", "infNFe");
        if (nfe.starts_with("<?xml")) nfe.erase(0, nfe.find("?>") + 2);
        const std::string lote = "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote>"
                                 "<indSinc>1</indSinc>" + nfe + "</enviNFe>";
        const std::string resposta = ssl->Enviar(Envelope(kNsAutorizacao, lote), autoridade_->Url(TServico::Autorizacao),
                                                 std::string(kNsAutorizacao) + "/nfeAutorizacaoLote");
        EXPECT_NE(resposta.find("<cStat>100</cStat>"), std::string::npos) << EnumName(assinador) << "\n" << resposta;
    }
}

}  // namespace
}  // namespace zori
