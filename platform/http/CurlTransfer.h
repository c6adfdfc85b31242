#pragma once
// TTransferencia: one HTTP(S) request over libcurl, carried out step by step the way the
// Windows internet stacks expose it: send the request, wait for the reply's header block,
// then read the body in pieces. Each step reports a Windows internet error code (0 on
// success), so the layers above keep their step-by-step error messages.
//
// TLS: the server's chain and host name are checked against the system's roots plus those
// of ServerTrust.h unless the request relaxes them; SSL 2 and 3, TLS 1.0 and 1.1 are never
// offered (ProtocolosOferecidos); HTTP/1.1 only. The client certificate goes to OpenSSL in memory. The environment's proxy variables
// are never read: a proxy is used only when one is given.
//
// Connections: the roots are the process's one store (TrustStore.h), and a transfer runs on
// a channel kept per server and terms (KeptConnections.h), so the connection and the TLS
// session of a request that ended well serve the next one. When a kept connection turns out
// closed after the request went out on it, the request goes again on a new connection only
// when it changes nothing (RepeatableRequests.h); otherwise the transfer fails with
// ERROR_INTERNET_CONNECTION_ABORTED and the caller decides.
#include "platform/crypto/CertContext.h"
#include "platform/http/WinNetError.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace zori::http {

// The TLS protocol versions a request may use, as a set of these bits.
enum : unsigned { tlsV1_0 = 1u, tlsV1_1 = 2u, tlsV1_2 = 4u, tlsV1_3 = 8u };
// What a request uses when nothing narrower is asked for.
inline constexpr unsigned kProtocolosPadrao = tlsV1_2 | tlsV1_3;
// The TLS versions a request really offers for the versions it asks: never less than TLS
// 1.2 (the authorities require it), so TLS 1.0 and 1.1 are dropped, and a set that named
// only those becomes TLS 1.2. An empty set stays empty.
unsigned ProtocolosOferecidos(unsigned Pedidos);
// Whether a set of versions names only versions older than TLS 1.2 (and so is served by TLS
// 1.2 instead).
bool SoProtocolosAntigos(unsigned Pedidos);

// The largest reply body a request takes unless its caller sets another: past it the
// transfer stops with ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW.
inline constexpr std::size_t kLimiteCorpoResposta = std::size_t{64} << 20;

struct TConfigTransferencia {
    std::string Url;
    std::string Metodo = "GET";
    // "Name: value" lines sent as given; a Host line replaces the computed one.
    std::vector<std::string> Cabecalhos;
    std::string AgenteUsuario;
    // "host:port" of an HTTP proxy; empty: a direct connection.
    std::string Proxy;
    // Host names that go direct even with a proxy (comma separated).
    std::string ProxyExcecoes;
    // Sent to the proxy only.
    std::string ProxyUsuario, ProxySenha;
    // Sent to the server (Basic authorisation) only when a user is given.
    std::string Usuario, Senha;
    // Milliseconds; 0 or less: no limit. The connection limit covers name resolution, the
    // connection, the proxy tunnel and the TLS handshake; the send and receive limits are
    // the longest silence allowed while sending and while waiting for or reading the reply.
    int TempoConexaoMs = 60000;
    int TempoEnvioMs = 30000;
    int TempoRecepcaoMs = 30000;
    unsigned Protocolos = kProtocolosPadrao;
    std::size_t LimiteCorpo = kLimiteCorpoResposta;
    std::shared_ptr<const TCertContext> CertificadoCliente;
    bool VerificarCadeia = true;
    bool VerificarNome = true;
    bool VerificarValidade = true;
    // Stop as soon as the server asks for a client certificate and none is set (the Windows
    // stacks' way); otherwise the handshake goes on without one.
    bool FalharSemCertificadoPedido = false;
};

// The Windows internet code for a libcurl result (CURLcode); ERROR_INTERNET_INTERNAL_ERROR
// for one without a closer match.
winnet::DWORD CodigoDoCurl(int CurlCode);

class TTransferencia {
public:
    explicit TTransferencia(TConfigTransferencia Config);
    ~TTransferencia();
    TTransferencia(const TTransferencia&) = delete;
    TTransferencia& operator=(const TTransferencia&) = delete;

    // Connects and sends the request with this body; returns when it has gone out (or the
    // reply has begun). Called once.
    winnet::DWORD Enviar(std::string Corpo);
    // Waits for the header block of the final reply.
    winnet::DWORD ReceberCabecalho();
    // Up to Tamanho bytes of the reply body into Destino: the count, 0 at the end, or -1
    // with the code in Erro.
    long Ler(char* Destino, std::size_t Tamanho, winnet::DWORD& Erro);
    // Cancels the transfer from any thread: the step in progress, and every later one,
    // fails with ERROR_INTERNET_OPERATION_CANCELLED.
    void Abortar();

    // The reply's status (0 before the header block) and its raw header block, status line
    // first, every line ended by CR LF, closed by an empty line.
    int Status() const;
    std::string Cabecalho() const;
    // libcurl's own description of the last failure, for logs.
    std::string Detalhe() const;
    // Whether no byte of the request can have been written: no connection ever came to the
    // point where the request goes out on it (a name look-up, a connection, a proxy tunnel or
    // a TLS handshake failed, or the transfer never began). Once a request began to go out, on
    // any connection, this stays false whatever failed after.
    bool NadaDoPedidoSaiu() const;

private:
    struct TEstado;
    std::unique_ptr<TEstado> F;
};

}  // namespace zori::http
