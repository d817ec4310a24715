#pragma once
// The build command and the build dialog: export the level, then either start the game's build
// tool with the arguments of the "TolvCmdLine" template, or write "qbuild.bat" from the game's
// build lines and run it with the batch interpreter. The level editor does not wait for either.
#include "level-editor/gui/core_build.h"

#include "platform/core/profile.h"
#include "platform/core/prompts.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <string>

class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vantor {

// The texture warning of a game change and of a build with no textures.
extern const char* const kTextureWarning;

// What a build needs from the main window.
struct TBuildEnv {
    plat::ProfileFile* ini = nullptr;
    int game = 0;
    std::filesystem::path programDir;      // where "qbuild.bat" is written and the build runs
    std::string exportFile;                // the map's export file name
    // Collects the work texture archive and writes the map source; false when it failed
    // (the callee has told the user why).
    std::function<bool(bool visibleOnly)> exportMap;
    std::function<bool()> texturesEmpty;   // the current texture list holds nothing
    plat::UserPrompts* prompts = nullptr;
    // Starts the build tool (StartDetached when not set). When set, the batch is started with it
    // too (`batrun qbuild.bat`, inside `terminal` when that is given) instead of being shown by
    // plat::runBatchVisibly.
    TProgramStarter start;
    std::filesystem::path batrun;          // programDir()/"batrun" when empty
    std::string terminal;
};

// F1 of the dialogs: the help file "help/Vantor.Hlp" beside the program opened with the desktop's
// opener; a missing file is reported (with `prompts`), not run.
bool ShowVantorHelp(plat::UserPrompts* prompts, const std::string& caption);

// Starts a program without waiting (QProcess::startDetached, argument vector).
bool StartDetached(const std::vector<std::string>& argv, const std::filesystem::path& dir);

class TFBuild : public QDialog {
    Q_OBJECT
public:
    TFBuild(TBuildEnv& env, QWidget* parent = nullptr);

    // Collects the textures and exports the map; false when the export failed.
    bool PrepareBuild();
    // Writes "qbuild.bat" from the script text and runs it; false (with a message) on failure.
    bool WriteBatch();

    QLineEdit* tbFile;
    QPushButton* cbBrowse;
    QCheckBox* cbVisExp;
    QPlainTextEdit* meBuild;
    QPushButton* cbOk;
    QPushButton* cbCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void FormActivate();
    void cbBrowseClick();
    void cbOkClick();

private:
    TBuildEnv& env_;
};

// The build command (menu "Build Level...", F9): the build tool when the game has "tolvbuild"
// set, otherwise the build dialog shown modally.
void mBuildClick(TBuildEnv& env, QWidget* parent);

} // namespace vantor
