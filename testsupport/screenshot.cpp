/*
 * Saves a widget's rendering as a PNG file, into a folder taken from the environment or placed
 * next to the program's folder.
 */
#include "testsupport/screenshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

namespace testsupport {

QString screenshotDir()
{
    QByteArray env = qgetenv("SUITE_SCREENSHOT_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QCoreApplication::applicationDirPath() + "/../screenshots";
}

bool saveScreenshot(QWidget* widget, const QString& pngPath)
{
    if (!widget)
        return false;
    // Missing parent folders are created as well, so a deep target path needs no preparation.
    QDir().mkpath(QFileInfo(pngPath).absolutePath());
    QPixmap pm = widget->grab();
    return pm.save(pngPath, "PNG");
}

} // namespace testsupport
