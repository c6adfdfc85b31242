/*
 * Drives one HTTP exchange through a fixed sequence: session, connection, request, send, receive,
 * repeated from the connection on for each redirection followed. The virtual steps log, check that
 * the session still exists and answer whether the handle they need is there. A step that answers
 * false becomes an exception with the text of FInternalErrorCode, so a step has to call
 * UpdateResultCodes before it answers false. Execute closes the handles on success and on failure
 * alike. The handles are atomics because a close may come from another thread while the sequence
 * runs.
 */
#include "security/ZORiWinReqResp.h"

#include "platform/Charset.h"
#include "platform/PrivateFiles.h"
#include "platform/StrUtils.h"
#include "platform/http/ServerTrust.h"
#include "platform/http/UrlParts.h"
#include "platform/http/WinNetError.h"
#include "platform/windows/internet/WideText.h"
#include "platform/windows/internet/WinHttp.h"

#include <chrono>
#include <ctime>

namespace zori {
namespace {

constexpr int kMaxRedirecionamentos = 10;
constexpr std::size_t kTamanhoBloco = 32768;

const char* SimNao(bool valor) { return valor ? "True" : "False"; }

// The colon has to follow the name directly: for "Host" (4 characters) linha[4] must be ':', so
// "Hostname: x" does not match. The size test comes first and keeps that index inside the line.
bool LinhaComNome(std::string_view linha, std::string_view nome) {
    return linha.size() > nome.size() && linha[nome.size()] == ':' && SameText(linha.substr(0, nome.size()), nome);
}

std::string HoraDoLog() {
    const auto agora = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(agora);
    std::tm tm{};
    // Fills the local tm, where localtime would share one static buffer between threads.
    localtime_r(&t, &tm);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(agora.time_since_epoch()).count() % 1000;
    return IntToStrZero(tm.tm_hour, 2) + ":" + IntToStrZero(tm.tm_min, 2) + ":" + IntToStrZero(tm.tm_sec, 2) + ":" +
           IntToStrZero(ms, 3);
}

}  // namespace

TZORiWinReqResp::TZORiWinReqResp() { Clear(); }

// A stack's handles are closed by the descendant's destructor (its Abortar), while the
// stack's close is still reachable.
TZORiWinReqResp::~TZORiWinReqResp() = default;

// The handles and FNadaDoPedidoSaiu are left alone, so the answer about the last Execute outlives
// a Clear.
void TZORiWinReqResp::Clear() {
    Data.clear();
    FHeaderReq.clear();
    FHeaderResp.clear();
    TimeOut = 10000;
    FMethod = "GET";
    MimeType = "text/html";
    Charsets = "utf-8";
    SOAPAction.clear();
    CertContext = nullptr;
    EncodeDataToUTF8 = false;
    SSLType = TSSLType::LT_all;
    FRedirections = 0;
    FHttpResultCode = 0;
    FInternalErrorCode = 0;
}

// Kept in upper case because AdjustForRedirection compares the method with "GET" and "POST"
// literally.
void TZORiWinReqResp::SetMethod(std::string_view Value) {
    if (Value != FMethod) FMethod = UpperCase(Value);
}

// The parts are derived only here, so a redirection that goes through SetURL also moves the host,
// the port and the TLS choice to the new address.
void TZORiWinReqResp::SetURL(std::string_view Value) {
    if (Value == FURL) return;
    FProt.clear();
    FHost.clear();
    FPort.clear();
    FURL = Value;
    const http::TPartesUrl partes = http::ParseURL(FURL);
    FProt = partes.Prot;
    FHost = partes.Host;
    FPort = partes.Port;
    FURI = partes.Path;
}

std::uint16_t TZORiWinReqResp::PortNumber() const {
    const int porta = StrToIntDef(FPort, 0);
    // The range is tested before the cast: 65616 would otherwise wrap to 80. A port outside 1 to
    // 65535 falls back to the scheme's default.
    if (porta > 0 && porta <= 65535) return static_cast<std::uint16_t>(porta);
    return UseSSL() ? 443 : 80;
}

std::string TZORiWinReqResp::ProxyHostAndPort() const {
    return StrToIntDef(ProxyPort(), 0) != 0 ? ProxyHost() + ":" + ProxyPort() : ProxyHost();
}

bool TZORiWinReqResp::UseSSL() const { return UpperCase(FProt) == "HTTPS"; }

bool TZORiWinReqResp::RelaxarCertificadoServidor() { return !http::ConfiancaServidor().VerificarServidor; }

// --- Steps each stack replaces (the base answers as a stack with no work of its own) -----

int TZORiWinReqResp::GetLastHttpResultCode() { return 0; }

bool TZORiWinReqResp::IsConnectionActive() { return Session() != nullptr; }

// FHeaderReq is not emptied, since the caller puts its extra lines there before Execute.
void TZORiWinReqResp::InitExecute() {
    CloseConnection();
    FHeaderResp.clear();
    FRedirections = 0;
}

// Makes no abort check: the session exists only once this step has opened it, so the check would
// throw on a good start.
bool TZORiWinReqResp::InternalOpenSession() { return true; }

bool TZORiWinReqResp::InternalOpenConnection() {
    CheckNotAborted();
    return true;
}

bool TZORiWinReqResp::InternalOpenRequest() {
    CheckNotAborted();
    return true;
}

bool TZORiWinReqResp::SetHeaderReq() {
    // DoLog returns by itself when there is no log, but only after its argument was joined; the
    // test spares that copy of the headers.
    if (!LogFile.empty()) DoLog("  SetHeaderReq:\r\n" + FHeaderReqText);
    CheckNotAborted();
    return Request() != nullptr;
}

bool TZORiWinReqResp::SendData(const std::string& AData) {
    DoLog("  SendData: " + std::to_string(AData.size()) + " bytes\r\n" + AData);
    CheckNotAborted();
    return Request() != nullptr;
}

bool TZORiWinReqResp::ReceiveResponse() {
    DoLog("  ReceiveResponse");
    CheckNotAborted();
    return Request() != nullptr;
}

long TZORiWinReqResp::ReadData(char*, std::size_t BufferSize) {
    DoLog("  ReadData, BufferSize: " + std::to_string(BufferSize));
    CheckNotAborted();
    // The 0 ends the loop in Receive at once with an empty body; the -1 makes Receive raise.
    return Request() != nullptr ? 0 : -1;
}

// This step and SetConnectionSSL look at the session because OpenSession runs them before any
// connection or request exists. The later steps look at the request.
bool TZORiWinReqResp::SetConnectionTimeOut() {
    DoLog("  SetConnectionTimeOut " + std::to_string(TimeOut));
    CheckNotAborted();
    return Session() != nullptr;
}

bool TZORiWinReqResp::SetConnectionSSL() {
    DoLog(std::string("  SetConnectionSSL, UseSSL: ") + SimNao(UseSSL()));
    CheckNotAborted();
    return Session() != nullptr;
}

bool TZORiWinReqResp::SetConnectionCertificate() {
    DoLog(std::string("  SetConnectionCertificate, UseSSL: ") + SimNao(UseSSL()));
    CheckNotAborted();
    return Request() != nullptr;
}

bool TZORiWinReqResp::SetConnectionSecurityFlags() {
    DoLog(std::string("  SetConnectionSecurityFlags, UseSSL: ") + SimNao(UseSSL()));
    CheckNotAborted();
    return Request() != nullptr;
}

bool TZORiWinReqResp::SetProxyUser() {
    DoLog("  SetProxyUser, User: " + ProxyUser());
    CheckNotAborted();
    return Request() != nullptr;
}

void TZORiWinReqResp::CloseConnection() {
    // Exchanged out first, so a close from another thread never closes a handle twice.
    if (HINTERNET h = FpRequest.exchange(nullptr)) FecharHandle(h);
    if (HINTERNET h = FpConnection.exchange(nullptr)) FecharHandle(h);
    if (HINTERNET h = FpSession.exchange(nullptr)) FecharHandle(h);
}

void TZORiWinReqResp::FecharHandle(HINTERNET) {}

std::string TZORiWinReqResp::GetWinInetError(std::uint32_t ErrorCode) { return winnet::TextoDoErro(ErrorCode); }

void TZORiWinReqResp::Abortar() { CloseConnection(); }

// --- The exchange ------------------------------------------------------------------------

void TZORiWinReqResp::UpdateResultCodes() {
    // The error code is read first, because asking the stack for the status may replace the
    // thread's last error.
    FInternalErrorCode = static_cast<int>(winnet::GetLastError());
    FHttpResultCode = GetLastHttpResultCode();
}

void TZORiWinReqResp::CheckNotAborted() {
    if (!IsConnectionActive()) throw EZORiWinReqResp("Conexão foi abortada");
}

void TZORiWinReqResp::DoLog(std::string_view Msg) {
    if (LogFile.empty()) return;
    std::error_code ignorado;  // a debugging log that cannot be written stops no exchange
    AppendToPrivateFile(LogFile, Utf8ToWindows1252(HoraDoLog() + " - " + std::string(Msg)) + "\r\n", ignorado);
}

void TZORiWinReqResp::Falhar(std::string_view Formato) {
    throw EZORiWinReqResp(ReplaceAll(Formato, "%s", GetWinInetError(static_cast<std::uint32_t>(FInternalErrorCode))));
}

// Data and the method stay changed after the call, so a following Execute(Resp) posts the same
// body again unless a redirection, Clear or the caller has changed them.
void TZORiWinReqResp::Execute(const std::string& DataToPost, std::string& AResp) {
    Data = DataToPost;
    SetMethod("POST");
    Execute(AResp);
}

void TZORiWinReqResp::Execute(std::string& Resp) {
    InitExecute();
    // A redirection's request went before the one that fails.
    bool algumPedidoSaiu = false;
    try {
        OpenSession();
        OpenConnection();
        OpenRequest();
        for (;;) {
            Send();
            Receive(Resp);
            algumPedidoSaiu = true;
            // Has to run while the request handle is open and before IsHttpRedirection, which
            // decides by the status stored here.
            UpdateResultCodes();
            if (!IsHttpRedirection()) break;
            AdjustForRedirection();
            // The connection and request belong to the old address, while the session keeps its
            // time-out and TLS settings. OpenRequest sets the certificate, security flags and
            // proxy user again for the new request.
            FecharRequisicaoEConexao();
            OpenConnection();
            OpenRequest();
        }
    } catch (...) {
        // Asked before the handles close.
        FNadaDoPedidoSaiu = !algumPedidoSaiu && (!Request() || winnet::NadaDoPedidoSaiu(Request()));
        CloseConnection();
        throw;
    }
    FNadaDoPedidoSaiu = false;
    CloseConnection();
}

void TZORiWinReqResp::OpenSession() {
    DoLog("OpenSession, URL: " + FURL + ", Proxy: " + ProxyHostAndPort());
    // Comes before InternalOpenSession so that a proxy found by the look-up is already in place
    // when the stack opens its session.
    CheckProxyParams();
    if (!InternalOpenSession()) Falhar("Falha abrindo Sessão HTTP. %s");
    if (!SetConnectionTimeOut()) Falhar("Falha ajustando Timeout da Conexão. %s");
    if (!SetConnectionSSL()) Falhar("Falha ajustando SSL. %s");
}

void TZORiWinReqResp::CheckProxyParams() {
    if (ProxyHost().empty()) FindIEProxy();
    DoLog("  CheckProxyParams: " + ProxyHostAndPort());
}

// The proxy found goes into the same fields a caller sets, so the next Execute sees a host there
// and skips the look-up. When the look-up fails, the fields stay as they were.
void TZORiWinReqResp::FindIEProxy() {
    winhttp::WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config;
    if (!winhttp::WinHttpGetIEProxyConfigForCurrentUser(&config)) return;
    const std::string proxy = winnet::Utf16ToUtf8(config.lpszProxy);
    DoLog("  FindIEProxy: " + proxy);
    // "proxy:3128" splits at index 5 into host "proxy" and port "3128". Without a colon only the
    // host is written.
    const std::size_t doisPontos = proxy.find(':');
    if (doisPontos == std::string::npos) {
        ProxyHost() = proxy;
    } else {
        ProxyHost() = proxy.substr(0, doisPontos);
        ProxyPort() = proxy.substr(doisPontos + 1);
    }
}

void TZORiWinReqResp::OpenConnection() {
    DoLog("OpenConnection, Port: " + FPort + ", Host: " + FHost);
    if (!InternalOpenConnection()) Falhar("Falha abrindo Conexão HTTP. %s");
}

void TZORiWinReqResp::OpenRequest() {
    DoLog("OpenRequest, Method: " + FMethod + ", URI: " + FURI + ", UseSSL: " + SimNao(UseSSL()));
    if (!InternalOpenRequest()) Falhar("Falha abrindo Requisição HTTP. %s");
    if (!SetConnectionCertificate()) Falhar("Falha ajustando certificado na Conexão. %s");
    if (!SetConnectionSecurityFlags()) Falhar("Falha ajustando parâmetros de segurança na Conexão. %s");
    if (!SetProxyUser()) Falhar("Falha ajustando Usuário no Proxy. %s");
}

void TZORiWinReqResp::Send() {
    DoLog("Send");
    // Computed before SetHeaderReq, which takes the text from FHeaderReqText.
    FHeaderReqText = CalculateHeaderReq();
    if (!SetHeaderReq()) Falhar("Falha ajustando o Cabeçalho da Requisição. %s");
    // Converts a copy and leaves Data as it was, because a 307 or 308 sends it again. Converted in
    // place, the byte E9 would go out as C3 A9 the first time and as C3 83 C2 A9 the second.
    const std::string corpo = EncodeDataToUTF8 ? Windows1252ToUtf8(Data) : Data;
    if (!SendData(corpo)) Falhar("Falha Enviando a Requisição. %s");
    // Drops the caller's lines and the computed ones together, so neither reaches the request of a
    // redirection or a later exchange.
    FHeaderReq.clear();
}

void TZORiWinReqResp::Receive(std::string& Resp) {
    DoLog("Receive");
    if (!ReceiveResponse()) Falhar("Falha ao Receber Resposta. %s");
    if (!LogFile.empty()) {
        std::string texto;
        for (const std::string& linha : FHeaderResp) texto += linha + "\r\n";
        DoLog("  Response Header: " + std::to_string(texto.size()) + " bytes\r\n" + texto);
    }
    // Each pass starts an empty reply: a redirection's page never prefixes the final one.
    Resp.clear();
    std::string bloco(kTamanhoBloco, '\0');
    // A short read does not end the reply, only a 0 does. With full blocks, 70000 bytes arrive as
    // 32768, 32768 and 4464, then 0.
    for (;;) {
        const long lidos = ReadData(bloco.data(), bloco.size());
        if (lidos < 0) Falhar("Falha ao Ler Dados da Resposta. %s");
        DoLog("  BytesRead: " + std::to_string(lidos));
        if (lidos == 0) break;
        Resp.append(bloco.data(), static_cast<std::size_t>(lidos));
    }
    if (!LogFile.empty() && !Resp.empty())
        DoLog("  Response Data: " + std::to_string(Resp.size()) + " bytes\r\n" + Resp);
}

std::string TZORiWinReqResp::LocationDaResposta() const {
    for (const std::string& linha : FHeaderResp)
        if (LinhaComNome(linha, "Location")) {
            // The first colon is the one after the name, as LinhaComNome has just checked. The
            // value is then cut at its first ';', or kept whole when there is none.
            const std::string valor = Trim(std::string_view(linha).substr(linha.find(':') + 1));
            return Trim(std::string_view(valor).substr(0, valor.find(';')));
        }
    return {};
}

// At most ten redirections are followed. The reply after the tenth is handed back as the answer
// with its own status, even if it redirects again; no exception is raised.
bool TZORiWinReqResp::IsHttpRedirection() const {
    switch (FHttpResultCode) {
        case 301:
        case 302:
        case 303:
        case 307:
        case 308:
            // A redirection without a place to go is the final answer.
            return FRedirections < kMaxRedirecionamentos && !LocationDaResposta().empty();
        default: return false;
    }
}

void TZORiWinReqResp::AdjustForRedirection() {
    ++FRedirections;
    DoLog("AdjustForRedirection - " + std::to_string(FRedirections));
    // Copied out now, because the header lines it comes from are cleared further down.
    const std::string local = LocationDaResposta();
    DoLog("  Location: " + local);

    std::string novaUrl;
    if (local.starts_with("//")) {
        novaUrl = FProt + ":" + local;  // same scheme, another server
    } else if (local.find("://") != std::string::npos || local.starts_with("www.")) {
        novaUrl = local;
    } else if (local.starts_with("/")) {
        // A path from the server's root replaces the whole path.
        const std::size_t inicio = FURL.find("://");
        const std::size_t aposHost = FURL.find_first_of("/?", inicio == std::string::npos ? 0 : inicio + 3);
        novaUrl = FURL.substr(0, aposHost) + local;
    } else {
        // Beside the last folder of the path: a "/" in the query or in "://" is none.
        const std::size_t esquema = FURL.find("://");
        const std::size_t inicioHost = esquema == std::string::npos ? 0 : esquema + 3;
        const std::size_t fimCaminho = FURL.find_first_of("?#", inicioHost);
        const std::string semConsulta = FURL.substr(0, fimCaminho);
        const std::size_t barra = semConsulta.rfind('/');
        novaUrl =
            (barra == std::string::npos || barra < inicioHost ? semConsulta + "/" : semConsulta.substr(0, barra + 1)) +
            local;
    }
    SetURL(novaUrl);

    // 307 and 308 repeat the same request elsewhere: method, body and its type stay.
    const bool repete = FHttpResultCode == 307 || FHttpResultCode == 308;
    FHeaderReq.clear();
    FHeaderResp.clear();
    if (!repete) {
        Data.clear();
        MimeType = "text/html";
    }
    // A POST answered with 301 or 302 goes on as GET, and with 307 stays POST. A HEAD stays HEAD
    // after 302 but becomes GET after 303.
    const bool mudaMetodo =
        FHttpResultCode == 303 || ((FHttpResultCode == 301 || FHttpResultCode == 302) && FMethod == "POST");
    if (FMethod != "GET" && mudaMetodo) FMethod = "GET";
}

// The session stays open, so CheckNotAborted in the next step can still tell an abort from a
// normal redirection. The exchange to null keeps this and a simultaneous Abortar from closing the
// same handle.
void TZORiWinReqResp::FecharRequisicaoEConexao() {
    if (HINTERNET h = FpRequest.exchange(nullptr)) FecharHandle(h);
    if (HINTERNET h = FpConnection.exchange(nullptr)) FecharHandle(h);
}

// A line with the same name is replaced where it stands, so a computed header wins over the
// caller's. NoInicio matters only for a name not yet in the list.
void TZORiWinReqResp::AddHeader(std::string_view Name, std::string_view Value, bool NoInicio) {
    std::string linha = std::string(Name) + ": " + std::string(Value);
    for (std::string& existente : FHeaderReq)
        if (LinhaComNome(existente, Name)) {
            existente = std::move(linha);
            return;
        }
    if (NoInicio)
        FHeaderReq.insert(FHeaderReq.begin(), std::move(linha));
    else
        FHeaderReq.push_back(std::move(linha));
}

std::string TZORiWinReqResp::CalculateHeaderReq() {
    // The port is left out of Host only when it is the scheme's own: HTTPS on 443 sends "h", on
    // 8443 "h:8443".
    const bool portaPadrao = (!UseSSL() && FPort == "80") || (UseSSL() && FPort == "443");
    AddHeader("Host", portaPadrao ? FHost : FHost + ":" + FPort, true);
    if (!MimeType.empty()) AddHeader("Content-Type", Charsets.empty() ? MimeType : MimeType + "; charset=" + Charsets);
    if (!Charsets.empty()) AddHeader("Accept-Charset", Charsets);
    // The action goes out in quotes, with quotes inside it doubled: a"b becomes "a""b".
    if (!SOAPAction.empty()) AddHeader("SOAPAction", "\"" + ReplaceAll(SOAPAction, "\"", "\"\"") + "\"");
    std::string texto;
    for (const std::string& linha : FHeaderReq) texto += linha + "\r\n";
    return texto;
}

// CR LF is reduced to LF first because Split takes a single character. Empty lines are dropped, so
// the blank line that ends a header block leaves no entry. LocationDaResposta searches this list,
// so it has to be filled before Execute tests for a redirection.
void TZORiWinReqResp::SetHeaderRespText(std::string_view Texto) {
    FHeaderResp.clear();
    for (std::string linha : Split(ReplaceAll(Texto, "\r\n", "\n"), '\n'))
        if (!linha.empty()) FHeaderResp.push_back(std::move(linha));
}

}  // namespace zori
