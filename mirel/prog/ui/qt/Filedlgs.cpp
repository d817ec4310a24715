/*
 * Keeps a most-recently-used list of file names, shows it as numbered menu actions, and runs New,
 * Open, Save and Save As for one document through user prompts. TMRUFileList holds entries_ newest
 * first, and UpdateMenu rebuilds the menu actions in items_ after every change to them. Loaded
 * reads the registry and sets loaded_, and a destructor writes the list back only once that flag
 * is set. TFileDialogs adds the current file name and the save-changes question before the
 * document is replaced, and leaves the real reading and writing to OnLoad and OnStore. After a
 * load or store, the name moves to the head of the list. Its destructor saves and sets saved_ so
 * that the base destructor does not save a second time.
 */
#include "mirel/prog/ui/qt/Filedlgs.h"

#include <QMenu>
#include <QWidget>
#include <filesystem>
#include <stdexcept>

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/registry.h"
#include "platform/core/strings.h"
#include "platform/qt/qt_prompts.h"

namespace mirel {

namespace {
// Strips leading backslashes only, so "\Software\My Application" becomes "Software\My
// Application".
std::string keyPath(std::string name)
{
    while (!name.empty() && name.front() == '\\')
        name.erase(0, 1);
    return name;
}

// Finds the menu that holds a, skipping the submenu that a itself opens; null when a sits in no
// menu.
QMenu* menuOf(QAction* a)
{
    for (QObject* o : a->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(o))
            if (m->menuAction() != a)
                return m;
    return nullptr;
}
} // namespace

// ---- TMRUFileList

TMRUFileList::TMRUFileList(QObject* owner) : QObject(owner) {}

// In the base destructor only the base SaveToRegistry can run, so TFileDialogs saves in its own
// destructor and sets saved_ to skip this one.
TMRUFileList::~TMRUFileList()
{
    // Only a list that was read at start can be written back: otherwise an empty list
    // would replace the user's recent files.
    if (AutoSave && loaded_ && !saved_) {
        try {
            SaveToRegistry();
        } catch (const std::exception&) {
            // A settings store that cannot be written must not take the program down at exit.
        }
    }
    // Actions still alive are deleted now; ones already destroyed read as null through the
    // QPointer.
    for (auto& a : items_)
        delete a.data();
}

// With the defaults this gives "Software\My Application\MRU Items".
std::string TMRUFileList::ListKeyPath() const { return keyPath(AutoSaveName) + "\\" + AutoSaveKey; }

// 300 becomes 255, and -1 becomes 0, which empties the list. Shrinking drops the oldest entries
// from the tail, while growing leaves the list and menu as they are.
void TMRUFileList::SetMaximum(int value)
{
    maximum_ = std::clamp(value, 0, 255);
    if (static_cast<int>(entries_.size()) > maximum_) {
        entries_.resize(maximum_);
        UpdateMenu();
    }
}

// A name that plat::sameText matches moves to the front and keeps its stored spelling; the size
// does not change, so nothing is trimmed.
void TMRUFileList::AddFile(const std::string& fileName)
{
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const std::string& e) { return plat::sameText(e, fileName); });
    if (it != entries_.end()) {
        std::string keep = *it;
        entries_.erase(it);
        entries_.insert(entries_.begin(), keep);
    } else {
        // A new name goes in front and the tail is cut to Maximum; with a maximum of 0 the name is
        // dropped at once.
        entries_.insert(entries_.begin(), fileName);
        while (static_cast<int>(entries_.size()) > maximum_)
            entries_.pop_back();
    }
    UpdateMenu();
}

void TMRUFileList::Loaded()
{
    // loaded_ is set even when the read returns false, which happens when either name is empty;
    // the later save then returns false as well.
    if (AutoSave) {
        LoadFromRegistry();
        loaded_ = true;
    }
}

bool TMRUFileList::LoadFromRegistry()
{
    if (AutoSaveName.empty() || AutoSaveKey.empty())
        return false;
    plat::RegistryKey key(ListKeyPath());
    // Cleared before reading, so a missing or empty key leaves an empty list. Empty or unreadable
    // values are skipped, and Maximum is not applied here.
    entries_.clear();
    for (const std::string& name : key.valueNames()) {
        auto v = key.readString(name);
        if (v && !v->empty())
            entries_.push_back(*v);
    }
    UpdateMenu();
    return true;
}

