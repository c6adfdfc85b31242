#pragma once
// TZORiHTTP: the blocking HTTP client component of the data-service lookups. It wraps one
// THTTPSend (HttpSend.h) and adds what those lookups expect of a client: redirections
// followed, failures raised, and the reply's character set told.
//
// The request's header lines and body are kept here, apart from the reply's, so that a
// reply's header lines never go out with the next request; they stay until LimparHTTP.
// Time-outs, proxy and TLS settings are those of HTTPSend().
#include "platform/Exception.h"
#include "platform/http/HttpSend.h"

#include <string>
#include <string_view>
#include <vector>

namespace zori::http {

// A transfer that failed, or a reply whose status is not 2xx; the message names the
// address and the failure ("Erro: 12029 - ..." for a transport failure, the status code
// otherwise).
class EZORiHTTPException : public EZORiException {
public:
    EZORiHTTPException(const std::string& Msg, int ResultCode) : EZORiException(Msg), FResultCode(ResultCode) {}
    // The reply's status; 0 when no reply came.
    int ResultCode() const { return FResultCode; }

private:
    int FResultCode;
};

class TZORiHTTP {
public:
    // Offers TLS 1.2 or newer.
    TZORiHTTP();
    virtual ~TZORiHTTP() = default;
    TZORiHTTP(const TZORiHTTP&) = delete;
    TZORiHTTP& operator=(const TZORiHTTP&) = delete;

    THTTPSend& HTTPSend() { return FHTTPSend; }
    const THTTPSend& HTTPSend() const { return FHTTPSend; }

    // "Name: value" lines added to every request, and the body of the next ones.
    std::vector<std::string> CabecalhosRequisicao;
    std::string CorpoRequisicao;

    // Forgets the request's header lines and body and the last reply.
    void LimparHTTP();
    // Runs the request with the current request state, following up to ten redirections
    // (301, 302 and 303 go on as GET without a body; 307 and 308 repeat the method and
    // body); a redirection from an https address to one that is not https is refused with
    // EZORiHTTPException. Raises EZORiHTTPException as above.
    void HTTPMethod(const std::string& Method, const std::string& URL);
    void HTTPGet(const std::string& URL) { HTTPMethod("GET", URL); }

    // The reply body as received (not decoded), its status and a header's value (name
    // without regard to case; empty when absent).
    const std::string& RespHTTP() const { return FHTTPSend.Document; }
    int HTTPResultCode() const { return FHTTPSend.ResultCode(); }
    std::string RespHeader(std::string_view Nome) const;
    // Whether the reply's text is UTF-8: its Content-Type names the charset utf-8, or it
    // is JSON without a charset (JSON's own default).
    bool RespIsUTF8() const;

private:
    THTTPSend FHTTPSend;
};

}  // namespace zori::http
