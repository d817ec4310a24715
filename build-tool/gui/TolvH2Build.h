#pragma once
// The build tool's main window: the map, the game, the output folder and the
// compile modes; OK validates, stores the settings, writes the batch and runs it.
#include "build-tool/BuildModel.h"
#include "build-tool/gui/TolvPrompts.h"

#include <QMainWindow>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tolvh2 {

class Tfrm_About;
class Tfrm_SelectPath;
class Tfrm_SetOpts;
class Tfrm_TolvRunLogWin;

inline constexpr const char* kMainCaption = "Tolv Build for Hexen2\xC2\xAE";

// The application's name, without a display name, so that every window shows its own title alone.
void SetApplicationNames();

class Tfrm_Main : public QMainWindow {
    Q_OBJECT
public:
    explicit Tfrm_Main(QWidget* parent = nullptr);
    ~Tfrm_Main() override;

    TBuildModel& Model() { return model_; }
    // The dialogs this window opens; the program creates them after the main window.
    void SetForms(Tfrm_About* about, Tfrm_TolvRunLogWin* run, Tfrm_SelectPath* path, Tfrm_SetOpts* opts);
    // Prompts used for questions and file choices (tests put scripted ones here).
    void SetPrompts(plat::UserPrompts* prompts) { prompts_ = prompts; }
    // The program's own command line, argument 0 first.
    void SetCommandLine(const std::vector<std::string>& args) { model_.commandLine = args; }

    // Shows the model's values and switches in the controls.
    void UpdateControls();

    // Closing the main window ends the program (set by the program, not by tests).
    void SetQuitOnClose(bool on) { quitOnClose_ = on; }

    // First activation: program folder, settings, command line.
    void FormActivate();

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* edt_MapName = nullptr;
    QPushButton* btn_MapFileSelect = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLineEdit* edt_GamePath = nullptr;
    QPushButton* btn_GamePathSelect = nullptr;
    QCheckBox* chkb_GameOpt = nullptr;
    QGroupBox* GroupBox_BSP = nullptr;
    QComboBox* cb_BSP = nullptr;
    QGroupBox* GroupBox_LIGHT = nullptr;
    QComboBox* cb_LIGHT = nullptr;
    QGroupBox* GroupBox_VIS = nullptr;
    QComboBox* cb_VIS = nullptr;
    QSlider* trkbar_VISLVL = nullptr;
    QLabel* lbl_VISLVL = nullptr;
    QCheckBox* chk_Pause = nullptr;
    QCheckBox* chk_RunGame = nullptr;
    QPushButton* btn_OK = nullptr;
    QPushButton* btn_Cancel = nullptr;
    QAction* SetQuakeEXE1 = nullptr;
    QAction* SetBSPTool1 = nullptr;
    QAction* SetLIGHTTool1 = nullptr;
    QAction* SetVISTool1 = nullptr;
    QAction* SetOptions1 = nullptr;
    QAction* Logtofile1 = nullptr;
    QAction* ConsoleMode1 = nullptr;
    QAction* ErrorChecking1 = nullptr;
    QAction* Debug1 = nullptr;
    QAction* About1 = nullptr;
    QAction* Help2 = nullptr;

public slots:
    void btn_OKClick();
    void btn_CancelClick();
    void btn_MapFileSelectClick();
    void btn_GamePathSelectClick();
    void trkbar_VISLVLChange();
    void SetQuakeEXE1Click();
    void SetBSPTool1Click();
    void SetLIGHTTool1Click();
    void SetVISTool1Click();
    void SetOptions1Click();
    void Logtofile1Click();
    void ConsoleMode1Click();
    void ErrorChecking1Click();
    void Debug1Click();
    void About1Click();
    void Help2Click();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void RunBatch();
    void RunInConsole();
    void ReadControls();
    plat::UserPrompts& Prompts() { return prompts_ ? *prompts_ : ownPrompts_; }

    TBuildModel model_;
    TolvPrompts ownPrompts_;
    plat::UserPrompts* prompts_ = nullptr;
    bool activated_ = false;
    bool updating_ = false;
    bool quitOnClose_ = false;
    Tfrm_About* about_ = nullptr;
    Tfrm_TolvRunLogWin* run_ = nullptr;
    Tfrm_SelectPath* path_ = nullptr;
    Tfrm_SetOpts* opts_ = nullptr;
};

} // namespace tolvh2
