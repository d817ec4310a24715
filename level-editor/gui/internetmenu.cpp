/*
 * Fills a given menu with links read from an ini file and opens them through the replaceable
 * Opener. Each rebuild replaces links_ and the menu's actions together. Each action stores only
 * its link's index, which OpenLink looks up in links_ at click time.
 */
#include "level-editor/gui/internetmenu.h"

#include "platform/core/paths.h"
#include "platform/qt/desktop.h"

#include <QAction>
#include <QMenu>
#include <QRegularExpression>

namespace vantor {

TInternetMenu::TInternetMenu(QMenu* menu, QObject* owner) : QObject(owner), menu_(menu)
{
    Opener = [](const std::string& target) {
        // Local documents named relative to the program lie beside it.
        static const QRegularExpression scheme("^[A-Za-z][A-Za-z0-9+.-]+:");
        std::string t = target;
        if (!scheme.match(QString::fromLocal8Bit(t.data(), static_cast<qsizetype>(t.size()))).hasMatch() &&
            t.rfind("www.", 0) != 0) {
            t = plat::toSlashes(t);
            // Only a relative path is placed under the program folder; an absolute one is opened
            // as it stands.
            if (!plat::isAbsolutePath(t))
                t = plat::resolveCaseInsensitive(plat::programDir() / t).string();
        }
        return plat::openDocument(t);
    };
}

void TInternetMenu::BuildInternetMenu()
{
    BuildInternetMenu(plat::fixedFileIn(plat::programDir(), "internet.ini"));
}

void TInternetMenu::BuildInternetMenu(const std::filesystem::path& iniFile)
{
    menu_->clear();
    bool any = false;
    // The menu's visibility follows `any` as the reader reports it, not the number of links read.
    links_ = ReadInternetLinks(iniFile, &any);
    for (std::size_t i = 0; i < links_.size(); ++i) {
        const auto& link = links_[i];
        QAction* a = menu_->addAction(QString::fromLocal8Bit(link.caption.data(), static_cast<qsizetype>(link.caption.size())));
        a->setProperty("helpContext", 25);
        a->setData(QString::fromLocal8Bit(link.target.data(), static_cast<qsizetype>(link.target.size())));
        const int index = static_cast<int>(i);
        // The lambda captures the index, not the link, so every click goes through OpenLink's
        // bounds check against the current links_.
        connect(a, &QAction::triggered, this, [this, index] { OpenLink(index); });
    }
    menu_->menuAction()->setVisible(any);
}

bool TInternetMenu::OpenLink(int index)
{
    // An index out of range or an unset Opener gives false without opening anything.
    if (index < 0 || index >= static_cast<int>(links_.size()) || !Opener)
        return false;
    return Opener(links_[static_cast<std::size_t>(index)].target);
}

} // namespace vantor
