// A computer whose clock is off, on the real store and the authority's double: whatever the
// monitor sends is dated by the authority's clock, as measured at every answer that gives its
// instant, so no sale, cancellation or voiding is lost to the till's clock. A date the
// authority refuses is made anew once; refused again, nothing is recorded, the cycle sends no
// further sale and the banner names this computer's clock. The store's own columns and the log
// keep the computer's clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/UDM.h"
#include "tests/app/ConferenciaDaLoja.h"
#include "tests/app/LojaFixture.h"
#include "tests/support/ProcessoNoFuso.h"

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;

using zori::test::TServico;
using zori::test::TTipoFalha;

class RelogioDoComputador : public LojaFixture {
protected:
    explicit RelogioDoComputador(const std::string& estado = "SP") : LojaFixture(estado) {}

    // The monitor's clock, and the till's (the same computer's), this far off the authority's.
    void DesacertarRelogio(int segundos) {
        desvio_ = segundos;
        form->Agora = [segundos] { return zori::TDateTime::Now().AddSeconds(segundos); };
    }
    // A sale the till stored a minute ago by its own clock.
    void Venda(int sequencial, int numero, const std::string& status, int desvioDoCaixa) {
        zori::test::TOpcoesNfce opcoes = OpcoesDoCupom(numero);
        opcoes.Emissao = DataHoraComFuso(zori::TDateTime::Now().AddSeconds(desvioDoCaixa - 60));
        InserirCupomComXml(sequencial, status, opcoes);
    }
    void Venda(int sequencial, int numero, const std::string& status) { Venda(sequencial, numero, status, desvio_); }

    // The text of a field of a request or document.
    std::string Campo(const std::string& corpo, const std::string& tag) {
        const std::size_t inicio = corpo.find("<" + tag + ">");
        if (inicio == std::string::npos) return {};
        const std::size_t fim = corpo.find("</" + tag + ">", inicio);
        return corpo.substr(inicio + tag.size() + 2, fim - inicio - tag.size() - 2);
    }

    int desvio_ = 0;
};

// ---- The monitor's clock 10 minutes off, in a state where the monitor dates each send (SP)
// and in one where the till's own emission goes (PR).

struct CasoRelogio {
    const char* nome;
    std::string estado;
    int segundos;
    // The sends of the three new sales: a date refused is sent again once, dated anew.
    int envios;
};

void PrintTo(const CasoRelogio& caso, std::ostream* os) { *os << caso.nome; }

class RelogioDesencontrado : public RelogioDoComputador, public ::testing::WithParamInterface<CasoRelogio> {
protected:
    RelogioDesencontrado() : RelogioDoComputador(GetParam().estado) {}
};

TEST_P(RelogioDesencontrado, EverySaleCancellationAndVoidingIsDatedByTheAuthoritysClockAndNothingIsLost) {
    const CasoRelogio& caso = GetParam();
    // Authorised while the clock was right; the till now asks to cancel it.
    CupomAutorizado(1, 20, "*");
    const int enviosAntes = Pedidos("autorizacao");
    DesacertarRelogio(caso.segundos);
    Venda(2, 21, "G");
    Venda(3, 22, "G");
    Venda(4, 23, "C");
    Venda(5, 24, "?");

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Situacao(2), "E/-/-") << LogDoMes();
    EXPECT_EQ(Situacao(3), "E/-/-") << LogDoMes();
    EXPECT_EQ(Situacao(4), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Situacao(5), "I/Y/-") << LogDoMes();
    EXPECT_EQ(Pedidos("autorizacao") - enviosAntes, caso.envios) << LogDoMes();
    EXPECT_EQ(Pedidos("evento"), 2) << LogDoMes();
    // The gap is told once a cycle, with its sign.
    const std::string sinal = caso.segundos > 0 ? "adiantado" : "atrasado";
    EXPECT_EQ(LinhasDoLog({"O relógio deste computador está ", sinal + " em relação ao da SEFAZ"}), 1) << LogDoMes();
    EXPECT_EQ(Faixa(), TDM::kFaixaEmHomologacao);
    ConferirPromessa(db, *autoridade, vendas);

    // The gap is kept: the next sale goes dated by it at once.
    Venda(6, 25, "G");
    const int enviosDoCiclo = Pedidos("autorizacao");
    Ciclo();
    EXPECT_EQ(Situacao(6), "E/-/-") << LogDoMes();
    EXPECT_EQ(Pedidos("autorizacao") - enviosDoCiclo, caso.envios / 3);
    EXPECT_EQ(LinhasDoLog({"O relógio deste computador está ", sinal + " em relação ao da SEFAZ"}), 2) << LogDoMes();
    ConferirPromessa(db, *autoridade, vendas);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    DezMinutos, RelogioDesencontrado,
    ::testing::Values(
        // The till's cancellations and voidings go first: their consultations give the gap, and
        // every sale goes dated by the authority's clock at once.
        CasoRelogio{.nome = "AdiantadoSP", .estado = "SP", .segundos = 600, .envios = 3},
        CasoRelogio{.nome = "AtrasadoSP", .estado = "SP", .segundos = -600, .envios = 3},
        // The till's own emission, ahead of the authority, is refused (703) and dated anew.
        CasoRelogio{.nome = "AdiantadoPR", .estado = "PR", .segundos = 600, .envios = 6},
        // Issued offline, behind the authority: taken as it is.
        CasoRelogio{.nome = "AtrasadoPR", .estado = "PR", .segundos = -600, .envios = 3}),
    [](const auto& info) { return std::string(info.param.nome); });
