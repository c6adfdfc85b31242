#pragma once
// Whether running a statement a second time changes nothing, told from its text alone.
#include <string_view>

namespace zori::db {

// True when the text only reads: it draws from no sequence (GEN_ID, NEXT VALUE FOR), runs no
// block (EXECUTE) and calls nothing but the SQL's own functions, so no procedure, function
// or context setter (RDB$SET_CONTEXT) of the database. Text inside quotes and comments does
// not count. Only the text is looked at: what a view, a computed column or a procedure
// selected without arguments calls is not seen.
bool RunsWithoutEffects(std::string_view sql);

}  // namespace zori::db
