// The monitor's windows under a real X server and a real window manager (openbox), where the
// window manager, not the program, decides what a user can do to a window, and the fonts and
// the screen are a till's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "app/window/DialogoSenha.h"
#include "app/window/FrmQuiravelWindow.h"
#include "platform/DateTime.h"
#include "tests/app/ModuloDeDadosFixture.h"
#include "tests/janela_real/ServidorX.h"
#include "tests/support/TempFolder.h"
#include "tests/window/FaixaInteira.h"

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

// A test on the X server of the run. Only a machine without the programs is excused: one that
// has them and cannot start them would pass without the test.
template <typename Base>
class NoServidorX : public Base {
protected:
    void SetUp() override {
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
    // Shows the monitor's window as "Restaurar Aplicação" does, once the window manager has it.
    static bool Mostrar(TFrmQuiravelWindow& janela) {
        janela.RestaurarAplicao1Click();
        return Esperar([&] { return EstadoNoGerenciador(janela).find("Normal") != std::string::npos; });
    }
    // The banner shows `texto` whole on the screen: every word of it drawn inside it, the
    // banner within the window and above the gauge, the window at its size.
    static void ConferirFaixaInteira(TFrmQuiravelWindow& janela, const std::string& texto) {
        QLabel& faixa = *janela.Panel2();
        EXPECT_TRUE(faixa.isVisible());
        EXPECT_EQ(faixa.text().toStdString(), texto);
        // A text longer than the band's three lines shrinks, never below the window's smallest
        // caption (the environment's, 11 px).
        EXPECT_GE(faixa.font().pixelSize(), 11);
        const QRect linhas = RetanguloDoTexto(faixa);
        EXPECT_TRUE(faixa.contentsRect().contains(linhas))
            << "the text takes " << linhas.width() << "x" << linhas.height() << " in " << faixa.width() << "x"
            << faixa.height();
        EXPECT_FALSE(TextoCortadoNasBordas(faixa, Qt::red)) << "drawn up to the banner's edge, or not drawn";
        EXPECT_TRUE(janela.rect().contains(faixa.geometry()));
        EXPECT_LT(faixa.geometry().bottom(), janela.Gauge1()->geometry().top()) << "the gauge stays in view";
        EXPECT_EQ(janela.size(), QSize(450, 166));
    }
};

using JanelaReal = NoServidorX<::testing::Test>;
// With the store's database of ModuloDeDadosFixture: a fresh copy with nothing pending.
using JanelaRealNaLoja = NoServidorX<ModuloDeDadosFixture>;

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

// Each cause's longest text on the banner, at the window's size and font, on a real screen:
// wrapped where it is longer than the banner's line, every word of it shows, and the gauge and
// the counters stay in view under it.
TEST_F(JanelaReal, EveryBannerIsReadWholeAtTheWindowsSizeAndFont) {
    TempFolder pasta;
    TDMSettings settings;
    settings.ProgramFolder = pasta.Path();
    settings.RootFolder = pasta.Path();
    TDM dm(settings);
    TFrmQuiravelWindow janela(dm);
    dm.Timer1.SetEnabled(false);  // no cycle puts its own banner in the texts' place
    ASSERT_TRUE(Mostrar(janela)) << EstadoNoGerenciador(janela);
    IMonitorView& view = janela;
    for (const TTextoDaFaixa& caso : TextosMaisLongosDaFaixa()) {
        SCOPED_TRACE(caso.caso);
        view.SetPanel2Caption(caso.texto);
        view.SetPanel2Visible(true);
        Deixar(100);
        ConferirFaixaInteira(janela, caso.texto);
    }
}

// README step 11's "Veldrix.ini" copied over a till's, on a copy with nothing pending: nothing is
// skipped and nothing sent, and the window still says that no sale goes to production.
TEST_F(JanelaRealNaLoja, AMonitorInHomologationSaysSoOverAnEmptyCopy) {
    std::ofstream(program.Path() / "Veldrix.ini", std::ios::app) << "NFCeHomologacao=1\r\n";
    TFrmQuiravelWindow janela(*dm);
    // A valid certificate and the component as it is: nothing but the store's rows decides.
    TFrmQuiravel& form = janela.Form();
    form.ConfiguraNFCE = [] {};
    form.CertTipo = [] { return zori::TSSLTipoCertificado::tpcA1; };
    form.CertDataVenc = [] { return zori::TDateTime::Today().AddDays(30); };
    ASSERT_TRUE(Mostrar(janela)) << EstadoNoGerenciador(janela);

    // The first cycle, on the window's own timer.
    ASSERT_TRUE(Esperar([&] { return dm->TimerContagemRegressiva.Enabled(); }));
    Deixar(100);

    ConferirFaixaInteira(janela, std::string(TDM::kFaixaEmHomologacao));
    EXPECT_EQ(janela.LblAmbiente()->text().toStdString(), TDM::kAmbienteHomologacao);
    EXPECT_EQ(janela.LblPendentes()->text().toStdString(), "Cupons Pendentes: 0");
    EXPECT_EQ(janela.LblErro()->text().toStdString(), "Cupons com Erro: 0");
}

}  // namespace
}  // namespace quiravel::test
