#pragma once
// The floor the signing benchmarks are measured against: one bare RSA-2048 signature with
// SHA-1 over a text of the size of a canonical SignedInfo, with the test PKI's company key.
#include "platform/crypto/OpenSSLHandles.h"
#include "tests/support/TestPki.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <map>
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

// Where the measuring thread runs. On a machine whose CPUs share their cores and caches
// with other work (other processes time-sliced on the same CPU, other threads on the same
// physical core of a virtual machine's host) the same binary reads one of two levels from
// run to run, about 30 % apart: the level follows the CPU the run stayed on, and a CPU
// moves between the levels as the load around it moves. The thread's own CPU time splits
// the same way, so the crowded level is slower execution (caches and core shared), not
// waiting; the work, bound by memory, loses more than the bare signature, bound by
// arithmetic, so the ratio moves with it.
enum class TColocacao {
    // Wherever the system puts the thread (for work that spans processes).
    Livre,
    // The thread stays on each allowed CPU in turn for kPermanencia, and the ratio is that
    // of the CPU where it is lowest: the work where nothing crowds it, which is the same
    // from run to run as long as one CPU of the machine is free of the crowding. A stay that
    // short of kPermanencia reads high even on a free CPU (the system has not yet moved the
    // other work away, the caches still hold it).
    RodizioDeNucleos,
};

// How long the thread stays on one CPU before the next, and the measuring time a benchmark
// that takes the CPUs in turn asks for (benchmark::Benchmark::MinTime), enough for a stay
// on each CPU of an 8-CPU machine.
inline constexpr double kPermanencia = 0.25;
inline constexpr double kTempoDoRodizio = 8 * kPermanencia + 0.5;

// The ratio of a piece of work to one bare signature, with the floor measured beside the
// work instead of once per run: every timed run of the work is followed by timed bare
// signatures on the same CPU, so a burst of load on the machine slows both alike. The ratio
// divides the median work time by the median signature time, so a few disturbed samples
// move neither. The floor always rests on at least kAssinaturasDoPiso warm signatures: a
// benchmark with few long runs (a whole cycle) takes more signatures after each run, and
// the floor is topped up before it is read.
class TRazaoRsa2048 {
public:
    static constexpr std::size_t kAssinaturasDoPiso = 50;
    // A CPU counts for the ratio once it holds this many measures; with fewer on every CPU
    // (a few long runs), the ratio is that of all measures together.
    static constexpr std::size_t kMedidasParaContar = 5;

    // `assinaturasPorMedida` bare signatures are timed after each run of the work. One
    // signature, untimed, warms the key and the library first.
    explicit TRazaoRsa2048(int assinaturasPorMedida = 1, TColocacao colocacao = TColocacao::Livre)
        : FAssinaturasPorMedida(assinaturasPorMedida) {
        if (colocacao == TColocacao::RodizioDeNucleos && sched_getaffinity(0, sizeof FOriginal, &FOriginal) == 0) {
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
                if (CPU_ISSET(cpu, &FOriginal)) FNucleos.push_back(cpu);
        }
        AssinarRsaPuro();
    }
    TRazaoRsa2048(const TRazaoRsa2048&) = delete;
    TRazaoRsa2048& operator=(const TRazaoRsa2048&) = delete;
    ~TRazaoRsa2048() {
        if (!FNucleos.empty()) sched_setaffinity(0, sizeof FOriginal, &FOriginal);
    }

    // Runs `trabalho` once, then the bare signatures, timing each; returns the seconds of
    // `trabalho` (for benchmark::State::SetIterationTime).
    template <class Trabalho>
    double Medir(Trabalho&& trabalho) {
        // The first run after a move is not timed: its caches are those of another CPU.
        if (Rodando() && (FChegada == Relogio::time_point{} || Relogio::now() - FChegada >= Permanencia())) {
            Fixar(FNucleos[FProximo++ % FNucleos.size()]);
            FChegada = Relogio::now();
            trabalho();
        }
        TAmostras& amostras = FAmostras[FAtual];
        const double segundos = Cronometrar(trabalho);
        amostras.trabalho.push_back(segundos);
        for (int i = 0; i < FAssinaturasPorMedida; ++i) amostras.piso.push_back(Cronometrar(AssinarRsaPuro));
        return segundos;
    }

    // The median seconds of one bare signature, over all measures.
    double SegundosPorAssinatura() {
        TAmostras todas = Todas();
        while (todas.piso.size() < kAssinaturasDoPiso) {
            const double segundos = Cronometrar(AssinarRsaPuro);
            FAmostras[FAtual].piso.push_back(segundos);
            todas.piso.push_back(segundos);
        }
        return Mediana(todas.piso);
    }

    // `segundos` as a multiple of one bare signature.
    double EmAssinaturas(double segundos) { return segundos / SegundosPorAssinatura(); }

    // The median seconds of the work over all measures; 0 before the first Medir.
    double SegundosDoTrabalho() const {
        const TAmostras todas = Todas();
        return todas.trabalho.empty() ? 0 : Mediana(todas.trabalho);
    }

    // Median work time over median bare-signature time (on the least crowded CPU when the
    // thread takes the CPUs in turn); 0 before the first Medir.
    double Razao() {
        if (SegundosDoTrabalho() == 0) return 0;
        double menor = 0;
        for (auto& [cpu, amostras] : FAmostras) {
            if (!Rodando() || cpu < 0 || amostras.trabalho.size() < kMedidasParaContar) continue;
            Fixar(cpu);
            while (amostras.piso.size() < kMedidasParaContar * FAssinaturasPorMedida)
                amostras.piso.push_back(Cronometrar(AssinarRsaPuro));
            const double razao = Mediana(amostras.trabalho) / Mediana(amostras.piso);
            if (menor == 0 || razao < menor) menor = razao;
        }
        return menor != 0 ? menor : EmAssinaturas(SegundosDoTrabalho());
    }

    // The ratio over all measures together, wherever they ran: the reading one run of the
    // benchmark would give without taking the CPUs in turn.
    double RazaoDeTodas() {
        if (SegundosDoTrabalho() == 0) return 0;
        return EmAssinaturas(SegundosDoTrabalho());
    }

private:
    using Relogio = std::chrono::steady_clock;

    struct TAmostras {
        std::vector<double> trabalho;
        std::vector<double> piso;
    };

    bool Rodando() const { return !FNucleos.empty(); }
    static Relogio::duration Permanencia() {
        return std::chrono::duration_cast<Relogio::duration>(std::chrono::duration<double>(kPermanencia));
    }

    void Fixar(int cpu) {
        cpu_set_t um;
        CPU_ZERO(&um);
        CPU_SET(cpu, &um);
        if (sched_setaffinity(0, sizeof um, &um) == 0) FAtual = cpu;
    }

    TAmostras Todas() const {
        TAmostras todas;
        for (const auto& [cpu, amostras] : FAmostras) {
            todas.trabalho.insert(todas.trabalho.end(), amostras.trabalho.begin(), amostras.trabalho.end());
            todas.piso.insert(todas.piso.end(), amostras.piso.begin(), amostras.piso.end());
        }
        return todas;
    }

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
    cpu_set_t FOriginal{};
    std::vector<int> FNucleos;
    std::size_t FProximo = 0;
    Relogio::time_point FChegada{};
    // The CPU the measures go to (-1: wherever the system runs the thread).
    int FAtual = -1;
    std::map<int, TAmostras> FAmostras;
};

}  // namespace quiravel::bench
