// The whole local path of one coupon, per XML signer and for a 1-item and a 10-item NFC-e
// (and with the libxml2 signer, the same coupons as another program writes them):
// load the stored coupon into the collection, generate, sign, write the QR code, generate
// again and validate against the schema. The path signs once, so each row carries the
// counter "x_rsa2048": its median time per coupon divided by the median time of one bare
// RSA-2048 signature taken after each coupon on the same CPU, on the CPU where that ratio
// is lowest (the thread takes the CPUs in turn; RsaPuro.h says why), and
// "x_rsa2048_todos_nucleos", the same ratio over all CPUs together.
#include "benchmarks/RsaPuro.h"
#include "collection/NotasFiscais.h"
#include "component/ZORiNFe.h"
#include "tests/support/NfceFixture.h"
#include "tests/support/TestPki.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <memory>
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

// Which coupon text the path loads.
enum TDocumento {
    // The project's own fixture (top-level groups on lines of their own).
    kProprio,
    // The same sale as another program writes it: an XML declaration, every element on its
    // own line indented by depth, the root declaring the schema-instance namespace beside
    // the default one, and the key before the version on infNFe.
    kDeOutroPrograma,
};

std::string CupomDeOutroPrograma(int itens) {
    const std::string proprio = zori::test::NfceDeTeste(itens);
    const std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(proprio.data(), static_cast<int>(proprio.size()), nullptr, nullptr, XML_PARSE_NONET), xmlFreeDoc);
    if (!doc) throw std::runtime_error("the project's coupon did not parse");
    xmlNode* raiz = xmlDocGetRootElement(doc.get());
    xmlNewNs(raiz, BAD_CAST "http://www.w3.org/2001/XMLSchema-instance", BAD_CAST "xsi");
    xmlNode* infNFe = xmlFirstElementChild(raiz);
    xmlUnsetProp(infNFe, BAD_CAST "versao");
    xmlSetProp(infNFe, BAD_CAST "versao", BAD_CAST "4.00");
    xmlChar* texto = nullptr;
    int tamanho = 0;
    xmlDocDumpFormatMemoryEnc(doc.get(), &texto, &tamanho, "UTF-8", 1);
    const std::string outro(reinterpret_cast<const char*>(texto), static_cast<std::size_t>(tamanho));
    xmlFree(texto);
    return outro;
}

void BM_CaminhoLocalDoCupom(benchmark::State& state) {
    const auto lib = static_cast<zori::TSSLXmlSignLib>(state.range(0));
    const int itens = static_cast<int>(state.range(1));
    const auto documento = static_cast<TDocumento>(state.range(2));
    state.SetLabel(std::string(zori::EnumName(lib)) + ", " + std::to_string(itens) + " item(s)" +
                   (documento == kDeOutroPrograma ? ", de outro programa" : ""));
    const std::string pasta = std::filesystem::temp_directory_path().string();
    zori::TZORiNFe componente;
    Configurar(componente, lib, pasta);
    zori::TNotasFiscais notas(componente);
    const std::string cupom =
        documento == kDeOutroPrograma ? CupomDeOutroPrograma(itens) : zori::test::NfceDeTeste(itens, true);
    TRazaoRsa2048 razao(1, quiravel::bench::TColocacao::RodizioDeNucleos);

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
    state.counters["x_rsa2048_todos_nucleos"] = razao.RazaoDeTodas();
}
BENCHMARK(BM_CaminhoLocalDoCupom)
    ->ArgsProduct({{static_cast<int>(zori::TSSLXmlSignLib::xsLibXml2), static_cast<int>(zori::TSSLXmlSignLib::xsXmlSec),
                    static_cast<int>(zori::TSSLXmlSignLib::xsMsXml)},
                   {1, 10},
                   {kProprio}})
    ->UseManualTime()
    ->MinTime(quiravel::bench::kTempoDoRodizio)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaminhoLocalDoCupom)
    ->ArgsProduct({{static_cast<int>(zori::TSSLXmlSignLib::xsLibXml2)}, {1, 10}, {kDeOutroPrograma}})
    ->UseManualTime()
    ->MinTime(quiravel::bench::kTempoDoRodizio)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
