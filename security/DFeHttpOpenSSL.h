#pragma once
// TDFeHttpOpenSSL: the facade's HTTP sender for the selector httpOpenSSL, over the network
// library's HTTP client with its OpenSSL TLS layer (platform/http/HttpSend.h). The client
// certificate is the one the facade opened from its PFX bytes (TDFeSSL::CertContextPFX),
// lent to the client. Before each transfer it checks that the loaded OpenSSL offers the protocol
// method the facade's SSLType asks for.
#include "platform/http/HttpSend.h"
#include "security/DFeSSLHttpClass.h"
#include "security/SSLTypes.h"

namespace zori {

// The TLS versions a TLS choice asks for (LT_all and LT_SSHv2: TLS 1.0 and newer; SSL 2
// and 3: none, they are never offered). The transfer offers from these never less than TLS
// 1.2 (http::ProtocolosOferecidos).
unsigned ProtocolosDoSSLType(TSSLType SSLType);

class TDFeHttpOpenSSL : public TDFeSSLHttpClass {
public:
    explicit TDFeHttpOpenSSL(TDFeSSL& ADFeSSL);
    ~TDFeHttpOpenSSL() override;

    std::string_view NomeClasse() const override { return "TDFeHttpOpenSSL"; }
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const override;

    void ConfigConnection() override;
    // The socket's error description; when it has none, the sender's own last message.
    std::string GetLastErrorDesc() override;
    // Raises EZORiDFeException "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: %s\r\n" + the
    // description when the transfer does not complete.
    void Execute() override;
    // Closes the client's socket; the running transfer fails at once.
    void Abortar() override;

    http::THTTPSend& HTTP() { return FHTTP; }

private:
    void CheckSSLType(TSSLType AValue);
    [[noreturn]] void DoException(const std::string& AMessage);

    http::THTTPSend FHTTP;
    std::string FLastErrorMsg;
};

}  // namespace zori
