// The checker of the store's promise reports each way a legal act can be lost: a stored state
// that breaks the promise makes it fail, naming the breach.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "platform/database/Database.h"
#include "tests/app/ConferenciaDaLoja.h"
#include "tests/app/LojaFixture.h"

namespace quiravel::test {
namespace {

using zori::test::TServico;
using zori::test::TTipoFalha;

class ConferenciaDaLoja : public LojaFixture {
protected:
    // The failures Conferir (by default the checker of the promise) reports on the store as it
    // stands.
    std::string Quebras(const std::function<void()>& Conferir = {}) {
        ::testing::TestPartResultArray falhas;
        {
            ::testing::ScopedFakeTestPartResultReporter interceptar(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &falhas);
            if (Conferir)
                Conferir();
            else
                ConferirPromessa(db, *autoridade, vendas);
        }
        std::string texto;
        for (int i = 0; i < falhas.size(); ++i) texto += std::string(falhas.GetTestPartResult(i).message()) + "\n";
        return texto;
    }
    void DefinirTextoDoRegistro(const std::string& xml) {
        TestConnection conexao(db);
        zori::db::TFDQuery registro(conexao.connection, conexao.write, conexao.write);
        registro.SQL = "UPDATE XML_INUTILIZACAO SET XML = :XML";
        registro.ParamByName("XML").SetString(xml);
        registro.ExecSQL();
    }
};

TEST_F(ConferenciaDaLoja, ASaleTheTillAskedToCancelThatStaysAuthorisedUnderAKeyOfTheMonitorsIsABreach) {
    InserirCupomComXml(1, 20, "G");
    autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Cortar});
    Ciclo();
    ASSERT_EQ(NotasNaAutoridade().size(), 1u);
    // As the number's voiding refused 241 would leave it.
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '*', CSTAT = 241 WHERE SEQUENCIAL = 1;\n");

    EXPECT_NE(Quebras().find("the sale of status * is authorised and not cancelled"), std::string::npos) << Quebras();
}

TEST_F(ConferenciaDaLoja, ARowRecordedOnARefusalThatSaysNothingOfItsSaleIsABreach) {
    InserirCupomComXml(1, 20, "G");
    const std::string quebra = "an answer that says nothing of its sale";
    for (int cStat : {656, 284, 293, 239, 252, 462, 463, 464}) {
        db.Execute("UPDATE NOTASENTRADASESAIDAS SET CSTAT = " + std::to_string(cStat) + " WHERE SEQUENCIAL = 1;\n");
        EXPECT_NE(Quebras().find(quebra), std::string::npos) << cStat;
    }
    // A refusal the sale's own document may cause is the row's outcome.
    for (int cStat : {225, 297, 402}) {
        db.Execute("UPDATE NOTASENTRADASESAIDAS SET CSTAT = " + std::to_string(cStat) + " WHERE SEQUENCIAL = 1;\n");
        EXPECT_EQ(Quebras().find(quebra), std::string::npos) << cStat << "\n" << Quebras();
    }
}

TEST_F(ConferenciaDaLoja, ARowRecording206OrAnUnconsulted205IsABreach) {
    InserirCupomComXml(1, 20, "G");
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET CSTAT = 206;\n");
    EXPECT_NE(Quebras().find("the row records 206"), std::string::npos) << Quebras();

    const std::string semConsulta = "the row records 205 (a denied number) without a consultation";
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET CSTAT = 205;\n");
    EXPECT_NE(Quebras().find(semConsulta), std::string::npos) << Quebras();
    // Once the monitor asked the authority about the sale's keys, the refusal may stand.
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET CSTAT = NULL;\n");
    autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStatItem, .cStat = 205});
    Ciclo();
    ASSERT_EQ(Situacao(1), "G/-/205") << LogDoMes();
    EXPECT_EQ(Quebras(), "");
}

TEST_F(ConferenciaDaLoja, ADenialRecordedInNoRowIsABreach) {
    InserirCupomComXml(1, 20, "G");
    autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::CStatItem, .cStat = 302});
    Ciclo();
    ASSERT_EQ(Situacao(1), "G/-/302") << LogDoMes();
    ASSERT_EQ(Quebras(), "");
    // As a send answered 205 recorded as a plain refusal leaves it.
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET CSTAT = 205;\n");

    EXPECT_NE(Quebras().find("is recorded in no row"), std::string::npos) << Quebras();
}

