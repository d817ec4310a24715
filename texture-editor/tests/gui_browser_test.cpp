// The browser window: opening libraries, the grid, and the entry commands.
#include <array>

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

#include <QScrollBar>
#include <QTest>

#include "texture-editor/core/LibWadFileUnit.h"
#include "texture-editor/tests/gui_support.h"
#include "texture-editor/tests/gui_wad.h"

using namespace dappen_gui_test;
using dappen_test::MakeMip;

namespace {

// Returns the text of the browser's SelectInfo label, which these tests read as the description of
// the focused entry; an empty string means the entry gives no description.
std::string Info(TFormBrowser* b)
{
    return b->SelectInfo->text().toStdString();
}

// Collects the Id of every entry info in the browser's list order, so a test can compare the whole
// directory or read the newest entry with back().
std::vector<std::string> Ids(TFormBrowser* b)
{
    std::vector<std::string> out;
    for (TLibFileEntryInfo* e : *b->EntryInfos)
        out.push_back(e->Id);
    return out;
}

// Puts a 4 x 4 flat on the test clipboard in the flat-size format with a null third field; the
// pixel at (x, y) is x + y, so values run from 0 at the top left to 6 at the bottom right.
void ClipFlatForBrowser(Session& s)
{
    s.clipboard.SetData({cfFlatSizeGraphic, FlatLmp(4, 4, [](int x, int y) { return x + y; }), nullptr});
}

} // namespace

TEST(DappenBrowser, OpensAWadWithOneCellPerEntry)
{
    Session s;
    const auto wad = s.dir.copyFixture("wad/cr8_czg.wad");
    // The directory is read straight from the fixture bytes, so the expected count, names and
    // sizes come from the file and not from the browser being checked.
    const auto entries = ReadWad(testsupport::readBytes(wad));
    TFormBrowser* b = s.Open(wad);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->Items->Count(), int(entries.size()));
    EXPECT_EQ(b->Count->text().toStdString(), std::to_string(entries.size()));
    EXPECT_EQ(b->windowTitle(), "cr8_czg.wad");
    EXPECT_TRUE(b->HasFileName);
    EXPECT_TRUE(b->DrawGrid1->isVisible());
    // The status bar reports "Build item" followed by the number of entries read.
    EXPECT_EQ(s.Status(), "Build item " + std::to_string(entries.size()));
    EXPECT_EQ(b->ModifiedPanel->text(), "");

    // The focused cell describes its texture by the size in the mip header.
    for (int i : {0, 5}) {
        // SelectIndex returns false when it refuses an index, as the last check of the placeholder
        // test shows; asserting here keeps the label from being read for a stale selection.
        ASSERT_TRUE(b->SelectIndex(i));
        plat::ByteReader r(entries[std::size_t(i)].data);
        // A mip header holds a 16-byte name first, so width and height are the little-endian
        // 32-bit values at offsets 16 and 20. For a 64 x 32 texture the label would read "MipMap
        // texture (64,32)".
        r.seek(16);
        const int w = r.i32le(), h = r.i32le();
        EXPECT_EQ(Info(b), "MipMap texture (" + std::to_string(w) + "," + std::to_string(h) + ")");
    }
    EXPECT_TRUE(b->EditCopy->isEnabled());
    EXPECT_TRUE(b->EditCut->isEnabled());
    EXPECT_TRUE(b->EditViewDetailed->isEnabled());
    EXPECT_TRUE(b->EditRename->isEnabled());
    EXPECT_TRUE(b->EditDelete->isEnabled());
    // FileSave stays disabled because nothing has changed since opening; the paste test shows it
    // turning on after the first edit.
    EXPECT_FALSE(b->FileSave->isEnabled());
    EXPECT_FALSE(b->EditImport->isVisible());
    // The frame shows the browser's tool bar and menus.
    EXPECT_TRUE(s.main->FormBrowserToolBar->isVisibleTo(s.main));
    // isVisibleTo(s.main) judges visibility relative to the frame, so the check holds even when
    // the frame is not on screen.
    EXPECT_FALSE(s.main->EditorFormToolBar->isVisibleTo(s.main));
    EXPECT_EQ(s.main->menuBar()->actions().at(1)->text(), " &Edit");
    EXPECT_TRUE(s.main->fb_sb_EditCopy->isEnabled());
    EXPECT_FALSE(s.main->fb_sb_FileSave->isEnabled());
}

TEST(DappenBrowser, CompiledLevelAllowsOnlyViewingAndReplacing)
{
    Session s;
    // The compiled level is copied under the name MAP.BSP; if opening fails, the streamed
    // LastMessage shows why.
    TFormBrowser* b = s.Open(s.dir.copyFixture("bsp/q1_cube.bsp", "MAP.BSP"));
    ASSERT_NE(b, nullptr) << s.LastMessage();
    ASSERT_GT(b->Items->Count(), 0);
    ASSERT_TRUE(b->SelectIndex(0));
    EXPECT_TRUE(b->EditViewDetailed->isEnabled());
    EXPECT_TRUE(b->EditCopy->isEnabled());
    EXPECT_TRUE(b->EditSaveAs->isEnabled());
    // Each action that would add, remove or rename an entry is disabled here; objectName
    // identifies any action that is not.
    for (QAction* a : {b->EditCut, b->EditPaste, b->EditNew, b->EditLoad, b->EditDelete, b->EditRename})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    // Besides the QActions, the browser's EnabledActions bit mask must also have bit 16 clear.
    EXPECT_FALSE(b->EnabledActions & (1u << 16));
    // Even with something to paste.
    s.clipboard.SetData({cfFlatSizeGraphic, FlatLmp(8, 8, [](int, int) { return 1; }), nullptr});
    // Actions are recomputed after the clipboard changes, so Paste is judged with pasteable data
    // present and still refused for a compiled level.
    b->UpdateActions();
    EXPECT_FALSE(b->EditPaste->isEnabled());
}

