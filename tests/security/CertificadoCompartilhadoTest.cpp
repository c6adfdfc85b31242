// The facade opens its PFX once and lends that one certificate to the cryptographic back
// end, the XML signer and the HTTPS sender: signing twice and sending with the same settings
// opens the file once, a new password opens it once more, and a new certificate between two
// sends is the one the server sees.
#include "platform/ZORiDFeException.h"
#include "platform/crypto/CertContext.h"
#include "security/DFeSSL.h"
#include "tests/security/LocalHttpsServer.h"
#include "tests/support/NfceFixture.h"
#include "tests/support/TestPki.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zori {
namespace {

using test::CertEmpresa;

struct TPilhaDoCertificado {
    TSSLXmlSignLib assinador;
    TSSLHttpLib sender;
};

// Each signer and each sender at least once.
const TPilhaDoCertificado kPilhas[] = {
    {TSSLXmlSignLib::xsLibXml2, TSSLHttpLib::httpWinHttp},
    {TSSLXmlSignLib::xsXmlSec, TSSLHttpLib::httpWinINet},
    {TSSLXmlSignLib::xsLibXml2, TSSLHttpLib::httpOpenSSL},
    {TSSLXmlSignLib::xsXmlSec, TSSLHttpLib::httpIndy},
};

class CertificadoCompartilhado : public ::testing::TestWithParam<TPilhaDoCertificado> {
protected:
    CertificadoCompartilhado() {
        ssl_.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl_.SetSSLXmlSignLib(GetParam().assinador);
        ssl_.SetSSLHttpLib(GetParam().sender);
        ssl_.SetDadosPFX(CertEmpresa().pfx);
        ssl_.SetSenha(CertEmpresa().senha);
        servidor_.Post("/ws", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<ok/>", "application/soap+xml");
        });
        servidor_.Iniciar();
    }

    std::string Assinar() { return ssl_.Assinar(test::NfceDeTeste(1), "NFe", "infNFe"); }
    std::string Enviar() { return ssl_.Enviar("<consStatServ/>", servidor_.Url("/ws"), "acao"); }
    // Common name of the client certificate the server saw on the last request.
    std::string UltimoCertificadoVisto() const { return servidor_.Pedidos().back().certificadoCliente; }

    test::ConfiancaDeTeste confianca_;
    test::THttpsLocal servidor_;
    TDFeSSL ssl_;
};

TEST_P(CertificadoCompartilhado, SigningTwiceAndSendingOpenTheFileOnceAndANewPasswordOnceMore) {
    const unsigned long antes = http::TCertContext::AberturasPFX();
    Assinar();
    Assinar();
    EXPECT_EQ(Enviar(), "<ok/>");
    EXPECT_EQ(http::TCertContext::AberturasPFX() - antes, 1u);

    // A wrong password is one attempt; the right one again is one more opening, shared as before.
    ssl_.SetSenha("errada");
    EXPECT_THROW(Assinar(), EZORiDFeException);
    EXPECT_EQ(http::TCertContext::AberturasPFX() - antes, 2u);
    ssl_.SetSenha(CertEmpresa().senha);
    EXPECT_EQ(Enviar(), "<ok/>");
    Assinar();
    EXPECT_EQ(http::TCertContext::AberturasPFX() - antes, 3u);

    // Reloading the certificate with unchanged settings opens nothing.
    ssl_.CarregarCertificado();
    Assinar();
    EXPECT_EQ(http::TCertContext::AberturasPFX() - antes, 3u);
}

TEST_P(CertificadoCompartilhado, ANewCertificateBetweenTwoSendsIsTheOneTheServerSees) {
    EXPECT_EQ(Enviar(), "<ok/>");
    EXPECT_EQ(UltimoCertificadoVisto(), std::string("EMPRESA TESTE LTDA:") + test::kCNPJTeste);

    test::TOpcoesCertificado opcoes = test::OpcoesEmpresa();
    opcoes.commonName = std::string("FILIAL TESTE LTDA:") + test::kCNPJTeste;
    opcoes.serialHex = "0F0F";
    opcoes.senha = "filial";
    const test::TCertificadoTeste filial = test::Pki().Emitir(opcoes);
    ssl_.SetDadosPFX(filial.pfx);
    ssl_.SetSenha(filial.senha);

    EXPECT_EQ(Enviar(), "<ok/>");
    EXPECT_EQ(UltimoCertificadoVisto(), opcoes.commonName);
    EXPECT_NE(ssl_.CertSubjectName().find("CN=" + opcoes.commonName), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(CadaAssinadorECadaSender, CertificadoCompartilhado, ::testing::ValuesIn(kPilhas),
                         [](const auto& info) {
                             return std::string(EnumName(info.param.assinador)) + "_" +
                                    std::string(EnumName(info.param.sender));
                         });

}  // namespace
}  // namespace zori
