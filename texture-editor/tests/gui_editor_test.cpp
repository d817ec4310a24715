// The editor window: zoom, tiling, paste and load with the placing dialogs, resample, update.
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include "texture-editor/core/MipMapGraphicUnit.h"
#include "texture-editor/tests/gui_support.h"
#include "texture-editor/tests/gui_wad.h"

using namespace dappen_gui_test;

namespace {

// A mip texture whose main level holds f(x, y); the smaller levels are 0.
template <class F>
std::vector<std::uint8_t> MipBytes(const std::string& name, int w, int h, F f)
{
    // Writes a 40-byte header: a 16-byte name, width, height and four level offsets. For 16 x 16
    // the offsets are 40, 296, 360 and 376. After the header come the main level's pixels row by
    // row, then zeros for the three smaller levels.
    plat::ByteWriter b;
    b.fixedString(name, 16);
    b.i32le(w);
    b.i32le(h);
    std::int32_t off = 40;
    for (int i = 0; i < 4; ++i) {
        b.i32le(off);
        off += (w >> i) * (h >> i);
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.u8(std::uint8_t(f(x, y)));
    for (int i = 1; i < 4; ++i)
        b.zeros(std::size_t((w >> i) * (h >> i)));
    return b.take();
}

std::uint8_t Pattern(int x, int y)
{
    // Neighbouring pixels get different indices, so a pixel read from the wrong place shows up.
    // For example, (5, 3) gives 35 + 39 = 74.
    return std::uint8_t((x * 7 + y * 13) % 251);
}

// Puts a sized flat picture of w x h on the clipboard.
void ClipFlat(Session& s, int w, int h)
{
    TFlatSizeGraphic flat;
    TMemoryStream st(FlatLmp(w, h, Pattern));
    flat.LoadFromStream(st);
    // The sized flat's clipboard form is what the editors' Paste reads back.
    s.clipboard.SetData(flat.SaveToClipboardFormat());
}

struct Opened {
    TFormBrowser* browser;
    TfEditorForm* editor;
};

// Writes the entries as ed.wad, opens it, selects the entry at index and opens its detailed view.
// The editor that view makes is the session's active one.
Opened OpenEditor(Session& s, const std::vector<WadEntry>& entries, int index = 0)
{
    const auto path = s.dir / "ed.wad";
    testsupport::writeBytes(path, BuildWad(entries));
    TFormBrowser* b = s.Open(path);
    EXPECT_TRUE(b->SelectIndex(index));
    b->EditViewDetailedClick();
    return {b, s.ActiveEditor()};
}

} // namespace

TEST(DappenEditor, ZoomStepsAndLimits)
{
    Session s;
    auto [b, e] = OpenEditor(s, {{"wall", 'D', MipBytes("wall", 16, 16, Pattern)}});
    ASSERT_NE(e, nullptr);
    // ZoomItems is indexed by zoom minus 1, so zoom 2 checks item 1 and zoom 5 checks item 4.
    EXPECT_EQ(e->Zoom, 2);
    EXPECT_EQ(e->ZoomLevel->text(), "2");
    EXPECT_TRUE(e->ZoomItems[1]->isChecked());
    EXPECT_EQ(e->MipWidth->text(), "16");
    EXPECT_EQ(e->TypeModified->text(), "MipMap texture");
    // Zoom 8 is the top step: zoom-in turns off both in the editor and on the main frame's tool
    // bar.
    e->SetZoom(8);
    EXPECT_FALSE(e->ViewZoomIn->isEnabled());
    EXPECT_FALSE(s.main->ef_sb_ViewZoomIn->isEnabled());
    EXPECT_TRUE(e->ViewZoomOut->isEnabled());
    e->SetZoom(1);
    EXPECT_FALSE(e->ViewZoomOut->isEnabled());
    EXPECT_TRUE(e->ViewZoomIn->isEnabled());
    // 9 is out of range. Guarded absorbs the error, whose message box is checked next, and the
    // zoom stays at 1.
    Guarded([&] { e->SetZoom(9); });
    EXPECT_EQ(s.LastMessage(), "Illegal Zoom Rate chosen.");
    EXPECT_EQ(e->Zoom, 1);

    const QSize atOne = e->PaintBox->size();
    QApplication::setActiveWindow(s.main);
    e->ScrollBox1->setFocus();
    // Ctrl with a digit key picks that zoom directly.
    QTest::keyClick(e->ScrollBox1, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(e->Zoom, 5);
    EXPECT_TRUE(e->ZoomItems[4]->isChecked());
    EXPECT_EQ(e->ZoomItems[4]->text(), "&500%");
    // The paint box grows linearly with zoom, so 5 gives five times the size at 1.
    EXPECT_EQ(e->PaintBox->size(), atOne * 5);
    // Tiled: 3 x 3 of the main level.
    e->ViewTiled->trigger();
    // Tiled shows 3 x 3 copies of the 16 x 16 main level at zoom 5: 3 * 16 * 5 = 240. Picking a
    // single level is disabled meanwhile.
    EXPECT_EQ(e->PaintBox->size(), QSize(240, 240));
    EXPECT_FALSE(e->ViewOne->isEnabled());
    // The frame's button toggles it back.
    s.main->ef_sb_ViewTiled->click();
    EXPECT_FALSE(e->ViewTiled->isChecked());
    EXPECT_EQ(e->PaintBox->size(), atOne * 5);
    EXPECT_TRUE(e->ViewOne->isEnabled());
    // The frame's zoom-out button steps 5 down to 4.
    s.main->ef_sb_ViewZoomOut->click();
    EXPECT_EQ(e->Zoom, 4);
    // The frame's editor tool bar follows.
    EXPECT_TRUE(s.main->EditorFormToolBar->isVisibleTo(s.main));
    EXPECT_FALSE(s.main->FormBrowserToolBar->isVisibleTo(s.main));
}

TEST(DappenEditor, ConsolePictureOpensReadOnly)
{
    Session s;
    // 16384 bytes of type 'E' open as a 128 x 128 console picture, as MipWidth confirms.
    std::vector<std::uint8_t> pixels(16384, 5);
    auto [b, e] = OpenEditor(s, {{"conchars", 'E', pixels}});
    ASSERT_NE(e, nullptr);
    EXPECT_NE(std::find(s.modalTitles.begin(), s.modalTitles.end(), "Console picture found"), s.modalTitles.end());
    EXPECT_TRUE(e->ReadOnly);
    EXPECT_EQ(e->MipWidth->text(), "128");
    EXPECT_EQ(e->TypeModified->text(), "Console graphic - Read only");
    ClipFlat(s, 8, 8);
    // Recomputes the paste state after the clipboard changed. Even with a flat available, a
    // read-only editor keeps every changing action off and only copying on.
    e->UpdatePasteAction();
    for (QAction* a : {e->EditPaste, e->EditLoad, e->EditUpdate, e->EditResample})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    EXPECT_TRUE(e->CopyGraphic->isEnabled());
    // Giving a read-only editor a new graphic is an error that the message box reports.
    Guarded([&] { e->SetMyGraphic(std::make_unique<TFlatGraphic>()); });
    EXPECT_EQ(s.LastMessage(), "TfEditorForm.SetMyGraphic called with assigned graphic and ReadOnly State");
}

TEST(DappenEditor, FlatPastedIntoAMipTextureOffersTheMatchingLevel)
{
    Session s;
    auto [b, e] = OpenEditor(s, {{"big", 'D', MipBytes("big", 128, 128, Pattern)}});
    ASSERT_NE(e, nullptr);
    // 64 x 64 matches level 1 of the 128 x 128 texture, so "paste into" is offered for that level.
    ClipFlat(s, 64, 64);
    e->UpdatePasteAction();
    EXPECT_TRUE(e->EditPaste->isEnabled());
    s.modal.push_back([](QDialog& d) {
        auto& p = dynamic_cast<TFormPasteFlatIntoMipMap&>(d);
        EXPECT_EQ(p.rb_PasteInto->text(), "Paste into submip2");
        EXPECT_TRUE(p.rb_PasteInto->isEnabled());
        p.rb_PasteInto->click();
        EXPECT_EQ(p.Action, 2);
        return int(QDialog::Accepted);
    });
    e->EditPasteClick();
    auto* mip = dynamic_cast<TMipMapGraphic*>(e->MyGraphic.get());
    ASSERT_NE(mip, nullptr);
    ASSERT_TRUE(mip->GetLevel(1)->Pixels);
    const auto& px = *mip->GetLevel(1)->Pixels;
    ASSERT_EQ(px.size(), 64u * 64u);
    // The flat's pixels are copied unchanged into level 1, so its (5, 3) is at 64 * 3 + 5.
    EXPECT_EQ(px[64 * 3 + 5], Pattern(5, 3));
    EXPECT_EQ(e->TypeModified->text(), "MipMap texture - Modified");
    EXPECT_TRUE(e->EditUpdate->isEnabled());

    // A size no level has: nothing to paste into; cancelling changes nothing.
    ClipFlat(s, 48, 48);
    s.modal.push_back([](QDialog& d) {
        auto& p = dynamic_cast<TFormPasteFlatIntoMipMap&>(d);
        EXPECT_EQ(p.rb_PasteInto->text(), "Paste into submip");
        EXPECT_FALSE(p.rb_PasteInto->isEnabled());
        return int(QDialog::Rejected);
    });
    e->EditPasteClick();
    // A rejected dialog leaves the same texture object in the editor.
    EXPECT_EQ(e->MyGraphic.get(), mip);

    // Update stores the texture in the library; saving writes it.
    e->EditUpdateClick();
    EXPECT_FALSE(e->Modified);
    EXPECT_EQ(b->ModifiedPanel->text(), "Modified");
    b->FileSaveClick();
    const auto saved = ReadWad(testsupport::readBytes(b->FileName));
    plat::ByteReader r(saved[0].data);
    // Offset 28 is past the name, width, height and first offset, so it reads level 1's offset.
    r.seek(28);
    const std::int32_t level1 = r.i32le();
    EXPECT_EQ(saved[0].data.at(std::size_t(level1) + 64 * 3 + 5), Pattern(5, 3));
    // 40 + 128 * 3 + 5 is (5, 3) of level 0, which the paste into level 1 must not touch.
    EXPECT_EQ(saved[0].data.at(40 + 128 * 3 + 5), Pattern(5, 3)) << "level 0 kept";
}

TEST(DappenEditor, FlatBecomesALevelOfANewMipTexture)
{
    Session s;
    auto [b, e] = OpenEditor(s, {{"small", 'D', MipBytes("small", 16, 16, Pattern)}});
    ASSERT_NE(e, nullptr);
    // 24 x 40 fits no level of the 16 x 16 texture, so a new texture is built around the flat.
    ClipFlat(s, 24, 40);
    s.modal.push_back([](QDialog& d) {
        auto& p = dynamic_cast<TFormPasteFlatIntoMipMap&>(d);
        EXPECT_TRUE(p.rb_CreateMipMap->isEnabled());
        p.rb_CreateMipMap->click();
        EXPECT_TRUE(p.gb_SelectSubmips->isVisibleTo(&p));
        EXPECT_FALSE(p.rb_submip[0]->isEnabled());
        for (int i = 1; i < 4; ++i)
            EXPECT_TRUE(p.rb_submip[std::size_t(i)]->isEnabled()) << i;
        EXPECT_TRUE(p.rb_submip[1]->isChecked());
        // rb_submip[1] is checked by default and gives Level 2. The new main level is then twice
        // the flat: 48 x 80.
        EXPECT_EQ(p.Level, 2);
        EXPECT_EQ(p.Action, 3);
        return int(QDialog::Accepted);
    });
    e->EditPasteClick();
    auto* mip = dynamic_cast<TMipMapGraphic*>(e->MyGraphic.get());
    ASSERT_NE(mip, nullptr);
    EXPECT_EQ(mip->Width, 48);
    EXPECT_EQ(mip->Height, 80);
    ASSERT_TRUE(mip->GetLevel(1)->Pixels);
    // The flat's (3, 7) is at 24 * 7 + 3 in level 1.
    EXPECT_EQ((*mip->GetLevel(1)->Pixels)[24 * 7 + 3], Pattern(3, 7));
    // The level is stored without a size header: the saved texture has exactly its pixels.
    TMemoryStream st;
    mip->SaveToStream(st);
    plat::ByteReader r(st.Data());
    r.seek(28);
    // Levels 1 and 2 lie 24 * 40 = 960 bytes apart, so level 1 holds only the flat's pixels and no
    // header.
    const std::int32_t l1 = r.i32le(), l2 = r.i32le();
    EXPECT_EQ(l2 - l1, 24 * 40);
    EXPECT_EQ(st.Data().at(std::size_t(l1)), Pattern(0, 0));
}

TEST(DappenEditor, MipTexturePastedIntoAFlatPicture)
{
    Session s;
    // An 8 x 8 flat of index 3 in a 'B' entry receives a 32 x 16 texture pasted as a new flat from
    // its level 0.
    auto [b, e] = OpenEditor(s, {{"face", 'B', FlatLmp(8, 8, [](int, int) { return 3; })}});
    ASSERT_NE(e, nullptr);
    TMipMapGraphic mip;
    TMemoryStream st(MipBytes("m", 32, 16, Pattern));
    mip.LoadFromStream(st);
    mip.SetPalette(s.main->GlobalPalette);
    s.clipboard.SetData(mip.SaveToClipboardFormat());
    s.modal.push_back([](QDialog& d) {
        auto& p = dynamic_cast<TFormMipMapIntoFlat&>(d);
        p.rb_CreateFlat->click();
        for (auto* r : p.rb_submip)
            EXPECT_TRUE(r->isEnabled());
        p.rb_submip[0]->click();
        return int(QDialog::Accepted);
    });
    e->EditPasteClick();
    auto* flat = dynamic_cast<TFlatSizeGraphic*>(e->MyGraphic.get());
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->Width, 32);
    EXPECT_EQ(flat->Height, 16);
    ASSERT_TRUE(flat->Pixels);
    // Matched back through the palette: the same colour as the texture's pixel.
    TMy256Palette* pal = s.main->GlobalPalette;
    // The flat's (9, 5) at 32 * 5 + 9 must have the same colour as the texture's index there.
    EXPECT_EQ(pal->Entries[(*flat->Pixels)[32 * 5 + 9]], pal->Entries[Pattern(9, 5)]);
}

TEST(DappenEditor, ResampleRebuildsTheSubLevels)
{
    Session s;
    auto [b, e] = OpenEditor(s, {{"wall", 'D', MipBytes("wall", 16, 16, Pattern)}});
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->EditResample->isEnabled());
    EXPECT_TRUE(s.main->ef_sb_EditResample->isVisibleTo(s.main));
    // Rejecting the resample dialog leaves the editor unmodified.
    s.modal.push_back([](QDialog&) { return int(QDialog::Rejected); });
    e->EditResampleClick();
    EXPECT_FALSE(e->Modified);
    s.modal.push_back([](QDialog& d) {
        auto& r = dynamic_cast<Tfrm_ResampleMenu&>(d);
        EXPECT_EQ(r.SampleMode(), 1);
        // The dialog starts at mode 1. Button 0 picks mode 0, which the comment below calls
        // RESIZE.
        r.rg_SampleMode->button(0)->click();
        return int(QDialog::Accepted);
    });
    e->EditResampleClick();
    EXPECT_TRUE(e->Modified);
    auto* mip = dynamic_cast<TMipMapGraphic*>(e->MyGraphic.get());
    TMy256Palette* pal = s.main->GlobalPalette;
    // RESIZE keeps hard edges: each level-1 pixel is the level-0 pixel at twice its position.
    const auto& l1 = *mip->GetLevel(1)->Pixels;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pal->Entries[l1[std::size_t(y * 8 + x)]], pal->Entries[Pattern(2 * x, 2 * y)]) << x << "," << y;
    // The choice stays for the next time.
    EXPECT_EQ(s.resample->SampleMode(), 0);
}