bool TMRUFileList::SaveToRegistry()
{
    if (AutoSaveName.empty() || AutoSaveKey.empty())
        return false;
    plat::RegistryKey base(keyPath(AutoSaveName));
    // The whole key is deleted first so entries removed since the last save do not linger. Values
    // are then F0, F1, ..., newest first: three entries give F0 to F2.
    base.deleteSubKey(AutoSaveKey);
    plat::RegistryKey key(ListKeyPath());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        key.writeString("F" + std::to_string(i), entries_[i]);
    return true;
}

void TMRUFileList::UpdateMenu()
{
    // Old actions are taken out of every widget that shows them before being dropped.
    for (auto& a : items_) {
        if (!a)
            continue;
        for (QObject* o : a->associatedObjects())
            if (auto* w = qobject_cast<QWidget*>(o))
                w->removeAction(a);
        a->deleteLater(); // may be the item being clicked right now
    }
    items_.clear();
    QAction* graft = SubMenuGraftMenu;
    // With no graft action, or later with no entries or no container, the old items are removed
    // and none are added.
    if (!graft)
        return;
    // A graft action that already opens a non-empty submenu gets the items appended inside it;
    // otherwise they go into the graft's own menu, just before it.
    const bool intoSub = graft->menu() && !graft->menu()->actions().isEmpty();
    QMenu* container = intoSub ? graft->menu() : menuOf(graft);
    if (entries_.empty() || !container)
        return;
    QAction* before = intoSub ? nullptr : graft;
    auto put = [&](QMenu* m, QAction* b, QAction* a) {
        if (b)
            m->insertAction(b, a);
        else
            m->addAction(a);
        items_.emplace_back(a);
    };
    if (CreateBreak) {
        auto* sep = new TMRUMenuItem("-", 0, container);
        sep->setSeparator(true);
        put(container, before, sep);
    }
    QMenu* target = container;
    QAction* targetBefore = before;
    if (UseSubmenu) {
        auto* sub = new QMenu(QString::fromStdString(SubmenuName), container);
        auto* subItem = new TMRUMenuItem(QString::fromStdString(SubmenuName), 0, container);
        subItem->setMenu(sub);
        // The submenu is parented to the container, not to its action, so it is deleted when the
        // action is.
        connect(subItem, &QObject::destroyed, sub, &QObject::deleteLater);
        put(container, before, subItem);
        target = sub;
        targetBefore = nullptr;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        // "&1 a.txt" gives the first entry the mnemonic 1. n is captured by value and the name is
        // looked up only at click time.
        auto* item = new TMRUMenuItem("&" + QString::number(n) + " " + QString::fromStdString(entries_[i]), n, target);
        connect(item, &QAction::triggered, this, [this, n] { ItemClick(n); });
        put(target, targetBefore, item);
    }
}

void TMRUFileList::ItemClick(int number)
{
    // Numbers outside 1..entries count are ignored.
    if (number < 1 || number > static_cast<int>(entries_.size()))
        return;
    // Copied before the erase below, which would otherwise remove the name it refers to.
    const std::string name = entries_[number - 1];
    if (RemoveOnClick) {
        entries_.erase(entries_.begin() + (number - 1));
        UpdateMenu();
    }
    DoItemClick(name);
}

void TMRUFileList::DoItemClick(const std::string& fileName)
{
    if (OnMRUItemClick)
        OnMRUItemClick(this, fileName);
}

// ---- TFileDialogs

TFileDialogs::TFileDialogs(QObject* owner) : TMRUFileList(owner) {}

TFileDialogs::~TFileDialogs()
{
    if (AutoSave && loaded_) {
        try {
            SaveToRegistry();
        } catch (const std::exception&) {
        }
    }
    saved_ = true;
}

plat::UserPrompts& TFileDialogs::prompts()
{
    if (Prompts)
        return *Prompts;
    // Created on first use and owned here; its parent is the owner only when the owner is a
    // widget.
    if (!ownPrompts_)
        ownPrompts_ = std::make_unique<plat::QtPrompts>(qobject_cast<QWidget*>(parent()));
    return *ownPrompts_;
}

