/*
 * Implements the WinINet calls over the same objects as the WinHTTP calls. Handles are opened in
 * the order session, connection, request, each from the one before; later calls find the object by
 * handle and end in Resultado, which takes the error code, 0 for success. HttpSendRequestW gets
 * the whole body in one piece, with no separate write or receive step, after which status, headers
 * and body are read from the request. Timeouts belong to the session; security flags, certificate
 * and proxy credentials belong to the request.
 */
#include "platform/windows/internet/WinInet.h"

#include "platform/windows/internet/InternetOptions.h"
#include "platform/windows/internet/WideText.h"

namespace zori::wininet {

using namespace winnet;

HINTERNET InternetOpenW(LPCWSTR lpszAgent, DWORD dwAccessType, LPCWSTR lpszProxy, LPCWSTR lpszProxyBypass,
                        DWORD dwFlags) {
    if (dwFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);  // asynchronous and offline use are not offered
        return nullptr;
    }
    auto sessao = std::make_shared<TSessaoInternet>();
    sessao->Agente = Utf16ToUtf8(TextoLargo(lpszAgent));
    // The proxy and bypass texts count only for this access type; with
    // INTERNET_OPEN_TYPE_PRECONFIG they are ignored. A proxy that comes out empty is refused, so
    // the caller does not get a session that silently lacks it.
    if (dwAccessType == INTERNET_OPEN_TYPE_PROXY) {
        sessao->Proxy = ProxySemEsquema(Utf16ToUtf8(TextoLargo(lpszProxy)));
        sessao->ProxyExcecoes = ListaDeExcecoes(Utf16ToUtf8(TextoLargo(lpszProxyBypass)));
        if (sessao->Proxy.empty()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
    }
    // WinINet has no call of its own for receiving the reply, so the send has to wait for it;
    // WinHttpOpen clears this.
    sessao->EnvioAguardaResposta = true;
    SetLastError(0);
    return RegistrarHandle(std::move(sessao));
}

HINTERNET InternetConnectW(HINTERNET hInternet, LPCWSTR lpszServerName, INTERNET_PORT nServerPort, LPCWSTR lpszUserName,
                           LPCWSTR lpszPassword, DWORD dwService, DWORD, std::uintptr_t) {
    auto sessao = BuscarHandle<TSessaoInternet>(hInternet);
    if (!sessao) return nullptr;
    // Only HTTP connections exist here. The handle is looked up first, so a bad handle is reported
    // before a bad service.
    if (dwService != INTERNET_SERVICE_HTTP) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto conexao = std::make_shared<TConexaoInternet>();
    conexao->Sessao = sessao;
    conexao->Servidor = Utf16ToUtf8(TextoLargo(lpszServerName));
    conexao->Porta = nServerPort;
    // TextoLargo turns a null user name or password into an empty text, so neither needs a check
    // here.
    conexao->Usuario = Utf16ToUtf8(TextoLargo(lpszUserName));
    conexao->Senha = Utf16ToUtf8(TextoLargo(lpszPassword));
    if (conexao->Servidor.empty()) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    SetLastError(0);
    return RegistrarHandle(std::move(conexao));
}

HINTERNET HttpOpenRequestW(HINTERNET hConnect, LPCWSTR lpszVerb, LPCWSTR lpszObjectName, LPCWSTR lpszVersion,
                           LPCWSTR lpszReferrer, LPCWSTR* lplpszAcceptTypes, DWORD dwFlags, std::uintptr_t) {
    auto conexao = BuscarHandle<TConexaoInternet>(hConnect);
    if (!conexao) return nullptr;
    // Refused rather than ignored, so a caller does not believe a version, referrer or accept list
    // was applied.
    if (lpszVersion != nullptr || lpszReferrer != nullptr || lplpszAcceptTypes != nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto req = std::make_shared<TRequisicaoInternet>();
    req->Conexao = conexao;
    // The defaults stand in for null pointers only; an empty verb or object name is kept empty.
    req->Metodo = lpszVerb ? Utf16ToUtf8(TextoLargo(lpszVerb)) : "GET";
    req->Caminho = lpszObjectName ? Utf16ToUtf8(TextoLargo(lpszObjectName)) : "/";
    req->Segura = (dwFlags & INTERNET_FLAG_SECURE) != 0;
    // The two certificate flags of the open call become the matching security flags, and both may
    // be set together. A later INTERNET_OPTION_SECURITY_FLAGS replaces the whole value, so a
    // caller who wants to keep them must query and combine first.
    if (dwFlags & INTERNET_FLAG_IGNORE_CERT_CN_INVALID) req->FlagsSeguranca |= SECURITY_FLAG_IGNORE_CERT_CN_INVALID;
    if (dwFlags & INTERNET_FLAG_IGNORE_CERT_DATE_INVALID) req->FlagsSeguranca |= SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;
    SetLastError(0);
    return RegistrarHandle(std::move(req));
}

BOOL InternetSetOptionW(HINTERNET hInternet, DWORD dwOption, const void* lpBuffer, DWORD dwBufferLength) {
    const std::shared_ptr<TObjetoInternet> objeto = BuscarObjeto(hInternet);
    if (!objeto) return Resultado(ERROR_INVALID_HANDLE);
    // For a connection handle both pointers are null, so a known option gives the wrong-type error
    // and an unknown one ERROR_INTERNET_INVALID_OPTION.
    auto* sessao = dynamic_cast<TSessaoInternet*>(objeto.get());
    auto* req = dynamic_cast<TRequisicaoInternet*>(objeto.get());
    DWORD valor = 0;
    switch (dwOption) {
        case INTERNET_OPTION_CONNECT_TIMEOUT:
        case INTERNET_OPTION_SEND_TIMEOUT:
        case INTERNET_OPTION_RECEIVE_TIMEOUT: {
            if (!sessao) return Resultado(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
            if (!LerDWORD(lpBuffer, dwBufferLength, valor)) return Resultado(ERROR_INSUFFICIENT_BUFFER);
            // The fields are int, so a value above 0x7FFFFFFF becomes 0, which means no limit:
            // 0xFFFFFFFF is stored as 0 and 30000 as 30000.
            const int ms = valor > 0x7FFFFFFFu ? 0 : static_cast<int>(valor);
            // The reference picks the field to change, so the three options share one type check,
            // one buffer check and one conversion.
            int& destino = dwOption == INTERNET_OPTION_CONNECT_TIMEOUT ? sessao->TempoConexaoMs
                           : dwOption == INTERNET_OPTION_SEND_TIMEOUT  ? sessao->TempoEnvioMs
                                                                       : sessao->TempoRecepcaoMs;
            destino = ms;
            return Resultado(0);
        }
        case INTERNET_OPTION_SECURITY_FLAGS:
            if (!req) return Resultado(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
            if (!LerDWORD(lpBuffer, dwBufferLength, valor)) return Resultado(ERROR_INSUFFICIENT_BUFFER);
            req->FlagsSeguranca = valor;
            return Resultado(0);
        case INTERNET_OPTION_CLIENT_CERT_CONTEXT:
            if (!req) return Resultado(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
            // The buffer is the address of the certificate context itself, not of a pointer to it.
            // The context must be owned by a shared_ptr for shared_from_this to work; null removes
            // the certificate.
            req->Certificado =
                lpBuffer ? static_cast<const http::TCertContext*>(lpBuffer)->shared_from_this() : nullptr;
            return Resultado(0);
        case INTERNET_OPTION_PROXY_USERNAME:
            if (!req) return Resultado(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
            req->ProxyUsuario = LerTexto(lpBuffer, dwBufferLength);
            return Resultado(0);
        case INTERNET_OPTION_PROXY_PASSWORD:
            if (!req) return Resultado(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
            req->ProxySenha = LerTexto(lpBuffer, dwBufferLength);
            return Resultado(0);
        default: return Resultado(ERROR_INTERNET_INVALID_OPTION);
    }
}

BOOL InternetQueryOptionW(HINTERNET hInternet, DWORD dwOption, void* lpBuffer, DWORD* lpdwBufferLength) {
    // The typed lookup comes before the option check, so a session handle fails here whichever
    // option is asked for, unlike in WinHttpQueryOption.
    auto req = BuscarHandle<TRequisicaoInternet>(hInternet);
    if (!req) return FALSE;
    if (dwOption != INTERNET_OPTION_SECURITY_FLAGS) return Resultado(ERROR_INTERNET_INVALID_OPTION);
    return Resultado(EscreverDWORD(lpBuffer, lpdwBufferLength, req->FlagsSeguranca) ? 0 : ERROR_INSUFFICIENT_BUFFER);
}

BOOL HttpAddRequestHeadersW(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, DWORD dwModifiers) {
    auto req = BuscarHandle<TRequisicaoInternet>(hRequest);
    if (!req) return FALSE;
    DWORD erro = 0;
    // The returned bool is not needed: erro starts at 0 and the result rests on it alone, so
    // AdicionarCabecalhos must set it whenever it refuses a block.
    req->AdicionarCabecalhos(Utf16ToUtf8(TextoLargo(lpszHeaders, dwHeadersLength)), dwModifiers, erro);
    return Resultado(erro);
}

BOOL HttpSendRequestW(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, const void* lpOptional,
                      DWORD dwOptionalLength) {
    auto req = BuscarHandle<TRequisicaoInternet>(hRequest);
    if (!req) return FALSE;
    DWORD erro = 0;
    // Extra headers are merged into the request object before the body is built, and a refused
    // block ends the call with nothing sent.
    if (lpszHeaders != nullptr && !req->AdicionarCabecalhos(Utf16ToUtf8(TextoLargo(lpszHeaders, dwHeadersLength)),
                                                            HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE, erro))
        return Resultado(erro);
    std::string corpo;
    // Copied by length, so zero bytes inside the body are kept. A null pointer gives an empty body
    // whatever the length says.
    if (lpOptional != nullptr) corpo.assign(static_cast<const char*>(lpOptional), dwOptionalLength);
    return Resultado(req->Enviar(std::move(corpo)));
}

// The index argument is ignored; the info level alone selects the answer.
BOOL HttpQueryInfoW(HINTERNET hRequest, DWORD dwInfoLevel, void* lpBuffer, DWORD* lpdwBufferLength, DWORD*) {
    auto req = BuscarHandle<TRequisicaoInternet>(hRequest);
    if (!req) return FALSE;
    return Resultado(ConsultarResposta(*req, dwInfoLevel, lpBuffer, lpdwBufferLength));
}

BOOL InternetReadFile(HINTERNET hFile, void* lpBuffer, DWORD dwNumberOfBytesToRead, DWORD* lpdwNumberOfBytesRead) {
    // Cleared before the handle lookup, so the count is 0 even when the handle is bad. Success
    // with 0 bytes is how Execute of THTTPReqResp recognizes the end of the body.
    if (lpdwNumberOfBytesRead) *lpdwNumberOfBytesRead = 0;
    auto req = BuscarHandle<TRequisicaoInternet>(hFile);
    if (!req) return FALSE;
    return Resultado(LerCorpoResposta(*req, lpBuffer, dwNumberOfBytesToRead, lpdwNumberOfBytesRead));
}

// Closes a session, connection or request alike. A handle that FecharHandle does not accept gives
// ERROR_INVALID_HANDLE, and even a successful close overwrites the last error, which is why
// THandleFree saves and restores it.
BOOL InternetCloseHandle(HINTERNET hInternet) { return Resultado(FecharHandle(hInternet) ? 0 : ERROR_INVALID_HANDLE); }

}  // namespace zori::wininet
