#include "level-editor-mdi/gui/prefs.h"

#include "platform/core/prompts.h"
#include "testsupport/testsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

using namespace vantor1;
namespace fs = std::filesystem;

namespace {

struct FakeFrame : TPrefHost {
    TPrefValues values;
    int applied = 0;
    bool colorsChanged = false, wadsChanged = false;
    TPrefValues PrefValues() const override { return values; }
    // The gated fields are updated from v first and set aside, then every field is copied from v
    // and the set-aside three are put back. Colours, wadFiles and bigSize therefore change only
    // when their flag is true, and every other field always does.
    void ApplyPreferences(const TPrefValues& v, bool c, bool w) override
    {
        ++applied;
        colorsChanged = c;
        wadsChanged = w;
        if (c)
            values.colors = v.colors;
        if (w) {
            values.wadFiles = v.wadFiles;
            values.bigSize = v.bigSize;
        }
        TColors colors = values.colors;
        auto wads = values.wadFiles;
        bool big = values.bigSize;
        values = v;
        values.colors = colors;
        values.wadFiles = wads;
        values.bigSize = big;
    }
};

struct PrefsTest : ::testing::Test {
    testsupport::TempDir dir;
    FakeFrame frame;
    plat::ScriptedPrompts prompts;
    std::unique_ptr<TfPreferences> prefs;

    // The game program is created on disk so Ok starts enabled.
    void SetUp() override
    {
        fs::create_directories(dir / "Quake");
        testsupport::writeText(dir / "Quake" / "Quake.exe", "program");
        frame.values.quakeLocation = (dir / "Quake" / "Quake.exe").string();
        frame.values.wadFiles = {(dir / "a.wad").string()};
        // These offsets are shown truncated toward zero, so -2.7 and 3.9 appear as "-2" and "3".
        frame.values.pasteX = -2.7;
        frame.values.pasteY = 3.9;
        frame.values.pasteZ = 0;
        frame.values.labels = 2;
        frame.values.gridSize = 64;
        // cbBig is shown inverted: bigSize true leaves the box unchecked.
        frame.values.bigSize = true;
        prefs = std::make_unique<TfPreferences>(frame, prompts);
        prefs->FormActivate();
    }
    void ok() { QTest::mouseClick(prefs->cbOk, Qt::LeftButton); }
};

} // namespace

TEST_F(PrefsTest, ShowsTheFramesValues)
{
    EXPECT_EQ(prefs->pcPref->currentWidget(), prefs->tsColors);
    ASSERT_EQ(prefs->lbFileNames->count(), 1);
    EXPECT_FALSE(prefs->cbBig->isChecked());
    ASSERT_EQ(prefs->lbElt->count(), 12);
    EXPECT_EQ(prefs->lbElt->item(8)->text(), "Unselected Negative Brush");
    // Element names are padded to 25 characters in the list.
    EXPECT_EQ(prefs->lbElt->item(0)->text(), QString("MapBackground").leftJustified(25));
    EXPECT_EQ(prefs->tbpox->text(), "-2");
    EXPECT_EQ(prefs->tbpoy->text(), "3");
    EXPECT_TRUE(prefs->rbLab2->isChecked());
    // The slider position and grid size seen in these tests fit size = 2 to the power (position +
    // 1): 5 gives 64 and 10 gives 2048.
    EXPECT_EQ(prefs->tbGridSize->value(), 5);
    EXPECT_EQ(prefs->lbGridSize->text(), "grid size: 64");
    EXPECT_TRUE(prefs->cbOk->isEnabled());
    EXPECT_FALSE(prefs->ColorsChanged());
    EXPECT_FALSE(prefs->WadsChanged());
}

TEST_F(PrefsTest, OkAppliesTypedValuesAndCreatesTheMapsFolder)
{
    prefs->tbpox->setText("12");
    // Text that is not a number is taken as 0.
    prefs->tbpoy->setText("x");
    prefs->rbLab0->setChecked(true);
    prefs->tbCMD->setText("+skill 2");
    prefs->cbGridSnap->setChecked(true);
    prefs->tbGridSize->setValue(10);
    EXPECT_EQ(prefs->lbGridSize->text(), "grid size: 2048");
    ok();
    ASSERT_EQ(frame.applied, 1);
    EXPECT_FALSE(frame.colorsChanged);
    EXPECT_FALSE(frame.wadsChanged);
    EXPECT_EQ(frame.values.pasteX, 12);
    EXPECT_EQ(frame.values.pasteY, 0);
    EXPECT_EQ(frame.values.labels, 0);
    EXPECT_EQ(frame.values.quakeCmdLine, "+skill 2");
    EXPECT_TRUE(frame.values.snap);
    EXPECT_EQ(frame.values.gridSize, 2048);
    // Named as the engines look for it.
    EXPECT_TRUE(fs::is_directory(dir / "Quake" / "id1" / "maps"));
    // The maps folder is made as lowercase "id1/maps" beside the game program, with no upper-case
    // "ID1" folder.
    EXPECT_FALSE(fs::exists(dir / "Quake" / "ID1"));
    EXPECT_EQ(prefs->result(), QDialog::Accepted);
}

