/*
 * Carries an HTTP exchange through WinHTTP as a series of steps that the base class declares. A
 * step first runs the base version, stops if that refuses, and only then calls the platform. The
 * session handle is needed to open the connection, and the connection to open the request; each is
 * handed to the base as soon as it exists. Timeouts and TLS protocols are set on the session,
 * while the client certificate, certificate checks and proxy credentials are set on the request,
 * so those steps need that handle open. A failed platform call ends in UpdateResultCodes and a
 * false or -1 answer.
 */
#include "security/ZORiWinHTTPReqResp.h"

#include "platform/StrUtils.h"
#include "platform/windows/internet/WideText.h"
#include "platform/windows/internet/WinHttp.h"

#include <array>
#include <utility>
#include <vector>

namespace zori {

using namespace winhttp;
using winnet::Utf8ToUtf16;

namespace {

constexpr const char16_t* kAgente = u"WinHTTP ZORi/1.0";

// LT_all is the sum of the five oldest entries: 0x8 + 0x20 + 0x80 + 0x200 + 0x800 = 0xAA8. The
// 0x2000 of LT_TLSv1_3 is not part of it, so that protocol is offered only when chosen by name.
constexpr std::array<std::pair<TSSLType, DWORD>, 8> kMascaras{{
    {TSSLType::LT_SSLv2, 0x8},
    {TSSLType::LT_SSLv3, 0x20},
    {TSSLType::LT_TLSv1, 0x80},
    {TSSLType::LT_TLSv1_1, 0x200},
    {TSSLType::LT_TLSv1_2, 0x800},
    {TSSLType::LT_TLSv1_3, 0x2000},
    {TSSLType::LT_all, 0xAA8},
    {TSSLType::LT_SSHv2, 0xAA8},
}};

// What the certificate checks waive when verification is switched off explicitly.
constexpr DWORD kRelaxarCertificado =
    winnet::SECURITY_FLAG_IGNORE_UNKNOWN_CA | winnet::SECURITY_FLAG_IGNORE_WRONG_USAGE |
    winnet::SECURITY_FLAG_IGNORE_CERT_CN_INVALID | winnet::SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;

}  // namespace

std::uint32_t MascaraProtocolosWinHttp(TSSLType SSLType) {
    for (const auto& [tipo, mascara] : kMascaras)
        if (tipo == SSLType) return mascara;
    // A choice absent from the table gets the same mask as LT_all.
    return 0xAA8;
}

// Abortar runs here, while this class's overrides are still in force; once the base destructor is
// running, a virtual call such as FecharHandle no longer reaches them.
TZORiWinHTTPReqResp::~TZORiWinHTTPReqResp() { Abortar(); }

// Serves the steps that answer bool; ReadData answers a length and so calls UpdateResultCodes
// itself.
bool TZORiWinHTTPReqResp::FalhaDaPlataforma() {
    UpdateResultCodes();
    return false;
}

// Answers 0 both when no request is open and when the status cannot be read, so 0 means "no HTTP
// status", not a reply from the server.
int TZORiWinHTTPReqResp::GetLastHttpResultCode() {
    HINTERNET req = Request();
    if (req == nullptr) return 0;
    DWORD codigo = 0, tamanho = sizeof codigo;
    // The number flag makes the platform write the status as a DWORD into codigo instead of as
    // text.
    if (!WinHttpQueryHeaders(req, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, nullptr, &codigo, &tamanho,
                             nullptr))
        return 0;
    return static_cast<int>(codigo);
}

bool TZORiWinHTTPReqResp::InternalOpenSession() {
    if (!TZORiWinReqResp::InternalOpenSession()) return false;
    HINTERNET sessao = nullptr;
    if (!ProxyHost().empty()) {
        // A configured proxy is named explicitly and bypassed for localhost; without one, the
        // machine's default WinHTTP proxy setting applies.
        const std::u16string proxy = Utf8ToUtf16(ProxyHostAndPort());
        sessao = WinHttpOpen(kAgente, WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(), u"localhost", 0);
    } else {
        sessao = WinHttpOpen(kAgente, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, nullptr, nullptr, 0);
    }
    if (sessao == nullptr) return FalhaDaPlataforma();
    SetSession(sessao);
    return true;
}

bool TZORiWinHTTPReqResp::InternalOpenConnection() {
    if (!TZORiWinReqResp::InternalOpenConnection()) return false;
    const std::u16string host = Utf8ToUtf16(Host());
    HINTERNET conexao = WinHttpConnect(Session(), host.c_str(), PortNumber(), 0);
    if (conexao == nullptr) return FalhaDaPlataforma();
    SetConnection(conexao);
    return true;
}

bool TZORiWinHTTPReqResp::InternalOpenRequest() {
    if (!TZORiWinReqResp::InternalOpenRequest()) return false;
    const std::u16string metodo = Utf8ToUtf16(Method()), uri = Utf8ToUtf16(URI());
    HINTERNET req = WinHttpOpenRequest(Connection(), metodo.c_str(), uri.c_str(), nullptr, nullptr, nullptr,
                                       UseSSL() ? WINHTTP_FLAG_SECURE : 0);
    if (req == nullptr) return FalhaDaPlataforma();
    SetRequest(req);
    return true;
}

bool TZORiWinHTTPReqResp::SendData(const std::string& AData) {
    if (!TZORiWinReqResp::SendData(AData)) return false;
    const std::u16string cabecalho = Utf8ToUtf16(HeaderReqText());
    // Only the headers go out here, but the total length already announces the body: for 500 bytes
    // of AData the call declares 500 and the write below must supply them. The header length
    // counts UTF-16 units, not bytes.
    if (!WinHttpSendRequest(Request(), cabecalho.c_str(), static_cast<DWORD>(cabecalho.size()), nullptr, 0,
                            static_cast<DWORD>(AData.size()), 0))
        return FalhaDaPlataforma();
    // Checked between headers and body, so that an abort can take effect before any body byte is
    // written.
    CheckNotAborted();
    if (!AData.empty()) {
        DWORD escritos = 0;
        if (!WinHttpWriteData(Request(), AData.data(), static_cast<DWORD>(AData.size()), &escritos))
            return FalhaDaPlataforma();
    }
    return true;
}

bool TZORiWinHTTPReqResp::ReceiveResponse() {
    if (!TZORiWinReqResp::ReceiveResponse()) return false;
    if (!WinHttpReceiveResponse(Request(), nullptr)) return FalhaDaPlataforma();
    DWORD tamanho = 0;
    // Called without a buffer, this query is expected to fail with ERROR_INSUFFICIENT_BUFFER and
    // leave the needed size, in bytes, in tamanho.
    if (WinHttpQueryHeaders(Request(), WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, nullptr, &tamanho, nullptr) ||
        winnet::GetLastError() != winnet::ERROR_INSUFFICIENT_BUFFER)
        return true;  // no header block to read: the reply goes on without one
    // Bytes become UTF-16 units, with one to spare: 242 bytes for 120 characters and a terminator
    // give 122 units. The second query then sets tamanho to 240, without the terminator, and 240 /
    // 2 restores the 120 characters.
    std::vector<char16_t> bloco(tamanho / sizeof(char16_t) + 1);
    if (!WinHttpQueryHeaders(Request(), WINHTTP_QUERY_RAW_HEADERS_CRLF, nullptr, bloco.data(), &tamanho, nullptr))
        return FalhaDaPlataforma();
    SetHeaderRespText(winnet::Utf16ToUtf8(std::u16string_view(bloco.data(), tamanho / 2)));
    return true;
}

long TZORiWinHTTPReqResp::ReadData(char* ABuffer, std::size_t BufferSize) {
    // Zero from the base means "go on"; any other answer is turned into -1, the failure value. A
    // return of 0 from this method therefore means that the platform had no more bytes to give.
    if (TZORiWinReqResp::ReadData(ABuffer, BufferSize) != 0) return -1;
    DWORD lidos = 0;
    if (!WinHttpReadData(Request(), ABuffer, static_cast<DWORD>(BufferSize), &lidos)) {
        UpdateResultCodes();
        return -1;
    }
    return static_cast<long>(lidos);
}

bool TZORiWinHTTPReqResp::SetConnectionTimeOut() {
    if (!TZORiWinReqResp::SetConnectionTimeOut()) return false;
    // The same number of milliseconds limits name resolution, connecting, sending and receiving
    // separately, so a whole exchange may last longer than TimeOut. Zero or a negative value
    // leaves the platform's defaults.
    if (TimeOut > 0 && !WinHttpSetTimeouts(Session(), TimeOut, TimeOut, TimeOut, TimeOut)) return FalhaDaPlataforma();
    return true;
}

bool TZORiWinHTTPReqResp::SetConnectionSSL() {
    if (!TZORiWinReqResp::SetConnectionSSL()) return false;
    if (!UseSSL()) return true;
    const DWORD mascara = MascaraProtocolosWinHttp(SSLType);
    if (!WinHttpSetOption(Session(), WINHTTP_OPTION_SECURE_PROTOCOLS, &mascara, sizeof mascara))
        return FalhaDaPlataforma();
    return true;
}

bool TZORiWinHTTPReqResp::SetConnectionCertificate() {
    if (!TZORiWinReqResp::SetConnectionCertificate()) return false;
    if (UseCertificate() &&
        !WinHttpSetOption(Request(), WINHTTP_OPTION_CLIENT_CERT_CONTEXT, CertContext, CERT_CONTEXT_SIZE))
        return FalhaDaPlataforma();
    return true;
}

bool TZORiWinHTTPReqResp::SetConnectionSecurityFlags() {
    if (!TZORiWinReqResp::SetConnectionSecurityFlags()) return false;
    DWORD flags = 0, tamanho = sizeof flags;
    // The current flags are read first because the option is written back as a whole; starting
    // from zero would drop any flag already set on the request.
    if (!WinHttpQueryOption(Request(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, &tamanho)) return FalhaDaPlataforma();
    // The server's certificate is checked unless the configuration says otherwise.
    if (RelaxarCertificadoServidor()) flags |= kRelaxarCertificado;
    if (!WinHttpSetOption(Request(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags)) return FalhaDaPlataforma();
    return true;
}

bool TZORiWinHTTPReqResp::SetProxyUser() {
    if (!TZORiWinReqResp::SetProxyUser()) return false;
    // Trim only decides whether there is a name; the text handed over keeps its spaces. A blank
    // name skips the password too, and a name with a blank password is set alone.
    if (Trim(ProxyUser()).empty()) return true;
    const std::u16string usuario = Utf8ToUtf16(ProxyUser());
    if (!WinHttpSetOption(Request(), WINHTTP_OPTION_PROXY_USERNAME, usuario.c_str(),
                          static_cast<DWORD>(usuario.size())))
        return FalhaDaPlataforma();
    if (Trim(ProxyPass()).empty()) return true;
    const std::u16string senha = Utf8ToUtf16(ProxyPass());
    if (!WinHttpSetOption(Request(), WINHTTP_OPTION_PROXY_PASSWORD, senha.c_str(), static_cast<DWORD>(senha.size())))
        return FalhaDaPlataforma();
    return true;
}

void TZORiWinHTTPReqResp::FecharHandle(HINTERNET Handle) { WinHttpCloseHandle(Handle); }

}  // namespace zori
