// Dappen: the texture editor's program.
#include <QApplication>

#include "texture-editor/gui/DappenGui.h"
#include "texture-editor/gui/Dialogs.h"
#include "texture-editor/gui/MainDataModuleUnit.h"
#include "texture-editor/gui/MainUnit.h"
#include "texture-editor/gui/Settings.h"

// Starts the Qt application, sets its name and display name, then reads the settings before any
// window exists. If reading throws, the error is shown and all four settings globals are replaced
// with default-built objects. The data module lives on the stack inside the inner block, and the
// main window has WA_DeleteOnClose turned off, so closing it does not delete it. After the event
// loop ends, the dialog globals and MainDataModule are cleared, and the window is deleted together
// with the dialogs it owns as their Qt parent. Settings are written last, and a failure there is
// shown without changing the exit code.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    using namespace dappen;
    QApplication::setApplicationName(ProductTitle);
    QApplication::setApplicationDisplayName(ProductTitle);
    // Settings are read before any window exists.
    try {
        SettingsStartup();
    } catch (const std::exception& e) {
        ShowException(e);
        ApplicationProperties = std::make_unique<TApplicationProperties>();
        MainFormProperties = std::make_unique<TMainFormProperties>();
        BrowserProperties = std::make_unique<TBrowserProperties>();
        EditorProperties = std::make_unique<TEditorProperties>();
    }
    int rc = 0;
    {
        TMainDataModule dataModule;
        MainDataModule = &dataModule;
        auto* mainForm = new TMainForm;
        MainForm = mainForm;
        mainForm->setAttribute(Qt::WA_DeleteOnClose, false);
        // Both dialogs belong to the main window and go with it.
        frm_Preference = new Tfrm_Preference(mainForm);
        frm_ResampleMenu = new Tfrm_ResampleMenu(mainForm);
        mainForm->show();
        rc = app.exec();
        frm_Preference = nullptr;
        frm_ResampleMenu = nullptr;
        delete mainForm;
        MainDataModule = nullptr;
    }
    try {
        SettingsShutdown();
    } catch (const std::exception& e) {
        ShowException(e);
    }
    return rc;
}
