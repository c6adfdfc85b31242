#pragma once
// Compressed bodies for the tests of the readers that decompress them.
#include <cstdint>
#include <string>
#include <string_view>

namespace quiravel::test {

enum class Moldura { GZip, ZLib, DeflateCru };

std::string Compactar(std::string_view dados, Moldura moldura);
// Little-endian fields of the zip format, appended to s.
void Escrever16(std::string& s, std::uint16_t v);
void Escrever32(std::string& s, std::uint32_t v);

// A zip archive whose first entry is `dados` deflated (or stored).
std::string ZipDeUmArquivo(std::string_view dados, bool deflate = true);

}  // namespace quiravel::test
