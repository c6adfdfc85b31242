/*
 * Carries the same kind of HTTP exchange through WinINet, again as base-class steps that run the
 * base version first, SetConnectionSSL excepted. Session, connection and request are opened in
 * that order, each from the handle before it. Headers are attached to the open request by
 * SetHeaderReq, so they must be in place before SendData, which passes only the body. Certificate
 * waivers enter at two points: when the request is opened and again through its security flags.
 * Failed platform calls record their codes through UpdateResultCodes.
 */
#include "security/ZORiWinINetReqResp.h"

#include "platform/StrUtils.h"
#include "platform/windows/internet/WideText.h"
#include "platform/windows/internet/WinInet.h"

#include <vector>

namespace zori {

using namespace wininet;
using winnet::Utf8ToUtf16;

namespace {

constexpr const char16_t* kAgente = u"WinINet ZORi/1.0";

// Waives one check more than the WinHTTP counterpart: revocation.
constexpr DWORD kRelaxarCertificado =
    winnet::SECURITY_FLAG_IGNORE_REVOCATION | winnet::SECURITY_FLAG_IGNORE_UNKNOWN_CA |
    winnet::SECURITY_FLAG_IGNORE_WRONG_USAGE | winnet::SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
    winnet::SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;

}  // namespace

// The name and date waivers are added at opening only when a client certificate is used and
// relaxing is configured. With relaxing alone, the request opens without them, and
// SetConnectionSecurityFlags adds them later along with the other waivers.
std::uint32_t FlagsRequisicaoWinINet(bool UseSSL, bool UseCertificate, bool RelaxarCertificado) {
    if (!UseSSL) return 3;
    DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_SECURE;
    if (UseCertificate && RelaxarCertificado)
        flags |= INTERNET_FLAG_IGNORE_CERT_CN_INVALID | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID;
    return flags;
}

// Must stay in this class: the virtual FecharHandle resolves to the WinINet version only until
// this destructor has finished.
TZORiWinINetReqResp::~TZORiWinINetReqResp() { Abortar(); }

bool TZORiWinINetReqResp::FalhaDaPlataforma() {
    UpdateResultCodes();
    return false;
}

// As in the WinHTTP class, 0 stands for "no status": either no request is open or the query
// failed.
int TZORiWinINetReqResp::GetLastHttpResultCode() {
    HINTERNET req = Request();
    if (req == nullptr) return 0;
    DWORD codigo = 0, tamanho = sizeof codigo, indice = 0;
    if (!HttpQueryInfoW(req, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &codigo, &tamanho, &indice)) return 0;
    return static_cast<int>(codigo);
}

bool TZORiWinINetReqResp::InternalOpenSession() {
    if (!TZORiWinReqResp::InternalOpenSession()) return false;
    const std::u16string proxy = Utf8ToUtf16(ProxyHostAndPort());
    // An empty ProxyHost selects the proxy settings configured in the system; otherwise the given
    // host and port are used, with no bypass list.
    HINTERNET sessao =
        InternetOpenW(kAgente, ProxyHost().empty() ? INTERNET_OPEN_TYPE_PRECONFIG : INTERNET_OPEN_TYPE_PROXY,
                      proxy.c_str(), nullptr, 0);
    if (sessao == nullptr) return FalhaDaPlataforma();
    SetSession(sessao);
    return true;
}

bool TZORiWinINetReqResp::InternalOpenConnection() {
    if (!TZORiWinReqResp::InternalOpenConnection()) return false;
    const std::u16string host = Utf8ToUtf16(Host());
    // The proxy's credentials go to the proxy only (SetProxyUser), never to the server.
    HINTERNET conexao =
        InternetConnectW(Session(), host.c_str(), PortNumber(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    if (conexao == nullptr) return FalhaDaPlataforma();
    SetConnection(conexao);
    return true;
}

bool TZORiWinINetReqResp::InternalOpenRequest() {
    if (!TZORiWinReqResp::InternalOpenRequest()) return false;
    const std::u16string metodo = Utf8ToUtf16(Method()), uri = Utf8ToUtf16(URI());
    // The waivers known at this point are fixed into the request's opening flags, so UseSSL,
    // UseCertificate and the relaxing choice must be settled before this step.
    HINTERNET req =
        HttpOpenRequestW(Connection(), metodo.c_str(), uri.c_str(), nullptr, nullptr, nullptr,
                         FlagsRequisicaoWinINet(UseSSL(), UseCertificate(), RelaxarCertificadoServidor()), 0);
    if (req == nullptr) return FalhaDaPlataforma();
    SetRequest(req);
    return true;
}

bool TZORiWinINetReqResp::SetHeaderReq() {
    if (!TZORiWinReqResp::SetHeaderReq()) return false;
    const std::u16string cabecalho = Utf8ToUtf16(HeaderReqText());
    // The block is attached to the request handle, which must already be open; its length is in
    // UTF-16 units.
    if (!HttpAddRequestHeadersW(Request(), cabecalho.c_str(), static_cast<DWORD>(cabecalho.size()),
                                HTTP_ADDREQ_FLAG_ADD))
        return FalhaDaPlataforma();
    return true;
}

bool TZORiWinINetReqResp::SendData(const std::string& AData) {
    if (!TZORiWinReqResp::SendData(AData)) return false;
    // Null headers, because SetHeaderReq has already attached them. One call sends headers and
    // body together and returns once the response headers have arrived; an empty AData sends no
    // body.
    if (!HttpSendRequestW(Request(), nullptr, 0, AData.data(), static_cast<DWORD>(AData.size())))
        return FalhaDaPlataforma();
    return true;
}

bool TZORiWinINetReqResp::ReceiveResponse() {
    if (!TZORiWinReqResp::ReceiveResponse()) return false;
    DWORD tamanho = 0, indice = 0;
    // Asks for the size only: the expected outcome is a failure with ERROR_INSUFFICIENT_BUFFER.
    // Any other outcome counts as a reply without a readable header block, and the step still
    // succeeds.
    if (HttpQueryInfoW(Request(), HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &tamanho, &indice) ||
        winnet::GetLastError() != winnet::ERROR_INSUFFICIENT_BUFFER)
        return true;
    std::vector<char16_t> bloco(tamanho / sizeof(char16_t) + 1);
    // The index is both input and output of the query, so it is put back to the first header
    // before the second call.
    indice = 0;
    const bool ok = HttpQueryInfoW(Request(), HTTP_QUERY_RAW_HEADERS_CRLF, bloco.data(), &tamanho, &indice);
    // On success tamanho holds the bytes written without the terminator, so half of it is the
    // character count: 240 bytes give 120 characters. On failure the header text is set to empty,
    // so none from an earlier reply remains.
    SetHeaderRespText(ok ? winnet::Utf16ToUtf8(std::u16string_view(bloco.data(), tamanho / 2)) : std::string());
    return ok ? true : FalhaDaPlataforma();
}

long TZORiWinINetReqResp::ReadData(char* ABuffer, std::size_t BufferSize) {
    // A nonzero answer from the base stops the read with -1. After a successful platform read, 0
    // means that the end of the reply was reached.
    if (TZORiWinReqResp::ReadData(ABuffer, BufferSize) != 0) return -1;
    DWORD lidos = 0;
    if (!InternetReadFile(Request(), ABuffer, static_cast<DWORD>(BufferSize), &lidos)) {
        UpdateResultCodes();
        return -1;
    }
    return static_cast<long>(lidos);
}

bool TZORiWinINetReqResp::SetConnectionTimeOut() {
    if (!TZORiWinReqResp::SetConnectionTimeOut()) return false;
    // Leaving here for zero or less keeps the platform defaults and also protects the cast below:
    // -1 would become 4294967295 milliseconds.
    if (TimeOut <= 0) return true;
    const DWORD tempo = static_cast<DWORD>(TimeOut);
    // WinINet takes one option per phase, so the same limit is set three times, each phase
    // counting on its own. The first refusal ends the step, with the earlier options already set.
    for (const DWORD opcao :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT})
        if (!InternetSetOptionW(Session(), opcao, &tempo, sizeof tempo)) return FalhaDaPlataforma();
    return true;
}

// WinINet takes its TLS protocols from the system: SSLType has no effect, and this step
// neither logs nor checks for an abort.
bool TZORiWinINetReqResp::SetConnectionSSL() { return true; }

bool TZORiWinINetReqResp::SetConnectionCertificate() {
    if (!TZORiWinReqResp::SetConnectionCertificate()) return false;
    // The option belongs to the request handle, so the certificate applies to this request and not
    // to the whole session.
    if (UseCertificate() &&
        !InternetSetOptionW(Request(), INTERNET_OPTION_CLIENT_CERT_CONTEXT, CertContext, CERT_CONTEXT_SIZE))
        return FalhaDaPlataforma();
    return true;
}

bool TZORiWinINetReqResp::SetConnectionSecurityFlags() {
    if (!TZORiWinReqResp::SetConnectionSecurityFlags()) return false;
    CheckNotAborted();
    DWORD flags = 0, tamanho = sizeof flags;
    // Reads the flags already on the request, including those from its opening, so that the
    // waivers are added to them rather than replacing them.
    if (!InternetQueryOptionW(Request(), INTERNET_OPTION_SECURITY_FLAGS, &flags, &tamanho)) return FalhaDaPlataforma();
    // The server's certificate is checked unless the configuration says otherwise.
    if (RelaxarCertificadoServidor()) flags |= kRelaxarCertificado;
    if (!InternetSetOptionW(Request(), INTERNET_OPTION_SECURITY_FLAGS, &flags, sizeof flags))
        return FalhaDaPlataforma();
    return true;
}

bool TZORiWinINetReqResp::SetProxyUser() {
    if (!TZORiWinReqResp::SetProxyUser()) return false;
    // A blank name means no proxy login, whatever the password holds. Blankness is judged on the
    // trimmed text, but the untrimmed text is sent.
    if (Trim(ProxyUser()).empty()) return true;
    const std::u16string usuario = Utf8ToUtf16(ProxyUser());
    if (!InternetSetOptionW(Request(), INTERNET_OPTION_PROXY_USERNAME, usuario.c_str(),
                            static_cast<DWORD>(usuario.size())))
        return FalhaDaPlataforma();
    if (Trim(ProxyPass()).empty()) return true;
    const std::u16string senha = Utf8ToUtf16(ProxyPass());
    if (!InternetSetOptionW(Request(), INTERNET_OPTION_PROXY_PASSWORD, senha.c_str(), static_cast<DWORD>(senha.size())))
        return FalhaDaPlataforma();
    return true;
}

// Session, connection and request handles all come from WinINet here, and they must be closed by
// its own function rather than by the WinHTTP one.
void TZORiWinINetReqResp::FecharHandle(HINTERNET Handle) { InternetCloseHandle(Handle); }

}  // namespace zori
