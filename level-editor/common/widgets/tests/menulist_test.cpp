/*
 * Drives TMenuList against a real profile file and a QMenu. The cases cover loading [Recent Files]
 * up to the first missing key, captions of the form "&N  name", case-insensitive moves to the top,
 * and the limit of shown and stored items to NumItems. They also check that entries are stored at
 * destruction only when the file exists, and how a click reports and reorders an entry. The
 * helpers read the menu and the file back independently of the list.
 */
#include "level-editor/common/widgets/menulist.h"

#include "testsupport/testsupport.h"

#include "platform/core/profile.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vantor;

namespace {

// Captions exactly as the menu shows them, accelerator prefix and doubled "&" included.
std::vector<std::string> captions(QMenu& menu)
{
    std::vector<std::string> r;
    for (QAction* a : menu.actions())
        r.push_back(a->text().toStdString());
    return r;
}

// Reads File0, File1, … back until the first empty value, with at most 20 keys. The default ""
// therefore marks a missing key, so a gap ends the list here just as Load is expected to stop.
std::vector<std::string> stored(const std::filesystem::path& ini)
{
    plat::ProfileFile f(ini);
    std::vector<std::string> r;
    for (int i = 0; i < 20; ++i) {
        std::string v = f.readString("Recent Files", "File" + std::to_string(i), "");
        if (v.empty())
            break;
        r.push_back(v);
    }
    return r;
}

} // namespace

TEST(MenuList, LoadsUntilTheFirstMissingKeyAndNumbersTheItems)
{
    testsupport::TempDir dir;
    auto ini = dir / "VANTOR.INI";
    // File2 is missing, so File3 must never be loaded.
    testsupport::writeText(ini, "[setup]\r\nGrid=1\r\n[Recent Files]\r\nFile0=/maps/one.vantor\r\n"
                                "File1=/maps/two.vantor\r\nFile3=/maps/lost.vantor\r\n");
    QMenu menu;
    TMenuList list;
    // Set before the file, so the first load already works with eight items.
    list.SetNumItems(8);
    list.SetParentMenu(&menu);
    EXPECT_EQ(list.Entries().Count(), 0); // no file yet
    // Setting the file with a menu already set loads at once.
    list.SetIniFile(ini.string());
    EXPECT_EQ(captions(menu), (std::vector<std::string>{"&0  /maps/one.vantor", "&1  /maps/two.vantor"}));
}

TEST(MenuList, AddingAKnownNameInAnotherCaseMovesItToTheTopAsWrittenNow)
{
    QMenu menu;
    TMenuList list;
    list.SetParentMenu(&menu);
    // Each Add goes on top. After three adds the order is c, B, a. The fourth matches "B" ignoring
    // case, removes it and puts its new spelling first, giving b, c, a.
    list.Add("/maps/a.vantor");
    list.Add("/maps/B.vantor");
    list.Add("/maps/c.vantor");
    list.Add("/MAPS/b.Vantor");
    ASSERT_EQ(list.Entries().Count(), 3);
    EXPECT_EQ(list.Entries()[0], "/MAPS/b.Vantor");
    EXPECT_EQ(list.Entries()[1], "/maps/c.vantor");
    EXPECT_EQ(list.Entries()[2], "/maps/a.vantor");
    EXPECT_EQ(list.Entries().CaseIndexOf("/maps/C.VANTOR"), 1);
    EXPECT_EQ(list.Entries().CaseIndexOf("/maps/d.vantor"), -1);
}