TEST(DappenEditor, ClosingWithoutUpdatingLeavesTheLibraryAlone)
{
    Session s;
    auto [b, e] = OpenEditor(s, {{"wall", 'D', MipBytes("wall", 16, 16, Pattern)}});
    ASSERT_NE(e, nullptr);
    // Keeps the stored bytes so the closing path can be shown to leave them alone.
    const Bytes before = b->LibFile->GetEntryStream("wall")->Data();
    ClipFlat(s, 16, 16);
    s.modal.push_back([](QDialog&) { return int(QDialog::Accepted); }); // replace
    e->EditPasteClick();
    ASSERT_TRUE(e->Modified);
    EXPECT_EQ(e->MyGraphic->ClassName(), "TFlatSizeGraphic");
    // QPointer goes null once the editor is deleted, so the test can tell whether closing
    // happened.
    QPointer<TfEditorForm> guard(e);
    // Cancel at the update prompt keeps the window open.
    s.prompts.answers = {plat::PromptAnswer::Cancel};
    e->CloseWindow();
    EXPECT_TRUE(guard);
    EXPECT_EQ(s.LastMessage(), "Update changes to 'wall' in ed.wad?");
    s.prompts.answers = {plat::PromptAnswer::No};
    e->CloseWindow();
    // The editor is deleted later through a posted event; flushing those events is what lets the
    // guard go null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard);
    EXPECT_TRUE(b->Editors.isEmpty());
    // Answering No discards the paste: the entry's bytes and the browser's modified state are as
    // before.
    EXPECT_EQ(b->LibFile->GetEntryStream("wall")->Data(), before);
    EXPECT_EQ(b->ModifiedPanel->text(), "");
}

