// BLOBs that come with their row, against the real test server: a value is the stored bytes
// whatever it ends with and whatever length the statement gave the row, on either kind of
// connection; and a statement runs once per open unless running it again changes nothing.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/database/EFDException.h"
#include "platform/database/TFDQuery.h"
#include "tests/platform/database/StoreDatabaseFixture.h"

namespace zori::db {
namespace {

// A text BLOB in UTF-8 holds what either connection sends. The sequence counts executions;
// read through the view, it counts them while the statement's text shows none.
constexpr const char* kSamples =
    "CREATE TABLE AMOSTRA (ID INTEGER NOT NULL PRIMARY KEY, TEXTO BLOB SUB_TYPE TEXT CHARACTER SET UTF8,\n"
    "  BYTES BLOB SUB_TYPE BINARY);\n"
    "CREATE SEQUENCE EXECUCOES;\n"
    "CREATE VIEW AMOSTRA_CONTADA (ID, TEXTO, BYTES, EXECUCAO) AS\n"
    "  SELECT ID, TEXTO, BYTES, GEN_ID(EXECUCOES, 1) FROM AMOSTRA;\n"
    "INSERT INTO AMOSTRA (ID) VALUES (1);\n"
    "INSERT INTO AMOSTRA (ID) VALUES (2);\n";

// The lengths the row may give a BLOB, in bytes: the first one, twice that, the longest.
constexpr std::size_t kRowLengths[] = {8192, 16384, 32765};

// The test database's connection parameters with `charset` for the connection's.
std::vector<std::string> ParamsInCharset(const quiravel::test::TestDatabase& database, const std::string& charset) {
    std::vector<std::string> params;
    for (std::string param : database.ConnectionParams())
        params.push_back(param.rfind("CharacterSet=", 0) == 0 ? "CharacterSet=" + charset : param);
    return params;
}

// A connection of its own in `charset`, with its reads and writes.
struct TSampleConnection : quiravel::test::TestConnection {
    TSampleConnection(const quiravel::test::TestDatabase& database, const std::string& charset)
        : TestConnection(ParamsInCharset(database, charset)) {}

    std::unique_ptr<TFDQuery> Query(const std::string& sql) {
        auto query = std::make_unique<TFDQuery>(connection, read, write);
        query->SQL = sql;
        return query;
    }
};

struct TSample {
    std::string charset;
    bool binary;
    std::size_t rowLength;  // the length the statement gives the row when the sample is read
    std::size_t length;     // in characters (bytes for a binary BLOB)
    // The last characters: blanks, which the server drops from text that does not fit, or NULs,
    // which it drops from binary data.
    char ending;
    std::size_t endingRun;

    const char* Column() const { return binary ? "BYTES" : "TEXTO"; }
    // Characters the row's length holds: a UTF-8 character may take four bytes.
    std::size_t RowCharacters() const { return binary || charset != "UTF8" ? rowLength : rowLength / 4; }

    // Filler of several byte lengths per character where the connection allows, then the run.
    std::string Value() const {
        std::string value;
        const std::size_t filler = length - endingRun;
        for (std::size_t i = 0; i < filler; ++i) {
            if (binary) {
                value += static_cast<char>(i % 251 + 1);
            } else if (i % 5 == 4) {
                value += charset == "UTF8" && i % 10 == 9 ? "€" : "ç";
            } else {
                value += static_cast<char>('a' + i % 26);
            }
        }
        return value + std::string(endingRun, ending);
    }