TEST_F(ConferenciaDaLoja, ARowRecordedOnADateRefusedByTheAuthoritysClockIsABreach) {
    InserirCupomComXml(1, 20, "G");
    InserirCupomComXml(2, 21, "*");
    const std::string quebra = "a date the authority refused by its clock";
    for (int cStat : {703, 704, 577, 578, 579}) {
        db.Execute("UPDATE NOTASENTRADASESAIDAS SET CSTAT = " + std::to_string(cStat) + ";\n");
        EXPECT_NE(Quebras().find("the row records " + std::to_string(cStat) + ", " + quebra), std::string::npos)
            << cStat;
    }
    // Dates refused by another rule (an NF-e's emission or an entry into contingency 30 days
    // old) stay the row's outcome once dated anew.
    for (int cStat : {228, 569}) {
        db.Execute("UPDATE NOTASENTRADASESAIDAS SET CSTAT = " + std::to_string(cStat) + ";\n");
        EXPECT_EQ(Quebras().find(quebra), std::string::npos) << cStat << "\n" << Quebras();
    }
}

TEST_F(ConferenciaDaLoja, AVoidingRecordThatHoldsARefusalIsABreach) {
    InserirCupomComXml(1, 20, "?");
    Ciclo();
    ASSERT_EQ(Situacao(1), "I/Y/-") << LogDoMes();
    ASSERT_EQ(Quebras(), "");
    // The record as a refusal 563 answered to a repeated request would make it.
    std::string xml = Coluna("SELECT XML FROM XML_INUTILIZACAO");
    xml.replace(xml.find("<cStat>102</cStat>"), 18, "<cStat>563</cStat>");
    xml.erase(xml.find("<nProt>"), xml.find("</nProt>") + 8 - xml.find("<nProt>"));
    DefinirTextoDoRegistro(xml);

    EXPECT_NE(Quebras().find("the voiding record of 1/20"), std::string::npos) << Quebras();
}

TEST_F(ConferenciaDaLoja, ACancellationWithoutItsRecordIsABreachAlsoWhenTheTillDeletedTheRow) {
    InserirCupomComXml(1, 20, "C");
    Ciclo();
    ASSERT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    // The till may delete the row of a cancelled sale: its record keeps the act.
    db.Execute("DELETE FROM NOTASENTRADASESAIDAS;\n");
    EXPECT_EQ(Quebras(), "");

    db.Execute("DELETE FROM XML_CANCELAMENTO;\n");
    EXPECT_NE(Quebras().find("cancellation records of"), std::string::npos) << Quebras();
}

