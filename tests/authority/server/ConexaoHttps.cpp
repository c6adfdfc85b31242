/*
 * Drives a TLS session over a non-blocking socket as if its calls blocked, but with an end time.
 * The handshake, reads and writes all go through Repetir, which runs one OpenSSL call and lets
 * Esperar poll the socket whenever that call needs it. Apertar comes first, then AguardarPedido
 * before each request, since it resets the phase, the byte count and the read deadline that read
 * and write rely on. Two flags stop further work: falhou_, set when a TLS call fails, and the
 * atomic derrubada_, which another thread may set.
 */
#include "tests/authority/server/ConexaoHttps.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace zori::autoridade {
namespace {

// The request line and headers a request may carry beside its body.
constexpr std::size_t kMaiorCabecalho = 64 * 1024;
// How long a connection ended after a reply goes on reading what the client still sends.
constexpr std::chrono::milliseconds kDemoraAoFechar{2000};

std::atomic<std::uint64_t> gUltimoNumero{0};

// OpenSSL takes lengths as int, so a larger size is cut to INT_MAX and the call handles only part
// of it.
int Limitado(std::size_t tamanho) { return static_cast<int>(std::min<std::size_t>(tamanho, INT_MAX)); }

void EnderecoDe(int socket, bool remoto, std::string& ip, int& porta) {
    sockaddr_storage endereco{};
    socklen_t tamanho = sizeof endereco;
    const int r = remoto ? getpeername(socket, reinterpret_cast<sockaddr*>(&endereco), &tamanho)
                         : getsockname(socket, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    // On failure, or for an address that is not IPv4, the caller's ip and porta stay as they were.
    if (r != 0 || endereco.ss_family != AF_INET) return;
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(endereco);
    char texto[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &v4.sin_addr, texto, sizeof texto);
    ip = texto;
    porta = ntohs(v4.sin_port);
}

}  // namespace

TConexaoHttps::TConexaoHttps(int socket, SSL_CTX& contexto, const TLimitesHttp& limites)
    : socket_(socket),
      sessao_(SSL_new(&contexto)),
      limites_(limites),
      numero_(++gUltimoNumero),
      prazoLeitura_(TRelogio::now() + limites.pedido) {
    // Apertar reports the missing session as a failed handshake; the later calls need a session.
    if (sessao_ == nullptr) return;
    SSL_set_fd(sessao_, socket_);
    SSL_set_app_data(sessao_, this);
}

TConexaoHttps::~TConexaoHttps() {
    // The session goes before the descriptor: SSL_set_fd leaves closing the socket to its owner,
    // and the registry in ConexoesHttps relies on this order.
    if (sessao_ != nullptr) SSL_free(sessao_);
    ::close(socket_);
}

TConexaoHttps* TConexaoHttps::DaSessao(const SSL* sessao) {
    return sessao == nullptr ? nullptr : static_cast<TConexaoHttps*>(SSL_get_app_data(sessao));
}

bool TConexaoHttps::Esperar(short eventos, TRelogio::time_point prazo) const {
    for (;;) {
        if (derrubada_) return false;
        // Rounded up, so that 0.3 ms left polls for 1 ms instead of counting as expired.
        const auto restante = std::chrono::ceil<std::chrono::milliseconds>(prazo - TRelogio::now());
        if (restante.count() <= 0) return false;
        pollfd p{socket_, eventos, 0};
        const int r = poll(&p, 1, static_cast<int>(std::min<long long>(restante.count(), INT_MAX)));
        // Ready, or the socket hung up or failed: the call that follows tells which.
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

template <typename F>
int TConexaoHttps::Repetir(F chamada, TRelogio::time_point prazo) {
    for (;;) {
        if (derrubada_) break;
        // SSL_get_error also looks at the thread's error queue, where a stale entry would distort
        // its answer.
        ERR_clear_error();
        const int r = chamada();
        if (r > 0) return r;
        const int erro = SSL_get_error(sessao_, r);
        // The client's closing alert is an orderly end, so falhou_ stays false and Encerrar can
        // still answer it.
        if (erro == SSL_ERROR_ZERO_RETURN) return 0;
        if (erro == SSL_ERROR_WANT_READ && Esperar(POLLIN, prazo)) continue;
        if (erro == SSL_ERROR_WANT_WRITE && Esperar(POLLOUT, prazo)) continue;
        break;
    }
    falhou_ = true;
    return -1;
}

bool TConexaoHttps::Apertar() {
    return sessao_ != nullptr && Repetir([this] { return SSL_accept(sessao_); }, prazoLeitura_) > 0;
}

bool TConexaoHttps::AguardarPedido() {
    fase_ = TFase::Lendo;
    lidosNoPedido_ = 0;
    ultimaResposta_ = false;
    if (falhou_ || derrubada_) return false;
    // A request pipelined behind the last one may already be in the session.
    if (SSL_has_pending(sessao_) == 0 && !Esperar(POLLIN, TRelogio::now() + limites_.ociosa)) return false;
    prazoLeitura_ = TRelogio::now() + limites_.pedido;
    return true;
}

void TConexaoHttps::Derrubar() {
    // Set before the shutdown, so that the thread it wakes from poll already finds the flag.
    derrubada_ = true;
    ::shutdown(socket_, SHUT_RDWR);
}

void TConexaoHttps::Encerrar() {
    if (falhou_ || derrubada_) return;
    ERR_clear_error();
    SSL_shutdown(sessao_);
    ::shutdown(socket_, SHUT_WR);
    const auto fim = TRelogio::now() + kDemoraAoFechar;
    // Read from the raw socket and dropped still encrypted, as the session is finished.
    char descartados[4096];
    while (Esperar(POLLIN, fim)) {
        const ssize_t n = ::recv(socket_, descartados, sizeof descartados, 0);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
}

void TConexaoHttps::EncerrarSemResposta() {
    ERR_clear_error();
    SSL_shutdown(sessao_);
    Derrubar();
}

bool TConexaoHttps::is_readable() const { return SSL_has_pending(sessao_) == 1 || Esperar(POLLIN, prazoLeitura_); }

bool TConexaoHttps::is_writable() const {
    if (falhou_ || derrubada_) return false;
    // Until the reply's first byte prazoEscrita_ still holds the previous reply's deadline, or
    // none.
    if (fase_ == TFase::Lendo) return Esperar(POLLOUT, TRelogio::now() + limites_.resposta);
    return Esperar(POLLOUT, prazoEscrita_);
}

ssize_t TConexaoHttps::read(char* destino, std::size_t tamanho) {
    if (tamanho == 0) return 0;
    if (falhou_) return -1;
    // A request that outgrows any the front takes is not read to its end (the reply that
    // refuses it may still go out).
    const std::size_t maior = limites_.maiorCorpo + kMaiorCabecalho;
    if (lidosNoPedido_ >= maior) return -1;
    // With maiorCorpo at 1048576 the ceiling is 1114112; after 1114000 bytes, a read of 4096 gets
    // at most 112.
    const std::size_t cabem = maior - lidosNoPedido_;
    const int lidos =
        Repetir([&] { return SSL_read(sessao_, destino, Limitado(std::min(tamanho, cabem))); }, prazoLeitura_);
    if (lidos > 0) lidosNoPedido_ += static_cast<std::size_t>(lidos);
    return lidos;
}

ssize_t TConexaoHttps::write(const char* origem, std::size_t tamanho) {
    if (tamanho == 0) return 0;
    if (falhou_) return -1;
    // Only the first write of a reply sets the deadline; later ones share it, so many small writes
    // gain no extra time.
    if (fase_ == TFase::Lendo) {
        fase_ = TFase::Escrevendo;
        prazoEscrita_ = TRelogio::now() + limites_.resposta;
    }
    // Without partial writes, a completed SSL_write has written every byte.
    const int escritos = Repetir([&] { return SSL_write(sessao_, origem, Limitado(tamanho)); }, prazoEscrita_);
    return escritos > 0 ? escritos : -1;
}

void TConexaoHttps::get_remote_ip_and_port(std::string& ip, int& porta) const { EnderecoDe(socket_, true, ip, porta); }

void TConexaoHttps::get_local_ip_and_port(std::string& ip, int& porta) const { EnderecoDe(socket_, false, ip, porta); }

}  // namespace zori::autoridade
