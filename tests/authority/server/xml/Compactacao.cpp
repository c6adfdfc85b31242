/*
 * Turns bytes into Base64 or gzip and back, in memory, through OpenSSL's block coder and zlib. The
 * functions share no state, so calls need no order between them. Decoders report bad input with
 * nullopt, while Gzip throws because its failure does not depend on what a sender wrote.
 */
#include "tests/authority/server/xml/Compactacao.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <stdexcept>

namespace zori::autoridade {

std::string Base64(std::string_view bytes) {
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes. Four bytes give 4 * 2 + 1 = 9, and the resize below cuts that to the
    // 8 returned.
    std::string texto(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(texto.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    texto.resize(static_cast<std::size_t>(n));
    return texto;
}

std::optional<std::string> DeBase64(std::string_view texto) {
    std::string limpo;
    for (const char c : texto)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') limpo += c;
    if (limpo.size() % 4 != 0) return std::nullopt;
    if (limpo.empty()) return std::string();
    std::string bytes(limpo.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(limpo.data()), static_cast<int>(limpo.size()));
    if (n < 0) return std::nullopt;
    // The block decoder counts the padding as zero bytes.
    std::size_t tamanho = static_cast<std::size_t>(n);
    // "TQ==" decodes to n = 3, and its two padding signs bring the size down to the one real byte.
    for (std::size_t i = limpo.size(); i-- > 0 && limpo[i] == '=';) --tamanho;
    bytes.resize(tamanho);
    return bytes;
}

std::string Gzip(std::string_view bytes) {
    z_stream z{};
    // 15 + 16: a gzip header and trailer around the deflate stream.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // deflateBound gives room for the whole result, so a single deflate call with Z_FINISH must
    // reach Z_STREAM_END; any other code is treated as a failure.
    std::string saida(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(saida.data());
    z.avail_out = static_cast<uInt>(saida.size());
    const int r = deflate(&z, Z_FINISH);
    deflateEnd(&z);
    if (r != Z_STREAM_END) throw std::runtime_error("deflate");
    saida.resize(z.total_out);
    return saida;
}

std::optional<std::string> DeGzip(std::string_view bytes) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    std::string saida;
    char bloco[16384];
    int r = Z_OK;
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(bloco);
        z.avail_out = sizeof bloco;
        // Each turn refills the same block and appends only what was produced. Truncated input
        // ends the loop too: with no progress possible, inflate returns Z_BUF_ERROR, which becomes
        // nullopt below.
        r = inflate(&z, Z_NO_FLUSH);
        saida.append(bloco, sizeof bloco - z.avail_out);
    }
    inflateEnd(&z);
    if (r != Z_STREAM_END) return std::nullopt;
    return saida;
}

}  // namespace zori::autoridade
