#include "tests/authority/server/frente/ServidorHttps.h"

#include "tests/authority/server/frente/ConexaoHttps.h"
#include "tests/authority/server/frente/InterpreteHttp.h"
#include "tests/authority/server/frente/OuvinteHttps.h"
#include "tests/authority/server/pedidos/Assinaturas.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <iostream>
#include <stdexcept>

namespace zori::autoridade {
namespace {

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

TContextoSsl PrepararTls(const TMaterialTls& material) {
    TContextoSsl contexto(SSL_CTX_new(TLS_server_method()));
    if (!contexto) throw std::runtime_error("o contexto TLS do servidor não pôde ser criado");
    // A client that closes without the TLS closing alert has ended its side all the same; a
    // client may not renegotiate its way around the deadlines.
    SSL_CTX_set_options(contexto.get(), SSL_OP_NO_COMPRESSION | SSL_OP_IGNORE_UNEXPECTED_EOF | SSL_OP_NO_RENEGOTIATION);
    TBio bioCertificado(
        BIO_new_mem_buf(material.certificadoPem.data(), static_cast<int>(material.certificadoPem.size())));
    TX509 certificado(PEM_read_bio_X509(bioCertificado.get(), nullptr, nullptr, nullptr));
    TBio bioChave(BIO_new_mem_buf(material.chavePem.data(), static_cast<int>(material.chavePem.size())));
    TChavePublica chave(PEM_read_bio_PrivateKey(bioChave.get(), nullptr, nullptr, nullptr));
    if (!certificado || !chave || SSL_CTX_use_certificate(contexto.get(), certificado.get()) != 1 ||
        SSL_CTX_use_PrivateKey(contexto.get(), chave.get()) != 1 ||
        SSL_CTX_set_min_proto_version(contexto.get(), TLS1_2_VERSION) != 1 ||
        SSL_CTX_set_session_id_context(contexto.get(), reinterpret_cast<const unsigned char*>(kContextoDeSessao.data()),
                                       static_cast<unsigned int>(kContextoDeSessao.size())) != 1)
        throw std::runtime_error("o certificado ou a chave do servidor não puderam ser lidos");
    X509_STORE* repositorio = X509_STORE_new();
    STACK_OF(X509_NAME)* nomes = sk_X509_NAME_new_null();
    const bool lidas = LerAutoridades(material.casClientesPem, repositorio, nomes);
    // The context owns both from here on.
    SSL_CTX_set_cert_store(contexto.get(), repositorio);
    SSL_CTX_set_client_CA_list(contexto.get(), nomes);
    SSL_CTX_set_verify(contexto.get(), SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
    if (!lidas) throw std::runtime_error("o certificado ou a chave do servidor não puderam ser lidos");
    return contexto;
}

TPedidoHttp PedidoDe(const httplib::Request& req) {
    TPedidoHttp pedido;
    if (const TConexaoHttps* conexao = TConexaoHttps::DaSessao(req.ssl)) pedido.conexao = conexao->Numero();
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

TServidorHttps::TServidorHttps(const TMaterialTls& material, TAtendente atendente, TLimitesHttp limites)
    : atendente_(std::move(atendente)),
      limites_(limites),
      contexto_(PrepararTls(material)),
      interprete_(std::make_unique<TInterpreteHttp>(limites_)) {
    const auto manipulador = [this](const httplib::Request& req, httplib::Response& res) {
        const TRespostaHttp resposta = atendente_(PedidoDe(req));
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
                if (TConexaoHttps* conexao = TConexaoHttps::DaSessao(req.ssl)) conexao->EncerrarSemResposta();
                res.set_content_provider(1, "text/plain",
                                         [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
                return;
            case TEntrega::Lento: Esperar(resposta.ms); break;
            case TEntrega::Normal: break;
        }
        res.status = resposta.status;
        res.set_content(resposta.corpo, resposta.contentType);
    };
    interprete_->Post(".*", manipulador);
    interprete_->Get(".*", manipulador);
    vigia_ = std::thread([this] { Vigiar(); });
}

TServidorHttps::~TServidorHttps() {
    {
        std::lock_guard guarda(lock_);
        encerrando_ = true;
        if (ouvinte_) {
            ouvinte_->Parar(nullptr);
            parados_.push_back(std::move(ouvinte_));
        }
    }
    sinal_.notify_all();
    vigia_.join();
    // Their connections' threads are woken: a held one by encerrando_, the others by Parar.
    parados_.clear();
}

void TServidorHttps::Abrir(int porta) {
    ouvinte_ = std::make_unique<TOuvinteHttps>(porta, *contexto_, *interprete_, limites_);
    porta_ = ouvinte_->Porta();
}

int TServidorHttps::Iniciar(int porta) {
    std::lock_guard guarda(lock_);
    Abrir(porta);
    return porta_;
}

void TServidorHttps::Recusar(std::chrono::milliseconds duracao, const SSL* emAtendimento) {
    {
        std::lock_guard guarda(lock_);
        if (ouvinte_) {
            ouvinte_->Parar(emAtendimento);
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
    if (!ouvinte_ && porta_ != 0 && !encerrando_) Abrir(porta_);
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
                if (!ouvinte_) Abrir(porta_);
            } catch (const std::exception& e) {
                std::cerr << "autoridade local: " << e.what() << std::endl;
            }
        } else {
            sinal_.wait(guarda, [&] { return encerrando_ || reabrirAgendado_; });
        }
    }
}

}  // namespace zori::autoridade
