// The build tool: started by the level editor with the map file, the game
// program, the output folder and the settings section; one start builds one map.
#include "build-tool/gui/About.h"
#include "build-tool/gui/SelPath.h"
#include "build-tool/gui/SetOpts.h"
#include "build-tool/gui/TolvH2Build.h"
#include "build-tool/gui/TolvRun.h"
#include "build-tool/gui/prevcode.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tolvh2::SetApplicationNames();

    const QString caption = QString::fromUtf8(tolvh2::kMainCaption);
    // A second copy brings the first to the front and ends before showing anything.
    if (tolvh2::IsPreviousInstance(caption))
        return 0;

    std::vector<std::string> args(argv, argv + argc);
    // Argument 0 is the program's own full path.
    args[0] = QCoreApplication::applicationFilePath().toLocal8Bit().toStdString();
    tolvh2::Tfrm_Main main;
    tolvh2::Tfrm_About about(&main);
    tolvh2::Tfrm_TolvRunLogWin run(main.Model().values, &main);
    tolvh2::Tfrm_SelectPath selectPath(main.Model().values, &main);
    tolvh2::Tfrm_SetOpts setOpts(main.Model().values, &main);
    main.SetForms(&about, &run, &selectPath, &setOpts);
    main.SetCommandLine(args);
    main.SetQuitOnClose(true);
    main.show();
    return app.exec();
}
