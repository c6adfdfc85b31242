// The cycle's certificate gate over the real component: the store's PFX bytes are loaded by
// the security layer the cycle configured, and its type and expiry decide whether coupons
// are worked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/HexText.h"
#include "tests/app/CycleFixture.h"
#include "tests/support/TestPki.h"

namespace quiravel::test {
namespace {

using zori::test::TOpcoesCertificado;

class RealCertificateGate : public CycleFixture {
protected:
    RealCertificateGate() {
        form->TransmitirCupom = [this] { ++trabalhados; };
        form->ConsultarCupom = [this] { ++trabalhados; };
        InserirCupom(1, "1", 10, "G");
    }

    // Stores the PFX and its password in the store's row, with the OpenSSL back end chosen
    // by the till's row.
    void GuardarCertificado(const std::string& pfx, const std::string& senha) {
        db.Execute("UPDATE PADRAO SET CERTIFICADOA1 = x'" + zori::BytesToHex(pfx) + "', SENHACERTIFICADO = '" +
                   senha + "';\n"
                   "UPDATE MSAUT SET CRYPTLIB_NFCE = 'cryopenssl';\n");
    }

    static TOpcoesCertificado Opcoes() {
        TOpcoesCertificado o = zori::test::OpcoesEmpresa();
        o.senha = "1234";
        return o;
    }

    void Ciclo() { dm->Timer1Timer(); }

    int trabalhados = 0;
};

TEST_F(RealCertificateGate, AValidA1FromTheStoresRowLetsTheCouponsBeWorked) {
    const auto cert = zori::test::Pki().Emitir(Opcoes());
    GuardarCertificado(cert.pfx, cert.senha);
    Ciclo();
    EXPECT_FALSE(view.Panel2Visible);
    EXPECT_EQ(trabalhados, 1);
    EXPECT_EQ(dm->NFCE.SSL().CertTipo(), zori::TSSLTipoCertificado::tpcA1);
}

TEST_F(RealCertificateGate, AnExpiredA1ShowsItsExpiryAndWorksNothing) {
    TOpcoesCertificado o = Opcoes();
    o.notBefore = "200101000000Z";
    o.notAfter = "230315120000Z";
    const auto cert = zori::test::Pki().Emitir(o);
    GuardarCertificado(cert.pfx, cert.senha);
    Ciclo();
    EXPECT_TRUE(view.Panel2Visible);
    EXPECT_EQ(view.Panel2Caption.rfind("Certificado vencido: ", 0), 0u) << view.Panel2Caption;
    EXPECT_NE(view.Panel2Caption.find("/03/2023"), std::string::npos) << view.Panel2Caption;
    EXPECT_EQ(trabalhados, 0);
}

TEST_F(RealCertificateGate, AWrongPasswordIsLoggedAndTheNextCycleStillRuns) {
    const auto cert = zori::test::Pki().Emitir(Opcoes());
    GuardarCertificado(cert.pfx, "errada");
    Ciclo();
    EXPECT_EQ(trabalhados, 0);
    EXPECT_NE(LogDoMes().find("Provavelmente a senha está errada"), std::string::npos) << LogDoMes();
    EXPECT_TRUE(dm->TimerContagemRegressiva.Enabled());

    // The store fixes the password: the next cycle loads the certificate and works.
    GuardarCertificado(cert.pfx, cert.senha);
    Ciclo();
    EXPECT_EQ(trabalhados, 1);
}

TEST_F(RealCertificateGate, NoCertificateAtAllIsLoggedAndWorksNothing) {
    db.Execute("UPDATE MSAUT SET CRYPTLIB_NFCE = 'cryopenssl';\n");
    Ciclo();
    EXPECT_EQ(trabalhados, 0);
    EXPECT_NE(LogDoMes().find("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados"), std::string::npos)
        << LogDoMes();
}

}  // namespace
}  // namespace quiravel::test