    std::string Describe() const {
        return charset + (binary ? " binary" : " text") + " read in a row of " + std::to_string(rowLength) +
               " bytes: " + std::to_string(length) + " characters ending in " + std::to_string(endingRun) +
               (ending == ' ' ? " blanks" : " NULs");
    }
};

// Around each length of the row, counted in bytes and in the characters it holds: a value one
// short of it, exactly it, one past, and eight past ("8,190 letters and 10 blanks").
std::vector<TSample> Samples() {
    std::vector<TSample> samples;
    for (const std::string charset : {"ISO8859_1", "UTF8"}) {
        for (const bool binary : {false, true}) {
            for (const std::size_t rowLength : kRowLengths) {
                TSample sample{charset, binary, rowLength, 0, ' ', 0};
                std::set<std::size_t> lengths;
                for (const std::size_t limit : {rowLength, sample.RowCharacters()}) {
                    lengths.insert({limit - 1, limit, limit + 1, limit + 8});
                }
                for (const std::size_t length : lengths) {
                    for (const char ending : {' ', '\0'})
                        samples.push_back({charset, binary, rowLength, length, ending, 10});
                }
            }
        }
    }
    return samples;
}

class BlobsWithRowTest : public StoreDatabaseFixture {
protected:
    BlobsWithRowTest() : StoreDatabaseFixture(kSamples) {}

    static std::string Read(TFDQuery& query, const char* column, bool binary) {
        TField& field = query.FieldByName(column);
        return binary ? field.AsBytes() : field.AsString();
    }

    void Store(TSampleConnection& on, int id, const char* column, bool binary, const std::string& value) {
        auto write = on.Query("UPDATE AMOSTRA SET " + std::string(column) + " = :VALOR WHERE ID = :ID");
        write->ParamByName("ID").SetInteger(id);
        if (binary) {
            write->ParamByName("VALOR").SetBytes(value);
        } else {
            write->ParamByName("VALOR").SetString(value);
        }
        write->ExecSQL();
    }

