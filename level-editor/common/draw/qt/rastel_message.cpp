// The rasteriser library shows its messages (a call record of the wrong size) through the
// program that loads it: it looks this function up in the program. Here they appear as a
// message box over the active window, as they always have; without a running Qt application,
// or away from its thread, they go to standard error.
#include <rastel/rastel.h>

#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <cstdio>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) void RastelShowMessage(const char* caption, const char* text)
{
    const char* c = caption ? caption : "";
    const char* t = text ? text : "";
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) {
        std::fprintf(stderr, "%s: %s\n", c, t);
        std::fflush(stderr);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromLocal8Bit(c), QString::fromLocal8Bit(t), QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

// Keeps the declaration and the definition in step.
static_assert(std::is_same_v<decltype(&RastelShowMessage), RastelShowMessageFunc>);
