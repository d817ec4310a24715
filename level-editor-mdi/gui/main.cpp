// Vantor1: the earlier edition of the level editor, several levels at once.
#include "level-editor-mdi/gui/sketa.h"
#include "level-editor-mdi/gui/splash.h"

#include "platform/core/paths.h"
#include "platform/qt/qt_prompts.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto* splash = new vantor1::TqSplash;
    splash->show();
    QApplication::processEvents();
    QApplication::setApplicationName("Vantor");

    plat::QtPrompts prompts;
    // The settings file is the program's own name with ".INI", beside the program.
    const std::string stem = std::filesystem::path(QApplication::applicationFilePath().toStdString()).stem().string();
    vantor1::TSketa frame(prompts, plat::fixedFileIn(plat::writableProgramDir(), stem + ".INI"));
    prompts.setParent(&frame);
    if (!frame.SketaCreate())
        return 1;
    delete splash;
    QApplication::processEvents();
    QApplication::restoreOverrideCursor();
    frame.show();
    frame.SketaShow(argc > 1 ? argv[1] : "");
    return app.exec();
}
