#pragma once
// Keeps a caption whole in the room its control has. The window is laid out for Arial's
// widths; a till without Arial or a metric-compatible font gets a wider fallback, and then
// the caption's font shrinks, a pixel at a time, until the text fits (never clipped). A label
// that wraps its words is measured on the lines it wraps to.
#include <QLabel>
#include <QSize>

namespace quiravel {

// Sets `label`'s font to `pixels` high and shrinks it while the label's text needs more than
// `espaco` (width and height, margins included), down to a smallest legible size. True when
// the text fits at `pixels` itself.
bool AjustarFonteAoEspaco(QLabel& label, int pixels, QSize espaco);

}  // namespace quiravel
