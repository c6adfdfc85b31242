#pragma once
// THTTPReqResp: the platform's SOAP HTTP transport, over the WinINet stand-in. Execute
// posts a request to URL and writes the reply body into the response; just before posting
// it raises OnBeforePost with the WinINet request handle, on which the handler may set
// options and headers of its own.
//
// Failures raise ESOAPHTTPException: a transport failure with its Windows internet code
// and text (the calling thread's last error keeps the code), a reply outside 2xx with its
// status line. A 500 reply with a body is a SOAP fault: its body is written to the
// response and Execute returns normally. StatusCode tells the reply's real status.
#include "platform/Exception.h"
#include "platform/windows/internet/WinInet.h"

#include <atomic>
#include <functional>
#include <string>

namespace zori::soaphttp {

class ESOAPHTTPException : public EZORiException {
public:
    ESOAPHTTPException(const std::string& Msg, int StatusCode) : EZORiException(Msg), FStatusCode(StatusCode) {}
    int StatusCode() const { return FStatusCode; }

private:
    int FStatusCode;
};

class THTTPReqResp {
public:
    THTTPReqResp() = default;
    ~THTTPReqResp();
    THTTPReqResp(const THTTPReqResp&) = delete;
    THTTPReqResp& operator=(const THTTPReqResp&) = delete;

    std::string Agent = "SOAP HTTP ZORi/1.0";
    // "host:port" of a proxy; empty: the system's setting (a direct connection).
    std::string Proxy;
    // Credentials for the server (not for the proxy).
    std::string UserName, Password;
    std::string URL;
    std::string SoapAction;
    // Declares UTF-8 in the Content-Type header.
    bool UseUTF8InHeader = false;
    // Milliseconds; 0: the system's defaults.
    int ConnectTimeout = 0;
    int ReceiveTimeout = 0;
    std::function<void(THTTPReqResp& Sender, wininet::HINTERNET Request)> OnBeforePost;

    void Execute(const std::string& Request, std::string& Response);
    // The status of the last reply; 0 when none came.
    int StatusCode() const { return FStatusCode; }
    // Whether the last Execute failed with no byte of its request written (see
    // winnet::NadaDoPedidoSaiu); false after one whose request went.
    bool NadaDoPedidoSaiu() const { return FNadaDoPedidoSaiu; }
    // Ends the running Execute from any thread (it raises with the cancel code); every
    // later Execute fails the same way.
    void Cancelar();

private:
    std::atomic<wininet::HINTERNET> FRequisicao{nullptr};
    std::atomic<bool> FCancelado{false};
    int FStatusCode = 0;
    bool FNadaDoPedidoSaiu = false;
};

}  // namespace zori::soaphttp
