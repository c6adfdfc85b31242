/*
 * Runs an HTTP request through the wrapped sender, follows redirections in a loop and turns every
 * other outcome outside 2xx into an exception. The sender's header list and document carry the
 * request out and the reply back, so both are filled again from the request's own state before
 * each hop. The reply helpers read that same list, and so describe the last hop made.
 */
#include "platform/http/ZORiHTTP.h"

#include "platform/StrUtils.h"
#include "platform/http/UrlParts.h"

namespace zori::http {
namespace {

constexpr int kMaximoRedirecionamentos = 10;

bool Redirecionamento(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The address a Location value points to, seen from `atual`.
std::string ResolverEndereco(const std::string& atual, const std::string& destino) {
    // A destination with a scheme is already complete; the rest are joined to the current address.
    if (destino.find("://") != std::string::npos) return destino;
    const TPartesUrl partes = ParseURL(atual);
    // ParseURL took the brackets off an IPv6 host; without them its colons would run into the
    // port.
    const bool ipv6 = partes.Host.find(':') != std::string::npos;
    const std::string origem =
        LowerCase(partes.Prot) + "://" + (ipv6 ? "[" + partes.Host + "]" : partes.Host) + ":" + partes.Port;
    if (!destino.empty() && destino.front() == '/') return origem + destino;
    // The query goes first, as it may hold slashes. From "/a/b?x=/y" the folder is "/a/", so "c"
    // leads to "/a/c".
    std::string pasta = partes.Path.substr(0, partes.Path.find('?'));
    pasta = pasta.substr(0, pasta.rfind('/') + 1);
    return origem + pasta + destino;
}

}  // namespace

TZORiHTTP::TZORiHTTP() { FHTTPSend.Sock().SSL().Protocolos = tlsV1_2 | tlsV1_3; }

void TZORiHTTP::LimparHTTP() {
    CabecalhosRequisicao.clear();
    CorpoRequisicao.clear();
    FHTTPSend.Clear();
}

void TZORiHTTP::HTTPMethod(const std::string& Method, const std::string& URL) {
    // These are working copies: a redirection may change the method and drop the body, while
    // CorpoRequisicao stays whole for the next call.
    std::string corpo = CorpoRequisicao;
    std::string metodo = Method;
    std::string endereco = URL;
    for (int redirecionamentos = 0;; ++redirecionamentos) {
        FHTTPSend.Headers = CabecalhosRequisicao;
        FHTTPSend.Document = corpo;
        if (!FHTTPSend.HTTPMethod(metodo, endereco))
            throw EZORiHTTPException("Erro de comunicação com " + endereco + ": " + FHTTPSend.Sock().LastErrorDesc(),
                                     0);
        const int status = FHTTPSend.ResultCode();
        const std::string destino = RespHeader("Location");
        // After ten redirections, or when Location is missing, a 3xx status falls through to the
        // status check below and is raised as an error.
        if (Redirecionamento(status) && !destino.empty() && redirecionamentos < kMaximoRedirecionamentos) {
            const std::string proximo = ResolverEndereco(endereco, destino);
            // What came over a verified channel never sends the request on over a plain one.
            if (StartsText("https:", endereco) && !StartsText("https:", proximo))
                throw EZORiHTTPException("Redirecionamento recusado de " + endereco + " para " + proximo +
                                             ": o destino não usa HTTPS",
                                         status);
            endereco = proximo;
            if (status != 307 && status != 308) {
                metodo = "GET";
                corpo.clear();
            }
            continue;
        }
        if (status < 200 || status > 299)
            throw EZORiHTTPException("Erro HTTP: " + std::to_string(status) + " em " + endereco, status);
        return;
    }
}

std::string TZORiHTTP::RespHeader(std::string_view Nome) const {
    const auto& linhas = FHTTPSend.Headers;
    // The first line is the status line.
    for (std::size_t i = 1; i < linhas.size(); ++i) {
        const auto doisPontos = linhas[i].find(':');
        if (doisPontos == std::string::npos) continue;
        if (SameText(Trim(std::string_view(linhas[i]).substr(0, doisPontos)), Nome))
            return Trim(std::string_view(linhas[i]).substr(doisPontos + 1));
    }
    return "";
}

bool TZORiHTTP::RespIsUTF8() const {
    const std::string tipo = LowerCase(RespHeader("Content-Type"));
    const auto charset = tipo.find("charset=");
    if (charset == std::string::npos) return tipo.find("json") != std::string::npos;
    // The 8 is the length of "charset=". From "text/xml; charset="utf-8"; v=1" this leaves "utf-8"
    // once the parameter after it and the quotes are cut.
    std::string nome = Trim(std::string_view(tipo).substr(charset + 8));
    nome = nome.substr(0, nome.find(';'));
    if (nome.size() >= 2 && nome.front() == '"' && nome.back() == '"') nome = nome.substr(1, nome.size() - 2);
    return nome == "utf-8" || nome == "utf8";
}

}  // namespace zori::http