TEST(DappenBrowser, GridColumnsFollowTheEntryCountAndTheWidth)
{
    Session s;
    // Each case gives the number of entries, how many cells fit across, and the expected column
    // and row counts.
    struct Case {
        int entries, fit, cols, rows;
    };
    // In every case columns are the smaller of entries and cells that fit, and rows are entries
    // over columns rounded up. So 9 entries at 4 across give 4 x 3, 8 give 4 x 2, 5 with room for
    // 8 give 5 x 1.
    for (const Case c : {Case{5, 8, 5, 1}, Case{9, 4, 4, 3}, Case{8, 4, 4, 2}, Case{1, 3, 1, 1}}) {
        std::vector<WadEntry> e;
        for (int i = 0; i < c.entries; ++i)
            e.push_back({"t" + std::to_string(i), 'D', MakeMip("t" + std::to_string(i), 16, 16)});
        // Each case writes its own file of c.entries 16 x 16 mip textures, so every opening is a
        // fresh browser.
        const auto path = s.dir / ("grid" + std::to_string(c.entries) + ".wad");
        testsupport::writeBytes(path, BuildWad(e));
        TFormBrowser* b = s.Open(path);
        ASSERT_NE(b, nullptr);
        QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(b->parentWidget());
        // DefaultColWidth is one cell's width. The resize below aims at a client width of fit
        // cells plus half a cell: with a cell of 64 and fit 4 the target is 288, and 288 / 64
        // gives 4, leaving half a cell of slack either way.
        const int cell = b->DrawGrid1->DefaultColWidth;
        // Widen until exactly `fit` cells fit across.
        sub->resize(sub->width() + (c.fit * cell + cell / 2) - b->DrawGrid1->ClientWidth(), 400);
        // LayoutGrid recomputes columns and rows from the new client width; the assertion then
        // confirms the resize really produced fit whole cells before the counts are compared.
        b->LayoutGrid();
        ASSERT_EQ(b->DrawGrid1->ClientWidth() / cell, c.fit);
        EXPECT_EQ(b->DrawGrid1->ColCount, c.cols) << c.entries;
        EXPECT_EQ(b->DrawGrid1->RowCount, c.rows) << c.entries;
        // Each browser is closed before the next case so only one library is open at a time.
        b->CloseWindow();
    }
}

TEST(DappenBrowser, PaletteEntriesAreOfferedOneByOne)
{
    Session s;
    const auto path = s.dir / "pals.wad";
    // Two palette entries surround one mip texture; the RampPalette argument shows up as the third
    // field of entry 7, which tells the two palettes apart.
    testsupport::writeBytes(path, BuildWad({{"first", '@', RampPalette(10)},
                                            {"wall", 'D', MakeMip("wall", 16, 16)},
                                            {"second", '@', RampPalette(20)}}));
    // The question text is the same for each palette entry found, so the recorded messages are
    // compared as a list.
    const std::string question = "The file contains a palette item. Would you like to use this for the color "
                                 "information?";
    {
        // Answers are consumed in order: the first palette (ramp 10) is declined and the second
        // (ramp 20) accepted, which is why entry 7 below ends with 20.
        s.prompts.answers = {plat::PromptAnswer::No, plat::PromptAnswer::Yes};
        TFormBrowser* b = s.Open(path);
        EXPECT_EQ(s.Messages(), (std::vector<std::string>{question, question}));
        ASSERT_NE(b->Palette, nullptr);
        // Only the third field of entry 7 depends on the ramp; the index, 248 and 0 match the
        // first ramp's entry checked further down.
        EXPECT_EQ(b->Palette->Entries[7], (TPaletteEntry{7, 248, 20, 0}));
        // Every item draws with it.
        EXPECT_EQ(b->Items->Items(1)->HeldPalette(), b->Palette);
        b->CloseWindow();
    }
    s.prompts.asked.clear();
    // Answering Yes to the first palette takes it and raises no further question, so one message
    // is recorded and entry 7 carries 10.
    s.prompts.answers = {plat::PromptAnswer::Yes};
    TFormBrowser* b = s.Open(path);
    EXPECT_EQ(s.Messages().size(), 1u);
    EXPECT_EQ(b->Palette->Entries[7], (TPaletteEntry{7, 248, 10, 0}));
    b->CloseWindow();
    // Never, and always without asking.
    s.prompts.asked.clear();
    // UseWadPalette 0 keeps the main form's global palette and 1 takes the library's first
    // palette, both with no prompt at all.
    for (int use : {0, 1}) {
        BrowserProperties->UseWadPalette = use;
        b = s.Open(path);
        EXPECT_TRUE(s.prompts.asked.empty());
        EXPECT_EQ(b->Palette->Entries[7].peBlue, use == 0 ? s.main->GlobalPalette->Entries[7].peBlue : 10);
        b->CloseWindow();
    }
}

