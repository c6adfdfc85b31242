/*
 * Moves one TLS connection through its life as a state machine: handshake, waiting, receiving,
 * being answered, then the next request or an ordered end. A step of the loop does what the
 * non-blocking socket allows and returns what to wait for and until when. Received bytes gather in
 * one string until the framing finds a request whole; its text then goes to a second string, from
 * which the worker's reads are served. The two sides use the session without a lock here, so a
 * step must not run while a worker holds the connection; Derrubar may come from another thread.
 */
#include "tests/authority/server/frente/ConexaoHttps.h"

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

// How long a connection ended after a reply goes on reading what the client still sends.
constexpr std::chrono::milliseconds kDemoraAoFechar{2000};
// What one step reads from a session at most, so that a client that sends without pause
// does not keep the loop from the others; the socket stays readable for the next step.
constexpr std::size_t kMaiorLeituraPorPasso = 256 * 1024;
constexpr std::string_view kContinuar = "HTTP/1.1 100 Continue\r\n\r\n";

std::atomic<std::uint64_t> gUltimoNumero{0};

int Limitado(std::size_t tamanho) { return static_cast<int>(std::min<std::size_t>(tamanho, INT_MAX)); }

// Only IPv4 is filled in; on a failed call or another family, ip and porta keep what the caller
// put there.
void EnderecoDe(int socket, bool remoto, std::string& ip, int& porta) {
    sockaddr_storage endereco{};
    socklen_t tamanho = sizeof endereco;
    const int r = remoto ? getpeername(socket, reinterpret_cast<sockaddr*>(&endereco), &tamanho)
                         : getsockname(socket, reinterpret_cast<sockaddr*>(&endereco), &tamanho);
    if (r != 0 || endereco.ss_family != AF_INET) return;
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(endereco);
    char texto[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &v4.sin_addr, texto, sizeof texto);
    ip = texto;
    porta = ntohs(v4.sin_port);
}

// The replies the front gives a request it does not hand on.
std::string_view Motivo(int status) {
    switch (status) {
        case 400: return "Bad Request";
        case 408: return "Request Timeout";
        case 413: return "Payload Too Large";
        case 431: return "Request Header Fields Too Large";
        default: return "Not Implemented";
    }
}

std::string RespostaDaFrente(int status) {
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(Motivo(status)) +
           "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
}

}  // namespace

// If SSL_new fails the object still exists with a null session, and the first Avancar answers
// Fechar. The pointer stored in the session is what DaSessao reads back, so the object must stay
// at one address.
TConexaoHttps::TConexaoHttps(int socket, SSL_CTX& contexto, const TLimitesHttp& limites)
    : socket_(socket),
      sessao_(SSL_new(&contexto)),
      limites_(limites),
      numero_(++gUltimoNumero),
      prazo_(TRelogio::now() + limites.pedido),
      desde_(TRelogio::now()),
      enquadramento_(limites.maiorCorpo) {
    if (sessao_ == nullptr) return;
    SSL_set_fd(sessao_, socket_);
    SSL_set_app_data(sessao_, this);
}

// SSL_set_fd leaves the socket to the caller, so SSL_free does not close it and the close after it
// is needed.
TConexaoHttps::~TConexaoHttps() {
    if (sessao_ != nullptr) SSL_free(sessao_);
    ::close(socket_);
}

TConexaoHttps* TConexaoHttps::DaSessao(const SSL* sessao) {
    return sessao == nullptr ? nullptr : static_cast<TConexaoHttps*>(SSL_get_app_data(sessao));
}

TConexaoHttps::TOcupacao TConexaoHttps::OcupacaoDe(TEstado estado) {
    switch (estado) {
        case TEstado::Apertando:
        case TEstado::Ociosa: return TOcupacao::Esperando;
        case TEstado::Respondendo:
        case TEstado::Encerrando: return TOcupacao::Terminando;
        case TEstado::Recebendo:
        case TEstado::Atendendo: break;
    }
    return TOcupacao::Recebendo;
}

// desde_ restarts only when the kind of occupation changes: going from Recebendo to Atendendo
// keeps the time, from Atendendo to Ociosa sets it anew.
void TConexaoHttps::Mudar(TEstado estado) {
    if (OcupacaoDe(estado) != OcupacaoDe(estado_)) desde_ = TRelogio::now();
    estado_ = estado;
}

TConexaoHttps::TPasso TConexaoHttps::Avancar() {
    if (sessao_ == nullptr || Derrubada()) return {TAcao::Fechar};
    switch (estado_) {
        case TEstado::Apertando: {
            // SSL_get_error also looks at the thread's error queue, so an error left there by
            // another connection would make a mere wait look like a failure; hence the queue is
            // emptied before the SSL call.
            ERR_clear_error();
            const int r = SSL_accept(sessao_);
            if (r <= 0) return Aguardar(SSL_get_error(sessao_, r));
            Mudar(TEstado::Ociosa);
            prazo_ = TRelogio::now() + limites_.ociosa;
            // The request may have come with the end of the client's handshake.
            return Receber();
        }
        case TEstado::Ociosa:
        case TEstado::Recebendo: return Receber();
        case TEstado::Respondendo:
            if (const auto passo = EscreverPendente()) return *passo;
            return Encerrar();
        case TEstado::Encerrando: return Descartar();
        case TEstado::Atendendo: return {TAcao::Atender};
    }
    return {TAcao::Fechar};
}

