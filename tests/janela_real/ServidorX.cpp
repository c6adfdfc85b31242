/*
 * Starts Xvfb and then openbox as child processes, and keeps for each its pid, its log file and,
 * once reaped, its exit status. The constructor runs the whole start-up: the display number comes
 * back from Xvfb over a pipe, openbox is launched on that display, and xprop is polled until the
 * root window shows that a window manager is there. A step that fails leaves its reason in
 * motivo_, and an empty motivo_ is what counts as ready. The destructor ends both programs and
 * then prints their logs.
 */
#include "tests/janela_real/ServidorX.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string_view>
#include <thread>

#include "tests/support/ExecutarPrograma.h"

namespace quiravel::test {
namespace {

using namespace std::chrono_literals;

// What of a program's output a failure quotes: its end, where a program says why it stopped.
constexpr std::size_t kSaidaCitada = 2000;
// Estado returns this text and Terminou compares against it, so both must go on using the same
// constant.
constexpr std::string_view kRodando = "still running";

// The program's path through PATH, or empty.
std::string Encontrar(const std::string& programa) {
    const char* caminho = std::getenv("PATH");
    std::string pastas = caminho ? caminho : "/usr/bin:/bin";
    // With "/usr/bin:/bin" the first round takes 0 to 8 and the next starts at 9; there no colon
    // is found, so the rest of the string is the last folder and the loop ends.
    for (std::size_t inicio = 0; inicio <= pastas.size();) {
        const std::size_t fim = pastas.find(':', inicio);
        const std::string pasta = pastas.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
        const std::string candidato = pasta + "/" + programa;
        if (!pasta.empty() && ::access(candidato.c_str(), X_OK) == 0) return candidato;
        if (fim == std::string::npos) break;
        inicio = fim + 1;
    }
    return {};
}

}  // namespace

TServidorX::TServidorX() {
    xvfb_.nome = "Xvfb";
    gerenciador_.nome = "openbox";
    // openbox needs the display number that IniciarXvfb stores, so it is not tried when that
    // fails, and motivo_ keeps the first reason.
    if (IniciarXvfb()) IniciarGerenciador();
}

TServidorX::~TServidorX() {
    // The window manager is a client of the X server, so it goes first; the other way round it
    // would lose its display and log that as an error. The logs are read after both have ended and
    // before pasta_, a member, is destroyed.
    Parar(gerenciador_);
    Parar(xvfb_);
    for (const TPrograma* programa : {&xvfb_, &gerenciador_}) {
        if (programa->pid <= 0) continue;
        std::cerr << "== " << programa->nome << " (display " << display_ << ") said:\n" << Saida(*programa) << "\n";
    }
}

void TServidorX::Iniciar(TPrograma& programa, const std::vector<std::string>& argumentos, int manter) {
    programa.saida = pasta_.Path() / (programa.nome + ".log");
    // Made before the fork: the child only calls what is safe between a fork and an exec.
    std::vector<char*> argv;
    // execv wants non-const pointers. They point into `argumentos`, which must therefore outlive
    // the call.
    for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    // The pid stays -1 here, which Estado reports as "not started" and Parar takes as nothing to
    // stop.
    if (pid < 0) programa.erro = std::strerror(errno);
    if (pid != 0) {
        programa.pid = pid;
        return;
    }
    // Ended with the test program, however it ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int nada = ::open("/dev/null", O_RDONLY);
    const int saida = ::open(programa.saida.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(nada, STDIN_FILENO);
    ::dup2(saida, STDOUT_FILENO);
    ::dup2(saida, STDERR_FILENO);
    // The pipe is made close-on-exec; clearing the flag in the child alone lets this one program
    // keep the descriptor.
    if (manter >= 0) ::fcntl(manter, F_SETFD, 0);
    ::execv(argv[0], argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the test program, and Estado then tells "ended with status 127".
    _exit(127);
}

std::string TServidorX::Estado(TPrograma& programa) {
    if (programa.pid <= 0) return "not started (fork: " + programa.erro + ")";
    int status = 0;
    // A child can be reaped only once, so its status is kept and waitpid is not called for it
    // again.
    if (!programa.status && ::waitpid(programa.pid, &status, WNOHANG) == programa.pid) programa.status = status;
    if (!programa.status) return std::string(kRodando);
    if (WIFEXITED(*programa.status)) return "ended with status " + std::to_string(WEXITSTATUS(*programa.status));
    const int sinal = WTERMSIG(*programa.status);
    return "ended by signal " + std::to_string(sinal) + " (" + ::strsignal(sinal) + ")";
}

// A program that was never started also counts as ended, so no one waits for it.
bool TServidorX::Terminou(TPrograma& programa) { return Estado(programa) != kRodando; }

std::string TServidorX::Saida(const TPrograma& programa) {
    std::ifstream arquivo(programa.saida, std::ios::binary);
    std::string texto{std::istreambuf_iterator<char>(arquivo), std::istreambuf_iterator<char>()};
    if (texto.empty()) return "(nothing)";
    // Of 5000 bytes, the first 3000 are dropped and "..." marks the cut.
    if (texto.size() > kSaidaCitada) texto = "..." + texto.substr(texto.size() - kSaidaCitada);
    return texto;
}

std::string TServidorX::Relato(const std::string& falha, TPrograma& programa) {
    std::string relato = falha + "; " + programa.nome + " " + Estado(programa);
    if (&programa != &xvfb_) relato += ", Xvfb " + Estado(xvfb_);
    return relato + "; " + programa.nome + " said: " + Saida(programa);
}

void TServidorX::Parar(TPrograma& programa) {
    // A pid of -1 given to kill would signal every process the user may signal, and a reaped pid
    // may already belong to another program.
    if (programa.pid <= 0 || programa.status) return;
    ::kill(programa.pid, SIGTERM);
    // Up to 100 waits of 50 ms, about 5 seconds, before SIGKILL.
    for (int i = 0; i < 100; ++i) {
        if (Terminou(programa)) return;
        std::this_thread::sleep_for(50ms);
    }
    ::kill(programa.pid, SIGKILL);
    int status = 0;
    ::waitpid(programa.pid, &status, 0);
    programa.status = status;
}

bool TServidorX::IniciarXvfb() {
    const std::string xvfb = Encontrar("Xvfb");
    if (xvfb.empty()) {
        motivo_ = "no X server here (Xvfb, Debian package xvfb; scripts/install-deps installs it)";
        instalado_ = false;
        return false;
    }
    int numero[2];
    if (::pipe2(numero, O_CLOEXEC) != 0) {
        motivo_ = "no pipe for Xvfb's display number";
        return false;
    }
    // Xvfb picks a free display and writes its number once it accepts connections.
    Iniciar(xvfb_, {xvfb, "-displayfd", std::to_string(numero[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
            numero[1]);
    ::close(numero[1]);
    // The parent's copy of the write end has to be closed before this read: while it is open, an
    // Xvfb that dies would give no end of file, and the wait would last the full limit.
    const std::optional<std::string> numeroLido = LerNumeroDoDisplay(numero[0]);
    ::close(numero[0]);
    if (!numeroLido) {
        motivo_ = Relato("Xvfb did not give its display within " + std::to_string(kEsperaXvfbMs / 1000) + " s", xvfb_);
        return false;
    }
    display_ = ":" + *numeroLido;
    return true;
}

std::optional<std::string> TServidorX::LerNumeroDoDisplay(int pipe) {
    // Xvfb writes the number and the line's end in two writes, and ends, as at any failure,
    // when the second finds the pipe closed: the pipe is read to the line's end. A busy machine
    // lets the reader in between the two.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEsperaXvfbMs);
    std::string linha;
    while (linha.find('\n') == std::string::npos) {
        const auto resta =
            std::chrono::duration_cast<std::chrono::milliseconds>(limite - std::chrono::steady_clock::now());
        pollfd espera{pipe, POLLIN, 0};
        // The time left is worked out anew each round, so the limit covers the whole line and not
        // each read.
        if (resta.count() <= 0 || ::poll(&espera, 1, static_cast<int>(resta.count())) != 1) return std::nullopt;
        char bloco[16];
        const ssize_t lidos = ::read(pipe, bloco, sizeof bloco);
        if (lidos <= 0) return std::nullopt;  // ended before the line did
        linha.append(bloco, static_cast<std::size_t>(lidos));
    }
    // "99\n" gives "99", which becomes the display ":99".
    const std::string numero = linha.substr(0, linha.find('\n'));
    if (numero.empty() || numero.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return numero;
}

bool TServidorX::IniciarGerenciador() {
    const std::string openbox = Encontrar("openbox");
    if (openbox.empty()) {
        motivo_ = "no window manager here (openbox, Debian package openbox; scripts/install-deps installs it)";
        instalado_ = false;
        return false;
    }
    // Propriedade runs xprop, and the wait below depends on it to see the window manager.
    if (Encontrar("xprop").empty()) {
        motivo_ = "no xprop here (Debian package x11-utils)";
        instalado_ = false;
        return false;
    }
    ::setenv("DISPLAY", display_.c_str(), 1);
    // openbox finds its display through DISPLAY, inherited from this process, so the variable is
    // set before the fork.
    Iniciar(gerenciador_, {openbox, "--sm-disable"});
    // A window manager announces itself on the root window. Neither program comes back once it
    // ended: that is told at once.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEsperaGerenciadorMs);
    while (std::chrono::steady_clock::now() < limite) {
        if (Propriedade(0, "_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) return true;
        if (Terminou(gerenciador_) || Terminou(xvfb_)) {
            motivo_ = Relato("openbox did not start on " + display_, gerenciador_);
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    motivo_ =
        Relato("openbox did not start on " + display_ + " within " + std::to_string(kEsperaGerenciadorMs / 1000) + " s",
               gerenciador_);
    return false;
}

std::string TServidorX::Propriedade(unsigned long janela, const std::string& nome) const {
    std::vector<std::string> argumentos{"xprop", "-display", display_};
    if (janela == 0)
        argumentos.push_back("-root");
    else
        argumentos.insert(argumentos.end(), {"-id", std::to_string(janela)});
    argumentos.push_back(nome);
    return ExecutarPrograma(argumentos).saida;
}

}  // namespace quiravel::test