TEST(DappenBrowser, PastedItemsGetAFreeId)
{
    Session s;
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    ASSERT_TRUE(b->SelectIndex(1));
    // Index 1 of this fixture is "hint": the saved file below starts with "hint" once "skip" at
    // index 0 has been cut.
    b->EditCopyClick();
    EXPECT_EQ(s.Status(), "Copied item to the clipboard");
    EXPECT_TRUE(s.clipboard.HasFormat(cfMipMapGraphic));
    EXPECT_TRUE(b->EditPaste->isEnabled());
    // With "hint" still in the library, each paste of the copy is appended under the next free
    // Unnamed id.
    for (const char* expected : {"Unnamed", "Unnamed1", "Unnamed2"}) {
        b->EditPasteClick();
        EXPECT_EQ(Ids(b).back(), expected);
        EXPECT_EQ(s.Status(), "Pasted item from the clipboard");
    }
    EXPECT_EQ(b->ModifiedPanel->text(), "Modified");
    EXPECT_TRUE(b->FileSave->isEnabled());
    // A pasted mip texture whose stored name is free keeps it.
    b->SelectIndex(0);
    // Cutting "skip" removes it, so its stored name is free again and the following paste restores
    // the id "skip".
    b->EditCutClick();
    EXPECT_EQ(s.Status(), "Cutted item to the clipboard");
    const auto afterCut = Ids(b);
    EXPECT_EQ(std::count(afterCut.begin(), afterCut.end(), "skip"), 0);
    b->EditPasteClick();
    EXPECT_EQ(Ids(b).back(), "skip");

    // Saved, the archive holds the copies with the pixels of the original.
    b->FileSaveClick();
    // Saving clears the Modified mark and the status names the saved file.
    EXPECT_EQ(b->ModifiedPanel->text(), "");
    EXPECT_EQ(s.Status(), "Saved " + b->FileName);
    const auto saved = ReadWad(testsupport::readBytes(b->FileName));
    // Seven entries: four from the fixture, minus the cut one, plus three Unnamed copies and the
    // re-pasted "skip", in the order hint, hintskip, *waterskip, Unnamed, Unnamed1, Unnamed2,
    // skip.
    ASSERT_EQ(saved.size(), 7u);
    EXPECT_EQ(saved[0].name, "hint");
    EXPECT_EQ(saved[3].name, "Unnamed");
    EXPECT_EQ(saved[3].type, 'D');
    // Pixel data follows the 40-byte header: the copy equals the entry it was copied from.
    ASSERT_EQ(saved[3].data.size(), saved[0].data.size());
    // The comparison starts at byte 24, past the 16-byte name and the width and height, so it
    // covers the level offsets and every pixel but not the names, which differ ("Unnamed" against
    // "hint").
    EXPECT_TRUE(std::equal(saved[3].data.begin() + 24, saved[3].data.end(), saved[0].data.begin() + 24));
    EXPECT_EQ(saved[6].name, "skip");
}

TEST(DappenBrowser, PasteOfSomethingElseIsRefused)
{
    Session s;
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    // A palette-format item is not among the clipboard formats the browser can paste.
    s.clipboard.SetData({cfPaletteGraphic, RampPalette(1), nullptr});
    b->UpdateActions();
    EXPECT_FALSE(b->EditPaste->isEnabled());
    // Guarded catches the raised error so its message can be read; the library keeps its four
    // entries.
    Guarded([&] { b->EditPasteClick(); });
    EXPECT_EQ(s.LastMessage(), "TFormBrowser.PasteFromClipBoard error : can't handle Clipboardformat.");
    EXPECT_EQ(b->Items->Count(), 4);
}

TEST(DappenBrowser, PastedBitmapMatchesThePalette)
{
    Session s;
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    // A 3 x 2 bitmap whose pixels all hold global palette entry 200's exact colour, written in
    // TRGBQuad's blue, green, red order.
    TBitmap bmp(3, 2);
    const TPaletteEntry want = s.main->GlobalPalette->Entries[200];
    for (auto& px : bmp.Pixels())
        px = TRGBQuad{want.peBlue, want.peGreen, want.peRed, 0};
    s.clipboard.SetBitmap(bmp);
    b->UpdateActions();
    ASSERT_TRUE(b->EditPaste->isEnabled());
    b->EditPasteClick();
    // The pasted bitmap becomes a flat-size item appended after the four fixture entries, at index
    // 4.
    auto* flat = dynamic_cast<TFlatSizeGraphic*>(b->Items->Items(4));
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(Ids(b).back(), "Unnamed");
    ASSERT_TRUE(flat->Pixels);
    // Pixel 0's index maps back to the wanted colour; the index itself need not be 200 if another
    // entry shares that colour.
    EXPECT_EQ(flat->GetPalette()->Entries[(*flat->Pixels)[0]], want);
    EXPECT_FALSE(flat->DisplayBitmap) << "the pasted bitmap is dropped";
}

