// The monitor's window under Qt's offscreen platform: its widgets and texts, the banner and
// gauge driven by the cycle, the fonts that keep every caption whole, hiding and restoring,
// a till without a notification area, and closing only with the password.
#include "app/window/FrmQuiravelWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <fstream>
#include <functional>

#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "tests/support/TempFolder.h"
#include "tests/window/FaixaInteira.h"
#include "tests/window/OffscreenApplication.h"

namespace quiravel {
namespace {

// Each test gets its own folder, TDM and window, so no caption, timer state or message carries
// over from one test to the next.
class Window : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::GarantirAplicacaoOffscreen(); }

    // Both folders point at the temporary one, which keeps the monitor's files inside the test.
    // MostrarMensagem is replaced so that a message lands in `mensagens`, where a test can count
    // it, and no box waits for somebody to dismiss it.
    Window() {
        TDMSettings settings;
        settings.ProgramFolder = folder.Path();
        settings.RootFolder = folder.Path();
        dm = std::make_unique<TDM>(settings);
        window = std::make_unique<TFrmQuiravelWindow>(*dm);
        window->MostrarMensagem = [this](const QString& text) { mensagens.push_back(text); };
    }

    // sendEvent delivers the key before it returns and straight to the window, so the result can
    // be checked on the next line without an event loop or keyboard focus.
    void PressAltF4() {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
        QApplication::sendEvent(window.get(), &press);
    }

    // The order of these members matters: they are destroyed from last to first, so the window
    // goes before the TDM it was built on, and the folder goes after both.
    test::TempFolder folder;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TFrmQuiravelWindow> window;
    std::vector<QString> mensagens;
};

TEST_F(Window, StartsHiddenWithItsCaptionsAndTheCycleTimerOn) {
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Quiravel");
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->size(), QSize(450, 166));
    EXPECT_EQ(window->LblPendentes()->text(), "Cupons Pendentes: 0");
    EXPECT_EQ(window->LblPendentes()->pos(), QPoint(24, 90));
    EXPECT_EQ(window->LblErro()->text(), "Cupons com Erro: 0");
    EXPECT_EQ(window->LblErro()->pos(), QPoint(24, 122));
    EXPECT_EQ(window->Label2()->text(), "Status do Envio");
    EXPECT_EQ(window->Label2()->geometry(), QRect(24, 33, 369, 30));
    EXPECT_EQ(window->Gauge1()->geometry(), QRect(19, 62, 415, 27));
    EXPECT_EQ(window->Gauge1()->value(), 0);
    // isHidden() tells whether the banner itself was hidden. isVisible() would prove nothing here,
    // since it is false for every child of a window that is not on screen.
    EXPECT_TRUE(window->Panel2()->isHidden());
    EXPECT_EQ(window->Panel2()->text(), QString::fromUtf8("Rotina de Envio desativada por não ser certificado A1"));
    EXPECT_EQ(window->RestaurarAplicao1()->text(), QString::fromUtf8("Restaurar Aplicação"));
    EXPECT_EQ(window->FecharAplicao1()->text(), QString::fromUtf8("Ocultar Aplicação"));
    EXPECT_EQ(window->FecharAplicao2()->text(), QString::fromUtf8("Fechar Aplicação"));
    EXPECT_TRUE(dm->Timer1.Enabled());
    // TDM's timers are plain switches to the cycle, and the window backs them with real Qt timers;
    // both sides must agree from the start, with the cycle armed and the countdown still.
    EXPECT_TRUE(window->RealTimer1().isActive());
    EXPECT_EQ(window->RealTimer1().interval(), 1000);
    EXPECT_FALSE(window->RealTimerContagemRegressiva().isActive());
}

