/*
 * Runs a transfer on one of two Windows-style stacks behind a common request object.
 * ConfigConnection clears that object and refills it from the facade and the request; Execute lets
 * it write the reply body straight into the base's buffer and then copies headers and codes. The
 * codes and the NadaDoPedidoSaiu flag are copied on failure too, before the exception goes on.
 */
#include "security/DFeHttpWinHttp.h"

#include "security/DFeSSL.h"
#include "security/ZORiWinHTTPReqResp.h"
#include "security/ZORiWinINetReqResp.h"

namespace zori {

// Reads the selector during construction, so the facade must store the new value before it creates
// the sender; any value but httpWinINet gives WinHTTP.
TDFeHttpWinHttp::TDFeHttpWinHttp(TDFeSSL& ADFeSSL) : TDFeSSLHttpClass(ADFeSSL) {
    if (ADFeSSL.SSLHttpLib() == TSSLHttpLib::httpWinINet)
        FWinHTTPReqResp = std::make_unique<TZORiWinINetReqResp>();
    else
        FWinHTTPReqResp = std::make_unique<TZORiWinHTTPReqResp>();
}

TDFeHttpWinHttp::~TDFeHttpWinHttp() = default;

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpWinHttp::NovaInstancia() const {
    auto novo = std::make_unique<TDFeHttpWinHttp>(DFeSSL());
    // Same stack as this one, whatever the selector says by now.
    if (dynamic_cast<TZORiWinINetReqResp*>(FWinHTTPReqResp.get()))
        novo->FWinHTTPReqResp = std::make_unique<TZORiWinINetReqResp>();
    else
        novo->FWinHTTPReqResp = std::make_unique<TZORiWinHTTPReqResp>();
    return novo;
}

void TDFeHttpWinHttp::ConfigConnection() {
    TDFeSSLHttpClass::ConfigConnection();
    TZORiWinReqResp& rr = *FWinHTTPReqResp;
    TDFeSSL& ssl = DFeSSL();
    rr.Clear();
    rr.Proxy() = ssl.Proxy();
    rr.SetURL(URL());
    rr.SetMethod(Method());
    rr.MimeType = MimeType();
    rr.SOAPAction = SoapAction();
    for (const std::string& linha : HeaderReq()) rr.HeaderReq().push_back(linha);
    // Assigned in both cases, so a certificate from an earlier transfer is dropped once
    // UseCertificateHTTP is off.
    rr.CertContext = ssl.UseCertificateHTTP() ? FCertContext.Obter(ssl) : nullptr;
    rr.SSLType = ssl.SSLType();
    rr.TimeOut = ssl.TimeOut();
    if (!DataReq().empty()) rr.Data = DataReq();
}

std::string TDFeHttpWinHttp::GetLastErrorDesc() {
    return FWinHTTPReqResp->GetWinInetError(static_cast<std::uint32_t>(InternalErrorCode()));
}

void TDFeHttpWinHttp::Execute() {
    TZORiWinReqResp& rr = *FWinHTTPReqResp;
    const auto copiarCodigos = [&] {
        SetHTTPResultCode(rr.HttpResultCode());
        SetInternalErrorCode(rr.InternalErrorCode());
        SetNadaDoPedidoSaiu(rr.NadaDoPedidoSaiu());
    };
    try {
        TDFeSSLHttpClass::Execute();
        rr.Execute(DataResp());
        HeaderResp() = rr.HeaderResp();
    } catch (...) {
        copiarCodigos();
        throw;
    }
    copiarCodigos();
}

void TDFeHttpWinHttp::Abortar() { FWinHTTPReqResp->Abortar(); }

}  // namespace zori