TEST(DappenBrowser, PasteFromALibraryWithItsOwnPaletteLeavesTheSharedPaletteAlone)
{
    Session s;
    const auto game = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    // The game palette file is 256 colours of three bytes each, red, green, blue, so 768 bytes.
    ASSERT_EQ(game.size(), 768u);
    auto gameColour = [&](int i) { return std::array<int, 3>{game[3 * i], game[3 * i + 1], game[3 * i + 2]}; };
    // True only when every one of the 256 entries equals the file's colour at the same index.
    auto sameAsGame = [&](const TMy256Palette& p) {
        for (int i = 0; i < 256; ++i)
            if (std::array<int, 3>{p.Entries[i].peRed, p.Entries[i].peGreen, p.Entries[i].peBlue} != gameColour(i))
                return false;
        return true;
    };
    // The session's global palette starts out as the game palette.
    ASSERT_TRUE(sameAsGame(*s.main->GlobalPalette));

    // A library whose own palette is a ramp, used for its colours.
    const auto rampPath = s.dir / "ramp.wad";
    // The wall texture is 16 x 16 filled with index 30, which the saved bytes are checked against
    // below.
    testsupport::writeBytes(rampPath, BuildWad({{"ramp", '@', RampPalette(10)}, {"wall", 'D', MakeMip("wall", 16, 16, 30)}}));
    // Yes accepts the library's own ramp palette for this browser.
    s.prompts.answers = {plat::PromptAnswer::Yes};
    TFormBrowser* ramp = s.Open(rampPath);
    ASSERT_EQ(ramp->Palette->Entries[7], (TPaletteEntry{7, 248, 10, 0}));
    ASSERT_TRUE(ramp->SelectIndex(1));
    ramp->EditCopyClick();

    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    // The fixture library has no palette entry and holds the global palette object itself.
    ASSERT_EQ(b->Palette, s.main->GlobalPalette);
    // "wall" is free in the target library, so the pasted texture keeps its name.
    b->EditPasteClick();
    EXPECT_EQ(Ids(b).back(), "wall");
    EXPECT_TRUE(sameAsGame(*s.main->GlobalPalette)) << "a paste changed the global palette";
    EXPECT_EQ(ramp->Palette->Entries[7], (TPaletteEntry{7, 248, 10, 0}));
    auto* pasted = dynamic_cast<TMipMapGraphic*>(b->Items->Items(b->Items->Count() - 1));
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->HeldPalette(), b->Palette);
    // The pasted texture and each of its levels are bound to the target's palette, not to the ramp
    // of the library it came from.
    for (int level = 0; level < MipLevels; ++level)
        EXPECT_EQ(pasted->GetLevel(level)->HeldPalette(), b->Palette) << level;

    // A picture brought in afterwards is matched to the game palette: a colour that appears once in
    // it is stored as its index.
    int red = -1;
    // Search for an index whose colour is strongly red and appears at no other index, so matching
    // the picture to the palette can only return that index.
    for (int i = 0; i < 256 && red < 0; ++i) {
        const auto c = gameColour(i);
        if (c[0] > 100 && c[1] < 40 && c[2] < 40 && [&] {
                for (int j = 0; j < 256; ++j)
                    if (j != i && gameColour(j) == c)
                        return false;
                return true;
            }())
            red = i;
    }
    ASSERT_GE(red, 0);
    TBitmap bmp(2, 2);
    for (auto& px : bmp.Pixels())
        px = TRGBQuad{std::uint8_t(gameColour(red)[2]), std::uint8_t(gameColour(red)[1]), std::uint8_t(gameColour(red)[0]), 0};
    s.clipboard.SetBitmap(bmp);
    b->EditPasteClick();
    b->FileSaveClick();
    const auto saved = ReadWad(testsupport::readBytes(b->FileName));
    // Six entries: the four from the fixture, the pasted wall and the pasted picture.
    ASSERT_EQ(saved.size(), 6u);
    EXPECT_EQ(saved[4].name, "wall");
    // The mip texture keeps its indices: 40-byte header, then level 0 of 16 x 16 bytes of 30.
    ASSERT_EQ(saved[4].data.size(), 40u + 256 + 64 + 16 + 4);
    // The size is the header plus four levels that halve each time, 16 x 16, 8 x 8, 4 x 4 and 2 x
    // 2 bytes. Byte 40 is the first level-0 pixel, still 30 and not remapped to the game palette.
    EXPECT_EQ(saved[4].data[40], 30);
    // The picture is stored as a 'B' entry: 8 header bytes, then the 2 x 2 pixels, each the unique
    // red's index.
    ASSERT_EQ(saved[5].type, 'B');
    ASSERT_EQ(saved[5].data.size(), 8u + 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(saved[5].data[8 + i], red);

    // A library opened later still gets the game palette.
    s.main->NewWadClick();
    // NewWadClick makes the new library the active browser, whose palette is compared with the
    // game's.
    ASSERT_NE(s.ActiveBrowser(), nullptr);
    EXPECT_TRUE(sameAsGame(*s.ActiveBrowser()->Palette));
}

