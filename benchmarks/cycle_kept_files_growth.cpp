// What the kept files cost as the store ages, against the local double of the tax authority
// and a store database of the local Firebird server. Each figure is a cycle's time; the
// question is how it grows with what lies beside the program, so the rows of one benchmark are
// read as ratios of the same run:
// - BM_CicloComInutilizacoesGuardadas/<months>: a cycle that starts (the search for saved
//   voidings without a record) and voids one row, over <months> months of 100 saved accepted
//   voidings, every one recorded among the store's 100,000 voiding records. The 60-month
//   figure should stay within 1.5 times the 1-month one.
// - BM_CicloVazioComInutilizacoesGuardadas/<months>: the same store, a cycle with nothing to
//   work: what a cycle does before its first coupon (the search for saved voidings without a
//   record among it), then the counters. The 60-month figure should stay within 1.5 times the
//   1-month one.
// - BM_BuscaDoInicioComInutilizacoesGuardadas/<months>: that search alone. It reads no saved
//   voiding and no voiding record of a folder unchanged since it was marked, but still looks
//   at each folder's time (one call per month folder, some microseconds each): shown apart
//   so that this growth is seen, small as it is beside a cycle.
// - BM_CicloComCopiasAlheias/<copies>: a cycle that sends one sale, with <copies> kept copies
//   of other sales of the same content (one product at one price) filed beside it, as an
//   outage leaves them. The 1,000-copy figure should stay within 1.5 times the 1-copy one, and
//   the 10,000-copy one within 2 times the 100-copy one: a name that cannot be the sale's costs
//   its comparison alone.
// - BM_QuedaDaAutoridade: 200 pending sales and 30 cycles that cannot reach the authority (its
//   connections refused); the counters are the copies of sends kept after them, in all and
//   per sale (none of these sends left the machine, so none should be kept).
// The first cycle of each row is untimed: what the monitor does once per process (the trust
// store, the schemas, the first connection, the first reading of the kept files) is not the
// cost of a cycle.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/InutilizacoesSemRegistro.h"
#include "app/RegistroCupom.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "app/cupom/venda/VendaDoCupom.h"
#include "benchmarks/LojaDeBancada.h"
#include "platform/DateTime.h"
#include "platform/FileReading.h"
#include "platform/StrUtils.h"
#include "platform/TimeZoneConf.h"
#include "platform/database/Database.h"
#include "tests/support/NfceFixture.h"
#include "tests/support/RecuarPastas.h"
#include "tests/support/TestDatabase.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kCNPJ = "11222333000181";
constexpr int kInutilizacoesPorMes = 100;
constexpr int kRegistrosDeInutilizacao = 100000;

// The benchmarks' store, with its coupons as the till stores them.
class TLoja : public quiravel::bench::TLojaDeBancada {
public:
    void Cupom(int Sequencial, const std::string& Status, const zori::test::TOpcoesNfce& Opcoes) {
        quiravel::test::TestConnection conexao(db);
        zori::db::TFDQuery comando(conexao.connection, conexao.read, conexao.write);
        comando.SQL =
            "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, DATA, DATAEMISSAO, MODELONOTAFISCAL, SERIENOTAFISCAL, "
            "NUMERONOTAFISCAL, STATUSNFE, TOTALGERALNOTA, XMLNFE, CHAVENFE) VALUES (:SEQUENCIAL, CURRENT_DATE, "
            "CURRENT_DATE, '65', '1', :NUMERO, :STATUS, 30, :XMLNFE, :CHAVENFE)";
        comando.ParamByName("SEQUENCIAL").SetInteger(Sequencial);
        comando.ParamByName("NUMERO").SetInteger(Opcoes.Numero);
        comando.ParamByName("STATUS").SetString(Status);
        comando.ParamByName("XMLNFE").SetString(zori::test::NfceDeTeste(Opcoes));
        comando.ParamByName("CHAVENFE").SetString("NFe" + zori::test::ChaveNfceDeTeste(Opcoes));
        comando.ExecSQL();
    }

