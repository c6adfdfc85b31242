// Connection and transaction life against the real test server: failed opens, closing
// with open queries, and who commits what.
#include "platform/database/TFDConnection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/database/EFDException.h"
#include "tests/platform/database/StoreDatabaseFixture.h"

namespace zori::db {
namespace {

// Two rows, so that the cursor tests below can tell a cursor that moves on from one that has
// ended.
constexpr const char* kOneCoupon =
    "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, MODELONOTAFISCAL, SERIENOTAFISCAL, NUMERONOTAFISCAL, STATUSNFE)\n"
    "VALUES (1, '65', '1', 100, 'G');\n"
    "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, MODELONOTAFISCAL, SERIENOTAFISCAL, NUMERONOTAFISCAL, STATUSNFE)\n"
    "VALUES (2, '65', '1', 101, 'G');\n";

class FDConnectionTest : public StoreDatabaseFixture {
protected:
    FDConnectionTest() : StoreDatabaseFixture(kOneCoupon) {}

    // Changes only a line that starts with the name and "="; a name not in the list is not added,
    // and the parameters stay as they were.
    static void ReplaceParam(std::vector<std::string>& params, const std::string& name, const std::string& value) {
        for (auto& line : params) {
            if (line.rfind(name + "=", 0) == 0) line = name + "=" + value;
        }
    }
};

TEST_F(FDConnectionTest, FailedOpenThrowsFirebirdsTextAndStaysClosed) {
    struct OpenCase {
        const char* what;
        const char* param;
        std::string value;
        const char* expectedText;
    };
    const std::vector<OpenCase> cases = {
        {"missing database file", "Database", database.Server().dataDir + "/no-such-store.fdb", "I/O error"},
        {"wrong password", "Password", "wrong", "Your user name and password are not defined"},
        {"nothing listening", "Port", "1", "Unable to complete network request"},
    };
    for (const auto& c : cases) {
        // Each case starts from the working parameters and spoils one of them, so the failure has
        // a single cause. ADD_FAILURE, unlike FAIL, lets the remaining cases run.
        TFDConnection failing;
        failing.Params = database.ConnectionParams();
        ReplaceParam(failing.Params, c.param, c.value);
        try {
            failing.Open();
            ADD_FAILURE() << c.what << ": opened";
        } catch (const EFDException& error) {
            EXPECT_NE(std::string(error.what()).find(c.expectedText), std::string::npos)
                << c.what << ": " << error.what();
            EXPECT_NE(error.gdscode(), 0) << c.what;
        }
        EXPECT_FALSE(failing.Connected()) << c.what;
        // A query on the connection that failed to open must throw as well, and must not leave its
        // read transaction started.
        TFDTransaction read(failing, true);
        TFDQuery query(failing, read, read);
        query.SQL = "SELECT 1 FROM RDB$DATABASE";
        EXPECT_THROW(query.Open(), EFDException) << c.what;
        EXPECT_FALSE(read.Active()) << c.what;
    }
}

TEST_F(FDConnectionTest, CloseEndsOpenQueriesAndTheyWorkAgainAfterReconnecting) {
    auto coupon = Query("SELECT SEQUENCIAL, STATUSNFE FROM NOTASENTRADASESAIDAS ORDER BY SEQUENCIAL");
    coupon->Open();
    // This reference is held across the close and the reopen. The query has to keep the same field
    // object, which the last check proves by comparing addresses.
    TField& status = coupon->FieldByName("STATUSNFE");
    EXPECT_TRUE(readTransaction.Active());

    connection.Close();
    EXPECT_FALSE(connection.Connected());
    EXPECT_FALSE(coupon->Active());
    EXPECT_FALSE(coupon->Prepared());
    EXPECT_FALSE(readTransaction.Active());
    connection.Close();  // a second close is harmless

    connection.Open();
    // No SQL is set again: the close left the query unprepared, so this open has to work from the
    // text the query kept.
    coupon->Open();
    EXPECT_EQ(status.AsString(), "G");
    EXPECT_EQ(&status, &coupon->FieldByName("STATUSNFE"));
}

TEST_F(FDConnectionTest, CommittingTheReadTransactionEndsTheCursorAfterTheCurrentRow) {
    auto coupons = Query("SELECT SEQUENCIAL FROM NOTASENTRADASESAIDAS ORDER BY SEQUENCIAL");
    coupons->Open();
    // The row already fetched stays readable after the commit, but the second one is lost: Next
    // goes straight to the end although the table has two.
    readTransaction.Commit();
    EXPECT_EQ(coupons->FieldByName("SEQUENCIAL").AsInteger(), 1);
    coupons->Next();
    EXPECT_TRUE(coupons->Eof());
}

TEST_F(FDConnectionTest, PostCommitsAtOnceUnlessTheCallerStartedTheTransaction) {
    auto coupon = Query("SELECT SEQUENCIAL, STATUSNFE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1");
    coupon->KeyFields = {"SEQUENCIAL"};
    coupon->Open();
    // Starting the transaction here leaves its end to the caller, so Post writes "E" without
    // committing and a reader outside it still sees "G".
    writeTransaction.StartTransaction();
    coupon->Edit();
    coupon->FieldByName("STATUSNFE").SetString("E");
    coupon->Post();
    EXPECT_TRUE(writeTransaction.Active());
    EXPECT_EQ(ReadElsewhere("SELECT STATUSNFE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1"), "G");
    writeTransaction.Rollback();
    EXPECT_EQ(ReadElsewhere("SELECT STATUSNFE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1"), "G");

    // The rollback ended the caller's transaction, so this time Post has to commit by itself and
    // leave none active. Reopening first reads the row as it stands after the rollback.
    coupon->Open();
    coupon->Edit();
    coupon->FieldByName("STATUSNFE").SetString("E");
    coupon->Post();
    EXPECT_FALSE(writeTransaction.Active());
    EXPECT_EQ(ReadElsewhere("SELECT STATUSNFE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1"), "E");
}

TEST_F(FDConnectionTest, OneTransactionForReadingAndWritingKeepsTheCursorAcrossCommits) {
    // The ad-hoc query of the data module runs reads and writes in its own transaction.
    TFDTransaction own(connection, false);
    TFDQuery list(connection, own, own);
    list.SQL = "SELECT SEQUENCIAL FROM NOTASENTRADASESAIDAS ORDER BY SEQUENCIAL";
    list.Open();
    TFDQuery exec(connection, own, own);
    exec.SQL = "UPDATE NOTASENTRADASESAIDAS SET CSTAT = :CSTAT WHERE SEQUENCIAL = :SEQUENCIAL";
    exec.ParamByName("CSTAT").SetInteger(539);
    exec.ParamByName("SEQUENCIAL").SetInteger(list.FieldByName("SEQUENCIAL").AsInteger());
    exec.ExecSQL();
    EXPECT_EQ(exec.RowsAffected(), 1);
    // The value is visible outside without a Commit call here, so ExecSQL committed by itself. The
    // cursor in that same transaction must outlive this and go on to row 2, unlike one whose read
    // transaction is committed.
    EXPECT_EQ(ReadElsewhere("SELECT CSTAT FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1"), "539");
    list.Next();
    EXPECT_FALSE(list.Eof());
    EXPECT_EQ(list.FieldByName("SEQUENCIAL").AsInteger(), 2);
}

TEST_F(FDConnectionTest, ScriptErrorNamesTheStatement) {
    TFDTransaction transaction(connection, false);
    try {
        ExecuteScript(connection, transaction, "INSERT INTO NOSUCHTABLE (A) VALUES (1);\n");
        FAIL() << "a script with an unknown table ran";
    } catch (const EFDException& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("NOSUCHTABLE"), std::string::npos) << message;
        // The table's name alone could come from the server's own text, so the whole statement is
        // looked for too.
        EXPECT_NE(message.find("INSERT INTO NOSUCHTABLE (A) VALUES (1)"), std::string::npos) << message;
    }
    // A script that fails must not leave the transaction it was given open.
    EXPECT_FALSE(transaction.Active());
}

}  // namespace
}  // namespace zori::db
