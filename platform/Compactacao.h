#pragma once
// Compressing a message for the services that take it zipped: gzip, the framing the
// authorities' "Zip" operations decompress.
#include <string>
#include <string_view>

namespace zori {

// The gzip file form (RFC 1952) of the bytes, at zlib's default level. Raises EZORiException
// "Falha ao compactar dados" when zlib refuses.
std::string CompactarGZip(std::string_view dados);

}  // namespace zori
