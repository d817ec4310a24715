#pragma once
// The link items at the top of the Help menu, read from "internet.ini" beside the program:
// each value "caption|target" becomes an item that opens its target with the desktop.
#include <QMenu>
#include <string>

namespace mirel {

// Finds name under folder (ending in "/"), depth first through sub-folders without a dot
// in their names; on success name becomes the full path.
bool FindHelpFile(const std::string& folder, std::string& name);

// Web addresses stay as written; "file://" targets are searched under "help/" of the
// program folder, other targets under the program folder.
std::string ResolveLinkTarget(const std::string& programDir, const std::string& target);

// Puts the items of every section of programDir + "internet.ini" before the menu's own
// items, each section followed by a separator.
void BuildLinkMenu(QMenu* helpMenu, const std::string& programDir);

// Whether a link may be handed to the desktop: web and mail addresses, and local files.
bool IsOpenableLink(const std::string& target);
// Opens a link that IsOpenableLink allows; anything else raises a message.
void OpenLink(const std::string& target);
// Opens the item's target (its status tip).
void LinkItemClick(QAction* item);

} // namespace mirel