// clang-format on

// ---- A date refused again once the monitor made it on the authority's clock.

TEST_F(RelogioDoComputador, ASendRefusedAgainForItsDateRecordsNothingStopsTheSendsAndNamesTheClock) {
    DesacertarRelogio(-600);
    Venda(1, 20, "G");
    Venda(2, 21, "G");
    // The send dated by the computer's clock is refused by the double's rule (704); the one
    // dated anew is refused too.
    autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStatItem, .apos = 1, .cStat = 704});

    Ciclo();

    EXPECT_EQ(Situacao(1), "G/-/-") << LogDoMes();
    EXPECT_EQ(Situacao(2), "G/-/-") << LogDoMes();
    EXPECT_EQ(Pedidos("autorizacao"), 2) << "the other sale would meet the same clock";
    EXPECT_EQ(Faixa().rfind("Confira o relógio deste computador: ", 0), 0u) << Faixa();
    EXPECT_NE(Faixa().find("min atrasado"), std::string::npos) << Faixa();
    EXPECT_EQ(LinhasDoLog({"Envio recusado com 704", "depois de datado de novo pelo relógio da SEFAZ",
                           "atrasado em relação ao da SEFAZ", "nada foi gravado"}),
              1)
        << LogDoMes();

    // The next cycle tries again, and the first send accepted clears the banner.
    autoridade->LimparFalhas();
    Ciclo();
    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(Situacao(2), "E/-/-") << LogDoMes();
    EXPECT_EQ(Faixa(), TDM::kFaixaEmHomologacao);
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(RelogioDoComputador, ACancellationRefusedAgainForItsDateRecordsNothingAndStopsTheSends) {
    InserirCupomComXml(1, 20, "C");
    InserirCupomComXml(2, 21, "C");
    autoridade->Injetar({.servico = TServico::Evento, .tipo = TTipoFalha::CStatItem, .vezes = 2, .cStat = 578});

    Ciclo();

    // The event dated anew once, refused again: the sale waits for its cancellation, and the
    // next sale is not sent.
    EXPECT_EQ(Situacao(1), "*/-/-") << LogDoMes();
    EXPECT_EQ(Situacao(2), "C/-/-") << LogDoMes();
    EXPECT_EQ(Pedidos("evento"), 2);
    EXPECT_EQ(Pedidos("autorizacao"), 1);
    EXPECT_EQ(Faixa(), "Confira o relógio deste computador: data recusada (578)");
    EXPECT_EQ(LinhasDoLog({"Cancelamento da chave " + Chave(1) + " recusado com 578", "nada foi gravado"}), 1)
        << LogDoMes();

    autoridade->LimparFalhas();
    Ciclo();
    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Situacao(2), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Faixa(), TDM::kFaixaEmHomologacao);
    ConferirPromessa(db, *autoridade, vendas);
}

// ---- A till whose clock is a little ahead, within the authority's margin.

class CaixaAdiantado : public RelogioDoComputador {
protected:
    CaixaAdiantado() : RelogioDoComputador("PR") {}
};

TEST_F(CaixaAdiantado, ACouponIssuedThreeMinutesAheadIsCancelledAtOnceNeverBeforeItsEmission) {
    // The till's computer 3 minutes ahead, the monitor's right: the emission is taken (the
    // authority's margin is 5 minutes), and its cancellation dated by the authority's clock
    // alone would come before it (577).
    Venda(1, 20, "C", 180);

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Pedidos("evento"), 1);
    const std::string evento = UltimoCorpo("evento");
    EXPECT_GT(Campo(evento, "dhEvento"), Campo(vendas[1], "dhEmi")) << evento;
    ConferirPromessa(db, *autoridade, vendas);
}

// ---- A re-dating across a month's end.

class ViradaDoMes : public RelogioDoComputador {
protected:
    ViradaDoMes() : fuso("America/Sao_Paulo") {}
    ProcessoNoFuso fuso;
};

