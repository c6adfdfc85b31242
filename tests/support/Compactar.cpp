/*
 * Builds compressed test data in memory: a zlib, gzip or raw deflate stream, or a ZIP entry made
 * of a local header, a name and the data, with no central directory after it. The ZIP builder
 * takes its compressed bytes from the stream builder and writes its header fields with the
 * little-endian helpers.
 */
#include "tests/support/Compactar.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace quiravel::test {
// Low byte first, as ZIP wants it: 0x0102 is written as 02 01.
void Escrever16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void Escrever32(std::string& s, std::uint32_t v) {
    Escrever16(s, static_cast<std::uint16_t>(v & 0xFFFF));
    Escrever16(s, static_cast<std::uint16_t>(v >> 16));
}

std::string Compactar(std::string_view dados, Moldura moldura) {
    // zlib picks the framing from the window bits: 15 is the zlib wrapper, 16 more asks for gzip,
    // and a negative value leaves the stream bare.
    const int janela = moldura == Moldura::GZip ? 16 + 15 : moldura == Moldura::ZLib ? 15 : -15;
    z_stream fluxo{};
    if (deflateInit2(&fluxo, Z_BEST_COMPRESSION, Z_DEFLATED, janela, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // Room for the worst case, so that one call with Z_FINISH can complete the stream.
    std::string saida(deflateBound(&fluxo, dados.size()) + 32, '\0');
    fluxo.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dados.data()));
    fluxo.avail_in = static_cast<uInt>(dados.size());
    fluxo.next_out = reinterpret_cast<Bytef*>(saida.data());
    fluxo.avail_out = static_cast<uInt>(saida.size());
    const int resultado = deflate(&fluxo, Z_FINISH);
    saida.resize(fluxo.total_out);
    deflateEnd(&fluxo);
    // Checked after deflateEnd, so the stream's memory is released on failure too.
    if (resultado != Z_STREAM_END) throw std::runtime_error("deflate");
    return saida;
}

std::string ZipDeUmArquivo(std::string_view dados, bool deflate) {
    // ZIP's method 8 holds bare deflate data, without zlib's header and checksum.
    const std::string conteudo = deflate ? Compactar(dados, Moldura::DeflateCru) : std::string(dados);
    const std::string nome = "dados.json";
    std::string zip("PK\x03\x04", 4);
    Escrever16(zip, 20);               // version needed
    Escrever16(zip, 0);                // flags
    Escrever16(zip, deflate ? 8 : 0);  // method
    Escrever32(zip, 0);                // time and date
    // The checksum covers the original data, even when the entry is compressed.
    Escrever32(zip, crc32(0, reinterpret_cast<const Bytef*>(dados.data()), static_cast<uInt>(dados.size())));
    // Compressed size first, then the original size; a stored entry has the same number in both.
    Escrever32(zip, static_cast<std::uint32_t>(conteudo.size()));
    Escrever32(zip, static_cast<std::uint32_t>(dados.size()));
    Escrever16(zip, static_cast<std::uint16_t>(nome.size()));
    Escrever16(zip, 0);  // extra field
    zip += nome;
    zip += conteudo;
    return zip;
}

}  // namespace quiravel::test
