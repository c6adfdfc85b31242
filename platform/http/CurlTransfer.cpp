#include "platform/http/CurlTransfer.h"

#include "platform/StrUtils.h"
#include "platform/http/KeptConnections.h"
#include "platform/http/RepeatableRequests.h"
#include "platform/http/TrustStore.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>

namespace zori::http {

using winnet::DWORD;
using Relogio = std::chrono::steady_clock;

namespace {

void IniciarCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

constexpr std::array<std::pair<CURLcode, DWORD>, 24> kCodigosCurl{{
    {CURLE_OPERATION_TIMEDOUT, winnet::ERROR_INTERNET_TIMEOUT},
    {CURLE_COULDNT_RESOLVE_HOST, winnet::ERROR_INTERNET_NAME_NOT_RESOLVED},
    {CURLE_COULDNT_RESOLVE_PROXY, winnet::ERROR_INTERNET_NAME_NOT_RESOLVED},
    {CURLE_COULDNT_CONNECT, winnet::ERROR_INTERNET_CANNOT_CONNECT},
    {CURLE_GOT_NOTHING, winnet::ERROR_INTERNET_CONNECTION_ABORTED},
    {CURLE_PARTIAL_FILE, winnet::ERROR_INTERNET_CONNECTION_ABORTED},
    {CURLE_SEND_ERROR, winnet::ERROR_INTERNET_CONNECTION_RESET},
    {CURLE_RECV_ERROR, winnet::ERROR_INTERNET_CONNECTION_RESET},
    {CURLE_SSL_CONNECT_ERROR, winnet::ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
    {CURLE_SSL_CIPHER, winnet::ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
    {CURLE_SSL_ENGINE_INITFAILED, winnet::ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
    {CURLE_SSL_SHUTDOWN_FAILED, winnet::ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
    {CURLE_USE_SSL_FAILED, winnet::ERROR_INTERNET_SECURITY_CHANNEL_ERROR},
    {CURLE_PEER_FAILED_VERIFICATION, winnet::ERROR_INTERNET_SECURE_FAILURE},
    {CURLE_SSL_ISSUER_ERROR, winnet::ERROR_INTERNET_SECURE_FAILURE},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH, winnet::ERROR_INTERNET_SECURE_FAILURE},
    {CURLE_SSL_CACERT_BADFILE, winnet::ERROR_INTERNET_SECURE_FAILURE},
    {CURLE_SSL_INVALIDCERTSTATUS, winnet::ERROR_INTERNET_SEC_CERT_REV_FAILED},
    {CURLE_SSL_CERTPROBLEM, winnet::ERROR_INTERNET_SECURE_FAILURE_PRIVATE_KEY},
    {CURLE_URL_MALFORMAT, winnet::ERROR_INTERNET_INVALID_URL},
    {CURLE_UNSUPPORTED_PROTOCOL, winnet::ERROR_INTERNET_UNRECOGNIZED_SCHEME},
    {CURLE_WEIRD_SERVER_REPLY, winnet::ERROR_HTTP_INVALID_SERVER_RESPONSE},
    {CURLE_BAD_CONTENT_ENCODING, winnet::ERROR_HTTP_INVALID_SERVER_RESPONSE},
    {CURLE_ABORTED_BY_CALLBACK, winnet::ERROR_INTERNET_OPERATION_CANCELLED},
}};

struct TSlistFree {
    void operator()(curl_slist* p) const { curl_slist_free_all(p); }
};

bool ComecaComNome(std::string_view linha, std::string_view nome) {
    return linha.size() > nome.size() && linha[nome.size()] == ':' && SameText(linha.substr(0, nome.size()), nome);
}

bool TemCabecalho(const std::vector<std::string>& linhas, std::string_view nome) {
    return std::any_of(linhas.begin(), linhas.end(), [&](const std::string& l) { return ComecaComNome(l, nome); });
}

// Whether the server asked for a client certificate in a handshake. A TLS context lives as
// long as its connection, which may outlive the request that opened it, so it holds its
// own share of the flag.
using TPedidoDeCertificado = std::shared_ptr<std::atomic<bool>>;

int IndiceDoPedidoDeCertificado() {
    static const int indice = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr,
                                                       [](void*, void* dado, CRYPTO_EX_DATA*, int, long, void*) {
                                                           delete static_cast<TPedidoDeCertificado*>(dado);
                                                       });
    return indice;
}

// The terms a connection is made on, apart from its server: a kept connection serves a
// later request only on the same terms.
std::string AjustesDaConexao(const TConfigTransferencia& c) {
    return c.Proxy + '\n' + c.ProxyExcecoes + '\n' + c.ProxyUsuario + '\n' + c.ProxySenha + '\n' +
           std::to_string(ProtocolosOferecidos(c.Protocolos)) + '\n' + std::to_string(c.VerificarCadeia) +
           std::to_string(c.VerificarNome) + std::to_string(c.VerificarValidade) +
           std::to_string(c.FalharSemCertificadoPedido);
}

}  // namespace

unsigned ProtocolosOferecidos(unsigned Pedidos) {
    const unsigned seguros = Pedidos & (tlsV1_2 | tlsV1_3);
    return SoProtocolosAntigos(Pedidos) ? unsigned{tlsV1_2} : seguros;
}

bool SoProtocolosAntigos(unsigned Pedidos) {
    return (Pedidos & (tlsV1_2 | tlsV1_3)) == 0 && (Pedidos & (tlsV1_0 | tlsV1_1)) != 0;
}

DWORD CodigoDoCurl(int CurlCode) {
    for (const auto& [curl, codigo] : kCodigosCurl)
        if (curl == CurlCode) return codigo;
    return winnet::ERROR_INTERNET_INTERNAL_ERROR;
}

struct TTransferencia::TEstado {
    TConfigTransferencia config;
    TTermosConexao termos;
    std::shared_ptr<X509_STORE> raizes;
    std::unique_ptr<TCanalCurl> canal;
    // Guards the channel's coming and going against Abortar from another thread.
    std::mutex canalLock;
    std::unique_ptr<curl_slist, TSlistFree> cabecalhos;
    std::string corpo;
    char erroCurl[CURL_ERROR_SIZE] = "";

    bool iniciada = false;
    bool naMulti = false;
    bool conectado = false;
    bool cabecalhoEnviado = false;
    std::size_t bytesEnviados = 0;
    bool cabecalhoCompleto = false;
    int status = 0;
    std::string blocoAtual;
    std::string cabecalho;
    std::string pendente;
    std::size_t inicioPendente = 0;
    std::size_t corpoRecebido = 0;
    bool corpoExcedido = false;
    bool terminada = false;
    CURLcode resultado = CURLE_OK;
    TPedidoDeCertificado certificadoPedido = std::make_shared<std::atomic<bool>>(false);
    bool recusouSemCertificado = false;
    // Times the request went out; a second time only on a fresh connection after a kept one
    // died, and only for a request that changes nothing.
    int envios = 0;
    int enviosPermitidos = 1;
    // A connection came to the point of sending the request (libcurl's pre-request call let it go).
    bool pedidoPartiu = false;
    bool reenvioRecusado = false;
    Relogio::time_point ultimaAtividade = Relogio::now();
    curl_off_t ulVisto = 0, dlVisto = 0;
    DWORD falha = 0;  // once set, every later step reports it
    std::atomic<bool> abortada{false};

    CURL* Easy() const { return canal ? canal->easy.get() : nullptr; }
    CURLM* Multi() const { return canal ? canal->multi.get() : nullptr; }
    void TrocarCanal(std::unique_ptr<TCanalCurl> novo) {
        std::unique_ptr<TCanalCurl> velho;
        std::lock_guard guard(canalLock);
        velho = std::exchange(canal, std::move(novo));
    }
    // Closing a request's handle after its reply came whole (which aborts it) leaves its
    // connection sound; an abort in the middle fails the step running, which sets `falha`.
    bool TerminouBem() const { return terminada && resultado == CURLE_OK && falha == 0; }
    void Atividade() { ultimaAtividade = Relogio::now(); }
    DWORD Falhar(DWORD codigo);
    DWORD CodigoDoResultado() const;
    DWORD Conduzir(const std::function<bool()>& pronto, int limiteMs);
    void LerMensagens();
    void Configurar();
    // Starts the request on the channel; the code of the sending step.
    DWORD Partir(std::unique_ptr<TCanalCurl> novo);
    // Forgets a start whose handshake failed before anything of the request went out.
    void Recomecar();
    bool PrepararTls(SSL_CTX* ctx);
};

DWORD TTransferencia::TEstado::Falhar(DWORD codigo) {
    if (falha == 0) falha = codigo;
    // The channel closes with its connection, so the server sees the end at once; a failed
    // connection is never kept.
    if (naMulti) {
        curl_multi_remove_handle(Multi(), Easy());
        naMulti = false;
    }
    TrocarCanal(nullptr);
    return falha;
}

DWORD TTransferencia::TEstado::CodigoDoResultado() const {
    // A server that asks for a client certificate and gets none ends the handshake in a
    // way that reads like any TLS failure; name the real cause.
    if (recusouSemCertificado || (*certificadoPedido && !config.CertificadoCliente))
        return winnet::ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED;
    // A kept connection died after the request went out on it: the request is not sent again.
    if (reenvioRecusado) return winnet::ERROR_INTERNET_CONNECTION_ABORTED;
    if (corpoExcedido) return winnet::ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW;
    return CodigoDoCurl(resultado);
}

void TTransferencia::TEstado::LerMensagens() {
    int restantes = 0;
    while (CURLMsg* msg = curl_multi_info_read(Multi(), &restantes))
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == Easy()) {
            terminada = true;
            resultado = msg->data.result;
        }
}

DWORD TTransferencia::TEstado::Conduzir(const std::function<bool()>& pronto, int limiteMs) {
    for (;;) {
        if (falha != 0) return falha;
        if (abortada) return Falhar(winnet::ERROR_INTERNET_OPERATION_CANCELLED);
        if (pronto()) return 0;
        if (terminada) {
            if (resultado != CURLE_OK) return Falhar(CodigoDoResultado());
            return Falhar(winnet::ERROR_HTTP_INVALID_SERVER_RESPONSE);
        }
        int rodando = 0;
        if (curl_multi_perform(Multi(), &rodando) != CURLM_OK) return Falhar(winnet::ERROR_INTERNET_INTERNAL_ERROR);
        LerMensagens();
        if (pronto() || terminada || abortada) continue;

        int espera = 100;
        if (limiteMs > 0 && conectado) {
            const auto parado =
                std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - ultimaAtividade).count();
            if (parado >= limiteMs) return Falhar(winnet::ERROR_INTERNET_TIMEOUT);
            espera = static_cast<int>(std::min<long long>(espera, limiteMs - parado));
        }
        curl_multi_poll(Multi(), nullptr, 0, espera, nullptr);
    }
}

bool TTransferencia::TEstado::PrepararTls(SSL_CTX* ctx) {
    // The process's one store of trusted roots; the request's own relaxation goes on the
    // context, never on the shared store.
    if (!raizes) return false;
    SSL_CTX_set1_cert_store(ctx, raizes.get());
    if (!config.VerificarValidade) X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(ctx), X509_V_FLAG_NO_CHECK_TIME);

