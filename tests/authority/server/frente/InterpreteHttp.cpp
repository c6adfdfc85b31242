#include "tests/authority/server/frente/InterpreteHttp.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace zori::autoridade {
namespace {

// The connection whose request this thread serves.
thread_local TConexaoHttps* tConexao = nullptr;

// cpp-httplib reads a body for these methods whatever the headers say.
constexpr std::array<std::string_view, 5> kMetodosComCorpo{"POST", "PUT", "PATCH", "DELETE", "PRI"};
// Replies cpp-httplib or the front give before the request was read to its end.
constexpr std::array<int, 4> kRespostasSemLerOPedido{400, 411, 413, 414};

bool Igual(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool ComprimentoConhecido(const httplib::Request& req) {
    if (std::find(kMetodosComCorpo.begin(), kMetodosComCorpo.end(), req.method) == kMetodosComCorpo.end()) return true;
    return req.has_header("Content-Length") || Igual(req.get_header_value("Transfer-Encoding"), "chunked");
}

bool EncerraAConexao(const httplib::Response& res) {
    return Igual(res.get_header_value("Connection"), "close") ||
           std::find(kRespostasSemLerOPedido.begin(), kRespostasSemLerOPedido.end(), res.status) !=
               kRespostasSemLerOPedido.end();
}

}  // namespace

TInterpreteHttp::TInterpreteHttp(const TLimitesHttp& limites) {
    // cpp-httplib streams a reply's content only while it takes its listening socket to be
    // open; the sockets here are the front's, which is open while it hands requests over.
    svr_sock_ = 0;
    set_payload_max_length(limites.maiorCorpo);
    // What the replies' Keep-Alive header announces.
    set_keep_alive_timeout(std::chrono::ceil<std::chrono::seconds>(limites.ociosa).count());
    set_keep_alive_max_count(limites.pedidosPorConexao);
    set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (ComprimentoConhecido(req)) return HandlerResponse::Unhandled;
        res.status = 411;
        res.set_header("Connection", "close");
        return HandlerResponse::Handled;
    });
    set_logger([](const httplib::Request&, const httplib::Response& res) {
        if (tConexao != nullptr && EncerraAConexao(res)) tConexao->MarcarUltimaResposta();
    });
}

TInterpreteHttp::TSeguimento TInterpreteHttp::Atender(TConexaoHttps& conexao, bool ultimo) {
    tConexao = &conexao;
    bool fechada = false;
    const SSL* sessao = conexao.Sessao();
    const bool respondido =
        process_request(conexao, ultimo, fechada, [sessao](httplib::Request& req) { req.ssl = sessao; });
    tConexao = nullptr;
    if (!respondido) return TSeguimento::Abandonar;
    return fechada || ultimo || conexao.UltimaResposta() ? TSeguimento::Encerrar : TSeguimento::ProximoPedido;
}

}  // namespace zori::autoridade
