// The monitor: a single instance per machine, hidden at start with its tray icon, running
// a send cycle a second after start and five minutes after each cycle ends.
#include <QApplication>
#include <QMessageBox>

#include "app/UDM.h"
#include "app/window/FrmQuiravelWindow.h"
#include "platform/SingleInstance.h"

int main(int argc, char** argv) {
    zori::TNamedMutex mutex("MutexQuiravel");
    if (mutex.TryAcquire() == zori::TNamedMutex::TResult::HeldByAnother) {
        QApplication application(argc, argv);
        QMessageBox::information(nullptr, "Quiravel", QString::fromUtf8("Este programa já está em execução!!!"));
        return 0;
    }
    // A failure to take the lock for another reason does not keep the monitor from running.

    quiravel::TDM dm;  // the data module exists before the application
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);  // the window is hidden most of the time
    quiravel::TFrmQuiravelWindow window(dm);       // hidden; its creation starts the cycle timer
    application.exec();
    return 0;
}
