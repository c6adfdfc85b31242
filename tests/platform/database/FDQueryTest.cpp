// Queries against the real test server: reading, posting, committing and the text and
// number conversions at the connection's boundary.
#include "platform/database/TFDQuery.h"

#include <gtest/gtest.h>
#include <ibase.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Charset.h"
#include "platform/Currency.h"
#include "platform/database/EFDException.h"
#include "platform/database/FirebirdHandles.h"
#include "tests/platform/database/StoreDatabaseFixture.h"

namespace zori::db {
namespace {

// Both rows name only five columns, and the tests count on the rest reading as NULL. They also
// count on these exact values: keys 1 and 2, numbers 100 and 101, series '1' and status 'G'.
// Changing one here changes what many expectations below compare with.
constexpr const char* kTwoCoupons =
    "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, MODELONOTAFISCAL, SERIENOTAFISCAL, NUMERONOTAFISCAL, STATUSNFE)\n"
    "VALUES (1, '65', '1', 100, 'G');\n"
    "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, MODELONOTAFISCAL, SERIENOTAFISCAL, NUMERONOTAFISCAL, STATUSNFE)\n"
    "VALUES (2, '65', '1', 101, 'G');\n";

// SEQUENCIAL is unique, so this gives one row or none. XML_CANCELAMENTO is a column here, while a
// table of the same name serves the append test further down.
constexpr const char* kCouponRow =
    "SELECT SEQUENCIAL, DATA, DATAEMISSAO, MODELONOTAFISCAL, SERIENOTAFISCAL, NUMERONOTAFISCAL, LOTENFE,"
    " CHAVENFE, PROTOCOLO, RECIBO, XMLNFE, STATUSNFE, CANCELADO, TOTALGERALNOTA, XML_CANCELAMENTO, CSTAT, MOTIVO\n"
    "FROM NOTASENTRADASESAIDAS\n"
    "WHERE SEQUENCIAL = :SEQUENCIAL";

// Each test starts from the two coupons the constructor hands to the base fixture. Writes go
// through the query under test and are mostly checked with ReadElsewhere, which reads over another
// connection and so sees committed data only.
class FDQueryTest : public StoreDatabaseFixture {
protected:
    FDQueryTest() : StoreDatabaseFixture(kTwoCoupons) {}

    // Every call builds a new query, so its fields come from the database and not from what an
    // earlier object still holds. KeyFields must be set before an edit is posted, because Post
    // finds the row by it. A key without a row is no error: the query comes back open and empty.
    std::unique_ptr<TFDQuery> Coupon(int sequencial) {
        auto query = Query(kCouponRow);
        query->KeyFields = {"SEQUENCIAL"};
        query->ParamByName("SEQUENCIAL").SetInteger(sequencial);
        query->Open();
        return query;
    }