// Each case starts on the colours page, so a refusal can be seen switching to the paste page. A
// refused value applies nothing, asks once with a message naming the z offset, puts the kept
// offset back in the field and leaves the dialog unaccepted. 9000 is refused and -8192 is taken.
TEST_F(PrefsTest, OkRefusesAPasteOffsetBeyondTheWorldAndNamesIt)
{
    struct Case {
        const char* text;
        const char* refusal;
    } cases[] = {
        {"99999999999", "paste offset z must be"}, // it gave 0 before
        {"9000", "paste offset z must be"},
        {"-8192", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        prompts.asked.clear();
        prefs->pcPref->setCurrentWidget(prefs->tsColors);
        prefs->tbpoz->setText(c.text);
        const int applied = frame.applied;
        ok();
        if (*c.refusal) {
            EXPECT_EQ(frame.applied, applied) << "nothing is taken";
            ASSERT_EQ(prompts.asked.size(), 1u);
            EXPECT_EQ(prompts.asked[0].text.rfind(c.refusal, 0), 0u) << prompts.asked[0].text;
            EXPECT_EQ(prefs->tbpoz->text(), "0") << "the field shows the offset kept";
            EXPECT_EQ(prefs->pcPref->currentWidget(), prefs->tsPaste);
            EXPECT_NE(prefs->result(), QDialog::Accepted);
        } else {
            EXPECT_EQ(frame.applied, applied + 1);
            EXPECT_EQ(frame.values.pasteZ, -8192);
        }
    }
}

// Ok stays enabled only while the typed path names an existing program, and an empty field
// disables it.
TEST_F(PrefsTest, OkDisabledWhileTheGameProgramIsMissing)
{
    prefs->tbEXE->setText((dir / "Quake" / "nothere.exe").string().c_str());
    EXPECT_FALSE(prefs->cbOk->isEnabled());
    // The path is found without regard to case and with "\" as separator.
    std::string typed = (dir / "QUAKE" / "QUAKE.EXE").string();
    prefs->tbEXE->setText(QString::fromStdString(typed));
    EXPECT_TRUE(prefs->cbOk->isEnabled());
    std::replace(typed.begin(), typed.end(), '/', '\\');
    prefs->tbEXE->setText(QString::fromStdString(typed));
    EXPECT_TRUE(prefs->cbOk->isEnabled());
    prefs->tbEXE->setText("");
    EXPECT_FALSE(prefs->cbOk->isEnabled());
}

// Four clicks use up the four scripted files. The second path differs from the first only in case
// and is dropped without a question. VantorMain.wad is refused with a message, and the final
// nullopt stands for a cancelled chooser that adds nothing.
TEST_F(PrefsTest, AddingArchives)
{
    const std::string mixed = (dir / "Textures" / "Base.WAD").string();
    prompts.files = {mixed, (dir / "textures" / "base.wad").string(), (dir / "VantorMain.wad").string(), std::nullopt};
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(prefs->cbAdd, Qt::LeftButton);
    ASSERT_EQ(prefs->lbFileNames->count(), 2);
    EXPECT_EQ(prefs->lbFileNames->item(1)->text().toStdString(), mixed);
    EXPECT_EQ(prefs->lbFileNames->currentRow(), 1);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "vantormain.wad is the temporary work file used by Vantor\r for level building. "
                                     "It cannot be used as a texture source");
    EXPECT_TRUE(prefs->WadsChanged());
    ok();
    EXPECT_TRUE(frame.wadsChanged);
    ASSERT_EQ(frame.values.wadFiles.size(), 2u);
    EXPECT_EQ(frame.values.wadFiles[1], mixed);
}

