#pragma once
// The floor the signing benchmarks are measured against: one bare RSA-2048 signature with
// SHA-1 over a text of the size of a canonical SignedInfo, with the test PKI's company key.
#include "tests/support/TestPki.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

namespace quiravel::bench {

inline EVP_PKEY* ChaveRsa2048() {
    static const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave = [] {
        const std::string& pem = zori::test::CertEmpresa().chavePem;
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                      &BIO_free);
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> k(
            bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
        if (!k) throw std::runtime_error("chave de teste");
        return k;
    }();
    return chave.get();
}

inline void AssinarRsaPuro() {
    static const std::string signedInfo(620, 'x');  // about the size of a canonical SignedInfo
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char assinatura[512];
    std::size_t tamanho = sizeof assinatura;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, ChaveRsa2048()) != 1 ||
        EVP_DigestSign(ctx.get(), assinatura, &tamanho, reinterpret_cast<const unsigned char*>(signedInfo.data()),
                       signedInfo.size()) != 1)
        throw std::runtime_error("assinatura RSA");
    benchmark::DoNotOptimize(assinatura);
}

// Seconds of one bare signature, measured once for the whole run (the key is made first,
// outside the timing).
inline double SegundosRsa2048() {
    static const double segundos = [] {
        using Relogio = std::chrono::steady_clock;
        constexpr int kVezes = 200;
        AssinarRsaPuro();
        const auto inicio = Relogio::now();
        for (int i = 0; i < kVezes; ++i) AssinarRsaPuro();
        return std::chrono::duration<double>(Relogio::now() - inicio).count() / kVezes;
    }();
    return segundos;
}

}  // namespace quiravel::bench