TEST_F(Window, TheCycleDrivesLabelsBannerGaugeAndTimers) {
    // The setters are called through IMonitorView, the interface by which the cycle reaches the
    // window, and the results are read back from the widgets. The texts go in as UTF-8
    // std::string, so the accented one also checks the conversion.
    IMonitorView& view = *window;
    view.SetLblPendentes("Cupons Pendentes: 12");
    view.SetLblErro("Cupons com Erro: 3");
    view.SetLabel2("Enviando a nota 1/345");
    view.SetPanel2Caption("Certificado vencido: 01/02/2026");
    view.SetPanel2Visible(true);
    view.SetGaugeMaxValue(4);
    view.SetGaugeProgress(3);
    view.SetLblAmbiente("Ambiente: Homologação");
    EXPECT_EQ(window->LblPendentes()->text(), "Cupons Pendentes: 12");
    EXPECT_EQ(window->LblErro()->text(), "Cupons com Erro: 3");
    EXPECT_EQ(window->Label2()->text(), "Enviando a nota 1/345");
    EXPECT_EQ(window->Panel2()->text(), "Certificado vencido: 01/02/2026");
    EXPECT_FALSE(window->Panel2()->isHidden());
    EXPECT_EQ(window->Gauge1()->maximum(), 4);
    EXPECT_EQ(window->Gauge1()->value(), 3);
    // The environment below the counters, clear of their widest text, and on the icon.
    EXPECT_EQ(window->LblAmbiente()->text(), QString::fromUtf8("Ambiente: Homologação"));
    // The window is still hidden in this test, so the question is whether the label would show if
    // its window did.
    EXPECT_TRUE(window->LblAmbiente()->isVisibleTo(window.get()));
    EXPECT_EQ(window->TrayIcon1()->toolTip(), QString::fromUtf8("Quiravel (Ambiente: Homologação)"));
    view.SetLblErro("Cupons com Erro: 99999");
    // The room the counter's text needs, taken from its size hint at its position. The label's own
    // geometry could be wider than the text and report an overlap that nobody would see.
    const QRect erro(window->LblErro()->pos(), window->LblErro()->sizeHint());
    const QFontMetrics medida(window->LblAmbiente()->font());
    // The environment's text ends at the right edge of its label, so the left edge is moved right
    // by the unused width. For a label 150 wide with a text of 120, it moves by 30 and only the
    // part with letters is compared.
    const QRect ambiente = window->LblAmbiente()->geometry().adjusted(
        window->LblAmbiente()->width() - medida.horizontalAdvance(window->LblAmbiente()->text()), 0, 0, 0);
    EXPECT_FALSE(erro.intersects(ambiente)) << "the counter and the environment overlap";

    // Switching a timer in TDM must start or stop its Qt counterpart at once: the checks follow
    // with no event processed in between.
    dm->Timer1.SetEnabled(false);
    dm->TimerContagemRegressiva.SetEnabled(true);
    EXPECT_FALSE(window->RealTimer1().isActive());
    EXPECT_TRUE(window->RealTimerContagemRegressiva().isActive());
}

TEST_F(Window, ShowsAtTheBottomRightAboveTheTaskbar) {
    window->RestaurarAplicao1Click();
    ASSERT_TRUE(window->isVisible());
    const QRect screen = window->screen()->geometry();
    // The window's 450x166 size is taken from the screen's far corner, and the taskbar's height
    // from the vertical position as well. On a 1024x768 screen with a 40-pixel taskbar it would
    // stand at 574, 562.
    EXPECT_EQ(window->pos(), QPoint(screen.width() - 450, screen.height() - window->AlturaBarradeTarefas() - 166));
}

