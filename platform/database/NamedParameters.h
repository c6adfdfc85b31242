#pragma once
// Named parameters in SQL text: ":NAME" becomes the positional "?" that Firebird prepares.
// Quoted text, quoted identifiers and comments, read as the server reads them (SqlText.h),
// and "::" are left alone, so a literal such as '10:30' is never taken for a parameter.
#include <string>
#include <string_view>
#include <vector>

namespace zori::db {

struct TParsedSql {
    std::string sql;                 // the text with each parameter replaced by "?"
    std::vector<std::string> names;  // the parameter of each "?", in order, upper case
};

TParsedSql ParseNamedParameters(std::string_view sql);

}  // namespace zori::db
