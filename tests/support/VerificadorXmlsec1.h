#pragma once
// Checks signed XML with the xmlsec1 program, apart from the project's signers: each text
// is written to a file of a temporary folder and verified trusting only the test
// authority's certificate.
#include "tests/support/TempFolder.h"
#include "tests/support/TestPki.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace zori::test {

class TVerificadorXmlsec1 {
public:
    TVerificadorXmlsec1() {
        ca_ = (pasta_.Path() / "ca.pem").string();
        std::ofstream(ca_) << Pki().CaPem();
    }
    // Whether the signature verifies; idElemento names the element whose Id attribute the
    // reference points at (none for a reference to the whole document).
    bool Verifica(const std::string& xml, const std::string& idElemento = "infNFe") {
        const std::string arquivo = (pasta_.Path() / ("doc" + std::to_string(n_++) + ".xml")).string();
        std::ofstream(arquivo, std::ios::binary) << xml;
        std::string cmd = "xmlsec1 --verify --trusted-pem " + ca_;
        if (!idElemento.empty()) cmd += " --id-attr:Id " + idElemento;
        cmd += " " + arquivo + " > " + arquivo + ".log 2>&1";
        return std::system(cmd.c_str()) == 0;
    }

private:
    quiravel::test::TempFolder pasta_;
    std::string ca_;
    int n_ = 0;
};

// A certificate's DER in Base64, read from its PEM text.
inline std::string DerBase64DoPem(const std::string& pem) {
    std::string b64;
    std::istringstream in(pem);
    std::string linha;
    while (std::getline(in, linha))
        if (linha.find("-----") == std::string::npos) b64 += linha;
    return b64;
}

// How many times a part occurs in a text.
inline int Contar(const std::string& texto, const std::string& parte) {
    int n = 0;
    for (std::size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
    return n;
}

// The text between the first `abre` and the next `fecha`; empty when either is missing.
inline std::string Entre(const std::string& texto, const std::string& abre, const std::string& fecha) {
    const std::size_t a = texto.find(abre);
    if (a == std::string::npos) return {};
    const std::size_t b = texto.find(fecha, a + abre.size());
    return b == std::string::npos ? std::string() : texto.substr(a + abre.size(), b - a - abre.size());
}

}  // namespace zori::test
