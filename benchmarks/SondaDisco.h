#pragma once
// A probe on the flushes to disk for the benchmarks: the time spent waiting for fsync (the
// files the component saves and the kept copies are made durable before they count), and
// how many flushes. It interposes fsync the way the Firebird probe interposes the client
// library: the program's own definition takes the place of the C library's and forwards to
// it. Include this header in exactly one source file of a benchmark program; the product is
// not touched.
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace quiravel::bench {

// What the flushes cost so far, in the whole process.
struct TTotaisDisco {
    double Segundos = 0;
    std::uint64_t Descargas = 0;
};

inline TTotaisDisco& TotaisDisco() {
    static TTotaisDisco totais;
    return totais;
}

}  // namespace quiravel::bench

extern "C" int fsync(int fd) {
    static const auto original = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    if (original == nullptr) {
        std::fputs("the disk probe found no fsync to forward to\n", stderr);
        std::abort();
    }
    const auto inicio = std::chrono::steady_clock::now();
    const int resultado = original(fd);
    quiravel::bench::TTotaisDisco& totais = quiravel::bench::TotaisDisco();
    totais.Segundos += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    ++totais.Descargas;
    return resultado;
}
