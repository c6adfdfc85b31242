#pragma once
// TDFeSSLHttpClass: the base of every HTTP sender of the security layer. It holds one
// request and its reply (bodies, header lines, method, address, MIME type, SOAP action,
// result codes) and implements Enviar, the SOAP exchange the web services make through the
// facade. The base itself transfers nothing: a send returns an empty reply with result
// code 0 (the facade holds a plain instance for the selector httpNone).
//
// Bodies are bytes: the request goes out exactly as given (the callers hand over UTF-8)
// and the reply comes back unchanged; a sender never re-encodes a body.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zori {

class TDFeSSL;

class TDFeSSLHttpClass {
public:
    // ADFeSSL must outlive the sender; its settings (proxy, TLS type, time-out,
    // certificate) are read at the start of each transfer.
    explicit TDFeSSLHttpClass(TDFeSSL& ADFeSSL);
    virtual ~TDFeSSLHttpClass();
    TDFeSSLHttpClass(const TDFeSSLHttpClass&) = delete;
    TDFeSSLHttpClass& operator=(const TDFeSSLHttpClass&) = delete;

    virtual std::string_view NomeClasse() const { return "TDFeSSLHttpClass"; }
    // A fresh sender of the same class for the same facade (the per-thread time-out mode
    // sends each request with its own sender).
    virtual std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const;

    // Empties the reply body and zeroes both codes. A concrete sender calls the base first,
    // then configures its transport for the coming transfer.
    virtual void ConfigConnection();
    // The last transfer's InternalErrorCode in words; empty here.
    virtual std::string GetLastErrorDesc();
    // Runs ConfigConnection, then (in a concrete sender) the transfer: fills DataResp and
    // HeaderResp and sets both codes whether it succeeded or failed; raises on transport
    // failure.
    virtual void Execute();
    // Cancels a transfer in progress. The only operation that may be called from another
    // thread while Execute runs; nothing here.
    virtual void Abortar();

    // Empties bodies and header lists, zeroes both codes, empties URL, Method, SoapAction
    // and MimeType.
    void Clear();
    // Method := AMethod, URL := AURL, then Execute, with whatever body and header lines the
    // caller left in DataReq and HeaderReq.
    void HTTPMethod(std::string_view AMethod, std::string_view AURL);
    // One request: POST with ConteudoXML as body, or GET when it is empty; an Authorization
    // header line only when AAuthorizationHeader is given. Returns the reply body. Any
    // failure, and with AValidateReturnCode a result outside 200..202, raises
    // EZORiDFeException "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s", a line break and
    // LastErrorDesc, a line break and the reply body read so far.
    std::string Enviar(const std::string& ConteudoXML, std::string_view AURL, std::string_view ASoapAction,
                       std::string_view AMimeType, std::string_view AAuthorizationHeader, bool AValidateReturnCode);

    std::string& DataReq() { return FDataReq; }
    std::string& DataResp() { return FDataResp; }
    // Header lines "Name: value".
    std::vector<std::string>& HeaderReq() { return FHeaderReq; }
    std::vector<std::string>& HeaderResp() { return FHeaderResp; }
    void AddHeaderReq(std::string_view Name, std::string_view Value);

    const std::string& URL() const { return FURL; }
    void SetURL(std::string_view v) { FURL = v; }
    const std::string& Method() const { return FMethod; }
    void SetMethod(std::string_view v) { FMethod = v; }
    const std::string& MimeType() const { return FMimeType; }
    void SetMimeType(std::string_view v) { FMimeType = v; }
    const std::string& SoapAction() const { return FSoapAction; }
    void SetSoapAction(std::string_view v) { FSoapAction = v; }
    // HTTP status of the last transfer (0 before any).
    int HTTPResultCode() const { return FpHTTPResultCode; }
    // Transport error code of the last transfer.
    int InternalErrorCode() const { return FpInternalErrorCode; }
    // Whether the last transfer failed with no byte of its request written: its name look-up,
    // connection or TLS handshake failed, or it failed before it began. False after a transfer
    // that may have reached the server, and in a sender that cannot tell (this base).
    bool NadaDoPedidoSaiu() const { return FNadaDoPedidoSaiu; }
    std::string LastErrorDesc() { return GetLastErrorDesc(); }

protected:
    TDFeSSL& DFeSSL() const { return FpDFeSSL; }
    void SetHTTPResultCode(int v) { FpHTTPResultCode = v; }
    void SetInternalErrorCode(int v) { FpInternalErrorCode = v; }
    void SetNadaDoPedidoSaiu(bool v) { FNadaDoPedidoSaiu = v; }

private:
    std::string FDataResp;
    std::string FDataReq;
    std::vector<std::string> FHeaderReq;
    std::vector<std::string> FHeaderResp;
    std::string FURL;
    std::string FMethod;
    std::string FMimeType;
    std::string FSoapAction;
    TDFeSSL& FpDFeSSL;
    int FpHTTPResultCode = 0;
    int FpInternalErrorCode = 0;
    bool FNadaDoPedidoSaiu = false;
};

}  // namespace zori
