#pragma once
// TZORiWinHTTPReqResp: the request/response exchange over WinHTTP (the WinHTTP stand-in of
// platform/http): agent "WinHTTP ZORi/1.0", the TLS protocol mask chosen by SSLType, the
// client certificate on the request, the proxy credentials per request.
#include "security/ZORiWinReqResp.h"

namespace zori {

// The WinHTTP protocol mask of a TLS choice (SSL 2 and SSL 3 bits are never honoured by
// the stack, whatever the mask names).
std::uint32_t MascaraProtocolosWinHttp(TSSLType SSLType);

class TZORiWinHTTPReqResp : public TZORiWinReqResp {
public:
    TZORiWinHTTPReqResp() = default;
    ~TZORiWinHTTPReqResp() override;

protected:
    int GetLastHttpResultCode() override;
    bool InternalOpenSession() override;
    bool InternalOpenConnection() override;
    bool InternalOpenRequest() override;
    bool SendData(const std::string& AData) override;
    bool ReceiveResponse() override;
    long ReadData(char* ABuffer, std::size_t BufferSize) override;
    bool SetConnectionTimeOut() override;
    bool SetConnectionSSL() override;
    bool SetConnectionCertificate() override;
    bool SetConnectionSecurityFlags() override;
    bool SetProxyUser() override;
    void FecharHandle(HINTERNET Handle) override;

private:
    // UpdateResultCodes, then false: the ending of every failed platform call.
    bool FalhaDaPlataforma();
};

}  // namespace zori
