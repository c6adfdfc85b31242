/*
 * Talks to a server on the loopback over a plain socket, on which a TLS session can be started at
 * any later moment. The constructor connects; once Apertar has succeeded, Enviar and LerUmaVez go
 * through the session instead of straight to the socket. When the socket is not ready they wait in
 * Esperar until a fixed point in time, so repeated tries share one limit instead of each getting a
 * new one. The two functions at the end need no connection: one builds a request, the other splits
 * received bytes into whole replies.
 */
#include "tests/authority/ClienteTlsCru.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>

namespace zori::test {
namespace {

using TRelogio = std::chrono::steady_clock;

// The TLS library writes to the socket with write(): a server that has ended the connection
// must fail the call, not end the test program.
const bool kSemSigpipe = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();

// Reads PEM blocks until none can be read, so the text may hold several certificates. The store
// takes its own reference to each, which lets ca be freed on every turn.
void AdicionarCertificados(SSL_CTX* contexto, const std::string& caPem) {
    autoridade::TBio bio(BIO_new_mem_buf(caPem.data(), static_cast<int>(caPem.size())));
    while (autoridade::TX509 ca{PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)})
        X509_STORE_add_cert(SSL_CTX_get_cert_store(contexto), ca.get());
}

}  // namespace

TClienteTlsCru::TClienteTlsCru(int porta) {
    static_cast<void>(kSemSigpipe);
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<std::uint16_t>(porta));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // On failure socket_ keeps its -1, and Apertar, Enviar and LerUmaVez then return false.
    if (s >= 0 && ::connect(s, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) == 0) {
        socket_ = s;
        // Non-blocking from here, so that every wait has the limit of its call.
        ::fcntl(socket_, F_SETFL, ::fcntl(socket_, F_GETFL) | O_NONBLOCK);
    } else if (s >= 0) {
        ::close(s);
    }
}

TClienteTlsCru::~TClienteTlsCru() {
    // The session goes first because it uses the socket but does not own it. No TLS closing
    // message is sent; the server just sees the TCP connection end.
    sessao_.reset();
    if (socket_ >= 0) ::close(socket_);
}

bool TClienteTlsCru::Esperar(short eventos, TRelogio::time_point prazo) const {
    // Rounded up so that a remainder below a millisecond still waits: 0.4 ms becomes a poll of 1
    // ms, not 0, which would count as expired.
    const auto restante = std::chrono::ceil<std::chrono::milliseconds>(prazo - TRelogio::now());
    if (restante.count() <= 0) return false;
    pollfd p{socket_, eventos, 0};
    // An error or hang-up on the socket also counts as ready; the caller's next read or write then
    // finds out what happened.
    return ::poll(&p, 1, static_cast<int>(std::min<long long>(restante.count(), INT_MAX))) > 0;
}

bool TClienteTlsCru::Apertar(const std::string& caPem, const std::string& certificadoPem, const std::string& chavePem,
                             std::chrono::milliseconds limite) {
    if (socket_ < 0) return false;
    contexto_.reset(SSL_CTX_new(TLS_client_method()));
    SSL_CTX_set_verify(contexto_.get(), SSL_VERIFY_PEER, nullptr);
    AdicionarCertificados(contexto_.get(), caPem);
    autoridade::TBio bioCertificado(BIO_new_mem_buf(certificadoPem.data(), static_cast<int>(certificadoPem.size())));
    autoridade::TX509 certificado(PEM_read_bio_X509(bioCertificado.get(), nullptr, nullptr, nullptr));
    autoridade::TBio bioChave(BIO_new_mem_buf(chavePem.data(), static_cast<int>(chavePem.size())));
    autoridade::TChavePublica chave(PEM_read_bio_PrivateKey(bioChave.get(), nullptr, nullptr, nullptr));
    // The certificate is set before the key, so that OpenSSL also refuses a key that does not
    // belong to it.
    if (!certificado || !chave || SSL_CTX_use_certificate(contexto_.get(), certificado.get()) != 1 ||
        SSL_CTX_use_PrivateKey(contexto_.get(), chave.get()) != 1)
        return false;
    sessao_.reset(SSL_new(contexto_.get()));
    SSL_set_fd(sessao_.get(), socket_);
    const auto prazo = TRelogio::now() + limite;
    for (;;) {
        // SSL_get_error also looks at the thread's error queue, where an entry left by an earlier
        // call could be taken for a failure of this one.
        ERR_clear_error();
        const int r = SSL_connect(sessao_.get());
        if (r == 1) return true;
        const int erro = SSL_get_error(sessao_.get(), r);
        if (erro == SSL_ERROR_WANT_READ && Esperar(POLLIN, prazo)) continue;
        if (erro == SSL_ERROR_WANT_WRITE && Esperar(POLLOUT, prazo)) continue;
        // Without a session, later calls would use the raw socket again.
        sessao_.reset();
        return false;
    }
}

