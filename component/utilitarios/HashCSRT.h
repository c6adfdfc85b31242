#pragma once
// The technical-contact hash (hashCSRT) of a document.
#include <string>
#include <string_view>

namespace zori::dfeutil {

// Base64 of the SHA-1 digest of the CSRT followed by the access key, both taken as
// Windows-1252 bytes. Raises EZORiDFeException when the digest cannot be computed.
std::string CalcularHashCSRT(std::string_view aCSRT, std::string_view aChave);

}  // namespace zori::dfeutil