TEST(DappenBrowser, EntryOpenInAnEditorCanNeitherBeDeletedNorRenamed)
{
    Session s;
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    // Index 2 is "hintskip"; its editor's title joins the file name and the entry id.
    ASSERT_TRUE(b->SelectIndex(2));
    b->EditViewDetailedClick();
    TfEditorForm* e = s.ActiveEditor();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), "hintskip.wad, hintskip");
    // Opening it again brings the same editor forward.
    s.main->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(b->parentWidget()));
    // With the browser active again, a second View Detailed on the same entry brings back the open
    // editor instead of creating another, so Editors still holds one.
    b->EditViewDetailedClick();
    EXPECT_EQ(s.ActiveEditor(), e);
    EXPECT_EQ(b->Editors.size(), 1);

    s.main->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(b->parentWidget()));
    // Reselecting refreshes the actions: delete and rename are off while an editor holds the
    // entry.
    b->SelectIndex(2);
    EXPECT_FALSE(b->EditDelete->isEnabled());
    EXPECT_FALSE(b->EditRename->isEnabled());
    // Cut still puts the entry on the clipboard but its removal is refused with a message, so the
    // library keeps four entries.
    b->EditCutClick();
    EXPECT_EQ(s.LastMessage(), "You cannot delete an entry that are open for editing. Please close first");
    EXPECT_EQ(s.Status(), "Cutted item to the clipboard");
    EXPECT_TRUE(s.clipboard.HasFormat(cfMipMapGraphic));
    EXPECT_EQ(b->Items->Count(), 4);
    b->EditSaveAsClick();
    EXPECT_EQ(s.LastMessage(), "You cannot save an entry that are open for editing. Please close first");

    // Once the editor is gone, the entry can go.
    e->CloseWindow();
    // Closing the editor takes it out of the browser's Editors list.
    EXPECT_TRUE(b->Editors.isEmpty());
    b->SelectIndex(2);
    EXPECT_TRUE(b->EditDelete->isEnabled());
    // Deleting the entry leaves nothing selected, which SelectedIndex reports as -1.
    b->EditDeleteClick();
    EXPECT_EQ(Ids(b), (std::vector<std::string>{"skip", "hint", "*waterskip"}));
    EXPECT_EQ(s.Status(), "Deleted item");
    EXPECT_EQ(b->SelectedIndex(), -1);
}

TEST(DappenBrowser, RenameKeepsEntryAndTextureNameTogether)
{
    Session s;
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    b->SelectIndex(1);
    // The rename prompt takes these inputs in turn: a name with a space, an empty name, and a name
    // already in use. A space comes back as an underscore.
    s.inputs = {std::string("stone wall"), std::string(""), std::string("skip")};
    b->EditRenameClick();
    EXPECT_EQ(Ids(b)[1], "stone_wall");
    // The entry id and the mip texture's own stored name change together.
    EXPECT_EQ(dynamic_cast<TMipMapGraphic*>(b->Items->Items(1))->GetName(), "stone_wall");
    b->SelectIndex(1);
    b->EditRenameClick();
    EXPECT_EQ(s.LastMessage(), "You must provide a name");
    // The third input, "skip", is an exact duplicate; Guarded catches the raised error.
    Guarded([&] { b->EditRenameClick(); });
    EXPECT_EQ(s.LastMessage(), "TFormBrowser.RenameGraphic error : Rename would cause duplicate names");
    // Renaming an id that is not in the library fails inside RenameGraphic.
    Guarded([&] { b->RenameGraphic("nothere", "x"); });
    EXPECT_EQ(s.LastMessage(), "TFormBrowser.RenameGraphic error : Could not find item to rename");
    // The library refuses a name that differs only in case; the box says why.
    b->SelectIndex(1);
    // "SKIP" gives a different message from the exact duplicate: the browser's prefix followed by
    // the library's exception text. The entry keeps its old name.
    s.inputs = {std::string("SKIP")};
    Guarded([&] { b->EditRenameClick(); });
    EXPECT_EQ(s.LastMessage().rfind("TFormBrowser.RenameGraphic error : \n\rAn exception occured", 0), 0u)
        << s.LastMessage();
    EXPECT_NE(s.LastMessage().find("File already contain an entry with id"), std::string::npos) << s.LastMessage();
    EXPECT_EQ(Ids(b)[1], "stone_wall");

    b->FileSaveClick();
    const auto saved = ReadWad(testsupport::readBytes(b->FileName));
    ASSERT_EQ(saved[1].name, "stone_wall");
    // The texture's own name field, the first 16 bytes of the mip texture.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(saved[1].data.data())), "stone_wall");
}

TEST(DappenBrowser, DroppingCopiesIntoAnotherBrowserOnly)
{
    Session s;
    TFormBrowser* a = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/cr8_a_excerpt.wad"));
    a->SelectIndex(0);
    // A browser refuses a drop from itself and accepts one from another browser.
    EXPECT_FALSE(a->AcceptsDropFrom(a));
    EXPECT_TRUE(b->AcceptsDropFrom(a));
    // The first drop of a's selected "skip" keeps its name; the second, with "skip" now taken,
    // comes in as Unnamed.
    b->DropFrom(*a);
    EXPECT_EQ(Ids(b).back(), "skip");
    EXPECT_EQ(s.Status(), "Item dropped");
    b->DropFrom(*a);
    EXPECT_EQ(Ids(b).back(), "Unnamed");
    // Dropping onto the source browser changes nothing: it keeps its four entries.
    a->DropFrom(*a);
    EXPECT_EQ(a->Items->Count(), 4);
}

