#pragma once
// One connection the HTTPS front accepted: its socket and TLS session, read and written
// against deadlines rather than per-call time-outs, so that a client that trickles a byte now
// and then is cut when its time is up, and a client that is merely silent for a while within
// its time is not. cpp-httplib reads each request from it and writes each reply to it.
//
// The deadlines, from the limits given:
// - the handshake ends within `pedido` of the acceptance;
// - the first byte of each request comes within `ociosa` of the previous reply (or of the
//   handshake), and its last byte within `pedido` of its first;
// - each reply is written within `resposta` of its first byte.
// Past a deadline every read and write fails and the connection is done.
//
// Bytes the client sent beyond the request being read (a request pipelined behind it) stay in
// the TLS session for the next request.
#include "tests/authority/server/LimitesHttp.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace zori::autoridade {

class TConexaoHttps final : public httplib::Stream {
public:
    using TRelogio = std::chrono::steady_clock;

    // Takes the accepted socket (non-blocking) and closes it when destroyed. The numbers
    // count connections from 1 in the process.
    TConexaoHttps(int socket, SSL_CTX& contexto, const TLimitesHttp& limites);
    ~TConexaoHttps() override;
    TConexaoHttps(const TConexaoHttps&) = delete;
    TConexaoHttps& operator=(const TConexaoHttps&) = delete;

    // The connection that holds the TLS session of a request; null for a session of none.
    static TConexaoHttps* DaSessao(const SSL* sessao);

    std::uint64_t Numero() const { return numero_; }
    const SSL* Sessao() const { return sessao_; }

    // The TLS handshake; false when it failed or its deadline passed.
    bool Apertar();
    // Waits for the first byte of the next request (already there when it was pipelined);
    // false when the client closed, went silent past `ociosa`, or the connection was ended.
    // The request's deadline runs from here.
    bool AguardarPedido();
    // The reply being written is the connection's last.
    void MarcarUltimaResposta() { ultimaResposta_ = true; }
    bool UltimaResposta() const { return ultimaResposta_; }
    // Ends the connection now, from any thread: its own thread finds every later read and
    // write failing.
    void Derrubar();
    // Ends the connection in good order after its last reply: the TLS closing alert, then
    // whatever the client still sends is read and dropped for a moment, so that a reply it
    // has not read yet is not lost to a reset.
    void Encerrar();
    // The closing alert and the end of the socket without a reply (as a server ends a kept
    // connection it has given up on); the TLS session stays one the client may resume.
    void EncerrarSemResposta();

    // httplib::Stream
    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* destino, std::size_t tamanho) override;
    ssize_t write(const char* origem, std::size_t tamanho) override;
    void get_remote_ip_and_port(std::string& ip, int& porta) const override;
    void get_local_ip_and_port(std::string& ip, int& porta) const override;
    int socket() const override { return socket_; }

private:
    enum class TFase { Lendo, Escrevendo };

    // Waits until the socket is ready for the events or the deadline passes.
    bool Esperar(short eventos, TRelogio::time_point prazo) const;
    // Runs one TLS call until it completes, retrying while it waits for the socket.
    template <typename F>
    int Repetir(F chamada, TRelogio::time_point prazo);

    const int socket_;
    SSL* sessao_ = nullptr;
    const TLimitesHttp limites_;
    const std::uint64_t numero_;
    TRelogio::time_point prazoLeitura_;
    TRelogio::time_point prazoEscrita_;
    TFase fase_ = TFase::Lendo;
    std::size_t lidosNoPedido_ = 0;
    bool ultimaResposta_ = false;
    // A read or a write failed: the session cannot be ended in order.
    bool falhou_ = false;
    std::atomic<bool> derrubada_ = false;
};

}  // namespace zori::autoridade
