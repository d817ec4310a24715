// The entity template export and the link items of the Help menu.
#include <QAction>
#include <QMenu>

#include "mirel/prog/views/EntityExport.h"
#include "mirel/prog/views/LinkMenu.h"
#include "mirel/prog/views/tests/views_support.h"

using namespace orvik;

namespace {

using EntityExportTest = views_test::HubTest;

// ProposedEntityFileName keeps everything before the last dot and appends ".QET", so "my.big.mdo"
// keeps "my.big". A name with no dot keeps its whole last component, and both backslash and slash
// paths give only that component.
TEST(EntityExport, ProposedNameKeepsEverythingBeforeTheLastDot)
{
    struct Case { const char* last; const char* proposed; };
    for (const Case c : {Case{"C:\\models\\soldier.mdl", "soldier.QET"}, Case{"C:\\models\\my.big.mdo", "my.big.QET"},
                         Case{"/home/u/models/noext", "noext.QET"}})
        EXPECT_EQ(mirel::ProposedEntityFileName(c.last), c.proposed) << c.last;
}

// The box shows half-to-even rounding: -16.5 gives -16, 15.5 gives 16 and 16.5 gives 16, while
// -16.4 gives -16 and 32.49 gives 32. Every line ends in CR LF.
TEST_F(EntityExportTest, SevenLinesWithTheBoxRoundedHalfToEven)
{
    // Only ModelMin and ModelMax feed the Bound lines, so setting them on the fixture's frame list
    // fixes the expected text.
    TMDLFrameList& frames = *mdl().Frames;
    frames.ModelMin = TVector4{-16.4f, -16.5f, -24.0f, 0};
    frames.ModelMax = TVector4{16.5f, 15.5f, 32.49f, 0};
    EXPECT_EQ(mirel::EntityTemplateText("C:\\models\\soldier.mdl", frames),
              "[soldier]\r\nDescription=soldier\r\nBoundMin=-16 -16 -24\r\nBoundMax=16 16 32\r\n"
              "Attributes=2\r\nAttr0=origin\r\nAttr1=angle\r\n");
    // Unlike the proposed file name, the section and description stop at the first dot. The 20
    // characters are "[my]" (4), CR LF (2), "Description=" (12) and "my" (2).
    EXPECT_EQ(mirel::EntityTemplateText("C:\\models\\my.big.mdo", frames).substr(0, 20), "[my]\r\nDescription=my");
}

// HubTest supplies prompts, model and temp. ExportEntityTemplate returns false when the chooser is
// cancelled and true once the file is written.
TEST_F(EntityExportTest, ExportAsksForTheFileAndWritesTheModelsBox)
{
    // Cancel writes nothing.
    const auto target = temp.path() / "armor.QET";
    // A nullopt answer stands for the user cancelling the file chooser.
    prompts.files = {std::nullopt};
    EXPECT_FALSE(mirel::ExportEntityTemplate(prompts, model.string(), temp.path().string()));
    EXPECT_FALSE(std::filesystem::exists(target));

    // The target already holds "old", yet the text read back starts with the header, so the export
    // replaces the file rather than appending to it.
    testsupport::writeText(target, "old");
    prompts.files = {target.string()};
    ASSERT_TRUE(mirel::ExportEntityTemplate(prompts, model.string(), temp.path().string()));
    // There are two captions because both the cancelled call and this one opened the chooser.
    ASSERT_EQ(prompts.chooserCaptions.size(), 2u);
    EXPECT_EQ(prompts.chooserCaptions.back(), "Save Entity File");
    const std::string text = testsupport::readText(target);
    // armor.mdl: origin (-12.5, -20.5, 0) and scale from its header; the box lies inside
    // origin .. origin + 255 * scale.
    EXPECT_EQ(text.substr(0, 26), "[armor]\r\nDescription=armor");
    // The bounds depend on the model's header, so they are parsed and range-checked rather than
    // compared exactly.
    int minX = 0, minY = 0, minZ = 0, maxX = 0, maxY = 0, maxZ = 0;
    const auto at = text.find("BoundMin=");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(std::sscanf(text.c_str() + at, "BoundMin=%d %d %d\r\nBoundMax=%d %d %d", &minX, &minY, &minZ, &maxX,
                          &maxY, &maxZ),
              6);
    EXPECT_GE(minX, -13);
    EXPECT_GE(minY, -21);
    EXPECT_GE(minZ, 0);
    // For X, 255 * 0.0977 is 24.91, and -12.5 + 24.91 gives 12.41, truncated to 12; the extra 1
    // allows for rounding. For Y, -20.5 + 40.88 gives 20.38, so the limit is 21.
    EXPECT_LE(maxX, int(-12.5 + 255 * 0.0977) + 1);
    EXPECT_LE(maxY, int(-20.5 + 255 * 0.1603) + 1);
    EXPECT_LT(minX, maxX);
    EXPECT_NE(text.find("Attr1=angle\r\n"), std::string::npos);
}

class LinkMenuTest : public ::testing::Test {
protected:
    // The trailing slash lets expected paths be built as dir() + "docs/…", the form
    // ResolveLinkTarget returns.
    std::string dir() { return temp.path().string() + "/"; }
    // The menu is flattened to captions, with "-" for each separator, so a whole layout is
    // compared in one assertion.
    std::vector<std::string> captions(QMenu& menu)
    {
        std::vector<std::string> out;
        for (QAction* a : menu.actions())
            out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return out;
    }
    testsupport::TempDir temp;
};

// Each "caption|target" line becomes an item, and a line without a bar is skipped. A section with
// no items adds neither items nor a separator. The link items go in before the menu's existing
// actions, and each status tip holds the target.
TEST_F(LinkMenuTest, SectionsInFileOrderEachFollowedByASeparator)
{
    std::filesystem::create_directories(temp.path() / "help" / "en");
    // Because "v1.0" has a dot in its name, hidden.htm inside it is never found and its target
    // stays as written.
    std::filesystem::create_directories(temp.path() / "help" / "v1.0");
    testsupport::writeText(temp.path() / "help" / "en" / "manual.htm", "x");
    testsupport::writeText(temp.path() / "help" / "v1.0" / "hidden.htm", "x");
    testsupport::writeText(temp.path() / "internet.ini",
                           "[A]\r\nl1=Home|HTTP://Example.org/Mirel\r\nl2=Manual|file://manual.htm\r\n"
                           "[Empty]\r\n[B]\r\nx=no bar here\r\nl1=Hidden|file://hidden.htm\r\n");
    QMenu help;
    help.addAction("Rendering Performance");
    mirel::BuildLinkMenu(&help, dir());
    EXPECT_EQ(captions(help),
              (std::vector<std::string>{"Home", "Manual", "-", "Hidden", "-", "Rendering Performance"}));
    const auto acts = help.actions();
    EXPECT_EQ(acts[0]->statusTip(), "HTTP://Example.org/Mirel");
    EXPECT_EQ(acts[1]->statusTip().toStdString(), "file://" + dir() + "help/en/manual.htm");
    // A folder with a dot in its name is not searched.
    EXPECT_EQ(acts[3]->statusTip(), "file://hidden.htm");
}

// With no internet.ini in the folder, the menu gets nothing.
TEST_F(LinkMenuTest, PlainTargetsAreFoundUnderTheProgramFolderAndAMissingFileAddsNothing)
{
    QMenu help;
    mirel::BuildLinkMenu(&help, dir());
    EXPECT_TRUE(help.actions().isEmpty());

    std::filesystem::create_directories(temp.path() / "docs");
    testsupport::writeText(temp.path() / "docs" / "readme.txt", "x");
    // A bare name is found in a subfolder of the program folder, and a backslash path comes back
    // with forward slashes. A missing file or a URL is returned unchanged.
    EXPECT_EQ(mirel::ResolveLinkTarget(dir(), "readme.txt"), dir() + "docs/readme.txt");
    EXPECT_EQ(mirel::ResolveLinkTarget(dir(), "docs\\readme.txt"), dir() + "docs/readme.txt");
    EXPECT_EQ(mirel::ResolveLinkTarget(dir(), "missing.txt"), "missing.txt");
    EXPECT_EQ(mirel::ResolveLinkTarget(dir(), "http://x/readme.txt"), "http://x/readme.txt");
}

} // namespace