TEST(DappenEditor, LoadingAMipTextureReplacesWithoutAsking)
{
    Session s;
    auto [b, e] = OpenEditor(s, {{"wall", 'D', MipBytes("wall", 16, 16, Pattern)}});
    ASSERT_NE(e, nullptr);
    const auto file = s.dir / "other.mip";
    testsupport::writeBytes(file, MipBytes("other", 32, 8, [](int x, int) { return x; }));
    s.modalTitles.clear();
    s.files = {s.File(file)};
    e->EditLoadClick();
    // A texture loaded over a texture replaces it with no placing dialog at all.
    EXPECT_TRUE(s.modalTitles.empty());
    EXPECT_EQ(e->MyGraphic->Width, 32);
    EXPECT_EQ(e->MyGraphic->Height, 8);
    EXPECT_EQ(s.Status(), "Graphic loaded from file");
    EXPECT_EQ(e->TypeModified->text(), "MipMap texture - Modified");
    // A palette does not replace a picture.
    testsupport::writeBytes(s.dir / "p.lmp", RampPalette(3));
    s.files = {s.File(s.dir / "p.lmp", 6)};
    // Loading a palette into a picture editor fails and keeps the 32-wide texture.
    Guarded([&] { e->EditLoadClick(); });
    EXPECT_EQ(e->MyGraphic->Width, 32);
}

