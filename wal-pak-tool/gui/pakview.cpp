/*
 * Shows a PakArchive as a folder tree beside the files of the selected folder, and ties it to the
 * main window's current texture. Tree and list items carry raw pointers to the archive's PakFolder
 * and CPakEntry objects, so each change to the archive is followed by BuildTree or fillList before
 * those pointers are read again. updating_ is set around programmatic changes to the controls so
 * the selection handlers stay quiet; textureEntry_ marks the entry the texture came from.
 * Selecting a .wal entry loads it into the main window once that window agrees to drop unsaved
 * changes.
 */
#include "wal-pak-tool/gui/pakview.h"

#include "wal-pak-tool/gui/walmain.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"

#include <QCloseEvent>
#include <algorithm>
#include <filesystem>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace pemrose {

namespace {
// Items store the address of their folder or entry as a quintptr under this role; pointerOf casts
// it back.
constexpr int kPointerRole = Qt::UserRole;
template <class T>
T* pointerOf(const QVariant& v)
{
    return reinterpret_cast<T*>(v.value<quintptr>());
}
QString qs(const std::string& s) { return QString::fromLocal8Bit(s.data(), qsizetype(s.size())); }
} // namespace

CPakViewDlg::CPakViewDlg(CWalToolDlg* main, plat::UserPrompts* prompts)
    : QDialog(main), main_(main), prompts_(prompts)
{
    setObjectName("CPakViewDlg");
    setModal(false);
    tree_ = new QTreeWidget;
    tree_->setObjectName("1014");
    tree_->setHeaderHidden(true);
    tree_->setContextMenuPolicy(Qt::CustomContextMenu);
    list_ = new QListWidget;
    list_->setObjectName("1016");
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* del = new QPushButton("&Delete File");
    del->setObjectName("1022");
    auto* extract = new QPushButton("&Extract File...");
    extract->setObjectName("1031");
    auto* delNode = new QPushButton("Delete &Node");
    delNode->setObjectName("1033");
    for (QPushButton* b : {del, extract, delNode})
        b->setAutoDefault(false);

    auto* lists = new QHBoxLayout;
    lists->addWidget(tree_, 1);
    lists->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(del);
    buttons->addWidget(extract);
    buttons->addWidget(delNode);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(buttons);
    resize(460, 320);

    // Both handlers are skipped while updating_ is set, so clearing or refilling a control is not
    // taken for a user's choice.
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] {
        if (!updating_)
            OnTreeSelChanged();
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this] {
        if (!updating_)
            OnFileSelChanged();
    });
    connect(del, &QPushButton::clicked, this, &CPakViewDlg::OnDeleteFile);
    connect(extract, &QPushButton::clicked, this, &CPakViewDlg::OnExtractFile);
    connect(delNode, &QPushButton::clicked, this, &CPakViewDlg::OnDeleteNode);

    // Context menu "RMouse": on the folder tree and on the file list.
    auto showMenu = [this](QWidget* w, const QPoint& at) {
        QMenu menu(this);
        menu.setObjectName("RMouse");
        QAction* tree = menu.addAction("Delete Tree");
        tree->setObjectName("32777");
        QAction* file = menu.addAction("Delete File");
        file->setObjectName("32786");
        // Both actions go through selectedFolder or selectedEntry, so they work on whatever item
        // is current when the menu closes.
        QAction* chosen = menu.exec(w->mapToGlobal(at));
        if (chosen == tree)
            OnDeleteNode();
        else if (chosen == file)
            OnDeleteFile();
    };
    connect(tree_, &QWidget::customContextMenuRequested, this, [this, showMenu](const QPoint& p) { showMenu(tree_, p); });
    connect(list_, &QWidget::customContextMenuRequested, this, [this, showMenu](const QPoint& p) { showMenu(list_->viewport(), p); });
    updateCaption();
}

void CPakViewDlg::updateCaption()
{
    setWindowTitle(QString::asprintf("Pakview : %d internal files", archive_.fileCount));
}

