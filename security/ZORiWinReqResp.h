#pragma once
// TZORiWinReqResp: one HTTP(S) request/response exchange over a Windows-style internet
// stack. It carries a request (address, method, MIME type, SOAP action, body, extra
// headers, proxy, client certificate, TLS choice, time-out) through the stack's steps,
// follows redirections and collects the reply (status, header lines, body). The sequence,
// the headers, the redirect rules, the reading loop and the step messages live here; the
// calls into the stack are the protected operations that TZORiWinHTTPReqResp (WinHTTP)
// and TZORiWinINetReqResp (WinINet) supply.
//
// Every failed step raises EZORiWinReqResp with the step's message and the text of the
// transport code ("Erro: 12029 - Conexão com o Servidor falhou"); the codes stay readable.
//
// Threads: one exchange at a time; Abortar may come from another thread while an exchange
// runs, which then fails at its next step ("Conexão foi abortada" or the cancel code of
// the platform call in progress). The object carries later exchanges as before.
#include "platform/Exception.h"
#include "platform/crypto/CertContext.h"
#include "platform/http/Proxy.h"
#include "security/SSLTypes.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zori {

class EZORiWinReqResp : public EZORiException {
public:
    using EZORiException::EZORiException;
};

class TZORiWinReqResp {
public:
    TZORiWinReqResp();
    // A descendant's destructor aborts, closing whatever handles of its stack are open.
    virtual ~TZORiWinReqResp();
    TZORiWinReqResp(const TZORiWinReqResp&) = delete;
    TZORiWinReqResp& operator=(const TZORiWinReqResp&) = delete;

    // Empties Data and both header lists; TimeOut 10000, Method "GET", MimeType
    // "text/html", Charsets "utf-8", no SOAPAction, no certificate, EncodeDataToUTF8 off,
    // SSLType LT_all, counters and codes 0. Proxy, URL and LogFile are kept.
    void Clear();

    // One exchange; the reply body is written into Resp (emptied first).
    void Execute(std::string& Resp);
    // Data := DataToPost, Method := "POST", then Execute.
    void Execute(const std::string& DataToPost, std::string& AResp);
    // Closes all handles at once, from any thread; the running exchange fails at its next
    // step.
    virtual void Abortar();
    // "Erro: <code> - <text>" for a transport code; empty for 0.
    virtual std::string GetWinInetError(std::uint32_t ErrorCode);

    // Client certificate for HTTPS; null for none. Must outlive the exchange.
    const http::TCertContext* CertContext = nullptr;
    // Extra request lines ("Name: value"): the computed headers join them at send time, and
    // the first send consumes them.
    std::vector<std::string>& HeaderReq() { return FHeaderReq; }
    // The reply's header lines, status line first.
    std::vector<std::string>& HeaderResp() { return FHeaderResp; }
    int InternalErrorCode() const { return FInternalErrorCode; }
    int HttpResultCode() const { return FHttpResultCode; }
    // Whether the last Execute failed with no byte of any of its requests written (it failed
    // before its request went, or the stack reports the request never left: a name look-up,
    // a connection or a TLS handshake failed). False after one that completed.
    bool NadaDoPedidoSaiu() const { return FNadaDoPedidoSaiu; }
    // Converts the body from Windows-1252 to UTF-8 before sending.
    bool EncodeDataToUTF8 = false;
    // Debug log file; empty: no log.
    std::string LogFile;
    const std::string& Method() const { return FMethod; }
    void SetMethod(std::string_view Value);
    std::string SOAPAction;
    std::string MimeType;
    std::string Charsets;
    std::string Data;
    // The proxy, one value, read and written whole or by its four parts in place. An empty
    // host: the user's Internet proxy setting is looked up.
    TProxy& Proxy() { return FProxy; }
    const TProxy& Proxy() const { return FProxy; }
    std::string& ProxyHost() { return FProxy.Host; }
    const std::string& ProxyHost() const { return FProxy.Host; }
    std::string& ProxyPort() { return FProxy.Port; }
    const std::string& ProxyPort() const { return FProxy.Port; }
    std::string& ProxyUser() { return FProxy.User; }
    const std::string& ProxyUser() const { return FProxy.User; }
    std::string& ProxyPass() { return FProxy.Pass; }
    const std::string& ProxyPass() const { return FProxy.Pass; }
    TSSLType SSLType = TSSLType::LT_all;
    // Milliseconds for each phase; 0 or less: the stack's defaults.
    int TimeOut = 10000;
    const std::string& URL() const { return FURL; }
    // Splits the address into Prot, Host, Port and URI.
    void SetURL(std::string_view Value);
    const std::string& URI() const { return FURI; }
    const std::string& Prot() const { return FProt; }
    const std::string& Host() const { return FHost; }
    const std::string& Port() const { return FPort; }

