#include "app/window/FrmQuiravelWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <exception>

#include "app/AdminPassword.h"
#include "app/UDM.h"
#include "app/UPrincipal.h"
#include "app/window/Pictures.h"

namespace quiravel {
namespace {

constexpr int kClientWidth = 450;
constexpr int kClientHeight = 166;

QFont BoldArial(int pixels) {
    QFont font("Arial");
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const char* caption, int left, int top) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setFont(BoldArial(24));
    label->setStyleSheet("color: black; background: transparent;");
    label->move(left, top);
    label->adjustSize();
    return label;
}

QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

}  // namespace

QSize GetAveCharSize(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    return QSize(metrics.horizontalAdvance(letters) / 52, metrics.height());
}

TFrmQuiravelWindow::TFrmQuiravelWindow(TDM& dm)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), dm_(dm) {
    form_ = std::make_unique<TFrmQuiravel>(dm_, *this);
    setWindowTitle("Quiravel");
    QFont tahoma("Tahoma");
    tahoma.setPixelSize(11);
    setFont(tahoma);
    setFixedSize(kClientWidth, kClientHeight);
    BuildWidgets();
    BuildMenuAndTray();
    BindTimers();
    PedirSenha = [this](const QString& c, const QString& p, const QString& v) { return DialogoSenha(c, p, v); };
    MostrarMensagem = [this](const QString& text) { QMessageBox::information(this, "Quiravel", text); };
    RelatarFalha = [](const QString& text) { qWarning("%s", qPrintable(text)); };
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

    lblPendentes_ = MakeLabel(panel1_, "Cupons Pendentes: 0", 24, 90);

    gauge1_ = new QProgressBar(panel1_);
    gauge1_->setGeometry(19, 62, 415, 27);
    gauge1_->setRange(0, 100);
    gauge1_->setValue(0);

    label2_ = MakeLabel(panel1_, "Status do Envio", 24, 33);
    label2_->setFixedSize(369, 30);
    label2_->setAlignment(Qt::AlignCenter);

    lblErro_ = MakeLabel(panel1_, "Cupons com Erro: 0", 24, 122);

    panel2_ = new QLabel(QString::fromUtf8("Rotina de Envio desativada por não ser certificado A1"), panel1_);
    const QRect inner = panel1_->contentsRect();
    panel2_->setGeometry(inner.left(), inner.top(), inner.width(), 25);
    panel2_->setAlignment(Qt::AlignCenter);
    panel2_->setFont(BoldArial(15));
    panel2_->setStyleSheet("background: red; color: black;");
    panel2_->hide();
}

void TFrmQuiravelWindow::BuildMenuAndTray() {
    popupMenu1_ = new QMenu(this);
    restaurar_ = popupMenu1_->addAction(QString::fromUtf8("Restaurar Aplicação"), this,
                                        &TFrmQuiravelWindow::RestaurarAplicao1Click);
    ocultar_ = popupMenu1_->addAction(QString::fromUtf8("Ocultar Aplicação"), this,
                                      &TFrmQuiravelWindow::FecharAplicao1Click);
    fechar_ = popupMenu1_->addAction(QString::fromUtf8("Fechar Aplicação"), this,
                                     &TFrmQuiravelWindow::FecharAplicao2Click);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested,
            [this](const QPoint& at) { popupMenu1_->popup(mapToGlobal(at)); });

    trayIcon1_ = new QSystemTrayIcon(TrayPicture(), this);
    trayIcon1_->setToolTip("Quiravel");
    trayIcon1_->setContextMenu(popupMenu1_);
    if (QSystemTrayIcon::isSystemTrayAvailable()) trayIcon1_->show();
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
            if (enabled) real.start(); else real.stop();
        };
        if (logical.Enabled()) real.start();
    };
    bind(dm_.Timer1, timer1_);
    bind(dm_.TimerContagemRegressiva, timerContagemRegressiva_);
}

void TFrmQuiravelWindow::SetLblPendentes(const std::string& caption) {
    lblPendentes_->setText(FromUtf8(caption));
    lblPendentes_->adjustSize();
}

void TFrmQuiravelWindow::SetLblErro(const std::string& caption) {
    lblErro_->setText(FromUtf8(caption));
    lblErro_->adjustSize();
}

void TFrmQuiravelWindow::SetLabel2(const std::string& caption) { label2_->setText(FromUtf8(caption)); }
void TFrmQuiravelWindow::SetPanel2Caption(const std::string& caption) { panel2_->setText(FromUtf8(caption)); }
void TFrmQuiravelWindow::SetPanel2Visible(bool visible) { panel2_->setVisible(visible); }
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
    if (fechamentoAutorizado_) event->accept(); else event->ignore();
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
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) hide();
}

void TFrmQuiravelWindow::RestaurarAplicao1Click() {
    show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TFrmQuiravelWindow::FecharAplicao1Click() {
    setWindowState(windowState() | Qt::WindowMinimized);
    hide();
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
    QDialog dialog(nullptr);
    dialog.setWindowTitle(caption);
    dialog.setFont(font());
    const QSize average = GetAveCharSize(dialog.font());
    // Dialog units: a quarter of the average width across, an eighth of the height down.
    const auto dx = [&](int n) { return (n * average.width() + 2) / 4; };
    const auto dy = [&](int n) { return (n * average.height() + 4) / 8; };
    dialog.setFixedSize(dx(180), dy(63));

    auto* label = new QLabel(prompt, &dialog);
    label->move(dx(8), dy(8));
    label->adjustSize();
    auto* edit = new QLineEdit(value, &dialog);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(255);
    edit->setGeometry(dx(8), dy(19), dx(164), edit->sizeHint().height());
    edit->selectAll();
    auto* ok = new QPushButton("Ok", &dialog);
    ok->setGeometry(dx(38), dy(41), dx(50), dy(14));
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancelar", &dialog);
    cancel->setGeometry(dx(92), dy(41), dx(50), dy(14));
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        dialog.move(screen->geometry().center() - dialog.rect().center());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return edit->text();
}

}  // namespace quiravel
