#pragma once
// The archive window: the open PAK archive's folder tree and the files of the selected folder.
#include "wal-pak-tool/core/pak.h"

#include <QDialog>
#include <functional>

class QListWidget;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace plat {
class UserPrompts;
}

namespace pemrose {

class CWalToolDlg;

class CPakViewDlg : public QDialog {
    Q_OBJECT
public:
    CPakViewDlg(CWalToolDlg* main, plat::UserPrompts* prompts);

    PakArchive& archive() { return archive_; }
    // Rebuilds the tree control from the archive (after opening or larger changes).
    void BuildTree();
    // Opens an archive file; on failure the window keeps what it showed and the error is thrown.
    void openArchive(const std::string& path);
    void makeNew();
    void AddFile(const std::string& fullName, const std::vector<std::uint8_t>& data);
    // The save dialog and the writing; true when the archive is no longer modified.
    bool Save();
    bool IsModified() const { return archive_.isModified(); }
    const std::string& textureFolder() const { return textureFolder_; }
    // True when `path` names the open archive's file (entries not yet loaded still live there).
    bool isOpenArchive(const std::string& path) const;
    // Clears the tree and frees every entry.
    void clearTree();

    CPakEntry* selectedEntry() const;
    PakFolder* selectedFolder() const;
    QTreeWidget* tree() const { return tree_; }
    QListWidget* fileList() const { return list_; }
    void selectFolder(PakFolder* folder);
    // The entry the current texture was taken from, while it is still in the open archive.
    CPakEntry* textureEntry() const { return textureEntry_; }
    // Stores the texture after a properties change: its own entry is replaced by the data under
    // the new name; without one (it came from another archive, or its entry was deleted) the
    // data is added beside the other entries. No other entry is ever removed.
    void storeTexture(const std::string& fullName, const std::vector<std::uint8_t>& data);

    void OnTreeSelChanged();
    // A selected ".wal" becomes the texture; fromList: the user clicked it in the list.
    void OnFileSelChanged(bool fromList = true);
    void OnDeleteFile();
    void OnDeleteNode();
    void OnExtractFile();

    // Told when the window hides itself, so "Pak&View" can lose its check mark.
    std::function<void()> onHidden;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void updateCaption();
    void fillList(PakFolder* folder, int select);
    void showError(const std::string& text);
    QTreeWidgetItem* itemFor(PakFolder* folder) const;

    CWalToolDlg* main_;
    plat::UserPrompts* prompts_;
    PakArchive archive_;
    std::string textureFolder_;
    // Never dereferenced: compared with entries of the open archive only, and forgotten
    // whenever the entry can go (the archive replaced, the entry or its folder deleted).
    CPakEntry* textureEntry_ = nullptr;
    int listSelection_ = 0;
    bool updating_ = false;
    QTreeWidget* tree_;
    QListWidget* list_;
};

} // namespace pemrose
