#pragma once
// One connection the HTTPS front accepted: its socket, its TLS session and the bytes of the
// request it is receiving. It is in one pair of hands at a time, handed over under the
// front's lock:
// - the front's loop, which waits for every connection's socket at once and moves this one
//   on as far as its socket allows, never waiting on it (Avancar): the TLS handshake, the
//   bytes of a request until it is whole, a reply the front makes itself (the refusal of a
//   request's framing, 408 when a request's time is up), the end in good order. So a
//   connection that is handshaking, idle or sending a request slowly holds no thread;
// - once a request is whole (Atender), a worker: cpp-httplib reads that request through
//   this stream, from memory, since every byte of it is here, and writes the reply to the
//   socket, waiting on the socket against the reply's deadline.
//
// The deadlines, from the limits given:
// - the handshake ends within `pedido` of the acceptance;
// - the first byte of each request comes within `ociosa` of the previous reply (or of the
//   handshake), and its last byte within `pedido` of its first (or of the previous reply,
//   when it came pipelined behind it); past that the request is answered 408;
// - each reply is written within `resposta` of its first byte.
//
// Bytes the client sent beyond a whole request (a request pipelined behind it) stay for the
// next request.
#include "tests/authority/server/frente/EnquadramentoHttp.h"
#include "tests/authority/server/frente/LimitesHttp.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace zori::autoridade {

class TConexaoHttps final : public httplib::Stream {
public:
    using TRelogio = std::chrono::steady_clock;

    // Takes the accepted socket (non-blocking) and closes it when destroyed. The numbers
    // count connections from 1 in the process, in the order they were accepted.
    TConexaoHttps(int socket, SSL_CTX& contexto, const TLimitesHttp& limites);
    ~TConexaoHttps() override;
    TConexaoHttps(const TConexaoHttps&) = delete;
    TConexaoHttps& operator=(const TConexaoHttps&) = delete;

    // The connection that holds the TLS session of a request; null for a session of none.
    static TConexaoHttps* DaSessao(const SSL* sessao);

    std::uint64_t Numero() const { return numero_; }
    const SSL* Sessao() const { return sessao_; }

    // What the loop is to do with the connection after a step of it.
    enum class TAcao {
        AguardarLeitura,  // until the socket is readable or `prazo`, then Avancar (or Vencer)
        AguardarEscrita,  // until the socket is writable or `prazo`, the same
        Atender,          // a request is whole: to a worker, then AposResposta or Encerrar
        Fechar,           // done: destroy it
    };
    struct TPasso {
        TAcao acao;
        TRelogio::time_point prazo{};
    };

    // What the connection is about while it is the loop's, for the front that must close one
    // to make room (the first ones first): waiting for its handshake or its next request,
    // ending (its last reply written, or the front's own refusal being written), or
    // receiving a request (or having it answered); and since when it is about that.
    enum class TOcupacao { Esperando, Terminando, Recebendo };
    TOcupacao Ocupacao() const { return OcupacaoDe(estado_); }
    TRelogio::time_point Desde() const { return desde_; }

    // The loop's side. Each moves the connection on as far as its socket allows now.
    TPasso Avancar();
    // Its deadline passed: a request being received is answered 408, the rest closes.
    TPasso Vencer();
    // A worker answered its request and the connection carries the next one.
    TPasso AposResposta();
    // Ends it in good order after its last reply: the TLS closing alert, then whatever the
    // client still sends is read and dropped for a moment, so that a reply it has not read
    // yet is not lost to a reset.
    TPasso Encerrar();

    // A worker's side, while it holds the connection.
    // Requests received on the connection, the one being answered included.
    std::size_t Pedidos() const { return pedidos_; }
    // The reply being written is the connection's last.
    void MarcarUltimaResposta() { ultimaResposta_ = true; }
    bool UltimaResposta() const { return ultimaResposta_; }
    // The closing alert and the end of the socket without a reply (as a server ends a kept
    // connection it has given up on); the TLS session stays one the client may resume.
    void EncerrarSemResposta();

    // From any thread: its worker finds every later write failing, and its loop closes it.
    void Derrubar();
    bool Derrubada() const { return derrubada_ || falhou_; }

    // httplib::Stream, for the request a worker answers.
    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* destino, std::size_t tamanho) override;
    ssize_t write(const char* origem, std::size_t tamanho) override;
    void get_remote_ip_and_port(std::string& ip, int& porta) const override;
    void get_local_ip_and_port(std::string& ip, int& porta) const override;
    int socket() const override { return socket_; }

private:
    enum class TEstado { Apertando, Ociosa, Recebendo, Atendendo, Respondendo, Encerrando };

    // Reads what the session has; a step when the request is whole, refused, or the
    // socket has nothing more.
    TPasso Receber();
    // Judges the bytes received; a step when the request is whole or refused.
    std::optional<TPasso> Avaliar();
    // Writes the reply (or the interim reply) the front made itself; a step unless all of it
    // went out.
    std::optional<TPasso> EscreverPendente();
    TPasso Recusar(int status);
    TPasso Descartar();
    TPasso Aguardar(int erroSsl);
    static TOcupacao OcupacaoDe(TEstado estado);
    void Mudar(TEstado estado);

    // Worker's: waits until the socket is ready for the events or the deadline passes.
    bool Esperar(short eventos, TRelogio::time_point prazo) const;

    const int socket_;
    SSL* sessao_ = nullptr;
    const TLimitesHttp limites_;
    const std::uint64_t numero_;
    TEstado estado_ = TEstado::Apertando;
    TRelogio::time_point prazo_;
    // When the connection came to what it is about (its Ocupacao).
    TRelogio::time_point desde_;
    TEnquadramentoHttp enquadramento_;
    std::string recebidos_;
    // The reply the front itself writes, or what is left of it.
    std::string aEscrever_;
    bool continuarDito_ = false;
    std::size_t pedidos_ = 0;

    // The request a worker answers.
    std::string pedido_;
    std::size_t lidos_ = 0;
    bool escrevendo_ = false;
    TRelogio::time_point prazoEscrita_;
    bool ultimaResposta_ = false;
    // A read or a write failed: the session cannot be ended in order.
    bool falhou_ = false;
    std::atomic<bool> derrubada_ = false;
};

}  // namespace zori::autoridade