TEST(DappenBrowser, CloseAsksToSaveAChangedLibrary)
{
    Session s;
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    // The file's bytes before any change, to show later that closing with No leaves the file
    // untouched.
    const auto before = testsupport::readBytes(b->FileName);
    b->SelectIndex(0);
    b->EditDeleteClick();
    // The QPointer becomes null once the browser is destroyed, so it tells whether a close went
    // through.
    QPointer<TFormBrowser> guard(b);
    // Cancel at the save question keeps the window open.
    s.prompts.answers = {plat::PromptAnswer::Cancel};
    b->CloseWindow();
    ASSERT_TRUE(guard);
    EXPECT_EQ(s.LastMessage(), "Save changes to hintskip.wad?");
    s.prompts.answers = {plat::PromptAnswer::No};
    // The file name is copied first because b is gone after a completed close.
    const std::string file = b->FileName;
    b->CloseWindow();
    // Deferred deletions run only when posted events are processed; sending them here completes
    // the close before guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
    EXPECT_EQ(testsupport::readBytes(file), before);
}

// Closing the program asks about every changed library before any window closes: Cancel in a
// later question keeps every browser open, and one answered No keeps its changes and its mark.
TEST(DappenBrowser, CancelInALaterLibraryQuestionKeepsEveryBrowserOpen)
{
    Session s;
    QPointer<TFormBrowser> changed1 = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    QPointer<TFormBrowser> unchanged = s.Open(s.dir.copyFixture("wad/fence.wad"));
    QPointer<TFormBrowser> changed2 = s.Open(s.dir.copyFixture("wad/cr8_a_excerpt.wad"));
    // Only the first and third libraries are changed, so exactly two save questions are expected.
    for (TFormBrowser* b : {changed1.data(), changed2.data()}) {
        b->SelectIndex(0);
        b->EditDeleteClick();
    }
    const size_t before = s.prompts.asked.size();
    // The first changed library is answered No and the second Cancel; close returns false, all
    // three sub-windows remain, and both changed libraries keep their Modified mark.
    s.prompts.answers = {plat::PromptAnswer::No, plat::PromptAnswer::Cancel};
    EXPECT_FALSE(s.main->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(s.prompts.asked.size(), before + 2);
    ASSERT_TRUE(changed1 && unchanged && changed2);
    EXPECT_EQ(s.main->MdiArea->subWindowList().size(), 3);
    EXPECT_TRUE(changed1->Modified && changed2->Modified);
}

TEST(DappenBrowser, NewWadSavesUnderAChosenName)
{
    Session s;
    // A new library opens as Unnamed.wad with no entries and no file name.
    s.main->NewWadClick();
    TFormBrowser* b = s.ActiveBrowser();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->windowTitle(), "Unnamed.wad");
    EXPECT_EQ(b->Count->text(), "0");
    // A new mip texture through the create dialog.
    s.modal.push_back([](QDialog& d) {
        // Queued modal handlers run in turn as dialogs open; this one fills the id, width and
        // height, presses OK and returns the dialog's result.
        auto& c = dynamic_cast<TFormCreateGraphicDialog&>(d);
        c.me_Id->setText("stone wall");
        c.me_Width->setText("64");
        c.me_Height->setText("32");
        c.OKBtnClick();
        return d.result();
    });
    // The dialog's "stone wall" becomes the id "stone_wall".
    b->EditNewClick();
    EXPECT_EQ(Ids(b), (std::vector<std::string>{"stone_wall"}));
    EXPECT_EQ(s.Status(), "Created a new MipMap texture");
    // Save asks for a name; a wrong extension is refused.
    s.files = {s.File(s.dir / "new.bsp"), s.File(s.dir / "new")};
    // File requests are answered from s.files in order: the first, ending in .bsp, is refused and
    // the library stays without a file name.
    b->FileSaveClick();
    EXPECT_EQ(s.LastMessage(), "You must use the standard extensions!");
    EXPECT_FALSE(b->HasFileName);
    // The second answer has no extension and is saved as new.wad.
    b->FileSaveClick();
    EXPECT_EQ(s.fileRequests.back().Title, "Save wad file as");
    EXPECT_EQ(b->FileName, (s.dir / "new.wad").string());
    EXPECT_EQ(b->windowTitle(), "new.wad");
    const auto saved = ReadWad(testsupport::readBytes(s.dir / "new.wad"));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].name, "stone_wall");
    plat::ByteReader r(saved[0].data);
    r.seek(16);
    EXPECT_EQ(r.i32le(), 64);
    EXPECT_EQ(r.i32le(), 32);
}

TEST(DappenBrowser, DamagedAndForeignFilesGiveMessagesAndNoWindow)
{
    Session s;
    // Each file is damaged or of a kind the editor refuses; each must raise an error prompt and
    // open no sub-window.
    for (const char* f : {"wad/bad_magic.wad", "wad/directory_out_of_bounds.wad", "wad/wad3_hl.wad",
                          "bsp/hl_v30.bsp", "pak/idpak.pak"}) {
        s.prompts.asked.clear();
        s.files = {s.File(s.dir.copyFixture(f))};
        Guarded([&] { s.main->FileOpenClick(); });
        EXPECT_EQ(s.main->MdiArea->subWindowList().size(), 0) << f;
        ASSERT_FALSE(s.prompts.asked.empty()) << f;
        EXPECT_EQ(s.prompts.asked.back().icon, plat::PromptIcon::Error) << f;
    }
    // The last file, the pak, ends with the unknown extension message.
    EXPECT_EQ(s.LastMessage(), "TMainForm.FileOpen error : unknown file extension.");
}

