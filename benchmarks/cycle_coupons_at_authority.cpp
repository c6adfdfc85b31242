// A whole send cycle of the monitor over 100 pending coupons, against the local double of
// the tax authority on loopback and a store database of the local Firebird server: every
// coupon prepared, signed, validated, sent, authorised and written back. Five cycles are
// timed after an untimed one, and each figure below is the median over them of that
// cycle's own figure (the load of a shared machine comes and goes between cycles):
// - cupons_por_s: coupons per second of cycle;
// - x_rsa2048: the median cycle as a multiple of one bare RSA-2048 signature (the median of
//   at least 50 warm signatures timed in the same run), and cupom_x_rsa2048 per coupon;
// - per coupon, as shares of its time: parte_trocas, the exchanges with the authority as the
//   client sees them (transport and the double's work); parte_firebird, the time inside the
//   Firebird client's calls (wire and server included); parte_dupla, the double's own
//   handling time, and parte_cliente, all the rest (the client's own cost), when the
//   double's journal records its handling time;
// - firebird_x_rsa2048 and cliente_x_rsa2048: those costs per coupon in signatures, to set
//   beside the local path's own ratio; firebird_chamadas and firebird_idas_e_voltas: the
//   client calls and network round trips to the database per coupon; parte_disco,
//   disco_x_rsa2048 and disco_descargas: the share, the signatures and the number of the
//   waits for fsync per coupon (part of the client's cost); arquivos_x_rsa2048 and
//   arquivos_operacoes: the signatures spent creating, renaming and removing files, and how
//   many such calls, per coupon (part of the rest below); dupla_conexoes and
//   dupla_pedidos: the connections the double accepted and the requests it answered per
//   coupon;
// - blob_cpu_x_rsa2048: the CPU time of the cycle's thread inside the Firebird client's
//   calls that open, read and close a BLOB by its id, per coupon, in signatures (none when
//   every BLOB comes with its row);
// - local_x_rsa2048: the local path of the same coupon (load the stored text, sign, write
//   the QR code, validate against the schema) through the cycle's own component, the
//   median of runs timed after each cycle, in signatures;
// - resto_x_local: what is left of the client's cost per coupon once Firebird, the waits
//   for fsync and the local path are taken out, as a multiple of that local path. The local
//   path timed on its own runs warm, so it is no dearer than inside the cycle: the figure
//   leans high, never low. resto_sem_arquivos_x_local: the same less the file system's
//   work creating, renaming and removing the files (arquivos_x_rsa2048). On an ext4 without
//   a journal every new file first passes over the inodes removed in the last half minute
//   (this benchmark's own kept copies, and the files of a run that ended just before), so
//   that work there depends on what the machine removed lately.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ConfiguraNFCE.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "app/cupom/autoridade/AutoridadeNFCe.h"
#include "benchmarks/LojaDeBancada.h"
#include "benchmarks/RsaPuro.h"
#include "benchmarks/SondaDisco.h"
#include "benchmarks/SondaFirebird.h"
#include "collection/NotasFiscais.h"
#include "platform/database/Database.h"
#include "tests/support/AutoridadeLocal.h"
#include "tests/support/NfceFixture.h"
#include "tests/support/TestDatabase.h"
#include "webservices/ZORiNFeCompleto.h"

namespace {

using Relogio = std::chrono::steady_clock;

constexpr int kCupons = 100;
// Bare signatures timed after each cycle: the floor rests on warm signatures of the same
// run, however few cycles are timed.
constexpr int kAssinaturasPorCiclo = 20;
// Local paths of one coupon timed after each cycle.
constexpr int kCaminhosLocaisPorCiclo = 20;

// The seconds the double spent making its replies, from its journal, when the journal
// records them (the member is looked up at compile time, so this reads nothing from a
// journal that does not).
template <class Pedido>
std::optional<double> SegundosDaDupla(const std::vector<Pedido>& pedidos) {
    if constexpr (requires(const Pedido& p) { p.microssegundosServidor; }) {
        double segundos = 0;
        for (const Pedido& p : pedidos) segundos += static_cast<double>(p.microssegundosServidor) / 1e6;
        return segundos;
    } else {
        return std::nullopt;
    }
}

// The connections the requests came on, when the journal records them.
template <class Pedido>
double ConexoesDaDupla(const std::vector<Pedido>& pedidos) {
    if constexpr (requires(const Pedido& p) { p.conexao; }) {
        std::set<std::uint64_t> conexoes;
        for (const Pedido& p : pedidos) conexoes.insert(p.conexao);
        return static_cast<double>(conexoes.size());
    } else {
        return 0;
    }
}

// The default authority, with the time spent in its exchanges added up.
class TAutoridadeCronometrada : public quiravel::IAutoridadeNFCe {
public:
    explicit TAutoridadeCronometrada(std::unique_ptr<quiravel::IAutoridadeNFCe> Real) : real_(std::move(Real)) {}
    // Seconds spent in the exchanges so far.
    double Segundos = 0;

