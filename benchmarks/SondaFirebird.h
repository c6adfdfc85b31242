#pragma once
// A probe on the Firebird client library for the benchmarks that run against the local
// server: the time spent inside the client calls the database layer makes (the wire and the
// server included), how many calls, and how many round trips to the server they made.
//
// The probe interposes the client library's entry points (and the socket calls beneath
// them): the program's own definitions of these names take the place of the library's, and
// each forwards to the library's through the dynamic linker. Include this header in exactly
// one source file of a benchmark program; the product is not touched.
#include <dlfcn.h>
#include <ibase.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

namespace quiravel::bench {

// What the client calls cost so far, in the whole process.
struct TTotaisFirebird {
    double Segundos = 0;
    std::uint64_t Chamadas = 0;
    // A request written to the server and its answer read: one network round trip.
    std::uint64_t IdasEVoltas = 0;
    // The CPU time of the calling threads inside the calls that open, read and close a
    // BLOB (the client library's own work and the system calls it makes, not the server's).
    double SegundosCpuBlob = 0;
};

inline TTotaisFirebird& TotaisFirebird() {
    static TTotaisFirebird totais;
    return totais;
}

namespace sonda {

// True while the thread is inside a client call; socket traffic then belongs to Firebird.
inline thread_local bool dentroDoFirebird = false;
inline thread_local bool pedidoEscrito = false;

template <class F>
F Original(const char* nome) {
    void* simbolo = dlsym(RTLD_NEXT, nome);
    if (simbolo == nullptr) throw std::runtime_error(std::string("symbol not found: ") + nome);
    return reinterpret_cast<F>(simbolo);
}

inline double SegundosCpuDaThread() {
    timespec agora{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &agora);
    return static_cast<double>(agora.tv_sec) + static_cast<double>(agora.tv_nsec) / 1e9;
}

// Times one client call; a call made from inside another (the library's own) counts once.
// With `cpu`, the thread's CPU time inside the call is added to it as well (read inside the
// timed span, so what reading it costs goes to Firebird like the call).
template <class F, class... A>
ISC_STATUS Chamar(double* cpu, F original, A... argumentos) {
    if (dentroDoFirebird) return original(argumentos...);
    dentroDoFirebird = true;
    const auto inicio = std::chrono::steady_clock::now();
    const double cpuInicio = cpu ? SegundosCpuDaThread() : 0;
    const ISC_STATUS resultado = original(argumentos...);
    if (cpu) *cpu += SegundosCpuDaThread() - cpuInicio;
    TTotaisFirebird& totais = TotaisFirebird();
    totais.Segundos += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    ++totais.Chamadas;
    dentroDoFirebird = false;
    return resultado;
}

}  // namespace sonda
}  // namespace quiravel::bench

