// The one opening of a PFX that the signers and the senders share: the cache opens the file
// again only for other bytes or another password, and a context without its key is never
// presented by a TLS client.
#include "platform/Exception.h"
#include "platform/crypto/CertContextCache.h"
#include "tests/support/MensagemDe.h"
#include "tests/support/TestPki.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <string>

namespace zori::http {
namespace {

const test::TCertificadoTeste& Outro() {
    static const test::TCertificadoTeste c = [] {
        test::TOpcoesCertificado o = test::OpcoesEmpresa();
        o.serialHex = "0D0E";
        o.senha = "outra";
        return test::Pki().Emitir(o);
    }();
    return c;
}

// The company's certificate alone, as DER bytes.
std::string DerDaEmpresa() {
    const std::string& pem = test::CertEmpresa().certPem;
    openssl::TBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    openssl::TX509 cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    unsigned char* der = nullptr;
    const int n = cert ? i2d_X509(cert.get(), &der) : 0;
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n > 0 ? n : 0));
    OPENSSL_free(der);
    return bytes;
}

TEST(CertContextCache, OpensAgainOnlyForOtherBytesOrAnotherPassword) {
    const test::TCertificadoTeste& empresa = test::CertEmpresa();
    TCertContextCache cache;
    std::string motivo;

    const unsigned long antes = TCertContext::AberturasPFX();
    const auto primeiro = cache.Obter(empresa.pfx, empresa.senha, motivo);
    ASSERT_TRUE(primeiro) << motivo;
    EXPECT_NE(primeiro->Chave(), nullptr);
    EXPECT_EQ(cache.Obter(empresa.pfx, empresa.senha, motivo), primeiro);
    EXPECT_EQ(TCertContext::AberturasPFX() - antes, 1u);

    // Another certificate, then the first one again: each is a new opening.
    const auto outro = cache.Obter(Outro().pfx, Outro().senha, motivo);
    ASSERT_TRUE(outro) << motivo;
    EXPECT_NE(outro, primeiro);
    const auto denovo = cache.Obter(empresa.pfx, empresa.senha, motivo);
    EXPECT_NE(denovo, primeiro);
    EXPECT_EQ(TCertContext::AberturasPFX() - antes, 3u);

    // A borrower keeps its context after the cache lets it go.
    cache.Esquecer();
    EXPECT_NE(denovo->Certificado(), nullptr);
    EXPECT_TRUE(cache.Obter(empresa.pfx, empresa.senha, motivo));
    EXPECT_EQ(TCertContext::AberturasPFX() - antes, 4u);
}

TEST(CertContextCache, AWrongPasswordGivesOpenSSLsReasonAndLeavesNothingHeld) {
    const test::TCertificadoTeste& empresa = test::CertEmpresa();
    TCertContextCache cache;
    std::string motivo;
    ASSERT_TRUE(cache.Obter(empresa.pfx, empresa.senha, motivo));

    EXPECT_FALSE(cache.Obter(empresa.pfx, "errada", motivo));
    EXPECT_NE(motivo.find("mac verify failure"), std::string::npos) << motivo;
    EXPECT_FALSE(cache.Obter("not a pfx", empresa.senha, motivo));
    EXPECT_FALSE(motivo.empty());

    // The right password after a failure opens the file again.
    const unsigned long antes = TCertContext::AberturasPFX();
    EXPECT_TRUE(cache.Obter(empresa.pfx, empresa.senha, motivo)) << motivo;
    EXPECT_TRUE(motivo.empty());
    EXPECT_EQ(TCertContext::AberturasPFX() - antes, 1u);
}

TEST(CertContext, ACertificateWithoutItsKeyIsNeverPresentedByAClient) {
    const auto publico = TCertContext::DoDER(DerDaEmpresa());
    ASSERT_TRUE(publico);
    EXPECT_NE(publico->Certificado(), nullptr);
    EXPECT_EQ(publico->Chave(), nullptr);
    EXPECT_FALSE(TCertContext::DoDER("not a certificate"));

    const auto mensagem = &test::MensagemDe<EZORiException>;
    EXPECT_EQ(mensagem([&] { TCertContext::ParaCliente(publico); }),
              "Certificado de cliente inválido\r\ncertificado ou chave ausente");
    EXPECT_EQ(mensagem([&] { TCertContext::ParaCliente(nullptr, "motivo do OpenSSL"); }),
              "Certificado de cliente inválido\r\nmotivo do OpenSSL");
    EXPECT_EQ(mensagem([&] {
                  TCertContext::DoPFX(test::CertEmpresa().pfx, "errada");
              }).rfind("Certificado de cliente inválido\r\n", 0),
              0u);
    EXPECT_TRUE(TCertContext::DoPFX(test::CertEmpresa().pfx, test::CertEmpresa().senha));
}

}  // namespace
}  // namespace zori::http
