/*
 * Builds a small modal password prompt whose measures follow the font in use. The constructor sets
 * the font first, derives the unit conversions from it, then places the label, the field and the
 * two buttons by those units. Ok and Cancelar end the dialog through accept and reject.
 */
#include "app/window/DialogoSenha.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/window/JanelasModais.h"
#include "app/window/Pictures.h"

namespace quiravel {

// Averages the advance of the 52 letters, dropping the fraction.
QSize GetAveCharSize(const QFont& font) {
    const QFontMetrics metrics(font);
    const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    return QSize(metrics.horizontalAdvance(letters) / 52, metrics.height());
}

TDialogoSenha::TDialogoSenha(const QString& titulo, const QString& prompt, const QString& valor, const QFont& fonte)
    : QDialog(nullptr, FlagsDeJanelaModal()) {
    setWindowTitle(titulo);
    setWindowIcon(TrayPicture());
    setFont(fonte);
    // Must follow setFont, since every position below depends on the dialog's own font.
    const QSize average = GetAveCharSize(font());
    // Dialog units: a quarter of the average width across, an eighth of the height down.
    const auto dx = [&](int n) { return (n * average.width() + 2) / 4; };
    // Adding half the divisor rounds to nearest: with a height of 16, dy(63) is 1012 / 8 = 126.
    const auto dy = [&](int n) { return (n * average.height() + 4) / 8; };
    setFixedSize(dx(180), dy(63));

    auto* label = new QLabel(prompt, this);
    label->move(dx(8), dy(8));
    label->adjustSize();
    edit_ = new QLineEdit(valor, this);
    edit_->setEchoMode(QLineEdit::Password);
    // The style's own mask character is a bullet; the prompt shows "*".
    edit_->setStyleSheet("lineedit-password-character: 42;");
    edit_->setMaxLength(255);
    edit_->setGeometry(dx(8), dy(19), dx(164), edit_->sizeHint().height());
    // Typing replaces the initial value at once.
    edit_->selectAll();
    auto* ok = new QPushButton("Ok", this);
    ok->setGeometry(dx(38), dy(41), dx(50), dy(14));
    ok->setDefault(true);
    auto* cancel = new QPushButton("Cancelar", this);
    cancel->setGeometry(dx(92), dy(41), dx(50), dy(14));
    QObject::connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Needs the fixed size set above, as rect().center() is half of it; without a screen the
    // position is left alone.
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
    ManterAVista(*this);
}

}  // namespace quiravel
