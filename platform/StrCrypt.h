#pragma once
// Reversible in-memory scrambling of a secret under a key, so a password kept for the whole
// run never sits in memory as plain text. Not encryption: it only keeps the secret out of a
// casual memory dump. StrCrypt(StrCrypt(x, k), k) == x for every text and key.
#include <string>
#include <string_view>

namespace zori {

std::string StrCrypt(std::string_view text, std::string_view key);

}  // namespace zori
