#pragma once
// A real X server (Xvfb) on a free display with a real window manager (openbox) on it, for the
// tests of what a window manager does to the monitor's windows. Both are stopped when the
// owner goes out of scope. Where either program is missing, or does not start within the
// limits below, Motivo() says why: a test skips only where a program is missing, and fails
// where one is installed and never comes up.
#include <sys/types.h>

#include <string>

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
    bool IniciarXvfb();
    bool IniciarGerenciador();

    pid_t xvfb_ = -1;
    pid_t gerenciador_ = -1;
    std::string display_;
    std::string motivo_;
    bool instalado_ = true;
};

}  // namespace quiravel::test
