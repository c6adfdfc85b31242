#include "platform/database/NamedParameters.h"

#include "platform/StrUtils.h"

namespace zori::db {
namespace {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsNamePart(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }

// Index just past the construct that starts at `pos` when it is one that may hold a ":"
// harmlessly (quoted text or identifier, comment); `pos` itself otherwise.
std::size_t SkipOpaque(std::string_view sql, std::size_t pos) {
    const char c = sql[pos];
    if (c == '\'' || c == '"') {
        std::size_t i = pos + 1;
        while (i < sql.size()) {
            if (sql[i] == c) {
                if (i + 1 < sql.size() && sql[i + 1] == c) {  // doubled quote inside the text
                    i += 2;
                    continue;
                }
                return i + 1;
            }
            ++i;
        }
        return sql.size();
    }
    if (c == '-' && pos + 1 < sql.size() && sql[pos + 1] == '-') {
        const auto end = sql.find('\n', pos);
        return end == std::string_view::npos ? sql.size() : end;
    }
    if (c == '/' && pos + 1 < sql.size() && sql[pos + 1] == '*') {
        const auto end = sql.find("*/", pos + 2);
        return end == std::string_view::npos ? sql.size() : end + 2;
    }
    return pos;
}

}  // namespace

TParsedSql ParseNamedParameters(std::string_view sql) {
    TParsedSql parsed;
    parsed.sql.reserve(sql.size());
    std::size_t pos = 0;
    while (pos < sql.size()) {
        const std::size_t skipped = SkipOpaque(sql, pos);
        if (skipped != pos) {
            parsed.sql.append(sql.substr(pos, skipped - pos));
            pos = skipped;
            continue;
        }
        const char c = sql[pos];
        if (c == ':' && pos + 1 < sql.size() && sql[pos + 1] == ':') {
            parsed.sql.append("::");
            pos += 2;
            continue;
        }
        if (c == ':' && pos + 1 < sql.size() && IsNameStart(sql[pos + 1])) {
            std::size_t end = pos + 1;
            while (end < sql.size() && IsNamePart(sql[end])) ++end;
            parsed.names.push_back(UpperCase(sql.substr(pos + 1, end - pos - 1)));
            parsed.sql.push_back('?');
            pos = end;
            continue;
        }
        parsed.sql.push_back(c);
        ++pos;
    }
    return parsed;
}

}  // namespace zori::db
