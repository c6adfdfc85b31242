#include "platform/http/KeptConnections.h"

#include "platform/StrUtils.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <mutex>
#include <utility>

namespace zori::http {
namespace {

// Kept channels per server and in all, the oldest closed first past either.
constexpr std::size_t kCanaisPorServidor = 4;
constexpr std::size_t kCanaisAoTodo = 16;
// A kept connection idle for longer is not used again: servers end idle connections after a
// while, and one ended just as a request goes out loses that request.
constexpr std::chrono::seconds kOciosidadeMaxima{4};

// Whether the kept channel's connection may carry a request: not idle for too long, and
// nothing waiting on its socket (an idle connection has nothing to say; a server that ended
// it has sent its TLS closing alert or closed the socket).
bool Utilizavel(const TCanalCurl& canal) {
    if (std::chrono::steady_clock::now() - canal.guardadoEm > kOciosidadeMaxima) return false;
    if (canal.socket == CURL_SOCKET_BAD) return true;  // no connection open: the channel opens one
    pollfd p{canal.socket, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

struct TCanalGuardado {
    TTermosConexao termos;
    std::unique_ptr<TCanalCurl> canal;
};

std::mutex gLock;
// Newest last.
std::list<TCanalGuardado> gGuardados;
// The process the kept channels belong to.
pid_t gDono = getpid();

// A child process made by fork inherits the parent's channels, whose sockets and TLS states
// the parent goes on using: the child neither uses nor closes them (closing would send on
// the parent's connections), it only lets them go.
void DeixarOsDoPai() {
    if (gDono == getpid()) return;
    for (TCanalGuardado& g : gGuardados) static_cast<void>(g.canal.release());
    gGuardados.clear();
    gDono = getpid();
}

// Removes the entries that match from the list into `fechar`, so that they close outside
// the lock.
template <class Predicado>
void Retirar(std::list<TCanalGuardado>& fechar, Predicado predicado) {
    for (auto it = gGuardados.begin(); it != gGuardados.end();) {
        const auto proximo = std::next(it);
        if (predicado(*it)) fechar.splice(fechar.end(), gGuardados, it);
        it = proximo;
    }
}

}  // namespace

std::string ServidorDoEndereco(const std::string& Url) {
    const std::size_t esquema = Url.find("://");
    if (esquema == std::string::npos) return LowerCase(Url);
    const std::size_t fim = Url.find_first_of("/?#", esquema + 3);
    return LowerCase(Url.substr(0, fim));
}

std::unique_ptr<TCanalCurl> TomarCanal(const TTermosConexao& Termos) {
    std::list<TCanalGuardado> fechar;
    std::unique_ptr<TCanalCurl> canal;
    {
        std::lock_guard guard(gLock);
        DeixarOsDoPai();
        Retirar(fechar, [&](const TCanalGuardado& g) {
            return g.termos.servidor == Termos.servidor && (!(g.termos == Termos) || !Utilizavel(*g.canal));
        });
        const auto it = std::find_if(gGuardados.rbegin(), gGuardados.rend(),
                                     [&](const TCanalGuardado& g) { return g.termos == Termos; });
        if (it != gGuardados.rend()) {
            canal = std::move(it->canal);
            gGuardados.erase(std::next(it).base());
        }
    }
    return canal ? std::move(canal) : NovoCanal();
}

std::unique_ptr<TCanalCurl> NovoCanal() {
    auto canal = std::make_unique<TCanalCurl>();
    canal->easy.reset(curl_easy_init());
    canal->multi.reset(curl_multi_init());
    return canal;
}

void DevolverCanal(const TTermosConexao& Termos, std::unique_ptr<TCanalCurl> Canal) {
    if (!Canal || !Canal->easy || !Canal->multi) return;
    Canal->usado = true;
    Canal->guardadoEm = std::chrono::steady_clock::now();

    std::list<TCanalGuardado> fechar;
    std::lock_guard guard(gLock);
    DeixarOsDoPai();
    gGuardados.push_back({Termos, std::move(Canal)});
    const auto doServidor = [&] {
        return static_cast<std::size_t>(
            std::count_if(gGuardados.begin(), gGuardados.end(),
                          [&](const TCanalGuardado& g) { return g.termos.servidor == Termos.servidor; }));
    };
    while (doServidor() > kCanaisPorServidor) {
        const auto maisVelho = std::find_if(gGuardados.begin(), gGuardados.end(), [&](const TCanalGuardado& g) {
            return g.termos.servidor == Termos.servidor;
        });
        fechar.splice(fechar.end(), gGuardados, maisVelho);
    }
    while (gGuardados.size() > kCanaisAoTodo) fechar.splice(fechar.end(), gGuardados, gGuardados.begin());
    // `fechar` goes after the lock (declared before the guard).
}

void FecharConexoesMantidas() {
    std::list<TCanalGuardado> fechar;
    std::lock_guard guard(gLock);
    DeixarOsDoPai();
    fechar.swap(gGuardados);
}

}  // namespace zori::http