    // Sets one field of a coupon and posts it.
    void PostCouponField(int sequencial, const std::string& field, const std::string& value) {
        // The row has to exist, since Edit throws on an empty result. The value is passed as text
        // whatever the column's type, which is how the numeric test posts "0.1" into
        // TOTALGERALNOTA.
        auto coupon = Coupon(sequencial);
        coupon->Edit();
        coupon->FieldByName(field).SetString(value);
        coupon->Post();
    }
};

TEST_F(FDQueryTest, ReadsARowAndNullsReadAsEmptyValues) {
    auto coupon = Coupon(2);
    ASSERT_TRUE(coupon->Active());
    EXPECT_EQ(coupon->State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(coupon->Eof());
    // The lower-case name is deliberate: field lookup ignores case.
    EXPECT_EQ(coupon->FieldByName("numeronotafiscal").AsInteger(), 101);
    EXPECT_EQ(coupon->FieldByName("STATUSNFE").AsString(), "G");
    // A NULL is told from a real zero or an empty text by IsNull alone; the As... conversions turn
    // it into 0, "", an empty date or a zero amount instead of throwing.
    const TField& cstat = coupon->FieldByName("CSTAT");
    EXPECT_TRUE(cstat.IsNull());
    EXPECT_EQ(cstat.AsInteger(), 0);
    EXPECT_EQ(coupon->FieldByName("MOTIVO").AsString(), "");
    EXPECT_EQ(coupon->FieldByName("XMLNFE").AsString(), "");
    EXPECT_TRUE(coupon->FieldByName("DATAEMISSAO").AsDateTime().IsEmpty());
    EXPECT_EQ(coupon->FieldByName("TOTALGERALNOTA").AsCurrency(), Currency());
    // Eof turns true only when Next moves past the last row, not on reading it, so with one row a
    // single Next is needed.
    coupon->Next();
    EXPECT_TRUE(coupon->Eof());
}

TEST_F(FDQueryTest, EmptyResultIsEofAtOnce) {
    auto coupon = Coupon(99);
    EXPECT_TRUE(coupon->Active());
    EXPECT_TRUE(coupon->IsEmpty());
    EXPECT_TRUE(coupon->Eof());
    // With no current row there is nothing to edit, so Edit itself throws and the caller need not
    // wait for Post.
    EXPECT_THROW(coupon->Edit(), EFDException);
}

TEST_F(FDQueryTest, EmptyStringIsStoredAsNull) {
    // MOTIVO starts out NULL, so a real text is posted first. Only then does the NULL found
    // afterwards show that posting "" cleared the column.
    PostCouponField(1, "MOTIVO", "algum motivo");
    PostCouponField(1, "MOTIVO", "");
    EXPECT_EQ(ReadElsewhere("SELECT COUNT(*) FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1 AND MOTIVO IS NULL"), "1");
    EXPECT_TRUE(Coupon(1)->FieldByName("MOTIVO").IsNull());
}

TEST_F(FDQueryTest, AccentedTextTravelsAsLatin1InVarcharAndTextBlob) {
    // Every accented character here, ª and º included, takes two bytes in UTF-8 and one in
    // ISO-8859-1. The byte count asked of the server below therefore tells the two encodings
    // apart.
    const std::string text = "Farmácia São João: ação, pé, ÇÃÕ, nº 1ª";
    {
        // The block ends the writing query's life before the row is read again, so the comparison
        // cannot be met by values left in its fields.
        auto coupon = Coupon(1);
        coupon->Edit();
        coupon->FieldByName("MOTIVO").SetString(text);
        coupon->FieldByName("XMLNFE").SetString("<xNome>" + text + "</xNome>");
        coupon->Post();
    }
    auto coupon = Coupon(1);
    EXPECT_EQ(coupon->FieldByName("MOTIVO").AsString(), text);
    EXPECT_EQ(coupon->FieldByName("XMLNFE").AsString(), "<xNome>" + text + "</xNome>");
    // One byte per character in the database: the text was converted, not stored as UTF-8.
    EXPECT_EQ(ReadElsewhere("SELECT OCTET_LENGTH(MOTIVO) FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1"),
              std::to_string(CodePointCount(text)));
    // A parameter is converted the same way, so it finds the row.
    auto byText = Query("SELECT SEQUENCIAL FROM NOTASENTRADASESAIDAS WHERE MOTIVO = :M");
    byText->ParamByName("M").SetString(text);
    byText->Open();
    ASSERT_FALSE(byText->IsEmpty());
    EXPECT_EQ(byText->FieldByName("SEQUENCIAL").AsInteger(), 1);
}

TEST_F(FDQueryTest, LargeTextBlobRoundTripsWhole) {
    std::string xml = "<NFe>";
    // The loop stops once the text reaches 204,800 bytes of UTF-8. Each "Descrição" holds two
    // letters of two bytes, so the text has fewer characters than bytes, and the server's
    // CHAR_LENGTH is compared with the code point count, not with size().
    for (int i = 0; xml.size() < 200 * 1024; ++i) xml += "<det nItem=\"" + std::to_string(i) + "\">Descrição</det>";
    xml += "</NFe>";
    PostCouponField(2, "XMLNFE", xml);
    EXPECT_EQ(Coupon(2)->FieldByName("XMLNFE").AsString(), xml);
    EXPECT_EQ(ReadElsewhere("SELECT CHAR_LENGTH(XMLNFE) FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 2"),
              std::to_string(CodePointCount(xml)));
}

TEST_F(FDQueryTest, BinaryBlobKeepsEveryByte) {
    std::string pfx;
    // 300 rounds of all 256 byte values make 76,800 bytes, more than the 65,535 one BLOB segment
    // can hold. Bytes that are no valid text, and NULs, show up as a difference if any character
    // conversion or C string handling touches the value.
    for (int round = 0; round < 300; ++round) {
        for (int b = 0; b < 256; ++b) pfx.push_back(static_cast<char>(b));
    }
    // No KeyFields are set: a row that is appended has no stored row to be found by. Only posting
    // an edit needs them.
    auto settings = Query("SELECT CODIGO, CERTIFICADOA1, SENHACERTIFICADO FROM PADRAO");
    settings->Open();
    settings->Append();
    settings->FieldByName("CODIGO").SetInteger(1);
    settings->FieldByName("CERTIFICADOA1").SetBytes(pfx);
    settings->FieldByName("SENHACERTIFICADO").SetString("senha");
    settings->Post();

    auto reread = Query("SELECT CERTIFICADOA1 FROM PADRAO");
    reread->Open();
    EXPECT_EQ(reread->FieldByName("CERTIFICADOA1").AsBytes(), pfx);
    EXPECT_EQ(ReadElsewhere("SELECT OCTET_LENGTH(CERTIFICADOA1) FROM PADRAO"), std::to_string(pfx.size()));
}

// A BLOB small enough goes as a text value with its statement; a larger one is written in
// segments first. Either way every byte arrives, trailing spaces and NULs included, on both
// sides of the limit (counted in the bytes sent, one per accented letter in ISO-8859-1).
TEST_F(FDQueryTest, BlobsOnBothSidesOfTheInlineLimitKeepEveryByte) {
    // 32,765 bytes is the longest VARCHAR Firebird takes, so the middle three sizes lie just
    // below, on and just above it. 1 is the shortest value that is not stored as NULL, and 70,001
    // needs more than one segment.
    const std::size_t sizes[] = {1, 32764, 32765, 32766, 70001};
    for (const std::size_t size : sizes) {
        std::string text;
        // The condition adds to i because size - 3 would wrap round for size 1. For 32,765 it
        // gives 32,762 letters and then three spaces; for 1 the loop is skipped and the text is a
        // single space. Every seventh letter is "ç", so the UTF-8 text is longer than the size
        // under test.
        for (std::size_t i = 0; i + 3 < size; ++i) text += i % 7 == 0 ? "ç" : "x";
        text += std::string(size < 3 ? size : 3, ' ');
        ASSERT_EQ(CodePointCount(text), size);
        auto byParameter = Query("UPDATE NOTASENTRADASESAIDAS SET XMLNFE = :XML WHERE SEQUENCIAL = 1");
        byParameter->ParamByName("XML").SetString(text);
        byParameter->ExecSQL();
        EXPECT_EQ(Coupon(1)->FieldByName("XMLNFE").AsString(), text) << size;
        EXPECT_EQ(ReadElsewhere("SELECT OCTET_LENGTH(XMLNFE) FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1"),
                  std::to_string(size));

        // The same text goes through Edit and Post as well, as a field's value and not as a
        // statement's parameter, so both ways of sending a BLOB are covered at each size.
        PostCouponField(2, "XMLNFE", text);
        EXPECT_EQ(Coupon(2)->FieldByName("XMLNFE").AsString(), text) << size;

        std::string bytes(size, ' ');
        // The last two bytes are left out of the pattern: the value ends in a NUL and a space, the
        // two endings most easily lost when bytes are handled as text. With size 1 only the space
        // remains.
        for (std::size_t i = 0; i + 2 < size; ++i) bytes[i] = static_cast<char>(i % 256);
        if (size > 1) bytes[size - 2] = '\0';
        auto settings = Query("SELECT CODIGO, CERTIFICADOA1 FROM PADRAO");
        settings->KeyFields = {"CODIGO"};
        settings->Open();
        // PADRAO is empty for the first size, so a row is appended; the later sizes find that row
        // and edit it, which is what the KeyFields above are for.
        if (settings->IsEmpty()) {
            settings->Append();
            settings->FieldByName("CODIGO").SetInteger(1);
        } else {
            settings->Edit();
        }
        settings->FieldByName("CERTIFICADOA1").SetBytes(bytes);
        settings->Post();
        auto reread = Query("SELECT CERTIFICADOA1 FROM PADRAO");
        reread->Open();
        EXPECT_EQ(reread->FieldByName("CERTIFICADOA1").AsBytes(), bytes) << size;
    }
}

// Writes the settings row's certificate the way another program may: through the client
// library, in segments of the given lengths (up to 65,535 bytes each, the longest the
// library takes).
void WriteCertificateInSegments(const quiravel::test::TestDatabase& database,
                                const std::vector<std::string>& segments) {
    // The client library reports through the status vector and does not throw. A first element of
    // 1 followed by a nonzero code means an error. Each call is checked at once because the next
    // one needs the handle or the id it produced.
    const auto check = [](const ISC_STATUS_ARRAY& status, const char* step) {
        if (status[0] == 1 && status[1] != 0) throw std::runtime_error(std::string("raw BLOB write: ") + step);
    };
    ISC_STATUS_ARRAY status{};
    // The parameter block is a version byte followed by entries of tag, length and value. The
    // length is one byte, so a value may have at most 255 bytes; a four-letter user name becomes
    // its tag, the byte 4 and the four letters.
    std::string dpb{static_cast<char>(isc_dpb_version1)};
    for (const auto& [tag, value] : {std::pair{isc_dpb_user_name, database.Server().user},
                                     std::pair{isc_dpb_password, database.Server().password}}) {
        dpb += static_cast<char>(tag);
        dpb += static_cast<char>(value.size());
        dpb += value;
    }
    // Firebird's remote form, host/port:path. The zero passed as the name's length in the attach
    // call makes the library read it up to its terminating NUL.
    const std::string name = database.Server().host + "/" + database.Server().port + ":" + database.Path();
    TAttachmentHandle attachment;
    isc_attach_database(status, 0, name.c_str(), attachment.out(), static_cast<short>(dpb.size()), dpb.data());
    check(status, "attach");
    TTransactionHandle transaction;
    // One database takes part, and the empty parameter block asks for the server's default
    // transaction, which may write. The BLOB and the row that refers to it must both be made in
    // this transaction.
    isc_start_transaction(status, transaction.out(), 1, attachment.ptr(), 0, nullptr);
    check(status, "start");
    TBlobHandle blob;
    ISC_QUAD id{};
    // The call fills id, the only link between the BLOB and the row inserted later. Until a row
    // refers to it the BLOB is temporary and would not outlast the transaction.
    isc_create_blob2(status, attachment.ptr(), transaction.ptr(), blob.out(), &id, 0, nullptr);
    check(status, "create");
    // One call stores one segment, so the lengths given by the caller are the lengths in the
    // database. The length is passed as an unsigned short, hence the limit of 65,535. With no
    // segments the loop does nothing and an empty BLOB, not a NULL, is left.
    for (const std::string& segment : segments) {
        isc_put_segment(status, blob.ptr(), static_cast<unsigned short>(segment.size()), segment.data());
        check(status, "segment");
    }
    isc_close_blob(status, blob.ptr());
    check(status, "close");
    // The handle is given up only after the close has been checked: if check throws, the holder
    // still has it. The transaction's handle is treated the same way after the commit.
    blob.forget();
    // XSQLDA has room for one variable built in, so a single parameter needs no extra allocation.
    // The type is SQL_BLOB without the nullable bit, so no indicator has to be supplied, and the
    // data is the BLOB's id, not its content.
    XSQLDA input{};
    input.version = SQLDA_VERSION1;
    input.sqln = input.sqld = 1;
    input.sqlvar[0].sqltype = SQL_BLOB;
    input.sqlvar[0].sqllen = sizeof id;
    input.sqlvar[0].sqldata = reinterpret_cast<char*>(&id);
    // The 3 is the SQL dialect. CODIGO is fixed at 1, so callers start from an empty PADRAO and
    // call this once.
    isc_dsql_execute_immediate(status, attachment.ptr(), transaction.ptr(), 0,
                               "INSERT INTO PADRAO (CODIGO, CERTIFICADOA1) VALUES (1, ?)", 3, &input);
    check(status, "insert");
    // Until this commit the row is invisible to the fixture's own connection, which the tests read
    // it with.
    isc_commit_transaction(status, transaction.ptr());
    check(status, "commit");
    transaction.forget();
}

// Segments longer than the reader asks for at a time come in parts and are joined whole.
TEST_F(FDQueryTest, BlobStoredInSegmentsLongerThanOneReadKeepsEveryByte) {
    // The lengths are the longest segment possible, two that are long but shorter, and a last one
    // of three spaces: 138,306 bytes in all. Both a lost segment end and trimmed trailing spaces
    // would change the result.
    std::vector<std::string> segments = {std::string(65535, '\0'), std::string(40000, 'x'), std::string(32768, 'y'),
                                         "   "};
    // Every third byte gets a value that depends on its position and the rest stay NUL, so parts
    // joined in the wrong order or with a gap do not compare equal. The second segment then starts
    // with a NUL as well.
    for (std::size_t i = 0; i < segments[0].size(); i += 3) segments[0][i] = static_cast<char>(i % 256);
    segments[1][0] = '\0';
    WriteCertificateInSegments(database, segments);

    auto reread = Query("SELECT CERTIFICADOA1 FROM PADRAO");
    reread->Open();
    EXPECT_EQ(reread->FieldByName("CERTIFICADOA1").AsBytes(), segments[0] + segments[1] + segments[2] + segments[3]);
}

// A BLOB comes with its row when the statement gives one row and it fits a text value;
// otherwise the statement runs again with its BLOBs read by id. Either way, and with the
// same query object going from one case to the other, every byte arrives.
TEST_F(FDQueryTest, BlobsComeWholeWhateverTheRowsAndSizesOfTheStatement) {
    // The two trailing spaces are part of the value and must survive the text route.
    const std::string small = "<a>Descrição</a>  ";
    std::string large;
    while (CodePointCount(large) < 40000) large += "<det>ç</det>";
    PostCouponField(1, "XMLNFE", small);
    PostCouponField(2, "XMLNFE", large);

    auto byKey = Query(kCouponRow);
    // The order makes the one query object go from short to long, from long to short and from long
    // to long. It is opened again without a Close, so nothing of the former row or its size may
    // linger.
    for (const int sequencial : {1, 2, 1, 2, 2, 1}) {
        byKey->ParamByName("SEQUENCIAL").SetInteger(sequencial);
        byKey->Open();
        EXPECT_EQ(byKey->FieldByName("XMLNFE").AsString(), sequencial == 1 ? small : large) << sequencial;
        EXPECT_TRUE(byKey->FieldByName("XML_CANCELAMENTO").IsNull());
        byKey->Next();
        EXPECT_TRUE(byKey->Eof());
    }
    // Ever longer BLOBs through one statement, then a short one again.
    byKey->ParamByName("SEQUENCIAL").SetInteger(3);
    // The parameter was set to 3 before this row existed, which is fine because it is only used at
    // Open. It then stays in force for every Open in the loop below.
    ExecuteElsewhere(
        "INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL, MODELONOTAFISCAL, SERIENOTAFISCAL, NUMERONOTAFISCAL, "
        "STATUSNFE) VALUES (3, '65', '1', 102, 'G');\n");
    // Each text has exactly size characters, the last one accented, so it takes size bytes on the
    // connection and one more in UTF-8. 32,765 is the longest that still fits a text value, and
    // the 5 at the end checks that a short value carries nothing over from the longer ones.
    for (const std::size_t size : {std::size_t{9000}, std::size_t{20000}, std::size_t{32765}, std::size_t{5}}) {
        const std::string text = std::string(size - 1, 'x') + "ã";
        PostCouponField(3, "XMLNFE", text);
        byKey->Open();
        EXPECT_EQ(byKey->FieldByName("XMLNFE").AsString(), text) << size;
    }

    // Several rows, the longer BLOB first or second, the same statement opened again.
    for (const char* order : {"ASC", "DESC"}) {
        // The limit on SEQUENCIAL leaves out coupon 3, added above, so both orders give just the
        // short and the long BLOB.
        auto all = Query(std::string("SELECT SEQUENCIAL, XMLNFE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL < 3 "
                                     "ORDER BY SEQUENCIAL ") +
                         order);
        for (int round = 0; round < 2; ++round) {
            all->Open();
            // Keyed by SEQUENCIAL, the result is the same for both sort orders, and a BLOB
            // attached to the wrong row shows as a mismatch.
            std::map<int, std::string> read;
            for (; !all->Eof(); all->Next())
                read[all->FieldByName("SEQUENCIAL").AsInteger()] = all->FieldByName("XMLNFE").AsString();
            EXPECT_EQ(read, (std::map<int, std::string>{{1, small}, {2, large}})) << order << round;
        }
    }
}

// A text BLOB of a column in another character set than the connection's comes in the
// connection's, whether it travels with its row or by id (and both, a short one and one
// too long for a text value).
TEST_F(FDQueryTest, ATextBlobOfAnotherCharacterSetComesInTheConnections) {
    // The column is added and committed before any statement here names it, so the queries below
    // can be prepared against it.
    ExecuteElsewhere("ALTER TABLE PADRAO ADD TEXTO_UTF8 BLOB SUB_TYPE TEXT CHARACTER SET UTF8;\n");
    std::string longText;
    while (CodePointCount(longText) < 40000) longText += "ção";
    // The short text has 3 characters in 6 bytes. The long one repeats "ção" 13,334 times: 40,002
    // characters, too many for a text value, and 66,670 bytes once stored as UTF-8.
    for (const std::string& text : {std::string("çãé"), longText}) {
        // Without this the second pass would leave two rows, and the single-row reads below would
        // no longer be about the text just inserted.
        ExecuteElsewhere("DELETE FROM PADRAO;\n");
        auto insert = Query("INSERT INTO PADRAO (CODIGO, TEXTO_UTF8) VALUES (1, :TEXTO)");
        insert->ParamByName("TEXTO").SetString(text);
        insert->ExecSQL();
        // Stored as UTF-8: two bytes per accented letter, not the connection's one.
        EXPECT_EQ(ReadElsewhere("SELECT OCTET_LENGTH(TEXTO_UTF8) FROM PADRAO"), std::to_string(text.size()));

        auto reread = Query("SELECT TEXTO_UTF8 FROM PADRAO");
        reread->Open();
        EXPECT_EQ(reread->FieldByName("TEXTO_UTF8").AsString(), text) << text.size();
    }
}

// An empty BLOB (written by another program: the layer stores an empty text as NULL) stays
// empty and not NULL; a NULL one stays NULL.
TEST_F(FDQueryTest, AnEmptyBlobIsNotANullOne) {
    // With no segments the BLOB is created and closed without content, so the row holds an id that
    // leads to zero bytes.
    WriteCertificateInSegments(database, {});
    auto settings = Query("SELECT CODIGO, CERTIFICADOA1 FROM PADRAO");
    settings->Open();
    EXPECT_FALSE(settings->FieldByName("CERTIFICADOA1").IsNull());
    EXPECT_EQ(settings->FieldByName("CERTIFICADOA1").AsBytes(), "");
    ExecuteElsewhere("UPDATE PADRAO SET CERTIFICADOA1 = NULL;\n");
    settings->Open();
    EXPECT_TRUE(settings->FieldByName("CERTIFICADOA1").IsNull());
}

TEST_F(FDQueryTest, NumericValuesAreExact) {
    // Scaled values count ten-thousandths: -1 is -0.0001 and the last is 99999999999999.9999. Its
    // eighteen digits are more than a double can hold exactly, so a conversion through floating
    // point anywhere on the way would change it.
    const std::int64_t cases[] = {3000 /* 0.1 + 0.2 */, 12345678901 /* 1234567.8901 */, -1, 999999999999999999};
    for (const std::int64_t scaled : cases) {
        auto coupon = Coupon(1);
        coupon->Edit();
        // This amount is made by adding 0.1 and 0.2, so the sum must already be exact before it is
        // written.
        if (scaled == 3000) {
            coupon->FieldByName("TOTALGERALNOTA").SetCurrency(Currency::FromScaled(1000) + Currency::FromScaled(2000));
        } else {
            coupon->FieldByName("TOTALGERALNOTA").SetCurrency(Currency::FromScaled(scaled));
        }
        coupon->Post();
        EXPECT_EQ(Coupon(1)->FieldByName("TOTALGERALNOTA").AsCurrency().Scaled(), scaled);
    }
    // This relies on the last case of the loop still being in the row.
    EXPECT_EQ(Coupon(1)->FieldByName("TOTALGERALNOTA").AsString(), "99999999999999.9999");
    // Summed by the server, 0.1 and 0.2 still make 0.3.
    PostCouponField(1, "TOTALGERALNOTA", "0.1");
    // Both coupons now hold small amounts, the first having lost the large one from above, so the
    // sum covers exactly 0.1 and 0.2. The text keeps all four decimals, "0.3000".
    PostCouponField(2, "TOTALGERALNOTA", "0.2");
    auto sum = Query("SELECT SUM(TOTALGERALNOTA) AS TOTAL FROM NOTASENTRADASESAIDAS");
    sum->Open();
    EXPECT_EQ(sum->FieldByName("TOTAL").AsString(), "0.3000");
    EXPECT_EQ(sum->FieldByName("TOTAL").AsCurrency(), Currency::FromScaled(3000));
}

TEST_F(FDQueryTest, DatesRoundTrip) {
    const TDateTime day = TDateTime::Encode(2024, 2, 29);
    {
        auto coupon = Coupon(1);
        coupon->Edit();
        // A DATE column keeps the day of a date-time.
        coupon->FieldByName("DATAEMISSAO").SetDateTime(TDateTime::Encode(2024, 2, 29, 18, 30, 5));
        coupon->FieldByName("DATA").SetDateTime(day);
        coupon->Post();
        // After Post the field already holds what the column keeps, without a new Open: the time
        // 18:30:05 is gone and the day is left.
        EXPECT_EQ(coupon->FieldByName("DATAEMISSAO").AsDateTime(), day);
    }
    auto coupon = Coupon(1);
    EXPECT_EQ(coupon->FieldByName("DATAEMISSAO").AsDateTime(), day);
    EXPECT_EQ(coupon->FieldByName("DATA").AsString(), "29/02/2024");
    EXPECT_EQ(ReadElsewhere("SELECT DATAEMISSAO FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1"), "29/02/2024");
}

TEST_F(FDQueryTest, EditPostsOnlyChangedFieldsOfTheKeyedRowAndCommits) {
    auto coupon = Coupon(1);
    // Another connection changes the row after it was read; the post must not undo that.
    ExecuteElsewhere("UPDATE NOTASENTRADASESAIDAS SET MOTIVO = 'escrito pelo caixa' WHERE SEQUENCIAL = 1;");
    coupon->Edit();
    EXPECT_EQ(coupon->State(), TDataSetState::dsEdit);
    coupon->FieldByName("STATUSNFE").SetString("E");
    coupon->FieldByName("PROTOCOLO").SetString("135240000000001");
    // Zero is a value in its own right: it must arrive as 0 and not as NULL. Joining with || gives
    // NULL if any part is NULL, so the combined text below would be lost if it did not.
    coupon->FieldByName("CSTAT").SetInteger(0);
    coupon->Post();
    EXPECT_EQ(coupon->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(coupon->FieldByName("STATUSNFE").AsString(), "E");
    EXPECT_EQ(coupon->RowsAffected(), 1);

    // Committed at once: a second connection sees it while this one stays open.
    EXPECT_EQ(ReadElsewhere("SELECT STATUSNFE || '|' || PROTOCOLO || '|' || CSTAT || '|' || MOTIVO "
                            "FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1"),
              "E|135240000000001|0|escrito pelo caixa");
    // The other coupon must be untouched, which shows that the update was limited to the key.
    // COALESCE is needed because its PROTOCOLO is NULL.
    EXPECT_EQ(ReadElsewhere("SELECT STATUSNFE || '|' || COALESCE(PROTOCOLO, '-') FROM NOTASENTRADASESAIDAS "
                            "WHERE SEQUENCIAL = 2"),
              "G|-");
}

// An UPDATE ... RETURNING gives back the row as its own statement left it: a value decided by
// the row at the moment of the write, and the written one, not as anybody changed it since.
TEST_F(FDQueryTest, AStatementThatGivesBackItsRowLeavesItInTheFields) {
    // Changed from outside, coupon 2 no longer has status 'G', so the CASE gives '*' for it and
    // 'E' for coupon 1. The result depends on the stored row, not on anything this query read
    // before.
    ExecuteElsewhere("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'C' WHERE SEQUENCIAL = 2;");
    auto update = Query(
        "UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = CASE STATUSNFE WHEN 'G' THEN 'E' ELSE '*' END,\n"
        "PROTOCOLO = :PROTOCOLO, XMLNFE = :XML WHERE SEQUENCIAL = :SEQUENCIAL\n"
        "RETURNING STATUSNFE, PROTOCOLO, XMLNFE");
    const std::string xml = "<nfeProc>" + std::string(70 * 1024, 'x') + "</nfeProc>";
    // Key 99 matches no row, which is a normal outcome and not an error: RowsAffected is 0 and the
    // fields are NULL. For the others the XML's size is compared, 71,680 letters plus 19 for the
    // tags, so coupon 1 expects "E|135240000000001|71699".
    struct Case {
        int sequencial;
        const char* protocolo;
        std::string returned;  // STATUSNFE|PROTOCOLO|size of XMLNFE; "" for every field NULL
    };
    const std::vector<Case> cases = {
        {1, "135240000000001", "E|135240000000001|" + std::to_string(xml.size())},
        {2, "135240000000002", "*|135240000000002|" + std::to_string(xml.size())},
        {99, "135240000000003", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sequencial);
        update->ParamByName("SEQUENCIAL").SetInteger(c.sequencial);
        update->ParamByName("PROTOCOLO").SetString(c.protocolo);
        update->ParamByName("XML").SetString(xml);
        update->ExecSQL();
        // ExecSQL fills the fields but opens no result set, so callers must judge by RowsAffected
        // or the fields and not by Active.
        EXPECT_FALSE(update->Active());
        EXPECT_EQ(update->RowsAffected(), c.returned.empty() ? 0 : 1);
        const bool allNull = update->FieldByName("STATUSNFE").IsNull() && update->FieldByName("PROTOCOLO").IsNull() &&
                             update->FieldByName("XMLNFE").IsNull();
        EXPECT_EQ(allNull, c.returned.empty());
        if (c.returned.empty()) continue;
        EXPECT_EQ(update->FieldByName("STATUSNFE").AsString() + "|" + update->FieldByName("PROTOCOLO").AsString() +
                      "|" + std::to_string(update->FieldByName("XMLNFE").AsString().size()),
                  c.returned);
        // Committed at once.
        EXPECT_EQ(ReadElsewhere("SELECT STATUSNFE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = " +
                                std::to_string(c.sequencial)),
                  c.returned.substr(0, 1));
    }
    // A statement that fails gives back nothing, and the fields keep nothing of an earlier one.
    update->ParamByName("SEQUENCIAL").SetInteger(1);
    // PROTOCOLO is VARCHAR(20), so 25 digits make the statement fail. The value from the first
    // case must then still be in the row.
    update->ParamByName("PROTOCOLO").SetString(std::string(25, '1'));
    EXPECT_THROW(update->ExecSQL(), EFDException);
    EXPECT_TRUE(update->FieldByName("STATUSNFE").IsNull());
    EXPECT_EQ(ReadElsewhere("SELECT PROTOCOLO FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1"), "135240000000001");
}

TEST_F(FDQueryTest, ReopeningSeesWhatOthersCommitted) {
    auto coupon = Coupon(2);
    // The reference is kept across Close and Open on purpose: code may hold on to a field, so
    // reopening must refill the existing objects and not replace them.
    TField& status = coupon->FieldByName("STATUSNFE");
    EXPECT_EQ(status.AsString(), "G");
    ExecuteElsewhere("UPDATE NOTASENTRADASESAIDAS SET STATUSNFE = 'X' WHERE SEQUENCIAL = 2;");
    coupon->Close();
    coupon->Open();
    // The same field object, with the fresh value.
    EXPECT_EQ(status.AsString(), "X");
}

TEST_F(FDQueryTest, CancelRestoresTheRowAsRead) {
    auto coupon = Coupon(1);
    coupon->Edit();
    coupon->FieldByName("STATUSNFE").SetString("E");
    coupon->Cancel();
    EXPECT_EQ(coupon->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(coupon->FieldByName("STATUSNFE").AsString(), "G");
    EXPECT_EQ(ReadElsewhere("SELECT STATUSNFE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1"), "G");
}

TEST_F(FDQueryTest, FieldsChangeOnlyInEditOrInsert) {
    auto coupon = Coupon(1);
    // After Open the query is in dsBrowse. Both setting a field and posting are refused there, so
    // an Edit or Append must come first.
    EXPECT_THROW(coupon->FieldByName("STATUSNFE").SetString("E"), EFDException);
    EXPECT_THROW(coupon->Post(), EFDException);
}

TEST_F(FDQueryTest, AppendInsertsWithTheKeyTheBeforePostHookDraws) {
    auto records =
        Query("SELECT SEQUENCIAL, MODELO, SERIE, NUMERO, CHAVE, CHAVE_CANC, VALOR, XML FROM XML_CANCELAMENTO");
    TDataSetState stateSeen = TDataSetState::dsInactive;
    // Post calls the hook before it writes the row, while the state still tells an insert from an
    // edit. The hook notes the state in both cases but draws a key only for an insert, since an
    // edited row must keep the one it has. It holds stateSeen by reference, so that variable has
    // to live as long as the hook is used.
    records->BeforePost = [this, &stateSeen](TFDQuery& query) {
        stateSeen = query.State();
        if (query.State() != TDataSetState::dsInsert) return;
        // What the data module's hook does: the next generator value, read in the
        // read-only transaction.
        auto next = Query("SELECT GEN_ID(GEN_XML_CANCELAMENTO_ID, 1) AS NUMERO FROM RDB$DATABASE");
        next->Open();
        query.FieldByName("SEQUENCIAL").SetInteger(next->FieldByName("NUMERO").AsInteger());
    };
    records->Open();
    EXPECT_TRUE(records->IsEmpty());
    // Two records go through one open query. The second Append must start with blank fields, which
    // the check for a NULL SEQUENCIAL shows, or the first record's key would still be there.
    for (int numero : {100, 101}) {
        records->Append();
        EXPECT_EQ(records->State(), TDataSetState::dsInsert);
        EXPECT_TRUE(records->FieldByName("SEQUENCIAL").IsNull());
        records->FieldByName("MODELO").SetString("65");
        records->FieldByName("SERIE").SetString("1");
        records->FieldByName("NUMERO").SetInteger(numero);
        records->FieldByName("CHAVE").SetString("ID11011135240000000000000000000000000000000000000001");
        records->FieldByName("VALOR").SetCurrency(Currency::FromScaled(259000));
        records->FieldByName("XML").SetString("<procEventoNFe/>");
        records->Post();
        EXPECT_EQ(stateSeen, TDataSetState::dsInsert);
        EXPECT_EQ(records->State(), TDataSetState::dsBrowse);
        EXPECT_FALSE(records->IsEmpty());
    }
    // The generator has not been used before in this test, so two draws give 1 and 2, and the
    // record appended last is the current one.
    EXPECT_EQ(records->FieldByName("SEQUENCIAL").AsInteger(), 2);
    EXPECT_EQ(ReadElsewhere("SELECT LIST(SEQUENCIAL || ':' || NUMERO || ':' || VALOR, ',') FROM "
                            "(SELECT * FROM XML_CANCELAMENTO ORDER BY SEQUENCIAL)"),
              "1:100:25.9000,2:101:25.9000");

    // Editing a record posts without drawing a new key.
    records->KeyFields = {"SEQUENCIAL"};
    // The current record is the second one, so only its SERIE changes and the list below reads
    // "1,2". KeyFields were not needed until now because both earlier posts were inserts.
    records->Edit();
    records->FieldByName("SERIE").SetString("2");
    records->Post();
    EXPECT_EQ(stateSeen, TDataSetState::dsEdit);
    EXPECT_EQ(ReadElsewhere("SELECT LIST(SERIE, ',') FROM (SELECT SERIE FROM XML_CANCELAMENTO ORDER BY SEQUENCIAL)"),
              "1,2");
}

TEST_F(FDQueryTest, OverlongTextFailsUnlessTheColumnMayBeCut) {
    auto coupon = Coupon(1);
    coupon->TrimmableFields = {"MOTIVO"};
    coupon->Edit();
    coupon->FieldByName("PROTOCOLO").SetString("123456789012345678901");  // 21 characters in VARCHAR(20)
    try {
        coupon->Post();
        FAIL() << "an over-long protocol was written";
    } catch (const EFDException& error) {
        EXPECT_NE(std::string(error.what()).find("PROTOCOLO"), std::string::npos) << error.what();
    }
    // A failed post keeps the edit open with its values, so the text can be corrected and posted
    // again, as happens next, without another Edit.
    EXPECT_EQ(coupon->State(), TDataSetState::dsEdit);
    EXPECT_EQ(ReadElsewhere("SELECT COALESCE(PROTOCOLO, '-') FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1"), "-");

    // Characters are counted, not bytes: 20 accented letters fit VARCHAR(20).
    const std::string twenty = "çççççççççççççççççççç";
    coupon->FieldByName("PROTOCOLO").SetString(twenty);
    const std::string longReason = std::string(250, 'a') + "éééééXYZ";  // 258 characters in VARCHAR(255)
    // The 258 characters are cut to 255, which drops "XYZ" and keeps all five "é". Cutting at 255
    // bytes of UTF-8 would keep only two of them and half of the third.
    coupon->FieldByName("MOTIVO").SetString(longReason);
    coupon->Post();
    // The field shows the text as it was cut, so what the caller sees after Post agrees with the
    // stored row.
    EXPECT_EQ(coupon->FieldByName("MOTIVO").AsString(), std::string(250, 'a') + "ééééé");
    auto reread = Coupon(1);
    EXPECT_EQ(reread->FieldByName("PROTOCOLO").AsString(), twenty);
    EXPECT_EQ(reread->FieldByName("MOTIVO").AsString(), std::string(250, 'a') + "ééééé");
}

TEST_F(FDQueryTest, PostingAnEditNeedsKeyFieldsAndExactlyOneRow) {
    auto noKey = Query("SELECT SEQUENCIAL, STATUSNFE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 1");
    noKey->Open();
    noKey->Edit();
    // Setting the field is allowed without KeyFields; the refusal comes at Post, where the row
    // would have to be found.
    noKey->FieldByName("STATUSNFE").SetString("E");
    EXPECT_THROW(noKey->Post(), EFDException);

    // The row vanished after it was read: the post reports it instead of succeeding.
    auto coupon = Coupon(2);
    ExecuteElsewhere("DELETE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = 2;");
    // Edit still works because the row was read before it was deleted. Only the update, which then
    // matches no row, can reveal that it is gone.
    coupon->Edit();
    coupon->FieldByName("STATUSNFE").SetString("E");
    EXPECT_THROW(coupon->Post(), EFDException);
}

TEST_F(FDQueryTest, DatabaseErrorCarriesFirebirdsText) {
    auto duplicate = Query("INSERT INTO NOTASENTRADASESAIDAS (SEQUENCIAL) VALUES (:S)");
    duplicate->ParamByName("S").SetInteger(1);
    // FAIL records the failure and returns from the test, so reaching it is not taken for the
    // expected exception by the handler below.
    try {
        duplicate->ExecSQL();
        FAIL() << "a duplicate key was accepted";
    } catch (const EFDException& error) {
        EXPECT_NE(std::string(error.what()).find("violation of PRIMARY or UNIQUE KEY constraint"), std::string::npos)
            << error.what();
        EXPECT_EQ(error.gdscode(), 335544665);  // isc_unique_key_violation
        EXPECT_EQ(error.sqlcode(), -803);
    }
    auto bad = Query("SELECT NOSUCHCOLUMN FROM NOTASENTRADASESAIDAS");
    try {
        bad->Open();
        FAIL() << "an unknown column was accepted";
    } catch (const EFDException& error) {
        EXPECT_NE(std::string(error.what()).find("NOSUCHCOLUMN"), std::string::npos) << error.what();
    }
    // An Open that fails must leave the query closed, so no one reads fields from it.
    EXPECT_FALSE(bad->Active());
    // The connection stays usable after the failures.
    EXPECT_EQ(Coupon(1)->FieldByName("NUMERONOTAFISCAL").AsInteger(), 100);
}

TEST_F(FDQueryTest, UnknownParameterAndFieldNamesThrow) {
    auto coupon = Coupon(1);
    EXPECT_THROW(coupon->ParamByName("NOPE"), EFDException);
    EXPECT_THROW(coupon->FieldByName("NOPE"), EFDException);
    // FindField is the lookup for a field that may be absent: it returns a null pointer where
    // FieldByName throws.
    EXPECT_EQ(coupon->FindField("NOPE"), nullptr);
}

TEST_F(FDQueryTest, RepeatedParameterAndColonsInsideQuotes) {
    auto query = Query(
        "SELECT '10:30' AS HORA, SEQUENCIAL FROM NOTASENTRADASESAIDAS\n"
        "WHERE NUMERONOTAFISCAL BETWEEN :N AND :N + 1 AND SERIENOTAFISCAL <> 'x:y'\n"
        "ORDER BY SEQUENCIAL");
    // One assignment fills both places where :N stands, giving BETWEEN 100 AND 101 and so both
    // coupons. The name is matched without regard to case.
    query->ParamByName("n").SetInteger(100);
    // The colon in '10:30' belongs to a quoted text, so "30" must not have become a parameter.
    EXPECT_THROW(query->ParamByName("30"), EFDException);
    query->Open();
    EXPECT_EQ(query->FieldByName("HORA").AsString(), "10:30");
    EXPECT_EQ(query->FieldByName("SEQUENCIAL").AsInteger(), 1);
    query->Next();
    EXPECT_EQ(query->FieldByName("SEQUENCIAL").AsInteger(), 2);
    query->Next();
    EXPECT_TRUE(query->Eof());
}

TEST_F(FDQueryTest, PendingAndCounterQueriesRunOnTheStoreTables) {
    // Coupon 2 now belongs to series '7' and is let in only by its age, six days against the five
    // asked for. Coupon 1 is of today and is let in only by its series.
    ExecuteElsewhere(
        "UPDATE NOTASENTRADASESAIDAS SET DATAEMISSAO = CURRENT_DATE - 6, SERIENOTAFISCAL = '7' WHERE SEQUENCIAL = 2;\n"
        "UPDATE NOTASENTRADASESAIDAS SET DATAEMISSAO = CURRENT_DATE, CSTAT = 539 WHERE SEQUENCIAL = 1;");
    auto pending = Query(
        "SELECT SEQUENCIAL, DATAEMISSAO, MODELONOTAFISCAL, SERIENOTAFISCAL, NUMERONOTAFISCAL, CHAVENFE , STATUSNFE,"
        " TOTALGERALNOTA\n"
        "FROM NOTASENTRADASESAIDAS\n"
        "WHERE (MODELONOTAFISCAL = '65')\n"
        "AND ((SERIENOTAFISCAL = :SERIE) OR (DATAEMISSAO <= CURRENT_DATE - 5))\n"
        "AND (STATUSNFE IN ('G', '?', 'X', 'C', '*'))\n"
        "ORDER BY STATUSNFE DESC, SERIENOTAFISCAL, NUMERONOTAFISCAL");
    pending->ParamByName("SERIE").SetString("1");
    pending->Open();
    // Both coupons have status 'G', so the next sort column decides: series '1' comes before '7'.
    EXPECT_EQ(pending->FieldByName("SEQUENCIAL").AsInteger(), 1);
    pending->Next();
    EXPECT_EQ(pending->FieldByName("SEQUENCIAL").AsInteger(), 2);  // another till's, six days old
    pending->Next();
    EXPECT_TRUE(pending->Eof());

    auto counter = Query(
        "SELECT COUNT(*) AS QTDCUPONS\n"
        "FROM NOTASENTRADASESAIDAS\n"
        "WHERE (MODELONOTAFISCAL = '65')\n"
        "AND ((SERIENOTAFISCAL = :SERIE) OR (DATAEMISSAO <= CURRENT_DATE - 5))\n"
        "AND (STATUSNFE IN ('G', '?', 'X', 'C', '*'))\n"
        "AND (COALESCE(CSTAT, 0) BETWEEN :FAIXAINICIAL AND :FAIXAFINAL)");
    counter->ParamByName("SERIE").SetString("1");
    counter->ParamByName("FAIXAINICIAL").SetInteger(200);
    counter->ParamByName("FAIXAFINAL").SetInteger(998);
    counter->Open();
    // The date and series conditions let both coupons through. Coupon 2 has no CSTAT, which
    // COALESCE turns into 0, outside 200 to 998; coupon 1 with 539 is the one counted.
    EXPECT_EQ(counter->FieldByName("QTDCUPONS").AsInteger(), 1);
}

}  // namespace
}  // namespace zori::db
