// Writing a consumer invoice of 1, 10 and 100 items: the writer's run as the document does it
// after signing (signature and QR code in the model). Counters: microseconds per document
// and per item.
//
// The text export beside it: the same invoice of 1 to 990 items (the layout's limit) written
// with its text form, against the XML alone in the same iteration. The ratio stays flat while
// the text grows with the document.
#include <benchmark/benchmark.h>

#include <chrono>

#include "tests/model/NFeWFixture.h"

namespace {

using zori::teste::TDocumento;

// The fixture's invoice with its second item repeated until there are `itens` items.
void PrepararDocumento(TDocumento& documento, int itens) {
    zori::teste::PreencherNFCe(documento.nfe);
    const zori::TDetCollectionItem modelo = documento.nfe.Det[1];
    documento.nfe.Det.Clear();
    for (int i = 1; i <= itens; ++i) {
        zori::TDetCollectionItem& item = documento.nfe.Det.New();
        item = modelo;
        item.Prod.nItem = i;
    }
    documento.escritor.IdCSRT = 1;
    documento.escritor.CSRT = "G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO";
    documento.Gerar();
    zori::teste::Assinar(documento.nfe);
    zori::teste::PreencherQrCode(documento.nfe);
}

void BM_GerarNFCe(benchmark::State& state) {
    const int itens = static_cast<int>(state.range(0));
    TDocumento documento;
    PrepararDocumento(documento, itens);
    double microssegundos = 0;
    for (auto _ : state) {
        const auto inicio = std::chrono::steady_clock::now();
        const bool semAlertas = documento.escritor.GerarXml();
        benchmark::DoNotOptimize(semAlertas);
        benchmark::DoNotOptimize(documento.escritor.Gerador.ArquivoFormatoXML.data());
        microssegundos += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio).count();
    }
    if (!documento.escritor.Gerador.ListaDeAlertas.empty()) state.SkipWithError("the document raised alerts");
    using C = benchmark::Counter;
    state.counters["us_por_documento"] = C(microssegundos, C::kAvgIterations);
    state.counters["us_por_item"] = C(microssegundos / itens, C::kAvgIterations);
    state.counters["bytes"] = static_cast<double>(documento.escritor.Gerador.ArquivoFormatoXML.size());
}
BENCHMARK(BM_GerarNFCe)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

double Microssegundos(TDocumento& documento, bool comTexto) {
    documento.escritor.Opcoes.GerarTXTSimultaneamente = comTexto;
    const auto inicio = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(documento.escritor.GerarXml());
    benchmark::DoNotOptimize(documento.escritor.Gerador.ArquivoFormatoTXT.data());
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - inicio).count();
}

void BM_GerarNFCeComTexto(benchmark::State& state) {
    const int itens = static_cast<int>(state.range(0));
    TDocumento documento;
    PrepararDocumento(documento, itens);
    double comTexto = 0;
    double soXml = 0;
    for (auto _ : state) {
        comTexto += Microssegundos(documento, true);
        soXml += Microssegundos(documento, false);
    }
    documento.escritor.Opcoes.GerarTXTSimultaneamente = true;
    documento.escritor.GerarXml();
    if (documento.escritor.Gerador.ArquivoFormatoTXT.empty()) state.SkipWithError("no text was written");
    using C = benchmark::Counter;
    state.counters["us_por_item"] = C(comTexto / itens, C::kAvgIterations);
    state.counters["razao_texto_sobre_xml"] = comTexto / soXml;
    state.counters["bytes_texto"] = static_cast<double>(documento.escritor.Gerador.ArquivoFormatoTXT.size());
}
BENCHMARK(BM_GerarNFCeComTexto)->Arg(1)->Arg(10)->Arg(100)->Arg(990)->Unit(benchmark::kMillisecond);

}  // namespace
