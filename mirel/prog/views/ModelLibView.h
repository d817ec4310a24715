#pragma once
// The library pages of the main window's right area: a folder tree of ready-made files
// under a base folder kept in the registry, each shown with an optional picture and title
// from files beside it, and handed to the hub on use.
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "mirel/prog/ui/qt/BrowseDr.h"

namespace mirel {

class TLibraryViewer : public QWidget {
    Q_OBJECT
public:
    ~TLibraryViewer() override;

    QToolButton* FolderBtn = nullptr;
    QLineEdit* NameEdt = nullptr;
    QTreeWidget* Tree = nullptr;
    QToolButton* UseBtn = nullptr;
    TBrowseDirectoryDlg* BrowseDirectoryDlg = nullptr;

    std::string LibraryPath;
    std::string SelectedFile;
    std::vector<std::string> FileList;
    bool SettingsRead = false;

    void ReadSettings();
    void WriteSettings();
    void RebuildTree();
    static bool IsListedFolder(const std::string& name);
    virtual bool IsLibraryFile(const std::string& name) const = 0;
    static std::string FileTitle(const std::string& titleFile);

public slots:
    void FolderBtnClick();
    // While the folder browser is open: the status line shows the folder under the cursor,
    // and only an existing folder can be confirmed.
    void BrowseDirectoryDlgSelChanged(const QString& newSel);
    void TreeChange();
    void Use();

protected:
    TLibraryViewer(QWidget* parent, const char* name, const char* caption, const char* section, const char* value,
                   const char* browseTitle);
    virtual void UseFile(const std::string& file) = 0;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ScanFolder(const std::string& folder, QTreeWidgetItem* parent);
    QIcon PictureIcon(const std::string& pictureFile) const;

    std::string section_, value_, browseTitle_;
};

class TModelLibViewer : public TLibraryViewer {
    Q_OBJECT
public:
    explicit TModelLibViewer(QWidget* parent = nullptr);
    bool IsLibraryFile(const std::string& name) const override;

protected:
    void UseFile(const std::string& file) override;
};

} // namespace mirel
