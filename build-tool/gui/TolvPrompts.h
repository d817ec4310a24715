#pragma once
// Message boxes of the build tool: its texts break lines with "\r".
#include "platform/qt/qt_prompts.h"

#include "build-tool/Redirect.h"

#include <QObject>
#include <QPointer>

namespace tolvh2 {

class TolvPrompts : public plat::QtPrompts {
public:
    using plat::QtPrompts::QtPrompts;
    plat::PromptAnswer ask(const std::string& caption, const std::string& text, plat::PromptButtons buttons,
                           plat::PromptIcon icon) override;
};

// Hands the redirector's calls to the Qt main thread, in order.
class TQtMainThreadCaller : public TMainThreadCaller {
public:
    explicit TQtMainThreadCaller(QObject* context) : context_(context) {}
    void post(std::function<void()> fn) override;

private:
    QPointer<QObject> context_;
};

// The help file "TOLVBUILD.HLP" beside the program, opened with the desktop's opener; a
// missing file is reported.
void ShowHelp(plat::UserPrompts& prompts, int context);

} // namespace tolvh2
