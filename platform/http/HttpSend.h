#pragma once
// THTTPSend: a blocking HTTP client of the network-library kind over libcurl: a request
// document and header lines go in, HTTPMethod runs the transfer, and the reply's document,
// header lines and status come back in the same fields. Its socket carries the time-outs,
// the last error and a close that may come from another thread; the socket's TLS layer
// presents the client certificate its caller lends it.
//
// Failures are reported as Windows internet codes with their texts (WinNetError.h), as
// the other transports report them. Redirections are not followed. The proxy environment
// variables are never read.
#include "platform/crypto/CertContext.h"
#include "platform/http/CurlTransfer.h"
#include "platform/http/OpenSSLBinding.h"
#include "platform/http/Proxy.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zori::http {

// The socket's TLS layer.
class TSSLOpenSSL {
public:
    // The client certificate an HTTPS transfer presents, lent by the caller; none when empty.
    std::shared_ptr<const TCertContext> Certificado;
    // Set by a caller whose certificate would not open or has no key: an HTTPS transfer then
    // fails before connecting with ERROR_INTERNET_SECURE_FAILURE_PRIVATE_KEY.
    bool CertificadoIlegivel = false;
    // The TLS versions offered (CurlTransfer.h bits).
    unsigned Protocolos = kProtocolosPadrao;
    // The library the protocol checks ask; the loaded one unless a test replaces it.
    std::shared_ptr<const TOpenSSLBinding> Binding = OpenSSLCarregado();
};

class TBlockSocket {
public:
    // Milliseconds of silence allowed while sending and while receiving.
    void SetTimeout(int Ms) { SendTimeout = RecvTimeout = Ms; }
    int SendTimeout = 0;
    int RecvTimeout = 0;
    int ConnectionTimeout = 0;
    int NonblockSendTimeout = 0;
    int SocksTimeout = 0;
    int HTTPTunnelTimeout = 0;
    bool InterPacketTimeout = true;

    // The code of the last failure (0 after a transfer that completed) and its text.
    int LastError() const;
    std::string LastErrorDesc() const;
    // Closes the connection from any thread: the running transfer fails with
    // ERROR_INTERNET_OPERATION_CANCELLED; the next transfer opens a new one.
    void CloseSocket();

    TSSLOpenSSL& SSL() { return FSSL; }

private:
    friend class THTTPSend;
    void Registrar(std::shared_ptr<TTransferencia> Transferencia);
    void DefinirErro(winnet::DWORD Codigo);

    TSSLOpenSSL FSSL;
    mutable std::mutex FLock;
    std::shared_ptr<TTransferencia> FAtual;
    winnet::DWORD FLastError = 0;
};

class THTTPSend {
public:
    // Empties the document and the header lines and forgets the last result, for a new
    // request.
    void Clear();

    TProxy Proxy;
    std::string MimeType;
    std::string UserAgent;
    std::string Protocol = "1.1";
    // The request's extra lines before a transfer; the reply's lines (status line first)
    // after one that completed.
    std::vector<std::string> Headers;
    // The request body before a transfer; the reply body after one that completed.
    std::string Document;
    int Timeout = 90000;
    // With it off the Host header names the host without a port.
    bool AddPortNumberToHost = true;

    // True when the transfer completed (whatever the reply's status); false with the
    // socket's LastError set otherwise.
    bool HTTPMethod(const std::string& Method, const std::string& URL);
    int ResultCode() const { return FResultCode; }
    // Whether the last HTTPMethod failed with no byte of its request written (see
    // TTransferencia::NadaDoPedidoSaiu); false after one that completed.
    bool NadaDoPedidoSaiu() const { return FNadaDoPedidoSaiu; }
    TBlockSocket& Sock() { return FSock; }

private:
    bool Transferir(TTransferencia& Transferencia);

    TBlockSocket FSock;
    int FResultCode = 0;
    bool FNadaDoPedidoSaiu = false;
};

}  // namespace zori::http
