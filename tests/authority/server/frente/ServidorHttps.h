#pragma once
// The double's HTTPS front: TLS on 127.0.0.1 with the server certificate given, a client
// certificate required and checked against the authorities given (a connection without one,
// or with one of another authority, ends in the handshake), HTTP/1.1 with connections kept
// between requests and pipelined requests answered in order, within the limits given (see
// LimitesHttp.h: a slow client is cut when its time is up and holds no other client's turn).
// It hands each request to the dispatcher and delivers the reply as told: at once, late,
// never, or cut half-way. The listening socket can be closed so that connections are refused
// (closing it also ends the connections kept open), and opened again on the same port.
#include "tests/authority/server/frente/LimitesHttp.h"
#include "tests/authority/server/pedidos/Autoridade.h"
#include "tests/authority/server/xml/Donos.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zori::autoridade {

class TInterpreteHttp;
class TOuvinteHttps;

struct TMaterialTls {
    std::string certificadoPem;
    std::string chavePem;
    // Authorities whose client certificates are accepted.
    std::string casClientesPem;
};

class TServidorHttps {
public:
    using TAtendente = std::function<TRespostaHttp(const TPedidoHttp&)>;

    // Throws std::runtime_error when the certificate, its key or the authorities cannot be read.
    TServidorHttps(const TMaterialTls& material, TAtendente atendente, TLimitesHttp limites = {});
    ~TServidorHttps();
    TServidorHttps(const TServidorHttps&) = delete;
    TServidorHttps& operator=(const TServidorHttps&) = delete;

    // Listens on 127.0.0.1 at the port (0: one the system picks); returns the port. Throws
    // std::runtime_error when the port cannot be taken.
    int Iniciar(int porta);
    // Closes the listening socket: new connections are refused until Reabrir, or, for a
    // duration above zero, until it has passed. Safe from a request's own thread.
    void Recusar(std::chrono::milliseconds duracao) { Recusar(duracao, nullptr); }
    void Reabrir();
    // Ends the wait of every connection held without an answer.
    void LiberarMudos();

private:
    // Under lock_.
    void Abrir(int porta);
    // Spares the connection of the request being answered until its reply is out.
    void Recusar(std::chrono::milliseconds duracao, const SSL* emAtendimento);
    // Waits ms or until the held connections are released or the server stops.
    void Esperar(int ms);
    void Vigiar();

    TAtendente atendente_;
    const TLimitesHttp limites_;
    TContextoSsl contexto_;
    std::unique_ptr<TInterpreteHttp> interprete_;
    int porta_ = 0;
    std::mutex lock_;
    std::condition_variable sinal_;
    std::unique_ptr<TOuvinteHttps> ouvinte_;
    // Stopped listeners whose connections may still be finishing a reply.
    std::vector<std::unique_ptr<TOuvinteHttps>> parados_;
    std::chrono::steady_clock::time_point reabrirEm_{};
    bool reabrirAgendado_ = false;
    std::uint64_t geracaoMudos_ = 0;
    bool encerrando_ = false;
    std::thread vigia_;
};

}  // namespace zori::autoridade
