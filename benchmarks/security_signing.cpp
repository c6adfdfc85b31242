// Signing and validating a consumer invoice of 10 items with each XML signer, against a
// bare RSA-2048 signature measured in the same run. Each signer row carries the counter
// "x_rsa2048": its time per document divided by the time of one bare signature.
#include "security/DFeSSL.h"
#include "tests/support/NfceFixture.h"
#include "benchmarks/RsaPuro.h"
#include "tests/support/TestPki.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace {

using quiravel::bench::AssinarRsaPuro;
using quiravel::bench::SegundosRsa2048;

using Relogio = std::chrono::steady_clock;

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
