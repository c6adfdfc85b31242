// The checker of the store's promise reports each way a legal act can be lost: a stored state
// that breaks the promise makes it fail, naming the breach.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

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
    // The failures the checker reports on the store as it stands.
    std::string Quebras() {
        ::testing::TestPartResultArray falhas;
        {
            ::testing::ScopedFakeTestPartResultReporter interceptar(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &falhas);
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

}  // namespace
}  // namespace quiravel::test