TEST(DappenEditor, CopyAsBitmapGivesTheShownLevel)
{
    Session s;
    auto [b, e] = OpenEditor(s, {{"wall", 'D', MipBytes("wall", 16, 8, Pattern)}});
    ASSERT_NE(e, nullptr);
    e->CopyBitmapClick();
    EXPECT_EQ(s.Status(), "Item copied to clipboard as bitmap");
    auto bmp = s.clipboard.GetBitmap();
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->Width(), 16);
    EXPECT_EQ(bmp->Height(), 8);
    const TPaletteEntry c = s.main->GlobalPalette->Entries[Pattern(3, 2)];
    // TRGBQuad holds blue, green, red, then a reserved byte, so the entry's channels are given in
    // that order.
    EXPECT_EQ(bmp->Pixel(3, 2), (TRGBQuad{c.peBlue, c.peGreen, c.peRed, 0}));
    // A texture with no level shown has no bitmap to give.
    for (QAction* a : {e->ViewOne, e->ViewTwo, e->ViewThree, e->ViewFour})
        if (a->isChecked())
            a->trigger();
    Guarded([&] { e->CopyBitmapClick(); });
    EXPECT_EQ(s.prompts.asked.back().icon, plat::PromptIcon::Error);
}

TEST(DappenEditor, ClosingWithUpdateStoresTheChange)
{
    Session s;
    auto [b, e] = OpenEditor(s, {{"wall", 'D', MipBytes("wall", 16, 16, Pattern)}});
    ASSERT_NE(e, nullptr);
    ClipFlat(s, 16, 16);
    s.modal.push_back([](QDialog&) { return int(QDialog::Accepted); });
    e->EditPasteClick();
    s.prompts.answers = {plat::PromptAnswer::Yes};
    e->CloseWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(b->Editors.isEmpty());
    // The entry is now the flat picture, stored as one.
    EXPECT_EQ(b->EntryInfos->Items(0)->TypeCode, etFlatPicture);
    EXPECT_EQ(b->Items->Items(0)->ClassName(), "TFlatSizeGraphic");
    b->FileSaveClick();
    const auto saved = ReadWad(testsupport::readBytes(b->FileName));
    EXPECT_EQ(saved[0].type, 'B');
    EXPECT_EQ(saved[0].data, FlatLmp(16, 16, Pattern));
}

