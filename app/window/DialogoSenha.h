#pragma once
// The administrator-password prompt: a fixed-size dialog laid out in dialog units of its font
// (a quarter of the average character width across, an eighth of its height down), with a
// caption, a prompt, an edit box that shows "*" for every character, "Ok" and "Cancelar".
#include <QDialog>
#include <QFont>
#include <QLineEdit>
#include <QString>

namespace quiravel {

class TDialogoSenha : public QDialog {
public:
    // `valor` is the edit box's initial text, all selected. The dialog carries the program's
    // icon and only a close button in its title bar, sits in the centre of the screen and
    // cannot be minimised away (JanelasModais.h).
    TDialogoSenha(const QString& titulo, const QString& prompt, const QString& valor, const QFont& fonte);

    QLineEdit* Edit() const { return edit_; }

private:
    QLineEdit* edit_ = nullptr;
};

// Average character width and height of a font, measured over "A".."Z" and "a".."z".
QSize GetAveCharSize(const QFont& font);

}  // namespace quiravel
