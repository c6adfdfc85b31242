/*
 * Carries one request from assembly to checked reply and leaves the transfer itself to derived
 * classes. Enviar fills the request fields and calls HTTPMethod, which records method and address
 * and runs the virtual Execute; body and codes come back through members, so one object handles
 * one request at a time. Execute here merely resets those members, so a plain instance yields an
 * empty body, or an exception when the return code is validated, since 0 lies outside 200..202.
 */
#include "security/DFeSSLHttpClass.h"

#include "platform/ZORiDFeException.h"

namespace zori {

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL& ADFeSSL) : FpDFeSSL(ADFeSSL) { Clear(); }

TDFeSSLHttpClass::~TDFeSSLHttpClass() = default;

std::unique_ptr<TDFeSSLHttpClass> TDFeSSLHttpClass::NovaInstancia() const {
    return std::make_unique<TDFeSSLHttpClass>(FpDFeSSL);
}

// Leaves the request fields alone, because Execute runs this after the caller has filled them.
void TDFeSSLHttpClass::ConfigConnection() {
    FDataResp.clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
    FNadaDoPedidoSaiu = false;
}

std::string TDFeSSLHttpClass::GetLastErrorDesc() { return {}; }

void TDFeSSLHttpClass::Execute() { ConfigConnection(); }

void TDFeSSLHttpClass::Abortar() {}

void TDFeSSLHttpClass::Clear() {
    FDataReq.clear();
    FDataResp.clear();
    FHeaderReq.clear();
    FHeaderResp.clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
    FNadaDoPedidoSaiu = false;
    FURL.clear();
    FMethod.clear();
    FSoapAction.clear();
    FMimeType.clear();
}

void TDFeSSLHttpClass::AddHeaderReq(std::string_view Name, std::string_view Value) {
    std::string linha(Name);
    linha += ": ";
    linha += Value;
    FHeaderReq.push_back(std::move(linha));
}

void TDFeSSLHttpClass::HTTPMethod(std::string_view AMethod, std::string_view AURL) {
    FMethod = AMethod;
    FURL = AURL;
    Execute();
}

std::string TDFeSSLHttpClass::Enviar(const std::string& ConteudoXML, std::string_view AURL,
                                     std::string_view ASoapAction, std::string_view AMimeType,
                                     std::string_view AAuthorizationHeader, bool AValidateReturnCode) {
    FDataReq.clear();
    const bool temCorpo = !ConteudoXML.empty();
    if (temCorpo) FDataReq = ConteudoXML;
    // Lines added with AddHeaderReq before Enviar are dropped here; to send extra ones, fill
    // HeaderReq and call HTTPMethod directly.
    FHeaderReq.clear();
    if (!AAuthorizationHeader.empty()) AddHeaderReq("Authorization", AAuthorizationHeader);
    FSoapAction = ASoapAction;
    FMimeType = AMimeType;

    std::string resposta;
    bool falhou = false;
    try {
        HTTPMethod(temCorpo ? "POST" : "GET", AURL);
        resposta = FDataResp;
        // Checked only when asked: 202 passes, while 204 or a redirect such as 302 counts as a
        // failure.
        falhou = AValidateReturnCode && (FpHTTPResultCode < 200 || FpHTTPResultCode > 202);
    } catch (const std::exception&) {
        // The sender's codes and error description carry the cause.
        resposta = FDataResp;
        falhou = true;
    }
    if (falhou) {
        std::string texto = "Erro Interno: " + std::to_string(FpInternalErrorCode) +
                            "\r\nErro HTTP: " + std::to_string(FpHTTPResultCode) + "\r\nURL: " + FURL;
        texto += "\r\n" + GetLastErrorDesc();
        texto += "\r\n" + resposta;
        throw EZORiDFeException(texto);
    }
    return resposta;
}

}  // namespace zori
