#pragma once
// TDFeHttpWinHttp: the facade's HTTP sender for the selectors httpWinHttp (the
// application's default) and httpWinINet. It owns one request/response object of the
// stack the facade's selector names at construction, fills it from the facade's settings
// and the request before every transfer, runs it and copies the reply and both codes back.
//
// The client certificate: the Windows stacks take a certificate context; on this platform
// it is made in memory from the cryptographic back end's PFX bytes (HttpCertContext.h).
#include "security/DFeSSLHttpClass.h"
#include "security/HttpCertContext.h"
#include "security/ZORiWinReqResp.h"

#include <memory>

namespace zori {

class TDFeHttpWinHttp : public TDFeSSLHttpClass {
public:
    explicit TDFeHttpWinHttp(TDFeSSL& ADFeSSL);
    ~TDFeHttpWinHttp() override;

    std::string_view NomeClasse() const override { return "TDFeHttpWinHttp"; }
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const override;

    void ConfigConnection() override;
    // The code of the last transfer with its text ("Erro: 12002 - TimeOut de Requisição").
    std::string GetLastErrorDesc() override;
    void Execute() override;
    // Closes the object's handles; safe from another thread.
    void Abortar() override;

    TZORiWinReqResp& WinHTTPReqResp() { return *FWinHTTPReqResp; }

private:
    std::unique_ptr<TZORiWinReqResp> FWinHTTPReqResp;
    THttpCertContext FCertContext;
};

}  // namespace zori