TEST_F(ConferenciaDaLoja, TwoRecordsOfOneActAreABreach) {
    InserirCupomComXml(1, 20, "C");
    InserirCupomComXml(2, 21, "?");
    Ciclo();
    ASSERT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    ASSERT_EQ(Situacao(2), "I/Y/-") << LogDoMes();
    ASSERT_EQ(Quebras(), "");
    const struct {
        const char* nome;
        std::string segundo;
        std::string quebra;
    } casos[] = {
        {"the same cancellation again",
         "INSERT INTO XML_CANCELAMENTO (SEQUENCIAL, MODELO, SERIE, NUMERO, CHAVE, CHAVE_CANC, VALOR, XML) "
         "SELECT GEN_ID(GEN_XML_CANCELAMENTO_ID, 1), MODELO, SERIE, NUMERO, CHAVE, CHAVE_CANC, VALOR, XML "
         "FROM XML_CANCELAMENTO;\n",
         "two records of one act: the cancellation of"},
        {"a range of the till over the voided number",
         "INSERT INTO XML_INUTILIZACAO (SEQUENCIAL, MODELO, SERIE, NUMEROINICIAL, NUMEROFINAL, CHAVE, XML) "
         "VALUES (GEN_ID(GEN_XML_INUTILIZACAO_ID, 1), '65', '1', 15, 25, '1', 'faixa do caixa');\n",
         "two records of one act: the voiding records 1/21-21 and 1/15-25"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        db.Execute(caso.segundo);
        EXPECT_NE(Quebras().find(caso.quebra), std::string::npos) << Quebras();
    }
}

TEST_F(ConferenciaDaLoja, AVoidingAcceptanceTheMonitorSavedWithoutItsRecordIsABreach) {
    InserirCupomComXml(1, 20, "?");
    Ciclo();
    ASSERT_EQ(Situacao(1), "I/Y/-") << LogDoMes();
    const auto guardadas = [this] { ConferirInutilizacoesGuardadas(db, {program.Path()}); };
    ASSERT_EQ(Quebras(guardadas), "");

    db.Execute("DELETE FROM XML_INUTILIZACAO;\n");
    EXPECT_NE(Quebras(guardadas).find("(number 1/20, protocol"), std::string::npos) << Quebras(guardadas);
}

TEST_F(ConferenciaDaLoja, ARowHoldingAnotherSalesDocumentIsABreach) {
    InserirCupomComXml(1, 20, "G");
    InserirCupomComXml(2, 21, "G");
    Ciclo();
    ASSERT_EQ(Quebras(), "");
    // Row 2 holds sale 1's document, as a kept send taken by its number alone would leave it.
    DefinirTexto(2, "XMLNFE", ColunaDoCupom(1, "XMLNFE"));

    EXPECT_NE(Quebras().find("the row holds another sale's document"), std::string::npos) << Quebras();
}

TEST_F(ConferenciaDaLoja, ASaleTheTillWroteTwiceAndAuthorisedUnderTwoKeysIsABreach) {
    // Two sales of the same items on two numbers, both authorised...
    InserirCupomComXml(1, 20, "G");
    zori::test::TOpcoesNfce renumerada = OpcoesDoCupom(21);
    renumerada.CentavosPorItem = OpcoesDoCupom(20).CentavosPorItem;
    InserirCupomComXml(2, "G", renumerada);
    Ciclo();
    ASSERT_EQ(Situacao(2), "E/-/-") << LogDoMes();
    ASSERT_EQ(Quebras(), "");
    // ...are one sale when the till stored the same sale in both rows.
    vendas[2] = vendas[1];

    EXPECT_NE(Quebras().find("one sale is authorised twice: rows 1"), std::string::npos) << Quebras();
}

TEST_F(ConferenciaDaLoja, ASaleCancelledThatItsRowDidNotAskForIsABreach) {
    CupomAutorizado(1, 20, "*");
    Ciclo();
    ASSERT_EQ(Situacao(1), "E/Y/-") << LogDoMes();
    ASSERT_EQ(Quebras(), "");
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET CANCELADO = NULL;\n");

    EXPECT_NE(Quebras().find("is cancelled, and the row that holds it did not ask for it"), std::string::npos)
        << Quebras();
}

TEST_F(ConferenciaDaLoja, ARowEndedOnAnAnswerThatSaysNothingIsABreach) {
    InserirCupomComXml(1, 20, "?");
    Ciclo();
    ASSERT_EQ(Quebras(), "");
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '?', CANCELADO = NULL, CSTAT = 656;\n");
    db.Execute("DELETE FROM XML_INUTILIZACAO;\n");
    autoridade->Zerar();

    EXPECT_NE(Quebras().find("the row ended on an answer that says nothing: CSTAT 656"), std::string::npos)
        << Quebras();
}

TEST_F(ConferenciaDaLoja, ARowStillWaitingOnceTheWindowIsOverIsABreachAnd241RecordedThenIsNot) {
    // The sale stays authorised under the monitor's key, which this row does not hold.
    InserirCupomComXml(1, 20, "G");
    autoridade->Injetar({.servico = TServico::Autorizacao, .tipo = TTipoFalha::Cortar});
    Ciclo();
    ASSERT_EQ(NotasNaAutoridade().size(), 1u);
    db.Execute("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = '*';\n");
    // SP: 30 minutes.
    autoridade->AvancarRelogio(std::chrono::minutes(31));

    EXPECT_NE(Quebras().find("the row is kept waiting past the cancellation window"), std::string::npos) << Quebras();

    db.Execute("UPDATE NOTASENTRADASESAIDAS SET CSTAT = 241;\n");
    EXPECT_EQ(Quebras(), "");
}

}  // namespace
}  // namespace quiravel::test
