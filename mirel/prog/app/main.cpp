// Mirel: the model editor's program.
#include <QLocale>
#include <clocale>

#include "mirel/prog/app/ModelViewer.h"
#include "mirel/prog/ui/qt/AppWrap.h"
#include "mirel/prog/ui/core/Timers.h"
#include "orvik/hub/MDLEdit.h"

int main(int argc, char** argv)
{
    using namespace mirel;
    // The application object comes first because Qt widgets and their settings need it; the
    // numeric locale is then reset to "C" after it.
    TQtApplication app(argc, argv);
    // Numbers are written and read with "." whatever the desktop's language.
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    Application().Title = "3D Model Editor";
    QApplication::setApplicationName("Mirel");
    InstallApplicationHooks();
    int rc = 0;
    {
        // The window lives on the heap and is deleted only after the event loop ends, so the
        // pop-ups made next exist for as long as it is shown, and it is gone before they are
        // freed.
        auto* window = new TModelViewer;
        // mid(1) drops the program's own path, so the window gets only the arguments typed after
        // it, such as a model to open.
        window->Arguments = app.arguments().mid(1);
        CreateProgramPopups();
        window->show();
        rc = app.exec();
        delete window;
        FreeProgramPopups();
    }
    // Runs after the window and pop-ups are destroyed, leaving the editor hub with no prompt
    // handler.
    orvik::MDLEditor().SetPrompts(nullptr);
    return rc;
}