TEST_F(Window, MinimisingOrHidingHidesAndOnlyRestoreBringsItBack) {
    // Hiding depends on there being a notification area to restore the window from, so the test
    // answers that there is one and does not rely on the platform. Without it the same actions
    // only minimise.
    window->AreaDeNotificacaoDisponivel = [] { return true; };
    window->RestaurarAplicao1Click();
    // The window must react inside this call by hiding itself; no event loop runs before the
    // check.
    window->setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(window->isVisible());
    window->RestaurarAplicao1Click();
    EXPECT_TRUE(window->isVisible());
    window->FecharAplicao1Click();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(Window, AltF4AndTheWindowManagersCloseDoNothing) {
    window->RestaurarAplicao1Click();
    PressAltF4();
    EXPECT_TRUE(window->isVisible());
    // close() returns false when the window refuses the close event, which is how a window
    // manager's request to close is turned down too.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(Window, ClosingAsksForThePasswordInAnyCase) {
    window->RestaurarAplicao1Click();
    std::vector<QString> prompts;
    // Replaces the password dialog with a ready answer. `typed` is captured by copy because it is
    // a parameter that is gone by the time the window calls PedirSenha, while `prompts` is
    // captured by reference to gather the calls of all three attempts.
    const auto answer = [&](std::optional<QString> typed) {
        window->PedirSenha = [&prompts, typed](const QString& caption, const QString& prompt, const QString& value) {
            prompts.push_back(caption + "|" + prompt + "|" + value);
            return typed;
        };
    };
    answer(std::nullopt);  // Cancelar
    window->FecharAplicao2Click();
    EXPECT_TRUE(window->isVisible());
    // Cancelling is not a wrong password: the window stays and no message is shown.
    EXPECT_TRUE(mensagens.empty());

    // The trailing space alone makes this answer wrong: the comparison ignores case but does not
    // trim.
    answer(QString("fendru "));
    window->FecharAplicao2Click();
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0], "Senha Incorreta!!!");

    answer(QString("FENDRU"));
    window->FecharAplicao2Click();
    EXPECT_FALSE(window->isVisible());
    // Still the one message of the second attempt, so the accepted password added none.
    EXPECT_EQ(mensagens.size(), 1u);
    ASSERT_EQ(prompts.size(), 3u);
    // The last field is empty: the prompt opens with nothing filled in.
    EXPECT_EQ(prompts[0], "Senha Dorvik System|Digite a senha DORVIK SYSTEM|");
}

TEST_F(Window, ALogThatCannotBeWrittenIsToldOnceOnStandardErrorAndTheMonitorGoesOn) {
    // A file stands where the program folder should be: the cycle works nothing and says why,
    // and that cannot be written to the log. Nothing escapes the cycle: the log's failure is
    // told once on standard error.
    std::ofstream(folder.Path() / "removida") << "not a folder";
    TDMSettings settings;
    settings.ProgramFolder = folder.Path() / "removida";
    settings.RootFolder = folder.Path();
    TDM semPasta(settings);
    // Capture starts before the window is built, so that whatever its constructor writes to
    // standard error is counted along with the cycle's output.
    testing::internal::CaptureStderr();
    TFrmQuiravelWindow janela(semPasta);
    std::vector<QString> falhas;
    janela.RelatarFalha = [&](const QString& text) { falhas.push_back(text); };
    // Kept in a variable and asserted only after the capture has ended: a failing ASSERT leaves
    // the test at once, and would leave standard error captured for the tests that follow.
    const bool primeiroCicloArmado = semPasta.Timer1.Enabled();
    // Runs the cycle directly on the timer, without waiting for its interval.
    janela.ExecutarTimer(semPasta.Timer1);
    const std::string avisos = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(primeiroCicloArmado);
    EXPECT_TRUE(falhas.empty());
    EXPECT_NE(avisos.find("removida"), std::string::npos) << avisos;
    const std::string falhaDoLog = "o log não pôde ser gravado";
    ASSERT_NE(avisos.find(falhaDoLog), std::string::npos) << avisos;
    // The second search starts one character past the first match, so npos here means that the
    // notice appears exactly once.
    EXPECT_EQ(avisos.find(falhaDoLog, avisos.find(falhaDoLog) + 1), std::string::npos) << avisos;
    EXPECT_FALSE(semPasta.Conntessaline.Connected());
    // Even a cycle that could do nothing hands over to the countdown: Timer1 goes off, the
    // countdown's Qt timer runs, and its first tick shows the full five minutes.
    EXPECT_FALSE(semPasta.Timer1.Enabled());
    EXPECT_TRUE(janela.RealTimerContagemRegressiva().isActive());
    janela.ExecutarTimer(semPasta.TimerContagemRegressiva);
    EXPECT_EQ(janela.Label2()->text(), QString::fromUtf8("Próxima verificação em: 05:00"));
}

// Every fixed text at its widest, set as the cycle sets it, with the control that shows it.
struct CaptionCase {
    // Only the pointer is kept, so the text must be null-terminated and outlive the case, as
    // literals and TDM's constants do.
    const char* texto;
    std::function<void(IMonitorView&, const std::string&)> mostrar;
    std::function<QLabel*(TFrmQuiravelWindow&)> controle;
};

