// The database side of the per-coupon path of a send cycle against the local Firebird
// server (scripts/start-firebird): the snapshot, then for every coupon the fresh re-read by
// key, the result-code gate and the two counters. The coupon work itself is empty here, so
// what is measured is what the cycle adds around it. Reported beside the time: the Firebird
// client calls and network round trips per coupon.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/MonitorView.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "benchmarks/SondaFirebird.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDatabase.h"

namespace {

std::string CouponRows(int count) {
    std::string script;
    for (int i = 1; i <= count; ++i) {
        script +=
            "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, DATAEMISSAO, MODELONOTAFISCAL, SERIENOTAFISCAL, "
            "NUMERONOTAFISCAL, STATUSNFE, TOTALGERALNOTA, CSTAT, XMLNFE) VALUES (" +
            std::to_string(i) + ", CURRENT_DATE, '65', '1', " + std::to_string(i) + ", '" + (i % 5 == 0 ? "X" : "G") +
            "', 10, " + (i % 7 == 0 ? "539" : "NULL") + ", '" + std::string(4000, 'x') + "');\n";
    }
    return script;
}

void BM_CouponLoop(benchmark::State& state) {
    const int coupons = static_cast<int>(state.range(0));
    quiravel::test::TestDatabase db(CouponRows(coupons));
    quiravel::test::TempFolder program;
    std::ofstream(program.Path() / "Veldrix.ini")
        << "[Veldrix]\nServidor=" << db.Server().host << "\nCaminho=" << db.Path() << "\n";
    std::ofstream(program.Path() / "ConfCaixa.ini") << "[Caixa]\nIdCaixa=1\n";
    quiravel::TDMSettings settings;
    settings.ProgramFolder = program.Path();
    settings.RootFolder = program.Path();
    quiravel::TDM dm(settings);
    quiravel::TRecordingView view;
    quiravel::TFrmQuiravel form(dm, view);
    if (!dm.ConectarBanco()) {
        state.SkipWithError("cannot connect to the local Firebird server");
        return;
    }
    const quiravel::bench::TTotaisFirebird antes = quiravel::bench::TotaisFirebird();
    for (auto _ : state) form.EnviaNotasPendentes();
    const quiravel::bench::TTotaisFirebird depois = quiravel::bench::TotaisFirebird();
    dm.DesconectarBanco();
    state.SetItemsProcessed(state.iterations() * coupons);
    const double vezes = static_cast<double>(state.iterations()) * coupons;
    state.counters["chamadas"] = static_cast<double>(depois.Chamadas - antes.Chamadas) / vezes;
    state.counters["idas_e_voltas"] = static_cast<double>(depois.IdasEVoltas - antes.IdasEVoltas) / vezes;
}

BENCHMARK(BM_CouponLoop)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
