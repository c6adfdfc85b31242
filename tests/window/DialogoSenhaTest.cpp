// The administrator-password prompt under Qt's offscreen platform.
#include "app/window/DialogoSenha.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "tests/window/OffscreenApplication.h"

namespace quiravel {
namespace {

// Every test builds a TDialogoSenha, a widget, and Qt needs an application object before the first
// widget. SetUpTestSuite therefore provides it once, ahead of the suite's first test.
class DialogoSenha : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::GarantirAplicacaoOffscreen(); }

    // The font asked for, not necessarily the one drawn: Qt puts another family in its place where
    // Tahoma is missing. Expected sizes are therefore computed from the dialog's font and never
    // written as fixed pixels.
    static QFont Tahoma() {
        QFont font("Tahoma");
        font.setPixelSize(11);
        return font;
    }
};

TEST_F(DialogoSenha, MasksEveryCharacterWithAnAsteriskAndStartsWithTheGivenTextSelected) {
    TDialogoSenha dialog("Senha Dorvik System", "Digite a senha DORVIK SYSTEM", "abc", Tahoma());
    QLineEdit* edit = dialog.Edit();
    EXPECT_EQ(edit->selectedText(), "abc");
    edit->setText(QString::fromUtf8("fendrú"));
    // Six asterisks for a text of six characters but seven UTF-8 bytes, so the mask counts
    // characters. text() must still give back what was typed, accent included.
    EXPECT_EQ(edit->displayText(), "******");
    EXPECT_EQ(edit->text(), QString::fromUtf8("fendrú"));
    EXPECT_EQ(edit->maxLength(), 255);
}

TEST_F(DialogoSenha, HasOnlyACloseButtonAndTheProgramsIcon) {
    TDialogoSenha dialog("Senha Dorvik System", "Digite a senha DORVIK SYSTEM", "", Tahoma());
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_EQ(dialog.windowTitle(), "Senha Dorvik System");
    // Without CustomizeWindowHint the window manager would add minimise and maximise.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(dialog.windowIcon().isNull());
}

TEST_F(DialogoSenha, IsLaidOutInDialogUnitsOfItsFont) {
    TDialogoSenha dialog("Senha Dorvik System", "Digite a senha DORVIK SYSTEM", "", Tahoma());
    const QSize average = GetAveCharSize(dialog.font());
    ASSERT_GT(average.width(), 0);
    ASSERT_GT(average.height(), average.width());
    // A horizontal unit is a quarter of the average character width and a vertical one an eighth
    // of its height; the +2 and +4 round to the nearest pixel. With a 6x13 average, 180x63 units
    // give 1082/4 = 270 by 823/8 = 102 pixels, and the edit starts at 50/4 = 12 and is 986/4 = 246
    // wide, which leaves 12 on its right.
    EXPECT_EQ(dialog.size(), QSize((180 * average.width() + 2) / 4, (63 * average.height() + 4) / 8));
    EXPECT_EQ(dialog.Edit()->geometry().left(), (8 * average.width() + 2) / 4);
    EXPECT_EQ(dialog.Edit()->width(), (164 * average.width() + 2) / 4);
}

// Laid out in units of its own font, the prompt keeps its texts whole with whatever font a
// till without Tahoma falls back to.
TEST_F(DialogoSenha, EveryTextStaysWholeWithTheFallbackFont) {
    for (const char* familia : {"Tahoma", "Fonte Que Nenhum Sistema Tem"}) {
        SCOPED_TRACE(familia);
        QFont fonte(familia);
        fonte.setPixelSize(11);
        TDialogoSenha dialog("Senha Dorvik System", "Digite a senha DORVIK SYSTEM", "", fonte);
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        ASSERT_EQ(labels.size(), 1);
        EXPECT_TRUE(dialog.rect().contains(labels[0]->geometry())) << "the prompt reaches past the dialog";
        EXPECT_LE(labels[0]->sizeHint().width(), labels[0]->width());
        const QList<QPushButton*> botoes = dialog.findChildren<QPushButton*>();
        ASSERT_EQ(botoes.size(), 2);
        for (const QPushButton* botao : botoes) {
            const QFontMetrics medidas(botao->font());
            // Strictly less, so at least one pixel of the button's width is left over beside its
            // text.
            EXPECT_LT(medidas.horizontalAdvance(botao->text()), botao->width()) << botao->text().toStdString();
            EXPECT_LE(medidas.height(), botao->height()) << botao->text().toStdString();
            EXPECT_TRUE(dialog.rect().contains(botao->geometry()));
        }
    }
}

}  // namespace
}  // namespace quiravel