TEST(DappenBrowser, UnreadableAndUnknownEntriesShowAsPlaceholders)
{
    Session s;
    const auto path = s.dir / "odd.wad";
    // A 'D' entry of 5 bytes is too short for a mip header, type 'X' is unknown, and a proper 8 x
    // 8 mip texture follows.
    testsupport::writeBytes(path, BuildWad({{"cut", 'D', {1, 2, 3, 4, 5}},
                                            {"strange", 'X', {9, 9}},
                                            {"fine", 'D', MakeMip("fine", 8, 8)}}));
    TFormBrowser* b = s.Open(path);
    ASSERT_EQ(b->Items->Count(), 3);
    EXPECT_EQ(b->Items->Items(0)->ClassName(), "TBrokenGraphic");
    EXPECT_EQ(b->Items->Items(1)->ClassName(), "TUnknownGraphic");
    EXPECT_EQ(b->Items->Items(2)->ClassName(), "TMipMapGraphic");
    // Placeholders are made silently: no prompt is raised while opening.
    EXPECT_TRUE(s.prompts.asked.empty()) << s.LastMessage();
    // For both placeholders the info is empty, copying is off, and View Detailed opens no editor.
    for (int i : {0, 1}) {
        b->SelectIndex(i);
        EXPECT_EQ(Info(b), "");
        EXPECT_FALSE(b->EditCopy->isEnabled());
        b->EditViewDetailedClick();
        EXPECT_TRUE(b->Editors.isEmpty());
    }
    // A placeholder never goes into a library.
    Guarded([&] { b->AddEntry(std::make_unique<TUnknownGraphic>(), "x"); });
    EXPECT_EQ(s.LastMessage(), "TFormBrowser.AddEntry error : Can't add entry of type TUnknownGraphic");
    EXPECT_EQ(b->Items->Count(), 3);
    // Selecting past the last entry is refused.
    EXPECT_FALSE(b->SelectIndex(3));
}

TEST(DappenBrowser, PaletteLoadedAsEntryIsOfferedAndStoredRaw)
{
    Session s;
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/hintskip.wad"));
    // An empty file is written first; the block below then overwrites it with the text palette.
    testsupport::writeBytes(s.dir / "colours.asc", {});
    {
        // A text palette, written by the format: header, version, count, then "r g b" lines.
        std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
        // Colour i is (i, 255 - i, 66), so entry 5 has red 5, green 250 and blue 66, which appears
        // below as {5, 250, 66, 0}.
        for (int i = 0; i < 256; ++i)
            text += std::to_string(i) + " " + std::to_string(255 - i) + " 66\r\n";
        testsupport::writeText(s.dir / "colours.asc", text);
    }
    s.files = {s.File(s.dir / "colours.asc", 7)};
    // Yes accepts the loaded palette's colours for the library.
    s.prompts.answers = {plat::PromptAnswer::Yes};
    b->EditLoadClick();
    EXPECT_EQ(s.LastMessage(), "Do you wish to use the color information in this palette");
    // The new entry's id is the file name without its extension.
    EXPECT_EQ(Ids(b).back(), "colours");
    EXPECT_EQ(b->Palette->Entries[5], (TPaletteEntry{5, 250, 66, 0}));
    EXPECT_EQ(b->Items->Items(0)->HeldPalette(), b->Palette);
    b->SelectIndex(4);
    EXPECT_TRUE(b->EditCopy->isEnabled());
    // A palette entry can be copied but not opened in an editor.
    EXPECT_FALSE(b->EditViewDetailed->isEnabled());
    b->FileSaveClick();
    const auto saved = ReadWad(testsupport::readBytes(b->FileName));
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(saved[4].type, '@');
    // It is saved raw as an '@' entry of 256 x 3 bytes; byte 3 * 5 + 1 is entry 5's green, 250.
    ASSERT_EQ(saved[4].data.size(), 768u);
    EXPECT_EQ(saved[4].data[3 * 5 + 1], 250);
}

TEST(DappenBrowser, LibraryWithoutDirectoryIsRefused)
{
    // A library that offers only the entry stream capability and no directory.
    struct NoDirectory : TLibFile {
        TLibFileCapabilities Capabilities() const override { return {lcEntryStream}; }
    };
    Session s;
    auto* b = new TFormBrowser;
    QPointer<TFormBrowser> guard(b);
    s.main->AddChild(b);
    // SetLibFile shows the message, and the browser is deleted once deferred deletions run.
    b->SetLibFile(std::make_unique<NoDirectory>());
    EXPECT_EQ(s.LastMessage(), "The supplied library file does not contain directory information\n\rThis is "
                               "required for Dappen to browse the contents");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
}

TEST(DappenBrowser, ANewLibraryIsNotLostWhenItsSaveIsCancelledAtClose)
{
    Session s;
    s.main->NewWadClick();
    TFormBrowser* b = s.ActiveBrowser();
    // The paste puts the new library into the Modified state.
    ClipFlatForBrowser(s);
    b->EditPasteClick();
    ASSERT_TRUE(b->Modified);
    QPointer<TFormBrowser> guard(b);
    // Yes asks to save, but s.files holds no answer, so the file dialog is cancelled; the browser
    // stays and keeps its changes.
    s.prompts.answers = {plat::PromptAnswer::Yes};
    b->CloseWindow(); // the file dialog is cancelled
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(guard);
    EXPECT_TRUE(b->Modified);
    s.prompts.answers = {plat::PromptAnswer::Yes};
    // This time a file is chosen, so the save completes, the window closes and kept.wad holds the
    // one pasted entry.
    s.files = {s.File(s.dir / "kept.wad")};
    b->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
    EXPECT_EQ(ReadWad(testsupport::readBytes(s.dir / "kept.wad")).size(), 1u);
}

