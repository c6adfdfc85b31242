// The monitor's modal windows under Qt's offscreen platform: whatever asks for it, a minimised
// password prompt or message comes back at once, in sight, and neither offers to be minimised.
#include "app/window/JanelasModais.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <vector>

#include "app/window/DialogoSenha.h"
#include "tests/window/OffscreenApplication.h"

namespace quiravel {
namespace {

class JanelasModais : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::GarantirAplicacaoOffscreen(); }
};

TEST_F(JanelasModais, AMinimisedModalWindowIsRestoredAtOnce) {
    struct TCaso {
        const char* nome;
        std::function<std::unique_ptr<QWidget>()> criar;
    };
    for (const TCaso& caso : std::vector<TCaso>{
             {"the password prompt",
              [] {
                  return std::make_unique<TDialogoSenha>("Senha Dorvik System", "Digite a senha DORVIK SYSTEM", "",
                                                         QFont("Tahoma"));
              }},
             {"the wrong password's message",
              [] { return CriarMensagem(QMessageBox::Information, QString::fromUtf8("Senha Incorreta!!!")); }},
         }) {
        SCOPED_TRACE(caso.nome);
        const std::unique_ptr<QWidget> janela = caso.criar();
        const Qt::WindowFlags flags = janela->windowFlags();
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(janela->windowIcon().isNull());
        janela->show();

        janela->setWindowState(Qt::WindowMinimized);  // as a window manager that minimises anyway
        QElapsedTimer relogio;
        relogio.start();
        while (janela->isMinimized() && relogio.elapsed() < 5000) QCoreApplication::processEvents();

        EXPECT_FALSE(janela->isMinimized());
        EXPECT_TRUE(janela->isVisible());
    }
}

}  // namespace
}  // namespace quiravel
