#pragma once
// The folder picker of the game setup: a start folder, a title and the chosen folder.
#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QDialog;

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
    // With prompts (not owned) the folder is asked through them and only the start folder, the
    // title and the result count; without, a folder dialog of ours shows the status line and
    // the extra control as well.
    explicit TBrowseFolder(plat::UserPrompts* prompts = nullptr, QObject* owner = nullptr);

    std::string Directory;
    std::string Title;
    TBrowseInfoFlags Flags = 0;
    bool ShowPathInStatusArea = false;
    // Folders have no special roots here: every choice starts from the whole file system.
    TSHFolders RootFolder = foDesktopExpanded;
    bool CustomButtonVisible = false;
    bool CustomButtonEnabled = true;
    std::string CustomButtonCaption;
    int CustomButtonWidth = 75;
    TCustomButtonType CustomButtonType = btPushButton;
    bool CustomButtonChecked = false;
    bool SyncCustomButton = false;

    std::function<void(QDialog* dialog)> OnInitialized;
    std::function<void(QDialog* dialog, const std::string& directory)> OnSelectionChanged;
    std::function<void(QDialog* dialog)> OnCustomButtonClick;

    // True and Directory set when the user confirms a folder; false (Directory unchanged)
    // when cancelled.
    bool Execute();

    // The status line's form of a path: longer than `limit` and of more than 3 parts, the
    // second part becomes "..."; then third parts go while still too long and 4 parts remain.
    // "/" and "\" both separate; the result uses "/".
    static std::string ShortenPath(const std::string& path, std::size_t limit);

private:
    std::optional<std::string> runDialog(const std::string& initial);
    plat::UserPrompts* prompts_;
};

} // namespace vantor
