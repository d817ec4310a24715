// Vantor, the level editor: splash, main window, message loop.
#include "level-editor/gui/sketa.h"
#include "level-editor/gui/splash.h"
#include "platform/qt/qt_prompts.h"

#include "platform/core/paths.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <clocale>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Vantor");
    // Numbers are written with "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());

    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto splash = std::make_unique<vantor::TqSplash>();
    splash->show();
    QApplication::processEvents();

    plat::QtPrompts prompts;
    vantor::TSketa window(vantor::SettingsFilePath(), prompts);
    prompts.setParent(&window);

    splash.reset();
    QApplication::processEvents();
    QApplication::restoreOverrideCursor();

    // Every argument forms the file name, so an unquoted path with blanks still opens.
    std::string file;
    for (int i = 1; i < argc; ++i) {
        if (!file.empty())
            file += ' ';
        file += argv[i];
    }
    window.show();
    window.SketaShow(file);
    const int rc = QApplication::exec();
    window.SketaDestroy();
    return rc;
}
