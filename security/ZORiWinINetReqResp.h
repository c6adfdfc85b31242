#pragma once
// TZORiWinINetReqResp: the request/response exchange over WinINet (the WinINet stand-in of
// platform/http): agent "WinINet ZORi/1.0"; the TLS choice has no effect (the stack uses
// its own protocol setting); the send call also waits for the reply's header block.
#include "security/ZORiWinReqResp.h"

namespace zori {

class TZORiWinINetReqResp : public TZORiWinReqResp {
public:
    TZORiWinINetReqResp() = default;
    ~TZORiWinINetReqResp() override;

protected:
    int GetLastHttpResultCode() override;
    bool InternalOpenSession() override;
    bool InternalOpenConnection() override;
    bool InternalOpenRequest() override;
    bool SetHeaderReq() override;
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
    bool FalhaDaPlataforma();
};

// The flags WinINet's request is opened with: HTTPS without cache writes, kept alive and
// secure (with the name and date checks waived only when verification is switched off and
// a client certificate goes along); plain HTTP the value 3.
std::uint32_t FlagsRequisicaoWinINet(bool UseSSL, bool UseCertificate, bool RelaxarCertificado);

}  // namespace zori
