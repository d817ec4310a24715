#pragma once
// The "&Internet" menu: links from "internet.ini" beside the program, opened with the
// desktop's opener.
#include "level-editor/common/vcore/internetlinks.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QMenu;

namespace vantor {

class TInternetMenu : public QObject {
    Q_OBJECT
public:
    explicit TInternetMenu(QMenu* menu, QObject* owner = nullptr);

    // Fills the menu from program folder + "internet.ini"; the menu shows when the file held
    // at least one value.
    void BuildInternetMenu();
    void BuildInternetMenu(const std::filesystem::path& iniFile);
    const std::vector<TInternetLink>& Links() const { return links_; }
    // Opens a link's target: an address, or a document (a relative one lies beside the
    // program). False when it could not be opened.
    bool OpenLink(int index);

    // The opener (replaced by tests); the desktop's opener by default.
    std::function<bool(const std::string& target)> Opener;

private:
    QMenu* menu_;
    std::vector<TInternetLink> links_;
};

} // namespace vantor