void TFileDialogs::applyTexts()
{
    // Each setter reapplies to both dialogs, so dialogs and texts may be set in any order.
    // Description "Text" with extension "txt" gives "Open Text", "Text Files|*.txt" and DefaultExt
    // "txt".
    for (TFileDialog* d : {AOpenDialog.data(), ASaveDialog.data()}) {
        if (!d)
            continue;
        d->Title = (d == AOpenDialog ? "Open " : "Save ") + description_;
        d->Filter = description_ + " Files|*." + extension_;
        d->DefaultExt = extension_;
    }
}

void TFileDialogs::SetOpenDialog(TFileDialog* d)
{
    AOpenDialog = d;
    applyTexts();
}

void TFileDialogs::SetSaveDialog(TFileDialog* d)
{
    ASaveDialog = d;
    applyTexts();
}

void TFileDialogs::SetDescription(const std::string& d)
{
    // Kept to 40 characters; the extension is kept to 3, so "html" becomes "htm".
    description_ = d.substr(0, 40);
    applyTexts();
}

void TFileDialogs::SetExtension(const std::string& e)
{
    extension_ = e.substr(0, 3);
    applyTexts();
}

TFileDialog::EditStyle TFileDialogs::FileEditStyle() const
{
    return AOpenDialog ? AOpenDialog->FileEditStyle : TFileDialog::fsEdit;
}

void TFileDialogs::SetFileEditStyle(TFileDialog::EditStyle s)
{
    if (AOpenDialog)
        AOpenDialog->FileEditStyle = s;
    if (ASaveDialog)
        ASaveDialog->FileEditStyle = s;
}

void TFileDialogs::SetFileName(const std::string& name)
{
    if (name == fileName_)
        return;
    // OnFileNameChange fires only on a real change.
    fileName_ = name;
    if (OnFileNameChange)
        OnFileNameChange(this);
}

void TFileDialogs::SetNewMenu(QAction* a)
{
    if (a)
        connect(a, &QAction::triggered, this, [this] { New(); });
}
void TFileDialogs::SetOpenMenu(QAction* a)
{
    if (a)
        connect(a, &QAction::triggered, this, [this] { Open(); });
}
void TFileDialogs::SetSaveMenu(QAction* a)
{
    if (a)
        connect(a, &QAction::triggered, this, [this] { Save(); });
}
void TFileDialogs::SetSaveAsMenu(QAction* a)
{
    if (a)
        connect(a, &QAction::triggered, this, [this] { SaveAs(); });
}