TEST_F(ViradaDoMes, ASaleDatedAnewIntoTheMonthBeforeTakesTheKeyOfThatMonthAndIsCancelledUnderIt) {
    // The authority in December, the computer already in January.
    autoridade->FixarRelogio("2026-12-31T23:55:00-03:00");
    const zori::TDateTime janeiro = zori::TDateTime::Encode(2027, 1, 1, 0, 5);
    form->Agora = [janeiro] { return janeiro; };
    zori::test::TOpcoesNfce opcoes = OpcoesDoCupom(20);
    opcoes.Emissao = "2027-01-01T00:04:00-03:00";
    InserirCupomComXml(1, "G", opcoes);

    Ciclo();

    EXPECT_EQ(Situacao(1), "E/-/-") << LogDoMes();
    EXPECT_EQ(Pedidos("autorizacao"), 2);
    // The key follows the document's month; the store's own date keeps the computer's.
    EXPECT_EQ(ColunaDoCupom(1, "CHAVENFE").rfind("NFe352612", 0), 0u) << ColunaDoCupom(1, "CHAVENFE");
    EXPECT_EQ(Coluna("SELECT EXTRACT(YEAR FROM DATAEMISSAO) FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1"), "2027");
    // The authorised key's copies are forgotten, its till's instant kept under its month.
    if (fs::exists(Enviados())) {
        for (const auto& arquivo : fs::recursive_directory_iterator(Enviados())) {
            EXPECT_EQ(arquivo.path().filename().string().rfind(Chave(1), 0), std::string::npos) << arquivo.path();
        }
    }
    EXPECT_TRUE(fs::exists(program.Path() / "NFCE_OUTROS" / "VENDAS_AUTORIZADAS" / "2612" / Chave(1)));
    ConferirPromessa(db, *autoridade, vendas);

    // The till asks to cancel it: the key of December is cancelled, nothing is voided.
    DefinirTexto(1, "STATUSNFE", "*");
    Ciclo();
    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Pedidos("inutilizacao"), 0);
    ConferirPromessa(db, *autoridade, vendas);
}

TEST_F(ViradaDoMes, ANumberIsVoidedInTheAuthoritysYearWhileTheComputerIsInTheNextOne) {
    autoridade->FixarRelogio("2026-12-31T23:50:00-03:00");
    const zori::TDateTime janeiro = zori::TDateTime::Encode(2027, 1, 1, 0, 10);
    form->Agora = [janeiro] { return janeiro; };
    zori::test::TOpcoesNfce opcoes = OpcoesDoCupom(20);
    opcoes.Emissao = "2026-12-31T23:49:00-03:00";
    InserirCupomComXml(1, "?", opcoes);

    Ciclo();

    EXPECT_EQ(Situacao(1), "I/Y/-") << LogDoMes();
    EXPECT_EQ(Campo(UltimoCorpo("inutilizacao"), "ano"), "26");
    ConferirPromessa(db, *autoridade, vendas);
    ConferirInutilizacoesGuardadas(db, {program.Path()});
}

// ---- The own-protocol cancellation the authority holds already.

TEST_F(RelogioDoComputador, ACancellationAnswered573IsNotSentAgainWhileTheConsultationsAreThrottled) {
    CupomAutorizado(1, 20, "*");
    // The event is taken, and its answer lost.
    autoridade->Injetar({.servico = TServico::Evento, .tipo = TTipoFalha::Cortar});
    Ciclo();
    ASSERT_EQ(Situacao(1), "*/-/-") << LogDoMes();
    ASSERT_EQ(Pedidos("evento"), 1);
    autoridade->Injetar({.servico = TServico::Consulta, .tipo = TTipoFalha::CStat, .vezes = 100, .cStat = 656});

    for (int ciclo = 0; ciclo < 3; ++ciclo) Ciclo();

    // The event sent again once, answered 573; then the row waits for the consultation.
    EXPECT_EQ(Pedidos("evento"), 2) << LogDoMes();
    EXPECT_EQ(Situacao(1), "*/-/-") << LogDoMes();
    EXPECT_EQ(LinhasDoLog({"já respondeu que tem o cancelamento da chave " + Chave(1)}), 2) << LogDoMes();

    autoridade->LimparFalhas();
    Ciclo();
    EXPECT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    EXPECT_EQ(Pedidos("evento"), 2);
    ConferirPromessa(db, *autoridade, vendas);
}

// ---- A number used, as an earlier version kept it on the monitor's clock.

TEST_F(RelogioDoComputador, ANumberUsedKeptOnTheMonitorsClockByAnEarlierVersionEndsItsWindowOnBothClocks) {
    // The computer 40 minutes behind; a minute ago, by its clock, an earlier version learnt
    // that the number is used, and kept that moment.
    DesacertarRelogio(-40 * 60);
    Venda(1, 20, "?");
    const fs::path pasta = program.Path() / "NFCE_OUTROS" / "NUMEROS_USADOS";
    fs::create_directories(pasta);
    char momento[32];
    std::snprintf(momento, sizeof momento, "%.17g\n", form->Agora().AddSeconds(-60).Value());
    std::ofstream(pasta / "11222333000181-65-1-20-2.txt") << momento;

    Ciclo();

    // By the authority's clock alone SP's 30 minutes would be over; they are not.
    EXPECT_EQ(Situacao(1), "?/-/-") << LogDoMes();
    EXPECT_EQ(Pedidos("inutilizacao"), 0);

    autoridade->AvancarRelogio(std::chrono::minutes(31));
    DesacertarRelogio(-40 * 60 + 31 * 60);
    Ciclo();
    EXPECT_EQ(Situacao(1), "?/-/241") << LogDoMes();
    EXPECT_EQ(Pedidos("inutilizacao"), 0);
    ConferirPromessa(db, *autoridade, vendas);
}

}  // namespace
}  // namespace quiravel::test
