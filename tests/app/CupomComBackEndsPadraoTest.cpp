// A till whose back-end columns are empty: the certificate named by its serial number comes
// from the store folder beside the program, and the default back ends (the certificate
// store's crypto, the XML signer over it, the WinHTTP sender) sign and send the coupon to the
// local double exactly as the OpenSSL road does.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows/wincrypt/CertStore.h"
#include "platform/windows/wincrypt/CertStoreFolder.h"
#include "tests/app/LojaFixture.h"
#include "tests/support/VerificadorXmlsec1.h"

namespace quiravel::test {
namespace {

class CupomComBackEndsPadrao : public LojaFixture {
protected:
    CupomComBackEndsPadrao() { CertificadoNoRepositorio(); }
    ~CupomComBackEndsPadrao() override { zori::wincrypt::DefinirPastaDoRepositorio({}); }
};

TEST_F(CupomComBackEndsPadrao, OneCycleAuthorisesTheCouponWithTheStoreCertificate) {
    InserirCupomComXml(1, 20, "G");

    Ciclo();

    ASSERT_EQ(dm->NFCE.SSL().SSLCryptLib(), zori::TSSLCryptLib::cryCapicom);
    ASSERT_EQ(dm->NFCE.SSL().SSLXmlSignLib(), zori::TSSLXmlSignLib::xsMsXmlCapicom);
    ASSERT_EQ(dm->NFCE.SSL().SSLHttpLib(), zori::TSSLHttpLib::httpWinHttp);
    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(Pedidos("autorizacao"), 1);

    const std::string chave = ColunaDoCupom(1, "CHAVENFE");
    const std::string protocolo = ColunaDoCupom(1, "PROTOCOLO");
    ASSERT_FALSE(protocolo.empty());
    const std::vector<std::string> notas = NotasNaAutoridade();
    ASSERT_EQ(notas.size(), 1u);
    EXPECT_NE(notas[0].find(chave.substr(3) + " " + protocolo + " 100"), std::string::npos) << notas[0];

    const std::string gravado = ColunaDoCupom(1, "XMLNFE");
    EXPECT_NE(gravado.find("<nfeProc"), std::string::npos);
    EXPECT_NE(gravado.find("Id=\"" + chave + "\""), std::string::npos);
    EXPECT_NE(gravado.find("<nProt>" + protocolo + "</nProt>"), std::string::npos);
    zori::test::TVerificadorXmlsec1 verificador;
    EXPECT_TRUE(verificador.Verifica(gravado)) << gravado;
}

}  // namespace
}  // namespace quiravel::test
