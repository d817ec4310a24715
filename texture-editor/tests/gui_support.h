/*
 * Sets up an isolated texture editor session for window tests. It makes a temporary folder and
 * points XDG_CONFIG_HOME and SUITE_PROGRAM_DIR into it, copies a palette into its bin folder
 * unless told not to, and installs hooks in TGuiHooks. Those hooks answer message boxes, modal
 * dialogs, file dialogs, input queries and colour choices from queues and fields that a test fills
 * before it acts, and they record what was asked. Settings are started before the windows are
 * built. The destructor clears every child's Modified flag, deletes the main form and shuts the
 * settings down.
 */
#pragma once
// A texture editor session for window tests: private settings and program folder, scripted
// answers for every box and file dialog, a clipboard in memory, and the program's windows.
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QToolButton>
#include <QLineEdit>
#include <QLabel>
#include <QAction>
#include <QRadioButton>
#include <QMenu>
#include <QPushButton>
#include <QGroupBox>
#include <QScrollArea>
#include <QButtonGroup>
#include <QCheckBox>
#include <QSpinBox>

#include "texture-editor/gui/BrowserForm.h"
#include "texture-editor/gui/DappenGui.h"
#include "texture-editor/gui/Dialogs.h"
#include "texture-editor/gui/EditorForm.h"
#include "texture-editor/gui/MainDataModuleUnit.h"
#include "texture-editor/gui/MainUnit.h"
#include "texture-editor/gui/Settings.h"
#include "testsupport/testsupport.h"

namespace dappen_gui_test {

using namespace dappen;

class Session {
public:
    // Declared before the two ScopedEnv members because members are initialised in declaration
    // order, and their initialisers call dir.path().
    testsupport::TempDir dir;
    // Config and program folder both live inside the temporary folder, so each Session works on
    // its own settings and its own bin folder.
    testsupport::ScopedEnv configEnv{"XDG_CONFIG_HOME", (dir.path() / "config").string()};
    testsupport::ScopedEnv programEnv{"SUITE_PROGRAM_DIR", (dir.path() / "bin").string()};
    plat::ScriptedPrompts prompts;
    TMemoryClipboard clipboard;
    // Each modal dialog takes the next function; with none left a dialog is cancelled.
    std::deque<std::function<int(QDialog&)>> modal;
    // File dialogs are answered from the front of this queue. A queued nullopt and an empty queue
    // both give no choice.
    std::deque<std::optional<TFileChoice>> files;
    // Every file dialog request is recorded, including ones that get no answer.
    std::vector<TFileDialogRequest> fileRequests;
    std::deque<std::optional<std::string>> inputs;
    // Returned to every colour dialog. Left unset, no colour is chosen.
    std::optional<QColor> colorAnswer;
    // Paths passed to OpenDocument, which always reports success.
    std::vector<std::string> opened;
    // Titles of all modal dialogs in order, including those given the default answer.
    std::vector<std::string> modalTitles;

    // Settings-only tests pass withWindows false. withPalette false leaves bin without
    // palette.lmp.
    explicit Session(bool withWindows = true, bool withPalette = true)
    {
        std::filesystem::create_directories(dir.path() / "bin");
        if (withPalette)
            std::filesystem::copy_file(testsupport::fixture("palette/palette.lmp"), dir.path() / "bin/palette.lmp");
        TGuiHooks& h = Hooks();
        h.Prompts = &prompts;
        h.Clipboard = &clipboard;
        // Each hook captures this, so its answers and records belong to this Session's members.
        h.RunModal = [this](QDialog& d) {
            modalTitles.push_back(d.windowTitle().toStdString());
            // The console picture size takes its guess unless a test says otherwise.
            if (modal.empty())
                return qobject_cast<TfGuessSizeOfGraphic*>(&d) ? int(QDialog::Accepted) : int(QDialog::Rejected);
            auto f = modal.front();
            modal.pop_front();
            return f(d);
        };
        h.FileDialog = [this](const TFileDialogRequest& r) -> std::optional<TFileChoice> {
            fileRequests.push_back(r);
            if (files.empty())
                return std::nullopt;
            auto f = files.front();
            files.pop_front();
            return f;
        };
        h.InputQuery = [this](const std::string&, const std::string&, const std::string&) -> std::optional<std::string> {
            if (inputs.empty())
                return std::nullopt;
            auto v = inputs.front();
            inputs.pop_front();
            return v;
        };
        h.ChooseColor = [this](const QColor&) { return colorAnswer; };
        h.OpenDocument = [this](const std::string& t) {
            opened.push_back(t);
            return true;
        };
        // Settings are loaded here, before CreateWindows, so they are in place when the forms are
        // built.
        SettingsStartup();
        if (withWindows)
            CreateWindows();
    }

    void CreateWindows()
    {
        // The Session owns the data module through dataModule. The program's globals are pointed
        // at the same objects. The preference and resample forms are created with main as parent.
        dataModule = std::make_unique<TMainDataModule>();
        MainDataModule = dataModule.get();
        main = new TMainForm;
        MainForm = main;
        preference = new Tfrm_Preference(main);
        frm_Preference = preference;
        resample = new Tfrm_ResampleMenu(main);
        frm_ResampleMenu = resample;
        main->resize(900, 640);
        main->show();
    }

    ~Session()
    {
        if (main) {
            // Nothing asks at the end of a test.
            for (QMdiSubWindow* sub : main->MdiArea->subWindowList()) {
                if (auto* b = qobject_cast<TFormBrowser*>(sub->widget()))
                    b->Modified = false;
                if (auto* e = qobject_cast<TfEditorForm*>(sub->widget()))
                    e->Modified = false;
            }
            // These globals are cleared before main is deleted, so they never point at forms that
            // are gone.
            frm_Preference = nullptr;
            frm_ResampleMenu = nullptr;
            delete main;
        }
        MainForm = nullptr;
        MainDataModule = nullptr;
        // Writes the settings into this Session's private folder, matching the SettingsStartup in
        // the constructor.
        SettingsShutdown();
    }

    // Builds a file-dialog answer for queuing in files. Filter index 1 unless given.
    std::optional<TFileChoice> File(const std::filesystem::path& p, int filter = 1)
    {
        return TFileChoice{p.string(), filter};
    }

    // Returns the active browser after the open, or null when the active subwindow holds no
    // browser.
    TFormBrowser* Open(const std::filesystem::path& p)
    {
        main->OpenLibraryFile(p.string());
        return ActiveBrowser();
    }

    TFormBrowser* ActiveBrowser() const
    {
        QMdiSubWindow* sub = main->MdiArea->activeSubWindow();
        return sub ? qobject_cast<TFormBrowser*>(sub->widget()) : nullptr;
    }
    TfEditorForm* ActiveEditor() const
    {
        QMdiSubWindow* sub = main->MdiArea->activeSubWindow();
        return sub ? qobject_cast<TfEditorForm*>(sub->widget()) : nullptr;
    }

    // The texts of the message boxes shown so far.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const auto& a : prompts.asked)
            out.push_back(a.text);
        return out;
    }
    // Empty string when no message box has been shown.
    std::string LastMessage() const { return prompts.asked.empty() ? std::string() : prompts.asked.back().text; }
    // Reads the main form's status bar message.
    std::string Status() const { return main->HintBar->currentMessage().toStdString(); }

    TMainForm* main = nullptr;
    Tfrm_Preference* preference = nullptr;
    Tfrm_ResampleMenu* resample = nullptr;
    std::unique_ptr<TMainDataModule> dataModule;
};

} // namespace dappen_gui_test
