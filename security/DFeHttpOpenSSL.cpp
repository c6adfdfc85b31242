/*
 * Sends the facade's requests through one HTTP client object that is refilled for each transfer.
 * ConfigConnection resets the client and copies proxy, headers, certificate, TLS versions, time
 * limits and body into it; Execute then runs the transfer and hands codes, body and headers back
 * to the base class. The configuration must come before the transfer, since the client's own call
 * receives only the method and the URL. Failures leave as EZORiDFeException, with the codes
 * already copied so that callers can still read them.
 */
#include "security/DFeHttpOpenSSL.h"

#include "platform/ZORiDFeException.h"
#include "platform/crypto/CertContext.h"
#include "security/DFeSSL.h"
#include "security/DFeSSLCryptClass.h"

#include <array>
#include <utility>

namespace zori {
namespace {

constexpr const char* kUserAgent = "Synapse OpenSSL ZORi/1.0";

// A zero mask is a real answer for SSL 2 and 3, not a missing entry: ProtocolosDoSSLType returns
// it as found.
constexpr std::array<std::pair<TSSLType, unsigned>, 8> kProtocolos{{
    {TSSLType::LT_all, http::tlsV1_0 | http::tlsV1_1 | http::tlsV1_2 | http::tlsV1_3},
    {TSSLType::LT_SSLv2, 0},
    {TSSLType::LT_SSLv3, 0},
    {TSSLType::LT_TLSv1, http::tlsV1_0},
    {TSSLType::LT_TLSv1_1, http::tlsV1_1},
    {TSSLType::LT_TLSv1_2, http::tlsV1_2},
    {TSSLType::LT_TLSv1_3, http::tlsV1_3},
    {TSSLType::LT_SSHv2, http::tlsV1_0 | http::tlsV1_1 | http::tlsV1_2 | http::tlsV1_3},
}};

// The protocol method each choice needs from the library.
constexpr std::array<std::pair<TSSLType, const char*>, 5> kMetodos{{
    {TSSLType::LT_SSLv2, "SSLv2_method"},
    {TSSLType::LT_SSLv3, "SSLv3_method"},
    {TSSLType::LT_TLSv1, "TLSv1_method"},
    {TSSLType::LT_TLSv1_1, "TLSv1_1_method"},
    {TSSLType::LT_TLSv1_2, "TLSv1_2_method"},
}};

}  // namespace

unsigned ProtocolosDoSSLType(TSSLType SSLType) {
    for (const auto& [tipo, protocolos] : kProtocolos)
        if (tipo == SSLType) return protocolos;
    // Reached only by a value the table does not list.
    return http::kProtocolosPadrao;
}

TDFeHttpOpenSSL::TDFeHttpOpenSSL(TDFeSSL& ADFeSSL) : TDFeSSLHttpClass(ADFeSSL) {}

TDFeHttpOpenSSL::~TDFeHttpOpenSSL() = default;

std::unique_ptr<TDFeSSLHttpClass> TDFeHttpOpenSSL::NovaInstancia() const {
    return std::make_unique<TDFeHttpOpenSSL>(DFeSSL());
}

void TDFeHttpOpenSSL::DoException(const std::string& AMessage) {
    FLastErrorMsg = AMessage;
    throw EZORiDFeException(AMessage);
}

// Looks for a fixed-version method first; a choice absent from kMetodos needs the general one.
// LT_TLSv1_2 asks for TLSv1_2_method, while LT_all and LT_TLSv1_3 leave exigido null and accept
// TLS_method, or SSLv23_method when NovaQue100 is false.
void TDFeHttpOpenSSL::CheckSSLType(TSSLType AValue) {
    const http::TOpenSSLBinding& openssl = *FHTTP.Sock().SSL().Binding;
    bool oferece = false;
    const char* exigido = nullptr;
    for (const auto& [tipo, metodo] : kMetodos)
        if (tipo == AValue) exigido = metodo;
    if (exigido != nullptr)
        oferece = openssl.OfereceMetodo(exigido);
    else
        oferece =
            openssl.OfereceMetodo("TLS_method") || (!openssl.NovaQue100() && openssl.OfereceMetodo("SSLv23_method"));
    if (!oferece) DoException(openssl.Versao() + ", não suporta " + std::string(EnumName(AValue)));
}

void TDFeHttpOpenSSL::ConfigConnection() {
    TDFeSSLHttpClass::ConfigConnection();
    TDFeSSL& ssl = DFeSSL();
    FHTTP.Clear();
    FLastErrorMsg.clear();
    FHTTP.Proxy = ssl.Proxy();
    FHTTP.MimeType = MimeType();
    FHTTP.UserAgent = kUserAgent;
    FHTTP.Protocol = "1.1";
    if (!SoapAction().empty()) FHTTP.Headers.push_back("SOAPAction: \"" + SoapAction() + "\"");
    for (const std::string& linha : HeaderReq()) FHTTP.Headers.push_back(linha);

    http::TSSLOpenSSL& tls = FHTTP.Sock().SSL();
    tls.Certificado.reset();
    tls.CertificadoIlegivel = false;
    if (ssl.UseCertificateHTTP() && !ssl.SSLCryptClass().GetCertPFXData().empty()) {
        std::string motivo;
        tls.Certificado = ssl.CertContextCertificado(motivo);
        // A certificate that does not open, or has no private key as after a public-only load,
        // does not raise here; the flag hands that on to the TLS layer.
        tls.CertificadoIlegivel = !tls.Certificado || tls.Certificado->Chave() == nullptr;
    }
    CheckSSLType(ssl.SSLType());
    tls.Protocolos = ProtocolosDoSSLType(ssl.SSLType());

    const int tempo = ssl.TimeOut();
    FHTTP.Timeout = tempo;
    http::TBlockSocket& sock = FHTTP.Sock();
    sock.SetTimeout(tempo);
    sock.ConnectionTimeout = tempo;
    sock.NonblockSendTimeout = tempo;
    sock.SocksTimeout = tempo;
    sock.HTTPTunnelTimeout = tempo;
    sock.InterPacketTimeout = false;

    if (!DataReq().empty()) FHTTP.Document = DataReq();
    FHTTP.AddPortNumberToHost = false;
}

std::string TDFeHttpOpenSSL::GetLastErrorDesc() {
    std::string descricao = FHTTP.Sock().LastErrorDesc();
    return descricao.empty() ? FLastErrorMsg : descricao;
}

void TDFeHttpOpenSSL::Execute() {
    // Runs on both paths, so the codes describe this transfer even when the exception goes on to
    // the caller.
    const auto copiarCodigos = [this] {
        SetHTTPResultCode(FHTTP.ResultCode());
        SetInternalErrorCode(FHTTP.Sock().LastError());
        SetNadaDoPedidoSaiu(FHTTP.NadaDoPedidoSaiu());
    };
    try {
        TDFeSSLHttpClass::Execute();
        // The description is read while the text is being built, before DoException stores it, so
        // the message does not contain itself.
        if (!FHTTP.HTTPMethod(Method(), URL()))
            DoException("Erro Interno: " + std::to_string(FHTTP.Sock().LastError()) + "\r\nErro HTTP: " +
                        std::to_string(FHTTP.ResultCode()) + "\r\nURL: " + URL() + "\r\n" + GetLastErrorDesc());
    } catch (...) {
        copiarCodigos();
        throw;
    }
    copiarCodigos();
    DataResp() = FHTTP.Document;
    HeaderResp() = FHTTP.Headers;
}

void TDFeHttpOpenSSL::Abortar() { FHTTP.Sock().CloseSocket(); }

}  // namespace zori
