#pragma once
// Compressed bodies for the tests of the readers that decompress them.
#include <string>
#include <string_view>

namespace quiravel::test {

enum class Moldura { GZip, ZLib, DeflateCru };

std::string Compactar(std::string_view dados, Moldura moldura);
// A zip archive whose first entry is `dados` deflated (or stored).
std::string ZipDeUmArquivo(std::string_view dados, bool deflate = true);

}  // namespace quiravel::test
