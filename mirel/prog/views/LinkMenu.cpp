/*
 * Fills the top of a Help menu with links from internet.ini and opens them through the desktop.
 * BuildLinkMenu resolves each target with ResolveLinkTarget, which uses FindHelpFile, and stores
 * the result in the item's tips. A click runs LinkItemClick, then OpenLink, which checks the
 * target with IsOpenableLink. Any failure is thrown and passed to the application's exception
 * handler.
 */
#include "mirel/prog/views/LinkMenu.h"

#include <QAction>
#include <QRegularExpression>
#include <QString>
#include <QUrl>
#include <stdexcept>
#include <filesystem>
#include <system_error>

#include "mirel/prog/ui/qt/AppWrap.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/strings.h"
#include "platform/qt/desktop.h"

namespace mirel {

namespace fs = std::filesystem;

// Tries folder plus name first, then descends depth first in iteration order. It skips any entry
// that is empty, starts with a dot or contains a dot. name changes only on a hit, and directory
// errors end the loop through ec instead of throwing.
bool FindHelpFile(const std::string& folder, std::string& name)
{
    std::error_code ec;
    const std::string candidate = folder + plat::toSlashes(name);
    if (fs::is_regular_file(candidate, ec)) {
        name = candidate;
        return true;
    }
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (entry.empty() || entry[0] == '.' || entry.find('.') != std::string::npos)
            continue;
        if (!it->is_directory(ec))
            continue;
        if (FindHelpFile(folder + entry + "/", name))
            return true;
    }
    return false;
}

std::string ResolveLinkTarget(const std::string& programDir, const std::string& target)
{
    const std::string lower = plat::lowerCase(target);
    if (lower.rfind("http://", 0) == 0)
        return target;
    if (lower.rfind("file://", 0) == 0) {
        std::string name = target.substr(7);
        if (FindHelpFile(programDir + "help/", name))
            return "file://" + name;
        return target;
    }
    std::string name = target;
    if (FindHelpFile(programDir, name))
        return name;
    return target;
}

// Sections and lines are walked in reverse, and each insert goes before the previous one. The menu
// therefore reads in file order: each section's lines, then its separator, then the original
// items. A section with no values adds nothing.
void BuildLinkMenu(QMenu* helpMenu, const std::string& programDir)
{
    plat::ProfileFile ini(fs::path(programDir) / "internet.ini");
    const auto sections = ini.sections();
    for (auto s = sections.rbegin(); s != sections.rend(); ++s) {
        const auto lines = ini.sectionValues(*s);
        if (lines.empty())
            continue;
        QAction* first = helpMenu->actions().isEmpty() ? nullptr : helpMenu->actions().front();
        QAction* separator = new QAction(helpMenu);
        separator->setSeparator(true);
        helpMenu->insertAction(first, separator);
        first = separator;
        for (auto l = lines.rbegin(); l != lines.rend(); ++l) {
            // The cut to 255 characters comes before the bar is found, so a bar past that point
            // skips the line.
            const std::string value = l->second.substr(0, 255);
            const std::size_t p = value.find('|');
            if (p == std::string::npos)
                continue;
            // The status tip is the only place the target is kept; LinkItemClick reads it back
            // from there.
            const QString hint = QString::fromStdString(ResolveLinkTarget(programDir, value.substr(p + 1)));
            auto* item = new QAction(QString::fromStdString(value.substr(0, p)), helpMenu);
            item->setStatusTip(hint);
            item->setToolTip(hint);
            QObject::connect(item, &QAction::triggered, item, [item] {
                try {
                    LinkItemClick(item);
                } catch (const std::exception& e) {
                    Application().HandleException(item, e);
                }
            });
            helpMenu->insertAction(first, item);
            first = item;
        }
    }
}

bool IsOpenableLink(const std::string& target)
{
    const QString t = QString::fromStdString(target).trimmed();
    if (t.isEmpty())
        return false;
    const QString lower = t.toLower();
    if (lower.startsWith("http://") || lower.startsWith("https://") || lower.startsWith("mailto:") ||
        lower.startsWith("www."))
        return true;
    QString path = t;
    if (lower.startsWith("file://"))
        path = QUrl(t).toLocalFile();
    else if (t.contains(QRegularExpression("^[A-Za-z][A-Za-z0-9+.-]+:")))
        return false; // another scheme: nothing the desktop should run for us
    std::error_code ec;
    return !path.isEmpty() && std::filesystem::exists(path.toStdString(), ec);
}

// The check trims its own copy, but the untrimmed target is what reaches the desktop. Both a
// refusal and a failed open throw std::runtime_error.
void OpenLink(const std::string& target)
{
    if (!IsOpenableLink(target))
        throw std::runtime_error("Cannot open \"" + target + "\": only web and mail addresses and local documents open");
    if (!plat::openDocument(target))
        throw std::runtime_error("Cannot open \"" + target + "\": " + plat::openDocumentFailure(target));
}

void LinkItemClick(QAction* item)
{
    if (item)
        OpenLink(item->statusTip().toStdString());
}

} // namespace mirel
