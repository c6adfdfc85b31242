#pragma once
// Reading the reader tests' fixture files and the shared real samples.
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace zori::teste {

inline std::string LerArquivoTexto(const std::string& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    EXPECT_TRUE(arquivo.good()) << caminho;
    return std::string((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
}

inline std::string Fixture(const std::string& nome) {
    return LerArquivoTexto(std::string(QUIRAVEL_TEST_SOURCE_DIR) + "/tests/fixtures/collection/" + nome);
}

// A real document of the shared samples folder (see its SOURCES.md).
inline std::string Amostra(const std::string& nome) {
    return LerArquivoTexto(std::string(QUIRAVEL_TEST_SHARED_DIR) + "/samples/" + nome);
}

}  // namespace zori::teste
