#pragma once
// Reading SQL text the way the server reads it, for the layer's own look at a statement: where
// quoted text, a quoted identifier or a comment ends, and what a name is made of.
#include <cstddef>
#include <string_view>

namespace zori::db {

bool IsNameStart(char c);
bool IsNamePart(char c);

// Index just past the quoted text ('...'), quoted identifier ("...") or comment (-- and /* */)
// that starts at `pos`; `pos` itself when none starts there. An unterminated one runs to the
// end of the text.
std::size_t SkipQuotedOrComment(std::string_view sql, std::size_t pos);

}  // namespace zori::db