TEST(DappenEditor, AFailedUpdateLeavesTheLibraryAndTheEditorAsTheyWere)
{
    Session s;
    TFormBrowser* b = s.Open(s.dir.copyFixture("bsp/q1_cube.bsp"));
    ASSERT_TRUE(b->SelectIndex(0));
    const Bytes before = b->LibFile->GetEntryStream(b->EntryInfos->Items(0)->Id)->Data();
    TSubFlatGraphic* shown = b->Items->Items(0);
    b->EditViewDetailedClick();
    TfEditorForm* e = s.ActiveEditor();
    ASSERT_NE(e, nullptr);
    ClipFlat(s, 8, 8);
    s.modal.push_back([](QDialog&) { return int(QDialog::Accepted); }); // replace with the flat
    e->EditPasteClick();
    ASSERT_EQ(e->MyGraphic->ClassName(), "TFlatSizeGraphic");
    // A compiled level holds only mip textures.
    Guarded([&] { e->EditUpdateClick(); });
    // The box also says why.
    EXPECT_EQ(s.LastMessage(), "TFormBrowser.ReplaceGraphic error : \n\rAn exception occured in this procedure.\n\rIt "
                               "is recommended that you save your work under another name, and restart Dappen.\n\r\n\r"
                               "TQucikBspFile.Replace error : Can only replace with entries of type MipMap");
    // After the failed update the editor is still modified. The browser keeps the same item
    // object, the entry's bytes and an empty modified panel.
    EXPECT_TRUE(e->Modified);
    EXPECT_EQ(b->Items->Items(0), shown);
    EXPECT_EQ(b->LibFile->GetEntryStream(b->EntryInfos->Items(0)->Id)->Data(), before);
    EXPECT_EQ(b->ModifiedPanel->text(), "");
}