// `mostrar` and `controle` of a row must refer to the same control, or ExpectWhole would compare
// the text with another label's. The lambdas at the top are shared by the rows of the status line
// and the banner, the two controls that show several texts.
std::vector<CaptionCase> EveryFixedCaption() {
    const auto label2 = [](TFrmQuiravelWindow& w) { return w.Label2(); };
    const auto setLabel2 = [](IMonitorView& v, const std::string& t) { v.SetLabel2(t); };
    const auto panel2 = [](TFrmQuiravelWindow& w) { return w.Panel2(); };
    const auto setPanel2 = [](IMonitorView& v, const std::string& t) { v.SetPanel2Caption(t); };
    return {
        {"Status do Envio", setLabel2, label2},
        {"Próxima verificação em: 05:00", setLabel2, label2},
        {"Enviando a nota 999/999999", setLabel2, label2},
        {"Rotina de Envio desativada por não ser certificado A1", setPanel2, panel2},
        {"Certificado vencido: 28/08/2088", setPanel2, panel2},
        {"Sem comunicação com o banco de dados", setPanel2, panel2},
        {"Sem comunicação com a SEFAZ", setPanel2, panel2},
        {"Certificado não carregado: senha errada", setPanel2, panel2},
        {"Arquivo /ConfCaixa.ini não encontrado: caixa 0", setPanel2, panel2},
        // Shown at every cycle of a monitor in homologation.
        {TDM::kFaixaEmHomologacao.data(), setPanel2, panel2},
        {"Ambiente: Homologação", [](IMonitorView& v, const std::string& t) { v.SetLblAmbiente(t); },
         [](TFrmQuiravelWindow& w) { return w.LblAmbiente(); }},
        {"Cupons Pendentes: 99999", [](IMonitorView& v, const std::string& t) { v.SetLblPendentes(t); },
         [](TFrmQuiravelWindow& w) { return w.LblPendentes(); }},
        {"Cupons com Erro: 99999", [](IMonitorView& v, const std::string& t) { v.SetLblErro(t); },
         [](TFrmQuiravelWindow& w) { return w.LblErro(); }},
    };
}

// The caption is shown whole: its text unchanged, the room it needs within its control (on the
// lines it wraps to, for the banner) and the control within the window's inner edge.
void ExpectWhole(const QLabel& label, const std::string& texto) {
    // Comes first because a caption shortened to fit would pass the size checks below while no
    // longer being whole.
    EXPECT_EQ(label.text(), QString::fromUtf8(texto));
    // A wrapping label's size hint is a shape it would prefer, not the room its lines take at the
    // present width, so the banner is measured by laying out its text inside the label. The other
    // labels hold one line, for which the hint is the room needed.
    if (label.wordWrap()) {
        const QRect linhas = test::RetanguloDoTexto(label);
        EXPECT_TRUE(label.contentsRect().contains(linhas))
            << texto << " needs " << linhas.width() << "x" << linhas.height() << " px in " << label.width() << "x"
            << label.height();
    } else {
        EXPECT_LE(label.sizeHint().width(), label.width())
            << texto << " needs " << label.sizeHint().width() << " px in " << label.width();
        EXPECT_LE(label.sizeHint().height(), label.height()) << texto;
    }
    EXPECT_TRUE(label.parentWidget()->contentsRect().contains(label.geometry()))
        << texto << " reaches past the window's inner edge";
}

// Sets the caption and then measures its control. The text stays there afterwards, so the cases of
// one loop also run over what the previous ones left behind.
void ExpectWhole(const CaptionCase& caso, TFrmQuiravelWindow& window) {
    caso.mostrar(window, caso.texto);
    ExpectWhole(*caso.controle(window), caso.texto);
}

// With the fonts scripts/install-deps installs, every caption keeps its font's full size.
TEST_F(Window, EveryCaptionFitsItsControlWithTheResolvedFont) {
    for (const CaptionCase& caso : EveryFixedCaption()) {
        ExpectWhole(caso, *window);
        const QLabel* label = caso.controle(*window);
        // QFontInfo gives the family the system really matched, while label->font() would only
        // repeat the one asked for.
        const QString family = QFontInfo(label->font()).family();
        EXPECT_TRUE(family == "Arial" || family == "Liberation Sans")
            << caso.texto << ": resolved to " << family.toStdString() << ", not a font with Arial's widths";
        // The full size of each control: 15 for the banner, 11 for the environment, 24 for the
        // status line and both counters. A smaller value would mean that the caption had been
        // shrunk to fit.
        const int esperado = label == window->Panel2() ? 15 : label == window->LblAmbiente() ? 11 : 24;
        EXPECT_EQ(label->font().pixelSize(), esperado) << caso.texto;
        if (label == window->Panel2()) {
            EXPECT_LT(label->geometry().bottom(), window->Label2()->geometry().top())
                << caso.texto << ": on one line, the status line stays in view";
        }
    }
}

