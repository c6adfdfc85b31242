// The monitor's windows under a real X server and a real window manager (openbox), where the
// window manager, not the program, decides what a user can do to a window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/window/DialogoSenha.h"
#include "tests/janela_real/ServidorX.h"

namespace quiravel::test {
namespace {

// One X server with its window manager, and one application on it, for each run of the tests
// (each repetition too); the application goes before the server it talks to.
class TAmbienteX : public ::testing::Environment {
public:
    void SetUp() override {
        servidor_ = std::make_unique<TServidorX>();
        if (!servidor_->Pronto()) return;
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        aplicacao_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        aplicacao_.reset();
        servidor_.reset();
    }
    static TServidorX& Servidor() { return *instancia->servidor_; }

    static TAmbienteX* instancia;

private:
    std::unique_ptr<TServidorX> servidor_;
    std::unique_ptr<QApplication> aplicacao_;
    int argc_ = 1;
    char nome_[18] = "janela_real_tests";
    char* argv_[2] = {nome_, nullptr};
};

TAmbienteX* TAmbienteX::instancia = static_cast<TAmbienteX*>(::testing::AddGlobalTestEnvironment(new TAmbienteX));

class JanelaReal : public ::testing::Test {
protected:
    void SetUp() override {
        // Only a machine without the programs is excused: one that has them and cannot start
        // them would pass without the test.
        if (!TAmbienteX::Servidor().Instalado()) GTEST_SKIP() << TAmbienteX::Servidor().Motivo();
        if (!TAmbienteX::Servidor().Pronto()) FAIL() << TAmbienteX::Servidor().Motivo();
    }

    // Lets the window system and the program talk until `condicao` holds; false after the limit.
    static bool Esperar(const std::function<bool()>& condicao, int milissegundos = 10000) {
        QElapsedTimer relogio;
        relogio.start();
        while (!condicao()) {
            if (relogio.elapsed() > milissegundos) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return true;
    }
    // Lets them talk for a while, whatever happens.
    static void Deixar(int milissegundos) {
        Esperar([] { return false; }, milissegundos);
    }
    static std::string Propriedade(unsigned long janela, const std::string& nome) {
        return TAmbienteX::Servidor().Propriedade(janela, nome);
    }
    static std::string EstadoNoGerenciador(const QWidget& janela) { return Propriedade(janela.winId(), "WM_STATE"); }
};

QFont Tahoma() {
    QFont fonte("Tahoma");
    fonte.setPixelSize(11);
    return fonte;
}

// Minimised by the window manager (as its key or window menu would), the prompt is restored
// at once: it cannot be lost while the tray menu and the window's menu wait for it.
TEST_F(JanelaReal, ThePasswordPromptComesBackWhenTheWindowManagerMinimisesIt) {
    TDialogoSenha dialogo("Senha Dorvik System", "Digite a senha DORVIK SYSTEM", "", Tahoma());
    dialogo.show();
    ASSERT_TRUE(Esperar([&] { return EstadoNoGerenciador(dialogo).find("Normal") != std::string::npos; }))
        << EstadoNoGerenciador(dialogo);

    dialogo.showMinimized();  // asks the window manager to iconify it
    Deixar(1500);

    EXPECT_NE(EstadoNoGerenciador(dialogo).find("window state: Normal"), std::string::npos)
        << EstadoNoGerenciador(dialogo);
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_FALSE(dialogo.isMinimized());
    // In front: the window manager's active window.
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", static_cast<unsigned long>(dialogo.winId()));
    EXPECT_NE(Propriedade(0, "_NET_ACTIVE_WINDOW").find(id), std::string::npos)
        << Propriedade(0, "_NET_ACTIVE_WINDOW") << " " << id;
}

}  // namespace
}  // namespace quiravel::test
