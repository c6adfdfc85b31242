#pragma once
// Local servers for the sender tests, all on 127.0.0.1 and a port the system picks:
// - THttpsLocal: an HTTPS (or plain HTTP) server over cpp-httplib that records every
//   request it gets; by default its certificate comes from a test authority made at run
//   time and it demands a client certificate from the test PKI's authority (TestPki.h);
// - TPortaSemServidor: a port nobody listens on;
// - TServidorMudo: a listener that takes connections and never says a word;
// - TProxyTunel: an HTTP proxy that only opens tunnels (CONNECT) to ports of 127.0.0.1;
// - ConfiancaDeTeste: the senders' trust narrowed to the servers above.
// Keys and certificates live only in the test process.
#include "platform/http/ServerTrust.h"
#include "tests/support/OuvinteHttp.h"
#include "tests/support/TestPki.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zori::test {

// An authority for servers, with server certificates whose subject alternative name is
// exactly the one given ("IP:127.0.0.1").
class TAutoridadeServidor : public TAutoridadeTeste {
public:
    explicit TAutoridadeServidor(const std::string& nome)
        : TAutoridadeTeste({{"C", "BR"}, {"O", "Teste"}, {"CN", nome}}, "5E4B") {}
};

// The authority the clients are told to trust, and one they are not.
inline const TAutoridadeServidor& AutoridadeConfiavel() {
    static const TAutoridadeServidor a("AC Servidores Teste");
    return a;
}
inline const TAutoridadeServidor& AutoridadeDesconhecida() {
    static const TAutoridadeServidor a("AC Desconhecida");
    return a;
}

struct TPedidoVisto {
    std::string metodo, alvo, corpo;
    std::multimap<std::string, std::string, httplib::detail::ci> cabecalhos;
    // Common name of the client certificate the TLS handshake presented; empty for none.
    std::string certificadoCliente;

    std::string Cabecalho(const std::string& nome) const {
        const auto it = cabecalhos.find(nome);
        return it == cabecalhos.end() ? std::string() : it->second;
    }
    bool Tem(const std::string& nome) const { return cabecalhos.count(nome) > 0; }
};

// While alive, the senders trust the servers of the tests (they chain to the trusted
// authority) and nothing else.
class ConfiancaDeTeste {
public:
    ConfiancaDeTeste() {
        http::TConfiancaServidor c;
        c.CAsPem = AutoridadeConfiavel().CaPem();
        c.ArquivoCAs = "/nonexistent/ICPBrasil.pem";
        http::DefinirConfiancaServidor(c);
    }
    ~ConfiancaDeTeste() { http::DefinirConfiancaServidor({}); }
    ConfiancaDeTeste(const ConfiancaDeTeste&) = delete;
    ConfiancaDeTeste& operator=(const ConfiancaDeTeste&) = delete;
};

struct TOpcoesServidor {
    bool tls = true;
    // The server's certificate: from the trusted or the unknown authority.
    bool autoridadeConfiavel = true;
    bool exigirCertificadoCliente = true;
    // TLS versions the server accepts (TLS1_2_VERSION...); 0: OpenSSL's defaults.
    int tlsMinimo = 0, tlsMaximo = 0;
};