    std::string Status(int Sequencial) {
        quiravel::test::TestConnection conexao(db);
        zori::db::TFDQuery consulta(conexao.connection, conexao.read, conexao.write);
        consulta.SQL = "SELECT STATUSNFE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = :SEQUENCIAL";
        consulta.ParamByName("SEQUENCIAL").SetInteger(Sequencial);
        consulta.Open();
        return consulta.Eof() ? std::string() : consulta.Fields(0).AsString();
    }
};

// A coupon of the store issued offline, one product at one price, at a minute of its own in
// the last day, in the machine's zone.
zori::test::TOpcoesNfce Venda(int Numero) {
    zori::test::TOpcoesNfce o;
    o.Itens = 3;
    o.Numero = Numero;
    o.CodigoNumerico = 10000000 + Numero;
    o.TipoEmissao = 9;
    const zori::TDateTime emissao = zori::TDateTime::Now().AddSeconds(-60.0 * (1 + Numero % 1000));
    o.Emissao = zori::DateTimeTodh(emissao) + zori::MinutosToTimeZone(emissao.UtcOffsetMinutes());
    return o;
}

// ---- Saved voidings.

// The digits of the ID of the voiding of one number of series 1, requested in the year.
std::string IdDaInutilizacao(int Ano, int Numero) {
    return "35" + zori::IntToStrZero(Ano % 100, 2) + kCNPJ + "65" + "001" + zori::IntToStrZero(Numero, 9) +
           zori::IntToStrZero(Numero, 9);
}

// The first accepted voiding the monitor saved, as a model for the history.
fs::path PrimeiraInutilizacaoGuardada(const fs::path& Pasta) {
    for (const auto& entrada : fs::recursive_directory_iterator(Pasta))
        if (entrada.path().filename().string().ends_with("-procInutNFe.xml")) return entrada.path();
    return {};
}

// Months Primeiro to Ultimo back of saved accepted voidings, kInutilizacoesPorMes a month,
// numbers 1 onwards: the model's text with its ID and number replaced.
void MesesDeInutilizacoes(const fs::path& Pasta, const fs::path& Modelo, int NumeroDoModelo, int Primeiro, int Ultimo) {
    const std::string texto = zori::ReadFileBytes(Modelo);
    const std::string idDoModelo = Modelo.filename().string().substr(0, 41);
    const int ano = zori::StrToIntDef(idDoModelo.substr(2, 2), 0) + 2000;
    const zori::TDateTime hoje = zori::TDateTime::Now();
    for (int mes = Primeiro; mes <= Ultimo; ++mes) {
        const zori::TDateTime data = hoje.AddDays(-31.0 * mes);
        const fs::path pastaDoMes = Pasta / data.Format("YYYY") / data.Format("MM");
        fs::create_directories(pastaDoMes);
        for (int i = 0; i < kInutilizacoesPorMes; ++i) {
            const int numero = (mes - 1) * kInutilizacoesPorMes + i + 1;
            const std::string id = IdDaInutilizacao(ano, numero);
            std::string copia = zori::ReplaceAll(texto, idDoModelo, id);
            copia =
                zori::ReplaceAll(copia, ">" + std::to_string(NumeroDoModelo) + "<", ">" + std::to_string(numero) + "<");
            std::ofstream(pastaDoMes / (id + "-procInutNFe.xml"), std::ios::binary) << copia;
        }
    }
}

