#pragma once
// Compressed bodies as the data services send them: gzip, zlib, a zip archive of one file,
// or a bare deflate stream. The three framed forms are told apart by their first bytes; a
// bare deflate stream has no header, so only the caller (from the reply's Content-Encoding)
// can say that a body is one.
#include <string>
#include <string_view>

namespace zori {

enum class TCompactacao { ctNenhuma, ctGZip, ctZLib, ctZip };

// The form announced by the first bytes: gzip (1F 8B), zlib (a deflate header whose check
// holds and that asks for no preset dictionary) or a zip local file entry ("PK" 03 04).
TCompactacao DetectarCompactacao(std::string_view dados);

// The bytes inside a body of one of the framed forms (the first entry of a zip archive,
// stored or deflated). Raises EZORiException "Dados compactados inválidos" when the body
// does not decompress; a body of no framed form is returned unchanged.
std::string Descompactar(std::string_view dados);
// The bytes of a bare deflate stream; raises as above.
std::string InflarDeflate(std::string_view dados);

}  // namespace zori