class THttpsLocal {
public:
    explicit THttpsLocal(TOpcoesServidor o = {}) {
        if (o.tls) {
            const auto& autoridade = o.autoridadeConfiavel ? AutoridadeConfiavel() : AutoridadeDesconhecida();
            certificado_ = autoridade.EmitirServidor("IP:127.0.0.1");
            servidor_ = std::make_unique<httplib::SSLServer>([this, o](SSL_CTX& ctx) {
                if (SSL_CTX_use_certificate(&ctx, certificado_.cert.get()) != 1 ||
                    SSL_CTX_use_PrivateKey(&ctx, certificado_.chave.get()) != 1 ||
                    SSL_CTX_set_min_proto_version(&ctx, o.tlsMinimo) != 1 ||
                    SSL_CTX_set_max_proto_version(&ctx, o.tlsMaximo) != 1)
                    return false;
                if (o.exigirCertificadoCliente) {
                    X509_STORE* raizes = X509_STORE_new();
                    const std::string pem = Pki().CaPem();
                    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
                    X509* ca = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
                    BIO_free(bio);
                    X509_STORE_add_cert(raizes, ca);
                    X509_free(ca);
                    SSL_CTX_set_cert_store(&ctx, raizes);
                    SSL_CTX_set_verify(&ctx, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
                }
                return true;
            });
        } else {
            servidor_ = std::make_unique<httplib::Server>();
        }
        if (!servidor_->is_valid()) throw std::runtime_error("servidor de teste inválido");
        servidor_->set_keep_alive_max_count(1);
        servidor_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            Registrar(req);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        tls_ = o.tls;
    }

    ~THttpsLocal() { Parar(); }
    THttpsLocal(const THttpsLocal&) = delete;
    THttpsLocal& operator=(const THttpsLocal&) = delete;

    // Routes are set before Iniciar; the body a route receives is recorded with its request.
    using THandler = std::function<void(const httplib::Request&, httplib::Response&)>;
    void Post(const std::string& padrao, THandler h) { servidor_->Post(padrao, Gravando(std::move(h))); }
    void Get(const std::string& padrao, THandler h) { servidor_->Get(padrao, Gravando(std::move(h))); }

    // Returns once the server listens.
    void Iniciar() {
        porta_ = servidor_->bind_to_any_port("127.0.0.1");
        if (porta_ <= 0) throw std::runtime_error("sem porta para o servidor de teste");
        ouvinte_ = std::make_unique<quiravel::test::TOuvinteHttp>(*servidor_);
    }

    void Parar() { ouvinte_.reset(); }

    int Porta() const { return porta_; }
    std::string Url(const std::string& caminho, const std::string& host = "127.0.0.1") const {
        return std::string(tls_ ? "https://" : "http://") + host + ":" + std::to_string(porta_) + caminho;
    }

    std::vector<TPedidoVisto> Pedidos() const {
        std::lock_guard guard(lock_);
        return pedidos_;
    }

private:
    THandler Gravando(THandler h) {
        return [this, h = std::move(h)](const httplib::Request& req, httplib::Response& res) {
            {
                // Headers were recorded before routing; the body is read only now.
                std::lock_guard guard(lock_);
                if (!pedidos_.empty()) pedidos_.back().corpo = req.body;
            }
            h(req, res);
        };
    }

    void Registrar(const httplib::Request& req) {
        TPedidoVisto p;
        p.metodo = req.method;
        p.alvo = req.target;
        for (const auto& [nome, valor] : req.headers)
            if (nome != "REMOTE_ADDR" && nome != "REMOTE_PORT" && nome != "LOCAL_ADDR" && nome != "LOCAL_PORT")
                p.cabecalhos.emplace(nome, valor);
        if (req.ssl != nullptr)
            if (X509* cert = SSL_get1_peer_certificate(req.ssl)) {
                char cn[256] = "";
                X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn);
                p.certificadoCliente = cn;
                X509_free(cert);
            }
        std::lock_guard guard(lock_);
        pedidos_.push_back(std::move(p));
    }

    TAutoridadeTeste::TCertificadoServidor certificado_;
    std::unique_ptr<httplib::Server> servidor_;
    bool tls_ = true;
    int porta_ = 0;
    std::unique_ptr<quiravel::test::TOuvinteHttp> ouvinte_;
    mutable std::mutex lock_;
    std::vector<TPedidoVisto> pedidos_;
};

// A TCP socket bound to a port of 127.0.0.1 the system picks, listening when asked.
struct TSoqueteLocal {
    int fd;
    int porta;
};

inline TSoqueteLocal AbrirSoqueteLocal(bool escutar, const char* quem) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (escutar && ::listen(fd, 16) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error(quem);
    }
    return {fd, ntohs(a.sin_port)};
}

// A listening socket on 127.0.0.1 that is never accepted from: connections complete in
// the kernel's queue and then nothing is ever said.
class TServidorMudo {
public:
    TServidorMudo() {
        const TSoqueteLocal soquete = AbrirSoqueteLocal(true, "servidor mudo");
        fd_ = soquete.fd;
        porta_ = soquete.porta;
    }
    ~TServidorMudo() { ::close(fd_); }
    TServidorMudo(const TServidorMudo&) = delete;
    TServidorMudo& operator=(const TServidorMudo&) = delete;
    int Porta() const { return porta_; }

private:
    int fd_ = -1;
    int porta_ = 0;
};

// A port with no listener: a connection is refused. The port stays bound (never listening)
// for the life of the test process, so no other server of a parallel test can take it and
// turn the refusal into a silent wait.
inline int PortaSemServidor() {
    static const TSoqueteLocal soquete = AbrirSoqueteLocal(false, "porta livre");
    return soquete.porta;
}

