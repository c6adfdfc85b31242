// The whole local path of one coupon, per XML signer and for a 1-item and a 10-item NFC-e:
// load the stored coupon into the collection, generate, sign, write the QR code, generate
// again and validate against the schema. The path signs once, so each row carries the
// counter "x_rsa2048": its median time per coupon divided by the median time of one bare
// RSA-2048 signature taken after each coupon.
#include "benchmarks/RsaPuro.h"
#include "collection/NotasFiscais.h"
#include "component/ZORiNFe.h"
#include "tests/support/NfceFixture.h"
#include "tests/support/TestPki.h"

#include <benchmark/benchmark.h>

#include <filesystem>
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

void BM_CaminhoLocalDoCupom(benchmark::State& state) {
    const auto lib = static_cast<zori::TSSLXmlSignLib>(state.range(0));
    const int itens = static_cast<int>(state.range(1));
    state.SetLabel(std::string(zori::EnumName(lib)) + ", " + std::to_string(itens) + " item(s)");
    const std::string pasta = std::filesystem::temp_directory_path().string();
    zori::TZORiNFe componente;
    Configurar(componente, lib, pasta);
    zori::TNotasFiscais notas(componente);
    const std::string cupom = zori::test::NfceDeTeste(itens, true);
    TRazaoRsa2048 razao;

    for (auto _ : state) {
        std::string erro;
        state.SetIterationTime(razao.Medir([&] {
            notas.Clear();
            notas.LoadFromString(cupom);
            notas[0].NFe().signature.Clear();
            notas.Assinar();
            try {
                notas.Validar();
            } catch (const std::exception& e) {
                erro = e.what();
            }
        }));
        if (!erro.empty()) {
            state.SkipWithError(erro.c_str());
            break;
        }
    }
    state.counters["x_rsa2048"] = razao.Razao();
}
BENCHMARK(BM_CaminhoLocalDoCupom)
    ->ArgsProduct({{static_cast<int>(zori::TSSLXmlSignLib::xsLibXml2), static_cast<int>(zori::TSSLXmlSignLib::xsXmlSec),
                    static_cast<int>(zori::TSSLXmlSignLib::xsMsXml)},
                   {1, 10}})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
