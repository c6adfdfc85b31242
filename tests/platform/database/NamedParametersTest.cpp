/*
 * Runs ParseNamedParameters over a table of SQL texts and checks both halves of its result: the
 * text with each named parameter replaced by a question mark, and the list of names. The table
 * pairs statements that hold real parameters with ones where a colon means something else. Each
 * row becomes a test of its own, so a failure points at one kind of text.
 */
#include "platform/database/NamedParameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zori::db {
namespace {

// expectedNames has one entry for each question mark in expectedSql, in the same order, because
// values are bound by position. The name becomes part of the test's name, so it must be unique and
// hold only letters, digits or underscores.
struct ParameterCase {
    const char* name;
    std::string sql;
    std::string expectedSql;
    std::vector<std::string> expectedNames;
};

class NamedParametersTest : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(NamedParametersTest, ReplacesOnlyRealParameters) {
    const auto& c = GetParam();
    const TParsedSql parsed = ParseNamedParameters(c.sql);
    EXPECT_EQ(parsed.sql, c.expectedSql);
    EXPECT_EQ(parsed.names, c.expectedNames);
}

// Where nothing is replaced, the expected text equals the input byte for byte. In CastAndNumber,
// :1 stays because a parameter name cannot begin with a digit.
INSTANTIATE_TEST_SUITE_P(
    Cases, NamedParametersTest,
    // clang-format off
    ::testing::Values(
        ParameterCase{"OneParameter", "SELECT * FROM T WHERE A = :SEQUENCIAL", "SELECT * FROM T WHERE A = ?", {"SEQUENCIAL"}},
        // The same name twice gives two positions of one parameter; names are upper-cased.
        ParameterCase{"SameNameTwice", "WHERE X BETWEEN :faixa AND :Faixa + 1", "WHERE X BETWEEN ? AND ? + 1", {"FAIXA", "FAIXA"}},
        ParameterCase{"InsideParentheses", "AND ((S = :SERIE) OR (D <= CURRENT_DATE - 5))", "AND ((S = ?) OR (D <= CURRENT_DATE - 5))", {"SERIE"}},
        // Quoted text, quoted identifiers, comments and "::" hold no parameters.
        ParameterCase{"QuotedText", "SELECT '10:30', 'it''s :X' FROM T WHERE A = :A", "SELECT '10:30', 'it''s :X' FROM T WHERE A = ?", {"A"}},
        ParameterCase{"QuotedIdentifier", "SELECT \"COL:X\" FROM T", "SELECT \"COL:X\" FROM T", {}},
        ParameterCase{"Comments", "SELECT 1 -- :NOTE\nFROM T /* :OTHER */ WHERE B = :B_2", "SELECT 1 -- :NOTE\nFROM T /* :OTHER */ WHERE B = ?", {"B_2"}},
        ParameterCase{"CarriageReturnEndsAComment", "SELECT 1 -- :NOTE\rFROM T WHERE B = :B", "SELECT 1 -- :NOTE\rFROM T WHERE B = ?", {"B"}},
        ParameterCase{"AlternativeQuotedText", "SELECT q'{it's :X}', Q'<:Y'>' FROM T WHERE B = :B", "SELECT q'{it's :X}', Q'<:Y'>' FROM T WHERE B = ?", {"B"}},
        ParameterCase{"CastAndNumber", "SELECT A::INTEGER, :1 FROM T", "SELECT A::INTEGER, :1 FROM T", {}},
        // An unterminated quote keeps the rest as text.
        ParameterCase{"UnterminatedQuote", "SELECT 'open :X", "SELECT 'open :X", {}}),
    [](const ::testing::TestParamInfo<ParameterCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace zori::db
