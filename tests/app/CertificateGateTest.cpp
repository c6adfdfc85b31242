// The cycle's certificate gate over the real component: the store's PFX bytes, or the
// certificate the till names in the store folder, are loaded by the security layer the cycle
// configured, and its type and expiry decide whether coupons are worked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/HexText.h"
#include "platform/windows/wincrypt/CertStore.h"
#include "platform/windows/wincrypt/CertStoreFolder.h"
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
        db.Execute("UPDATE PADRAO SET CERTIFICADOA1 = x'" + zori::BytesToHex(pfx) + "', SENHACERTIFICADO = '" + senha +
                   "';\n"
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

// When nothing can be sent the banner names why, and the counters under it are the store's
// as they stand, not the ones of a healthy window: every pending coupon, the one in error among
// them. Without its INI file the till is 0, which has neither the till's settings nor its
// coupons: that is said whatever else fails.
TEST_F(RealCertificateGate, TheBannerNamesWhyNothingIsSentAndTheCountersStayTrue) {
    const auto cert = zori::test::Pki().Emitir(Opcoes());
    InserirCupom(2, "1", 11, "G", "539");
    InserirCupom(3, "2", 12, "G", "NULL", "CURRENT_DATE - 6");  // another till's, pending for every till
    struct TCaso {
        const char* nome;
        std::string senha;
        bool comConfCaixa;
        std::string faixa;
        int trabalhados;
        std::string pendentes, comErro;
    };
    const std::string semConfCaixa = "Arquivo " + (root.Path() / "ConfCaixa.ini").string() + " não encontrado: caixa 0";
    for (const TCaso& caso : std::vector<TCaso>{
             {"a wrong password", "errada", true, "Certificado não carregado: senha errada", 0, "3", "1"},
             {"no /ConfCaixa.ini", cert.senha, false, semConfCaixa, 0, "1", "0"},
             {"both", "errada", false, semConfCaixa, 0, "1", "0"},
         }) {
        SCOPED_TRACE(caso.nome);
        GuardarCertificado(cert.pfx, caso.senha);
        if (caso.comConfCaixa)
            std::ofstream(root.Path() / "ConfCaixa.ini") << "[Caixa]\r\nIdCaixa=1\r\n";
        else
            std::filesystem::remove(root.Path() / "ConfCaixa.ini");
        view = TRecordingView();
        trabalhados = 0;
        Ciclo();
        EXPECT_EQ(trabalhados, caso.trabalhados);
        EXPECT_TRUE(view.Panel2Visible);
        EXPECT_EQ(view.Panel2Caption, caso.faixa);
        EXPECT_EQ(view.LblPendentes, "Cupons Pendentes: " + caso.pendentes);
        EXPECT_EQ(view.LblErro, "Cupons com Erro: " + caso.comErro);
        EXPECT_EQ(view.LblAmbiente, "Ambiente: Produção");
    }

    // Mended, the next cycle works and the banner says only that it works in homologation.
    GuardarCertificado(cert.pfx, cert.senha);
    std::ofstream(root.Path() / "ConfCaixa.ini") << "[Caixa]\r\nIdCaixa=1\r\n";
    std::ofstream(program.Path() / "Veldrix.ini", std::ios::app) << "NFCeHomologacao=1\r\n";
    trabalhados = 0;
    Ciclo();
    EXPECT_EQ(trabalhados, 2);
    EXPECT_EQ(Faixa(), TDM::kFaixaEmHomologacao);
    EXPECT_EQ(view.LblAmbiente, "Ambiente: Homologação");
}

TEST_F(RealCertificateGate, NoCertificateAtAllIsLoggedAndWorksNothing) {
    db.Execute("UPDATE MSAUT SET CRYPTLIB_NFCE = 'cryopenssl';\n");
    Ciclo();
    EXPECT_EQ(trabalhados, 0);
    EXPECT_NE(LogDoMes().find("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados"), std::string::npos)
        << LogDoMes();
    EXPECT_EQ(view.Panel2Caption, "Nenhum certificado configurado");
    EXPECT_TRUE(view.Panel2Visible);
}

// The till's defaults: with the back-end columns empty, the certificate named by the till's
// serial number comes from the store folder beside the program, and its type and expiry as
// the default back end reads them decide whether coupons are worked.
class DefaultBackEndGate : public RealCertificateGate {
protected:
    ~DefaultBackEndGate() override { zori::wincrypt::DefinirPastaDoRepositorio({}); }

    void InstalarNaStore(const std::string& nome, const zori::test::TCertificadoTeste& c, bool cartao) {
        zori::wincrypt::TEntradaRepositorio entrada;
        entrada.Senha = c.senha;
        if (cartao) {
            entrada.Chave.Hardware = true;
            entrada.Chave.Exportavel = false;
            entrada.Cartao = zori::wincrypt::TCartao{"4321", 3, false};
        }
        zori::wincrypt::DefinirPastaDoRepositorio(program.Path() / "certstore");
        zori::wincrypt::InstalarCertificado(zori::wincrypt::CERT_SYSTEM_STORE_CURRENT_USER, "My", nome, c.pfx, entrada);
        // The cycle itself points the store at the program's folder.
        zori::wincrypt::DefinirPastaDoRepositorio({});
    }

    static zori::test::TCertificadoTeste Emitir(const std::string& serie, const std::string& notAfter = {}) {
        TOpcoesCertificado o = Opcoes();
        o.serialHex = serie;
        if (!notAfter.empty()) {
            o.notBefore = "200101000000Z";
            o.notAfter = notAfter;
        }
        return zori::test::Pki().Emitir(o);
    }
};

TEST_F(DefaultBackEndGate, TheTillsSerialNumberNamesTheStoreCertificateThatOpensTheGate) {
    InstalarNaStore("valido", Emitir("5F01"), false);
    InstalarNaStore("vencido", Emitir("5F02", "230315120000Z"), false);
    InstalarNaStore("cartao", Emitir("5F03"), true);
    struct TCaso {
        const char* serieNaLinha;
        int trabalhados;
        std::string painel;  // empty: hidden
        std::string noLog;
    } casos[] = {
        {"5f 01", 1, "", ""},
        {"5F02", 0, "Certificado vencido: 15/03/2023", ""},
        {"5F03", 0, "Rotina de Envio desativada por não ser certificado A1", ""},
        {"0F0F", 0, "Certificado não encontrado", "Certificado Série: \"0F0F\", não encontrado!"},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.serieNaLinha);
        db.Execute(std::string("UPDATE MSAUT SET NFCECERTIFICADO = '") + caso.serieNaLinha +
                   "', NFCESENHACERTIFICADO = '1234';\n");
        view.Panel2Visible = false;
        trabalhados = 0;
        Ciclo();
        ASSERT_EQ(dm->NFCE.SSL().SSLCryptLib(), zori::TSSLCryptLib::cryCapicom);
        ASSERT_EQ(dm->NFCE.SSL().SSLXmlSignLib(), zori::TSSLXmlSignLib::xsMsXmlCapicom);
        EXPECT_EQ(trabalhados, caso.trabalhados);
        EXPECT_EQ(view.Panel2Visible, !caso.painel.empty());
        if (!caso.painel.empty()) {
            EXPECT_EQ(view.Panel2Caption, caso.painel);
        }
        if (!caso.noLog.empty()) {
            EXPECT_NE(LogDoMes().find(caso.noLog), std::string::npos) << LogDoMes();
        }
    }
}

}  // namespace
}  // namespace quiravel::test