    static constexpr std::array<std::pair<unsigned, int>, 2> kVersoes{
        {{tlsV1_2, TLS1_2_VERSION}, {tlsV1_3, TLS1_3_VERSION}}};
    const unsigned oferecidos = ProtocolosOferecidos(config.Protocolos);
    int minimo = 0, maximo = 0;
    for (const auto& [bit, versao] : kVersoes)
        if (oferecidos & bit) {
            if (minimo == 0) minimo = versao;
            maximo = versao;
        }
    // Both ends are set whatever the library's own configuration allows.
    if (minimo == 0 || SSL_CTX_set_min_proto_version(ctx, minimo) != 1 ||
        SSL_CTX_set_max_proto_version(ctx, maximo) != 1)
        return false;
    SSL_CTX_set_options(ctx, SSL_OP_NO_SSLv3 | SSL_OP_NO_TLSv1 | SSL_OP_NO_TLSv1_1);

    if (config.CertificadoCliente) return config.CertificadoCliente->Aplicar(ctx);
    SSL_CTX_set_ex_data(ctx, IndiceDoPedidoDeCertificado(), new TPedidoDeCertificado(certificadoPedido));
    SSL_CTX_set_client_cert_cb(ctx, [](SSL* ssl, X509**, EVP_PKEY**) -> int {
        auto* pedido = static_cast<TPedidoDeCertificado*>(
            SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), IndiceDoPedidoDeCertificado()));
        if (pedido) **pedido = true;
        return 0;  // no certificate to give
    });
    return true;
}

