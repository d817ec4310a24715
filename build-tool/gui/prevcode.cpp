#include "build-tool/gui/prevcode.h"

#include "platform/qt/single_instance.h"

#include <QApplication>
#include <QWidget>

namespace tolvh2 {

void BringToFront(QWidget* window)
{
    if (!window)
        return;
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->show();
        window->raise();
        window->activateWindow();
    }
}

bool IsPreviousInstance(const QString& caption)
{
    // Lives as long as the program: it marks this copy as the running one.
    auto* instance = new plat::SingleInstance("tolvh2", qApp);
    if (instance->tryBecomePrimary()) {
        QObject::connect(instance, &plat::SingleInstance::messageReceived, qApp, [caption](const QByteArray&) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->windowTitle() == caption && !w->isHidden()) {
                    BringToFront(w);
                    return;
                }
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->windowTitle() == caption) {
                    BringToFront(w);
                    return;
                }
        });
        return false;
    }
    if (instance->sendToPrimary(caption.toUtf8())) {
        delete instance;
        return true;
    }
    // Nobody answered: the guard could not be set up, so this copy runs on its own.
    return false;
}

} // namespace tolvh2