    long Executions() { return std::stol(ReadElsewhere("SELECT GEN_ID(EXECUCOES, 0) FROM RDB$DATABASE")); }
};

// Each sample read by a one-row statement (its BLOB with the row) and by one that gives both
// rows (its BLOBs by id) is the value stored. Before the sample, the one-row statement reads a
// value of three quarters of the row's length it is meant to have until it takes that length.
TEST_F(BlobsWithRowTest, ABlobIsTheStoredBytesWhateverItEndsWith) {
    std::unique_ptr<TSampleConnection> on;
    for (const TSample& sample : Samples()) {
        if (!on || on->connection.ParamValue("CharacterSet") != sample.charset) {
            on = std::make_unique<TSampleConnection>(database, sample.charset);
        }
        const std::string select = std::string("SELECT ") + sample.Column() + " FROM AMOSTRA";
        auto oneRow = on->Query(select + " WHERE ID = :ID");
        if (sample.rowLength > kRowLengths[0]) {
            TSample primer = sample;
            primer.length = sample.RowCharacters() * 3 / 4;
            primer.endingRun = 0;
            Store(*on, 2, sample.Column(), sample.binary, primer.Value());
            oneRow->ParamByName("ID").SetInteger(2);
            for (int time = 0; time < 2; ++time) {
                oneRow->Open();
                ASSERT_EQ(Read(*oneRow, sample.Column(), sample.binary), primer.Value()) << sample.Describe();
            }
        }
        const std::string value = sample.Value();
        Store(*on, 1, sample.Column(), sample.binary, value);

        oneRow->ParamByName("ID").SetInteger(1);
        oneRow->Open();
        const std::string withRow = Read(*oneRow, sample.Column(), sample.binary);
        EXPECT_TRUE(withRow == value) << sample.Describe() << ": read " << withRow.size() << " bytes of "
                                      << value.size();

        auto bothRows = on->Query(select + " ORDER BY ID");
        bothRows->Open();
        const std::string byId = Read(*bothRows, sample.Column(), sample.binary);
        EXPECT_TRUE(byId == value) << sample.Describe() << ": by id " << byId.size() << " bytes of " << value.size();
    }
}

// Over a UTF-8 connection, a text that opens with as many four-byte characters as the row's
// first length holds and goes on past it, whether the server finds the bytes or the characters
// run out first, is read whole with its row and by id.
TEST_F(BlobsWithRowTest, AUtf8TextOfFourByteCharactersIsReadWholeWithItsRowAndById) {
    const std::string fourBytes = "\xF0\x9F\x98\x80";  // U+1F600
    const std::string opening = [&] {
        std::string text;
        for (int i = 0; i < 2048; ++i) text += fourBytes;
        return text;
    }();
    const struct {
        std::size_t bytes;  // the whole text
        bool fourByteTail;  // goes on in four-byte characters (else in letters)
    } kTexts[] = {
        {8196, false}, {8196, true},   {8197, false}, {12000, false}, {16384, false}, {16388, true},
        {24000, true}, {32765, false}, {32768, true}, {40000, false}, {49152, true},  {65535, false},
    };
    TSampleConnection on(database, "UTF8");
    auto bothRows = on.Query("SELECT TEXTO FROM AMOSTRA ORDER BY ID");
    for (const auto& t : kTexts) {
        std::string value = opening;
        while (value.size() < t.bytes) value += t.fourByteTail && t.bytes - value.size() >= 4 ? fourBytes : "a";
        const std::string describe =
            std::to_string(t.bytes) + " bytes, going on in " + (t.fourByteTail ? "four-byte characters" : "letters");
        Store(on, 1, "TEXTO", false, value);
        // A statement of its own starts at the row's first length; its second open reads at the
        // length the first one found.
        auto oneRow = on.Query("SELECT TEXTO FROM AMOSTRA WHERE ID = :ID");
        oneRow->ParamByName("ID").SetInteger(1);
        for (const char* open : {"first", "second"}) {
            oneRow->Open();
            EXPECT_TRUE(oneRow->FieldByName("TEXTO").AsString() == value) << describe << ", " << open << " open";
        }
        bothRows->Open();
        EXPECT_TRUE(bothRows->FieldByName("TEXTO").AsString() == value) << describe << " by id";
    }
}

// A statement that draws from a sequence is not run again when its BLOB does not come whole
// with the row: the sequence moves once per open, whatever the BLOB's length.
TEST_F(BlobsWithRowTest, AStatementThatDrawsFromASequenceRunsOncePerOpen) {
    TSampleConnection on(database, "ISO8859_1");
    auto counted = on.Query("SELECT GEN_ID(EXECUCOES, 1) AS EXECUCAO, BYTES FROM AMOSTRA WHERE ID = :ID");
    counted->ParamByName("ID").SetInteger(1);
    long executions = Executions();
    for (const std::size_t length : {std::size_t{10}, std::size_t{8192}, std::size_t{20000}, std::size_t{40000},
                                     std::size_t{40000}, std::size_t{10}}) {
        const std::string value = std::string(length - 1, 'x') + '\0';
        Store(on, 1, "BYTES", true, value);
        counted->Open();
        EXPECT_EQ(counted->FieldByName("BYTES").AsBytes(), value) << length;
        ++executions;
        EXPECT_EQ(counted->FieldByName("EXECUCAO").AsLargeInt(), executions) << length;
        EXPECT_EQ(Executions(), executions) << length;
    }
}

// The statement's text is read as the server reads it: a "--" comment that a carriage return
// ends, or quoted text in the alternative form with quotes inside, hides neither the draw from
// the sequence nor a parameter after it. Each statement runs once per open although its BLOB
// does not come whole with the row, and gives the literal as the server read it.
TEST_F(BlobsWithRowTest, AStatementThatDrawsFromASequenceAfterACommentOrQuotedTextRunsOncePerOpen) {
    const std::string columns = " AS LITERAL, GEN_ID(EXECUCOES, 1) AS EXECUCAO, ";
    const std::string from = "BYTES FROM AMOSTRA WHERE ID = :ID";
    // Quoted text in the alternative form holding one quote, twice around the draw.
    const auto around = [&](const std::string& quoted) { return "SELECT " + quoted + columns + quoted + ", " + from; };
    const struct {
        std::string sql;
        std::string literal;
    } kStatements[] = {
        {"SELECT 'a' AS LITERAL -- note\r, GEN_ID(EXECUCOES, 1) AS EXECUCAO\n, " + from, "a"},
        {"SELECT GEN_ID(EXECUCOES, 1) AS EXECUCAO, 'a' AS LITERAL, BYTES FROM AMOSTRA -- note\rWHERE ID = :ID", "a"},
        {around("q'{it's}'"), "it's"},
        {around("Q'<it's>'"), "it's"},
        {around("q'(it's)'"), "it's"},
        {around("q'[it's]'"), "it's"},
        {around("q'!it's!'"), "it's"},
        {around("q'}it's}'"), "it's"},
        {around("q'éit'sé'"), "it's"},  // one character, one byte on the connection
    };
    TSampleConnection on(database, "ISO8859_1");
    const std::string value(20000, 'x');  // past the row's first length
    Store(on, 1, "BYTES", true, value);
    for (const auto& statement : kStatements) {
        auto counted = on.Query(statement.sql);
        counted->ParamByName("ID").SetInteger(1);
        for (int time = 0; time < 2; ++time) {
            const long before = Executions();
            counted->Open();
            EXPECT_EQ(counted->FieldByName("LITERAL").AsString(), statement.literal) << statement.sql;
            EXPECT_EQ(counted->FieldByName("BYTES").AsBytes(), value) << statement.sql;
            EXPECT_EQ(counted->FieldByName("EXECUCAO").AsLargeInt(), before + 1) << statement.sql;
            EXPECT_EQ(Executions(), before + 1) << statement.sql;
        }
    }
}

// A statement whose BLOB is past the longest text the row may give it reads it by id from then
// on: after the open that found it so, each open runs the statement once.
TEST_F(BlobsWithRowTest, AStatementWhoseBlobIsPastTheLongestTextRunsOncePerOpen) {
    TSampleConnection on(database, "ISO8859_1");
    const std::string longest = std::string(32764, 'x') + '\0';  // fills the longest text
    // Past the longest text, past any text the server makes of a BLOB, and filling the longest.
    for (const std::string& value : {std::string(40000, 'x'), std::string(80000, 'y'), longest}) {
        Store(on, 1, "BYTES", true, value);
        auto counted = on.Query("SELECT EXECUCAO, BYTES FROM AMOSTRA_CONTADA WHERE ID = :ID");
        counted->ParamByName("ID").SetInteger(1);
        counted->Open();
        ASSERT_EQ(counted->FieldByName("BYTES").AsBytes(), value);
        const long before = Executions();
        for (int time = 0; time < 3; ++time) {
            counted->Open();
            EXPECT_EQ(counted->FieldByName("BYTES").AsBytes(), value) << value.size();
        }
        EXPECT_EQ(Executions(), before + 3) << value.size();
    }
}

// A first fetch that fails for any other reason than a BLOB longer than the text fails the
// open as it is: the statement is not run again. (The server works out a row's values from the
// last, so the counter comes last to be drawn before the failure.)
TEST_F(BlobsWithRowTest, AnyOtherFailureOfTheFirstFetchStandsAfterOneRun) {
    TSampleConnection utf8(database, "UTF8");
    Store(utf8, 1, "TEXTO", false, "a€b, not in ISO-8859-1");
    Store(utf8, 2, "TEXTO", false, "longer than five");
    TSampleConnection on(database, "ISO8859_1");
    const struct {
        int id;
        const char* extra;
        const char* failure;
    } kFailures[] = {
        {2, "1 / (ID - ID)", "Integer divide by zero"},
        {2, "CAST(TEXTO AS VARCHAR(5))", "string right truncation"},
        {1, "0", "Cannot transliterate"},
    };
    for (const auto& failure : kFailures) {
        auto counted = on.Query(std::string("SELECT ") + failure.extra +
                                " AS EXTRA, TEXTO, EXECUCAO FROM AMOSTRA_CONTADA WHERE ID = :ID");
        counted->ParamByName("ID").SetInteger(failure.id);
        const long before = Executions();
        try {
            counted->Open();
            ADD_FAILURE() << failure.extra << " opened";
        } catch (const EFDException& error) {
            EXPECT_NE(std::string(error.what()).find(failure.failure), std::string::npos) << error.what();
        }
        EXPECT_FALSE(counted->Active());
        EXPECT_EQ(Executions(), before + 1) << failure.extra;
    }
}

}  // namespace
}  // namespace zori::db