void TTransferencia::TEstado::Configurar() {
    CURL* e = Easy();
    // A kept channel forgets the last request's options, not its connection or TLS sessions.
    curl_easy_reset(e);
    curl_easy_setopt(e, CURLOPT_URL, config.Url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, erroCurl);
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    if (!config.AgenteUsuario.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, config.AgenteUsuario.c_str());

    const std::string metodo = UpperCase(config.Metodo);
    if (metodo == "GET" && corpo.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (metodo == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, corpo.data());
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(corpo.size()));
        if (metodo != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, metodo.c_str());
    }

    curl_slist* lista = nullptr;
    for (const std::string& linha : config.Cabecalhos) lista = curl_slist_append(lista, linha.c_str());
    // Only what the caller asked for: no form content type, no Accept, no Expect dance.
    for (const char* nome : {"Content-Type", "Accept", "Expect"})
        if (!TemCabecalho(config.Cabecalhos, nome)) lista = curl_slist_append(lista, (std::string(nome) + ":").c_str());
    cabecalhos.reset(lista);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, lista);

    // An empty proxy text also keeps libcurl from reading the proxy environment variables.
    const std::string proxy = config.Proxy.empty() ? std::string() : "http://" + config.Proxy;
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
    // Always set, even empty: otherwise libcurl reads the exceptions from no_proxy.
    curl_easy_setopt(e, CURLOPT_NOPROXY, config.ProxyExcecoes.c_str());
    if (!config.Proxy.empty() && !config.ProxyUsuario.empty()) {
        curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, config.ProxyUsuario.c_str());
        curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, config.ProxySenha.c_str());
    }
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!config.Usuario.empty()) {
        curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(e, CURLOPT_USERNAME, config.Usuario.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, config.Senha.c_str());
    }
    if (config.TempoConexaoMs > 0)
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config.TempoConexaoMs));

    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, config.VerificarCadeia ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, config.VerificarNome ? 2L : 0L);
    // The roots come from the shared store (PrepararTls), not from files read per connection.
    curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(e, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
    curl_easy_setopt(
        e, CURLOPT_SSL_CTX_FUNCTION, +[](CURL*, void* ctx, void* dados) -> CURLcode {
            return static_cast<TEstado*>(dados)->PrepararTls(static_cast<SSL_CTX*>(ctx)) ? CURLE_OK
                                                                                         : CURLE_SSL_CERTPROBLEM;
        });

    curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(
        e, CURLOPT_PREREQFUNCTION, +[](void* dados, char*, char*, int, int) -> int {
            auto* estado = static_cast<TEstado*>(dados);
            estado->conectado = true;
            estado->Atividade();
            if (estado->config.FalharSemCertificadoPedido && *estado->certificadoPedido &&
                !estado->config.CertificadoCliente) {
                estado->recusouSemCertificado = true;
                return CURL_PREREQFUNC_ABORT;
            }
            // libcurl sends a request again on a fresh connection when a kept one died before
            // any reply came; only a request that changes nothing may go twice, and only once.
            if (++estado->envios > estado->enviosPermitidos) {
                estado->reenvioRecusado = true;
                return CURL_PREREQFUNC_ABORT;
            }
            estado->pedidoPartiu = true;
            return CURL_PREREQFUNC_OK;
        });

    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(e, CURLOPT_DEBUGDATA, this);
    curl_easy_setopt(
        e, CURLOPT_DEBUGFUNCTION, +[](CURL*, curl_infotype tipo, char*, size_t n, void* dados) -> int {
            auto* estado = static_cast<TEstado*>(dados);
            if (tipo == CURLINFO_HEADER_OUT) {
                estado->cabecalhoEnviado = true;
                estado->Atividade();
            } else if (tipo == CURLINFO_DATA_OUT) {
                estado->bytesEnviados += n;
                estado->Atividade();
            }
            return 0;
        });

    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(
        e, CURLOPT_XFERINFOFUNCTION,
        +[](void* dados, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) -> int {
            auto* estado = static_cast<TEstado*>(dados);
            if (dlnow != estado->dlVisto || ulnow != estado->ulVisto) {
                estado->dlVisto = dlnow;
                estado->ulVisto = ulnow;
                estado->Atividade();
            }
            return 0;
        });

    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(
        e, CURLOPT_HEADERFUNCTION, +[](char* dados, size_t, size_t n, void* ud) -> size_t {
            auto* estado = static_cast<TEstado*>(ud);
            estado->Atividade();
            const std::string_view linha(dados, n);
            if (linha.substr(0, 5) == "HTTP/") {
                estado->blocoAtual.assign(linha);
                const std::size_t espaco = linha.find(' ');
                estado->status = espaco == std::string_view::npos ? 0 : StrToIntDef(linha.substr(espaco + 1, 3), 0);
            } else {
                estado->blocoAtual.append(linha);
            }
            // The empty line ends a block; an interim reply (1xx) is followed by the real one.
            if ((linha == "\r\n" || linha == "\n") && !(estado->status >= 100 && estado->status < 200) &&
                !estado->cabecalhoCompleto) {
                estado->cabecalho = estado->blocoAtual;
                estado->cabecalhoCompleto = true;
            }
            return n;
        });

    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(
        e, CURLOPT_WRITEFUNCTION, +[](char* dados, size_t, size_t n, void* ud) -> size_t {
            auto* estado = static_cast<TEstado*>(ud);
            // A body past the limit ends the transfer before its bytes are kept.
            if (n > estado->config.LimiteCorpo - std::min(estado->corpoRecebido, estado->config.LimiteCorpo)) {
                estado->corpoExcedido = true;
                return 0;
            }
            estado->corpoRecebido += n;
            estado->pendente.append(dados, n);
            estado->Atividade();
            return n;
        });
}

