/*
 * Relays TCP connections between a loopback address of its own and the real server, on the same
 * port number, and can drop them all and listen again on demand. One thread does the relaying in a
 * poll loop; other threads reach it through a request field guarded by a mutex, a byte in a pipe
 * that wakes the poll, and a condition variable that reports the request done. Once that thread
 * runs, it alone opens and closes the relay's sockets.
 */
#include "tests/support/ProxyTcp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>
#include <stdexcept>

namespace quiravel::test {
namespace {

sockaddr_in Endereco(const std::string& host, int porta) {
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<uint16_t>(porta));
    inet_pton(AF_INET, host.c_str(), &endereco.sin_addr);
    return endereco;
}

// Setting -1 makes a second call harmless and marks the listener as closed for Executar.
void Fechar(int& fd) {
    if (fd >= 0) {
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
    }
    fd = -1;
}

// send may take only part of the data, so the rest goes in further turns; MSG_NOSIGNAL turns a
// closed peer into a false result instead of a SIGPIPE, which by default ends the process.
bool EscreverTudo(int fd, const char* dados, ssize_t tamanho) {
    while (tamanho > 0) {
        const ssize_t n = ::send(fd, dados, static_cast<size_t>(tamanho), MSG_NOSIGNAL);
        if (n <= 0) return false;
        dados += n;
        tamanho -= n;
    }
    return true;
}

}  // namespace

TProxyTcp::TProxyTcp(std::string hostServidor, int porta) : hostServidor_(std::move(hostServidor)), porta_(porta) {
    if (::pipe(acordar_) != 0) throw std::runtime_error("pipe falhou");
    std::mt19937 sorteio(std::random_device{}());
    const int inicio = std::uniform_int_distribution<int>(10, 250)(sorteio);
    for (int i = 0; i <= 240 && escuta_ < 0; ++i) {
        host_ = "127.0.0." + std::to_string(10 + (inicio - 10 + i) % 241);
        Escutar();
    }
    if (escuta_ < 0) throw std::runtime_error("nenhum endereço de loopback livre na porta " + std::to_string(porta_));
    thread_ = std::thread([this] { Executar(); });
}

TProxyTcp::~TProxyTcp() {
    // The thread polls the pipe, so it has to end before the pipe is closed.
    Pedir(TPedido::Fim);
    thread_.join();
    ::close(acordar_[0]);
    ::close(acordar_[1]);
}

void TProxyTcp::Parar() { Pedir(TPedido::Parar); }
void TProxyTcp::Retomar() { Pedir(TPedido::Retomar); }

// Blocks until the thread has carried the request out, so once Parar returns the connections are
// already closed. The wait releases the mutex, which the thread needs to read the request.
void TProxyTcp::Pedir(TPedido pedido) {
    std::unique_lock guarda(lock_);
    pedido_ = pedido;
    const char byte = 1;
    (void)!::write(acordar_[1], &byte, 1);
    atendido_.wait(guarda, [this] { return pedido_ == TPedido::Nenhum; });
}

bool TProxyTcp::Escutar() {
    escuta_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Lets Retomar bind the same address while connections just closed still linger in TIME_WAIT.
    const int sim = 1;
    ::setsockopt(escuta_, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
    const sockaddr_in endereco = Endereco(host_, porta_);
    if (::bind(escuta_, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0 ||
        ::listen(escuta_, 16) != 0) {
        Fechar(escuta_);
        return false;
    }
    return true;
}

void TProxyTcp::Aceitar() {
    int cliente = ::accept4(escuta_, nullptr, nullptr, SOCK_CLOEXEC);
    if (cliente < 0) return;
    int servidor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in endereco = Endereco(hostServidor_, porta_);
    // With the server unreachable, the client is accepted and then closed at once.
    if (::connect(servidor, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0) {
        Fechar(servidor);
        Fechar(cliente);
        return;
    }
    const int sim = 1;
    ::setsockopt(cliente, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
    ::setsockopt(servidor, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
    conexoes_.emplace_back(cliente, servidor);
}

void TProxyTcp::FecharConexoes() {
    for (auto& [cliente, servidor] : conexoes_) {
        Fechar(cliente);
        Fechar(servidor);
    }
    conexoes_.clear();
}

// False on end of stream as well as on error, so when either side closes, the whole pair goes.
bool TProxyTcp::Repassar(int de, int para) {
    char buffer[65536];
    const ssize_t n = ::recv(de, buffer, sizeof buffer, 0);
    return n > 0 && EscreverTudo(para, buffer, n);
}

void TProxyTcp::Executar() {
    for (;;) {
        std::vector<pollfd> fds{{acordar_[0], POLLIN, 0}};
        if (escuta_ >= 0) fds.push_back({escuta_, POLLIN, 0});
        // The listener, when open, takes index 1 and the pairs follow: conexoes_[1] then sits at 4
        // and 5.
        const std::size_t primeiraConexao = fds.size();
        for (const auto& [cliente, servidor] : conexoes_) {
            fds.push_back({cliente, POLLIN, 0});
            fds.push_back({servidor, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) continue;

        if (fds[0].revents != 0) {
            char lixo[64];
            (void)!::read(acordar_[0], lixo, sizeof lixo);
            std::lock_guard guarda(lock_);
            switch (pedido_) {
                case TPedido::Parar:
                    Fechar(escuta_);
                    FecharConexoes();
                    break;
                case TPedido::Retomar:
                    if (escuta_ < 0) Escutar();
                    break;
                case TPedido::Fim:
                    Fechar(escuta_);
                    FecharConexoes();
                    pedido_ = TPedido::Nenhum;
                    atendido_.notify_all();
                    return;
                case TPedido::Nenhum: break;
            }
            pedido_ = TPedido::Nenhum;
            atendido_.notify_all();
            continue;  // the descriptors polled may be gone
        }
        if (escuta_ >= 0 && fds[1].revents != 0) Aceitar();
        std::vector<std::pair<int, int>> vivas;
        for (std::size_t i = 0; i < (fds.size() - primeiraConexao) / 2; ++i) {
            auto [cliente, servidor] = conexoes_[i];
            bool viva = true;
            if (fds[primeiraConexao + 2 * i].revents != 0) viva = Repassar(cliente, servidor);
            if (viva && fds[primeiraConexao + 2 * i + 1].revents != 0) viva = Repassar(servidor, cliente);
            if (viva) {
                vivas.emplace_back(cliente, servidor);
            } else {
                Fechar(cliente);
                Fechar(servidor);
            }
        }
        // Connections accepted in this round come after the ones polled.
        for (std::size_t i = (fds.size() - primeiraConexao) / 2; i < conexoes_.size(); ++i)
            vivas.push_back(conexoes_[i]);
        conexoes_ = std::move(vivas);
    }
}

}  // namespace quiravel::test