TEST_F(PrefsTest, DeletingAnArchiveAsksFirst)
{
    prompts.files = {(dir / "b.wad").string(), (dir / "c.wad").string()};
    QTest::mouseClick(prefs->cbAdd, Qt::LeftButton);
    QTest::mouseClick(prefs->cbAdd, Qt::LeftButton);
    // Re-activating reloads the list from the frame, dropping the two additions.
    prefs->FormActivate();  // a new showing forgets the unconfirmed additions
    EXPECT_EQ(prefs->lbFileNames->count(), 1);
    prefs->lbFileNames->setCurrentRow(0);
    // No keeps the entry and leaves WadsChanged false, and Yes removes it and sets WadsChanged.
    prompts.answers = {plat::PromptAnswer::No, plat::PromptAnswer::Yes};
    QTest::mouseClick(prefs->cbDel, Qt::LeftButton);
    EXPECT_EQ(prefs->lbFileNames->count(), 1);
    EXPECT_FALSE(prefs->WadsChanged());
    QTest::mouseClick(prefs->cbDel, Qt::LeftButton);
    EXPECT_EQ(prefs->lbFileNames->count(), 0);
    EXPECT_TRUE(prefs->WadsChanged());
    EXPECT_EQ(prompts.asked.back().text, "Delete file from list?");
}

// Toggling the picture size alone raises the archive flag so bigSize passes FakeFrame's gate,
// while the archive list stays as it was.
TEST_F(PrefsTest, SmallDisplayToggleAloneSwitchesThePictureSize)
{
    QTest::mouseClick(prefs->cbBig, Qt::LeftButton);
    EXPECT_TRUE(prefs->cbBig->isChecked());
    ok();
    EXPECT_TRUE(frame.wadsChanged);
    EXPECT_FALSE(frame.values.bigSize);
    EXPECT_EQ(frame.values.wadFiles.size(), 1u);
}

TEST_F(PrefsTest, ColoursChangeOnlyOnOk)
{
    frame.values.colors[ciSizingBox] = 0x123456;
    prefs->FormActivate();
    // Element 5 is the sizing box, whose colour was just set in the frame.
    EXPECT_EQ(prefs->ElementColor(5), 0x123456u);
    QTest::mouseClick(prefs->cbDefault, Qt::LeftButton);
    // Default changes the dialog's copy only: Cancel then applies nothing, and the frame keeps
    // 0x123456.
    EXPECT_EQ(prefs->ElementColor(5), 0xFFFF00u);
    QTest::mouseClick(prefs->cbCancel, Qt::LeftButton);
    EXPECT_EQ(frame.applied, 0);
    EXPECT_EQ(frame.values.colors[ciSizingBox], 0x123456u);

    prefs->FormActivate();
    // ChooseColor is replaced so no colour dialog opens, and the double click takes 0x0000FF for
    // the current element only.
    prefs->ChooseColor = [](std::uint32_t) { return std::optional<std::uint32_t>(0x0000FF); };
    prefs->lbElt->setCurrentRow(10);  // "SelectedPlane"
    prefs->lbEltDblClick();
    EXPECT_TRUE(prefs->ColorsChanged());
    ok();
    EXPECT_TRUE(frame.colorsChanged);
    EXPECT_EQ(frame.values.colors[ciSelectedPlane], 0x0000FFu);
    EXPECT_EQ(frame.values.colors[ciSizingBox], 0x123456u);
}

TEST_F(PrefsTest, GridOptionsOpenOnTheGridPageAndThePageIsKept)
{
    // A zero-delay reject ends the modal loop as soon as Execute starts it.
    QTimer::singleShot(0, prefs.get(), [this] { prefs->reject(); });
    prefs->Execute(true);
    EXPECT_EQ(prefs->pcPref->currentWidget(), prefs->tsGrid);
    QTimer::singleShot(0, prefs.get(), [this] { prefs->reject(); });
    // Without the grid option, Execute keeps the page shown last.
    prefs->Execute(false);
    EXPECT_EQ(prefs->pcPref->currentWidget(), prefs->tsGrid);
    EXPECT_EQ(frame.applied, 0);
}

TEST_F(PrefsTest, PasteClearAndGameProgramChoice)
{
    // Clear zeroes the x and y offsets, both of which were nonzero from the fixture.
    QTest::mouseClick(prefs->cbpoClear, Qt::LeftButton);
    EXPECT_EQ(prefs->tbpox->text(), "0");
    EXPECT_EQ(prefs->tbpoy->text(), "0");
    const std::string chosen = (dir / "Quake" / "Quake.exe").string();
    prompts.files = {chosen};
    prefs->tbEXE->setText("");
    // Where opens a chooser with its own caption, puts the chosen path in the field, and enables
    // Ok because the file exists.
    QTest::mouseClick(prefs->cbWhere, Qt::LeftButton);
    EXPECT_EQ(prefs->tbEXE->text().toStdString(), chosen);
    EXPECT_EQ(prompts.chooserCaptions.back(), "Please Locate QUAKE.EXE...");
    EXPECT_TRUE(prefs->cbOk->isEnabled());
}