// The tiled view shows every tile pixel for pixel: at zoom z, view pixel (x, y) is pixel
// ((x mod w z) / z, (y mod h z) / z) of the main level, also where a scroll step has painted
// only the part that came into view.
TEST(DappenEditor, TiledViewShowsEachPixelOfEachTile)
{
    Session s;
    // At zoom 3, tiled, the paint box is 3 * 3 * 40 by 3 * 3 * 24, which is 360 x 216.
    const int w = 40, h = 24;
    auto [b, e] = OpenEditor(s, {{"wall", 'D', MipBytes("wall", w, h, Pattern)}});
    ASSERT_NE(e, nullptr);
    e->SetZoom(3);
    e->ViewTiled->trigger();
    QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(e->parentWidget());
    ASSERT_NE(sub, nullptr);
    // A frame of 260 x 220 keeps the viewport smaller than the view, so scrolling is possible.
    sub->resize(260, 220);
    QApplication::processEvents();
    ASSERT_EQ(e->PaintBox->size(), QSize(3 * 3 * w, 3 * 3 * h));
    auto* mip = dynamic_cast<TMipMapGraphic*>(e->MyGraphic.get());
    ASSERT_NE(mip, nullptr);
    const TBitmap& level = mip->GetLevelBitmap(0);
    auto expected = [&](int x, int y) {
        // Maps a view pixel to a level pixel. For example, view x = 130 gives 130 % 120 = 10 and
        // 10 / 3 = 3, which is level column 3.
        const TRGBQuad c = level.Pixel((x % (w * 3)) / 3, (y % (h * 3)) / 3);
        return qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
    };
    auto check = [&](const char* when) {
        // What the window shows (its backing store), not a fresh rendering.
        QWidget* port = e->ScrollBox1->viewport();
        // Grabs the main window as it is on screen, so stale or partly painted strips would be
        // caught.
        const QImage window = s.main->screen()->grabWindow(s.main->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shot = window.copy(QRect(port->mapTo(s.main, QPoint(0, 0)), port->size()));
        ASSERT_EQ(shot.size(), port->size());
        // The paint box's position moves negative as the view scrolls, so subtracting it gives
        // view coordinates.
        const QPoint at = e->PaintBox->pos(); // the view's origin in the viewport
        int wrong = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const int vx = x - at.x(), vy = y - at.y();
                // Viewport pixels outside the paint box have no tile to compare against.
                if (vx < 0 || vy < 0 || vx >= e->PaintBox->width() || vy >= e->PaintBox->height())
                    continue;
                wrong += shot.pixel(x, y) != expected(vx, vy);
            }
        EXPECT_EQ(wrong, 0) << when;
    };
    check("at the start");
    // Scroll steps down and to the right: only the strips that come into view are painted anew.
    for (int i = 0; i < 5; ++i) {
        // Single steps move the view a little, so only the newly revealed strips are repainted.
        // Those strips must still line up with the tiles.
        e->ScrollBox1->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        e->ScrollBox1->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        QApplication::processEvents();
    }
    ASSERT_GT(e->ScrollBox1->verticalScrollBar()->value(), 0);
    check("after scroll steps");
    // Jumping to the maximum on both bars checks the last tile edges, at the far corner.
    e->ScrollBox1->verticalScrollBar()->setValue(e->ScrollBox1->verticalScrollBar()->maximum());
    e->ScrollBox1->horizontalScrollBar()->setValue(e->ScrollBox1->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    check("at the far corner");
}
