#pragma once
// A real X server (Xvfb) on a free display with a real window manager (openbox) on it, for the
// tests of what a window manager does to the monitor's windows. Both are stopped when the
// owner goes out of scope, and what each wrote is then copied to standard error, into the
// test's log. Where either program is missing, or does not start within the limits below,
// Motivo() says why, with what the program said and whether it still runs: a test skips only
// where a program is missing, and fails where one is installed and never comes up.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace quiravel::test {

class TServidorX {
public:
    TServidorX();
    ~TServidorX();
    TServidorX(const TServidorX&) = delete;
    TServidorX& operator=(const TServidorX&) = delete;

    bool Pronto() const { return motivo_.empty(); }
    // Every program it needs is installed (the project's set-up installs them).
    bool Instalado() const { return instalado_; }
    const std::string& Motivo() const { return motivo_; }

    // How long each program is waited for: room for a small machine under a full test run,
    // inside the limit of the one test of the program.
    static constexpr int kEsperaXvfbMs = 30000;
    static constexpr int kEsperaGerenciadorMs = 60000;
    // ":N", for DISPLAY.
    const std::string& Display() const { return display_; }

    // The value of a property as xprop prints it ("WM_STATE(WM_STATE): ..."), of a window or,
    // for 0, of the root window.
    std::string Propriedade(unsigned long janela, const std::string& nome) const;

private:
    // A program started for the server, its standard output and error in a file of its own.
    struct TPrograma {
        std::string nome;
        pid_t pid = -1;
        std::filesystem::path saida;
        std::optional<int> status;  // as waitpid gave it, once it ended
        std::string erro;           // why it could not be started
    };

    bool IniciarXvfb();
    // The display number Xvfb writes on `pipe`, read to the end of its line; none when Xvfb
    // ended first or the time ran out.
    static std::optional<std::string> LerNumeroDoDisplay(int pipe);
    bool IniciarGerenciador();
    // Starts `argumentos` as `programa`; `manter` stays open in it.
    void Iniciar(TPrograma& programa, const std::vector<std::string>& argumentos, int manter = -1);
    // "still running", or how it ended.
    static std::string Estado(TPrograma& programa);
    static bool Terminou(TPrograma& programa);
    // What it wrote so far, its last lines when it wrote much.
    static std::string Saida(const TPrograma& programa);
    // Why a program did not come up: `falha`, its state and what it said, and the X server's
    // state when it is the window manager that failed.
    std::string Relato(const std::string& falha, TPrograma& programa);
    static void Parar(TPrograma& programa);

    TempFolder pasta_;
    TPrograma xvfb_;
    TPrograma gerenciador_;
    std::string display_;
    std::string motivo_;
    bool instalado_ = true;
};

}  // namespace quiravel::test
