#include "level-editor/common/widgets/menulist.h"

#include "level-editor/common/vcore/helpers.h"

#include "platform/core/profile.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vantor {

namespace {
const char* const kSection = "Recent Files";
}

int TCaseStringList::CaseIndexOf(const std::string& name) const
{
    const std::string key = AnsiLowerCase(name);
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (AnsiLowerCase(items_[i]) == key)
            return static_cast<int>(i);
    return -1;
}

void TCaseStringList::Insert(int index, const std::string& s)
{
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, s);
}

void TCaseStringList::Delete(int index)
{
    if (index >= 0 && index < Count())
        items_.erase(items_.begin() + index);
}

TMenuList::TMenuList(QObject* owner) : QObject(owner) {}

TMenuList::~TMenuList()
{
    try {
        Store();
    } catch (...) {
        // Nobody is left to tell at this point; the old list stays in the file.
    }
}

void TMenuList::SetParentMenu(QMenu* menu)
{
    parentMenu_ = menu;
    Load();
}

void TMenuList::SetNumItems(int n)
{
    numItems_ = n < 0 ? 0 : n;
    rebuild();
}

void TMenuList::SetIniFile(const std::string& fileName)
{
    iniFile_ = fileName;
    Load();
}

bool TMenuList::canUseFile() const
{
    std::error_code ec;
    return !iniFile_.empty() && parentMenu_ && std::filesystem::is_regular_file(iniFile_, ec);
}

void TMenuList::Load()
{
    if (!canUseFile())
        return;
    plat::ProfileFile ini(iniFile_);
    entries_.Clear();
    for (int i = 0;; ++i) {
        std::string value = ini.readString(kSection, "File" + std::to_string(i), "");
        if (value.empty())
            break;
        entries_.Add(value);
    }
    rebuild();
}

void TMenuList::Store()
{
    if (!canUseFile())
        return;
    plat::ProfileFile ini(iniFile_);
    const int n = std::min(entries_.Count(), numItems_);
    for (int i = 0; i < n; ++i)
        ini.writeString(kSection, "File" + std::to_string(i), entries_[i]);
}

void TMenuList::Add(const std::string& fileName)
{
    entries_.Delete(entries_.CaseIndexOf(fileName));
    entries_.Insert(0, fileName);
    rebuild();
}

void TMenuList::rebuild()
{
    if (!parentMenu_)
        return;
    // Items may be rebuilt from inside one of their own clicks: they go once the click is over.
    for (QAction* a : parentMenu_->actions()) {
        parentMenu_->removeAction(a);
        a->deleteLater();
    }
    const int n = std::min(entries_.Count(), numItems_);
    for (int i = 0; i < n; ++i) {
        // The digit is the accelerator; an "&" in the name itself is shown, not taken as one.
        QString name = QString::fromLocal8Bit(entries_[i].data(), static_cast<qsizetype>(entries_[i].size()));
        name.replace("&", "&&");
        QAction* a = parentMenu_->addAction(QStringLiteral("&%1  %2").arg(i).arg(name));
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, i] { ItemClick(i); });
    }
}

void TMenuList::ItemClick(int index)
{
    if (index < 0 || index >= entries_.Count())
        return;
    // The entry itself, not the caption: names with blanks at either end stay whole.
    const std::string fileName = entries_[index];
    if (autoAdd_)
        Add(fileName);
    if (OnItemClick)
        OnItemClick(this, fileName);
}

} // namespace vantor
