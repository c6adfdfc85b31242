#pragma once
// A bare client of the double's front for the tests of its connections: it says exactly the
// bytes a test gives, when the test gives them (before the TLS handshake as raw bytes, after
// it inside the session), and reads what comes back within a time limit. Every wait is
// bounded by the limit the call is given.
#include "tests/authority/server/xml/Donos.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace zori::test {

struct TRecebido {
    std::string bytes;
    // The server ended the connection (end of stream or reset) within the limit.
    bool encerrada = false;
};

class TClienteTlsCru {
public:
    // Connects to 127.0.0.1 at the port (TCP only); the handshake fails when it did not.
    explicit TClienteTlsCru(int porta);
    ~TClienteTlsCru();
    TClienteTlsCru(const TClienteTlsCru&) = delete;
    TClienteTlsCru& operator=(const TClienteTlsCru&) = delete;

    // The handshake, presenting the certificate and trusting only the authority; false when
    // it failed or did not end within the limit.
    bool Apertar(const std::string& caPem, const std::string& certificadoPem, const std::string& chavePem,
                 std::chrono::milliseconds limite);
    // Sends the bytes (inside the session after the handshake); false when the server has
    // ended the connection.
    bool Enviar(std::string_view bytes);
    // Ends the sending side of the socket (TCP half-close); reading goes on.
    void FecharEnvio();
    // Reads until the server ends the connection, `basta` holds for what came, or the limit
    // passes.
    template <typename Basta>
    TRecebido Receber(std::chrono::milliseconds limite, Basta basta);
    TRecebido Receber(std::chrono::milliseconds limite) {
        return Receber(limite, [](const std::string&) { return false; });
    }

private:
    // Reads what is there within the limit; false once the connection has ended.
    bool LerUmaVez(std::string& destino, std::chrono::steady_clock::time_point prazo);
    bool Esperar(short eventos, std::chrono::steady_clock::time_point prazo) const;

    int socket_ = -1;
    autoridade::TContextoSsl contexto_;
    autoridade::TDono<SSL, SSL_free> sessao_;
};

template <typename Basta>
TRecebido TClienteTlsCru::Receber(std::chrono::milliseconds limite, Basta basta) {
    const auto prazo = std::chrono::steady_clock::now() + limite;
    TRecebido recebido;
    while (!basta(recebido.bytes) && std::chrono::steady_clock::now() < prazo)
        if (!LerUmaVez(recebido.bytes, prazo)) {
            recebido.encerrada = true;
            break;
        }
    return recebido;
}

// "POST <path> HTTP/1.1" with the headers a SOAP 1.2 client sends and the body's length.
std::string PedidoHttp(std::string_view caminho, std::string_view corpo);

struct TRespostaCrua {
    int status = 0;
    std::string corpo;
};

// The complete HTTP replies at the start of the bytes, in order (a body by its
// Content-Length); an incomplete last one is left out.
std::vector<TRespostaCrua> RespostasHttp(std::string_view bytes);

}  // namespace zori::test
