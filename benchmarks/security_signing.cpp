// Signing and validating a consumer invoice of 10 items with each XML signer, against a
// bare RSA-2048 signature measured beside it. Each signer row carries the counter
// "x_rsa2048": its median time per document divided by the median time of one bare
// signature taken after each document on the same CPU, on the CPU where that ratio is
// lowest (the thread takes the CPUs in turn; RsaPuro.h says why).
#include "benchmarks/RsaPuro.h"
#include "security/DFeSSL.h"
#include "tests/support/NfceFixture.h"
#include "tests/support/TestPki.h"

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

namespace {

using quiravel::bench::AssinarRsaPuro;
using quiravel::bench::TRazaoRsa2048;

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
    TRazaoRsa2048 razao(1, quiravel::bench::TColocacao::RodizioDeNucleos);

    for (auto _ : state) {
        std::string msg;
        bool valido = false;
        state.SetIterationTime(razao.Medir([&] {
            const std::string assinado = ssl.Assinar(nfce, "NFe", "infNFe");
            valido = ssl.Validar(assinado, schema, msg);
        }));
        if (!valido) {
            state.SkipWithError(msg.c_str());
            break;
        }
    }
    state.counters["x_rsa2048"] = razao.Razao();
}
BENCHMARK(BM_AssinarEValidarNFCe10Itens)
    ->Arg(static_cast<int>(zori::TSSLXmlSignLib::xsLibXml2))
    ->Arg(static_cast<int>(zori::TSSLXmlSignLib::xsXmlSec))
    ->UseManualTime()
    ->MinTime(quiravel::bench::kTempoDoRodizio)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
