#pragma once
// What every user of OpenSSL in this program shares: the library's error queue as text, and
// the older algorithms that certificates exported by other systems still use.
#include <string>

namespace zori {

// OpenSSL's error queue as text (one line per entry, joined by CR LF), emptied.
std::string OpenSSLErrorText();

namespace openssl {

// Loads OpenSSL's legacy provider beside the default one, once per process: PFX files
// exported by older systems protect the certificate with RC2 or 3DES, and some digests
// (MD4, RIPEMD-160) live there. Never fails; without the provider those inputs fail where
// they are used.
void GarantirAlgoritmosLegados();

}  // namespace openssl
}  // namespace zori
