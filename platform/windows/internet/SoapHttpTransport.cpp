/*
 * Posts one SOAP request per Execute call and gathers the whole reply, over a session, a
 * connection and a request handle opened for that call alone. A failing WinINet step throws
 * through FalhaDeTransporte, which turns the thread's last error into the exception, and the
 * THandle owners then close whatever was opened. FRequisicao and FCancelado are what Cancelar
 * shares with a running Execute: the handle to close, and the mark that stops it.
 */
#include "platform/windows/internet/SoapHttpTransport.h"

#include "platform/StrUtils.h"
#include "platform/http/ServerTrust.h"
#include "platform/http/UrlParts.h"
#include "platform/windows/internet/WideText.h"

#include <memory>

namespace zori::soaphttp {

using namespace wininet;
using winnet::Utf8ToUtf16;

namespace {

constexpr DWORD kRelaxarCertificado =
    winnet::SECURITY_FLAG_IGNORE_REVOCATION | winnet::SECURITY_FLAG_IGNORE_UNKNOWN_CA |
    winnet::SECURITY_FLAG_IGNORE_WRONG_USAGE | winnet::SECURITY_FLAG_IGNORE_CERT_CN_INVALID |
    winnet::SECURITY_FLAG_IGNORE_CERT_DATE_INVALID;

// unique_ptr does not run its deleter on a null handle, so a failed open closes nothing.
struct THandleFree {
    void operator()(void* h) const {
        // Closing must not hide the code of the failure that led here.
        const DWORD erro = winnet::GetLastError();
        InternetCloseHandle(h);
        winnet::SetLastError(erro);
    }
};
using THandle = std::unique_ptr<void, THandleFree>;

// Must run straight after the failing call, before another one replaces the thread's last error.
// The exception carries status 0, even when the reply's status was already read.
[[noreturn]] void FalhaDeTransporte() {
    const DWORD codigo = winnet::GetLastError();
    throw ESOAPHTTPException(winnet::TextoDoErro(codigo), 0);
}

void DefinirTempo(HINTERNET sessao, DWORD opcao, int ms) {
    if (ms <= 0) return;
    const DWORD valor = static_cast<DWORD>(ms);
    if (!InternetSetOptionW(sessao, opcao, &valor, sizeof valor)) FalhaDeTransporte();
}

void AdicionarCabecalho(HINTERNET req, const std::string& linha) {
    const std::u16string texto = Utf8ToUtf16(linha);
    if (!HttpAddRequestHeadersW(req, texto.c_str(), static_cast<DWORD>(texto.size()),
                                HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE))
        FalhaDeTransporte();
}

}  // namespace

THTTPReqResp::~THTTPReqResp() = default;

// The flag is set before the handle is read, while Execute stores the handle before testing the
// flag, so whichever thread comes second sees the other's write.
void THTTPReqResp::Cancelar() {
    FCancelado = true;
    if (HINTERNET req = FRequisicao.load()) InternetCloseHandle(req);
}

void THTTPReqResp::Execute(const std::string& Request, std::string& Response) {
    FStatusCode = 0;
    // Stays true up to the send, so a failure while opening handles or in OnBeforePost counts as
    // nothing sent.
    FNadaDoPedidoSaiu = true;
    if (FCancelado) {
        winnet::SetLastError(winnet::ERROR_INTERNET_OPERATION_CANCELLED);
        FalhaDeTransporte();
    }
    const http::TPartesUrl url = http::ParseURL(URL);
    const bool segura = SameText(url.Prot, "https");

    const std::u16string agente = Utf8ToUtf16(Agent), proxy = Utf8ToUtf16(Proxy);
    // Declared before conexao and req, so destruction closes the request first, then the
    // connection, then the session.
    THandle sessao(InternetOpenW(agente.c_str(),
                                 Proxy.empty() ? INTERNET_OPEN_TYPE_PRECONFIG : INTERNET_OPEN_TYPE_PROXY,
                                 Proxy.empty() ? nullptr : proxy.c_str(), nullptr, 0));
    if (!sessao) FalhaDeTransporte();
    DefinirTempo(sessao.get(), INTERNET_OPTION_CONNECT_TIMEOUT, ConnectTimeout);
    DefinirTempo(sessao.get(), INTERNET_OPTION_SEND_TIMEOUT, ReceiveTimeout);
    DefinirTempo(sessao.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, ReceiveTimeout);

    const std::u16string host = Utf8ToUtf16(url.Host), usuario = Utf8ToUtf16(UserName), senha = Utf8ToUtf16(Password),
                         caminho = Utf8ToUtf16(url.Path);
    THandle conexao(InternetConnectW(sessao.get(), host.c_str(), static_cast<INTERNET_PORT>(StrToIntDef(url.Port, 0)),
                                     UserName.empty() ? nullptr : usuario.c_str(),
                                     UserName.empty() ? nullptr : senha.c_str(), INTERNET_SERVICE_HTTP, 0, 0));
    if (!conexao) FalhaDeTransporte();
    const DWORD flags =
        INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION | (segura ? INTERNET_FLAG_SECURE : 0);
    THandle req(HttpOpenRequestW(conexao.get(), u"POST", caminho.c_str(), nullptr, nullptr, nullptr, flags, 0));
    if (!req) FalhaDeTransporte();
    FRequisicao = req.get();
    // Declared after req, so FRequisicao is cleared before req closes the handle, and a later
    // Cancelar finds none.
    struct TEsquecer {
        std::atomic<HINTERNET>& h;
        ~TEsquecer() { h = nullptr; }
    } esquecer{FRequisicao};
    if (FCancelado) InternetCloseHandle(req.get());

    // Set before OnBeforePost, so a handler that sets the security flags replaces these.
    if (segura && !http::ConfiancaServidor().VerificarServidor) {
        const DWORD relaxar = kRelaxarCertificado;
        if (!InternetSetOptionW(req.get(), INTERNET_OPTION_SECURITY_FLAGS, &relaxar, sizeof relaxar))
            FalhaDeTransporte();
    }
    AdicionarCabecalho(req.get(), UseUTF8InHeader ? "Content-Type: text/xml; charset=utf-8" : "Content-Type: text/xml");
    AdicionarCabecalho(req.get(), "SOAPAction: \"" + SoapAction + "\"");
    if (OnBeforePost) OnBeforePost(*this, req.get());

    if (!HttpSendRequestW(req.get(), nullptr, 0, Request.data(), static_cast<DWORD>(Request.size()))) {
        FNadaDoPedidoSaiu = winnet::NadaDoPedidoSaiu(req.get());
        FalhaDeTransporte();
    }
    FNadaDoPedidoSaiu = false;
    DWORD status = 0, tamanho = sizeof status;
    if (!HttpQueryInfoW(req.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &tamanho, nullptr))
        FalhaDeTransporte();
    FStatusCode = static_cast<int>(status);

    // Gathered in a local text, so Response keeps its old content if a read fails midway.
    std::string corpo;
    char bloco[32768];
    for (;;) {
        DWORD lidos = 0;
        if (!InternetReadFile(req.get(), bloco, sizeof bloco, &lidos)) FalhaDeTransporte();
        if (lidos == 0) break;
        corpo.append(bloco, lidos);
    }
    Response = std::move(corpo);
    // Response is already filled when the status is judged: 204 returns normally, 500 with a body
    // returns as a fault, 500 without one throws, and 404 throws with its body left in Response.
    const bool falhaSoap = FStatusCode == 500 && !Response.empty();
    if ((FStatusCode < 200 || FStatusCode > 299) && !falhaSoap)
        throw ESOAPHTTPException("HTTP " + std::to_string(FStatusCode), FStatusCode);
}

}  // namespace zori::soaphttp