// An HTTP proxy on 127.0.0.1 that answers CONNECT to a port of 127.0.0.1 by opening the
// tunnel and refuses everything else (405). It records the header block of every request
// it gets, so a test sees what the client told the proxy (and that nothing else got it).
class TProxyTunel {
public:
    TProxyTunel() {
        const TSoqueteLocal soquete = AbrirSoqueteLocal(true, "proxy de teste");
        fd_ = soquete.fd;
        porta_ = soquete.porta;
        aceitador_ = std::thread([this] { Aceitar(); });
    }
    ~TProxyTunel() {
        parar_ = true;
        aceitador_.join();
        for (std::thread& t : conexoes_) t.join();
        ::close(fd_);
    }
    TProxyTunel(const TProxyTunel&) = delete;
    TProxyTunel& operator=(const TProxyTunel&) = delete;

    int Porta() const { return porta_; }
    std::vector<std::string> Pedidos() const {
        std::lock_guard guard(lock_);
        return pedidos_;
    }

private:
    // Waits (in short steps, so a stop is seen) until fd can be read; false on a stop.
    bool Aguardar(int fd) const {
        while (!parar_) {
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, 50);
            if (r > 0) return true;
            if (r < 0) return false;
        }
        return false;
    }

    static bool EscreverTudo(int fd, const char* dados, std::size_t n) {
        while (n > 0) {
            const ssize_t w = ::send(fd, dados, n, MSG_NOSIGNAL);
            if (w <= 0) return false;
            dados += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }

    void Aceitar() {
        while (Aguardar(fd_)) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c >= 0) conexoes_.emplace_back([this, c] { Atender(c); });
        }
    }

    void Atender(int cliente) {
        std::string recebido;
        char bloco[16384];
        std::size_t fim = std::string::npos;
        while (fim == std::string::npos && recebido.size() < 65536 && Aguardar(cliente)) {
            const ssize_t r = ::recv(cliente, bloco, sizeof bloco, 0);
            if (r <= 0) break;
            recebido.append(bloco, static_cast<std::size_t>(r));
            fim = recebido.find("\r\n\r\n");
        }
        if (fim == std::string::npos) {
            ::close(cliente);
            return;
        }
        const std::string cabecalho = recebido.substr(0, fim + 4);
        {
            std::lock_guard guard(lock_);
            pedidos_.push_back(cabecalho);
        }
        const std::string prefixo = "CONNECT 127.0.0.1:";
        int servidor = -1;
        if (cabecalho.compare(0, prefixo.size(), prefixo) == 0) {
            const int porta = std::atoi(cabecalho.c_str() + prefixo.size());
            servidor = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<std::uint16_t>(porta));
            if (porta <= 0 || porta > 65535 || ::connect(servidor, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(servidor);
                servidor = -1;
            }
        }
        if (servidor < 0) {
            const std::string recusa = "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n";
            EscreverTudo(cliente, recusa.data(), recusa.size());
            ::close(cliente);
            return;
        }
        const std::string aberto = "HTTP/1.1 200 Connection established\r\n\r\n";
        const std::string sobra = recebido.substr(fim + 4);
        if (EscreverTudo(cliente, aberto.data(), aberto.size()) && EscreverTudo(servidor, sobra.data(), sobra.size())) {
            // Bytes both ways until either side closes.
            while (!parar_) {
                pollfd p[2] = {{cliente, POLLIN, 0}, {servidor, POLLIN, 0}};
                const int r = ::poll(p, 2, 50);
                if (r < 0) break;
                if (r == 0) continue;
                bool fechou = false;
                for (int i = 0; i < 2 && !fechou; ++i) {
                    if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                    const ssize_t n = ::recv(p[i].fd, bloco, sizeof bloco, 0);
                    fechou = n <= 0 || !EscreverTudo(p[1 - i].fd, bloco, static_cast<std::size_t>(n));
                }
                if (fechou) break;
            }
        }
        ::close(servidor);
        ::close(cliente);
    }

    int fd_ = -1;
    int porta_ = 0;
    std::atomic<bool> parar_{false};
    std::thread aceitador_;
    std::vector<std::thread> conexoes_;
    mutable std::mutex lock_;
    std::vector<std::string> pedidos_;
};

}  // namespace zori::test
