#pragma once
// The floor the signing benchmarks are measured against: one bare RSA-2048 signature with
// SHA-1 over a text of the size of a canonical SignedInfo, with the test PKI's company key.
#include "platform/crypto/OpenSSLHandles.h"
#include "tests/support/TestPki.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace quiravel::bench {

inline EVP_PKEY* ChaveRsa2048() {
    static const zori::openssl::TChave chave = [] {
        const std::string& pem = zori::test::CertEmpresa().chavePem;
        zori::openssl::TBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
        zori::openssl::TChave k(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr);
        if (!k) throw std::runtime_error("chave de teste");
        return k;
    }();
    return chave.get();
}

inline void AssinarRsaPuro() {
    static const std::string signedInfo(620, 'x');  // about the size of a canonical SignedInfo
    zori::openssl::TContextoDigest ctx(EVP_MD_CTX_new());
    unsigned char assinatura[512];
    std::size_t tamanho = sizeof assinatura;
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, ChaveRsa2048()) != 1 ||
        EVP_DigestSign(ctx.get(), assinatura, &tamanho, reinterpret_cast<const unsigned char*>(signedInfo.data()),
                       signedInfo.size()) != 1)
        throw std::runtime_error("assinatura RSA");
    benchmark::DoNotOptimize(assinatura);
}

// The ratio of a piece of work to one bare signature, with the floor measured beside the
// work instead of once per run: every timed run of the work is followed by one timed bare
// signature, so a burst of load on the machine slows both alike. The ratio divides the
// median work time by the median signature time, so a few disturbed samples move neither.
class TRazaoRsa2048 {
public:
    // Runs `trabalho` once, then one bare signature, timing each; returns the seconds of
    // `trabalho` (for benchmark::State::SetIterationTime).
    template <class Trabalho>
    double Medir(Trabalho&& trabalho) {
        const double segundos = Cronometrar(trabalho);
        FTrabalho.push_back(segundos);
        FPiso.push_back(Cronometrar(AssinarRsaPuro));
        return segundos;
    }

    // Median work time over median bare-signature time; 0 before the first Medir.
    double Razao() const {
        if (FTrabalho.empty()) return 0;
        return Mediana(FTrabalho) / Mediana(FPiso);
    }

private:
    using Relogio = std::chrono::steady_clock;

    template <class Trabalho>
    static double Cronometrar(Trabalho&& trabalho) {
        const auto inicio = Relogio::now();
        trabalho();
        return std::chrono::duration<double>(Relogio::now() - inicio).count();
    }

    static double Mediana(std::vector<double> amostras) {
        const auto meio = amostras.begin() + static_cast<std::ptrdiff_t>(amostras.size() / 2);
        std::nth_element(amostras.begin(), meio, amostras.end());
        if (amostras.size() % 2 == 1) return *meio;
        return (*meio + *std::max_element(amostras.begin(), meio)) / 2;
    }

    std::vector<double> FTrabalho;
    std::vector<double> FPiso;
};

}  // namespace quiravel::bench
