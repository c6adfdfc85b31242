#pragma once
// A real X server (Xvfb) on a free display with a real window manager (openbox) on it, for the
// tests of what a window manager does to the monitor's windows. Both are stopped when the
// owner goes out of scope. Where either program is missing or does not start, Motivo() says
// why, for the test's skip message.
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
    const std::string& Motivo() const { return motivo_; }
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
};

}  // namespace quiravel::test
