#pragma once
// TFBuild ("build options"): exports the active level, writes "qbuild.bat" beside the program
// with the compiler, light and vis lines chosen here and starts it where the user can watch.
#include "level-editor-mdi/v1core/build.h"

#include <QDialog>

#include <filesystem>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace plat {
class UserPrompts;
}

namespace vantor1 {

// What the dialog needs of the frame and its active level.
class TBuildHost {
public:
    virtual ~TBuildHost() = default;
    virtual std::string BuildExportName() const = 0;
    virtual TBuildChoices& BuildChoices() = 0;
    virtual std::string BuildGameProgram() const = 0;
    virtual std::string BuildGameOptions() const = 0;
    // Prepares the work archive and exports the level to its export name; false (the user
    // has been told) when it failed.
    virtual bool ExportForBuild(bool visibleOnly) = 0;
    // The folder the batch is written to and run in.
    virtual std::filesystem::path BuildFolder() const = 0;
    // Starts the written batch; the program does not wait for it.
    virtual void RunBuildBatch(const std::filesystem::path& batch) = 0;
    virtual plat::UserPrompts& BuildPrompts() = 0;
};

class TFBuild : public QDialog {
    Q_OBJECT
public:
    TFBuild(TBuildHost& host, QWidget* parent = nullptr);

    void FormActivate();
    void cbokClick();
    void cbWhereClick();
    void tbVisChange();

    QCheckBox* cbVisExp;
    QLineEdit* tbFile;
    QPushButton* cbWhere;
    QRadioButton *rbBsp0, *rbBsp1, *rbBsp2;
    QRadioButton *rbVis0, *rbVis1, *rbVis2;
    QSlider* tbVis;
    QLabel* lbLevel;
    QRadioButton *rblight0, *rblight1, *rblight2;
    QCheckBox* cbRunQuake;
    QPushButton *cbok, *cbCancel;

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TBuildHost& host_;
};

} // namespace vantor1
