#include "tests/authority/server/ConexoesHttps.h"

#include <openssl/ssl.h>
#include <sys/socket.h>

#include <mutex>
#include <unordered_set>

namespace zori::autoridade {
namespace {

struct TConexao {
    std::uint64_t numero = 0;
    int socket = -1;
    const void* ouvinte = nullptr;
};

std::mutex gLock;
std::uint64_t gUltimoNumero = 0;
std::unordered_set<TConexao*> gAbertas;

// The connection leaves the registry when its TLS session is freed, which the front does
// before it closes the socket: a socket number in the registry is never one reused.
void Esquecer(void*, void* dado, CRYPTO_EX_DATA*, int, long, void*) {
    auto* conexao = static_cast<TConexao*>(dado);
    if (!conexao) return;
    std::lock_guard guarda(gLock);
    gAbertas.erase(conexao);
    delete conexao;
}

int IndiceDaConexao() {
    static const int indice = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, Esquecer);
    return indice;
}

}  // namespace

std::uint64_t NumeroDaConexao(const SSL* ssl, const void* ouvinte) {
    if (!ssl) return 0;
    if (auto* conexao = static_cast<TConexao*>(SSL_get_ex_data(ssl, IndiceDaConexao()))) return conexao->numero;
    auto* nova = new TConexao{0, SSL_get_fd(ssl), ouvinte};
    {
        std::lock_guard guarda(gLock);
        nova->numero = ++gUltimoNumero;
        gAbertas.insert(nova);
    }
    // The front hands the session out as const; its extra data is ours to set.
    SSL_set_ex_data(const_cast<SSL*>(ssl), IndiceDaConexao(), nova);
    return nova->numero;
}

void EncerrarConexoes(const void* ouvinte, const SSL* emAtendimento) {
    const int poupado = emAtendimento ? SSL_get_fd(emAtendimento) : -1;
    std::lock_guard guarda(gLock);
    for (const TConexao* conexao : gAbertas)
        if (conexao->ouvinte == ouvinte && conexao->socket >= 0)
            if (conexao->socket != poupado) shutdown(conexao->socket, SHUT_RDWR);
}

}  // namespace zori::autoridade
