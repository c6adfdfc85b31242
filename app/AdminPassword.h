#pragma once
// The administrator's password: the one secret that closes the monitor, shared with the store
// database, and the check of what the operator types against it.
#include <string_view>

namespace quiravel {

// The fixed password of the store database, which is also the administrator's password
// that closes the monitor.
inline constexpr std::string_view kSenhaBanco = "fendru";

// Whether the typed password is the administrator's: the entry is lower-cased (so capitals
// are accepted) and compared as it stands (a surrounding blank is refused).
bool SenhaAdministradorConfere(std::string_view entrada);

}  // namespace quiravel
