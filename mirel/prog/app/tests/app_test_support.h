// Helpers the model editor's window tests share.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>

#include "mirel/prog/app/ModelViewer.h"
#include "orvik/hub/MDLEdit.h"
#include "platform/core/prompts.h"
#include "testsupport/testsupport.h"

// Runs fn on the next modal window once it shows.
inline void OnNextModal(std::function<void(QWidget*)> fn)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, fn] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            fn(w);
        }
    });
    timer->start(5);
}

// A main window test's setting: its own settings and program folders, the armor model beside it,
// the window's messages gathered, and the hub (which outlives each window) on an unmodified empty
// model at every start.
template <class Prompts = plat::ScriptedPrompts>
class ModelWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(temp / "config");
        std::filesystem::create_directories(temp / "prog");
        mirel::CreateProgramPopups();
        mirel::Application().ExceptionBox = [this](const QString& text) { errors << text; };
        armor = temp.copyFixture("mdl/armor.mdl");
        orvik::MDLEditor().NewModel();
    }
    void TearDown() override
    {
        window.reset();
        mirel::Application().ExceptionBox = nullptr;
        orvik::MDLEditor().SetPrompts(nullptr);
    }
    // The window as the program makes it, with no import-options question; not yet shown.
    mirel::TModelViewer& make(const QStringList& args)
    {
        window = std::make_unique<mirel::TModelViewer>();
        window->SetPrompts(&prompts);
        window->Arguments = args;
        window->ImpExpPage->SetAskImportOptions(false);
        return *window;
    }
    mirel::TModelViewer& start(const QStringList& args = {})
    {
        make(args).show();
        window->StartupTriggerTimer();
        return *window;
    }
    // As start(), at a size that shows every page whole, once the window is on the screen.
    mirel::TModelViewer& startShown(const QStringList& args)
    {
        make(args).resize(1200, 800);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->StartupTriggerTimer();
        return *window;
    }
    orvik::TMDLEditor& hub() { return orvik::MDLEditor(); }

    testsupport::TempDir temp;
    testsupport::ScopedEnv configEnv{"XDG_CONFIG_HOME", (temp / "config").string()};
    testsupport::ScopedEnv programEnv{"SUITE_PROGRAM_DIR", (temp / "prog").string()};
    Prompts prompts;
    QStringList errors;
    std::filesystem::path armor;
    std::unique_ptr<mirel::TModelViewer> window;
};
