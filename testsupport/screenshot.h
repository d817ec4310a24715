#pragma once
// Renders a widget (and its children) to a PNG file so a person can look at it.
#include <QString>

class QWidget;

namespace testsupport {
// Returns false when the picture could not be written. The folder is created when missing.
bool saveScreenshot(QWidget* widget, const QString& pngPath);
// Folder for screenshots: $SUITE_SCREENSHOT_DIR, else build/screenshots.
QString screenshotDir();
}