// The deadline passed on is the current prazo_, which waiting does not extend. Anything but a want
// sets falhou_, after which Derrubada is true and Encerrar skips the closing alert.
TConexaoHttps::TPasso TConexaoHttps::Aguardar(int erroSsl) {
    if (erroSsl == SSL_ERROR_WANT_READ) return {TAcao::AguardarLeitura, prazo_};
    if (erroSsl == SSL_ERROR_WANT_WRITE) return {TAcao::AguardarEscrita, prazo_};
    falhou_ = true;
    return {TAcao::Fechar};
}

TConexaoHttps::TPasso TConexaoHttps::Receber() {
    if (const auto passo = EscreverPendente()) return *passo;
    // Bytes pipelined behind the last request may already make a whole one, and the socket would
    // not become readable to announce them.
    if (const auto passo = Avaliar()) return *passo;
    char bloco[16 * 1024];
    for (std::size_t lidosNestePasso = 0; lidosNestePasso < kMaiorLeituraPorPasso;) {
        ERR_clear_error();
        const int n = SSL_read(sessao_, bloco, sizeof bloco);
        if (n <= 0) {
            const int erro = SSL_get_error(sessao_, n);
            // The client ended its side: a request it began can no longer end.
            if (erro == SSL_ERROR_ZERO_RETURN) return estado_ == TEstado::Recebendo ? Recusar(400) : Encerrar();
            return Aguardar(erro);
        }
        if (estado_ == TEstado::Ociosa) {
            Mudar(TEstado::Recebendo);
            // Set at the first byte; later bytes do not push it back, so a slow sender cannot
            // stretch its time.
            prazo_ = TRelogio::now() + limites_.pedido;
        }
        recebidos_.append(bloco, static_cast<std::size_t>(n));
        lidosNestePasso += static_cast<std::size_t>(n);
        if (const auto passo = Avaliar()) return *passo;
    }
    return {TAcao::AguardarLeitura, prazo_};
}

std::optional<TConexaoHttps::TPasso> TConexaoHttps::Avaliar() {
    if (recebidos_.empty()) return std::nullopt;
    switch (enquadramento_.Avaliar(recebidos_)) {
        case TEnquadramentoHttp::TEstado::Recusado: return Recusar(enquadramento_.Status());
        case TEnquadramentoHttp::TEstado::Completo:
            // Both the text and the size are asked of the framing before it is reset. With 500
            // bytes received and a request of 300, 200 stay for the next one.
            pedido_ = enquadramento_.ParaInterprete(recebidos_);
            recebidos_.erase(0, enquadramento_.Tamanho());
            enquadramento_.Reiniciar();
            lidos_ = 0;
            escrevendo_ = false;
            ultimaResposta_ = false;
            continuarDito_ = false;
            ++pedidos_;
            Mudar(TEstado::Atendendo);
            return TPasso{TAcao::Atender};
        case TEnquadramentoHttp::TEstado::Incompleto: break;
    }
    // The interim reply is begun once for a request; continuarDito_ is cleared when the request is
    // whole. If it is written at once, nullopt is returned and Receber reads on for the body.
    if (enquadramento_.AguardaContinuar() && !continuarDito_) {
        continuarDito_ = true;
        aEscrever_ = kContinuar;
        return EscreverPendente();
    }
    return std::nullopt;
}

std::optional<TConexaoHttps::TPasso> TConexaoHttps::EscreverPendente() {
    if (aEscrever_.empty()) return std::nullopt;
    ERR_clear_error();
    // Without partial writes, a completed SSL_write has written every byte; one that must
    // wait is called again with the same bytes.
    const int n = SSL_write(sessao_, aEscrever_.data(), Limitado(aEscrever_.size()));
    if (n <= 0) return Aguardar(SSL_get_error(sessao_, n));
    aEscrever_.clear();
    return std::nullopt;
}

TConexaoHttps::TPasso TConexaoHttps::Recusar(int status) {
    aEscrever_ = RespostaDaFrente(status);
    Mudar(TEstado::Respondendo);
    prazo_ = TRelogio::now() + limites_.resposta;
    if (const auto passo = EscreverPendente()) return *passo;
    return Encerrar();
}

TConexaoHttps::TPasso TConexaoHttps::Vencer() {
    if (estado_ == TEstado::Recebendo && !Derrubada()) return Recusar(408);
    return {TAcao::Fechar};
}

