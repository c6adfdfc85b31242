/*
 * Tells quoted text, quoted identifiers and comments apart from the rest of a SQL statement and
 * finds where they end. QuotedKindAt classifies one position, and SkipQuotedOrComment picks the
 * scanner for that kind. Nothing is remembered between calls, so a caller must walk the text from
 * left to right and jump to the returned index: a position inside quoted text is judged as if it
 * stood outside.
 */
#include "platform/database/SqlText.h"

namespace zori::db {
namespace {

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The alternative quoted text opens with q' (or Q') where a token may start.
bool IsAlternativeQuoteStart(std::string_view sql, std::size_t pos) {
    if (sql[pos] != 'q' && sql[pos] != 'Q') return false;
    // SkipAlternativeQuote reads the byte at pos + 2 unchecked, so one must exist here; a text
    // that ends in q' is left to the plain quote one position on.
    if (pos + 2 >= sql.size() || sql[pos + 1] != '\'') return false;
    return pos == 0 || !IsNamePart(sql[pos - 1]);
}

// Bytes of the UTF-8 character whose first byte is `lead` (1 for a byte that starts none):
// a delimiter is one character of the text, which the connection may send as one byte.
std::size_t CharacterBytes(char lead) {
    const auto byte = static_cast<unsigned char>(lead);
    if (byte >= 0xF0 && byte < 0xF8) return 4;
    if (byte >= 0xE0) return byte < 0xF0 ? 3 : 1;
    if (byte >= 0xC0) return 2;
    return 1;
}

std::size_t SkipAlternativeQuote(std::string_view sql, std::size_t pos) {
    const std::size_t delimiterStart = pos + 2;
    const std::size_t delimiterBytes = CharacterBytes(sql[delimiterStart]);
    std::string_view closing = sql.substr(delimiterStart, delimiterBytes);
    switch (closing.front()) {
        case '(': closing = ")"; break;
        case '[': closing = "]"; break;
        case '{': closing = "}"; break;
        case '<': closing = ">"; break;
        default: break;
    }
    // A delimiter with no quote after it belongs to the text: in q'!a!b!' the one at index 4 is
    // passed over, the one at 6 has its quote at 7, and 8 is returned.
    for (std::size_t i = sql.find(closing, delimiterStart + delimiterBytes); i != std::string_view::npos;
         i = sql.find(closing, i + 1)) {
        const std::size_t quote = i + closing.size();
        if (quote < sql.size() && sql[quote] == '\'') return quote + 1;
    }
    return sql.size();
}

// For 'a''b' the scan steps over the pair at 2 and 3, closes at 5 and returns 6.
std::size_t SkipQuoted(std::string_view sql, std::size_t pos) {
    const char quote = sql[pos];
    std::size_t i = pos + 1;
    while (i < sql.size()) {
        if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {  // doubled quote inside the text
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return sql.size();
}

}  // namespace

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsNamePart(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }

TQuotedKind QuotedKindAt(std::string_view sql, std::size_t pos) {
    if (pos >= sql.size()) return TQuotedKind::None;
    const char c = sql[pos];
    if (c == '\'' || IsAlternativeQuoteStart(sql, pos)) return TQuotedKind::Text;
    if (c == '"') return TQuotedKind::Identifier;
    const char next = pos + 1 < sql.size() ? sql[pos + 1] : '\0';
    if ((c == '-' && next == '-') || (c == '/' && next == '*')) return TQuotedKind::Comment;
    return TQuotedKind::None;
}

std::size_t SkipQuotedOrComment(std::string_view sql, std::size_t pos) {
    switch (QuotedKindAt(sql, pos)) {
        case TQuotedKind::None: return pos;
        case TQuotedKind::Text: return sql[pos] == '\'' ? SkipQuoted(sql, pos) : SkipAlternativeQuote(sql, pos);
        case TQuotedKind::Identifier: return SkipQuoted(sql, pos);
        case TQuotedKind::Comment: break;
    }
    if (sql[pos] == '-') {
        std::size_t end = pos + 2;
        while (end < sql.size() && !IsLineEnd(sql[end])) ++end;
        return end;
    }
    const auto end = sql.find("*/", pos + 2);
    return end == std::string_view::npos ? sql.size() : end + 2;
}

}  // namespace zori::db
