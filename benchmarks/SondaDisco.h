#pragma once
// A probe on the disk for the benchmarks: the time spent waiting for fsync (the files the
// component saves and the kept copies are made durable before they count), and how many
// flushes; and apart from them, the time spent creating, renaming and removing files (the
// file system's own work on its folders and inodes). It interposes those calls the way the
// Firebird probe interposes the client library: the program's own definitions take the
// place of the C library's and forward to them. Include this header in exactly one source
// file of a benchmark program; the product is not touched.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace quiravel::bench {

// What the flushes, and the creations, renames and removals of files, cost so far in the
// whole process.
struct TTotaisDisco {
    double Segundos = 0;
    std::uint64_t Descargas = 0;
    double SegundosArquivos = 0;
    std::uint64_t OperacoesArquivos = 0;
};

inline TTotaisDisco& TotaisDisco() {
    static TTotaisDisco totais;
    return totais;
}

namespace sonda_disco {

template <class F>
F Original(const char* nome) {
    void* simbolo = dlsym(RTLD_NEXT, nome);
    if (simbolo == nullptr) {
        std::fprintf(stderr, "the disk probe found no %s to forward to\n", nome);
        std::abort();
    }
    return reinterpret_cast<F>(simbolo);
}

// Runs `chamada`, adding its time to `segundos` and one to `contagem`.
template <class Chamada>
int Medir(double& segundos, std::uint64_t& contagem, Chamada&& chamada) {
    const auto inicio = std::chrono::steady_clock::now();
    const int resultado = chamada();
    segundos += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    ++contagem;
    return resultado;
}

}  // namespace sonda_disco
}  // namespace quiravel::bench

extern "C" int fsync(int fd) {
    static const auto original = quiravel::bench::sonda_disco::Original<int (*)(int)>("fsync");
    quiravel::bench::TTotaisDisco& t = quiravel::bench::TotaisDisco();
    return quiravel::bench::sonda_disco::Medir(t.Segundos, t.Descargas, [&] { return original(fd); });
}

// Only an open that may create the file counts: reading a file makes no inode.
extern "C" int open(const char* caminho, int opcoes, ...) {
    static const auto original = quiravel::bench::sonda_disco::Original<int (*)(const char*, int, ...)>("open");
    if ((opcoes & O_CREAT) == 0 && (opcoes & O_TMPFILE) != O_TMPFILE) return original(caminho, opcoes);
    std::va_list argumentos;
    va_start(argumentos, opcoes);
    const auto modo = static_cast<mode_t>(va_arg(argumentos, int));
    va_end(argumentos);
    quiravel::bench::TTotaisDisco& t = quiravel::bench::TotaisDisco();
    return quiravel::bench::sonda_disco::Medir(t.SegundosArquivos, t.OperacoesArquivos,
                                               [&] { return original(caminho, opcoes, modo); });
}

extern "C" int rename(const char* de, const char* para) noexcept {
    static const auto original = quiravel::bench::sonda_disco::Original<int (*)(const char*, const char*)>("rename");
    quiravel::bench::TTotaisDisco& t = quiravel::bench::TotaisDisco();
    return quiravel::bench::sonda_disco::Medir(t.SegundosArquivos, t.OperacoesArquivos,
                                               [&] { return original(de, para); });
}

extern "C" int unlink(const char* caminho) noexcept {
    static const auto original = quiravel::bench::sonda_disco::Original<int (*)(const char*)>("unlink");
    quiravel::bench::TTotaisDisco& t = quiravel::bench::TotaisDisco();
    return quiravel::bench::sonda_disco::Medir(t.SegundosArquivos, t.OperacoesArquivos,
                                               [&] { return original(caminho); });
}

// The C++ library removes a file through remove, which reaches unlink inside the C library.
extern "C" int remove(const char* caminho) noexcept {
    static const auto original = quiravel::bench::sonda_disco::Original<int (*)(const char*)>("remove");
    quiravel::bench::TTotaisDisco& t = quiravel::bench::TotaisDisco();
    return quiravel::bench::sonda_disco::Medir(t.SegundosArquivos, t.OperacoesArquivos,
                                               [&] { return original(caminho); });
}