    // Port as a number; 443 (HTTPS) or 80 when 0 or unreadable.
    std::uint16_t PortNumber() const;
    // ProxyHost, with ":" and ProxyPort when the port reads as a non-zero number.
    std::string ProxyHostAndPort() const;
    bool UseSSL() const;
    bool UseCertificate() const { return UseSSL() && CertContext != nullptr; }

protected:
    using HINTERNET = void*;

    virtual int GetLastHttpResultCode();
    virtual bool IsConnectionActive();
    virtual void InitExecute();
    virtual bool InternalOpenSession();
    virtual bool InternalOpenConnection();
    virtual bool InternalOpenRequest();
    virtual bool SetHeaderReq();
    virtual bool SendData(const std::string& AData);
    virtual bool ReceiveResponse();
    // Bytes read into ABuffer, 0 at the end, -1 on failure.
    virtual long ReadData(char* ABuffer, std::size_t BufferSize);
    virtual bool SetConnectionTimeOut();
    virtual bool SetConnectionSSL();
    virtual bool SetConnectionCertificate();
    virtual bool SetConnectionSecurityFlags();
    virtual bool SetProxyUser();
    // Closes the request, the connection and the session, in this order, each when
    // present, through FecharHandle.
    virtual void CloseConnection();
    // Closes one handle of the stack (nothing here).
    virtual void FecharHandle(HINTERNET Handle);

    // InternalErrorCode := the thread's last transport error; HttpResultCode := the
    // reply's status.
    void UpdateResultCodes();
    // Raises "Conexão foi abortada" when the session is gone (closed by Abortar).
    void CheckNotAborted();
    void DoLog(std::string_view Msg);
    // The request's header text computed at this send, each line ended by CR LF.
    const std::string& HeaderReqText() const { return FHeaderReqText; }
    // Whether the server's certificate checks are waived (only by an explicit setting).
    static bool RelaxarCertificadoServidor();
    void SetHeaderRespText(std::string_view Texto);

    HINTERNET Session() const { return FpSession.load(); }
    HINTERNET Connection() const { return FpConnection.load(); }
    HINTERNET Request() const { return FpRequest.load(); }
    void SetSession(HINTERNET h) { FpSession = h; }
    void SetConnection(HINTERNET h) { FpConnection = h; }
    void SetRequest(HINTERNET h) { FpRequest = h; }

private:
    void OpenSession();
    void CheckProxyParams();
    void FindIEProxy();
    void OpenConnection();
    void OpenRequest();
    void Send();
    void Receive(std::string& Resp);
    bool IsHttpRedirection() const;
    std::string LocationDaResposta() const;
    void AdjustForRedirection();
    void FecharRequisicaoEConexao();
    std::string CalculateHeaderReq();
    void AddHeader(std::string_view Name, std::string_view Value, bool NoInicio = false);
    [[noreturn]] void Falhar(std::string_view Formato);

    std::vector<std::string> FHeaderReq;
    std::vector<std::string> FHeaderResp;
    int FRedirections = 0;
    int FInternalErrorCode = 0;
    bool FNadaDoPedidoSaiu = false;
    int FHttpResultCode = 0;
    std::string FMethod = "GET";
    std::string FURL, FURI, FProt, FHost, FPort;
    std::string FHeaderReqText;
    TProxy FProxy;
    std::atomic<HINTERNET> FpSession{nullptr};
    std::atomic<HINTERNET> FpConnection{nullptr};
    std::atomic<HINTERNET> FpRequest{nullptr};
};

}  // namespace zori
