#include "tests/authority/server/OuvinteHttps.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

namespace zori::autoridade {
namespace {

int AbrirEscuta(int porta) {
    const int escuta = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (escuta < 0) return -1;
    // The port is taken again after a refusal while the old connections linger in TIME_WAIT.
    const int sim = 1;
    setsockopt(escuta, SOL_SOCKET, SO_REUSEADDR, &sim, sizeof sim);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_port = htons(static_cast<std::uint16_t>(porta));
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(escuta, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0 ||
        ::listen(escuta, SOMAXCONN) != 0) {
        ::close(escuta);
        return -1;
    }
    return escuta;
}

int PortaDe(int escuta) {
    sockaddr_in endereco{};
    socklen_t tamanho = sizeof endereco;
    if (getsockname(escuta, reinterpret_cast<sockaddr*>(&endereco), &tamanho) != 0) return -1;
    return ntohs(endereco.sin_port);
}

// Errors of one accepted connection, or of a passing want of descriptors or memory: the
// listener goes on.
bool Passageiro(int erro) {
    return erro == EINTR || erro == ECONNABORTED || erro == EPROTO || erro == EMFILE || erro == ENFILE ||
           erro == ENOBUFS || erro == ENOMEM;
}

}  // namespace

TOuvinteHttps::TOuvinteHttps(int porta, SSL_CTX& contexto, TInterpreteHttp& interprete, const TLimitesHttp& limites)
    : contexto_(contexto), interprete_(interprete), limites_(limites), escuta_(AbrirEscuta(porta)) {
    if (escuta_ >= 0) porta_ = PortaDe(escuta_);
    if (porta_ <= 0) {
        if (escuta_ >= 0) ::close(escuta_);
        throw std::runtime_error("a porta " + std::to_string(porta) + " não pôde ser aberta");
    }
    aceitador_ = std::thread([this] { Aceitar(); });
}

TOuvinteHttps::~TOuvinteHttps() {
    Parar(nullptr);
    // No connection is accepted any more, so the list no longer changes.
    for (TLinha& linha : linhas_) linha.thread.join();
}

void TOuvinteHttps::Parar(const SSL* poupada) {
    {
        std::lock_guard guarda(lock_);
        if (parado_) return;
        parado_ = true;
        for (TLinha& linha : linhas_)
            if (!linha.terminou && linha.conexao->Sessao() != poupada) linha.conexao->Derrubar();
    }
    vaga_.notify_all();
    // Wakes the accepting thread; the socket closes once it is gone, so that its number is
    // not taken by another socket under it.
    ::shutdown(escuta_, SHUT_RDWR);
    aceitador_.join();
    ::close(escuta_);
}

void TOuvinteHttps::Aceitar() {
    for (;;) {
        {
            std::unique_lock guarda(lock_);
            Colher();
            vaga_.wait(guarda, [this] { return parado_ || abertas_ < limites_.conexoes; });
            if (parado_) return;
        }
        const int socket = ::accept4(escuta_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            const int erro = errno;
            if (parado_) return;
            if (!Passageiro(erro)) {
                std::cerr << "autoridade local: a porta " << porta_ << " parou de aceitar: " << std::strerror(erro)
                          << std::endl;
                return;
            }
            if (erro != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // Without it a reply on a kept connection waits for the client's delayed acknowledgement.
        const int sim = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
        auto conexao = std::make_unique<TConexaoHttps>(socket, contexto_, limites_);
        std::lock_guard guarda(lock_);
        if (parado_) return;
        TLinha& linha = linhas_.emplace_back();
        linha.conexao = std::move(conexao);
        try {
            linha.thread = std::thread([this, &linha] {
                Servir(*linha.conexao);
                Terminar(linha);
            });
            ++abertas_;
        } catch (const std::system_error& e) {
            std::cerr << "autoridade local: conexão recusada: " << e.what() << std::endl;
            linhas_.pop_back();
        }
    }
}

void TOuvinteHttps::Servir(TConexaoHttps& conexao) {
    if (!conexao.Apertar()) return;
    for (std::size_t n = 1;; ++n) {
        // A stopped listener serves no further request, not even on a connection it spared.
        if (parado_) {
            conexao.Encerrar();
            return;
        }
        if (!conexao.AguardarPedido()) return;
        switch (interprete_.Atender(conexao, n >= limites_.pedidosPorConexao)) {
            case TInterpreteHttp::TSeguimento::ProximoPedido: break;
            case TInterpreteHttp::TSeguimento::Encerrar: conexao.Encerrar(); return;
            case TInterpreteHttp::TSeguimento::Abandonar: return;
        }
    }
}

void TOuvinteHttps::Terminar(TLinha& linha) {
    {
        std::lock_guard guarda(lock_);
        linha.terminou = true;
        --abertas_;
        // Closed at once, under the lock, so that Parar never shuts a socket number down
        // once it may belong to another connection.
        linha.conexao.reset();
    }
    vaga_.notify_all();
}

void TOuvinteHttps::Colher() {
    for (auto it = linhas_.begin(); it != linhas_.end();) {
        if (!it->terminou) {
            ++it;
            continue;
        }
        it->thread.join();
        it = linhas_.erase(it);
    }
}

}  // namespace zori::autoridade
