// The main window with the dialogs installed: its commands reach them, the game of the
// settings file is loaded, the integrity tab lists findings and the property panels hold fields.
#include "level-editor/gui/sketa.h"

#include "level-editor/common/vcore/textures.h"

#include "platform/core/prompts.h"
#include "testsupport/testsupport.h"

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace vantor;

TEST(DialogsInWindow, CommandsGameIntegrityAndPanels)
{
    testsupport::TempDir dir;
    qputenv("SUITE_PROGRAM_DIR", QByteArray::fromStdString(dir.path().string()));
    testsupport::writeText(dir / "VANTOR.INI",
                           "[setup]\r\nRunOnce=1\r\nLastGame=0\r\n"
                           "[game0]\r\nname=Quake\r\npalette=" +
                               testsupport::fixture("palette/palette.lmp").string() +
                               "\r\nwadfile0=" + testsupport::fixture("wad/cr8_czg.wad").string() + "\r\n");
    testsupport::writeText(dir / "vantormain.wad", "old work archive");
    plat::ScriptedPrompts prompts;
    {
        TSketa w(dir / "VANTOR.INI", prompts);
        w.show();
        w.SketaShow("");
        QApplication::processEvents();

        EXPECT_TRUE(w.mGameSetupClick && w.mBuildClick && w.Preferences1Click && w.IntegrityGoClick &&
                    w.SelectGame && w.OnFillProperties);
        EXPECT_EQ(w.currentGame, 0);
        EXPECT_GT(w.TextureList().TextureCount(), 0);
        EXPECT_FALSE(std::filesystem::exists(dir / "vantormain.wad")) << "a game change deletes the work archive";

        auto* go = w.tsInteg->findChild<QPushButton*>();
        auto* list = w.tsInteg->findChild<QListWidget*>("lbInteg");
        ASSERT_TRUE(go && list);
        go->click();
        ASSERT_GT(list->count(), 0);
        bool exitLine = false;
        for (int i = 0; i < list->count(); ++i)
            exitLine |= list->item(i)->text() == "no \"trigger_changelevel\" entity found (exits map)";
        EXPECT_TRUE(exitLine);

        EXPECT_NE(w.brPropPanel->findChild<QLineEdit*>("tbsx"), nullptr);
        EXPECT_NE(w.enPropPanel->findChild<QListWidget*>("lbAttributes"), nullptr);
        w.Map().SetModified(false);
    }
    qunsetenv("SUITE_PROGRAM_DIR");
}
