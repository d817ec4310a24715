#pragma once
// The path dialog: the output folder must be a MAPS folder under a game folder.
#include "build-tool/BuildModel.h"
#include "build-tool/gui/TolvPrompts.h"

#include <QDialog>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace tolvh2 {

class Tfrm_SelectPath : public QDialog {
    Q_OBJECT
public:
    Tfrm_SelectPath(TBuildValues& values, QWidget* parent = nullptr);
    void SetPrompts(plat::UserPrompts* prompts) { prompts_ = prompts; }

    // The folder the list shows; setting it runs the list's change handling.
    QString Folder() const { return folder_; }
    void SetFolder(const QString& folder);
    bool ValidPath() const { return validPath_; }

    QComboBox* RzDriveComboBox1 = nullptr;
    QTreeView* RzDirectoryListBox1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lbl_MapPath = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lbl_GameName = nullptr;
    QPushButton* btn_OK = nullptr;
    QPushButton* btn_Cancel = nullptr;
    QPushButton* btn_Help = nullptr;

public slots:
    void btn_OKClick();
    void btn_HelpClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormActivate();
    void RzDirectoryListBox1Change();
    // Selects the chosen folder in the list and scrolls it into view (a folder set from outside
    // the list only: one the user picked there is where the user clicked).
    void ShowFolderInList();
    // The user picked a folder in the list: it becomes the folder, and the list stays still.
    void FolderPicked(const QString& folder);
    plat::UserPrompts& Prompts() { return prompts_ ? *prompts_ : ownPrompts_; }

    TBuildValues& values_;
    TolvPrompts ownPrompts_;
    plat::UserPrompts* prompts_ = nullptr;
    QFileSystemModel* fsModel_ = nullptr;
    QString folder_;
    bool validPath_ = false;
    bool keepInView_ = true; // the folder was set from outside the list
    bool showing_ = false;   // the list's current folder is being set from here
};

} // namespace tolvh2
