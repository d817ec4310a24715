#include "gui/browsefolder.h"

#include "core/paths.h"
#include "qt/qt_prompts.h"

#include <QApplication>
#include <QWidget>

#include <filesystem>
#include <system_error>
#include <vector>

namespace vantor {

TBrowseFolder::TBrowseFolder(plat::UserPrompts* prompts, QObject* owner) : QObject(owner), prompts_(prompts) {}

bool TBrowseFolder::Execute()
{
    // Only an existing folder is offered as the start; the chooser returns real folders only.
    std::error_code ec;
    const std::string start = plat::toSlashes(Directory);
    const std::string initial = !start.empty() && std::filesystem::is_directory(start, ec) ? start : std::string();
    std::optional<std::string> chosen;
    if (prompts_) {
        chosen = prompts_->chooseFolder(Title, initial);
    } else {
        QWidget* parent = qobject_cast<QWidget*>(QObject::parent());
        if (!parent)
            parent = QApplication::activeWindow();
        plat::QtPrompts qt(parent);
        chosen = qt.chooseFolder(Title, initial);
    }
    if (!chosen || chosen->empty())
        return false;
    if ((Flags & bfFileSysDirsOnly) && !std::filesystem::is_directory(*chosen, ec))
        return false;
    Directory = *chosen;
    return true;
}

std::string TBrowseFolder::ShortenPath(const std::string& path, std::size_t limit)
{
    if (path.size() <= limit)
        return path;
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '/' || c == '\\') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    // A path of three parts keeps all of them: only middle parts are ever left out.
    if (parts.size() <= 3)
        return path;
    auto join = [&parts] {
        std::string r;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (i)
                r += '/';
            r += parts[i];
        }
        return r;
    };
    parts[1] = "...";
    std::string result = join();
    while (result.size() > limit && parts.size() >= 4) {
        parts.erase(parts.begin() + 2);
        result = join();
    }
    return result;
}

} // namespace vantor
