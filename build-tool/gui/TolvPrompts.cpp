/*
 * Adapts the platform's Qt prompts to the build tool and passes work to the Qt main thread.
 * Question texts have each carriage return turned into a line feed before the Qt box shows them.
 * Posted calls are queued on a context object that may have been destroyed. The help command opens
 * the help file beside the program, or reports the path where it looked.
 */
#include "build-tool/gui/TolvPrompts.h"

#include "build-tool/TolvTools.h"

#include "platform/core/paths.h"
#include "platform/qt/desktop.h"

#include <QMetaObject>

namespace tolvh2 {

plat::PromptAnswer TolvPrompts::ask(const std::string& caption, const std::string& text, plat::PromptButtons buttons,
                                    plat::PromptIcon icon)
{
    std::string shown = text;
    for (char& c : shown)
        if (c == '\r')
            c = '\n';
    return plat::QtPrompts::ask(caption, shown, buttons, icon);
}

void TQtMainThreadCaller::post(std::function<void()> fn)
{
    // QPointer turns null once the context object is destroyed, so calls posted after that are
    // dropped instead of queued.
    QObject* ctx = context_.data();
    if (!ctx)
        return;
    QMetaObject::invokeMethod(ctx, std::move(fn), Qt::QueuedConnection);
}

void ShowHelp(plat::UserPrompts& prompts, int context)
{
    (void)context; // the desktop's opener shows the whole file; there are no topic numbers
    auto help = plat::findCaseInsensitive(plat::programDir(), "TOLVBUILD.HLP");
    if (!help || !plat::openDocument(help->string()))
        prompts.message(kAppTitle, "Can not open the help file\r" + (plat::programDir() / "TOLVBUILD.HLP").string(),
                        plat::PromptIcon::Warning);
}

} // namespace tolvh2
