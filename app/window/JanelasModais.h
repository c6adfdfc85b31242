#pragma once
// The monitor's modal windows (the password prompt, a message such as "Senha Incorreta!!!")
// cannot be lost. While one is open the tray menu and the window's menu wait for it, so one
// that a window manager minimised would leave them dead: their title bar offers only closing,
// and a window manager that minimises them anyway (some offer it whatever the title bar asks)
// sees them restored and raised at once.
#include <QMessageBox>
#include <QString>
#include <QWidget>
#include <memory>

namespace quiravel {

// The window flags of a modal window: a dialog whose title bar offers only closing. (Without
// CustomizeWindowHint the window manager is told every function of a normal window, minimise
// and maximise included.)
Qt::WindowFlags FlagsDeJanelaModal();

// From now on, while `janela` lives, a minimised `janela` is restored, shown and raised.
void ManterAVista(QWidget& janela);

// A simple message box with the program's icon and title, an Ok button, the flags of a modal
// window, kept in sight. The caller shows it (exec()).
std::unique_ptr<QMessageBox> CriarMensagem(QMessageBox::Icon Icone, const QString& Texto, QWidget* Pai = nullptr);

}  // namespace quiravel
