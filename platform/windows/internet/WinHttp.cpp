/*
 * Implements the WinHTTP calls on the session, connection and request objects that the WinINet
 * calls also use. Each open call fills an object, ties it to its parent and registers it; later
 * calls look it up by handle and end in Resultado with the error code. A request goes through
 * open, send, optional writes, receive, then query and read: its body gathers in CorpoPendente,
 * and Enviar runs once TamanhoAnunciado is reached. The user's proxy text is separate state under
 * gProxyLock, which opening a session does not consult.
 */
#include "platform/windows/internet/WinHttp.h"

#include "platform/windows/internet/InternetOptions.h"
#include "platform/windows/internet/WideText.h"

#include <algorithm>
#include <mutex>

namespace zori::winhttp {

using namespace winnet;

namespace {

std::mutex gProxyLock;
std::string gProxyDoUsuario;

// Callers return at once on an empty result without setting a code, so they rely on BuscarHandle
// to have recorded it. Those using BuscarObjeto report ERROR_INVALID_HANDLE themselves.
template <class T>
std::shared_ptr<T> Objeto(HINTERNET h) {
    return BuscarHandle<T>(h);
}

BOOL Falha(DWORD codigo) { return Resultado(codigo); }

// Sends the request once the whole announced body is there.
BOOL EnviarSeCompleto(TRequisicaoInternet& req) {
    // Missing bytes are not an error: with 10 announced and 4 held the call succeeds and nothing
    // is sent yet. With nothing announced, the empty body goes out at once.
    if (req.CorpoPendente.size() < req.TamanhoAnunciado) return Resultado(0);
    // Cleared before Enviar, whatever its outcome, so further writes are refused and
    // WinHttpReceiveResponse is let through.
    req.EnvioAnunciado = false;
    return Resultado(req.Enviar(std::move(req.CorpoPendente)));
}

}  // namespace

HINTERNET WinHttpOpen(LPCWSTR pszAgentW, DWORD dwAccessType, LPCWSTR pszProxyW, LPCWSTR pszProxyBypassW,
                      DWORD dwFlags) {
    if (dwFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);  // asynchronous use is not offered
        return nullptr;
    }
    auto sessao = std::make_shared<TSessaoInternet>();
    sessao->Agente = Utf16ToUtf8(TextoLargo(pszAgentW));
    // With any other access type the proxy and bypass arguments are ignored.
    if (dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY) {
        sessao->Proxy = ProxySemEsquema(Utf16ToUtf8(TextoLargo(pszProxyW)));
        sessao->ProxyExcecoes = ListaDeExcecoes(Utf16ToUtf8(TextoLargo(pszProxyBypassW)));
        // A named proxy without a text is refused, rather than opened as a session with no proxy.
        if (sessao->Proxy.empty()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    // WinHTTP has a separate call for the reply, WinHttpReceiveResponse, so the send does not wait
    // for it; InternetOpenW sets the opposite.
    sessao->EnvioAguardaResposta = false;
    SetLastError(0);
    return RegistrarHandle(std::move(sessao));
}

// Only records the server and port, so an unreachable host does not show here.
HINTERNET WinHttpConnect(HINTERNET hSession, LPCWSTR pswzServerName, INTERNET_PORT nServerPort, DWORD) {
    auto sessao = Objeto<TSessaoInternet>(hSession);
    if (!sessao) return nullptr;
    auto conexao = std::make_shared<TConexaoInternet>();
    conexao->Sessao = sessao;
    conexao->Servidor = Utf16ToUtf8(TextoLargo(pswzServerName));
    conexao->Porta = nServerPort;
    if (conexao->Servidor.empty()) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    SetLastError(0);
    return RegistrarHandle(std::move(conexao));
}

HINTERNET WinHttpOpenRequest(HINTERNET hConnect, LPCWSTR pwszVerb, LPCWSTR pwszObjectName, LPCWSTR pwszVersion,
                             LPCWSTR pwszReferrer, LPCWSTR* ppwszAcceptTypes, DWORD dwFlags) {
    auto conexao = Objeto<TConexaoInternet>(hConnect);
    if (!conexao) return nullptr;
    if (pwszVersion != nullptr || pwszReferrer != nullptr || ppwszAcceptTypes != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto req = std::make_shared<TRequisicaoInternet>();
    req->Conexao = conexao;
    // Only a null pointer gets the default verb or path; an empty text stays empty.
    req->Metodo = pwszVerb ? Utf16ToUtf8(TextoLargo(pwszVerb)) : "GET";
    req->Caminho = pwszObjectName ? Utf16ToUtf8(TextoLargo(pwszObjectName)) : "/";
    req->Segura = (dwFlags & WINHTTP_FLAG_SECURE) != 0;
    SetLastError(0);
    return RegistrarHandle(std::move(req));
}

BOOL WinHttpSetTimeouts(HINTERNET hInternet, int nResolveTimeout, int nConnectTimeout, int nSendTimeout,
                        int nReceiveTimeout) {
    auto sessao = Objeto<TSessaoInternet>(hInternet);
    if (!sessao) return FALSE;
    // All four values are checked before the first is stored, so a rejected call such as (0,
    // 60000, 30000, -2) leaves the earlier timeouts as they were. -1 passes and is stored as it
    // is.
    if (nResolveTimeout < -1 || nConnectTimeout < -1 || nSendTimeout < -1 || nReceiveTimeout < -1)
        return Falha(ERROR_INVALID_PARAMETER);
    sessao->TempoResolucaoMs = nResolveTimeout;
    sessao->TempoConexaoMs = nConnectTimeout;
    sessao->TempoEnvioMs = nSendTimeout;
    sessao->TempoRecepcaoMs = nReceiveTimeout;
    return Resultado(0);
}

BOOL WinHttpSetOption(HINTERNET hInternet, DWORD dwOption, const void* lpBuffer, DWORD dwBufferLength) {
    const std::shared_ptr<TObjetoInternet> objeto = BuscarObjeto(hInternet);
    if (!objeto) return Falha(ERROR_INVALID_HANDLE);
    // At most one of the two casts succeeds, and neither does for a connection. This lets each
    // option tell a handle of the wrong type from an invalid one.
    auto* sessao = dynamic_cast<TSessaoInternet*>(objeto.get());
    auto* req = dynamic_cast<TRequisicaoInternet*>(objeto.get());
    DWORD valor = 0;
    switch (dwOption) {
        case WINHTTP_OPTION_SECURE_PROTOCOLS:
            if (!sessao) return Falha(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
            if (!LerDWORD(lpBuffer, dwBufferLength, valor)) return Falha(ERROR_INSUFFICIENT_BUFFER);
            sessao->Protocolos = ProtocolosDaMascara(valor);
            return Resultado(0);
        case WINHTTP_OPTION_SECURITY_FLAGS:
            if (!req) return Falha(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
            if (!LerDWORD(lpBuffer, dwBufferLength, valor)) return Falha(ERROR_INSUFFICIENT_BUFFER);
            // Replaces the whole set; to add one flag, query the current value and combine them
            // first.
            req->FlagsSeguranca = valor;
            return Resultado(0);
        case WINHTTP_OPTION_CLIENT_CERT_CONTEXT:
            if (!req) return Falha(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
            // The context must already be owned by a shared_ptr, or shared_from_this throws
            // std::bad_weak_ptr. A null buffer removes the certificate; the length is not looked
            // at.
            req->Certificado =
                lpBuffer ? static_cast<const http::TCertContext*>(lpBuffer)->shared_from_this() : nullptr;
            return Resultado(0);
        case WINHTTP_OPTION_PROXY_USERNAME:
            if (!req) return Falha(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
            req->ProxyUsuario = LerTexto(lpBuffer, dwBufferLength);
            return Resultado(0);
        case WINHTTP_OPTION_PROXY_PASSWORD:
            if (!req) return Falha(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
            req->ProxySenha = LerTexto(lpBuffer, dwBufferLength);
            return Resultado(0);
        default: return Falha(ERROR_INTERNET_INVALID_OPTION);
    }
}

BOOL WinHttpQueryOption(HINTERNET hInternet, DWORD dwOption, void* lpBuffer, DWORD* lpdwBufferLength) {
    const std::shared_ptr<TObjetoInternet> objeto = BuscarObjeto(hInternet);
    if (!objeto) return Falha(ERROR_INVALID_HANDLE);
    // The option is judged before the handle's type, so another option on a session handle gives
    // ERROR_INTERNET_INVALID_OPTION.
    if (dwOption != WINHTTP_OPTION_SECURITY_FLAGS) return Falha(ERROR_INTERNET_INVALID_OPTION);
    auto* req = dynamic_cast<TRequisicaoInternet*>(objeto.get());
    if (!req) return Falha(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    if (!EscreverDWORD(lpBuffer, lpdwBufferLength, req->FlagsSeguranca)) return Falha(ERROR_INSUFFICIENT_BUFFER);
    return Resultado(0);
}

BOOL WinHttpSendRequest(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, const void* lpOptional,
                        DWORD dwOptionalLength, DWORD dwTotalLength, std::uintptr_t) {
    auto req = Objeto<TRequisicaoInternet>(hRequest);
    if (!req) return FALSE;
    DWORD erro = 0;
    // Headers come first, so a refused block returns before the pending body and the announced
    // size are touched.
    if (lpszHeaders != nullptr &&
        !req->AdicionarCabecalhos(Utf16ToUtf8(TextoLargo(lpszHeaders, dwHeadersLength)),
                                  TRequisicaoInternet::ADDREQ_FLAG_ADD | TRequisicaoInternet::ADDREQ_FLAG_REPLACE,
                                  erro))
        return Falha(erro);
    req->CorpoPendente.clear();
    if (lpOptional != nullptr) req->CorpoPendente.assign(static_cast<const char*>(lpOptional), dwOptionalLength);
    // A total below the optional data is raised to its size: 100 optional bytes with total 0 go
    // out now, while 10 with total 50 wait for 40 more. The subtraction in WinHttpWriteData needs
    // this, as it would wrap if more were held than announced.
    req->TamanhoAnunciado = std::max<std::size_t>(dwTotalLength, req->CorpoPendente.size());
    req->EnvioAnunciado = true;
    return EnviarSeCompleto(*req);
}

BOOL WinHttpWriteData(HINTERNET hRequest, const void* lpBuffer, DWORD dwNumberOfBytesToWrite,
                      DWORD* lpdwNumberOfBytesWritten) {
    auto req = Objeto<TRequisicaoInternet>(hRequest);
    if (!req) return FALSE;
    // True only between a send call and the arrival of its last body byte, so a write without a
    // send, or after the body is complete, is refused.
    if (!req->EnvioAnunciado) return Falha(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    const std::size_t cabe = req->TamanhoAnunciado - req->CorpoPendente.size();
    // Bytes beyond the announced total are not taken: with 50 announced, 30 held and 40 given, 20
    // are appended and reported.
    const std::size_t n = std::min<std::size_t>(cabe, dwNumberOfBytesToWrite);
    req->CorpoPendente.append(static_cast<const char*>(lpBuffer), n);
    // Reported before the send, so the count is set even when the last write returns the error of
    // the request itself.
    if (lpdwNumberOfBytesWritten) *lpdwNumberOfBytesWritten = static_cast<DWORD>(n);
    return EnviarSeCompleto(*req);
}

BOOL WinHttpReceiveResponse(HINTERNET hRequest, void*) {
    auto req = Objeto<TRequisicaoInternet>(hRequest);
    if (!req) return FALSE;
    // The announced body is still incomplete, so the request has not gone out and there is no
    // reply to wait for.
    if (req->EnvioAnunciado) return Falha(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    return Resultado(req->ReceberCabecalho());
}

BOOL WinHttpQueryHeaders(HINTERNET hRequest, DWORD dwInfoLevel, LPCWSTR, void* lpBuffer, DWORD* lpdwBufferLength,
                         DWORD*) {
    auto req = Objeto<TRequisicaoInternet>(hRequest);
    if (!req) return FALSE;
    return Resultado(ConsultarResposta(*req, dwInfoLevel, lpBuffer, lpdwBufferLength));
}

BOOL WinHttpReadData(HINTERNET hRequest, void* lpBuffer, DWORD dwNumberOfBytesToRead, DWORD* lpdwNumberOfBytesRead) {
    // Zeroed before the handle lookup, so a failed call does not leave an old count behind.
    if (lpdwNumberOfBytesRead) *lpdwNumberOfBytesRead = 0;
    auto req = Objeto<TRequisicaoInternet>(hRequest);
    if (!req) return FALSE;
    return Resultado(LerCorpoResposta(*req, lpBuffer, dwNumberOfBytesToRead, lpdwNumberOfBytesRead));
}

BOOL WinHttpCloseHandle(HINTERNET hInternet) {
    return FecharHandle(hInternet) ? Resultado(0) : Falha(ERROR_INVALID_HANDLE);
}

// Resets the whole structure and fills in just the proxy, so auto-detection is off and the other
// texts are empty.
BOOL WinHttpGetIEProxyConfigForCurrentUser(WINHTTP_CURRENT_USER_IE_PROXY_CONFIG* pProxyConfig) {
    if (pProxyConfig == nullptr) return Falha(ERROR_INVALID_PARAMETER);
    std::lock_guard guard(gProxyLock);
    *pProxyConfig = {};
    pProxyConfig->lpszProxy = Utf8ToUtf16(gProxyDoUsuario);
    return Resultado(0);
}

// Copies the text, so the caller's view need not outlive the call. Sessions already open are not
// changed.
void DefinirProxyDoUsuario(std::string_view Proxy) {
    std::lock_guard guard(gProxyLock);
    gProxyDoUsuario = Proxy;
}

}  // namespace zori::winhttp
