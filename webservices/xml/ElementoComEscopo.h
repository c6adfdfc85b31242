#pragma once
// An element of a reply taken out whole, to be placed in another document: the namespace
// declarations in scope where it stood travel with it (and an empty default namespace when
// none was in scope), so that its canonical form, and so a signature over it or over one
// of its descendants, is the same in its new place as in the reply.
#include <optional>
#include <string>
#include <string_view>

namespace zori {

// The Ordem-th (from 1, in document order) element named Nome, in any namespace, of the
// document Texto; nothing when Texto does not parse (TextoExterno.h refusals included) or
// holds fewer such elements.
std::optional<std::string> ElementoComEscopo(std::string_view Texto, std::string_view Nome, std::size_t Ordem);

}  // namespace zori
