#pragma once
// The listening socket of the HTTPS front on 127.0.0.1 and the connections it accepted. Each
// connection is served on a thread of its own, request after request in the order they came
// (pipelined ones too), within the deadlines of TConexaoHttps, so that a slow client holds
// its own thread and no other's; past `limites.conexoes` at once, new connections wait in the
// socket's queue. Stopping closes the listening socket (later connections are refused) and
// ends every connection at once, but the one whose reply is being made when asked.
#include "tests/authority/server/ConexaoHttps.h"
#include "tests/authority/server/InterpreteHttp.h"
#include "tests/authority/server/LimitesHttp.h"

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

typedef struct ssl_ctx_st SSL_CTX;

namespace zori::autoridade {

class TOuvinteHttps {
public:
    // Listens on the port (0: one the system picks). The context and the interpreter must
    // outlive the listener. Throws std::runtime_error when the port cannot be taken.
    TOuvinteHttps(int porta, SSL_CTX& contexto, TInterpreteHttp& interprete, const TLimitesHttp& limites);
    // Stops and waits for every connection's thread.
    ~TOuvinteHttps();
    TOuvinteHttps(const TOuvinteHttps&) = delete;
    TOuvinteHttps& operator=(const TOuvinteHttps&) = delete;

    int Porta() const { return porta_; }
    // Closes the listening socket and ends the connections; the one that holds the TLS
    // session `poupada` (when given) writes its reply first. Safe from a request's thread.
    void Parar(const SSL* poupada);

private:
    struct TLinha {
        // Null once the connection has ended.
        std::unique_ptr<TConexaoHttps> conexao;
        std::thread thread;
        bool terminou = false;
    };

    void Aceitar();
    void Servir(TConexaoHttps& conexao);
    // The end of a connection's thread: the connection closes and its place is free.
    void Terminar(TLinha& linha);
    // Joins the threads of the connections that ended; under lock_.
    void Colher();

    SSL_CTX& contexto_;
    TInterpreteHttp& interprete_;
    const TLimitesHttp limites_;
    int escuta_ = -1;
    int porta_ = 0;
    std::mutex lock_;
    std::condition_variable vaga_;
    std::list<TLinha> linhas_;
    std::size_t abertas_ = 0;
    std::atomic<bool> parado_ = false;
    std::thread aceitador_;
};

}  // namespace zori::autoridade
