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
// work instead of once per run: every timed run of the work is followed by timed bare
// signatures, so a burst of load on the machine slows both alike. The ratio divides the
// median work time by the median signature time, so a few disturbed samples move neither.
// The floor always rests on at least kAssinaturasDoPiso warm signatures: a benchmark with
// few long runs (a whole cycle) takes more signatures after each run, and the floor is
// topped up before it is read.
class TRazaoRsa2048 {
public:
    static constexpr std::size_t kAssinaturasDoPiso = 50;

    // `assinaturasPorMedida` bare signatures are timed after each run of the work. One
    // signature, untimed, warms the key and the library first.
    explicit TRazaoRsa2048(int assinaturasPorMedida = 1) : FAssinaturasPorMedida(assinaturasPorMedida) {
        AssinarRsaPuro();
    }

    // Runs `trabalho` once, then the bare signatures, timing each; returns the seconds of
    // `trabalho` (for benchmark::State::SetIterationTime).
    template <class Trabalho>
    double Medir(Trabalho&& trabalho) {
        const double segundos = Cronometrar(trabalho);
        FTrabalho.push_back(segundos);
        for (int i = 0; i < FAssinaturasPorMedida; ++i) FPiso.push_back(Cronometrar(AssinarRsaPuro));
        return segundos;
    }

    // The median seconds of one bare signature.
    double SegundosPorAssinatura() {
        while (FPiso.size() < kAssinaturasDoPiso) FPiso.push_back(Cronometrar(AssinarRsaPuro));
        return Mediana(FPiso);
    }

    // `segundos` as a multiple of one bare signature.
    double EmAssinaturas(double segundos) { return segundos / SegundosPorAssinatura(); }

    // The median seconds of the work; 0 before the first Medir.
    double SegundosDoTrabalho() const { return FTrabalho.empty() ? 0 : Mediana(FTrabalho); }

    // Median work time over median bare-signature time; 0 before the first Medir.
    double Razao() {
        if (FTrabalho.empty()) return 0;
        return EmAssinaturas(SegundosDoTrabalho());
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

    int FAssinaturasPorMedida;
    std::vector<double> FTrabalho;
    std::vector<double> FPiso;
};

}  // namespace quiravel::bench
