// Signing and validating a consumer invoice of 10 items with each XML signer, against a
// bare RSA-2048 signature measured in the same run. Each signer row carries the counter
// "x_rsa2048": its time per document divided by the time of one bare signature.
#include "security/DFeSSL.h"
#include "tests/security/NfceFixture.h"
#include "tests/security/TestPki.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

using Relogio = std::chrono::steady_clock;

const std::string& SignedInfoTipico() {
    static const std::string s(620, 'x');  // about the size of a canonical SignedInfo
    return s;
}

EVP_PKEY* ChaveRsa2048() {
    static EVP_PKEY* chave = [] {
        const std::string& pem = zori::test::CertEmpresa().chavePem;
        BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
        EVP_PKEY* k = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
        BIO_free(bio);
        if (k == nullptr) throw std::runtime_error("chave de teste");
        return k;
    }();
    return chave;
}

void AssinarRsaPuro() {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char assinatura[512];
    std::size_t tamanho = sizeof assinatura;
    if (EVP_DigestSignInit(ctx, nullptr, EVP_sha1(), nullptr, ChaveRsa2048()) != 1 ||
        EVP_DigestSign(ctx, assinatura, &tamanho, reinterpret_cast<const unsigned char*>(SignedInfoTipico().data()),
                       SignedInfoTipico().size()) != 1)
        throw std::runtime_error("assinatura RSA");
    EVP_MD_CTX_free(ctx);
    benchmark::DoNotOptimize(assinatura);
}

// Seconds of one bare RSA-2048 signature, measured once for the whole run.
double SegundosRsa2048() {
    static const double segundos = [] {
        constexpr int kVezes = 200;
        AssinarRsaPuro();
        const auto inicio = Relogio::now();
        for (int i = 0; i < kVezes; ++i) AssinarRsaPuro();
        return std::chrono::duration<double>(Relogio::now() - inicio).count() / kVezes;
    }();
    return segundos;
}

void BM_RSA2048_Pura(benchmark::State& state) {
    AssinarRsaPuro();  // the test PKI and its key are made outside the timed loop
    for (auto _ : state) AssinarRsaPuro();
}
BENCHMARK(BM_RSA2048_Pura)->Unit(benchmark::kMicrosecond);

void BM_AssinarEValidarNFCe10Itens(benchmark::State& state) {
    const auto lib = static_cast<zori::TSSLXmlSignLib>(state.range(0));
    state.SetLabel(std::string(zori::EnumName(lib)));
    zori::TDFeSSL ssl;
    ssl.SetSSLCryptLib(zori::TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(lib);
    ssl.SetDadosPFX(zori::test::CertEmpresa().pfx);
    ssl.SetSenha(zori::test::CertEmpresa().senha);
    ssl.CarregarCertificado();
    const std::string schema = std::string(QUIRAVEL_BENCH_SCHEMA_DIR) + "/nfe_v4.00.xsd";
    const std::string nfce = zori::test::NfceDeTeste(10);
    const double rsa = SegundosRsa2048();

    double segundos = 0;
    for (auto _ : state) {
        const auto inicio = Relogio::now();
        const std::string assinado = ssl.Assinar(nfce, "NFe", "infNFe");
        std::string msg;
        if (!ssl.Validar(assinado, schema, msg)) state.SkipWithError(msg.c_str());
        segundos += std::chrono::duration<double>(Relogio::now() - inicio).count();
    }
    if (state.iterations() > 0) state.counters["x_rsa2048"] = segundos / static_cast<double>(state.iterations()) / rsa;
}
BENCHMARK(BM_AssinarEValidarNFCe10Itens)
    ->Arg(static_cast<int>(zori::TSSLXmlSignLib::xsLibXml2))
    ->Arg(static_cast<int>(zori::TSSLXmlSignLib::xsXmlSec))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
