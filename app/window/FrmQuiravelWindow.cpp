#include "app/window/FrmQuiravelWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <exception>

#include "app/AdminPassword.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "app/window/AjusteDeFonte.h"
#include "app/window/DialogoSenha.h"
#include "app/window/JanelasModais.h"
#include "app/window/Pictures.h"

namespace quiravel {
namespace {

constexpr int kClientWidth = 450;
constexpr int kClientHeight = 166;

constexpr int kCaptionPixels = 24;
constexpr int kBannerPixels = 15;
constexpr int kBannerHeight = 25;
constexpr int kBannerSideMargin = 3;
// The environment, in the bottom right corner below the counters, right of their longest text.
constexpr int kAmbientePixels = 11;
constexpr int kAmbienteWidth = 196;
constexpr int kAmbienteHeight = 13;

QFont Bold(const QStringList& families, int pixels) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const QStringList& families, const char* caption, int left, int top) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setFont(Bold(families, kCaptionPixels));
    label->setStyleSheet("color: black; background: transparent;");
    label->move(left, top);
    label->adjustSize();
    return label;
}

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

}  // namespace

QStringList TFrmQuiravelWindow::FamiliasPadrao() {
    // The captions were laid out for Arial. Where it is not installed (a Debian till),
    // Liberation Sans, which has Arial's widths, is asked for by name.
    return {"Arial", "Liberation Sans"};
}

TFrmQuiravelWindow::TFrmQuiravelWindow(TDM& dm, QStringList familias)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), dm_(dm), familias_(std::move(familias)) {
    form_ = std::make_unique<TFrmQuiravel>(dm_, *this);
    setWindowTitle("Quiravel");
    setWindowIcon(TrayPicture());
    QFont tahoma("Tahoma");
    tahoma.setPixelSize(11);
    setFont(tahoma);
    setFixedSize(kClientWidth, kClientHeight);
    BuildWidgets();
    BuildMenuAndTray();
    BindTimers();
    PedirSenha = [this](const QString& c, const QString& p, const QString& v) { return DialogoSenha(c, p, v); };
    MostrarMensagem = [this](const QString& text) { CriarMensagem(QMessageBox::Information, text, this)->exec(); };
    RelatarFalha = [](const QString& text) { qWarning("%s", qPrintable(text)); };
    AreaDeNotificacaoDisponivel = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    form_->FormCreate();
}

TFrmQuiravelWindow::~TFrmQuiravelWindow() {
    dm_.Timer1.OnEnabledChanged = nullptr;
    dm_.TimerContagemRegressiva.OnEnabledChanged = nullptr;
}

void TFrmQuiravelWindow::BuildWidgets() {
    panel1_ = new QFrame(this);
    panel1_->setGeometry(0, 0, kClientWidth, kClientHeight);
    panel1_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel1_->setLineWidth(5);

    image1_ = new QLabel(panel1_);
    image1_->setGeometry(panel1_->contentsRect());
    image1_->setPixmap(BackgroundPicture(image1_->size()));
    image1_->setScaledContents(true);

    lblPendentes_ = MakeLabel(panel1_, familias_, "Cupons Pendentes: 0", 24, 90);

    gauge1_ = new QProgressBar(panel1_);
    gauge1_->setGeometry(19, 62, 415, 27);
    gauge1_->setRange(0, 100);
    gauge1_->setValue(0);

    label2_ = MakeLabel(panel1_, familias_, "Status do Envio", 24, 33);
    label2_->setFixedSize(369, 30);
    label2_->setAlignment(Qt::AlignCenter);

    lblErro_ = MakeLabel(panel1_, familias_, "Cupons com Erro: 0", 24, 122);

    panel2_ = new QLabel(QString::fromUtf8("Rotina de Envio desativada por não ser certificado A1"), panel1_);
    const QRect inner = panel1_->contentsRect();
    panel2_->setAlignment(Qt::AlignCenter);
    panel2_->setWordWrap(true);
    // Room at the sides, so that no letter of a line that fills the banner meets its edge.
    panel2_->setContentsMargins(kBannerSideMargin, 0, kBannerSideMargin, 0);
    panel2_->setFont(Bold(familias_, kBannerPixels));
    panel2_->setStyleSheet("background: red; color: black;");
    panel2_->hide();

    lblAmbiente_ = new QLabel(panel1_);
    lblAmbiente_->setGeometry(inner.right() + 1 - kAmbienteWidth, inner.bottom() + 1 - kAmbienteHeight, kAmbienteWidth,
                              kAmbienteHeight);
    lblAmbiente_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblAmbiente_->setFont(Bold(familias_, kAmbientePixels));
    lblAmbiente_->setStyleSheet("color: black; background: transparent;");
    for (QLabel* label : {lblPendentes_, lblErro_}) MostrarAutoAjustado(*label, label->text());
    MostrarEmTamanhoFixo(*label2_, label2_->text(), kCaptionPixels);
    MostrarFaixa(panel2_->text());
}

