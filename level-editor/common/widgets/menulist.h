#pragma once
// The recently used files: numbered items of a sub-menu, kept in a profile file's
// [Recent Files] section.
#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace vantor {

// A string list that finds entries comparing both sides in lower case.
class TCaseStringList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& operator[](int i) const { return items_[static_cast<std::size_t>(i)]; }
    int CaseIndexOf(const std::string& name) const;
    void Insert(int index, const std::string& s);
    void Add(const std::string& s) { items_.push_back(s); }
    void Delete(int index);
    void Clear() { items_.clear(); }

private:
    std::vector<std::string> items_;
};

class TMenuList : public QObject {
    Q_OBJECT
public:
    explicit TMenuList(QObject* owner = nullptr);
    // Stores the entries (errors are swallowed here: call Store first to hear of them).
    ~TMenuList() override;

    QMenu* ParentMenu() const { return parentMenu_; }
    void SetParentMenu(QMenu* menu);
    int NumItems() const { return numItems_; }
    void SetNumItems(int n);
    const std::string& IniFile() const { return iniFile_; }
    void SetIniFile(const std::string& fileName);
    bool AutoAdd() const { return autoAdd_; }
    void SetAutoAdd(bool autoAdd) { autoAdd_ = autoAdd; }
    const TCaseStringList& Entries() const { return entries_; }

    // Puts the name at the top (an entry equal to it ignoring case is removed first).
    void Add(const std::string& fileName);
    // Reads [Recent Files] "File0", "File1", ... when the file exists and a menu is set.
    void Load();
    // Writes the shown entries when the file exists and a menu is set; plat::FileError when
    // the file cannot be written.
    void Store();
    // What a click on the menu item of entry i does.
    void ItemClick(int index);

    std::function<void(TMenuList* sender, const std::string& fileName)> OnItemClick;

private:
    void rebuild();
    bool canUseFile() const;

    QMenu* parentMenu_ = nullptr;
    int numItems_ = 4;
    std::string iniFile_;
    bool autoAdd_ = false;
    TCaseStringList entries_;
};

} // namespace vantor
