// The whole local path of one coupon, per XML signer: load a stored 10-item NFC-e into the
// collection, generate, sign, write the QR code, generate again and validate against the
// schema. Each row carries the counter "x_2rsa2048": its time per coupon divided by the
// time of two bare RSA-2048 signatures measured in the same run (the target is at most 4).
#include "collection/NotasFiscais.h"
#include "component/ZORiNFe.h"
#include "tests/support/NfceFixture.h"
#include "benchmarks/RsaPuro.h"
#include "tests/support/TestPki.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using quiravel::bench::AssinarRsaPuro;
using quiravel::bench::SegundosRsa2048;

using Relogio = std::chrono::steady_clock;

void BM_DuasRSA2048(benchmark::State& state) {
    for (auto _ : state) {
        AssinarRsaPuro();
        AssinarRsaPuro();
    }
}
BENCHMARK(BM_DuasRSA2048)->Unit(benchmark::kMicrosecond);

void Configurar(zori::TZORiNFe& componente, zori::TSSLXmlSignLib assinador, const std::string& pasta) {
    auto& conf = componente.Configuracoes();
    conf.Geral().ModeloDF = zori::TpcnModeloDF::moNFCe;
    conf.Geral().VersaoDF = zori::TpcnVersaoDF::ve400;
    conf.Geral().SetIdCSC("000001");
    conf.Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF");
    conf.Geral().SetSSLCryptLib(zori::TSSLCryptLib::cryOpenSSL);
    conf.Geral().SetSSLXmlSignLib(assinador);
    conf.WebServices().SetUF("SP");
    conf.WebServices().Ambiente = zori::TpcnTipoAmbiente::taHomologacao;
    conf.Certificados().SetDadosPFX(zori::test::CertEmpresa().pfx);
    conf.Certificados().SetSenha(zori::test::CertEmpresa().senha);
    conf.Arquivos().SetPathSchemas(QUIRAVEL_BENCH_SCHEMA_DIR);
    conf.Arquivos().SetPathSalvar(pasta);
    conf.Arquivos().Salvar = false;
}

void BM_CaminhoLocalDoCupom10Itens(benchmark::State& state) {
    const auto lib = static_cast<zori::TSSLXmlSignLib>(state.range(0));
    state.SetLabel(std::string(zori::EnumName(lib)));
    const std::string pasta = std::filesystem::temp_directory_path().string();
    zori::TZORiNFe componente;
    Configurar(componente, lib, pasta);
    zori::TNotasFiscais notas(componente);
    const std::string cupom = zori::test::NfceDeTeste(10, true);
    const double piso = 2 * SegundosRsa2048();

    double segundos = 0;
    for (auto _ : state) {
        const auto inicio = Relogio::now();
        notas.Clear();
        notas.LoadFromString(cupom);
        notas[0].NFe().signature.Clear();
        notas.Assinar();
        try {
            notas.Validar();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        segundos += std::chrono::duration<double>(Relogio::now() - inicio).count();
    }
    if (state.iterations() > 0)
        state.counters["x_2rsa2048"] = segundos / static_cast<double>(state.iterations()) / piso;
}
BENCHMARK(BM_CaminhoLocalDoCupom10Itens)
    ->Arg(static_cast<int>(zori::TSSLXmlSignLib::xsLibXml2))
    ->Arg(static_cast<int>(zori::TSSLXmlSignLib::xsXmlSec))
    ->Unit(benchmark::kMicrosecond);

}  // namespace
