#pragma once
// The window's background picture and the tray icon, drawn at start so no image file has
// to travel with the program.
#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace quiravel {

QPixmap BackgroundPicture(const QSize& size);
QIcon TrayPicture();

}  // namespace quiravel
