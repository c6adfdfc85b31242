// A whole send cycle of the monitor over 100 pending coupons, against the local double of
// the tax authority on loopback and a store database of the local Firebird server: every
// coupon prepared, signed, validated, sent, authorised and written back. Reported:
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
//   waits for fsync per coupon (part of the client's cost); dupla_conexoes and
//   dupla_pedidos: the connections the double accepted and the requests it answered per
//   coupon.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/ConfiguraNFCE.h"
#include "app/MonitorView.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "app/cupom/AutoridadeNFCe.h"
#include "benchmarks/RsaPuro.h"
#include "benchmarks/SondaDisco.h"
#include "benchmarks/SondaFirebird.h"
#include "platform/HexText.h"
#include "platform/database/Database.h"
#include "tests/support/AutoridadeLocal.h"
#include "tests/support/NfceFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestDatabase.h"

namespace {

using Relogio = std::chrono::steady_clock;

constexpr int kCupons = 100;
// Bare signatures timed after each cycle: the floor rests on warm signatures of the same
// run, however few cycles are timed.
constexpr int kAssinaturasPorCiclo = 20;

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
    quiravel::TRespostaEnvio Enviar(int Sequencial) override {
        return Medir([&] { return real_->Enviar(Sequencial); });
    }
    quiravel::TRespostaConsulta Consultar(const std::string& Chave) override {
        return Medir([&] { return real_->Consultar(Chave); });
    }
    quiravel::TRespostaEvento Cancelar(const quiravel::TPedidoCancelamento& Pedido) override {
        return Medir([&] { return real_->Cancelar(Pedido); });
    }
    quiravel::TRespostaInutilizacao Inutilizar(const quiravel::TPedidoInutilizacao& Pedido) override {
        return Medir([&] { return real_->Inutilizar(Pedido); });
    }

private:
    std::unique_ptr<quiravel::IAutoridadeNFCe> real_;
};

zori::test::TOpcoesNfce Cupom(int numero) {
    zori::test::TOpcoesNfce o;
    o.Itens = 3;
    o.Numero = numero;
    o.CodigoNumerico = 10000000 + numero;
    o.TipoEmissao = 9;
    return o;
}

// The pending coupons, as the till stores them, in place of whatever rows were there.
void CuponsPendentes(const quiravel::test::TestDatabase& db) {
    db.Execute("DELETE FROM NOTASENTRADASESAIDAS;\n");
    zori::db::TFDConnection conexao;
    db.Configure(conexao);
    conexao.Open();
    zori::db::TFDTransaction leitura(conexao, true);
    zori::db::TFDTransaction escrita(conexao, false);
    zori::db::TFDQuery comando(conexao, leitura, escrita);
    comando.SQL =
        "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, DATA, DATAEMISSAO, MODELONOTAFISCAL, SERIENOTAFISCAL, "
        "NUMERONOTAFISCAL, STATUSNFE, TOTALGERALNOTA, XMLNFE, CHAVENFE) VALUES (:SEQUENCIAL, CURRENT_DATE, "
        "CURRENT_DATE, '65', '1', :NUMERO, 'G', 30, :XMLNFE, :CHAVENFE)";
    for (int i = 1; i <= kCupons; ++i) {
        const zori::test::TOpcoesNfce o = Cupom(i);
        comando.ParamByName("SEQUENCIAL").SetInteger(i);
        comando.ParamByName("NUMERO").SetInteger(i);
        comando.ParamByName("XMLNFE").SetString(zori::test::NfceDeTeste(o));
        comando.ParamByName("CHAVENFE").SetString("NFe" + zori::test::ChaveNfceDeTeste(o));
        comando.ExecSQL();
    }
}

int Autorizados(const quiravel::test::TestDatabase& db) {
    zori::db::TFDConnection conexao;
    db.Configure(conexao);
    conexao.Open();
    zori::db::TFDTransaction leitura(conexao, true);
    zori::db::TFDTransaction escrita(conexao, false);
    zori::db::TFDQuery consulta(conexao, leitura, escrita);
    consulta.SQL = "SELECT COUNT(*) FROM NOTASENTRADASESAIDAS WHERE STATUSNFE = 'E' AND PROTOCOLO IS NOT NULL";
    consulta.Open();
    return consulta.Fields(0).AsInteger();
}