    template <class F>
    auto Medir(F&& f) {
        const auto inicio = Relogio::now();
        auto resultado = f();
        Segundos += std::chrono::duration<double>(Relogio::now() - inicio).count();
        return resultado;
    }
    quiravel::TRespostaEnvio Enviar(int Sequencial, const quiravel::TVenda& Venda) override {
        return Medir([&] { return real_->Enviar(Sequencial, Venda); });
    }
    quiravel::TRespostaConsulta Consultar(const std::string& Chave) override {
        return Medir([&] { return real_->Consultar(Chave); });
    }
    void AnexarProtocolo(const quiravel::TRespostaConsulta& Consulta) override { real_->AnexarProtocolo(Consulta); }
    quiravel::TRespostaEvento Cancelar(const quiravel::TPedidoCancelamento& Pedido) override {
        return Medir([&] { return real_->Cancelar(Pedido); });
    }
    quiravel::TRespostaInutilizacao Inutilizar(const quiravel::TPedidoInutilizacao& Pedido) override {
        return Medir([&] { return real_->Inutilizar(Pedido); });
    }

private:
    std::unique_ptr<quiravel::IAutoridadeNFCe> real_;
};

// What one timed cycle of kCupons coupons cost: seconds, and counts of calls and requests.
struct TCiclo {
    double segundos = 0;
    double firebird = 0;
    double chamadasFirebird = 0;
    double idasEVoltasFirebird = 0;
    double cpuBlob = 0;
    double trocas = 0;
    double disco = 0;
    double descargas = 0;
    double arquivos = 0;
    double operacoesArquivos = 0;
    double conexoesDupla = 0;
    double pedidosDupla = 0;
    std::optional<double> dupla;
};

double Mediana(std::vector<double> valores) {
    std::sort(valores.begin(), valores.end());
    const std::size_t meio = valores.size() / 2;
    return valores.size() % 2 == 1 ? valores[meio] : (valores[meio - 1] + valores[meio]) / 2;
}

zori::test::TOpcoesNfce Cupom(int numero) {
    zori::test::TOpcoesNfce o;
    o.Itens = 3;
    o.Numero = numero;
    o.CodigoNumerico = 10000000 + numero;
    o.TipoEmissao = 9;
    return o;
}

// The pending coupons, as the till stores them, in place of whatever rows were there:
// numbers `primeiro` on. Each cycle gets numbers of its own, as a till's coupons do, so no
// cycle saves its files over an earlier cycle's (which a till never does, and which would
// charge the benchmark for removing the files it replaces).
void CuponsPendentes(const quiravel::test::TestDatabase& db, int primeiro) {
    db.Execute("DELETE FROM NOTASENTRADASESAIDAS;\n");
    quiravel::test::TestConnection conexao(db);
    zori::db::TFDQuery comando(conexao.connection, conexao.read, conexao.write);
    comando.SQL =
        "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, DATA, DATAEMISSAO, MODELONOTAFISCAL, SERIENOTAFISCAL, "
        "NUMERONOTAFISCAL, STATUSNFE, TOTALGERALNOTA, XMLNFE, CHAVENFE) VALUES (:SEQUENCIAL, CURRENT_DATE, "
        "CURRENT_DATE, '65', '1', :NUMERO, 'G', 30, :XMLNFE, :CHAVENFE)";
    for (int i = 1; i <= kCupons; ++i) {
        const int numero = primeiro + i - 1;
        const zori::test::TOpcoesNfce o = Cupom(numero);
        comando.ParamByName("SEQUENCIAL").SetInteger(i);
        comando.ParamByName("NUMERO").SetInteger(numero);
        comando.ParamByName("XMLNFE").SetString(zori::test::NfceDeTeste(o));
        comando.ParamByName("CHAVENFE").SetString("NFe" + zori::test::ChaveNfceDeTeste(o));
        comando.ExecSQL();
    }
}

// The local path of a coupon as the cycle runs it, through the cycle's own component (set
// up by the cycle just run): load the stored text, sign (which writes the QR code) and
// validate.
void CaminhoLocal(zori::TZORiNFeCompleto& componente, const std::string& cupom) {
    zori::TNotasFiscais& notas = componente.NotasFiscais();
    notas.Clear();
    notas.LoadFromString(cupom);
    notas.Assinar();
    notas.Validar();
}

int Autorizados(const quiravel::test::TestDatabase& db) {
    quiravel::test::TestConnection conexao(db);
    zori::db::TFDQuery consulta(conexao.connection, conexao.read, conexao.write);
    consulta.SQL = "SELECT COUNT(*) FROM NOTASENTRADASESAIDAS WHERE STATUSNFE = 'E' AND PROTOCOLO IS NOT NULL";
    consulta.Open();
    return consulta.Fields(0).AsInteger();
}

void BM_CicloDeCemCupons(benchmark::State& state) {
    quiravel::bench::TLojaDeBancada loja;
    const quiravel::test::TestDatabase& db = loja.db;
    zori::test::TAutoridadeLocal& autoridade = loja.autoridade;
    quiravel::TDM& dm = *loja.dm;
    quiravel::TFrmQuiravel& form = *loja.form;
    auto cronometrada = std::make_unique<TAutoridadeCronometrada>(std::move(form.Autoridade));
    TAutoridadeCronometrada& trocas = *cronometrada;
    form.Autoridade = std::move(cronometrada);

    quiravel::bench::TRazaoRsa2048 razao(kAssinaturasPorCiclo);
    quiravel::bench::TRazaoRsa2048 local;
    const std::string cupomLocal = zori::test::NfceDeTeste(Cupom(1));
    const quiravel::bench::TTotaisFirebird& firebird = quiravel::bench::TotaisFirebird();
    const quiravel::bench::TTotaisDisco& disco = quiravel::bench::TotaisDisco();
    std::vector<TCiclo> ciclos;
    // One cycle untimed first: what the monitor does once per process (the trust store, the
    // schemas, the first connection to the authority) is not a cost per coupon.
    int primeiro = 1;
    CuponsPendentes(db, primeiro);
    dm.Timer1Timer();
    for (auto _ : state) {
        state.PauseTiming();
        autoridade.Zerar();
        primeiro += kCupons;
        CuponsPendentes(db, primeiro);
        trocas.Segundos = 0;
        const quiravel::bench::TTotaisFirebird firebirdAntes = firebird;
        const quiravel::bench::TTotaisDisco discoAntes = disco;
        state.ResumeTiming();
        TCiclo ciclo;
        ciclo.segundos = razao.Medir([&] { dm.Timer1Timer(); });
        state.SetIterationTime(ciclo.segundos);
        ciclo.firebird = firebird.Segundos - firebirdAntes.Segundos;
        ciclo.chamadasFirebird = static_cast<double>(firebird.Chamadas - firebirdAntes.Chamadas);
        ciclo.idasEVoltasFirebird = static_cast<double>(firebird.IdasEVoltas - firebirdAntes.IdasEVoltas);
        ciclo.cpuBlob = firebird.SegundosCpuBlob - firebirdAntes.SegundosCpuBlob;
        ciclo.trocas = trocas.Segundos;
        ciclo.disco = disco.Segundos - discoAntes.Segundos;
        ciclo.descargas = static_cast<double>(disco.Descargas - discoAntes.Descargas);
        ciclo.arquivos = disco.SegundosArquivos - discoAntes.SegundosArquivos;
        ciclo.operacoesArquivos = static_cast<double>(disco.OperacoesArquivos - discoAntes.OperacoesArquivos);
        const auto pedidos = autoridade.Pedidos();
        ciclo.conexoesDupla = ConexoesDaDupla(pedidos);
        ciclo.pedidosDupla = static_cast<double>(pedidos.size());
        ciclo.dupla = SegundosDaDupla(pedidos);
        ciclos.push_back(ciclo);
        const int autorizados = Autorizados(db);
        if (autorizados != kCupons) {
            state.SkipWithError(("only " + std::to_string(autorizados) + " coupons authorised").c_str());
            return;
        }
        for (int i = 0; i < kCaminhosLocaisPorCiclo; ++i) local.Medir([&] { CaminhoLocal(dm.NFCE, cupomLocal); });
    }
    if (ciclos.empty()) return;
    // Each figure is the median over the cycles of that cycle's own figure.
    const auto mediana = [&](auto figura) {
        std::vector<double> valores;
        for (const TCiclo& c : ciclos) valores.push_back(figura(c));
        return Mediana(std::move(valores));
    };
    const auto porCupom = [&](double TCiclo::*campo) {
        return razao.EmAssinaturas(mediana([&](const TCiclo& c) { return c.*campo; }) / kCupons);
    };
    const auto parte = [&](double TCiclo::*campo) {
        return mediana([&](const TCiclo& c) { return c.*campo / c.segundos; });
    };
    const auto contagem = [&](double TCiclo::*campo) {
        return mediana([&](const TCiclo& c) { return c.*campo; }) / kCupons;
    };
    state.counters["cupons_por_s"] = mediana([](const TCiclo& c) { return kCupons / c.segundos; });
    state.counters["x_rsa2048"] = razao.Razao();
    state.counters["cupom_x_rsa2048"] = porCupom(&TCiclo::segundos);
    state.counters["parte_trocas"] = parte(&TCiclo::trocas);
    state.counters["parte_firebird"] = parte(&TCiclo::firebird);
    state.counters["firebird_x_rsa2048"] = porCupom(&TCiclo::firebird);
    state.counters["firebird_chamadas"] = contagem(&TCiclo::chamadasFirebird);
    state.counters["firebird_idas_e_voltas"] = contagem(&TCiclo::idasEVoltasFirebird);
    state.counters["parte_disco"] = parte(&TCiclo::disco);
    state.counters["disco_x_rsa2048"] = porCupom(&TCiclo::disco);
    state.counters["disco_descargas"] = contagem(&TCiclo::descargas);
    state.counters["arquivos_x_rsa2048"] = porCupom(&TCiclo::arquivos);
    state.counters["arquivos_operacoes"] = contagem(&TCiclo::operacoesArquivos);
    state.counters["dupla_conexoes"] = contagem(&TCiclo::conexoesDupla);
    state.counters["dupla_pedidos"] = contagem(&TCiclo::pedidosDupla);
    state.counters["blob_cpu_x_rsa2048"] = porCupom(&TCiclo::cpuBlob);
    state.counters["local_x_rsa2048"] = local.Razao();
    if (std::all_of(ciclos.begin(), ciclos.end(), [](const TCiclo& c) { return c.dupla.has_value(); })) {
        const double segundosLocal = local.SegundosDoTrabalho();
        state.counters["parte_dupla"] = mediana([](const TCiclo& c) { return *c.dupla / c.segundos; });
        state.counters["parte_cliente"] = mediana([](const TCiclo& c) { return 1 - *c.dupla / c.segundos; });
        state.counters["cliente_x_rsa2048"] =
            razao.EmAssinaturas(mediana([](const TCiclo& c) { return c.segundos - *c.dupla; }) / kCupons);
        state.counters["resto_x_local"] = mediana([&](const TCiclo& c) {
            const double resto = (c.segundos - *c.dupla - c.firebird - c.disco) / kCupons - segundosLocal;
            return resto / segundosLocal;
        });
        state.counters["resto_sem_arquivos_x_local"] = mediana([&](const TCiclo& c) {
            const double resto = (c.segundos - *c.dupla - c.firebird - c.disco - c.arquivos) / kCupons - segundosLocal;
            return resto / segundosLocal;
        });
    }
}
BENCHMARK(BM_CicloDeCemCupons)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
