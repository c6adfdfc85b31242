// The send cycle against a real store database: which coupons are pending and in what
// order, which are worked, the counters, the certificate gate, the contingency flag, the
// record keys, and a cycle that cannot connect.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/app/CycleFixture.h"

namespace quiravel::test {
namespace {

using zori::TDateTime;

class Cycle : public CycleFixture {
protected:
    // Records every coupon that the cycle hands to the coupon work, with its branch.
    void GravarTrabalho() {
        form->TransmitirCupom = [this] { trabalhados.push_back("T" + SequencialAtual()); };
        form->ConsultarCupom = [this] { trabalhados.push_back("C" + SequencialAtual()); };
        form->CertTipo = [] { return zori::TSSLTipoCertificado::tpcA1; };
        form->CertDataVenc = [] { return TDateTime::Today().AddDays(30); };
    }
    std::string SequencialAtual() { return dm->TBNotasPendentes.FieldByName("SEQUENCIAL").AsString(); }

    std::vector<int> Snapshot() {
        std::vector<int> sequenciais;
        for (const TNotaPendente& nota : dm->CDSNotasPendentes) sequenciais.push_back(nota.SEQUENCIAL);
        return sequenciais;
    }

    std::vector<std::string> trabalhados;
};

TEST_F(Cycle, SnapshotHoldsThisTillsAndOldCouponsInStatusSeriesNumberOrder) {
    InserirCupom(1, "1", 10, "G");
    InserirCupom(2, "1", 9, "G");
    InserirCupom(3, "1", 11, "?");
    InserirCupom(4, "1", 12, "X");
    InserirCupom(5, "1", 13, "C");
    InserirCupom(6, "1", 14, "*");
    InserirCupom(7, "1", 15, "E");                                 // final
    InserirCupom(8, "1", 16, "I");                                 // final
    InserirCupom(9, "2", 1, "G", "NULL", "CURRENT_DATE - 4");      // another till, too recent
    InserirCupom(10, "2", 2, "G", "NULL", "CURRENT_DATE - 5");     // another till, fifth day
    InserirCupom(11, "10", 3, "G", "NULL", "CURRENT_DATE - 30");   // series "10" sorts before "2"
    InserirCupom(12, "1", 17, "G", "NULL", "CURRENT_DATE", "55");  // not an NFC-e
    ASSERT_TRUE(dm->ConectarBanco());
    form->PreencherCDSNotasPendentes();
    // The cancellations and voidings the till asked for ("X", "?", "*") before the
    // transmissions ("G", "C"); within each, status by descending character code, then series
    // as text, then number.
    EXPECT_EQ(Snapshot(), (std::vector<int>{4, 3, 6, 2, 1, 11, 10, 5}));
    const TNotaPendente& primeira = dm->CDSNotasPendentes.front();
    EXPECT_EQ(primeira.SERIENOTAFISCAL, "1");
    EXPECT_EQ(primeira.NUMERONOTAFISCAL, 12);
    EXPECT_EQ(primeira.STATUSNFE, "X");
    EXPECT_EQ(primeira.TOTALGERALNOTA.ToString(2), "10.50");
    EXPECT_EQ(primeira.DATAEMISSAO, TDateTime::Today());
    dm->DesconectarBanco();
}

TEST_F(Cycle, OnlyTransientOrEmptyResultCodesAreWorkedAndEachByItsFreshStatus) {
    const std::vector<std::pair<const char*, bool>> codigos = {{"NULL", true}, {"0", true},    {"108", true},
                                                               {"109", true},  {"999", true},  {"1", false},
                                                               {"200", false}, {"539", false}, {"998", false}};
    int sequencial = 0;
    std::vector<std::string> esperados;
    for (const auto& [cstat, trabalhado] : codigos) {
        ++sequencial;
        InserirCupom(sequencial, "1", sequencial, "G", cstat);
        if (trabalhado) esperados.push_back("T" + std::to_string(sequencial));
    }
    InserirCupom(20, "1", 20, "X");
    InserirCupom(21, "1", 21, "*");
    // The till's requests to cancel or void come first.
    esperados.insert(esperados.begin(), {"C20", "C21"});
    GravarTrabalho();
    dm->Timer1Timer();
    EXPECT_EQ(trabalhados, esperados);
    EXPECT_EQ(view.GaugeMaxValue, static_cast<int>(codigos.size()) + 2);
    EXPECT_EQ(view.GaugeProgress, view.GaugeMaxValue);  // skipped coupons advance the gauge too
}

TEST_F(Cycle, ACouponWhoseStatusChangedSinceTheSnapshotFollowsItsFreshRow) {
    InserirCupom(1, "1", 1, "G");
    InserirCupom(2, "1", 2, "G");
    InserirCupom(3, "1", 3, "G");
    GravarTrabalho();
    // While coupon 1 is worked, another till finishes coupon 2 and asks to void coupon 3.
    form->TransmitirCupom = [this] {
        trabalhados.push_back("T" + SequencialAtual());
        db.Execute(
            "UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'E' WHERE SEQUENCIAL = 2;\n"
            "UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'X' WHERE SEQUENCIAL = 3;\n");
    };
    form->ConsultarCupom = [this] { trabalhados.push_back("C" + SequencialAtual()); };
    dm->Timer1Timer();
    EXPECT_EQ(trabalhados, (std::vector<std::string>{"T1", "C3"}));
}

TEST_F(Cycle, AFailureOnOneCouponIsLoggedAndTheNextIsWorked) {
    InserirCupom(1, "1", 1, "G");
    InserirCupom(2, "1", 2, "G");
    GravarTrabalho();
    form->TransmitirCupom = [this] {
        const std::string sequencial = SequencialAtual();
        trabalhados.push_back("T" + sequencial);
        if (sequencial == "1") throw std::runtime_error("Rejeição simulada\r\nsegunda linha");
    };
    dm->Timer1Timer();
    EXPECT_EQ(trabalhados, (std::vector<std::string>{"T1", "T2"}));
    const std::string log = LogDoMes();
    // The entry names the coupon; no exchange with the authority preceded the failure.
    EXPECT_NE(log.find(" - Cupom 1/1, chave (sem chave): Rejeição simulada\r\nsegunda linha\r\n"), std::string::npos)
        << log;
    EXPECT_TRUE(dm->TimerContagemRegressiva.Enabled());
}

TEST_F(Cycle, AnEndRequestedWhileACouponIsWorkedFinishesThatCouponAndStartsNoOther) {
    InserirCupom(1, "1", 1, "G");
    InserirCupom(2, "1", 2, "G");
    InserirCupom(3, "1", 3, "G");
    GravarTrabalho();
    form->TransmitirCupom = [this] {
        trabalhados.push_back("T" + SequencialAtual());
        form->PedirEncerramento();  // the system's request arrives while the coupon is worked
        auto& cupom = dm->TBNotasPendentes;
        cupom.Edit();
        cupom.FieldByName("STATUSNFE").SetString("E");
        cupom.FieldByName("CSTAT").SetInteger(100);
        cupom.Post();
    };
    dm->Timer1Timer();
    EXPECT_EQ(trabalhados, (std::vector<std::string>{"T1"}));
    EXPECT_EQ(Coluna("SELECT STATUSNFE || '/' || CSTAT FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1"), "E/100");
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS WHERE STATUSNFE = 'G' AND CSTAT IS NULL"), "2");
    EXPECT_FALSE(dm->Conntessaline.Connected());
    EXPECT_TRUE(dm->TimerContagemRegressiva.Enabled());
}

TEST_F(Cycle, CountersSeparatePendingFromErrorsAndLeaveOut999) {
    InserirCupom(1, "1", 1, "G");
    InserirCupom(2, "1", 2, "G", "0");
    InserirCupom(3, "1", 3, "G", "1");
    InserirCupom(4, "1", 4, "G", "108");
    InserirCupom(5, "1", 5, "G", "539");
    InserirCupom(6, "1", 6, "G", "999");
    InserirCupom(7, "1", 7, "E");
    InserirCupom(8, "2", 8, "G", "1");  // another till's, too recent
    ASSERT_TRUE(dm->ConectarBanco());
    form->AtualizaNumeroCupons();
    EXPECT_EQ(view.LblPendentes, "Cupons Pendentes: 5");
    EXPECT_EQ(view.LblErro, "Cupons com Erro: 3");
    dm->DesconectarBanco();
}

// Firebird never refreshes an index's statistics by itself: the store's index of model and
// status keeps those of the day it was made (here, an empty table). The counters read the
// pending rows alone all the same, however many sales the store made before.
TEST_F(Cycle, TheCountersAndThePendingListReadTheSameRowsWithThousandsOfEarlierSalesAsWithNone) {
    InserirCupom(1, "1", 1, "G");
    InserirCupom(2, "1", 2, "G", "539");
    ASSERT_TRUE(dm->ConectarBanco());
    // The statements prepared once, which reads the server's own tables.
    form->AtualizaNumeroCupons();
    form->PreencherCDSNotasPendentes();
    const auto lidasNaContagem = [&] { return LinhasLidasPeloModulo([&] { form->AtualizaNumeroCupons(); }); };
    const auto lidasNaLista = [&] { return LinhasLidasPeloModulo([&] { form->PreencherCDSNotasPendentes(); }); };
    const long semHistorico = lidasNaContagem();
    const long listaSemHistorico = lidasNaLista();
    // 5,000 authorised sales, numbers 10 to 5009.
    db.Execute(
        "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, DATAEMISSAO, MODELONOTAFISCAL, SERIENOTAFISCAL, "
        "NUMERONOTAFISCAL, STATUSNFE, CSTAT) SELECT 10 + N, CURRENT_DATE - 30, '65', '1', 10 + N, 'E', 100 FROM " +
        TabelaDeNumeros() + " WHERE N < 5000;\n");

    const long comHistorico = lidasNaContagem();
    const long listaComHistorico = lidasNaLista();

    EXPECT_EQ(view.LblPendentes, "Cupons Pendentes: 2");
    EXPECT_EQ(view.LblErro, "Cupons com Erro: 1");
    EXPECT_EQ(comHistorico, semHistorico);
    EXPECT_EQ(dm->CDSNotasPendentes.size(), 2u);
    EXPECT_EQ(listaComHistorico, listaSemHistorico);
    dm->DesconectarBanco();
}

struct CertificadoCase {
    const char* nome;
    zori::TSSLTipoCertificado tipo;
    double diasAteVencer;  // expiry relative to the start of today; the cycle runs at 15:00
    bool trabalha;
    const char* faixa;  // banner caption when shown
    friend void PrintTo(const CertificadoCase& c, std::ostream* os) { *os << c.nome; }
};

class CertificateGate : public Cycle, public ::testing::WithParamInterface<CertificadoCase> {};

TEST_P(CertificateGate, WorksOnlyWithAValidA1AndExplainsOtherwise) {
    const CertificadoCase& c = GetParam();
    InserirCupom(1, "1", 1, "G");
    InserirCupom(2, "1", 2, "G", "539");
    GravarTrabalho();
    const TDateTime vencimento = TDateTime::Today().AddDays(c.diasAteVencer);
    form->Agora = [] { return TDateTime::Today().AddDays(15.0 / 24); };
    form->CertTipo = [&] { return c.tipo; };
    form->CertDataVenc = [&] { return vencimento; };
    view.SetPanel2Visible(!c.trabalha);  // the banner's earlier state must change
    dm->Timer1Timer();
    EXPECT_EQ(trabalhados.size(), c.trabalha ? 1u : 0u);
    EXPECT_EQ(view.Panel2Visible, !c.trabalha);
    if (!c.trabalha) {
        const std::string esperado =
            std::string(c.faixa) + (c.tipo == zori::TSSLTipoCertificado::tpcA1 ? vencimento.Format("DD/MM/YYYY") : "");
        EXPECT_EQ(view.Panel2Caption, esperado);
    }
    // The counters are refreshed in every case.
    EXPECT_EQ(view.LblPendentes, "Cupons Pendentes: 2");
    EXPECT_EQ(view.LblErro, "Cupons com Erro: 1");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, CertificateGate, ::testing::Values(
    CertificadoCase{"A1Valido", zori::TSSLTipoCertificado::tpcA1, 30.0, true, ""},
    CertificadoCase{"A1VenceHojeAsDezesseis", zori::TSSLTipoCertificado::tpcA1, 16.0 / 24, true, ""},
    // Expired earlier today: no coupon is signed with it.
    CertificadoCase{"A1VenceuHojeAoMeioDia", zori::TSSLTipoCertificado::tpcA1, 0.5, false, "Certificado vencido: "},
    CertificadoCase{"A1VenceuNoInicioDoDia", zori::TSSLTipoCertificado::tpcA1, 0.0, false, "Certificado vencido: "},
    CertificadoCase{"A1Vencido", zori::TSSLTipoCertificado::tpcA1, -3.0, false, "Certificado vencido: "},
    CertificadoCase{"A3", zori::TSSLTipoCertificado::tpcA3, 30.0, false, "Rotina de Envio desativada por não ser certificado A1"},
    CertificadoCase{"Desconhecido", zori::TSSLTipoCertificado::tpcDesconhecido, 30.0, false,
                    "Rotina de Envio desativada por não ser certificado A1"}),
    // clang-format on
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(Cycle, ACertificateThatCannotBeLoadedIsLoggedAndTheCycleEndsCleanly) {
    InserirCupom(1, "1", 1, "G");
    GravarTrabalho();
    form->CertTipo = []() -> zori::TSSLTipoCertificado { throw std::runtime_error("Senha do certificado inválida"); };
    dm->Timer1Timer();
    EXPECT_TRUE(trabalhados.empty());
    EXPECT_NE(LogDoMes().find(" - Senha do certificado inválida\r\n"), std::string::npos);
    EXPECT_FALSE(dm->Conntessaline.Connected());
    EXPECT_TRUE(dm->TimerContagemRegressiva.Enabled());
    EXPECT_FALSE(dm->Timer1.Enabled());
}

// A failure that ends the cycle outside the coupon work (here the configuration) is not a
// healthy window either: the banner says it and the counters are the store's.
TEST_F(Cycle, AFailureThatEndsTheCycleIsShownOverTheStoresCounters) {
    InserirCupom(1, "1", 1, "G");
    InserirCupom(2, "1", 2, "G", "539");
    GravarTrabalho();
    form->ConfiguraNFCE = [] { throw std::runtime_error("Column unknown\nMSAUT.NFCETOKEN"); };
    dm->Timer1Timer();
    EXPECT_TRUE(trabalhados.empty());
    EXPECT_TRUE(view.Panel2Visible);
    EXPECT_EQ(view.Panel2Caption, "Falha no ciclo: Column unknown");
    EXPECT_EQ(view.LblPendentes, "Cupons Pendentes: 2");
    EXPECT_EQ(view.LblErro, "Cupons com Erro: 1");
    EXPECT_NE(LogDoMes().find("Column unknown\r\nMSAUT.NFCETOKEN"), std::string::npos) << LogDoMes();
    // Without its number the till has none of its settings: that is said first.
    std::filesystem::remove(root.Path() / "ConfCaixa.ini");
    dm->Timer1Timer();
    EXPECT_EQ(view.Panel2Caption, "Arquivo " + (root.Path() / "ConfCaixa.ini").string() + " não encontrado: caixa 0");
    std::ofstream(root.Path() / "ConfCaixa.ini") << "[Caixa]\r\nIdCaixa=1\r\n";

    // A cycle that reaches the sending takes it away.
    form->ConfiguraNFCE = [] {};
    dm->Timer1Timer();
    EXPECT_FALSE(view.Panel2Visible) << view.Panel2Caption;
}

struct ConexaoCase {
    const char* nome;
    bool servidorMorto;
    friend void PrintTo(const ConexaoCase& c, std::ostream* os) { *os << c.nome; }
};

class ConnectionFailure : public Cycle, public ::testing::WithParamInterface<ConexaoCase> {};

// The banner tells a server that cannot be reached from one that answered it cannot open the
// file: the technician mends the second.
TEST_P(ConnectionFailure, IsOneLogLineAndTheCountdownStillStarts) {
    // 127.0.0.2 is loopback too, but the test server listens on 127.0.0.1 only.
    const std::string arquivo = db.Server().dataDir + "/nao-existe.fdb";
    if (GetParam().servidorMorto)
        EscreverVeldrix("127.0.0.2", db.Path());
    else
        EscreverVeldrix(db.Server().host, arquivo);
    GravarTrabalho();
    int configuracoes = 0;
    form->ConfiguraNFCE = [&] { ++configuracoes; };
    dm->Timer1.SetEnabled(true);
    dm->Timer1.Tick();
    EXPECT_EQ(configuracoes, 0);
    EXPECT_FALSE(dm->Conntessaline.Connected());
    EXPECT_FALSE(dm->TBMsAut.Active());
    EXPECT_FALSE(dm->Timer1.Enabled());
    EXPECT_TRUE(dm->TimerContagemRegressiva.Enabled());
    EXPECT_EQ(dm->TempoRestante, 300);
    const std::string log = LogDoMes();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.find(" - "), 19u);  // "DD/MM/YYYY HH:mm:ss - " then Firebird's own text
    EXPECT_EQ(Coluna("SELECT EMITIRCONTIGENCIA FROM MSAUT WHERE CAIXA = 1"), "<null>");
    EXPECT_EQ(Faixa(), GetParam().servidorMorto
                           ? std::string(TDM::kFaixaSemBanco)
                           : std::string(TDM::kFaixaBancoNaoAberto) + db.Server().host + ": " + arquivo);
}

INSTANTIATE_TEST_SUITE_P(Table, ConnectionFailure,
                         ::testing::Values(ConexaoCase{"ArquivoInexistente", false},
                                           ConexaoCase{"ServidorMorto", true}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A count the cycle could not make is shown as unknown: never as zero, which reads as nothing to
// do, nor as an earlier cycle's. Without /ConfCaixa.ini the counts are known (till 0's).
TEST_F(Cycle, CountersTheCycleCouldNotMakeAreShownAsUnknown) {
    InserirCupom(1, "1", 1, "G", "539");
    GravarTrabalho();
    const std::filesystem::path pasta = program.Path() / "NFCE_XML";
    struct TCaso {
        const char* nome;
        std::function<void()> estragar;
        std::string pendentes, comErro;
    };
    const std::vector<TCaso> casos{
        {"the store's database unreachable", [&] { EscreverVeldrix(db.Server().host, db.Path() + ".nao-existe"); }, "?",
         "?"},
        // What the copy of a user outside the program folder's group meets.
        {"a folder it saves into that it cannot write",
         [&] {
             std::filesystem::remove_all(pasta);
             std::ofstream(pasta) << "no folder here";
         },
         "?", "?"},
        {"no /ConfCaixa.ini", [&] { std::filesystem::remove(root.Path() / "ConfCaixa.ini"); }, "0", "0"},
    };
    for (const TCaso& caso : casos) {
        for (const bool depoisDeContar : {false, true}) {
            SCOPED_TRACE(std::string(caso.nome) + (depoisDeContar ? ", after a cycle that counted" : ", at start"));
            EscreverVeldrix(db.Server().host, db.Path());
            std::filesystem::remove(pasta);
            std::ofstream(root.Path() / "ConfCaixa.ini") << "[Caixa]\r\nIdCaixa=1\r\n";
            view = TRecordingView();
            if (depoisDeContar) {
                dm->Timer1Timer();
                ASSERT_EQ(view.LblPendentes, "Cupons Pendentes: 1");
            }
            caso.estragar();
            dm->Timer1Timer();
            EXPECT_EQ(view.LblPendentes, "Cupons Pendentes: " + caso.pendentes);
            EXPECT_EQ(view.LblErro, "Cupons com Erro: " + caso.comErro);
        }
    }
}

TEST_F(Cycle, WithoutIniFilesTheDefaultsAreUsed) {
    std::filesystem::remove(program.Path() / "Veldrix.ini");
    std::filesystem::remove(root.Path() / "ConfCaixa.ini");
    form->Caixa = 7;
    EXPECT_FALSE(dm->ConectarBanco());  // localhost, the program folder's VELDRIX.FDB: not there
    EXPECT_EQ(form->Caixa, 0);
    const auto& params = dm->Conntessaline.Params;
    EXPECT_EQ(params.at(2), "Database=" + (program.Path() / "VELDRIX.FDB").string());
    EXPECT_EQ(params.at(6), "Server=localhost");
    EXPECT_FALSE(LogDoMes().empty());
}

TEST_F(Cycle, ConnectionParametersAreTheStoresOwnInOrder) {
    ASSERT_TRUE(dm->ConectarBanco());
    EXPECT_EQ(dm->Conntessaline.Params,
              (std::vector<std::string>{"DriverID=FB", "Pooled=false", "Database=" + db.Path(), "User_Name=USUARIO",
                                        "Password=fendru", "Protocol=TCPIP", "Server=" + db.Server().host, "Port=3050",
                                        "SQLDialect=3", "CharacterSet=ISO8859_1", "ExtendedMetaData=False",
                                        "OpenMode=Open"}));
    EXPECT_EQ(form->Caixa, 1);
    EXPECT_TRUE(dm->TBPadrao.Active());
    EXPECT_TRUE(dm->TBMsAut.Active());
    EXPECT_EQ(dm->TBMsAut.FieldByName("CAIXA").AsInteger(), 1);
    dm->DesconectarBanco();
    EXPECT_FALSE(dm->Conntessaline.Connected());
    EXPECT_FALSE(dm->TBPadrao.Active());
}

TEST_F(Cycle, ContingencyFlagIsWrittenOnlyWhenItChanges) {
    db.Execute(
        "CREATE TABLE CONTA_ESCRITAS (N INTEGER);\n"
        "INSERT INTO CONTA_ESCRITAS (N) VALUES (0);\n"
        "CREATE TRIGGER MSAUT_CONTA FOR MSAUT AFTER UPDATE AS BEGIN UPDATE CONTA_ESCRITAS SET N = N + 1; END;\n");
    ASSERT_TRUE(dm->ConectarBanco());
    form->AtivarDesativarContigencia(false);  // NULL becomes "N"
    EXPECT_EQ(Coluna("SELECT EMITIRCONTIGENCIA FROM MSAUT WHERE CAIXA = 1"), "N");
    form->AtivarDesativarContigencia(false);
    EXPECT_EQ(Coluna("SELECT N FROM CONTA_ESCRITAS"), "1");
    form->AtivarDesativarContigencia(true);
    form->AtivarDesativarContigencia(true);
    EXPECT_EQ(Coluna("SELECT EMITIRCONTIGENCIA FROM MSAUT WHERE CAIXA = 1"), "Y");
    EXPECT_EQ(Coluna("SELECT N FROM CONTA_ESCRITAS"), "2");
    EXPECT_EQ(dm->TBMsAut.FieldByName("EMITIRCONTIGENCIA").AsString(), "Y");  // reopened fresh
    dm->DesconectarBanco();
}

TEST_F(Cycle, ContingencyFlagIsAskedOfTheDatabaseOncePerValueAndCycle) {
    ASSERT_TRUE(dm->ConectarBanco());
    form->IniciarCiclo();
    form->AtivarDesativarContigencia(false);
    db.Execute("UPDATE MSAUT SET EMITIRCONTIGENCIA = 'Y' WHERE CAIXA = 1;\n");
    form->AtivarDesativarContigencia(false);  // this cycle wrote "N": no statement
    EXPECT_EQ(Coluna("SELECT EMITIRCONTIGENCIA FROM MSAUT WHERE CAIXA = 1"), "Y");
    form->IniciarCiclo();
    form->AtivarDesativarContigencia(false);  // a new cycle finds the stored value again
    EXPECT_EQ(Coluna("SELECT EMITIRCONTIGENCIA FROM MSAUT WHERE CAIXA = 1"), "N");
    EXPECT_EQ(form->ContingenciaDoCiclo(), false);
    dm->DesconectarBanco();
}

TEST_F(Cycle, ContingencyFlagOfATillWithoutItsRowWritesNothingAndRaisesNothing) {
    db.Execute("DELETE FROM MSAUT;\nINSERT INTO MSAUT (CAIXA, EMITIRCONTIGENCIA) VALUES (2, 'N');\n");
    ASSERT_TRUE(dm->ConectarBanco());
    EXPECT_NO_THROW(form->AtivarDesativarContigencia(true));
    EXPECT_EQ(Coluna("SELECT COUNT(*) FROM MSAUT"), "1");
    EXPECT_EQ(Coluna("SELECT EMITIRCONTIGENCIA FROM MSAUT WHERE CAIXA = 2"), "N");  // another till's row
    dm->DesconectarBanco();
}

TEST_F(Cycle, NewRecordsTakeTheNextGeneratorValueAndEditsKeepTheirKey) {
    db.Execute("SET GENERATOR GEN_XML_CANCELAMENTO_ID TO 41;\nSET GENERATOR GEN_XML_INUTILIZACAO_ID TO 6;\n");
    ASSERT_TRUE(dm->ConectarBanco());
    auto& cancelamento = dm->TBXMLCancelamento;
    cancelamento.Append();
    cancelamento.FieldByName("MODELO").SetString("65");
    cancelamento.FieldByName("CHAVE").SetString("ID1101113524071234567800019565001000000101123456781701");
    cancelamento.Post();
    EXPECT_EQ(cancelamento.FieldByName("SEQUENCIAL").AsInteger(), 42);
    cancelamento.Edit();
    cancelamento.FieldByName("SERIE").SetString("1");
    cancelamento.Post();
    EXPECT_EQ(Coluna("SELECT SEQUENCIAL || '/' || SERIE FROM XML_CANCELAMENTO"), "42/1");

    auto& inutilizacao = dm->TBXMLInutilizacao;
    inutilizacao.Append();
    inutilizacao.FieldByName("NUMEROINICIAL").SetInteger(5);
    inutilizacao.FieldByName("NUMEROFINAL").SetInteger(5);
    inutilizacao.Post();
    EXPECT_EQ(Coluna("SELECT SEQUENCIAL FROM XML_INUTILIZACAO"), "7");
    EXPECT_EQ(dm->AutoIncremento("GEN_XML_INUTILIZACAO_ID"), 8);
    EXPECT_THROW(dm->AutoIncremento("GEN_X,1) FROM RDB$DATABASE; --"), std::exception);
    dm->DesconectarBanco();
}

TEST_F(Cycle, NoPendingCouponLeavesGaugeAndLabelAlone) {
    InserirCupom(1, "1", 1, "E");
    GravarTrabalho();
    view.SetGaugeMaxValue(77);
    view.SetLabel2("Status do Envio");
    dm->Timer1Timer();
    EXPECT_EQ(view.GaugeMaxValue, 77);
    EXPECT_EQ(view.Label2, "Status do Envio");
    EXPECT_EQ(view.LblPendentes, "Cupons Pendentes: 0");
    EXPECT_EQ(view.LblErro, "Cupons com Erro: 0");
    EXPECT_FALSE(view.Panel2Visible);
}

TEST_F(Cycle, CountdownShowsFiveMinutesDownToZeroThenHandsOverToTheCycle) {
    dm->TempoRestante = 300;
    dm->TimerContagemRegressiva.SetEnabled(true);
    std::vector<std::string> textos;
    while (dm->TimerContagemRegressiva.Enabled() && textos.size() < 400) {
        dm->TimerContagemRegressiva.Tick();
        textos.push_back(view.Label2);
    }
    ASSERT_EQ(textos.size(), 301u);
    EXPECT_EQ(textos.front(), "Próxima verificação em: 05:00");
    EXPECT_EQ(textos[1], "Próxima verificação em: 04:59");
    EXPECT_EQ(textos[239], "Próxima verificação em: 01:01");
    EXPECT_EQ(textos[241], "Próxima verificação em: 00:59");
    EXPECT_EQ(textos.back(), "Próxima verificação em: 00:00");
    EXPECT_TRUE(dm->Timer1.Enabled());
}

}  // namespace
}  // namespace quiravel::test