TFileDialogs::Answer TFileDialogs::askModified()
{
    bool modified = false;
    // Without OnCheckModified the document counts as unmodified.
    if (OnCheckModified)
        OnCheckModified(this, modified);
    if (!modified)
        return Answer::NotModified;
    switch (prompts().ask(Caption, description_ + " modified, save changes ?", plat::PromptButtons::YesNoCancel,
                          plat::PromptIcon::Question)) {
    case plat::PromptAnswer::Yes:
        // A Save whose dialog is cancelled cancels the whole action too.
        return Save() == mrCancel ? Answer::Cancel : Answer::Saved;
    case plat::PromptAnswer::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

// Saved, No and NotModified all let the caller go on.
int TFileDialogs::CheckModified() { return askModified() == Answer::Cancel ? mrCancel : mrOk; }

int TFileDialogs::New()
{
    const Answer a = askModified();
    if (a == Answer::Cancel)
        return mrCancel;
    if (OnClear)
        OnClear(this);
    SetFileName("");
    // mrNo tells the caller that changes were discarded.
    return a == Answer::No ? mrNo : mrOk;
}

int TFileDialogs::Open()
{
    if (askModified() == Answer::Cancel)
        return mrCancel;
    if (!AOpenDialog)
        throw std::runtime_error("No OpenDialog connected");
    TFileDialog& d = *AOpenDialog;
    d.FileName = fileName_.empty() ? DefaultFileName : fileName_;
    std::error_code ec;
    // The remembered folder is used only if it still exists; the error_code overload keeps the
    // check from throwing.
    d.InitialDir = !InitialDir.empty() && std::filesystem::is_directory(InitialDir, ec) ? InitialDir : "";
    std::string start = d.InitialDir.empty() ? plat::extractFilePath(d.FileName) : d.InitialDir;
    std::optional<std::string> chosen;
    if (d.AllowMultiSelect) {
        auto list = prompts().chooseOpenFiles(d.Title, d.Filter, start);
        // An empty choice counts as cancel. The first file becomes the name, and every file is
        // kept in Files.
        if (list && !list->empty()) {
            chosen = list->front();
            d.Files = std::move(*list);
        }
    } else {
        chosen = prompts().chooseOpenFile(d.Title, d.Filter, start);
        if (chosen)
            d.Files = {*chosen};
    }
    if (chosen)
        d.FileName = *chosen;
    // Updated even on cancel, then from the name the dialog started with.
    InitialDir = plat::extractFilePath(d.FileName);
    if (!chosen)
        return mrCancel;
    SetFileName(*chosen);
    // The name enters the list only when an OnLoad handler read it.
    if (OnLoad) {
        OnLoad(this, *chosen);
        if (!chosen->empty())
            AddFile(*chosen);
    }
    return mrOk;
}

int TFileDialogs::Load(const std::string& fileName)
{
    if (askModified() == Answer::Cancel)
        return mrCancel;
    SetFileName(fileName);
    if (OnLoad) {
        OnLoad(this, fileName);
        if (!fileName.empty())
            AddFile(fileName);
    }
    return mrOk;
}

int TFileDialogs::store()
{
    // Nothing is stored and the list is left alone without OnStore. Exceptions from OnStore reach
    // the caller.
    if (OnStore) {
        OnStore(this, fileName_);
        if (!fileName_.empty())
            AddFile(fileName_);
    }
    return mrOk;
}

int TFileDialogs::runSaveDialog(std::string keep)
{
    if (!ASaveDialog)
        throw std::runtime_error("No SaveDialog connected");
    TFileDialog& d = *ASaveDialog;
    d.FileName = fileName_.empty() ? DefaultFileName : fileName_;
    std::error_code ec;
    d.InitialDir = !InitialDir.empty() && std::filesystem::is_directory(InitialDir, ec) ? InitialDir : "";
    std::string start = d.InitialDir.empty() ? plat::extractFilePath(d.FileName) : d.InitialDir;
    auto chosen = prompts().chooseSaveFile(d.Title, d.Filter, start, plat::extractFileName(d.FileName));
    if (chosen) {
        d.FileName = *chosen;
        // A name typed without extension gets the document's own.
        if (!d.DefaultExt.empty() && plat::extractFileExt(d.FileName).empty())
            d.FileName += "." + d.DefaultExt;
    }
    InitialDir = plat::extractFilePath(d.FileName);
    if (!chosen)
        return mrCancel;
    // Set before storing because OnStore works on the current name.
    SetFileName(d.FileName);
    try {
        return store();
    } catch (...) {
        // Nothing was written there: the document keeps its name, and the next Save its aim.
        SetFileName(keep);
        throw;
    }
}

int TFileDialogs::Save()
{
    if (!fileName_.empty() && !SaveAsRequired)
        return store();
    const std::string keep = fileName_;
    // With no name, the dialog starts from DefaultFileName.
    SetFileName("");
    return runSaveDialog(keep);
}

// The dialog proposes the current name, or DefaultFileName when there is none.
int TFileDialogs::SaveAs() { return runSaveDialog(fileName_); }

bool TFileDialogs::LoadFromRegistry()
{
    // The base runs first, because it deletes and rewrites the list key that holds the InitialDir
    // subkey.
    if (!TMRUFileList::LoadFromRegistry())
        return false;
    plat::RegistryKey dirKey(ListKeyPath() + "\\InitialDir");
    if (auto p = dirKey.readString("Path"))
        InitialDir = *p;
    return true;
}

bool TFileDialogs::SaveToRegistry()
{
    if (!TMRUFileList::SaveToRegistry())
        return false;
    plat::RegistryKey dirKey(ListKeyPath() + "\\InitialDir");
    dirKey.writeString("Path", InitialDir);
    return true;
}

void TFileDialogs::DoItemClick(const std::string& fileName)
{
    // The owner hears of the click before Load asks about unsaved changes, even if the user then
    // cancels.
    TMRUFileList::DoItemClick(fileName);
    Load(fileName);
}

} // namespace mirel
