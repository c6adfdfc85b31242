// Which statements may run a second time at no cost, told from their text.
#include "platform/database/StatementEffects.h"

#include <gtest/gtest.h>

#include <string_view>

namespace zori::db {
namespace {

struct TEffectsCase {
    std::string_view sql;
    bool runsWithoutEffects;
};

constexpr TEffectsCase kCases[] = {
    {"SELECT SEQUENCIAL, XMLNFE FROM NOTASENTRADASESAIDAS WHERE SEQUENCIAL = ?", true},
    {"SELECT COUNT(*) FROM T WHERE (A = 1) AND ((B = ?) OR (C <= CURRENT_DATE - 5)) AND D IN ('G', '?')", true},
    {"select coalesce(cast(x as varchar(10)), upper(substring(y from 1 for 2))) from t", true},
    {"SELECT IIF(X > 0, 1, 0), RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') FROM T WHERE EXISTS (SELECT 1 FROM U)", true},
    {"SELECT GEN_ID(EXECUCOES, 1), XML FROM T", false},
    {"select gen_id (g, 1) from rdb$database", false},
    {"SELECT NEXT VALUE FOR G FROM RDB$DATABASE", false},
    {"SELECT NEXT /* the sequence */ VALUE FOR G FROM RDB$DATABASE", false},
    {"SELECT X AS NEXT, VALUE FROM T", true},
    {"SELECT RDB$SET_CONTEXT('USER_SESSION', 'A', 'B') FROM RDB$DATABASE", false},
    {"SELECT B FROM PROCEDIMENTO(?)", false},
    {"SELECT MINHA_FUNCAO(ID), B FROM T", false},
    {"SELECT B FROM T WHERE ID = PACOTE.FUNCAO(1)", false},
    {"SELECT B FROM \"Procedimento\" (1)", false},
    {"SELECT \"Coluna\" FROM \"Tabela\" WHERE \"Coluna\" IN (1, 2)", true},
    {"EXECUTE BLOCK RETURNS (N INTEGER) AS BEGIN N = 1; SUSPEND; END", false},
    {"SELECT 'GEN_ID(G, 1)', \"NEXT\" FROM T -- GEN_ID(G, 1)\n WHERE X = 1E5 /* F(1) */", true},
    {"SELECT X FROM T WHERE Y = 'it''s F(1)'", true},
    // A carriage return ends a "--" comment as a line feed does; an alternative quoted text
    // ends at its delimiter and a quote, whatever quotes stand inside it.
    {"SELECT 1 -- note\r, GEN_ID(G, 1) FROM T", false},
    {"SELECT q'{it's}', GEN_ID(G, 1), Q'<it's>' FROM T", false},
    {"SELECT Q'<a'>' FROM T WHERE X = 'F(1)'", true},
    {"SELECT q'!F(1)'!', Q'[F(1)]' FROM T", true},
    {"SELECT SEQ'{', F(1), '}' FROM T", false},  // no alternative quoted text opens inside a name
};

TEST(StatementEffectsTest, ReadsAloneRunWithoutEffects) {
    for (const TEffectsCase& c : kCases) EXPECT_EQ(RunsWithoutEffects(c.sql), c.runsWithoutEffects) << c.sql;
}

}  // namespace
}  // namespace zori::db
