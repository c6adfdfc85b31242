#pragma once
// The listening socket of the HTTPS front on 127.0.0.1 and the connections it accepted. One
// loop waits for the readiness of every socket at once and moves each connection on without
// waiting on any (see TConexaoHttps): a connection that is handshaking, idle between
// requests or holding part of a request costs no thread, however many there are and however
// slowly they come. A whole request goes to a worker (TTrabalhadores), which answers it
// through cpp-httplib; a connection's requests are answered one after the other, in the
// order they came (pipelined ones too).
//
// Connections are held up to a cap on descriptors (`limites.conexoes`, or what the process
// may open, less a reserve). At the cap, or when the system has no descriptor left, one
// connection that is not having a request answered is closed to make room for the new one:
// the one waiting longest for its handshake or its next request, else one ending, and one
// receiving a request only when no other is left (the one receiving longest); when every
// connection is having a request answered, new ones wait in the socket's queue.
//
// Stopping closes the listening socket (later connections are refused) and ends every
// connection at once, but the one whose reply is being made when asked.
#include "tests/authority/server/frente/ConexaoHttps.h"
#include "tests/authority/server/frente/InterpreteHttp.h"
#include "tests/authority/server/frente/LimitesHttp.h"
#include "tests/authority/server/frente/Trabalhadores.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace zori::autoridade {

class TOuvinteHttps {
public:
    // Listens on the port (0: one the system picks). The context and the interpreter must
    // outlive the listener. Throws std::runtime_error when the port cannot be taken.
    TOuvinteHttps(int porta, SSL_CTX& contexto, TInterpreteHttp& interprete, const TLimitesHttp& limites);
    // Stops, waits for the replies being made, and closes every connection.
    ~TOuvinteHttps();
    TOuvinteHttps(const TOuvinteHttps&) = delete;
    TOuvinteHttps& operator=(const TOuvinteHttps&) = delete;

    int Porta() const { return porta_; }
    // Closes the listening socket and ends the connections; the one that holds the TLS
    // session `poupada` (when given) writes its reply first. Returns once new connections
    // are refused. Safe from a request's thread.
    void Parar(const SSL* poupada);

private:
    using TRelogio = TConexaoHttps::TRelogio;

    struct TLinha {
        std::unique_ptr<TConexaoHttps> conexao;
        // The socket events it waits for in the loop (0: none, it is with a worker).
        std::uint32_t eventos = 0;
        // Its place among the deadlines, when it waits for one.
        std::multimap<TRelogio::time_point, std::uint64_t>::iterator prazo;
        bool comPrazo = false;
        bool atendendo = false;
    };
    // What a worker gives back with a connection whose request it answered.
    struct TDevolvida {
        std::uint64_t numero;
        TInterpreteHttp::TSeguimento seguimento;
    };

    void Laco();
    // The loop's steps.
    void Aceitar();
    void Seguir(std::uint64_t numero, TConexaoHttps::TPasso passo);
    void Fechar(std::uint64_t numero);
    void TirarPrazo(TLinha& linha);
    void Registrar(std::uint64_t numero, TLinha& linha, std::uint32_t eventos);
    // A connection waits in the listening socket's queue.
    bool ConexaoNaFila() const;
    // Closes the connection whose closing costs its client least (see above) among those that
    // are not having a request answered; false when there is none.
    bool AbrirVaga();
    void PausarEscuta(bool pausada);
    void VencerPrazos();
    void Recolher();
    void FecharEscuta();
    // A worker's task: answers the connection's request.
    void Atender(TConexaoHttps& conexao);
    void Despertar() const;

    SSL_CTX& contexto_;
    TInterpreteHttp& interprete_;
    const TLimitesHttp limites_;
    const std::size_t maiorNumeroDeConexoes_;
    int escuta_ = -1;
    int porta_ = 0;
    int epoll_ = -1;
    // Written by other threads to wake the loop.
    int despertador_ = -1;

    // The loop's own, in the order the connections were accepted.
    std::map<std::uint64_t, TLinha> linhas_;
    std::multimap<TRelogio::time_point, std::uint64_t> prazos_;
    bool escutaPausada_ = false;
    // When the system had no descriptor left: when to try again.
    std::optional<TRelogio::time_point> retomarEscuta_;

    // Shared with the workers and Parar, under lock_.
    std::mutex lock_;
    std::condition_variable escutaFechada_;
    std::vector<TDevolvida> devolvidas_;
    std::vector<TConexaoHttps*> emAtendimento_;
    bool parado_ = false;
    bool escutaAberta_ = true;
    const SSL* poupada_ = nullptr;
    bool terminar_ = false;

    TTrabalhadores trabalhadores_;
    std::thread laco_;
};

}  // namespace zori::autoridade
