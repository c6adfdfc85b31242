/*
 * Paints the window's vertical green gradient and the tray icon in memory, a new picture on each
 * call.
 */
#include "app/window/Pictures.h"

#include <QLinearGradient>
#include <QPainter>

namespace quiravel {

QPixmap BackgroundPicture(const QSize& size) {
    // An empty size would give a null pixmap, which cannot be painted on; 440 x 156 is the 450 x
    // 166 window less its 5-pixel frame.
    QPixmap picture(size.isEmpty() ? QSize(440, 156) : size);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 0, picture.height());
    gradient.setColorAt(0.0, QColor(232, 244, 236));
    gradient.setColorAt(1.0, QColor(176, 214, 190));
    painter.fillRect(picture.rect(), gradient);
    return picture;
}

QIcon TrayPicture() {
    QPixmap picture(32, 32);
    // A new pixmap's pixels start undefined, so the corners need clearing.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0, 128, 64));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(2, 2, 28, 28, 6, 6);
    painter.setBrush(Qt::white);
    painter.drawRect(13, 7, 6, 18);  // the pharmacy cross
    // Both bars centre on 16: 13 + 6/2 and 7 + 18/2.
    painter.drawRect(7, 13, 18, 6);
    return QIcon(picture);
}

}  // namespace quiravel
