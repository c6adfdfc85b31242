#pragma once
// The double's HTTPS front over cpp-httplib: TLS on 127.0.0.1 with the server certificate
// given, a client certificate required and checked against the authorities given (a
// connection without one, or with one of another authority, ends in the handshake), HTTP/1.1
// with connections kept between requests (closed after 5 idle seconds) and TCP_NODELAY set.
// Closing the listening socket also closes the kept connections. It hands each request to the dispatcher and delivers the reply
// as told: at once, late, never, or cut half-way. The listening socket can be closed so that
// connections are refused, and opened again on the same port.
#include "tests/authority/server/Autoridade.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_st SSL;

namespace httplib {
class SSLServer;
}

namespace zori::autoridade {

struct TMaterialTls {
    std::string certificadoPem;
    std::string chavePem;
    // Authorities whose client certificates are accepted.
    std::string casClientesPem;
};

class TServidorHttps {
public:
    using TAtendente = std::function<TRespostaHttp(const TPedidoHttp&)>;

    TServidorHttps(TMaterialTls material, TAtendente atendente);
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
    struct TOuvinte;

    std::unique_ptr<TOuvinte> Abrir(int porta);
    // Spares the connection of the request being answered until its reply is out.
    void Recusar(std::chrono::milliseconds duracao, const SSL* emAtendimento);
    // Waits ms or until the held connections are released or the server stops.
    void Esperar(int ms);
    void Vigiar();

    TMaterialTls material_;
    TAtendente atendente_;
    int porta_ = 0;
    std::mutex lock_;
    std::condition_variable sinal_;
    std::unique_ptr<TOuvinte> ouvinte_;
    std::vector<std::unique_ptr<TOuvinte>> parados_;
    std::chrono::steady_clock::time_point reabrirEm_{};
    bool reabrirAgendado_ = false;
    std::uint64_t geracaoMudos_ = 0;
    bool encerrando_ = false;
    std::thread vigia_;
};

}  // namespace zori::autoridade
