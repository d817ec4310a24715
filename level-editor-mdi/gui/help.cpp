#include "level-editor-mdi/gui/help.h"

#include "platform/qt/desktop.h"
#include "platform/core/paths.h"
#include "platform/core/prompts.h"

namespace vantor1 {

std::filesystem::path HelpFile()
{
    const std::filesystem::path dir = plat::resolveCaseInsensitive(plat::programDir() / "help");
    return plat::fixedFileIn(dir, "Vantor.Hlp");
}

bool ShowHelp(plat::UserPrompts* prompts, const std::string& caption)
{
    const std::filesystem::path file = HelpFile();
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec) && plat::openDocument(file.string()))
        return true;
    if (prompts)
        prompts->message(caption, "Cannot open the help file " + file.string(), plat::PromptIcon::Warning);
    return false;
}

} // namespace vantor1
