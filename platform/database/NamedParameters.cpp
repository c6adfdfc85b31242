/*
 * Copies SQL text while turning each ":NAME" into "?" and recording its upper-case name at the
 * same position. A name used twice is recorded twice: "a = :id OR b = :Id" gives "a = ? OR b = ?"
 * with ID, ID.
 */
#include "platform/database/NamedParameters.h"

#include "platform/StrUtils.h"
#include "platform/database/SqlText.h"

namespace zori::db {

TParsedSql ParseNamedParameters(std::string_view sql) {
    TParsedSql parsed;
    parsed.sql.reserve(sql.size());
    std::size_t pos = 0;
    while (pos < sql.size()) {
        const std::size_t skipped = SkipQuotedOrComment(sql, pos);
        if (skipped != pos) {
            parsed.sql.append(sql.substr(pos, skipped - pos));
            pos = skipped;
            continue;
        }
        const char c = sql[pos];
        // Both colons are consumed together, otherwise the second one in "::x" would start a
        // parameter.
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
