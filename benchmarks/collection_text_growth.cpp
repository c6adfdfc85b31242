// How the readers' work grows with their input, over texts that double in size: the kind of
// garbled or hostile text an authority's reply or a stored file may bring. Each row carries
// "x_rsa2048" (the time of one read divided by one bare RSA-2048 signature of the same run)
// and "x_rsa2048_por_MiB" (the same per MiB of input): linear work keeps the second figure
// flat from row to row, and the fitted complexity at the end of each family reads O(N).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "benchmarks/RsaPuro.h"
#include "collection/Leitor.h"

namespace {

using quiravel::bench::SegundosRsa2048;
using Relogio = std::chrono::steady_clock;

constexpr int kMenor = 1 << 15;
constexpr int kMaior = 1 << 20;

// Runs `ler` over a text of `bytes` bytes per iteration and reports the counters above.
template <class Ler>
void Medir(benchmark::State& state, std::size_t bytes, Ler&& ler) {
    const double rsa = SegundosRsa2048();
    double segundos = 0;
    for (auto _ : state) {
        const auto inicio = Relogio::now();
        ler();
        segundos += std::chrono::duration<double>(Relogio::now() - inicio).count();
    }
    const double porLeitura = segundos / static_cast<double>(state.iterations());
    state.counters["x_rsa2048"] = porLeitura / rsa;
    state.counters["x_rsa2048_por_MiB"] = porLeitura / rsa / (static_cast<double>(bytes) / (1 << 20));
    state.SetComplexityN(static_cast<benchmark::IterationCount>(bytes));
}

// A well-formed document whose comment holds nothing but "<": every "<" opens a run that
// ends only at the comment's end.
void BM_LeitorComentarioDeMenores(benchmark::State& state) {
    const auto tamanho = static_cast<std::size_t>(state.range(0));
    const std::string texto = "<a><!-- " + std::string(tamanho, '<') + " --><b>1</b><c x=\"2\"/></a>";
    Medir(state, texto.size(), [&] {
        zori::TLeitor leitor;
        leitor.Arquivo = texto;
        leitor.Grupo = texto;
        benchmark::DoNotOptimize(leitor.rCampo(zori::TpcnTipoCampo::tcInt, "b").Inteiro());
        benchmark::DoNotOptimize(leitor.rAtributo("x", "c"));
        benchmark::DoNotOptimize(leitor.rExtrai(1, "b"));
    });
}
BENCHMARK(BM_LeitorComentarioDeMenores)->RangeMultiplier(2)->Range(kMenor, kMaior)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// A text field made of "&" with no ";" anywhere.
void BM_LeitorTextoDeEComerciais(benchmark::State& state) {
    const auto tamanho = static_cast<std::size_t>(state.range(0));
    const std::string texto = "<x>" + std::string(tamanho, '&') + "</x>";
    Medir(state, texto.size(), [&] {
        zori::TLeitor leitor;
        leitor.Grupo = texto;
        benchmark::DoNotOptimize(leitor.rCampo(zori::TpcnTipoCampo::tcStr, "x").Texto());
    });
}
BENCHMARK(BM_LeitorTextoDeEComerciais)->RangeMultiplier(2)->Range(kMenor, kMaior)->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
