#include "app/window/AjusteDeFonte.h"

#include <QFontMetrics>
#include <QMargins>
#include <QRect>

namespace quiravel {
namespace {

// Below this a caption is no longer read at a glance; the text is then shown as it fits.
constexpr int kMenorFonte = 8;

// The room the label's text needs in its font with `largura` to spread over: one line (its size
// hint) for a label that does not wrap; the lines it wraps to at the words otherwise, where a
// word wider than a line keeps its width and so does not fit.
QSize Necessario(const QLabel& label, int largura) {
    if (!label.wordWrap()) return label.sizeHint();
    const QMargins margens = label.contentsMargins();
    const QSize bordas(margens.left() + margens.right() + 2 * label.margin(),
                       margens.top() + margens.bottom() + 2 * label.margin());
    // Measured as the label draws it: the same font, flags and width.
    const QRect linhas = label.fontMetrics().boundingRect(QRect(0, 0, largura - bordas.width(), QWIDGETSIZE_MAX),
                                                          Qt::AlignHCenter | Qt::TextWordWrap, label.text());
    return linhas.size() + bordas;
}

bool Cabe(const QLabel& label, QSize espaco) {
    const QSize precisa = Necessario(label, espaco.width());
    return precisa.width() <= espaco.width() && precisa.height() <= espaco.height();
}

}  // namespace

bool AjustarFonteAoEspaco(QLabel& label, int pixels, QSize espaco) {
    QFont fonte = label.font();
    for (int tamanho = pixels;; --tamanho) {
        fonte.setPixelSize(tamanho);
        label.setFont(fonte);
        if (Cabe(label, espaco)) return tamanho == pixels;
        if (tamanho <= kMenorFonte) return false;
    }
}

}  // namespace quiravel