TConexaoHttps::TPasso TConexaoHttps::AposResposta() {
    pedido_.clear();
    if (Derrubada()) return {TAcao::Fechar};
    // Bytes already here are the start of the next request, so its time runs from now under
    // limites_.pedido; with none, the wait is for a first byte under limites_.ociosa.
    const bool comecado = !recebidos_.empty();
    Mudar(comecado ? TEstado::Recebendo : TEstado::Ociosa);
    prazo_ = TRelogio::now() + (comecado ? limites_.pedido : limites_.ociosa);
    return Receber();
}

TConexaoHttps::TPasso TConexaoHttps::Encerrar() {
    pedido_.clear();
    if (Derrubada()) return {TAcao::Fechar};
    ERR_clear_error();
    // One attempt at the alert, without waiting for the client's own. After the shutdown of the
    // writing side nothing more can be sent, so a reply must have gone out before this.
    SSL_shutdown(sessao_);
    ::shutdown(socket_, SHUT_WR);
    Mudar(TEstado::Encerrando);
    prazo_ = TRelogio::now() + kDemoraAoFechar;
    return Descartar();
}

TConexaoHttps::TPasso TConexaoHttps::Descartar() {
    char descartados[16 * 1024];
    for (std::size_t lidos = 0; lidos < kMaiorLeituraPorPasso;) {
        // Read from the socket itself, past the TLS session, since the bytes are dropped
        // undeciphered. Zero (the client closed) or a real error ends the connection; an empty
        // socket waits on, to the deadline Encerrar set.
        const ssize_t n = ::recv(socket_, descartados, sizeof descartados, 0);
        if (n > 0) {
            lidos += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        return {TAcao::Fechar};
    }
    return {TAcao::AguardarLeitura, prazo_};
}

void TConexaoHttps::Derrubar() {
    // The flag comes before the shutdown, so a worker that wakes from poll finds it set. The
    // descriptor is not closed here, as its number could be reused while the worker still holds
    // it.
    derrubada_ = true;
    ::shutdown(socket_, SHUT_RDWR);
}

void TConexaoHttps::EncerrarSemResposta() {
    ERR_clear_error();
    // The alert must go before Derrubar, which shuts the socket for writing.
    SSL_shutdown(sessao_);
    Derrubar();
}

bool TConexaoHttps::Esperar(short eventos, TRelogio::time_point prazo) const {
    for (;;) {
        if (derrubada_) return false;
        // Recomputed in each pass, so an interrupted poll does not lengthen the wait. Rounded up:
        // 0.4 ms left becomes 1 ms, where rounding down would give 0 and end it early.
        const auto restante = std::chrono::ceil<std::chrono::milliseconds>(prazo - TRelogio::now());
        if (restante.count() <= 0) return false;
        pollfd p{socket_, eventos, 0};
        const int r = poll(&p, 1, static_cast<int>(std::min<long long>(restante.count(), INT_MAX)));
        // Ready, or the socket hung up or failed: the call that follows tells which.
        if (r > 0) return true;
        if (r < 0 && errno != EINTR) return false;
    }
}

bool TConexaoHttps::is_readable() const { return lidos_ < pedido_.size(); }

bool TConexaoHttps::is_writable() const {
    if (Derrubada()) return false;
    return Esperar(POLLOUT, escrevendo_ ? prazoEscrita_ : TRelogio::now() + limites_.resposta);
}

ssize_t TConexaoHttps::read(char* destino, std::size_t tamanho) {
    // The request is whole: past its end there is nothing more to read for it.
    const std::size_t n = std::min(tamanho, pedido_.size() - lidos_);
    std::copy_n(pedido_.data() + lidos_, n, destino);
    lidos_ += n;
    return static_cast<ssize_t>(n);
}

ssize_t TConexaoHttps::write(const char* origem, std::size_t tamanho) {
    if (tamanho == 0) return 0;
    if (Derrubada()) return -1;
    // Set at the first write of a reply and shared by the later ones, so the limit covers the
    // reply as a whole; Avaliar clears escrevendo_ for the next request.
    if (!escrevendo_) {
        escrevendo_ = true;
        prazoEscrita_ = TRelogio::now() + limites_.resposta;
    }
    for (;;) {
        ERR_clear_error();
        // Without partial writes, a completed SSL_write has written every byte.
        const int escritos = SSL_write(sessao_, origem, Limitado(tamanho));
        if (escritos > 0) return escritos;
        const int erro = SSL_get_error(sessao_, escritos);
        if (erro == SSL_ERROR_WANT_WRITE && Esperar(POLLOUT, prazoEscrita_)) continue;
        // TLS may need to read before it can write, so both waits lead back to the same call with
        // the same bytes.
        if (erro == SSL_ERROR_WANT_READ && Esperar(POLLIN, prazoEscrita_)) continue;
        falhou_ = true;
        return -1;
    }
}

void TConexaoHttps::get_remote_ip_and_port(std::string& ip, int& porta) const { EnderecoDe(socket_, true, ip, porta); }

void TConexaoHttps::get_local_ip_and_port(std::string& ip, int& porta) const { EnderecoDe(socket_, false, ip, porta); }

}  // namespace zori::autoridade