void TFrmQuiravelWindow::MostrarFaixa(const QString& texto) {
    panel2_->setText(texto);
    const QRect dentro = panel1_->contentsRect();
    QRect faixa(dentro.left(), dentro.top(), dentro.width(), kBannerHeight);
    panel2_->setGeometry(faixa);
    if (AjustarFonteAoEspaco(*panel2_, kBannerPixels, faixa.size())) return;
    // Longer than its line: the banner takes the band above the gauge, its text wrapped, so
    // that every word of it shows while the gauge and the counters stay in view (the status
    // line under it shows again with a shorter banner).
    faixa.setBottom(gauge1_->y() - 1);
    panel2_->setGeometry(faixa);
    AjustarFonteAoEspaco(*panel2_, kBannerPixels, faixa.size());
}

void TFrmQuiravelWindow::MostrarAutoAjustado(QLabel& label, const QString& texto) {
    label.setText(texto);
    // An auto-sized caption may grow up to the panel's inner edge, at its own height.
    const QRect dentro = panel1_->contentsRect();
    AjustarFonteAoEspaco(label, kCaptionPixels, QSize(dentro.right() + 1 - label.x(), dentro.bottom() + 1 - label.y()));
    label.adjustSize();
}

void TFrmQuiravelWindow::MostrarEmTamanhoFixo(QLabel& label, const QString& texto, int pixels) {
    label.setText(texto);
    AjustarFonteAoEspaco(label, pixels, label.size());
}

void TFrmQuiravelWindow::BuildMenuAndTray() {
    popupMenu1_ = new QMenu(this);
    restaurar_ = popupMenu1_->addAction(QString::fromUtf8("Restaurar Aplicação"), this,
                                        &TFrmQuiravelWindow::RestaurarAplicao1Click);
    ocultar_ =
        popupMenu1_->addAction(QString::fromUtf8("Ocultar Aplicação"), this, &TFrmQuiravelWindow::FecharAplicao1Click);
    fechar_ =
        popupMenu1_->addAction(QString::fromUtf8("Fechar Aplicação"), this, &TFrmQuiravelWindow::FecharAplicao2Click);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested,
            [this](const QPoint& at) { popupMenu1_->popup(mapToGlobal(at)); });

    trayIcon1_ = new QSystemTrayIcon(TrayPicture(), this);
    trayIcon1_->setToolTip("Quiravel");
    trayIcon1_->setContextMenu(popupMenu1_);
    // Shown even when no notification area exists yet: the icon appears as soon as a panel
    // that starts after the monitor offers one.
    trayIcon1_->show();
    esperaAreaDeNotificacao_.setSingleShot(true);
    esperaAreaDeNotificacao_.setInterval(kEsperaAreaDeNotificacao);
    QObject::connect(&esperaAreaDeNotificacao_, &QTimer::timeout, this,
                     &TFrmQuiravelWindow::VerificarAreaDeNotificacao);
    esperaAreaDeNotificacao_.start();
}

void TFrmQuiravelWindow::VerificarAreaDeNotificacao() {
    if (!AreaDeNotificacaoDisponivel()) RestaurarAplicao1Click();
}

void TFrmQuiravelWindow::Ocultar() {
    if (AreaDeNotificacaoDisponivel()) hide();
}

void TFrmQuiravelWindow::EncerrarPeloSistema() {
    form_->PedirEncerramento();
    // exit, not quit: quit would first ask the window to close, and it refuses without the
    // password. Every event loop ends, a password prompt's included.
    QCoreApplication::exit(0);
}

