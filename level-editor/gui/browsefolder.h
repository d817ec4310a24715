#pragma once
// The folder picker of the game setup: a start folder, a title and the chosen folder.
#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

namespace plat {
class UserPrompts;
}

namespace vantor {

enum TBrowseInfoFlag : std::uint32_t {
    bfFileSysDirsOnly = 1,
    bfDontGoBelowDomain = 2,
    bfStatusText = 4,
    bfFileSysAncestors = 8,
    bfBrowseForComputer = 0x1000,
    bfBrowseForPrinter = 0x2000,
};
using TBrowseInfoFlags = std::uint32_t;

enum TSHFolders { foDesktop, foDesktopExpanded, foPrograms, foControlPanel, foPrinters, foPersonal, foFavorites,
                  foStartup, foRecent, foSendto, foRecycleBin, foStartMenu, foDesktopDirectory, foMyComputer,
                  foNetwork, foNetworkNeighborhood, foFonts, foTemplates };

enum TCustomButtonType { btPushButton, btCheckBox };

class TBrowseFolder : public QObject {
    Q_OBJECT
public:
    // The chooser is asked through the prompts (not owned); none: the Qt folder dialog.
    explicit TBrowseFolder(plat::UserPrompts* prompts = nullptr, QObject* owner = nullptr);

    std::string Directory;
    std::string Title;
    TBrowseInfoFlags Flags = 0;
    bool ShowPathInStatusArea = false;
    TSHFolders RootFolder = foDesktopExpanded;
    bool SyncCustomButton = false;

    // True and Directory set when the user confirms a folder; false (Directory unchanged)
    // when cancelled.
    bool Execute();

    // The status line's form of a path: longer than `limit` and of more than 3 parts, the
    // second part becomes "..."; then third parts go while still too long and 4 parts remain.
    // "/" and "\" both separate; the result uses "/".
    static std::string ShortenPath(const std::string& path, std::size_t limit);

private:
    plat::UserPrompts* prompts_;
};

} // namespace vantor