// One store whose history of saved voidings grows from row to row of a benchmark (its rows
// run in ascending order), so that the rows differ in that history alone: the store's
// kRegistrosDeInutilizacao voiding records, and months of saved acceptances of numbers among
// them, made from a first voiding through the monitor.
class TLojaComHistorico {
public:
    TLojaComHistorico() {
        loja.db.Execute(
            "INSERT INTO XML_INUTILIZACAO (SEQUENCIAL, MODELO, SERIE, NUMEROINICIAL, NUMEROFINAL, CHAVE, XML) "
            "SELECT N + 1, '65', '1', N + 1, N + 1, 'ID' || (N + 1), '<ProcInutNFe/>' FROM " +
            quiravel::test::TabelaDeNumeros() + " WHERE N < " + std::to_string(kRegistrosDeInutilizacao) + ";\n");
        loja.db.Execute("SET GENERATOR GEN_XML_INUTILIZACAO_ID TO " + std::to_string(kRegistrosDeInutilizacao) + ";\n");
        Anular();
        modelo_ = PrimeiraInutilizacaoGuardada(Pasta());
        numeroDoModelo_ = numero;
    }

    // The history made Meses long, read by a cycle, and left as between two cycles. False when
    // a voiding failed.
    bool Ate(int Meses) {
        if (modelo_.empty() || !Anulado()) return false;
        MesesDeInutilizacoes(Pasta(), modelo_, numeroDoModelo_, meses_ + 1, Meses);
        meses_ = Meses;
        // The first reading of the history, then minutes to the next cycle.
        if (!Anular()) return false;
        quiravel::test::RecuarPastas(Pasta(), std::chrono::minutes(5));
        loja.dm->Timer1Timer();
        return true;
    }

    // A cycle that voids one new row; whether it did.
    bool Anular() {
        loja.Cupom(++sequencial, "X", Venda(++numero));
        loja.dm->Timer1Timer();
        return Anulado();
    }
    bool Anulado() { return loja.Status(sequencial) == "I"; }

    TLoja loja;
    int numero = kRegistrosDeInutilizacao;
    int sequencial = 0;

private:
    fs::path Pasta() const { return loja.programa.Path() / "NFCE_INUT"; }

    fs::path modelo_;
    int numeroDoModelo_ = 0;
    int meses_ = 0;
};

void BM_CicloComInutilizacoesGuardadas(benchmark::State& state) {
    static TLojaComHistorico historico;
    if (!historico.Ate(static_cast<int>(state.range(0)))) {
        state.SkipWithError("a voiding was not made");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        historico.loja.Cupom(++historico.sequencial, "X", Venda(++historico.numero));
        state.ResumeTiming();
        historico.loja.dm->Timer1Timer();
        state.PauseTiming();
        if (!historico.Anulado()) {
            state.SkipWithError("the row was not voided");
            return;
        }
        state.ResumeTiming();
    }
}

BENCHMARK(BM_CicloComInutilizacoesGuardadas)->Arg(1)->Arg(12)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_CicloVazioComInutilizacoesGuardadas(benchmark::State& state) {
    static TLojaComHistorico historico;
    if (!historico.Ate(static_cast<int>(state.range(0)))) {
        state.SkipWithError("a voiding was not made");
        return;
    }
    for (auto _ : state) historico.loja.dm->Timer1Timer();
}

BENCHMARK(BM_CicloVazioComInutilizacoesGuardadas)->Arg(1)->Arg(12)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_BuscaDoInicioComInutilizacoesGuardadas(benchmark::State& state) {
    static TLojaComHistorico historico;
    if (!historico.Ate(static_cast<int>(state.range(0)))) {
        state.SkipWithError("a voiding was not made");
        return;
    }
    // The data module as a cycle leaves it before its start's search.
    quiravel::TDM& dm = *historico.loja.dm;
    dm.ConectarBanco();
    historico.loja.form->ConfiguraNFCE();
    quiravel::TFrmQuiravel& form = *historico.loja.form;
    const quiravel::TAvisoDeLeitura log = [&form](const std::string& linha) { form.DoSaveLog(linha); };
    quiravel::TRegistrosDeInutilizacaoDaLoja registros(dm);
    for (auto _ : state) quiravel::RegistrarInutilizacoesSemRegistro(dm.NFCE, registros, log);
    dm.DesconectarBanco();
}