TEST(MenuList, NineFilesShowAndStoreEightAndTheOldestIsGoneNextTime)
{
    testsupport::TempDir dir;
    auto ini = dir / "VANTOR.INI";
    testsupport::writeText(ini, "[setup]\r\nGrid=1\r\n");
    {
        QMenu menu;
        TMenuList list;
        list.SetNumItems(8);
        list.SetIniFile(ini.string());
        list.SetParentMenu(&menu);
        // The file has no [Recent Files] section yet, so the list starts empty. Nine adds leave m9
        // on top and m1 at the bottom.
        for (int i = 1; i <= 9; ++i)
            list.Add("/maps/m" + std::to_string(i) + ".vantor");
        EXPECT_EQ(list.Entries().Count(), 9); // the list itself is not cut
        EXPECT_EQ(menu.actions().size(), 8);
        EXPECT_EQ(menu.actions().front()->text().toStdString(), "&0  /maps/m9.vantor");
    } // stored at destruction
    std::vector<std::string> s = stored(ini);
    ASSERT_EQ(s.size(), 8u);
    EXPECT_EQ(s.front(), "/maps/m9.vantor");
    EXPECT_EQ(s.back(), "/maps/m2.vantor");
    // Other settings of the file are kept.
    EXPECT_EQ(plat::ProfileFile(ini).readString("setup", "Grid", ""), "1");

    QMenu menu;
    TMenuList next;
    next.SetNumItems(8);
    next.SetParentMenu(&menu);
    // A fresh list reads back what the first one stored. That is eight names, m9 down to m2, so m1
    // is no longer known.
    next.SetIniFile(ini.string());
    EXPECT_EQ(next.Entries().Count(), 8);
    EXPECT_EQ(next.Entries().CaseIndexOf("/maps/m1.vantor"), -1);
}

TEST(MenuList, ClickingAnItemMovesItToTheTopAndReportsTheName)
{
    QMenu menu;
    TMenuList list;
    list.SetParentMenu(&menu);
    list.SetAutoAdd(true);
    // A deleted file stays listed; blanks and "&" in a name survive the click.
    list.Add("/maps/gone.vantor");
    list.Add(" /maps/R&D level.vantor ");
    list.Add("/maps/last.vantor");
    std::vector<std::string> clicked;
    list.OnItemClick = [&](TMenuList*, const std::string& name) { clicked.push_back(name); };

    menu.actions().at(2)->trigger(); // gone.vantor
    QApplication::processEvents();
    EXPECT_EQ(clicked, (std::vector<std::string>{"/maps/gone.vantor"}));
    EXPECT_EQ(list.Entries()[0], "/maps/gone.vantor");
    EXPECT_EQ(menu.actions().size(), 3);
    // After gone moves up, the order is gone, last, R&D. The leading blank of the name adds a
    // third space after "&2", and the name's "&" is doubled so it shows literally.
    EXPECT_EQ(menu.actions().at(2)->text().toStdString(), "&2   /maps/R&&D level.vantor ");

    menu.actions().at(2)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(clicked.back(), " /maps/R&D level.vantor ");

    // Without AutoAdd the order stays.
    list.SetAutoAdd(false);
    menu.actions().at(2)->trigger();
    EXPECT_EQ(list.Entries()[0], " /maps/R&D level.vantor ");
}

// On a first start the profile file does not exist when the list is given it, so nothing is
// loaded. Storing then depends on whether the file exists by the time the list is destroyed.
TEST(MenuList, FirstStartLoadsNothingAndStoresOnceTheFileExists)
{
    testsupport::TempDir dir;
    auto ini = dir / "VANTOR.INI";
    {
        QMenu menu;
        TMenuList list;
        list.SetIniFile(ini.string());
        list.SetParentMenu(&menu);
        EXPECT_EQ(list.Entries().Count(), 0);
        list.Add("/maps/first.vantor");
        // The main window writes its settings before the list goes.
        plat::ProfileFile(ini).writeString("setup", "LastGame", "0");
    }
    EXPECT_EQ(stored(ini), (std::vector<std::string>{"/maps/first.vantor"}));

    // Without the file, nothing is created.
    auto none = dir / "none.ini";
    {
        QMenu menu;
        TMenuList list;
        list.SetIniFile(none.string());
        list.SetParentMenu(&menu);
        list.Add("/maps/x.vantor");
    }
    EXPECT_FALSE(std::filesystem::exists(none));
}
