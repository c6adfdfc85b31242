#pragma once
// The one QApplication of a window test program, on Qt's offscreen platform (no display).
#include <QApplication>
#include <cstdlib>

namespace quiravel::test {

inline void GarantirAplicacaoOffscreen() {
    if (QApplication::instance()) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "window_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives until the program ends
}

}  // namespace quiravel::test