void BM_CicloDeCemCupons(benchmark::State& state) {
    quiravel::test::TestDatabase db;
    zori::test::TAutoridadeLocal autoridade;
    quiravel::test::TempFolder programa;
    const std::filesystem::path pasta = programa.Path();
    autoridade.InstalarConfianca(pasta);
    autoridade.EscreverTabelaServicos(pasta / "ZORiNFeServicos.ini");
    std::filesystem::create_directory_symlink(QUIRAVEL_BENCH_SCHEMA_DIR, pasta / "Schemas");
    std::ofstream(pasta / "Veldrix.ini") << "[Veldrix]\r\nServidor=" << db.Server().host << "\r\nCaminho=" << db.Path()
                                         << "\r\nNFCeHomologacao=1\r\n";
    std::ofstream(pasta / "ConfCaixa.ini") << "[Caixa]\r\nIdCaixa=1\r\n";
    const zori::test::TCertificadoTeste& certificado = autoridade.Certificado();
    db.Execute(
        "INSERT INTO PADRAO (CODIGO, ESTADO, CGC, CERTIFICADOA1, SENHACERTIFICADO, PASTASCHEMAS, "
        "INFORMARRESPTECNICA) VALUES (1, 'SP', '11.222.333/0001-81', x'" +
        zori::BytesToHex(certificado.pfx) + "', '" + certificado.senha +
        "', 'Schemas', 'N');\n"
        "INSERT INTO MSAUT (CAIXA, NFCEIDTOKEN, NFCETOKEN, CRYPTLIB_NFCE, HTTPLIB_NFCE, XMLSIGNLIB_NFCE, "
        "SSLTYPE_NFCE, EMITIRCONTIGENCIA) VALUES (1, '000001', '0123456789ABCDEF0123456789ABCDEF', "
        "'cryOpenSSL', 'httpOpenSSL', 'xsLibXml2', 'LT_TLSv1_2', 'N');\n");

    quiravel::TDMSettings settings;
    settings.ProgramFolder = pasta;
    settings.RootFolder = pasta;
    quiravel::TDM dm(settings);
    quiravel::TRecordingView view;
    quiravel::TFrmQuiravel form(dm, view);
    auto cronometrada = std::make_unique<TAutoridadeCronometrada>(std::move(form.Autoridade));
    TAutoridadeCronometrada& trocas = *cronometrada;
    form.Autoridade = std::move(cronometrada);

    quiravel::bench::TRazaoRsa2048 razao(kAssinaturasPorCiclo);
    quiravel::bench::TTotaisFirebird& firebird = quiravel::bench::TotaisFirebird();
    double segundosCiclos = 0;
    double segundosFirebird = 0;
    double chamadasFirebird = 0;
    double idasEVoltasFirebird = 0;
    quiravel::bench::TTotaisDisco& disco = quiravel::bench::TotaisDisco();
    double segundosDisco = 0;
    double descargasDisco = 0;
    double segundosTrocas = 0;
    double conexoesDupla = 0;
    double pedidosDupla = 0;
    std::optional<double> segundosDupla = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        autoridade.Zerar();
        CuponsPendentes(db);
        trocas.Segundos = 0;
        const quiravel::bench::TTotaisFirebird firebirdAntes = firebird;
        const quiravel::bench::TTotaisDisco discoAntes = disco;
        state.ResumeTiming();
        const double segundos = razao.Medir([&] { dm.Timer1Timer(); });
        state.SetIterationTime(segundos);
        segundosCiclos += segundos;
        segundosFirebird += firebird.Segundos - firebirdAntes.Segundos;
        chamadasFirebird += static_cast<double>(firebird.Chamadas - firebirdAntes.Chamadas);
        idasEVoltasFirebird += static_cast<double>(firebird.IdasEVoltas - firebirdAntes.IdasEVoltas);
        segundosTrocas += trocas.Segundos;
        segundosDisco += disco.Segundos - discoAntes.Segundos;
        descargasDisco += static_cast<double>(disco.Descargas - discoAntes.Descargas);
        const auto pedidos = autoridade.Pedidos();
        conexoesDupla += ConexoesDaDupla(pedidos);
        pedidosDupla += static_cast<double>(pedidos.size());
        const std::optional<double> dupla = SegundosDaDupla(pedidos);
        segundosDupla = segundosDupla && dupla ? std::optional(*segundosDupla + *dupla) : std::nullopt;
        const int autorizados = Autorizados(db);
        if (autorizados != kCupons) {
            state.SkipWithError(("only " + std::to_string(autorizados) + " coupons authorised").c_str());
            return;
        }
    }
    if (segundosCiclos <= 0) return;
    const double cupons = static_cast<double>(state.iterations()) * kCupons;
    const auto porCupom = [&](double segundos) { return razao.EmAssinaturas(segundos / cupons); };
    state.counters["cupons_por_s"] = cupons / segundosCiclos;
    state.counters["x_rsa2048"] = razao.Razao();
    state.counters["cupom_x_rsa2048"] = porCupom(segundosCiclos);
    state.counters["parte_trocas"] = segundosTrocas / segundosCiclos;
    state.counters["parte_firebird"] = segundosFirebird / segundosCiclos;
    state.counters["firebird_x_rsa2048"] = porCupom(segundosFirebird);
    state.counters["firebird_chamadas"] = chamadasFirebird / cupons;
    state.counters["firebird_idas_e_voltas"] = idasEVoltasFirebird / cupons;
    state.counters["parte_disco"] = segundosDisco / segundosCiclos;
    state.counters["disco_x_rsa2048"] = porCupom(segundosDisco);
    state.counters["disco_descargas"] = descargasDisco / cupons;
    state.counters["dupla_conexoes"] = conexoesDupla / cupons;
    state.counters["dupla_pedidos"] = pedidosDupla / cupons;
    if (segundosDupla) {
        state.counters["parte_dupla"] = *segundosDupla / segundosCiclos;
        state.counters["parte_cliente"] = 1 - *segundosDupla / segundosCiclos;
        state.counters["cliente_x_rsa2048"] = porCupom(segundosCiclos - *segundosDupla);
    }
}
BENCHMARK(BM_CicloDeCemCupons)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
