#include "platform/database/SqlText.h"

namespace zori::db {

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsNamePart(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '$'; }

std::size_t SkipQuotedOrComment(std::string_view sql, std::size_t pos) {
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

}  // namespace zori::db
