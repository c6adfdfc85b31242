#pragma once
// Keeps a caption whole in the room its control has. The window is laid out for Arial's
// widths; a till without Arial or a metric-compatible font gets a wider fallback, and then
// the caption's font shrinks, a pixel at a time, until the text fits (never clipped).
#include <QLabel>
#include <QSize>

namespace quiravel {

// Sets `label`'s font to `pixels` high and shrinks it while the label's text needs more than
// `espaco` (width and height, margins included), down to a smallest legible size.
void AjustarFonteAoEspaco(QLabel& label, int pixels, QSize espaco);

}  // namespace quiravel