void CPakViewDlg::showError(const std::string& text)
{
    prompts_->message("Pemrose", text, plat::PromptIcon::Warning);
}

void CPakViewDlg::clearTree()
{
    // The controls are emptied before archive_.clear(), so no item still points into freed entries
    // when a selection signal fires.
    updating_ = true;
    list_->clear();
    tree_->clear();
    updating_ = false;
    archive_.clear();
    textureFolder_.clear();
    textureEntry_ = nullptr;
    updateCaption();
}

void CPakViewDlg::BuildTree()
{
    updating_ = true;
    list_->clear();
    tree_->clear();
    if (PakFolder* root = archive_.root()) {
        // Recursive through std::function: each folder gets an item holding its pointer, then one
        // child item per subfolder, depth first.
        std::function<void(QTreeWidgetItem*, PakFolder*)> add = [&](QTreeWidgetItem* item, PakFolder* folder) {
            item->setText(0, qs(folder->text));
            item->setData(0, kPointerRole, QVariant::fromValue(quintptr(folder)));
            for (auto& c : folder->children)
                add(new QTreeWidgetItem(item), c.get());
        };
        auto* top = new QTreeWidgetItem(tree_);
        add(top, root);
        top->setExpanded(true);
    }
    updating_ = false;
    updateCaption();
}

void CPakViewDlg::openArchive(const std::string& path)
{
    // Opened into a local first: if open throws, archive_ and the controls still show the previous
    // archive.
    PakArchive opened;
    opened.open(path, [this](const std::string& s) { main_->SetStatusText(s); });
    // The old items go before the move because they point into the archive being replaced.
    updating_ = true;
    list_->clear();
    tree_->clear();
    updating_ = false;
    archive_ = std::move(opened);
    textureFolder_.clear();
    textureEntry_ = nullptr;
    BuildTree();
    main_->SetStatusText("");
    // Names made elsewhere may point outside the archive; they are kept and saved back as they
    // are, but the user learns of them (extracting writes only their last part).
    std::vector<std::string> unsafe = archive_.unsafeNames();
    if (!unsafe.empty()) {
        std::string list;
        // At most 20 names are listed; with 23 the message shows 20 and adds "... and 3 more".
        for (std::size_t k = 0; k < unsafe.size() && k < 20; ++k)
            list += "\n" + unsafe[k];
        if (unsafe.size() > 20)
            list += "\n... and " + std::to_string(unsafe.size() - 20) + " more";
        showError(archive_.name + " holds " + std::to_string(unsafe.size()) +
                  (unsafe.size() == 1 ? " name that points" : " names that point") +
                  " outside the archive:" + list +
                  "\n\nThey are kept as they are; extracting such a file writes only its last part.");
    }
}

void CPakViewDlg::makeNew()
{
    archive_.makeNew();
    textureFolder_.clear();
    textureEntry_ = nullptr;
    BuildTree();
}

// Linear search over every item by stored pointer; null when no item holds that folder.
QTreeWidgetItem* CPakViewDlg::itemFor(PakFolder* folder) const
{
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
        if (pointerOf<PakFolder>((*it)->data(0, kPointerRole)) == folder)
            return *it;
    return nullptr;
}

PakFolder* CPakViewDlg::selectedFolder() const
{
    QTreeWidgetItem* item = tree_->currentItem();
    return item ? pointerOf<PakFolder>(item->data(0, kPointerRole)) : nullptr;
}

CPakEntry* CPakViewDlg::selectedEntry() const
{
    QListWidgetItem* item = list_->currentItem();
    return item ? pointerOf<CPakEntry>(item->data(kPointerRole)) : nullptr;
}

void CPakViewDlg::selectFolder(PakFolder* folder)
{
    if (QTreeWidgetItem* item = itemFor(folder))
        tree_->setCurrentItem(item);
}

