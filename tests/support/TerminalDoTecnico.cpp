#include "tests/support/TerminalDoTecnico.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <utility>

#include "tests/support/ExecutarPrograma.h"

namespace quiravel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How often a wait looks at the screen again.
constexpr auto kPasso = 100ms;

// The line typed after a pasted block: its text holds "$((N))", its output "fim.N codigo=S", so
// that only the output matches what the wait looks for.
std::string LinhaDoCodigo(int colado) { return "echo \"fim.$((" + std::to_string(colado) + ")) codigo=$?\""; }
std::string SaidaDoCodigo(int colado) { return "fim." + std::to_string(colado) + " codigo="; }

}  // namespace

TTerminalDoTecnico::TTerminalDoTecnico(const fs::path& pasta, const fs::path& historico,
                                       const std::map<std::string, std::string>& ambiente)
    : socket_(pasta / "tmux.sock") {
    // The scrollback holds every block's output, so that the screen can be read whole.
    std::vector<std::string> comando = {"start-server", ";", "set-option", "-g", "history-limit", "100000", ";"};
    for (const char* parte : {"new-session", "-d", "-x", "250", "-y", "50", "-c"}) comando.push_back(parte);
    comando.push_back(pasta.string());
    for (const char* parte : {"env", "-u", "ISC_USER", "-u", "ISC_PASSWORD", "PS1=$ "}) comando.push_back(parte);
    comando.push_back("HISTFILE=" + historico.string());
    for (const auto& [nome, valor] : ambiente) comando.push_back(nome + "=" + valor);
    for (const char* parte : {"bash", "--noprofile", "--norc", "-i"}) comando.push_back(parte);
    Tmux(std::move(comando));
}

TTerminalDoTecnico::~TTerminalDoTecnico() {
    try {
        ExecutarPrograma({"tmux", "-S", socket_.string(), "kill-server"});
    } catch (...) {
    }
}

void TTerminalDoTecnico::Digitar(std::string_view linha) {
    Tmux({"send-keys", "-l", std::string(linha)});
    Tmux({"send-keys", "Enter"});
}

void TTerminalDoTecnico::Colar(std::string_view texto) {
    // A block pasted ends at its last line; Enter runs it, as the technician's key does.
    std::string semFim(texto);
    while (!semFim.empty() && semFim.back() == '\n') semFim.pop_back();
    Tmux({"set-buffer", "-b", "colado", semFim});
    Tmux({"paste-buffer", "-p", "-d", "-b", "colado"});
    Tmux({"send-keys", "Enter"});
}

TTerminalDoTecnico::TBlocoColado TTerminalDoTecnico::ColarBloco(std::string_view bloco, std::chrono::seconds limite) {
    const int colado = ++colados_;
    const std::size_t inicio = Tela().size();
    Colar(bloco);
    Digitar(LinhaDoCodigo(colado));
    TBlocoColado resultado;
    const bool veio = EsperarPor(SaidaDoCodigo(colado), limite);
    const std::string tela = Tela();
    resultado.tela = tela.substr(std::min(inicio, tela.size()));
    if (!veio) return resultado;
    const std::size_t codigo = tela.rfind(SaidaDoCodigo(colado)) + SaidaDoCodigo(colado).size();
    resultado.codigo = std::stoi(tela.substr(codigo));
    return resultado;
}

bool TTerminalDoTecnico::EsperarPor(std::string_view texto, std::chrono::seconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (Tela().find(texto) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= fim) return false;
        std::this_thread::sleep_for(kPasso);
    }
    return true;
}

std::string TTerminalDoTecnico::Tela() {
    // The blank rows below the last line are the screen's, not the shell's output: without them
    // the text only grows, line after line.
    std::string tela = Tmux({"capture-pane", "-p", "-J", "-S", "-", "-E", "-"});
    while (!tela.empty() && (tela.back() == '\n' || tela.back() == ' ')) tela.pop_back();
    return tela;
}

bool TTerminalDoTecnico::Sair(std::chrono::seconds limite) {
    Digitar("exit");
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (SessaoViva()) {
        if (std::chrono::steady_clock::now() >= fim) return false;
        std::this_thread::sleep_for(kPasso);
    }
    return true;
}

std::string TTerminalDoTecnico::Tmux(std::vector<std::string> argumentos) {
    argumentos.insert(argumentos.begin(), {"tmux", "-S", socket_.string(), "-f", "/dev/null"});
    const TResultadoPrograma tmux = ExecutarPrograma(argumentos);
    if (tmux.codigo != 0)
        throw std::runtime_error("tmux " + argumentos[5] + " failed (" + std::to_string(tmux.codigo) +
                                 "): " + tmux.erros);
    return tmux.saida;
}

bool TTerminalDoTecnico::SessaoViva() {
    return ExecutarPrograma({"tmux", "-S", socket_.string(), "has-session"}).codigo == 0;
}

}  // namespace quiravel::test
