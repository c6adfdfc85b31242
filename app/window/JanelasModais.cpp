#include "app/window/JanelasModais.h"

#include <QEvent>
#include <QTimer>

#include "app/window/Pictures.h"

namespace quiravel {
namespace {

// Owned by the window it watches, so it goes with it.
class TDeVoltaAVista : public QObject {
public:
    explicit TDeVoltaAVista(QWidget& janela) : QObject(&janela), janela_(janela) { janela.installEventFilter(this); }

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        if (alvo == &janela_ && evento->type() == QEvent::WindowStateChange && janela_.isMinimized())
            // After the window system has finished minimising: restoring from inside the change
            // would be undone by the rest of it.
            QTimer::singleShot(0, this, [this] { Restaurar(); });
        return false;
    }

private:
    void Restaurar() {
        if (!janela_.isMinimized()) return;
        janela_.setWindowState(janela_.windowState() & ~Qt::WindowMinimized);
        janela_.show();
        janela_.raise();
        janela_.activateWindow();
    }

    QWidget& janela_;
};

}  // namespace

Qt::WindowFlags FlagsDeJanelaModal() {
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

void ManterAVista(QWidget& janela) { new TDeVoltaAVista(janela); }

std::unique_ptr<QMessageBox> CriarMensagem(QMessageBox::Icon Icone, const QString& Texto, QWidget* Pai) {
    auto caixa = std::make_unique<QMessageBox>(Icone, "Quiravel", Texto, QMessageBox::Ok, Pai, FlagsDeJanelaModal());
    caixa->setWindowIcon(TrayPicture());
    ManterAVista(*caixa);
    return caixa;
}

}  // namespace quiravel