// A till without Arial or a font of its widths: the captions fall back to whatever the
// system has, and still show whole.
TEST_F(Window, EveryCaptionStaysWholeWithTheFallbackFontOnly) {
    // The families are given to the window's constructor, so the fixture's window cannot be
    // reused. The new one gets a TDM of its own, declared before it and therefore destroyed after
    // it.
    TDMSettings settings;
    settings.ProgramFolder = folder.Path();
    settings.RootFolder = folder.Path();
    TDM outroDm(settings);
    TFrmQuiravelWindow semArial(outroDm, {"Fonte Que Nenhum Sistema Tem"});
    for (const CaptionCase& caso : EveryFixedCaption()) {
        ExpectWhole(caso, semArial);
        // Proves that the fallback took place; if a font of that name existed, the test would say
        // nothing about a missing one.
        EXPECT_NE(QFontInfo(caso.controle(semArial)->font()).family(), "Fonte Que Nenhum Sistema Tem");
    }
    // The banner's longest texts, wrapped over its band (a real screen shows them too:
    // tests/janela_real).
    for (const test::TTextoDaFaixa& caso : test::TextosMaisLongosDaFaixa()) {
        static_cast<IMonitorView&>(semArial).SetPanel2Caption(caso.texto);
        ExpectWhole(*semArial.Panel2(), caso.texto);
        // The limit is the gauge here, not the status line as with the short texts: a banner
        // wrapped over several lines may cover Label2, but must end above the gauge.
        EXPECT_LT(semArial.Panel2()->geometry().bottom(), semArial.Gauge1()->geometry().top()) << caso.caso;
    }
    // A short text after a long one gets the font's full size back.
    IMonitorView& view = semArial;
    // Label2 last showed the long "Enviando a nota 999/999999". Had the size been worked out from
    // the current font and not from the full one, a reduction made for that text would stay for
    // all later ones.
    view.SetLabel2("Status do Envio");
    EXPECT_EQ(semArial.Label2()->font().pixelSize(), 24);
}

TEST_F(Window, TheWindowCarriesTheProgramsIcon) { EXPECT_FALSE(window->windowIcon().isNull()); }

TEST_F(Window, WithoutANotificationAreaTheWindowIsShownAndNeverHidden) {
    // The icon waits for a panel that starts after the monitor...
    EXPECT_TRUE(window->TrayIcon1()->isVisible());
    EXPECT_TRUE(window->EsperaAreaDeNotificacao().isActive());
    // Compared with the constant, not waited for: the test calls VerificarAreaDeNotificacao
    // itself, as the end of the wait would.
    EXPECT_EQ(window->EsperaAreaDeNotificacao().intervalAsDuration(), TFrmQuiravelWindow::kEsperaAreaDeNotificacao);

    // ...and when one came, the window stays hidden at the end of the wait.
    window->AreaDeNotificacaoDisponivel = [] { return true; };
    window->VerificarAreaDeNotificacao();
    EXPECT_FALSE(window->isVisible());

    // None came: the window takes the icon's place, and hiding or minimising only minimises.
    window->AreaDeNotificacaoDisponivel = [] { return false; };
    // The second check takes the opposite branch on the same window, which is still hidden after
    // the first, so its appearing can only come from this call.
    window->VerificarAreaDeNotificacao();
    EXPECT_TRUE(window->isVisible());
    window->FecharAplicao1Click();
    EXPECT_TRUE(window->isVisible());
    // Visible and minimised together: without an icon to click, a hidden window could not be
    // brought back, so hiding turns into minimising.
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
    // setWindowState does nothing when the state is already the one asked for, so the window is
    // restored before it is minimised again.
    window->RestaurarAplicao1Click();
    window->setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace quiravel
