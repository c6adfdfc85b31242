// The monitor: a single instance per machine, hidden at start with its tray icon, running
// a send cycle a second after start and five minutes after each cycle ends. It ends through
// "Fechar Aplicação" with the administrator's password, or when the operating system asks
// (SIGTERM, SIGINT): then the coupon being worked is finished and the program exits with 0.
#include <QApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <cstdio>

#include "app/TravaDoMonitor.h"
#include "app/UDM.h"
#include "app/window/FrmQuiravelWindow.h"
#include "app/window/JanelasModais.h"
#include "app/window/Pictures.h"
#include "platform/SingleInstance.h"
#include "platform/TerminationSignals.h"

namespace {

// Says why this copy does not run, on standard error (a session log keeps it) and in a box.
int NaoExecutar(int argc, char** argv, QMessageBox::Icon icone, const QString& texto, int codigo) {
    std::fprintf(stderr, "Quiravel: %s\n", texto.toUtf8().constData());
    std::fflush(stderr);
    QApplication application(argc, argv);
    quiravel::CriarMensagem(icone, texto)->exec();
    return codigo;
}

}  // namespace

int main(int argc, char** argv) {
    zori::TNamedMutex mutex = quiravel::TravaDoMonitor();
    switch (mutex.TryAcquire()) {
        case zori::TNamedMutex::TResult::Acquired: break;
        case zori::TNamedMutex::TResult::HeldByAnother:
            return NaoExecutar(argc, argv, QMessageBox::Information,
                               QString::fromUtf8("Este programa já está em execução!!!"), 0);
        case zori::TNamedMutex::TResult::Failed:
            // Without the lock nothing says whether another copy works the same coupons.
            return NaoExecutar(argc, argv, QMessageBox::Critical,
                               QString::fromUtf8("Não foi possível verificar se o programa já está em execução (") +
                                   QString::fromStdString(mutex.Error()) + "). O monitor não foi iniciado.",
                               1);
    }

    zori::TTerminationSignals pedidosDeFim;  // before the first thread, and before the database client
    quiravel::TDM dm;                        // the data module exists before the application
    dm.DefinirTrava(&mutex);                 // given up while this copy cannot work
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);  // the window is hidden most of the time
    application.setWindowIcon(quiravel::TrayPicture());
    quiravel::TFrmQuiravelWindow window(dm);  // hidden; its creation starts the cycle timer

    QSocketNotifier avisoDeFim(pedidosDeFim.Descriptor(), QSocketNotifier::Read);
    QObject::connect(&avisoDeFim, &QSocketNotifier::activated, [&] {
        if (pedidosDeFim.Take() != 0) window.EncerrarPeloSistema();
    });
    application.exec();
    return 0;
}
