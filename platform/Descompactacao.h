#pragma once
// Compressed bodies as the data services send them: gzip, zlib, a zip archive of one file,
// or a bare deflate stream. The three framed forms are told apart by their first bytes; a
// bare deflate stream has no header, so only the caller (from the reply's Content-Encoding)
// can say that a body is one.
//
// Inflating is bounded: a few kilobytes of deflate data can stand for gigabytes, so every
// call stops at a limit on the bytes it gives back, chosen by its caller for what it
// expects to read.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Exception.h"

namespace zori {

enum class TCompactacao { ctNenhuma, ctGZip, ctZLib, ctZip };

// What a call inflates at most when its caller names no limit.
inline constexpr std::size_t kLimiteDescompactacaoPadrao = std::size_t{64} << 20;

// Inflating went past the caller's limit; raised before the bytes past it are held.
class EDescompactacaoExcedeLimite : public EZORiException {
public:
    explicit EDescompactacaoExcedeLimite(std::size_t Limite);
};

// The form announced by the first bytes: gzip (1F 8B), zlib (a deflate header whose check
// holds and that asks for no preset dictionary) or a zip local file entry ("PK" 03 04).
TCompactacao DetectarCompactacao(std::string_view dados);

// The bytes inside a body of one of the framed forms (the first entry of a zip archive,
// stored or deflated, its CRC-32 checked). Raises EZORiException "Dados compactados
// inválidos" when the body does not decompress, and EDescompactacaoExcedeLimite when it
// would give more than `limite` bytes; a body of no framed form is returned unchanged.
std::string Descompactar(std::string_view dados, std::size_t limite = kLimiteDescompactacaoPadrao);
// The bytes of a bare deflate stream; raises as above.
std::string InflarDeflate(std::string_view dados, std::size_t limite = kLimiteDescompactacaoPadrao);

}  // namespace zori