BENCHMARK(BM_BuscaDoInicioComInutilizacoesGuardadas)->Arg(1)->Arg(12)->Arg(60)->Unit(benchmark::kMillisecond);

// ---- Kept copies of other sales.

// Kept copies Primeira to Ultima - 1 of other sales of the model's content, as the monitor files
// them beside the sale: each with its own number, key and till's instant.
void CopiasDeOutrasVendas(const fs::path& Programa, int Primeira, int Ultima) {
    const std::string indice = quiravel::IndiceDaVenda(*quiravel::LerVenda(zori::test::NfceDeTeste(Venda(1))));
    const fs::path pasta = Programa / "NFCE_OUTROS" / "ENVIADOS" / indice;
    fs::create_directories(pasta);
    for (int i = Primeira; i < Ultima; ++i) {
        const zori::test::TOpcoesNfce outra = Venda(500000 + i);
        const std::string instante = quiravel::LerVenda(zori::test::NfceDeTeste(outra))->Emissao;
        std::ofstream(pasta / (zori::test::ChaveNfceDeTeste(outra) + "-" + instante + "-" + zori::IntToStrZero(i, 16) +
                               "-nfe.xml"),
                      std::ios::binary)
            << zori::test::NfceDeTeste(outra);
    }
}

void BM_CicloComCopiasAlheias(benchmark::State& state) {
    // One store for every row, its copies of other sales growing from row to row.
    static TLoja loja;
    static int copias = 0;
    static int sequencial = 0;
    CopiasDeOutrasVendas(loja.programa.Path(), copias, static_cast<int>(state.range(0)));
    copias = static_cast<int>(state.range(0));
    // Untimed: the first cycle of the row.
    ++sequencial;
    loja.Cupom(sequencial, "G", Venda(sequencial));
    loja.dm->Timer1Timer();
    for (auto _ : state) {
        state.PauseTiming();
        ++sequencial;
        loja.Cupom(sequencial, "G", Venda(sequencial));
        state.ResumeTiming();
        loja.dm->Timer1Timer();
        state.PauseTiming();
        if (loja.Status(sequencial) != "E") {
            state.SkipWithError("the sale was not authorised");
            return;
        }
        state.ResumeTiming();
    }
}

BENCHMARK(BM_CicloComCopiasAlheias)
    ->Arg(1)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// ---- An outage.

// The kept copies of sends, SEM_CUPOM's aside.
int CopiasGuardadas(const fs::path& Programa) {
    int copias = 0;
    const fs::path enviados = Programa / "NFCE_OUTROS" / "ENVIADOS";
    if (!fs::exists(enviados)) return 0;
    for (const auto& pasta : fs::directory_iterator(enviados))
        if (pasta.is_directory() && pasta.path().filename() != "SEM_CUPOM")
            for (const auto& arquivo : fs::directory_iterator(pasta.path())) copias += arquivo.is_regular_file();
    return copias;
}

void BM_QuedaDaAutoridade(benchmark::State& state) {
    constexpr int kVendas = 200;
    constexpr int kCiclos = 30;
    TLoja loja;
    for (int i = 1; i <= kVendas; ++i) {
        zori::test::TOpcoesNfce venda = Venda(i);
        // Sales of different content, each in a folder of its own.
        venda.CentavosPorItem = 1000 + i;
        loja.Cupom(i, "G", venda);
    }
    loja.autoridade.Injetar({.tipo = zori::test::TTipoFalha::Recusar, .ms = 24 * 3600 * 1000});
    for (auto _ : state)
        for (int ciclo = 0; ciclo < kCiclos; ++ciclo) loja.dm->Timer1Timer();
    const int copias = CopiasGuardadas(loja.programa.Path());
    state.counters["copias_guardadas"] = copias;
    state.counters["copias_por_venda"] = static_cast<double>(copias) / kVendas;
}

BENCHMARK(BM_QuedaDaAutoridade)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