TTransferencia::TTransferencia(TConfigTransferencia Config) : F(std::make_unique<TEstado>()) {
    IniciarCurl();
    F->config = std::move(Config);
    F->enviosPermitidos = PedidoRepetivel(F->config.Metodo, F->config.Cabecalhos) ? 2 : 1;
}

TTransferencia::~TTransferencia() {
    TEstado& s = *F;
    if (!s.naMulti) return;
    // Asked while the request is still on the channel: the socket its connection stays on.
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (s.TerminouBem() && curl_easy_getinfo(s.Easy(), CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK)
        s.canal->socket = socket;
    curl_multi_remove_handle(s.Multi(), s.Easy());
    // Only a connection whose exchange ended well serves another request.
    if (s.TerminouBem()) {
        std::lock_guard guard(s.canalLock);
        DevolverCanal(s.termos, std::move(s.canal));
    }
}

DWORD TTransferencia::Enviar(std::string Corpo) {
    TEstado& s = *F;
    if (s.iniciada) return s.Falhar(winnet::ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    s.iniciada = true;
    // No TLS version left to offer (SSL 2 and 3 never are): the secure channel cannot form.
    if (StartsText("https:", s.config.Url) && ProtocolosOferecidos(s.config.Protocolos) == 0)
        return s.Falhar(winnet::ERROR_INTERNET_SECURITY_CHANNEL_ERROR);
    s.corpo = std::move(Corpo);
    s.raizes = RepositorioConfianca();
    s.termos = {ServidorDoEndereco(s.config.Url), AjustesDaConexao(s.config), s.config.CertificadoCliente, s.raizes};
    std::unique_ptr<TCanalCurl> canal = TomarCanal(s.termos);
    const bool usado = canal && canal->usado;
    DWORD codigo = s.Partir(std::move(canal));
    // A server may answer the offer to resume a TLS session with a failed handshake (one
    // that asks for client certificates and names no session context does). Nothing of
    // the request went out, so it goes once more on a new channel, which offers none.
    if (codigo == winnet::ERROR_INTERNET_SECURITY_CHANNEL_ERROR && usado && !s.cabecalhoEnviado && !s.abortada) {
        s.Recomecar();
        codigo = s.Partir(NovoCanal());
    }
    return codigo;
}

DWORD TTransferencia::TEstado::Partir(std::unique_ptr<TCanalCurl> novo) {
    TrocarCanal(std::move(novo));
    if (!Easy() || !Multi()) return Falhar(winnet::ERROR_INTERNET_INTERNAL_ERROR);
    Configurar();
    if (curl_multi_add_handle(Multi(), Easy()) != CURLM_OK) return Falhar(winnet::ERROR_INTERNET_INTERNAL_ERROR);
    naMulti = true;
    Atividade();
    return Conduzir([this] { return (cabecalhoEnviado && bytesEnviados >= corpo.size()) || cabecalhoCompleto; },
                    config.TempoEnvioMs);
}

void TTransferencia::TEstado::Recomecar() {
    falha = 0;
    terminada = false;
    resultado = CURLE_OK;
    conectado = false;
    certificadoPedido = std::make_shared<std::atomic<bool>>(false);
    recusouSemCertificado = false;
    envios = 0;
    reenvioRecusado = false;
    bytesEnviados = 0;
    ulVisto = dlVisto = 0;
    erroCurl[0] = '\0';
}

DWORD TTransferencia::ReceberCabecalho() {
    TEstado& s = *F;
    if (!s.iniciada) return s.Falhar(winnet::ERROR_INTERNET_INCORRECT_HANDLE_STATE);
    s.Atividade();
    return s.Conduzir([&s] { return s.cabecalhoCompleto; }, s.config.TempoRecepcaoMs);
}

long TTransferencia::Ler(char* Destino, std::size_t Tamanho, DWORD& Erro) {
    TEstado& s = *F;
    Erro = 0;
    if (!s.iniciada) {
        Erro = s.Falhar(winnet::ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        return -1;
    }
    const auto haDados = [&s] { return s.inicioPendente < s.pendente.size(); };
    // What already arrived is handed out even when the transfer failed after it.
    if (!haDados()) {
        s.Atividade();
        const DWORD codigo =
            s.Conduzir([&] { return haDados() || (s.terminada && s.resultado == CURLE_OK); }, s.config.TempoRecepcaoMs);
        if (codigo != 0 && !haDados()) {
            Erro = codigo;
            return -1;
        }
    }
    const std::size_t n = std::min(Tamanho, s.pendente.size() - s.inicioPendente);
    std::memcpy(Destino, s.pendente.data() + s.inicioPendente, n);
    s.inicioPendente += n;
    if (s.inicioPendente == s.pendente.size()) {
        s.pendente.clear();
        s.inicioPendente = 0;
    }
    return static_cast<long>(n);
}

void TTransferencia::Abortar() {
    F->abortada = true;
    std::lock_guard guard(F->canalLock);
    if (CURLM* multi = F->Multi()) curl_multi_wakeup(multi);
}

int TTransferencia::Status() const { return F->status; }
std::string TTransferencia::Cabecalho() const { return F->cabecalho; }
std::string TTransferencia::Detalhe() const { return F->erroCurl; }
bool TTransferencia::NadaDoPedidoSaiu() const { return !F->pedidoPartiu; }

}  // namespace zori::http