void CPakViewDlg::fillList(PakFolder* folder, int select)
{
    updating_ = true;
    list_->clear();
    if (folder)
        for (auto& e : folder->entries) {
            auto* item = new QListWidgetItem(qs(e->shortName), list_);
            item->setData(kPointerRole, QVariant::fromValue(quintptr(e.get())));
        }
    if (list_->count() > 0)
        list_->setCurrentRow(std::clamp(select, 0, list_->count() - 1));
    updating_ = false;
}

void CPakViewDlg::AddFile(const std::string& fullName, const std::vector<std::uint8_t>& data)
{
    // addFile returns the folder that got the file; the rebuild drops every old item, so its item
    // is looked up again.
    PakFolder* folder = archive_.addFile(fullName, data);
    BuildTree();
    // The folder that got the file is shown with its files; the current texture stays as it is.
    updating_ = true;
    if (QTreeWidgetItem* item = itemFor(folder)) {
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree_->setCurrentItem(item);
    }
    updating_ = false;
    textureFolder_ = archive_.textureFolderFor(folder);
    // listSelection_ is the row shown last, clamped by fillList when this folder has fewer files.
    fillList(folder, listSelection_);
    updateCaption();
}

void CPakViewDlg::storeTexture(const std::string& fullName, const std::vector<std::uint8_t>& data)
{
    // The new name is checked before the old entry goes, so a refusal loses nothing.
    checkNewEntryName(fullName);
    // textureEntry_ is cleared right after the delete so it never names an entry that has gone.
    if (textureEntry_)
        archive_.deleteFile(textureEntry_, false);
    textureEntry_ = nullptr;
    AddFile(fullName, data);
    PakFolder* folder = selectedFolder();
    if (!folder || folder->entries.empty())
        return;
    // textureEntry_ becomes the last entry of the folder AddFile made current; with no folder
    // selected or no entries it stays null.
    textureEntry_ = folder->entries.back().get();
    // The list highlights the entry that now holds the texture, as it did the one it replaced.
    for (int row = 0; row < list_->count(); ++row)
        if (pointerOf<CPakEntry>(list_->item(row)->data(kPointerRole)) == textureEntry_) {
            updating_ = true;
            list_->setCurrentRow(row);
            updating_ = false;
            listSelection_ = row;
            break;
        }
}

void CPakViewDlg::OnTreeSelChanged()
{
    PakFolder* folder = selectedFolder();
    if (!folder)
        return;
    // The list restarts at row 0 and that row is offered as the texture with fromList false, so a
    // refusal leaves the list alone.
    textureFolder_ = archive_.textureFolderFor(folder);
    fillList(folder, 0);
    OnFileSelChanged(false);
    main_->RenameForFolder(textureFolder_);
}

void CPakViewDlg::OnFileSelChanged(bool fromList)
{
    int row = list_->currentRow();
    CPakEntry* entry = selectedEntry();
    if (row < 0 || !entry)
        return;
    const int previous = listSelection_;
    // Searching from index 1 means a name that is just ".wal" does not count, while "a.wal" and
    // any name holding ".wal" later do.
    const bool isWal = entry->shortName.find(".wal", 1) != std::string::npos;
    // A texture with unsaved changes is replaced only once the user has answered.
    if (isWal && !main_->querySaveTexture()) {
        // A click in the list goes back to the entry that is shown.
        if (fromList && previous >= 0 && previous < list_->count() && previous != row) {
            updating_ = true;
            list_->setCurrentRow(previous);
            updating_ = false;
        }
        return;
    }
    // listSelection_ moves only when the change goes through; textureEntry_ only when the main
    // window takes the data. A failing load is shown as a warning.
    listSelection_ = row;
    try {
        const std::vector<std::uint8_t>& data = archive_.loadData(*entry);
        if (isWal && main_->SetTexture(data))
            textureEntry_ = entry;
    } catch (const std::exception& ex) {
        showError(ex.what());
    }
}