TEST(DappenBrowser, MouseAndKeysOnTheGrid)
{
    Session s;
    TFormBrowser* b = s.Open(s.dir.copyFixture("wad/cr8_czg.wad"));
    // A 600 x 500 window gives room for at least two columns.
    qobject_cast<QMdiSubWindow*>(b->parentWidget())->resize(600, 500);
    b->LayoutGrid();
    TDrawGrid* g = b->DrawGrid1;
    ASSERT_GE(g->ColCount, 2);
    // A click picks the cell under the mouse.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 1).center());
    // CellRect takes column then row: cell (1, 1) is the second cell of the second row, index
    // ColCount + 1.
    EXPECT_EQ(b->SelectedIndex(), g->ColCount + 1);
    // The selected entry's id matches the file's directory at that same index.
    EXPECT_EQ(b->SelectedInfo()->Id, ReadWad(testsupport::readBytes(b->FileName))[std::size_t(g->ColCount + 1)].name);
    // Arrows move the focus; Enter opens the focused entry.
    QTest::keyClick(g, Qt::Key_Left);
    // Left then Up from index ColCount + 1 land on index 0.
    QTest::keyClick(g, Qt::Key_Up);
    EXPECT_EQ(b->SelectedIndex(), 0);
    // Return opens an editor on the focused entry 0.
    QTest::keyClick(g, Qt::Key_Return);
    ASSERT_NE(s.ActiveEditor(), nullptr);
    EXPECT_EQ(s.ActiveEditor()->Id, b->EntryInfos->Items(0)->Id);
    // A double click on another cell opens that one too.
    s.main->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(b->parentWidget()));
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 0).center());
    // Cell (1, 0), the second of the first row, is double-clicked: index 1 is selected, a second
    // editor opens, and bit 10 of the action mask is set.
    EXPECT_EQ(b->SelectedIndex(), 1);
    EXPECT_TRUE(b->EnabledActions & (1u << 10));
    EXPECT_EQ(b->Editors.size(), 2);
    EXPECT_EQ(s.ActiveEditor()->Id, b->EntryInfos->Items(1)->Id);
    // A click past the last entry keeps the focus where it was.
    const int rows = b->DrawGrid1->RowCount, cols = b->DrawGrid1->ColCount;
    // Only checked when the last row is partly empty: after scrolling to the bottom, the last
    // row's final cell holds no entry, so clicking it keeps index 1 selected.
    if (rows * cols > b->Items->Count()) {
        s.main->MdiArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(b->parentWidget()));
        b->SelectIndex(1);
        g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(cols - 1, rows - 1).center());
        EXPECT_EQ(b->SelectedIndex(), 1);
    }
}

TEST(DappenBrowser, EachEntryTypeGetsItsItem)
{
    Session s;
    const auto path = s.dir / "kinds.wad";
    // One entry per type letter: 'E' a raw block of 256 bytes with no stored size, 'B' an 8 x 4
    // flat, 'D' a mip texture, '@' a palette, and 'Q' an unknown type.
    testsupport::writeBytes(path, BuildWad({{"conchars", 'E', std::vector<std::uint8_t>(32 * 8, 4)},
                                            {"face", 'B', FlatLmp(8, 4, [](int, int) { return 3; })},
                                            {"wall", 'D', MakeMip("wall", 16, 16)},
                                            {"colours", '@', RampPalette(1)},
                                            {"odd", 'Q', {1, 2, 3}}}));
    // With palette use off no palette question is asked, so the only modal is the size dialog.
    BrowserProperties->UseWadPalette = 0;
    // The console picture's size is asked for: the user gives 32 x 8.
    s.modal.push_back([](QDialog& d) {
        // The handler expects the size-guess dialog and rejects any other; answering 32 x 8
        // accounts for all 256 bytes.
        auto* guess = qobject_cast<TfGuessSizeOfGraphic*>(&d);
        EXPECT_NE(guess, nullptr);
        if (!guess)
            return int(QDialog::Rejected);
        guess->SetCWidth(32);
        guess->SetCHeight(8);
        return int(QDialog::Accepted);
    });
    TFormBrowser* b = s.Open(path);
    ASSERT_EQ(b->Items->Count(), 5);
    // An empty queue shows the handler was used while opening.
    EXPECT_TRUE(s.modal.empty()) << "the size is asked for the console picture";
    const char* classes[] = {"TFlatGraphic", "TFlatSizeGraphic", "TMipMapGraphic", "TPaletteGraphic", "TUnknownGraphic"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(b->Items->Items(i)->ClassName(), classes[i]) << i;
    EXPECT_EQ(b->Items->Items(0)->GetWidth(), 32);
    EXPECT_EQ(b->Items->Items(0)->GetHeight(), 8);
    // Only level 0 is visible in the grid; levels 1 to 3 are hidden.
    auto* mip = dynamic_cast<TMipMapGraphic*>(b->Items->Items(2));
    ASSERT_NE(mip, nullptr);
    // The grid shows a texture's full-size picture only.
    for (int level = 0; level < 4; ++level)
        EXPECT_EQ(mip->GetLevelVisible(level), level == 0) << level;
}
