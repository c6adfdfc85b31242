#include "platform/database/StatementEffects.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/StrUtils.h"
#include "platform/database/SqlText.h"

namespace zori::db {
namespace {

// The words that may stand before "(" without calling anything of the database: the SQL's
// keywords that open a parenthesis, its types with a length and its own functions. Sorted. A
// word missing here only costs a statement its second run.
// clang-format off
constexpr auto kOwnWordsBeforeParenthesis = std::to_array<std::string_view>({
    "ABS", "ACOS", "ALL", "AND", "ANY", "AS", "ASCII_CHAR", "ASCII_VAL", "ASIN", "ATAN", "ATAN2", "AVG",
    "BETWEEN", "BIN_AND", "BIN_NOT", "BIN_OR", "BIN_SHL", "BIN_SHR", "BIN_XOR", "BIT_LENGTH", "BY",
    "CASE", "CAST", "CEIL", "CEILING", "CHAR", "CHARACTER", "CHARACTER_LENGTH", "CHAR_LENGTH", "CHAR_TO_UUID",
    "COALESCE", "CONTAINING", "COS", "COSH", "COT", "COUNT", "DATEADD", "DATEDIFF", "DECIMAL", "DECODE",
    "DENSE_RANK", "DISTINCT", "ELSE", "ESCAPE", "EXISTS", "EXP", "EXTRACT", "FIRST", "FIRST_VALUE", "FLOAT",
    "FLOOR", "FOR", "FROM", "GEN_UUID", "HASH", "HAVING", "IIF", "IN", "IS", "JOIN", "LAG", "LAST_VALUE",
    "LEAD", "LEFT", "LIKE", "LIST", "LN", "LOG", "LOG10", "LOWER", "LPAD", "MAX", "MAXVALUE", "MIN",
    "MINVALUE", "MOD", "NCHAR", "NOT", "NTH_VALUE", "NULLIF", "NUMERIC", "OCTET_LENGTH", "ON", "OR", "OVER",
    "OVERLAY", "PI", "POSITION", "POWER", "RAND", "RANK", "RDB$GET_CONTEXT", "REPLACE", "REVERSE", "RIGHT",
    "ROUND", "ROWS", "ROW_NUMBER", "RPAD", "SELECT", "SIGN", "SIMILAR", "SIN", "SINGULAR", "SINH", "SKIP",
    "SOME", "SQRT", "STARTING", "SUBSTRING", "SUM", "TAN", "TANH", "THEN", "TO", "TRIM", "TRUNC", "UNION",
    "UPPER", "USING", "UUID_TO_CHAR", "VARCHAR", "VARYING", "WHEN", "WHERE", "WITH",
});
// clang-format on
static_assert(std::is_sorted(kOwnWordsBeforeParenthesis.begin(), kOwnWordsBeforeParenthesis.end()));

bool IsOwnWord(std::string_view upperName) {
    return std::binary_search(kOwnWordsBeforeParenthesis.begin(), kOwnWordsBeforeParenthesis.end(), upperName);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Index of the next character that is neither blank nor inside a comment.
std::size_t NextSignificant(std::string_view sql, std::size_t pos) {
    while (pos < sql.size()) {
        if (IsBlank(sql[pos])) {
            ++pos;
            continue;
        }
        // Quoted text is significant; only a comment is passed over.
        if (QuotedKindAt(sql, pos) != TQuotedKind::Comment) break;
        pos = SkipQuotedOrComment(sql, pos);
    }
    return pos;
}

bool CallFollows(std::string_view sql, std::size_t pos) {
    pos = NextSignificant(sql, pos);
    return pos < sql.size() && sql[pos] == '(';
}

}  // namespace

bool RunsWithoutEffects(std::string_view sql) {
    std::string previous;  // the last name read, upper case
    std::size_t pos = NextSignificant(sql, 0);
    while (pos < sql.size()) {
        const char c = sql[pos];
        std::size_t end = pos;
        if (IsNameStart(c) && QuotedKindAt(sql, pos) == TQuotedKind::None) {
            while (end < sql.size() && IsNamePart(sql[end])) ++end;
            std::string name = UpperCase(sql.substr(pos, end - pos));
            if (name == "EXECUTE" || (previous == "NEXT" && name == "VALUE")) return false;
            if (CallFollows(sql, end) && !IsOwnWord(name)) return false;
            previous = std::move(name);
        } else {
            end = SkipQuotedOrComment(sql, pos);
            // A quoted name followed by "(" calls a routine of the database.
            if (c == '"' && CallFollows(sql, end)) return false;
            // A number (1E5 included) is not a name.
            if (c >= '0' && c <= '9') {
                while (end < sql.size() && (IsNamePart(sql[end]) || sql[end] == '.')) ++end;
            }
            if (end == pos) ++end;
            previous.clear();
        }
        pos = NextSignificant(sql, end);
    }
    return true;
}

}  // namespace zori::db
