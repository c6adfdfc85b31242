#pragma once
// TDFeHttpIndy: the facade's HTTP sender for the selector httpIndy, over the platform's
// SOAP HTTP transport (platform/windows/internet/SoapHttpTransport.h). The client certificate, the
// proxy credentials and the content type are set on the request from the transport's
// before-post event.
//
// HTTPResultCode is the reply's real status (a SOAP fault's 500 or a 403 page is no
// success), and a transport failure is described by its code's text, as with the Windows
// senders, so the monitor's contingency rule reads every sender alike.
#include "platform/windows/internet/SoapHttpTransport.h"
#include "security/DFeSSLHttpClass.h"
#include "security/HttpCertContext.h"

#include <memory>
#include <mutex>
#include <utility>

namespace zori {

class TDFeHttpIndy : public TDFeSSLHttpClass {
public:
    explicit TDFeHttpIndy(TDFeSSL& ADFeSSL);
    ~TDFeHttpIndy() override;

    std::string_view NomeClasse() const override { return "TDFeHttpIndy"; }
    std::unique_ptr<TDFeSSLHttpClass> NovaInstancia() const override;

    void ConfigConnection() override;
    // "Erro: <code> - <text>" of the last transfer's code; empty for 0.
    std::string GetLastErrorDesc() override;
    void Execute() override;
    // Puts a new transport in place of the current one and ends the transfer running on
    // the old one, which is released once that transfer has let go of it. Later transfers
    // go through the new transport.
    void Abortar() override;

    // The current transport (for inspection; replaced by Abortar).
    std::shared_ptr<soaphttp::THTTPReqResp> Transporte() const;

private:
    void OnBeforePost(soaphttp::THTTPReqResp& HTTPReqResp, wininet::HINTERNET Client);

    mutable std::mutex FLock;
    std::shared_ptr<soaphttp::THTTPReqResp> FIndyReqResp;
    std::string FMimeType;
    THttpCertContext FCertContext;
};

}  // namespace zori
