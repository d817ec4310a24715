#pragma once
// Helpers of the viewer tests: the one hub with armor.mdl loaded through its own load,
// answers scripted, and the registry kept in a temporary folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <memory>

#include "orvik/hub/MDLEdit.h"
#include "platform/core/prompts.h"
#include "testsupport/testsupport.h"

namespace views_test {

class HubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orvik::TMDLEditor& hub = orvik::MDLEditor();
        hub.SetPrompts(&prompts);
        model = temp.copyFixture("mdl/armor.mdl");
        hub.ImportByFileName(model.string());
        hub.SetModified(false);
        hub.SetCurrentTool(0);
        hub.ShirtColor = 1;
        hub.PantsColor = 6;
        hub.Gamma = 0;
        hub.CurrentColor = 0;
    }
    void TearDown() override { orvik::MDLEditor().SetPrompts(nullptr); }

    orvik::TMDLEditor& hub() { return orvik::MDLEditor(); }
    orvik::TMDL& mdl() { return *orvik::MDLEditor().Model; }
    orvik::TMDLBitmap& skin() { return *orvik::MDLEditor().GetCurrentSkin(); }

    testsupport::TempDir temp;
    testsupport::ScopedEnv configEnv{"XDG_CONFIG_HOME", temp.path().string()};
    plat::ScriptedPrompts prompts;
    std::filesystem::path model;
};

} // namespace views_test
