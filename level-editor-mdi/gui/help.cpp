/*
 * Finds a help file in the program's "help" folder through the plat path helpers and hands it to
 * the desktop opener.
 */
#include "level-editor-mdi/gui/help.h"

#include "platform/qt/desktop.h"
#include "platform/core/paths.h"
#include "platform/core/prompts.h"

namespace vantor1 {

std::filesystem::path HelpFile(const std::string& name)
{
    const std::filesystem::path dir = plat::resolveCaseInsensitive(plat::programDir() / "help");
    return plat::fixedFileIn(dir, name);
}

bool ShowHelp(plat::UserPrompts* prompts, const std::string& caption, const std::string& name)
{
    // A value means failure and holds the reason; it is shown only when prompts were given.
    const std::optional<std::string> failure = plat::openHelpFile(HelpFile(name).string());
    if (failure && prompts)
        prompts->message(caption, *failure, plat::PromptIcon::Warning);
    return !failure;
}

} // namespace vantor1