// One forwarding definition per client entry point the database layer uses.
#define QUIRAVEL_SONDA_FIREBIRD(nome, parametros, argumentos)                                             \
    extern "C" ISC_STATUS nome parametros {                                                               \
        static const auto original = quiravel::bench::sonda::Original<decltype(&nome)>(#nome);            \
        return quiravel::bench::sonda::Chamar(nullptr, original, QUIRAVEL_SONDA_DESEMBRULHAR argumentos); \
    }
// The same for the calls that open, read and close a BLOB.
#define QUIRAVEL_SONDA_FIREBIRD_BLOB(nome, parametros, argumentos)                                          \
    extern "C" ISC_STATUS nome parametros {                                                                 \
        static const auto original = quiravel::bench::sonda::Original<decltype(&nome)>(#nome);              \
        return quiravel::bench::sonda::Chamar(&quiravel::bench::TotaisFirebird().SegundosCpuBlob, original, \
                                              QUIRAVEL_SONDA_DESEMBRULHAR argumentos);                      \
    }
#define QUIRAVEL_SONDA_DESEMBRULHAR(...) __VA_ARGS__

QUIRAVEL_SONDA_FIREBIRD(isc_attach_database,
                        (ISC_STATUS * s, short n, const ISC_SCHAR* nome, isc_db_handle* db, short l,
                         const ISC_SCHAR* d),
                        (s, n, nome, db, l, d))
QUIRAVEL_SONDA_FIREBIRD(isc_detach_database, (ISC_STATUS * s, isc_db_handle* db), (s, db))
QUIRAVEL_SONDA_FIREBIRD(isc_start_multiple, (ISC_STATUS * s, isc_tr_handle* t, short n, void* teb), (s, t, n, teb))
QUIRAVEL_SONDA_FIREBIRD(isc_commit_transaction, (ISC_STATUS * s, isc_tr_handle* t), (s, t))
QUIRAVEL_SONDA_FIREBIRD(isc_commit_retaining, (ISC_STATUS * s, isc_tr_handle* t), (s, t))
QUIRAVEL_SONDA_FIREBIRD(isc_rollback_transaction, (ISC_STATUS * s, isc_tr_handle* t), (s, t))
QUIRAVEL_SONDA_FIREBIRD(isc_dsql_allocate_statement, (ISC_STATUS * s, isc_db_handle* db, isc_stmt_handle* h),
                        (s, db, h))
QUIRAVEL_SONDA_FIREBIRD(isc_dsql_prepare,
                        (ISC_STATUS * s, isc_tr_handle* t, isc_stmt_handle* h, unsigned short l, const ISC_SCHAR* sql,
                         unsigned short d, XSQLDA* o),
                        (s, t, h, l, sql, d, o))
QUIRAVEL_SONDA_FIREBIRD(isc_dsql_describe, (ISC_STATUS * s, isc_stmt_handle* h, unsigned short v, XSQLDA* o),
                        (s, h, v, o))
QUIRAVEL_SONDA_FIREBIRD(isc_dsql_describe_bind, (ISC_STATUS * s, isc_stmt_handle* h, unsigned short v, XSQLDA* o),
                        (s, h, v, o))
QUIRAVEL_SONDA_FIREBIRD(isc_dsql_sql_info,
                        (ISC_STATUS * s, isc_stmt_handle* h, short l, const ISC_SCHAR* i, short bl, ISC_SCHAR* b),
                        (s, h, l, i, bl, b))
QUIRAVEL_SONDA_FIREBIRD(isc_dsql_execute,
                        (ISC_STATUS * s, isc_tr_handle* t, isc_stmt_handle* h, unsigned short v, const XSQLDA* i),
                        (s, t, h, v, i))
QUIRAVEL_SONDA_FIREBIRD(isc_dsql_execute2,
                        (ISC_STATUS * s, isc_tr_handle* t, isc_stmt_handle* h, unsigned short v, const XSQLDA* i,
                         const XSQLDA* o),
                        (s, t, h, v, i, o))
QUIRAVEL_SONDA_FIREBIRD(isc_dsql_fetch, (ISC_STATUS * s, isc_stmt_handle* h, unsigned short v, const XSQLDA* o),
                        (s, h, v, o))
QUIRAVEL_SONDA_FIREBIRD(isc_dsql_free_statement, (ISC_STATUS * s, isc_stmt_handle* h, unsigned short o), (s, h, o))
QUIRAVEL_SONDA_FIREBIRD_BLOB(isc_open_blob2,
                             (ISC_STATUS * s, isc_db_handle* db, isc_tr_handle* t, isc_blob_handle* b, ISC_QUAD* id,
                              ISC_USHORT l, const ISC_UCHAR* bpb),
                             (s, db, t, b, id, l, bpb))
QUIRAVEL_SONDA_FIREBIRD(isc_create_blob2,
                        (ISC_STATUS * s, isc_db_handle* db, isc_tr_handle* t, isc_blob_handle* b, ISC_QUAD* id, short l,
                         const ISC_SCHAR* bpb),
                        (s, db, t, b, id, l, bpb))
QUIRAVEL_SONDA_FIREBIRD_BLOB(isc_blob_info,
                             (ISC_STATUS * s, isc_blob_handle* b, short l, const ISC_SCHAR* i, short bl,
                              ISC_SCHAR* buf),
                             (s, b, l, i, bl, buf))
QUIRAVEL_SONDA_FIREBIRD_BLOB(isc_get_segment,
                             (ISC_STATUS * s, isc_blob_handle* b, unsigned short* r, unsigned short l, ISC_SCHAR* buf),
                             (s, b, r, l, buf))
QUIRAVEL_SONDA_FIREBIRD(isc_put_segment, (ISC_STATUS * s, isc_blob_handle* b, unsigned short l, const ISC_SCHAR* buf),
                        (s, b, l, buf))
QUIRAVEL_SONDA_FIREBIRD_BLOB(isc_close_blob, (ISC_STATUS * s, isc_blob_handle* b), (s, b))
QUIRAVEL_SONDA_FIREBIRD(isc_cancel_blob, (ISC_STATUS * s, isc_blob_handle* b), (s, b))

#undef QUIRAVEL_SONDA_FIREBIRD
#undef QUIRAVEL_SONDA_FIREBIRD_BLOB
#undef QUIRAVEL_SONDA_DESEMBRULHAR

// The only variadic entry point: the database layer starts a transaction on one
// attachment, which is what isc_start_multiple does with a one-entry vector.
extern "C" ISC_STATUS isc_start_transaction(ISC_STATUS* s, isc_tr_handle* t, short n, ...) {
    struct TEntrada {
        isc_db_handle* db;
        int tamanho;
        const ISC_SCHAR* tpb;
    };
    if (n != 1) {
        std::fputs("the Firebird probe forwards transactions on one attachment only\n", stderr);
        std::abort();
    }
    std::va_list argumentos;
    // The client library declares the count as short, so this definition must too. The C++
    // standard leaves va_start after a promoted parameter undefined; the x86-64 and AArch64
    // calling conventions pass it in a register of its own, and the library reads it the same way.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wvarargs"
#endif
    va_start(argumentos, n);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    TEntrada entrada{va_arg(argumentos, isc_db_handle*), va_arg(argumentos, int), va_arg(argumentos, const ISC_SCHAR*)};
    va_end(argumentos);
    return isc_start_multiple(s, t, 1, &entrada);
}

// The socket calls beneath the client: an answer read after a request written, while inside
// a client call, is one round trip.
extern "C" ssize_t send(int socket, const void* dados, size_t tamanho, int opcoes) {
    static const auto original = quiravel::bench::sonda::Original<decltype(&send)>("send");
    if (quiravel::bench::sonda::dentroDoFirebird) quiravel::bench::sonda::pedidoEscrito = true;
    return original(socket, dados, tamanho, opcoes);
}

extern "C" ssize_t recv(int socket, void* dados, size_t tamanho, int opcoes) {
    static const auto original = quiravel::bench::sonda::Original<decltype(&recv)>("recv");
    if (quiravel::bench::sonda::dentroDoFirebird && quiravel::bench::sonda::pedidoEscrito) {
        quiravel::bench::sonda::pedidoEscrito = false;
        ++quiravel::bench::TotaisFirebird().IdasEVoltas;
    }
    return original(socket, dados, tamanho, opcoes);
}
