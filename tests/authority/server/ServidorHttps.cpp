#include "tests/authority/server/ServidorHttps.h"

#include "tests/authority/server/Assinaturas.h"
#include "tests/authority/server/ConexoesHttps.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <sys/socket.h>

#include <iostream>
#include <stdexcept>

namespace zori::autoridade {

struct TServidorHttps::TOuvinte {
    std::unique_ptr<httplib::SSLServer> servidor;
    std::thread thread;
};

namespace {

// Each connection takes a thread while it is served; held connections keep theirs.
constexpr std::size_t kLinhasDeAtendimento = 32;
constexpr std::size_t kMaiorPedido = 8 * 1024 * 1024;
// Requests one kept connection may carry, and how long it may stay idle, as real servers do.
constexpr std::size_t kPedidosPorConexao = 1000;
constexpr time_t kConexaoOciosaS = 5;
// Names the sessions this server makes, so that a client may resume one on its next
// connection: with a client certificate required, OpenSSL refuses to resume a session of a
// server that names none. A resumed session keeps the client certificate it was made with.
constexpr std::string_view kContextoDeSessao = "autoridade-local";

// Reads every certificate of the PEM text into the store and the list of names the
// handshake offers the client.
bool LerAutoridades(const std::string& pem, X509_STORE* repositorio, STACK_OF(X509_NAME) * nomes) {
    TBio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    int lidas = 0;
    while (TX509 ca{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) {
        X509_STORE_add_cert(repositorio, ca.get());
        sk_X509_NAME_push(nomes, X509_NAME_dup(X509_get_subject_name(ca.get())));
        ++lidas;
    }
    return lidas > 0;
}

bool PrepararTls(SSL_CTX& contexto, const TMaterialTls& material) {
    TBio bioCertificado(
        BIO_new_mem_buf(material.certificadoPem.data(), static_cast<int>(material.certificadoPem.size())));
    TX509 certificado(PEM_read_bio_X509(bioCertificado.get(), nullptr, nullptr, nullptr));
    TBio bioChave(BIO_new_mem_buf(material.chavePem.data(), static_cast<int>(material.chavePem.size())));
    TChavePublica chave(PEM_read_bio_PrivateKey(bioChave.get(), nullptr, nullptr, nullptr));
    if (!certificado || !chave || SSL_CTX_use_certificate(&contexto, certificado.get()) != 1 ||
        SSL_CTX_use_PrivateKey(&contexto, chave.get()) != 1 ||
        SSL_CTX_set_min_proto_version(&contexto, TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_session_id_context(&contexto, reinterpret_cast<const unsigned char*>(kContextoDeSessao.data()),
                                       static_cast<unsigned int>(kContextoDeSessao.size())) != 1)
        return false;
    X509_STORE* repositorio = X509_STORE_new();
    STACK_OF(X509_NAME)* nomes = sk_X509_NAME_new_null();
    const bool lidas = LerAutoridades(material.casClientesPem, repositorio, nomes);
    // The context owns both from here on.
    SSL_CTX_set_cert_store(&contexto, repositorio);
    SSL_CTX_set_client_CA_list(&contexto, nomes);
    SSL_CTX_set_verify(&contexto, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    return lidas;
}

TPedidoHttp PedidoDe(const httplib::Request& req, const void* ouvinte) {
    TPedidoHttp pedido;
    pedido.conexao = NumeroDaConexao(req.ssl, ouvinte);
    pedido.sessaoRetomada = req.ssl != nullptr && SSL_session_reused(req.ssl) == 1;
    pedido.metodo = req.method;
    pedido.caminho = req.path;
    pedido.contentType = req.get_header_value("Content-Type");
    pedido.soapAction = req.get_header_value("SOAPAction");
    pedido.corpo = req.body;
    if (req.ssl != nullptr)
        if (TX509 certificado{SSL_get1_peer_certificate(req.ssl)}) {
            pedido.cnpjTransmissor = CnpjDoCertificado(certificado.get());
            unsigned char* der = nullptr;
            const int tamanho = i2d_X509(certificado.get(), &der);
            if (tamanho > 0) pedido.certificadoTransmissor.assign(reinterpret_cast<const char*>(der), tamanho);
            OPENSSL_free(der);
        }
    return pedido;
}

// The status line and headers go out, then half of the body, then the connection drops.
void EntregarPelaMetade(httplib::Response& res, const TRespostaHttp& resposta) {
    auto corpo = std::make_shared<std::string>(resposta.corpo);
    res.status = resposta.status;
    res.set_content_provider(corpo->size(), resposta.contentType,
                             [corpo](std::size_t inicio, std::size_t, httplib::DataSink& saida) {
                                 if (inicio != 0) return false;
                                 saida.write(corpo->data(), corpo->size() / 2);
                                 return true;
                             });
}

}  // namespace

TServidorHttps::TServidorHttps(TMaterialTls material, TAtendente atendente)
    : material_(std::move(material)), atendente_(std::move(atendente)) {
    vigia_ = std::thread([this] { Vigiar(); });
}

TServidorHttps::~TServidorHttps() {
    {
        std::lock_guard guarda(lock_);
        encerrando_ = true;
        if (ouvinte_) {
            ouvinte_->servidor->stop();
            parados_.push_back(std::move(ouvinte_));
        }
    }
    sinal_.notify_all();
    vigia_.join();
    for (auto& o : parados_) o->thread.join();
}

std::unique_ptr<TServidorHttps::TOuvinte> TServidorHttps::Abrir(int porta) {
    auto ouvinte = std::make_unique<TOuvinte>();
    ouvinte->servidor =
        std::make_unique<httplib::SSLServer>([this](SSL_CTX& contexto) { return PrepararTls(contexto, material_); });
    httplib::SSLServer& s = *ouvinte->servidor;
    if (!s.is_valid()) throw std::runtime_error("o certificado ou a chave do servidor não puderam ser lidos");
    s.new_task_queue = [] { return new httplib::ThreadPool(kLinhasDeAtendimento); };
    s.set_keep_alive_max_count(kPedidosPorConexao);
    s.set_keep_alive_timeout(kConexaoOciosaS);
    // Without it a reply on a kept connection waits for the client's delayed acknowledgement.
    s.set_tcp_nodelay(true);
    s.set_payload_max_length(kMaiorPedido);
    const auto manipulador = [this, ouvinte = ouvinte.get()](const httplib::Request& req, httplib::Response& res) {
        const TRespostaHttp resposta = atendente_(PedidoDe(req, ouvinte));
        if (resposta.recusarDepois) {
            // The client keeps no connection to a server about to refuse it.
            res.set_header("Connection", "close");
            Recusar(std::chrono::milliseconds(resposta.recusarDepois->ms), req.ssl);
        }
        switch (resposta.entrega) {
            case TEntrega::Mudo:
                Esperar(resposta.ms);
                // Given up: the connection closes without a word.
                res.set_content_provider(1, "text/plain",
                                         [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
                return;
            case TEntrega::Cortar: EntregarPelaMetade(res, resposta); return;
            case TEntrega::Fechar:
                // Not even the status line goes out; the TLS session ends in good order, as
                // a server ends a kept connection, so that the client may resume it.
                if (req.ssl) {
                    SSL_shutdown(const_cast<SSL*>(req.ssl));
                    shutdown(SSL_get_fd(req.ssl), SHUT_RDWR);
                }
                res.set_content_provider(1, "text/plain",
                                         [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
                return;
            case TEntrega::Lento: Esperar(resposta.ms); break;
            case TEntrega::Normal: break;
        }
        res.status = resposta.status;
        res.set_content(resposta.corpo, resposta.contentType);
    };
    s.Post(".*", manipulador);
    s.Get(".*", manipulador);
    const int aberta = porta == 0 ? s.bind_to_any_port("127.0.0.1") : (s.bind_to_port("127.0.0.1", porta) ? porta : -1);
    if (aberta <= 0) throw std::runtime_error("a porta " + std::to_string(porta) + " não pôde ser aberta");
    porta_ = aberta;
    ouvinte->thread = std::thread([&s] { s.listen_after_bind(); });
    // A stop before the loop runs would be lost.
    while (!s.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ouvinte;
}

int TServidorHttps::Iniciar(int porta) {
    std::lock_guard guarda(lock_);
    ouvinte_ = Abrir(porta);
    return porta_;
}

void TServidorHttps::Recusar(std::chrono::milliseconds duracao, const SSL* emAtendimento) {
    {
        std::lock_guard guarda(lock_);
        if (ouvinte_) {
            ouvinte_->servidor->stop();
            EncerrarConexoes(ouvinte_.get(), emAtendimento);
            parados_.push_back(std::move(ouvinte_));
        }
        reabrirAgendado_ = duracao.count() > 0;
        reabrirEm_ = std::chrono::steady_clock::now() + duracao;
    }
    sinal_.notify_all();
}

void TServidorHttps::Reabrir() {
    std::lock_guard guarda(lock_);
    reabrirAgendado_ = false;
    if (!ouvinte_ && porta_ != 0 && !encerrando_) ouvinte_ = Abrir(porta_);
}

void TServidorHttps::LiberarMudos() {
    {
        std::lock_guard guarda(lock_);
        ++geracaoMudos_;
    }
    sinal_.notify_all();
}

void TServidorHttps::Esperar(int ms) {
    std::unique_lock guarda(lock_);
    const std::uint64_t geracao = geracaoMudos_;
    sinal_.wait_for(guarda, std::chrono::milliseconds(ms), [&] { return encerrando_ || geracaoMudos_ != geracao; });
}

void TServidorHttps::Vigiar() {
    std::unique_lock guarda(lock_);
    while (!encerrando_) {
        if (reabrirAgendado_) {
            if (sinal_.wait_until(guarda, reabrirEm_, [&] { return encerrando_ || !reabrirAgendado_; })) continue;
            reabrirAgendado_ = false;
            try {
                if (!ouvinte_) ouvinte_ = Abrir(porta_);
            } catch (const std::exception& e) {
                std::cerr << "autoridade local: " << e.what() << std::endl;
            }
        } else {
            sinal_.wait(guarda, [&] { return encerrando_ || reabrirAgendado_; });
        }
    }
}

}  // namespace zori::autoridade