void CPakViewDlg::OnDeleteFile()
{
    CPakEntry* entry = selectedEntry();
    // The entry named PakArchive::kVersionFile is never deleted here.
    if (!entry || entry->fullName == PakArchive::kVersionFile)
        return;
    // Row and folder are read before the delete; the list is then refilled at the same row,
    // clamped to what is left.
    int row = list_->currentRow();
    PakFolder* folder = selectedFolder();
    if (!archive_.deleteFile(entry))
        return;
    // Compared by address only, never read.
    if (entry == textureEntry_)
        textureEntry_ = nullptr;
    fillList(folder, row);
    updateCaption();
}

void CPakViewDlg::OnDeleteNode()
{
    PakFolder* folder = selectedFolder();
    // The root folder and a folder matching "version" by plat::sameText are never deleted.
    if (!folder || !folder->parent || plat::sameText(folder->text, "version"))
        return;
    PakFolder* parent = folder->parent;
    archive_.deleteFolder(folder);
    if (textureEntry_) {
        // The texture's entry may have been inside the deleted folder; it is kept only while it is
        // still among the archive's entries.
        const auto left = archive_.entriesInSaveOrder();
        if (std::find(left.begin(), left.end(), textureEntry_) == left.end())
            textureEntry_ = nullptr;
    }
    BuildTree();
    updating_ = true;
    if (QTreeWidgetItem* item = itemFor(parent)) {
        for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
            p->setExpanded(true);
        tree_->setCurrentItem(item);
    }
    updating_ = false;
    // The parent is made current under updating_, then handled here so the list, texture folder
    // and main window follow it.
    OnTreeSelChanged();
}

bool CPakViewDlg::isOpenArchive(const std::string& path) const
{
    std::error_code ec;
    // equivalent compares the files on disk, so another spelling of the same path matches; an
    // error, such as a target that does not exist, counts as not the archive.
    return !archive_.path.empty() && std::filesystem::equivalent(path, archive_.path, ec) && !ec;
}

void CPakViewDlg::OnExtractFile()
{
    CPakEntry* entry = selectedEntry();
    if (!entry)
        return;
    auto target = prompts_->chooseSaveFile("Extract File", "All Files (*.*)|*.*", "", safeExtractName(entry->shortName));
    if (!target)
        return;
    // Writing over the open archive would destroy the data of entries still read from it.
    if (isOpenArchive(*target)) {
        showError(*target + " is the open archive, whose files are read from it as needed: choose another file.");
        return;
    }
    try {
        plat::writeFileAtomic(*target, archive_.loadData(*entry));
    } catch (const std::exception& ex) {
        showError(ex.what());
    }
}

bool CPakViewDlg::Save()
{
    std::string folder = archive_.path.empty() ? std::string() : plat::extractFilePath(archive_.path);
    auto chosen = prompts_->chooseSaveFile("Save Pak File", "Pak Files (*.pak)|*.pak|All Files (*.*)|*.*", folder,
                                           archive_.name);
    if (!chosen)
        return false;
    std::string target = *chosen;
    // A name without an extension gets ".pak": "maps" becomes "maps.pak", while "maps.bak" stays
    // as it is.
    if (plat::extractFileExt(target).empty())
        target += ".pak";
    try {
        archive_.save(target, [this](const std::string& s) { main_->SetStatusText(s); });
    } catch (const std::exception& ex) {
        main_->SetStatusText("");
        showError(ex.what());
        return false;
    }
    main_->SetStatusText("");
    // The root item shows the archive name, which the save may have changed to the new file's.
    if (QTreeWidgetItem* top = tree_->topLevelItem(0))
        top->setText(0, qs(archive_.name));
    return !archive_.isModified();
}

void CPakViewDlg::closeEvent(QCloseEvent* e)
{
    // Closing only hides the window: the archive and its controls live on, and onHidden lets the
    // owner update its menu.
    e->ignore();
    hide();
    if (onHidden)
        onHidden();
}

void CPakViewDlg::reject()
{
    hide();
    if (onHidden)
        onHidden();
}

} // namespace pemrose
