#include "app/window/AjusteDeFonte.h"

namespace quiravel {
namespace {

// Below this a caption is no longer read at a glance; the text is then shown as it fits.
constexpr int kMenorFonte = 8;

bool Cabe(const QLabel& label, QSize espaco) {
    const QSize precisa = label.sizeHint();
    return precisa.width() <= espaco.width() && precisa.height() <= espaco.height();
}

}  // namespace

void AjustarFonteAoEspaco(QLabel& label, int pixels, QSize espaco) {
    QFont fonte = label.font();
    for (int tamanho = pixels;; --tamanho) {
        fonte.setPixelSize(tamanho);
        label.setFont(fonte);
        if (tamanho <= kMenorFonte || Cabe(label, espaco)) return;
    }
}

}  // namespace quiravel
