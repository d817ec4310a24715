#pragma once
// UserPrompts shown with Qt message boxes and file dialogs.
#include "platform/core/prompts.h"

#include <QString>

class QFileDialog;
class QWidget;

namespace plat {

class QtPrompts : public UserPrompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    PromptAnswer ask(const std::string& caption, const std::string& text, PromptButtons buttons,
                     PromptIcon icon) override;
    std::optional<std::string> chooseOpenFile(const std::string& caption, const std::string& filter,
                                              const std::string& initialDir) override;
    std::optional<std::string> chooseSaveFile(const std::string& caption, const std::string& filter,
                                              const std::string& initialDir, const std::string& defaultName) override;
    std::optional<std::string> chooseFolder(const std::string& caption, const std::string& initialDir) override;
    std::optional<std::vector<std::string>> chooseOpenFiles(const std::string& caption, const std::string& filter,
                                                             const std::string& initialDir) override;
    void beep() override;

private:
    QWidget* parent_;
};

// "Text files|*.txt;*.log|All|*.*" -> "Text files (*.txt *.log);;All (*)"
QString qtFileFilter(const std::string& windowsFilter);

// Widens Qt's own file chooser so that its detail columns show whole; before exec().
void fitFileDialogColumns(QFileDialog& dlg);

} // namespace plat
