/*
 * Accepts TLS connections on a loopback port and carries many of them on one epoll thread, lending
 * a connection to a worker only while a request is answered. Laco turns events and deadlines into
 * steps of a connection, and Seguir carries each step out: wait, hand over to Atender, or close.
 * Atender puts the outcome in devolvidas_ and wakes the loop, where Recolher takes the connection
 * back. While the loop runs, linhas_ and prazos_ are touched by its thread alone; lock_ guards
 * what workers and Parar share with it. To end, the listener stops first, then the workers, then
 * the loop.
 */
#include "tests/authority/server/frente/OuvinteHttps.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

namespace zori::autoridade {
namespace {

// The keys of the loop's own descriptors among the connections' numbers, which count from 1.
constexpr std::uint64_t kEscuta = 0;
constexpr std::uint64_t kDespertador = UINT64_MAX;
// Descriptors left to the rest of the process (its files, the control port, the log) when
// the cap comes from the process's limit.
constexpr std::size_t kDescritoresReservados = 64;
// Connections accepted in one turn of the loop before it sees to the others.
constexpr int kAceitesPorVez = 64;
// How long the listening socket rests when the system has no descriptor to give.
constexpr std::chrono::milliseconds kPausaSemDescritor{100};

// Returns -1 on failure, with no socket left open. Port 0 lets the system choose one, which
// PortaDe then reads.
int AbrirEscuta(int porta) {
    // Aceitar calls accept4 until EAGAIN; on a blocking socket that last call would hold up the
    // whole loop.
    const int escuta = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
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

std::size_t MaiorNumeroDeConexoes(const TLimitesHttp& limites) {
    if (limites.conexoes > 0) return limites.conexoes;
    rlimit limite{};
    if (getrlimit(RLIMIT_NOFILE, &limite) != 0 || limite.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    // A limit of 1024 gives 960. Up to 128 it is halved instead, as the reserve would take half or
    // more: 100 gives 50.
    return limite.rlim_cur > kDescritoresReservados * 2 ? limite.rlim_cur - kDescritoresReservados
                                                        : limite.rlim_cur / 2;
}

// Errors of one connection that was being accepted, or a passing want of memory: the
// listener goes on.
bool Passageiro(int erro) {
    return erro == EINTR || erro == ECONNABORTED || erro == EPROTO || erro == ENOBUFS || erro == ENOMEM;
}

// `chave` comes back with each event and tells Laco whose it is. Without EPOLLET the events are
// level-triggered: a condition nobody deals with is reported again at the next wait.
bool Controlar(int epoll, int operacao, int descritor, std::uint32_t eventos, std::uint64_t chave) {
    epoll_event evento{};
    evento.events = eventos;
    evento.data.u64 = chave;
    return epoll_ctl(epoll, operacao, descritor, &evento) == 0;
}

}  // namespace

TOuvinteHttps::TOuvinteHttps(int porta, SSL_CTX& contexto, TInterpreteHttp& interprete, const TLimitesHttp& limites)
    : contexto_(contexto),
      interprete_(interprete),
      limites_(limites),
      maiorNumeroDeConexoes_(MaiorNumeroDeConexoes(limites)),
      escuta_(AbrirEscuta(porta)),
      epoll_(epoll_create1(EPOLL_CLOEXEC)),
      despertador_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      trabalhadores_(limites.trabalhadores) {
    if (escuta_ >= 0) porta_ = PortaDe(escuta_);
    const bool pronto = porta_ > 0 && epoll_ >= 0 && despertador_ >= 0 &&
                        Controlar(epoll_, EPOLL_CTL_ADD, escuta_, EPOLLIN, kEscuta) &&
                        Controlar(epoll_, EPOLL_CTL_ADD, despertador_, EPOLLIN, kDespertador);
    // The destructor does not run for a constructor that throws, so the descriptors are closed
    // here.
    if (!pronto) {
        for (const int descritor : {escuta_, epoll_, despertador_})
            if (descritor >= 0) ::close(descritor);
        throw std::runtime_error("a porta " + std::to_string(porta) + " não pôde ser aberta");
    }
    // The thread starts last because Laco uses the descriptors and the other members from its
    // first turn.
    laco_ = std::thread([this] { Laco(); });
}

TOuvinteHttps::~TOuvinteHttps() {
    Parar(nullptr);
    // The replies being made end (their connections were brought down) and come back.
    trabalhadores_.Encerrar();
    {
        std::lock_guard guarda(lock_);
        terminar_ = true;
    }
    Despertar();
    laco_.join();
    // Only after the join, since the loop uses the rows until it returns. It may return without a
    // last Recolher, so rows can be left here.
    linhas_.clear();
    ::close(despertador_);
    ::close(epoll_);
}

// Returns once the listening socket is closed. The loop does the closing, so a call from the
// loop's own thread would wait for ever. The first call alone chooses the session to spare; later
// ones just wake the loop and wait.
void TOuvinteHttps::Parar(const SSL* poupada) {
    std::unique_lock guarda(lock_);
    if (!parado_) {
        parado_ = true;
        poupada_ = poupada;
        // The pointers hold under the lock: a worker takes its connection off this list before the
        // loop gets it back and may destroy it.
        for (TConexaoHttps* conexao : emAtendimento_)
            if (conexao->Sessao() != poupada) conexao->Derrubar();
    }
    Despertar();
    escutaFechada_.wait(guarda, [this] { return !escutaAberta_; });
}

void TOuvinteHttps::Despertar() const {
    const std::uint64_t um = 1;
    // Wake-ups add up in the eventfd's counter, so several become one turn of the loop. A write
    // refused because the counter is full can be ignored: the descriptor is readable already.
    [[maybe_unused]] const ssize_t escritos = ::write(despertador_, &um, sizeof um);
}

void TOuvinteHttps::Laco() {
    epoll_event eventos[256];
    for (;;) {
        std::optional<TRelogio::time_point> proximo = retomarEscuta_;
        if (!prazos_.empty() && (!proximo || prazos_.begin()->first < *proximo)) proximo = prazos_.begin()->first;
        int espera = -1;
        if (proximo) {
            // Rounded up, because 0.4 ms cut down to 0 would keep the loop spinning until the
            // deadline. A deadline already past gives 0; with none at all, -1 waits for an event.
            const auto restante = std::chrono::ceil<std::chrono::milliseconds>(*proximo - TRelogio::now());
            espera = static_cast<int>(std::clamp<long long>(restante.count(), 0, INT_MAX));
        }
        const int n = epoll_wait(epoll_, eventos, static_cast<int>(std::size(eventos)), espera);
        for (int i = 0; i < n; ++i) {
            const std::uint64_t chave = eventos[i].data.u64;
            if (chave == kEscuta) {
                Aceitar();
            } else if (chave == kDespertador) {
                std::uint64_t contagem = 0;
                // Reading sets the counter back to zero; otherwise the descriptor would stay
                // readable and epoll_wait would return at once each time.
                [[maybe_unused]] const ssize_t lidos = ::read(despertador_, &contagem, sizeof contagem);
            } else if (const auto linha = linhas_.find(chave); linha != linhas_.end() && !linha->second.atendendo) {
                // The row is looked up for each event because an earlier one of the same batch may
                // have closed the connection. One being answered is left to its worker.
                Seguir(chave, linha->second.conexao->Avancar());
            }
        }
        {
            std::lock_guard guarda(lock_);
            if (terminar_) return;
        }
        Recolher();
        VencerPrazos();
        if (retomarEscuta_ && *retomarEscuta_ <= TRelogio::now()) {
            retomarEscuta_.reset();
            PausarEscuta(false);
        }
    }
}

void TOuvinteHttps::Aceitar() {
    for (int i = 0; i < kAceitesPorVez && escuta_ >= 0 && !escutaPausada_; ++i) {
        // At the cap a connection is closed only for one that is there to take its place.
        if (linhas_.size() >= maiorNumeroDeConexoes_) {
            if (!ConexaoNaFila()) return;
            if (!AbrirVaga()) {
                // Nothing can be closed now, so the listener rests until Fechar or Recolher lifts
                // the pause.
                PausarEscuta(true);
                return;
            }
        }
        const int socket = ::accept4(escuta_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            // Kept at once, since the calls that follow may change errno.
            const int erro = errno;
            if (erro == EAGAIN || erro == EWOULDBLOCK) return;
            if (Passageiro(erro)) continue;
            if ((erro == EMFILE || erro == ENFILE) && AbrirVaga()) continue;
            PausarEscuta(true);
            if (erro == EMFILE || erro == ENFILE) {
                // While this is set, Fechar and Recolher do not lift the pause, so the rest lasts
                // its full time.
                retomarEscuta_ = TRelogio::now() + kPausaSemDescritor;
            } else {
                std::cerr << "autoridade local: a porta " << porta_ << " parou de aceitar: " << std::strerror(erro)
                          << std::endl;
            }
            return;
        }
        // Without it a reply on a kept connection waits for the client's delayed acknowledgement.
        const int sim = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &sim, sizeof sim);
        auto conexao = std::make_unique<TConexaoHttps>(socket, contexto_, limites_);
        const std::uint64_t numero = conexao->Numero();
        TLinha& linha = linhas_[numero];
        linha.conexao = std::move(conexao);
        // The first step is taken without waiting for an event. It may close the connection and
        // erase the row, so `linha` is not used afterwards.
        Seguir(numero, linha.conexao->Avancar());
    }
}

void TOuvinteHttps::Seguir(std::uint64_t numero, TConexaoHttps::TPasso passo) {
    TLinha& linha = linhas_.at(numero);
    switch (passo.acao) {
        case TConexaoHttps::TAcao::AguardarLeitura:
        case TConexaoHttps::TAcao::AguardarEscrita:
            Registrar(numero, linha, passo.acao == TConexaoHttps::TAcao::AguardarLeitura ? EPOLLIN : EPOLLOUT);
            TirarPrazo(linha);
            // The position is kept so that TirarPrazo can drop this very entry without a search.
            linha.prazo = prazos_.emplace(passo.prazo, numero);
            linha.comPrazo = true;
            return;
        case TConexaoHttps::TAcao::Atender: {
            // From here the worker has the connection to itself, so neither an event nor a
            // deadline may lead the loop to it.
            Registrar(numero, linha, 0);
            TirarPrazo(linha);
            TConexaoHttps* conexao = linha.conexao.get();
            {
                // The test and the entry in the list share one lock: either Parar finds the
                // connection there and can bring it down, or parado_ is already set and the
                // request is not handed over.
                std::lock_guard guarda(lock_);
                // Stopped since the loop last looked: no further request is answered.
                if (parado_)
                    conexao = nullptr;
                else
                    emAtendimento_.push_back(conexao);
            }
            if (conexao == nullptr) break;
            linha.atendendo = true;
            trabalhadores_.Executar([this, conexao] { Atender(*conexao); });
            return;
        }
        case TConexaoHttps::TAcao::Fechar: break;
    }
    Fechar(numero);
}

// Runs on a worker's thread. Once the entry is in devolvidas_ and the lock released, the loop may
// destroy the connection, so nothing here touches it after that.
void TOuvinteHttps::Atender(TConexaoHttps& conexao) {
    // Stands when the connection was brought down while it waited in line for a worker.
    auto seguimento = TInterpreteHttp::TSeguimento::Abandonar;
    if (!conexao.Derrubada())
        seguimento = interprete_.Atender(conexao, conexao.Pedidos() >= limites_.pedidosPorConexao);
    {
        std::lock_guard guarda(lock_);
        std::erase(emAtendimento_, &conexao);
        devolvidas_.push_back({conexao.Numero(), seguimento});
    }
    Despertar();
}

void TOuvinteHttps::Recolher() {
    std::vector<TDevolvida> devolvidas;
    bool parado = false;
    {
        std::lock_guard guarda(lock_);
        // Taken out in one go, because Seguir locks lock_ itself and so must run after it is
        // released.
        devolvidas.swap(devolvidas_);
        parado = parado_;
    }
    // Comes before the rows are taken back: those in `devolvidas` are still marked as being
    // answered, so FecharEscuta leaves them for the loop below, which expects to find them.
    if (parado && escuta_ >= 0) FecharEscuta();
    for (const TDevolvida& devolvida : devolvidas) {
        TLinha& linha = linhas_.at(devolvida.numero);
        linha.atendendo = false;
        TConexaoHttps& conexao = *linha.conexao;
        switch (devolvida.seguimento) {
            case TInterpreteHttp::TSeguimento::ProximoPedido:
                // A stopped listener serves no further request, not even on a connection it spared.
                Seguir(devolvida.numero, parado ? conexao.Encerrar() : conexao.AposResposta());
                break;
            case TInterpreteHttp::TSeguimento::Encerrar: Seguir(devolvida.numero, conexao.Encerrar()); break;
            case TInterpreteHttp::TSeguimento::Abandonar: Fechar(devolvida.numero); break;
        }
    }
    // A connection back from its worker may be closed to make room.
    if (!devolvidas.empty() && escutaPausada_ && !retomarEscuta_) PausarEscuta(false);
}

void TOuvinteHttps::FecharEscuta() {
    epoll_ctl(epoll_, EPOLL_CTL_DEL, escuta_, nullptr);
    ::close(escuta_);
    // Keeps Aceitar and PausarEscuta away from a descriptor number the system may give out again.
    escuta_ = -1;
    // The numbers are gathered first because Fechar erases from linhas_, which would break the
    // walk over it.
    std::vector<std::uint64_t> semAtendimento;
    for (const auto& [numero, linha] : linhas_)
        if (!linha.atendendo) semAtendimento.push_back(numero);
    for (const std::uint64_t numero : semAtendimento) Fechar(numero);
    {
        // Changed under the lock so that Parar cannot miss it between testing the condition and
        // going to sleep.
        std::lock_guard guarda(lock_);
        escutaAberta_ = false;
    }
    escutaFechada_.notify_all();
}

void TOuvinteHttps::VencerPrazos() {
    const auto agora = TRelogio::now();
    while (!prazos_.empty() && prazos_.begin()->first <= agora) {
        const std::uint64_t numero = prazos_.begin()->second;
        // The row is there because Fechar removes a connection's deadline together with its row.
        TLinha& linha = linhas_.at(numero);
        TirarPrazo(linha);
        Seguir(numero, linha.conexao->Vencer());
    }
}

bool TOuvinteHttps::ConexaoNaFila() const {
    // A timeout of 0 only looks: it neither waits nor takes the client from the queue.
    pollfd escuta{escuta_, POLLIN, 0};
    return poll(&escuta, 1, 0) > 0 && (escuta.revents & POLLIN) != 0;
}

// Closes the connection with the lowest Ocupacao and, among equals, the oldest Desde, passing over
// those with a worker. Returns false when no other is left.
bool TOuvinteHttps::AbrirVaga() {
    using TOrdem = std::pair<TConexaoHttps::TOcupacao, TRelogio::time_point>;
    std::optional<std::pair<TOrdem, std::uint64_t>> escolhida;
    for (const auto& [numero, linha] : linhas_) {
        if (linha.atendendo) continue;
        const TOrdem ordem{linha.conexao->Ocupacao(), linha.conexao->Desde()};
        if (!escolhida || ordem < escolhida->first) escolhida = {ordem, numero};
    }
    if (!escolhida) return false;
    Fechar(escolhida->second);
    return true;
}

void TOuvinteHttps::Fechar(std::uint64_t numero) {
    const auto it = linhas_.find(numero);
    if (it == linhas_.end()) return;
    TirarPrazo(it->second);
    // Must come before the erase, as it reads the socket from the connection that the erase
    // destroys.
    Registrar(numero, it->second, 0);
    linhas_.erase(it);
    if (escutaPausada_ && !retomarEscuta_) PausarEscuta(false);
}

void TOuvinteHttps::TirarPrazo(TLinha& linha) {
    // The stored position is good for one erase only; comPrazo tells whether it still stands.
    if (!linha.comPrazo) return;
    prazos_.erase(linha.prazo);
    linha.comPrazo = false;
}

void TOuvinteHttps::Registrar(std::uint64_t numero, TLinha& linha, std::uint32_t eventos) {
    if (eventos == linha.eventos) return;
    const int socket = linha.conexao->socket();
    // Removed rather than set to no events, because epoll reports a hang-up or an error even when
    // not asked, and the loop would keep waking for a connection it must leave alone.
    if (eventos == 0)
        epoll_ctl(epoll_, EPOLL_CTL_DEL, socket, nullptr);
    else
        Controlar(epoll_, linha.eventos == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, socket, eventos, numero);
    linha.eventos = eventos;
}

void TOuvinteHttps::PausarEscuta(bool pausada) {
    // A paused socket leaves epoll, since clients waiting in its queue would otherwise wake the
    // loop at each turn. Asking for the state it is already in does nothing.
    if (pausada == escutaPausada_ || escuta_ < 0) return;
    escutaPausada_ = pausada;
    Controlar(epoll_, pausada ? EPOLL_CTL_DEL : EPOLL_CTL_ADD, escuta_, EPOLLIN, kEscuta);
}

}  // namespace zori::autoridade