void TFrmQuiravelWindow::ExecutarTimer(TTimer& timer) {
    // An exception must not cross the event loop: it would end the monitor.
    try {
        timer.Tick();
    } catch (const std::exception& e) {
        RelatarFalha(QString::fromUtf8(e.what()));
    }
}

void TFrmQuiravelWindow::BindTimers() {
    const auto bind = [this](TTimer& logical, QTimer& real) {
        real.setInterval(TTimer::kIntervalMs);
        QObject::connect(&real, &QTimer::timeout, this, [this, &logical] { ExecutarTimer(logical); });
        logical.OnEnabledChanged = [&real](bool enabled) {
            if (enabled)
                real.start();
            else
                real.stop();
        };
        if (logical.Enabled()) real.start();
    };
    bind(dm_.Timer1, timer1_);
    bind(dm_.TimerContagemRegressiva, timerContagemRegressiva_);
}

void TFrmQuiravelWindow::SetLblPendentes(const std::string& caption) {
    MostrarAutoAjustado(*lblPendentes_, FromUtf8(caption));
}
void TFrmQuiravelWindow::SetLblErro(const std::string& caption) { MostrarAutoAjustado(*lblErro_, FromUtf8(caption)); }
void TFrmQuiravelWindow::SetLabel2(const std::string& caption) {
    MostrarEmTamanhoFixo(*label2_, FromUtf8(caption), kCaptionPixels);
}
void TFrmQuiravelWindow::SetPanel2Caption(const std::string& caption) { MostrarFaixa(FromUtf8(caption)); }
void TFrmQuiravelWindow::SetPanel2Visible(bool visible) { panel2_->setVisible(visible); }
void TFrmQuiravelWindow::SetLblAmbiente(const std::string& caption) {
    MostrarEmTamanhoFixo(*lblAmbiente_, FromUtf8(caption), kAmbientePixels);
    // The window is hidden most of the time: the icon says it too.
    trayIcon1_->setToolTip("Quiravel (" + FromUtf8(caption) + ")");
}
void TFrmQuiravelWindow::SetGaugeMaxValue(int maxValue) { gauge1_->setMaximum(maxValue); }
void TFrmQuiravelWindow::SetGaugeProgress(int progress) { gauge1_->setValue(progress); }
void TFrmQuiravelWindow::ProcessMessages() { QCoreApplication::processEvents(); }

int TFrmQuiravelWindow::AlturaBarradeTarefas() const {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return 0;
    // A taskbar docked at the bottom is what the available area leaves out below.
    return screen->geometry().bottom() - screen->availableGeometry().bottom();
}

void TFrmQuiravelWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect whole = screen->geometry();
    move(whole.width() - width(), whole.height() - AlturaBarradeTarefas() - height());
}

void TFrmQuiravelWindow::closeEvent(QCloseEvent* event) {
    // Only "Fechar Aplicação" with the administrator's password closes the monitor; Alt+F4
    // and the window manager's close are ignored.
    if (fechamentoAutorizado_)
        event->accept();
    else
        event->ignore();
}

void TFrmQuiravelWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TFrmQuiravelWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) Ocultar();
}

void TFrmQuiravelWindow::RestaurarAplicao1Click() {
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TFrmQuiravelWindow::FecharAplicao1Click() {
    setWindowState(windowState() | Qt::WindowMinimized);
    Ocultar();
}

void TFrmQuiravelWindow::FecharAplicao2Click() {
    if (!SenhaDorvikSystem("Senha Dorvik System", "Digite a senha DORVIK SYSTEM", "")) return;
    fechamentoAutorizado_ = true;
    close();
    QApplication::quit();
}

bool TFrmQuiravelWindow::SenhaDorvikSystem(const QString& caption, const QString& prompt, const QString& value) {
    const std::optional<QString> entrada = PedirSenha(caption, prompt, value);
    if (!entrada) return false;
    if (SenhaAdministradorConfere(entrada->toStdString())) return true;
    MostrarMensagem("Senha Incorreta!!!");
    return false;
}

std::optional<QString> TFrmQuiravelWindow::DialogoSenha(const QString& caption, const QString& prompt,
                                                        const QString& value) {
    TDialogoSenha dialog(caption, prompt, value, font());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Edit()->text();
}

}  // namespace quiravel
