// A query keeps every text it ran prepared until it is unprepared, and runs it again with new
// parameters; the rows a statement changed are asked of the server only when wanted.
#include <gtest/gtest.h>

#include <string>

#include "platform/database/EFDException.h"
#include "platform/database/TFDQuery.h"
#include "tests/platform/database/StoreDatabaseFixture.h"

namespace zori::db {
namespace {

constexpr const char* kThreeCoupons =
    "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, MODELONOTAFISCAL, SERIENOTAFISCAL, NUMERONOTAFISCAL, STATUSNFE)\n"
    "VALUES (1, '65', '1', 100, 'G');\n"
    "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, MODELONOTAFISCAL, SERIENOTAFISCAL, NUMERONOTAFISCAL, STATUSNFE)\n"
    "VALUES (2, '65', '1', 101, 'G');\n"
    "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, MODELONOTAFISCAL, SERIENOTAFISCAL, NUMERONOTAFISCAL, STATUSNFE)\n"
    "VALUES (3, '65', '2', 102, 'E');\n";

constexpr const char* kNumberBySequence =
    "SELECT NUMERONOTAFISCAL, STATUSNFE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = :SEQUENCIAL";
constexpr const char* kCountBySeries =
    "SELECT COUNT(*) AS QUANTOS FROM NOTASENTRADASESAIDAS WHERE SERIENOTAFISCAL = :SERIE";
constexpr const char* kStatusBySeries =
    "UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = :STATUS WHERE SERIENOTAFISCAL = :SERIE";

class PreparedStatementTest : public StoreDatabaseFixture {
protected:
    PreparedStatementTest() : StoreDatabaseFixture(kThreeCoupons) {}

    // The server's ids of the statements this connection holds prepared for `sql`, as its
    // monitoring tables list them ("" when none). The server knows the text up to its first
    // parameter as written.
    std::string StatementIds(const std::string& sql) {
        TFDTransaction fresh(connection, true);
        TFDQuery monitor(connection, fresh, fresh);
        monitor.SQL =
            "SELECT LIST(MON$STATEMENT_ID) FROM MON$STATEMENTS\n"
            "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION AND MON$SQL_TEXT STARTING WITH :INICIO";
        monitor.ParamByName("INICIO").SetString(sql.substr(0, sql.find(':')));
        monitor.Open();
        const std::string ids = monitor.Fields(0).AsString();
        fresh.Commit();
        return ids;
    }

    int Number(TFDQuery& query, int sequencial) {
        query.Close();
        query.SQL = kNumberBySequence;
        query.ParamByName("SEQUENCIAL").SetInteger(sequencial);
        query.Open();
        return query.FieldByName("NUMERONOTAFISCAL").AsInteger();
    }

