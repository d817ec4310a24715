#pragma once
// New, Open, Save and Save As for one kind of document, with the save-changes question,
// the folder last used and a most-recently-used list kept in the registry and shown as
// numbered menu items. Reading and writing the document is the owner's (OnLoad, OnStore).
#include <QAction>
#include <QObject>
#include <QPointer>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/prompts.h"

class QMenu;

namespace mirel {

// A recent-file menu item; entry number 1.. (0 for the list's separator and submenu item).
class TMRUMenuItem : public QAction {
    Q_OBJECT
public:
    TMRUMenuItem(const QString& text, int number, QObject* parent) : QAction(text, parent), Number(number) {}
    int Number;
};

class TMRUFileList : public QObject {
    Q_OBJECT
public:
    explicit TMRUFileList(QObject* owner = nullptr);
    ~TMRUFileList() override;

    bool AutoSave = true;
    std::string AutoSaveName = "\\Software\\My Application";
    std::string AutoSaveKey = "MRU Items";
    bool CreateBreak = false;
    int Maximum() const { return maximum_; }
    void SetMaximum(int value);
    std::function<void(QObject* sender, const std::string& fileName)> OnMRUItemClick;
    bool RemoveOnClick = true;
    QPointer<QAction> SubMenuGraftMenu;
    std::string SubmenuName = "Reopen";
    bool UseSubmenu = false;

    const std::vector<std::string>& Entries() const { return entries_; }
    void AddFile(const std::string& fileName);
    // The owner calls this once its settings are made (the end of loading the form).
    virtual void Loaded();
    virtual bool LoadFromRegistry();
    virtual bool SaveToRegistry();
    virtual void UpdateMenu();
    virtual void DoItemClick(const std::string& fileName);
    // What clicking the item with this entry number does.
    void ItemClick(int number);
    // The registry path of the list's key (without the leading "\").
    std::string ListKeyPath() const;

protected:
    // Set by a subclass that already saved in its own destructor.
    bool saved_ = false;
    bool loaded_ = false;
    std::vector<std::string> entries_;

private:
    int maximum_ = 5;
    std::vector<QPointer<QAction>> items_;
};

// The settings of one open or save dialog; run through plat::UserPrompts.
class TFileDialog : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    enum EditStyle { fsEdit, fsComboBox };
    std::string Title, Filter, DefaultExt, FileName, InitialDir;
    EditStyle FileEditStyle = fsEdit;
    // An open dialog that lets the user choose several files; FileName is then the first.
    bool AllowMultiSelect = false;
    // Every file chosen the last time the dialog was confirmed, in the user's order.
    std::vector<std::string> Files;
};

class TFileDialogs : public TMRUFileList {
    Q_OBJECT
public:
    enum { mrOk = 1, mrCancel = 2, mrNo = 7 };
    explicit TFileDialogs(QObject* owner = nullptr);
    ~TFileDialogs() override;

    QPointer<TFileDialog> AOpenDialog, ASaveDialog;
    void SetOpenDialog(TFileDialog* d);
    void SetSaveDialog(TFileDialog* d);
    std::string DefaultFileName;
    const std::string& Description() const { return description_; }
    void SetDescription(const std::string& d);
    const std::string& Extension() const { return extension_; }
    void SetExtension(const std::string& e);
    TFileDialog::EditStyle FileEditStyle() const;
    void SetFileEditStyle(TFileDialog::EditStyle s);
    const std::string& FileName() const { return fileName_; }
    void SetFileName(const std::string& name);
    bool SaveAsRequired = false;
    std::string InitialDir;
    void SetNewMenu(QAction* a);
    void SetOpenMenu(QAction* a);
    void SetSaveMenu(QAction* a);
    void SetSaveAsMenu(QAction* a);

    std::function<void(QObject* sender, bool& modified)> OnCheckModified;
    std::function<void(QObject* sender)> OnClear, OnFileNameChange;
    std::function<void(QObject* sender, const std::string& fileName)> OnLoad, OnStore;
    // Questions and file choices; a QtPrompts on the owner unless replaced.
    plat::UserPrompts* Prompts = nullptr;
    // Caption of the save-changes question.
    std::string Caption = "Mirel";

    int CheckModified();
    int New();
    int Open();
    int Load(const std::string& fileName);
    int Save();
    int SaveAs();

    bool LoadFromRegistry() override;
    bool SaveToRegistry() override;
    void DoItemClick(const std::string& fileName) override;

private:
    enum class Answer { NotModified, Saved, No, Cancel };
    Answer askModified();
    // Runs the save dialog and stores under the chosen name; a store that fails puts `keep`
    // back as the document's name.
    int runSaveDialog(std::string keep);
    int store();
    void applyTexts();
    plat::UserPrompts& prompts();

    std::string description_, extension_, fileName_;
    std::unique_ptr<plat::UserPrompts> ownPrompts_;
};

} // namespace mirel
