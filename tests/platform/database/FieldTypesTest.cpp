// Each column type through a write and a read, and the conversions between field types.
#include "platform/database/TField.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/Currency.h"
#include "platform/database/EFDException.h"
#include "tests/platform/database/StoreDatabaseFixture.h"

namespace zori::db {
namespace {

// The script inserts one row with only ID set, so each test starts with the other columns NULL.
// ParametersBindEachKind relies on this when it searches for CODIGO IS NULL.
constexpr const char* kTypesTable =
    "CREATE TABLE TIPOS (\n"
    "    ID INTEGER NOT NULL PRIMARY KEY,\n"
    "    PEQUENO SMALLINT,\n"
    "    GRANDE BIGINT,\n"
    "    REAL_ DOUBLE PRECISION,\n"
    "    VALOR2 NUMERIC(9,2),\n"
    "    CODIGO CHAR(5),\n"
    "    DIA DATE,\n"
    "    HORA TIME,\n"
    "    MOMENTO TIMESTAMP,\n"
    "    ATIVO BOOLEAN\n"
    ");\n"
    "INSERT INTO TIPOS (ID) VALUES (1);\n";

class FieldTypesTest : public StoreDatabaseFixture {
protected:
    FieldTypesTest() : StoreDatabaseFixture(kTypesTable) {}

    // Each call opens a new query on the single row, so a second call shows what reached the
    // database, not the values held by the query that wrote them.
    std::unique_ptr<TFDQuery> Row() {
        auto row = Query("SELECT * FROM TIPOS WHERE ID = 1");
        row->KeyFields = {"ID"};
        row->Open();
        return row;
    }
};

TEST_F(FieldTypesTest, EveryTypeRoundTrips) {
    const TDateTime moment = TDateTime::Encode(2000, 1, 1, 12, 34, 56, 789);
    // 30 December 1899 is day zero of a TDateTime, so this value is a time alone and can equal
    // what a TIME column returns. At the last millisecond of the day, rounding up would spill into
    // the next one.
    const TDateTime time = TDateTime::Encode(1899, 12, 30, 23, 59, 59, 999);
    {
        // This scope destroys the writing query before the row is read again.
        auto row = Row();
        row->Edit();
        row->FieldByName("PEQUENO").SetInteger(-32768);
        row->FieldByName("GRANDE").SetLargeInt(9007199254740993LL);  // not representable as a double
        row->FieldByName("REAL_").SetFloat(0.1);
        row->FieldByName("VALOR2").SetCurrency(Currency::FromScaled(12350));  // 1.235 rounds to 1.24
        row->FieldByName("CODIGO").SetString("AB");
        // A day before day zero has a negative number, which the conversion must handle too.
        row->FieldByName("DIA").SetDateTime(TDateTime::Encode(1850, 3, 1));
        row->FieldByName("HORA").SetDateTime(time);
        row->FieldByName("MOMENTO").SetDateTime(moment);
        row->FieldByName("ATIVO").SetBoolean(true);
        row->Post();
    }
    auto row = Row();
    EXPECT_EQ(row->FieldByName("PEQUENO").AsInteger(), -32768);
    EXPECT_EQ(row->FieldByName("GRANDE").AsLargeInt(), 9007199254740993LL);
    // The value exceeds 32 bits, so AsInteger raises instead of returning a truncated number.
    EXPECT_THROW(row->FieldByName("GRANDE").AsInteger(), EFDException);
    EXPECT_EQ(row->FieldByName("REAL_").AsFloat(), 0.1);
    EXPECT_EQ(row->FieldByName("REAL_").AsString(), "0.1");
    EXPECT_EQ(row->FieldByName("VALOR2").AsString(), "1.24");
    EXPECT_EQ(row->FieldByName("CODIGO").AsString(), "AB");  // CHAR padding dropped
    EXPECT_EQ(row->FieldByName("DIA").AsDateTime(), TDateTime::Encode(1850, 3, 1));
    EXPECT_EQ(row->FieldByName("HORA").AsDateTime(), time);
    EXPECT_EQ(row->FieldByName("MOMENTO").AsDateTime(), moment);
    // The text stops at whole seconds, although the field still holds the 789 milliseconds
    // compared above.
    EXPECT_EQ(row->FieldByName("MOMENTO").AsString(), "01/01/2000 12:34:56");
    EXPECT_TRUE(row->FieldByName("ATIVO").AsBoolean());
}

TEST_F(FieldTypesTest, ConversionsBetweenTypes) {
    auto row = Row();
    row->Edit();
    TField& valor = row->FieldByName("VALOR2");
    valor.SetString("10.5");
    // Currency counts ten-thousandths, so 10.5 is 105000.
    EXPECT_EQ(valor.AsCurrency(), Currency::FromScaled(105000));
    EXPECT_EQ(valor.AsInteger(), 11);  // half away from zero
    // 0.125 is exact in binary and therefore a true tie at two places. Rounding half to even would
    // give 0.12.
    valor.SetFloat(0.125);
    EXPECT_EQ(valor.AsString(), "0.13");
    EXPECT_THROW(valor.SetString("dez"), EFDException);

    TField& codigo = row->FieldByName("CODIGO");
    codigo.SetInteger(42);
    EXPECT_EQ(codigo.AsInteger(), 42);
    // The whole text must be a number; the leading 4 is not taken alone.
    codigo.SetString("4x");
    EXPECT_THROW(codigo.AsInteger(), EFDException);

    EXPECT_THROW(row->FieldByName("DIA").SetInteger(1), EFDException);
    EXPECT_THROW(row->FieldByName("PEQUENO").AsDateTime(), EFDException);
    // A default TDateTime clears the field to NULL instead of storing a day.
    row->FieldByName("DIA").SetDateTime(TDateTime());
    EXPECT_TRUE(row->FieldByName("DIA").IsNull());
    row->Cancel();
}

TEST_F(FieldTypesTest, ParametersBindEachKind) {
    auto row = Row();
    row->Edit();
    row->FieldByName("VALOR2").SetString("7.25");
    row->FieldByName("DIA").SetDateTime(TDateTime::Encode(2024, 5, 6));
    row->FieldByName("MOMENTO").SetDateTime(TDateTime::Encode(2024, 5, 6, 7, 8, 9));
    row->Post();

    // NADA is never given a value and must reach the server as NULL, or the last condition would
    // fail and no row would be found.
    auto find = Query(
        "SELECT ID FROM TIPOS WHERE VALOR2 = :V AND DIA = :D AND MOMENTO = :M AND CODIGO IS NULL "
        "AND :NADA IS NULL");
    find->ParamByName("V").SetCurrency(Currency::FromScaled(72500));
    find->ParamByName("D").SetDateTime(TDateTime::Encode(2024, 5, 6, 23, 0));  // the day counts for a DATE
    find->ParamByName("M").SetDateTime(TDateTime::Encode(2024, 5, 6, 7, 8, 9));
    find->Open();
    EXPECT_FALSE(find->IsEmpty());

    // Only V changes and the query is opened again without a Close. D and M keep their values, so
    // the empty result comes from 7.26 not matching the stored 7.25.
    find->ParamByName("V").SetString("7.26");
    find->Open();
    EXPECT_TRUE(find->IsEmpty());
}

}  // namespace
}  // namespace zori::db
