/*
 * Turns the fields of a THTTPSend into one TTransferencia, runs it to its end on the calling
 * thread and puts the reply back in the same fields. HTTPMethod builds the settings and registers
 * the transfer with the socket, so that CloseSocket can abort it from another thread while
 * Transferir sends, waits for the header block and reads the body. The socket's lock guards only
 * the registered transfer and the last error; the other fields belong to the calling thread.
 */
#include "platform/http/HttpSend.h"

#include "platform/StrUtils.h"
#include "platform/http/ServerTrust.h"
#include "platform/http/UrlParts.h"

namespace zori::http {

using winnet::DWORD;

namespace {

constexpr std::size_t kBloco = 32768;

// The reply's header lines, status line first, without the closing empty line.
std::vector<std::string> LinhasDoCabecalho(const std::string& bloco) {
    std::vector<std::string> linhas;
    for (std::string linha : Split(ReplaceAll(bloco, "\r\n", "\n"), '\n'))
        if (!linha.empty()) linhas.push_back(std::move(linha));
    return linhas;
}

int MsOu(int valor, int padrao) { return valor > 0 ? valor : padrao; }

}  // namespace

int TBlockSocket::LastError() const {
    std::lock_guard guard(FLock);
    return static_cast<int>(FLastError);
}

std::string TBlockSocket::LastErrorDesc() const { return winnet::TextoDoErro(static_cast<DWORD>(LastError())); }

void TBlockSocket::CloseSocket() {
    std::lock_guard guard(FLock);
    // With no transfer registered this does nothing, and the request is not remembered for the
    // next one.
    if (FAtual) FAtual->Abortar();
}

void TBlockSocket::Registrar(std::shared_ptr<TTransferencia> Transferencia) {
    std::lock_guard guard(FLock);
    FAtual = std::move(Transferencia);
}

void TBlockSocket::DefinirErro(DWORD Codigo) {
    std::lock_guard guard(FLock);
    FLastError = Codigo;
}

// Needed between requests on one object: after a completed transfer Headers and Document hold the
// reply, and HTTPMethod would send them. Proxy, MimeType and the time-outs stay.
void THTTPSend::Clear() {
    Document.clear();
    Headers.clear();
    FResultCode = 0;
    FSock.DefinirErro(0);
}

bool THTTPSend::HTTPMethod(const std::string& Method, const std::string& URL) {
    FResultCode = 0;
    FSock.DefinirErro(0);
    // Set before any early return, so a certificate refused below still reports that nothing went
    // out.
    FNadaDoPedidoSaiu = true;

    const TPartesUrl partes = ParseURL(URL);
    const bool segura = SameText(partes.Prot, "https");
    TConfigTransferencia c;
    // A colon in the host means an IPv6 address, which needs brackets to stand apart from the
    // port: "::1" with port 8080 becomes "[::1]:8080".
    const bool ipv6 = partes.Host.find(':') != std::string::npos;
    const std::string host = ipv6 ? "[" + partes.Host + "]" : partes.Host;
    c.Url = LowerCase(partes.Prot) + "://" + host + ":" + partes.Port + partes.Path;
    c.Metodo = UpperCase(Method);
    const bool portaPadrao = partes.Port == (segura ? "443" : "80");
    c.Cabecalhos.push_back("Host: " + host + (AddPortNumberToHost && !portaPadrao ? ":" + partes.Port : ""));
    if (!MimeType.empty()) c.Cabecalhos.push_back("Content-Type: " + MimeType);
    c.Cabecalhos.insert(c.Cabecalhos.end(), Headers.begin(), Headers.end());
    c.AgenteUsuario = UserAgent;
    if (!Proxy.Host.empty()) {
        c.Proxy = Proxy.Host + ":" + (Proxy.Port.empty() ? std::string("8080") : Proxy.Port);
        c.ProxyUsuario = Proxy.User;
        c.ProxySenha = Proxy.Pass;
    }
    if (!partes.User.empty()) {
        c.Usuario = partes.User;
        c.Senha = partes.Pass;
    }
    // A positive NonblockSendTimeout wins over SendTimeout; if neither is positive, MsOu falls
    // back to Timeout.
    const int envio = FSock.NonblockSendTimeout > 0 ? FSock.NonblockSendTimeout : FSock.SendTimeout;
    c.TempoConexaoMs = MsOu(FSock.ConnectionTimeout, Timeout);
    c.TempoEnvioMs = MsOu(envio, Timeout);
    c.TempoRecepcaoMs = MsOu(FSock.RecvTimeout, Timeout);

    TSSLOpenSSL& ssl = FSock.SSL();
    c.Protocolos = ssl.Protocolos;
    const bool verificar = ConfiancaServidor().VerificarServidor;
    c.VerificarCadeia = c.VerificarNome = c.VerificarValidade = verificar;
    if (segura && ssl.CertificadoIlegivel) {
        FSock.DefinirErro(winnet::ERROR_INTERNET_SECURE_FAILURE_PRIVATE_KEY);
        return false;
    }
    if (segura) c.CertificadoCliente = ssl.Certificado;

    auto transferencia = std::make_shared<TTransferencia>(std::move(c));
    FSock.Registrar(transferencia);
    const bool ok = Transferir(*transferencia);
    FSock.Registrar(nullptr);
    FNadaDoPedidoSaiu = !ok && transferencia->NadaDoPedidoSaiu();
    return ok;
}

bool THTTPSend::Transferir(TTransferencia& Transferencia) {
    const std::string corpo = Document;
    DWORD codigo = Transferencia.Enviar(corpo);
    if (codigo == 0) codigo = Transferencia.ReceberCabecalho();
    // Taken even after a failure, so ResultCode can be nonzero when HTTPMethod returns false.
    FResultCode = Transferencia.Status();
    std::string resposta;
    if (codigo == 0) {
        std::string bloco(kBloco, '\0');
        for (;;) {
            const long lidos = Transferencia.Ler(bloco.data(), bloco.size(), codigo);
            if (lidos <= 0) break;
            resposta.append(bloco.data(), static_cast<std::size_t>(lidos));
        }
    }
    FSock.DefinirErro(codigo);
    if (codigo != 0) return false;
    // Reached only with the whole body read: a failure midway drops the partial reply and leaves
    // the request's document and lines in place.
    Document = std::move(resposta);
    Headers = LinhasDoCabecalho(Transferencia.Cabecalho());
    return true;
}

}  // namespace zori::http