    int CountOfSeries(TFDQuery& query, const std::string& serie) {
        query.Close();
        query.SQL = kCountBySeries;
        query.ParamByName("SERIE").SetString(serie);
        query.Open();
        return query.FieldByName("QUANTOS").AsInteger();
    }
};

TEST_F(PreparedStatementTest, TextsRunInTurnArePreparedOnceAndGiveTheRowsOfTheirParameters) {
    auto query = Query(kNumberBySequence);
    EXPECT_EQ(Number(*query, 1), 100);
    const std::string firstId = StatementIds(kNumberBySequence);
    ASSERT_FALSE(firstId.empty());

    EXPECT_EQ(CountOfSeries(*query, "1"), 2);
    EXPECT_EQ(Number(*query, 3), 102);
    EXPECT_EQ(query->FieldByName("STATUSNFE").AsString(), "E");
    EXPECT_EQ(CountOfSeries(*query, "2"), 1);
    EXPECT_EQ(query->FindField("NUMERONOTAFISCAL"), nullptr);
    EXPECT_EQ(Number(*query, 2), 101);
    // The same statement each time, not one prepared anew.
    EXPECT_EQ(StatementIds(kNumberBySequence), firstId);
    EXPECT_FALSE(StatementIds(kCountBySeries).empty());

    // A row another connection changes is read afresh by the statement run again.
    ExecuteElsewhere("UPDATE NOTASENTRADASESAIDAS SET NUMERONOTAFISCAL = 555 WHERE SEQUENCIAL = 2;");
    EXPECT_EQ(Number(*query, 2), 555);

    query->Unprepare();
    EXPECT_FALSE(query->Prepared());
    EXPECT_EQ(StatementIds(kNumberBySequence), "");
    EXPECT_EQ(StatementIds(kCountBySeries), "");
    EXPECT_EQ(Number(*query, 1), 100);
}

TEST_F(PreparedStatementTest, RowsAffectedIsTheCountOfTheLastStatementWheneverItIsAsked) {
    auto command = Query(kStatusBySeries);
    auto run = [&](const std::string& status, const std::string& serie) {
        command->Close();
        command->SQL = kStatusBySeries;
        command->ParamByName("STATUS").SetString(status);
        command->ParamByName("SERIE").SetString(serie);
        command->ExecSQL();
    };

    run("X", "1");
    EXPECT_EQ(command->RowsAffected(), 2);  // asked after the commit
    EXPECT_EQ(command->RowsAffected(), 2);
    EXPECT_EQ(ReadElsewhere("SELECT LIST(STATUSNFE) FROM NOTASENTRADASESAIDAS WHERE SERIENOTAFISCAL = '1'"), "X,X");

    run("Y", "9");
    EXPECT_EQ(command->RowsAffected(), 0);

    // Not asked until the statement has run again: the count is of its last run only.
    run("Y", "2");
    run("Z", "1");
    EXPECT_EQ(command->RowsAffected(), 2);

    // Other texts run in between by the same query do not change it, nor does unpreparing.
    run("W", "2");
    EXPECT_EQ(Number(*command, 3), 102);
    EXPECT_EQ(CountOfSeries(*command, "1"), 2);
    command->Unprepare();
    EXPECT_EQ(command->RowsAffected(), 1);

    // In a transaction the caller started: counted before the commit, the rows still held.
    writeTransaction.StartTransaction();
    run("V", "1");
    EXPECT_EQ(command->RowsAffected(), 2);
    writeTransaction.Rollback();
    EXPECT_EQ(ReadElsewhere("SELECT LIST(STATUSNFE) FROM NOTASENTRADASESAIDAS WHERE SERIENOTAFISCAL = '1'"), "Z,Z");

    // A failed run changed nothing.
    command->Close();
    command->SQL = kStatusBySeries;
    command->ParamByName("STATUS").SetString("muito longo para a coluna");
    command->ParamByName("SERIE").SetString("1");
    EXPECT_THROW(command->ExecSQL(), EFDException);
    EXPECT_EQ(command->RowsAffected(), 0);

    // An insert posted counts its row when asked.
    auto table = Query("SELECT SEQUENCIAL, NUMERONOTAFISCAL FROM NOTASENTRADASESAIDAS");
    table->Open();
    table->Append();
    table->FieldByName("SEQUENCIAL").SetInteger(4);
    table->FieldByName("NUMERONOTAFISCAL").SetInteger(103);
    table->Post();
    EXPECT_EQ(table->RowsAffected(), 1);
}

TEST_F(PreparedStatementTest, AStatementThatFailedRunsAgainWithGoodParameters) {
    auto command = Query(kStatusBySeries);
    auto run = [&](const std::string& status, const std::string& serie) {
        command->ParamByName("STATUS").SetString(status);
        command->ParamByName("SERIE").SetString(serie);
        command->ExecSQL();
    };
    EXPECT_THROW(run("muito longo para a coluna", "1"), EFDException);
    EXPECT_FALSE(writeTransaction.Active());
    run("E", "1");
    EXPECT_EQ(command->RowsAffected(), 2);
    EXPECT_EQ(ReadElsewhere("SELECT LIST(STATUSNFE) FROM NOTASENTRADASESAIDAS WHERE SERIENOTAFISCAL = '1'"), "E,E");

    auto query = Query(kNumberBySequence);
    query->ParamByName("SEQUENCIAL").SetString("não é número");
    EXPECT_THROW(query->Open(), EFDException);
    EXPECT_FALSE(query->Active());
    EXPECT_EQ(Number(*query, 3), 102);
    EXPECT_FALSE(query->Eof());
    query->Next();
    EXPECT_TRUE(query->Eof());
}

}  // namespace
}  // namespace zori::db
