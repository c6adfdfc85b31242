#pragma once
// Text files written by Windows tools: UTF-8 (with or without a byte-order mark), UTF-16
// with its byte-order mark, or the Windows-1252 code page, with CR LF or LF line ends. This
// is the one place that tells a file's encoding.
#include <string>
#include <string_view>
#include <vector>

namespace zori {

// The file's bytes as UTF-8: a UTF-16 byte-order mark (little or big endian) decodes the
// rest as UTF-16 (an odd last byte is dropped, an unpaired surrogate becomes U+FFFD); valid
// UTF-8 is kept, a leading UTF-8 byte-order mark removed; any other text is taken as
// Windows-1252.
std::string TextFileToUtf8(std::string_view bytes);
// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);
// The lines of a text, split at LF, CR LF or CR; a final line end adds no empty line.
std::vector<std::string> LinhasDeTexto(std::string_view texto);

}  // namespace zori
