#pragma once
// The game setup dialog: the game sections of the settings file, one game at a time: palette,
// texture archives or WAL folder, template folders, game program, destination folder and the
// build script or the build tool.
#include "platform/core/profile.h"
#include "platform/core/prompts.h"

#include <QDialog>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace vantor {

struct TGameSettings;

class TfgmPref : public QDialog {
    Q_OBJECT
public:
    // `currentGame` is selected in the list and shown; the file choices go through `prompts`.
    TfgmPref(plat::ProfileFile& ini, int currentGame, const std::filesystem::path& programDir,
             plat::UserPrompts& prompts, QWidget* parent = nullptr);

    int ShownGame() const { return shown_; }
    bool Modified() const { return modified_; }
    // Loads game `index` into the fields (the modified flag is cleared).
    void LoadGame(int index);
    // Writes the shown game's sections; false (with a message) when the script is too long or
    // the file cannot be written.
    bool SaveGame();

    QListWidget* lbGame;
    // "new" below the list: a game of the name asked for, added as the last one.
    QPushButton* cbNewGame;
    // Asks the new game's name (an input box unless a test sets it); nullopt cancels.
    std::function<std::optional<std::string>()> askGameName;
    QTabWidget* pcSetup;
    QWidget *tsTexture, *tsEntGrp, *tsGame, *tsBuild;
    QLineEdit* tbPalFile;
    QPushButton* cbPalFile;
    QCheckBox* cbBigtex;
    QCheckBox* cbWalFormat;
    QGroupBox* pnWad;
    QListWidget* lbWadFiles;
    QPushButton *cbNewWad, *cbDelWad;
    QGroupBox* pnWal;
    QLineEdit* tbWalDir;
    QPushButton* cbWalDir;
    QLineEdit *tbEntDir, *tbGrpDir;
    QPushButton *cbEntDir, *cbGrpDir;
    QLineEdit *tbEXE, *tbMapDir;
    QPushButton *cbEXE, *cbMapDir;
    QCheckBox* cbExport;
    QPlainTextEdit* meBuild;
    QCheckBox* cbTolvBuild;
    QLabel* lbTolvExe;
    QLineEdit* tbTOLVEXE;
    QPushButton* cbTolvExe;
    QPushButton* cbOk;

public slots:
    void lbGameClick();
    void cbNewGameClick();
    void cbOkClick();
    void cbNewWadClick();
    void cbDelWadClick();
    void cbPalFileClick();
    void cbEXEClick();
    void cbTolvExeClick();
    void cbWalFormatClick();
    void cbTolvBuildClick();
    void FieldChange();

private:
    TGameSettings fieldsToSettings() const;
    void chooseProgram(QLineEdit* field, const std::string& title);
    void chooseFolder(QLineEdit* field);

    plat::ProfileFile& ini_;
    std::filesystem::path programDir_;
    plat::UserPrompts& prompts_;
    std::string wadDir_;
    std::string shownName_;
    int shown_ = -1;
    bool modified_ = false;
    bool loading_ = false;
};

// The Edit menu's "Game Setup...": shows the dialog modally for the current game. The caller
// then loads the current game again (the dialog may have changed it). Returns the game shown
// when the dialog closed (-1 when there was none).
int ShowGameSetup(plat::ProfileFile& ini, int currentGame, const std::filesystem::path& programDir,
                  plat::UserPrompts& prompts, QWidget* parent);

} // namespace vantor
