#pragma once
// Reading the reader tests' fixture files and the shared real samples.
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/support/AmostrasReais.h"

namespace zori::teste {

inline std::string LerArquivoTexto(const std::string& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    EXPECT_TRUE(arquivo.good()) << caminho;
    return std::string((std::istreambuf_iterator<char>(arquivo)), std::istreambuf_iterator<char>());
}

inline std::string Fixture(const std::string& nome) {
    return LerArquivoTexto(std::string(QUIRAVEL_TEST_SOURCE_DIR) + "/tests/fixtures/collection/" + nome);
}

// The real document of the shared samples folder (see its SOURCES.md) whose text holds
// every one of `marcas`; fails the test when there is none.
inline std::string Amostra(std::initializer_list<std::string_view> marcas) {
    const std::filesystem::path pasta = PastaAmostras();
    std::error_code erro;
    for (const auto& entrada : std::filesystem::directory_iterator(pasta, erro)) {
        if (entrada.path().extension() != ".xml") continue;
        const std::string texto = LerArquivoTexto(entrada.path().string());
        bool todas = true;
        for (std::string_view marca : marcas) todas = todas && texto.find(marca) != std::string::npos;
        if (todas) return texto;
    }
    ADD_FAILURE() << "no sample in " << pasta;
    return {};
}

// The signed NFC-e of layout 4.00 with its QR code, issued offline.
inline std::string AmostraNFCe() { return Amostra({"<mod>65</mod>", "<qrCode>", "<tpEmis>9</tpEmis>"}); }
// The processed NF-e (nfeProc) of layout 4.00 with its authorisation protocol.
inline std::string AmostraNFeProcessada() { return Amostra({"<nfeProc", "<mod>55</mod>", "<protNFe"}); }

}  // namespace zori::teste
