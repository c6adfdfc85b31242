/*
 * Sends a request through a replaceable WinINet transport. ConfigConnection copies the facade's
 * settings into the transport and installs a hook, through which the client certificate, proxy
 * credentials and content type are put on the request handle. Execute then runs the exchange and
 * records its result codes whether it succeeds or throws. Abortar may swap the transport
 * meanwhile, so the pointer is read and replaced under FLock.
 */
#include "security/DFeHttpIndy.h"

#include "platform/StrUtils.h"
#include "platform/ZORiDFeException.h"
#include "platform/http/WinNetError.h"
#include "platform/windows/internet/WideText.h"
#include "security/DFeSSL.h"

namespace zori {
namespace {

[[noreturn]] void FalhaDeOpcao(const std::string& opcao) {
    throw EZORiDFeException("Erro ao ajustar " + opcao + ": " + std::to_string(winnet::GetLastError()));
}

// The length passed is in UTF-16 units, not bytes and without the terminator, so it is taken after
// the conversion.
void DefinirTexto(wininet::HINTERNET req, wininet::DWORD opcao, const std::string& texto, const std::string& nome) {
    const std::u16string largo = winnet::Utf8ToUtf16(texto);
    if (!wininet::InternetSetOptionW(req, opcao, largo.c_str(), static_cast<wininet::DWORD>(largo.size())))
        FalhaDeOpcao(nome);
}

}  // namespace

TDFeHttpIndy::TDFeHttpIndy(TDFeSSL& ADFeSSL)
    : TDFeSSLHttpClass(ADFeSSL), FIndyReqResp(std::make_shared<soaphttp::THTTPReqResp>()) {}

TDFeHttpIndy::~TDFeHttpIndy() = default;

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpIndy::NovaInstancia() const {
    return std::make_unique<TDFeHttpIndy>(DFeSSL());
}

// Returns a shared copy, so a caller that keeps it keeps that transport alive even if Abortar
// replaces the member.
std::shared_ptr<soaphttp::THTTPReqResp> TDFeHttpIndy::Transporte() const {
    std::lock_guard guard(FLock);
    return FIndyReqResp;
}

void TDFeHttpIndy::ConfigConnection() {
    TDFeSSLHttpClass::ConfigConnection();
    TDFeSSL& ssl = DFeSSL();
    soaphttp::THTTPReqResp& transporte = *Transporte();
    // The proxy's credentials go to the proxy only (OnBeforePost), never to the server as
    // the transport's user and password.
    if (const TProxy proxy = ssl.Proxy(); !proxy.Host.empty()) transporte.Proxy = proxy.Host + ":" + proxy.Port;
    transporte.URL = URL();
    transporte.UseUTF8InHeader = true;
    FMimeType = MimeType();
    transporte.SoapAction = SoapAction();
    transporte.ConnectTimeout = ssl.TimeOut();
    transporte.ReceiveTimeout = ssl.TimeOut();
    // The hook captures this object, so the transport must not post with it after the object is
    // gone.
    transporte.OnBeforePost = [this](soaphttp::THTTPReqResp& HTTPReqResp, wininet::HINTERNET Client) {
        OnBeforePost(HTTPReqResp, Client);
    };
}

void TDFeHttpIndy::OnBeforePost(soaphttp::THTTPReqResp&, wininet::HINTERNET Client) {
    TDFeSSL& ssl = DFeSSL();
    if (ssl.UseCertificateHTTP()) {
        const http::TCertContext* contexto = FCertContext.Obter(ssl);
        // This option takes the certificate structure itself, so the length is the structure's
        // size, not a character count.
        if (!wininet::InternetSetOptionW(Client, wininet::INTERNET_OPTION_CLIENT_CERT_CONTEXT, contexto,
                                         wininet::CERT_CONTEXT_SIZE))
            FalhaDeOpcao("INTERNET_OPTION_CLIENT_CERT_CONTEXT");
    }
    const TProxy proxy = ssl.Proxy();
    // A blank user name skips the password too. Trim serves only the test; the values are sent as
    // configured.
    if (!Trim(proxy.User).empty()) {
        DefinirTexto(Client, wininet::INTERNET_OPTION_PROXY_USERNAME, proxy.User, "INTERNET_OPTION_PROXY_USERNAME");
        if (!Trim(proxy.Pass).empty())
            DefinirTexto(Client, wininet::INTERNET_OPTION_PROXY_PASSWORD, proxy.Pass, "INTERNET_OPTION_PROXY_PASSWORD");
    }
    if (!FMimeType.empty()) {
        const std::u16string linha = winnet::Utf8ToUtf16("Content-Type: " + FMimeType);
        wininet::HttpAddRequestHeadersW(Client, linha.c_str(), static_cast<wininet::DWORD>(linha.size()),
                                        wininet::HTTP_ADDREQ_FLAG_REPLACE);
    }
}

// Uses the code saved by Execute, because the thread's last error may have changed since.
std::string TDFeHttpIndy::GetLastErrorDesc() {
    return winnet::TextoDoErro(static_cast<winnet::DWORD>(InternalErrorCode()));
}

void TDFeHttpIndy::Execute() {
    // Held for the whole call, so the codes copied below come from the transport that did the
    // work, even after a swap by Abortar.
    const std::shared_ptr<soaphttp::THTTPReqResp> transporte = Transporte();
    const auto copiarCodigos = [&] {
        // Read before anything else, as later calls could overwrite the last error.
        SetInternalErrorCode(static_cast<int>(winnet::GetLastError()));
        SetHTTPResultCode(transporte->StatusCode());
        SetNadaDoPedidoSaiu(transporte->NadaDoPedidoSaiu());
    };
    try {
        TDFeSSLHttpClass::Execute();
        transporte->Execute(DataReq(), DataResp());
    } catch (...) {
        // Copied before rethrowing, so the caller that catches the failure finds the codes already
        // set.
        copiarCodigos();
        throw;
    }
    copiarCodigos();
}

void TDFeHttpIndy::Abortar() {
    std::shared_ptr<soaphttp::THTTPReqResp> antigo;
    {
        std::lock_guard guard(FLock);
        // The replacement is a fresh transport without URL, timeouts or hook, so ConfigConnection
        // has to run before it is used.
        antigo = std::exchange(FIndyReqResp, std::make_shared<soaphttp::THTTPReqResp>());
    }
    // Cancelled outside the lock, so Transporte() is not held up meanwhile.
    antigo->Cancelar();
}

}  // namespace zori
