#pragma once
// Reading SQL text the way the server reads it, for the layer's own look at a statement: where
// quoted text, a quoted identifier or a comment ends, and what a name is made of.
//
// Quoted text is '...' (a doubled quote inside it is one quote) or the alternative form
// q'<d>...<d>' (Q as well), whose delimiter <d> is any one character, "(", "[", "{" and "<"
// closing with their partners: the text ends at the first closing delimiter followed by a
// quote, whatever quotes stand inside it. That form opens only where a token may start, not
// inside a name (tq'x' is the name TQ, then quoted text). A comment is /* ... */ or -- up to
// the end of its line, which a carriage return or a line feed ends.
#include <cstddef>
#include <string_view>

namespace zori::db {

bool IsNameStart(char c);
bool IsNamePart(char c);

enum class TQuotedKind { None, Text, Identifier, Comment };

// What starts at `pos`: quoted text, a quoted identifier ("..."), a comment, or none of them.
TQuotedKind QuotedKindAt(std::string_view sql, std::size_t pos);

// Index just past the quoted text, quoted identifier or comment that starts at `pos`; `pos`
// itself when none starts there. An unterminated one runs to the end of the text.
std::size_t SkipQuotedOrComment(std::string_view sql, std::size_t pos);

}  // namespace zori::db
