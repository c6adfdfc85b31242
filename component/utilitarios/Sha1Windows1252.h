#pragma once
// The SHA-1 digest the authority computes over a text taken as Windows-1252 bytes (the
// technical-contact hash and the NFC-e QR-code hash).
#include <string>
#include <string_view>

namespace zori::dfeutil {

// The 20 raw digest bytes of `texto` (UTF-8) converted to Windows-1252. Raises
// EZORiDFeException with OpenSSL's text when the digest cannot be computed.
std::string Sha1Windows1252(std::string_view texto);

}  // namespace zori::dfeutil
