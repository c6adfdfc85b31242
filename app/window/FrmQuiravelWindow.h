#pragma once
// The monitor's borderless status window with its tray icon and menu. It only shows what
// the cycle tells it (IMonitorView) and turns the data module's timer switches into real
// timers; the cycle's logic lives in TDM and TFrmQuiravel.
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/MonitorView.h"
#include "app/Timer.h"

namespace quiravel {

class TDM;
class TFrmQuiravel;

class TFrmQuiravelWindow : public QWidget, public IMonitorView {
    Q_OBJECT

public:
    // `familias`: the fonts the captions ask for, in order of preference; a caption whose
    // font turns out wider than Arial's shrinks until it fits its control.
    explicit TFrmQuiravelWindow(TDM& dm, QStringList familias = FamiliasPadrao());
    static QStringList FamiliasPadrao();
    ~TFrmQuiravelWindow() override;

    // IMonitorView
    void SetLblPendentes(const std::string& caption) override;
    void SetLblErro(const std::string& caption) override;
    void SetLabel2(const std::string& caption) override;
    void SetPanel2Caption(const std::string& caption) override;
    void SetPanel2Visible(bool visible) override;
    void SetGaugeMaxValue(int maxValue) override;
    void SetGaugeProgress(int progress) override;
    void SetLblAmbiente(const std::string& caption) override;
    void ProcessMessages() override;

    TFrmQuiravel& Form() { return *form_; }

    // Shows the password prompt and returns true only for the administrator's password; a
    // wrong password says "Senha Incorreta!!!". Cancelling gives false silently.
    bool SenhaDorvikSystem(const QString& caption, const QString& prompt, const QString& value);
    // Asks for the typed password; replaced in tests. Empty when the prompt was cancelled.
    std::function<std::optional<QString>(const QString& caption, const QString& prompt, const QString& value)>
        PedirSenha;
    // Shows a simple message box; replaced in tests.
    std::function<void(const QString& text)> MostrarMensagem;

    // Runs one tick of a data-module timer, as the real timers do. The cycle logs its own
    // failures, so what escapes a tick is a log that cannot be written: it goes to
    // RelatarFalha and the monitor keeps running (the countdown is already on again).
    void ExecutarTimer(TTimer& timer);
    // Reports a failure that escaped a timer tick; by default a warning on standard error.
    std::function<void(const QString& text)> RelatarFalha;

    // The operating system asks the program to end: the cycle finishes the coupon being
    // worked, and the event loop then ends (exec returns 0) without asking for the password.
    void EncerrarPeloSistema();

    // Whether a notification area shows the icon now; replaced in tests.
    std::function<bool()> AreaDeNotificacaoDisponivel;
    // How long the icon may wait for a notification area (a panel that starts after the
    // monitor) before the window is shown in its place.
    static constexpr std::chrono::seconds kEsperaAreaDeNotificacao{10};
    // Run once that wait is over: without a notification area the window is shown, since the
    // icon's menu cannot be reached. Also while none is there, hiding only minimises.
    void VerificarAreaDeNotificacao();
    const QTimer& EsperaAreaDeNotificacao() const { return esperaAreaDeNotificacao_; }

    // Height of the taskbar at the bottom of the screen.
    int AlturaBarradeTarefas() const;

    // The menu's three actions, in their order.
    QAction* RestaurarAplicao1() const { return restaurar_; }
    QAction* FecharAplicao1() const { return ocultar_; }
    QAction* FecharAplicao2() const { return fechar_; }
    QLabel* LblPendentes() const { return lblPendentes_; }
    QLabel* LblErro() const { return lblErro_; }
    QLabel* Label2() const { return label2_; }
    QLabel* Panel2() const { return panel2_; }
    QLabel* LblAmbiente() const { return lblAmbiente_; }
    QProgressBar* Gauge1() const { return gauge1_; }
    QSystemTrayIcon* TrayIcon1() const { return trayIcon1_; }
    const QTimer& RealTimer1() const { return timer1_; }
    const QTimer& RealTimerContagemRegressiva() const { return timerContagemRegressiva_; }

public slots:
    void RestaurarAplicao1Click();
    void FecharAplicao1Click();
    void FecharAplicao2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildWidgets();
    void BuildMenuAndTray();
    void BindTimers();
    std::optional<QString> DialogoSenha(const QString& caption, const QString& prompt, const QString& value);
    // Hides the window, or minimises it when no notification area would bring it back.
    void Ocultar();
    // Shows a caption whole: an auto-sized one within the panel's inner edge, a fixed-size
    // one within its control, the font shrinking where the text would not fit.
    void MostrarAutoAjustado(QLabel& label, const QString& texto);
    void MostrarEmTamanhoFixo(QLabel& label, const QString& texto, int pixels);
    // Shows the banner's text whole: on its one line, or wrapped over the band above the gauge.
    void MostrarFaixa(const QString& texto);

    TDM& dm_;
    QStringList familias_;
    std::unique_ptr<TFrmQuiravel> form_;
    bool fechamentoAutorizado_ = false;

    QFrame* panel1_ = nullptr;
    QLabel* image1_ = nullptr;
    QLabel* lblPendentes_ = nullptr;
    QProgressBar* gauge1_ = nullptr;
    QLabel* label2_ = nullptr;
    QLabel* lblErro_ = nullptr;
    QLabel* panel2_ = nullptr;
    QLabel* lblAmbiente_ = nullptr;
    QMenu* popupMenu1_ = nullptr;
    QAction* restaurar_ = nullptr;
    QAction* ocultar_ = nullptr;
    QAction* fechar_ = nullptr;
    QSystemTrayIcon* trayIcon1_ = nullptr;
    QTimer timer1_;
    QTimer timerContagemRegressiva_;
    QTimer esperaAreaDeNotificacao_;
};

}  // namespace quiravel