bool TClienteTlsCru::Enviar(std::string_view bytes) {
    if (socket_ < 0) return false;
    // Loopback takes a test's few bytes at once; a server that does not read them for
    // this long has given up on the connection.
    const auto prazo = TRelogio::now() + std::chrono::seconds(10);
    // Empty input succeeds without touching the connection.
    while (!bytes.empty()) {
        int enviados = 0;
        if (sessao_) {
            ERR_clear_error();
            enviados = SSL_write(sessao_.get(), bytes.data(), static_cast<int>(bytes.size()));
            if (enviados <= 0) {
                const int erro = SSL_get_error(sessao_.get(), enviados);
                // The view is unchanged on a retry, as OpenSSL requires the same data again after
                // an unfinished write. Either direction may be wanted, since TLS can need to read
                // before it can write.
                if (erro == SSL_ERROR_WANT_WRITE && Esperar(POLLOUT, prazo)) continue;
                if (erro == SSL_ERROR_WANT_READ && Esperar(POLLIN, prazo)) continue;
                return false;
            }
        } else {
            const ssize_t n = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n < 0 && errno == EAGAIN && Esperar(POLLOUT, prazo)) continue;
            if (n <= 0) return false;
            enviados = static_cast<int>(n);
        }
        // A raw send may take only part: of 10 bytes with 4 taken, the next turn sends the other
        // 6.
        bytes.remove_prefix(static_cast<std::size_t>(enviados));
    }
    return true;
}

void TClienteTlsCru::FecharEnvio() {
    if (socket_ >= 0) ::shutdown(socket_, SHUT_WR);
}

// True does not mean that bytes came: it is also the result when the deadline passes in silence.
bool TClienteTlsCru::LerUmaVez(std::string& destino, TRelogio::time_point prazo) {
    if (socket_ < 0) return false;
    char bloco[16384];
    for (;;) {
        int lidos = 0;
        int erro = SSL_ERROR_NONE;
        if (sessao_) {
            ERR_clear_error();
            // Reading is tried before any poll because the session may already hold decrypted
            // bytes, which a poll of the socket would not show.
            lidos = SSL_read(sessao_.get(), bloco, sizeof bloco);
            if (lidos <= 0) erro = SSL_get_error(sessao_.get(), lidos);
        } else {
            const ssize_t n = ::recv(socket_, bloco, sizeof bloco, 0);
            lidos = static_cast<int>(n);
            // Raw errors are put into OpenSSL's codes so that both paths share the handling below.
            // An end of stream (n is 0) keeps SSL_ERROR_NONE and falls through to the final false.
            if (n < 0) erro = errno == EAGAIN ? SSL_ERROR_WANT_READ : SSL_ERROR_SYSCALL;
        }
        if (lidos > 0) {
            destino.append(bloco, static_cast<std::size_t>(lidos));
            return true;
        }
        // Nothing within the limit: still open.
        if (erro == SSL_ERROR_WANT_READ) {
            if (!Esperar(POLLIN, prazo)) return true;
            continue;
        }
        if (erro == SSL_ERROR_WANT_WRITE) {
            if (!Esperar(POLLOUT, prazo)) return true;
            continue;
        }
        return false;
    }
}

// Nothing asks the server to close, so several of these can be joined and sent on one connection.
std::string PedidoHttp(std::string_view caminho, std::string_view corpo) {
    return "POST " + std::string(caminho) +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
           "Content-Length: " +
           std::to_string(corpo.size()) + "\r\n\r\n" + std::string(corpo);
}

std::vector<TRespostaCrua> RespostasHttp(std::string_view bytes) {
    std::vector<TRespostaCrua> respostas;
    for (;;) {
        const std::size_t fimCabecalho = bytes.find("\r\n\r\n");
        if (!bytes.starts_with("HTTP/1.") || fimCabecalho == std::string_view::npos) break;
        std::string cabecalho(bytes.substr(0, fimCabecalho));
        // Header names ignore case, so one lower-case search finds them all; the body is cut from
        // the untouched bytes.
        std::transform(cabecalho.begin(), cabecalho.end(), cabecalho.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const std::size_t campo = cabecalho.find("\r\ncontent-length:");
        // 17 is the length of the searched text, line break included, and strtoul skips the blank
        // after it. Without the field the body counts as empty, as in a 100 reply.
        const std::size_t tamanho =
            campo == std::string::npos ? 0 : std::strtoul(cabecalho.c_str() + campo + 17, nullptr, 10);
        // With the header's end at 40 and a length of 5, the reply takes 40 + 4 + 5 = 49 bytes;
        // with 48 there it is incomplete.
        if (bytes.size() < fimCabecalho + 4 + tamanho) break;
        // The status follows the 9 characters of "HTTP/1.1 ", so "HTTP/1.1 200 OK" gives 200.
        respostas.push_back(
            {std::atoi(std::string(bytes.substr(9, 3)).c_str()), std::string(bytes.substr(fimCabecalho + 4, tamanho))});
        bytes.remove_prefix(fimCabecalho + 4 + tamanho);
    }
    return respostas;
}

}  // namespace zori::test
