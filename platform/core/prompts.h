#pragma once
// How core code asks the user something without showing a window itself.
// Programs install a Qt implementation (platform/qt); tests use ScriptedPrompts.
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace plat {

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class PromptIcon { None, Information, Warning, Error, Question };
enum class PromptAnswer { Ok, Cancel, Yes, No };

class UserPrompts {
public:
    virtual ~UserPrompts() = default;
    // A message box; returns the button chosen (Cancel when closed without a choice).
    virtual PromptAnswer ask(const std::string& caption, const std::string& text, PromptButtons buttons,
                             PromptIcon icon) = 0;
    // An information, warning or error box with OK.
    void message(const std::string& caption, const std::string& text, PromptIcon icon = PromptIcon::Information)
    {
        ask(caption, text, PromptButtons::Ok, icon);
    }
    // File and folder choices; nullopt when the user cancels. `filter` is in the Windows form
    // "Description|*.ext;*.ext2|Other|*.*".
    virtual std::optional<std::string> chooseOpenFile(const std::string& caption, const std::string& filter,
                                                      const std::string& initialDir) = 0;
    virtual std::optional<std::string> chooseSaveFile(const std::string& caption, const std::string& filter,
                                                      const std::string& initialDir,
                                                      const std::string& defaultName) = 0;
    virtual std::optional<std::string> chooseFolder(const std::string& caption, const std::string& initialDir) = 0;
    // Several existing files at once, in the order the user chose them; nullopt when the
    // user cancels. Where no such choice is offered: one file.
    virtual std::optional<std::vector<std::string>> chooseOpenFiles(const std::string& caption,
                                                                     const std::string& filter,
                                                                     const std::string& initialDir)
    {
        auto one = chooseOpenFile(caption, filter, initialDir);
        if (!one)
            return std::nullopt;
        return std::vector<std::string>{*one};
    }
    virtual void beep() {}
};

// Answers from a script, in order; records every question for the test to check.
class ScriptedPrompts : public UserPrompts {
public:
    struct Asked {
        std::string caption, text;
        PromptButtons buttons;
        PromptIcon icon;
    };
    std::deque<PromptAnswer> answers;               // when empty: Ok/Yes-less default below
    PromptAnswer defaultAnswer = PromptAnswer::Cancel;
    std::deque<std::optional<std::string>> files;   // answers to the three choosers, in order
    // Answers to the several-files chooser, in order (an empty list cancels); while there
    // are none it takes one answer of `files`.
    std::deque<std::vector<std::string>> fileLists;
    std::vector<Asked> asked;
    std::vector<std::string> chooserCaptions;
    std::vector<std::string> openFilters;           // the filter of each chooseOpenFile, in order
    std::vector<std::string> chooserFolders;        // the folder each file chooser starts in, in order
    int beeps = 0;

    PromptAnswer ask(const std::string& caption, const std::string& text, PromptButtons buttons,
                     PromptIcon icon) override
    {
        asked.push_back({caption, text, buttons, icon});
        if (buttons == PromptButtons::Ok)
            return PromptAnswer::Ok;
        if (answers.empty())
            return defaultAnswer;
        PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> chooseOpenFile(const std::string& caption, const std::string& filter,
                                              const std::string& initialDir) override
    {
        openFilters.push_back(filter);
        chooserFolders.push_back(initialDir);
        return nextFile(caption);
    }
    std::optional<std::string> chooseSaveFile(const std::string& caption, const std::string&,
                                              const std::string& initialDir, const std::string&) override
    {
        chooserFolders.push_back(initialDir);
        return nextFile(caption);
    }
    std::optional<std::string> chooseFolder(const std::string& caption, const std::string&) override
    {
        return nextFile(caption);
    }
    std::optional<std::vector<std::string>> chooseOpenFiles(const std::string& caption, const std::string& filter,
                                                             const std::string& initialDir) override
    {
        if (fileLists.empty())
            return UserPrompts::chooseOpenFiles(caption, filter, initialDir);
        chooserCaptions.push_back(caption);
        std::vector<std::string> list = fileLists.front();
        fileLists.pop_front();
        if (list.empty())
            return std::nullopt;
        return list;
    }
    void beep() override { ++beeps; }

private:
    std::optional<std::string> nextFile(const std::string& caption)
    {
        chooserCaptions.push_back(caption);
        if (files.empty())
            return std::nullopt;
        auto f = files.front();
        files.pop_front();
        return f;
    }
};

} // namespace plat
