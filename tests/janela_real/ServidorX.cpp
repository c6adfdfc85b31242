#include "tests/janela_real/ServidorX.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "tests/support/ExecutarPrograma.h"

namespace quiravel::test {
namespace {

using namespace std::chrono_literals;

// The program's path through PATH, or empty.
std::string Encontrar(const std::string& programa) {
    const char* caminho = std::getenv("PATH");
    std::string pastas = caminho ? caminho : "/usr/bin:/bin";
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

// Starts a program with its output thrown away; `manter` stays open in it.
pid_t Iniciar(const std::vector<std::string>& argumentos, int manter = -1) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // Ended with the test program, however it ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int nada = ::open("/dev/null", O_RDWR);
    ::dup2(nada, STDIN_FILENO);
    ::dup2(nada, STDOUT_FILENO);
    ::dup2(nada, STDERR_FILENO);
    if (manter >= 0) ::fcntl(manter, F_SETFD, 0);
    std::vector<char*> argv;
    for (const std::string& a : argumentos) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    _exit(127);
}

void Parar(pid_t pid) {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(50ms);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

TServidorX::TServidorX() {
    if (IniciarXvfb()) IniciarGerenciador();
}

TServidorX::~TServidorX() {
    Parar(gerenciador_);
    Parar(xvfb_);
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
    xvfb_ = Iniciar({xvfb, "-displayfd", std::to_string(numero[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                    numero[1]);
    ::close(numero[1]);
    pollfd espera{numero[0], POLLIN, 0};
    char texto[16] = {};
    const bool lido = ::poll(&espera, 1, kEsperaXvfbMs) == 1 && ::read(numero[0], texto, sizeof texto - 1) > 0;
    ::close(numero[0]);
    if (!lido) {
        motivo_ = "Xvfb did not start within " + std::to_string(kEsperaXvfbMs / 1000) + " s";
        return false;
    }
    display_ = ":" + std::to_string(std::atoi(texto));
    return true;
}

bool TServidorX::IniciarGerenciador() {
    const std::string openbox = Encontrar("openbox");
    if (openbox.empty()) {
        motivo_ = "no window manager here (openbox, Debian package openbox; scripts/install-deps installs it)";
        instalado_ = false;
        return false;
    }
    if (Encontrar("xprop").empty()) {
        motivo_ = "no xprop here (Debian package x11-utils)";
        instalado_ = false;
        return false;
    }
    ::setenv("DISPLAY", display_.c_str(), 1);
    gerenciador_ = Iniciar({openbox, "--sm-disable"});
    // A window manager announces itself on the root window.
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEsperaGerenciadorMs);
    while (std::chrono::steady_clock::now() < limite) {
        if (Propriedade(0, "_NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) return true;
        std::this_thread::sleep_for(50ms);
    }
    motivo_ = "openbox did not start on " + display_ + " within " + std::to_string(kEsperaGerenciadorMs / 1000) + " s";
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
