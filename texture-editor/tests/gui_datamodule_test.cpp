// The data module: items to and from files, library save-as, new items.
#include <QImage>

#include "texture-editor/core/LibBspFileUnit.h"
#include "texture-editor/core/MipMapGraphicUnit.h"
#include "texture-editor/tests/gui_support.h"
#include "texture-editor/tests/gui_wad.h"

using namespace dappen_gui_test;

namespace {

// Sets the palette before reading the stream, so colour lookups on the returned texture use the
// session's palette that the checks below read entries from. The stream is the bytes that MakeMip
// gives for a texture named "wall" of w by h.
std::unique_ptr<TMipMapGraphic> Mip(TMy256Palette* pal, int w, int h)
{
    auto m = std::make_unique<TMipMapGraphic>();
    m->SetPalette(pal);
    TMemoryStream st(dappen_test::MakeMip("wall", w, h, 40));
    m->LoadFromStream(st);
    return m;
}

// Format, width and height as ImageMagick reads them.
std::string Identify(const std::filesystem::path& p)
{
    std::string out;
    // Runs ImageMagick's identify on the file and captures its output, which reads like "BMP 16
    // 8". The callers split it at the first space: the first three characters are the format and
    // the rest is the size.
    testsupport::runProgram({"identify", "-format", "%m %w %h", p.string()}, &out);
    return out;
}

} // namespace

TEST(DappenDataModule, MipTextureSavesItselfOrItsFirstShownLevelAsBitmap)
{
    Session s;
    auto m = Mip(s.main->GlobalPalette, 32, 16);
    // Hides level 0, so the first shown level is level 1, half of 32 x 16. That is why the bitmaps
    // below must be 16 x 8 and not 32 x 16.
    m->SetLevelVisible(0, false);
    std::string msg;
    // Both names go through the flat save and must come out as Windows bitmaps. An extension the
    // save does not know, such as .txt, does not change what is written.
    for (const char* name : {"wall.bmp", "wall.txt"}) {
        std::string file = "wall";
        // Queues the path that the next file dialog answers with. fileRequests records each
        // dialog's title and filter, and the checks below read them back.
        s.files = {s.File(s.dir / name)};
        // On success, file is overwritten with the full chosen path. The starting value "wall" is
        // only the suggested name.
        ASSERT_TRUE(MainDataModule->DoFlatSaveAs(m.get(), file, msg));
        EXPECT_EQ(msg, "Graphic saved to file as bitmap");
        EXPECT_EQ(file, (s.dir / name).string());
        EXPECT_EQ(s.fileRequests.back().Title, "Save graphic as");
        EXPECT_EQ(s.fileRequests.back().Filter, "MipMap Textures (*.mip)|*.mip|Windows Bitmap (*.bmp)|*.bmp");
        if (testsupport::readerAvailable("identify")) {
            const std::string id = Identify(s.dir / name);
            EXPECT_EQ(id.substr(0, 3), "BMP") << name;
            // From the first space on, "BMP 16 8" leaves " 16 8", which is the size of level 1.
            EXPECT_EQ(id.substr(id.find(' ')), " 16 8") << name;
        }
        QImage img;
        ASSERT_TRUE(img.load(QString::fromStdString((s.dir / name).string()), "BMP"));
        // The shown pixel at (3, 3) must carry the RGB of palette entry 41. The comparison is by
        // colour, so it checks what was written, not an index.
        const TPaletteEntry c = s.main->GlobalPalette->Entries[41];
        EXPECT_EQ(img.pixel(3, 3), qRgb(c.peRed, c.peGreen, c.peBlue));
    }
    // A name without extension becomes a mip texture file in the format's layout.
    std::string file;
    s.files = {s.File(s.dir / "tex")};
    // The item save writes the whole texture, not the shown level. With level 0 hidden, the header
    // still holds 32 x 16, and ".mip" is added to the bare name.
    ASSERT_TRUE(MainDataModule->DoItemSaveAs(m.get(), file, msg));
    EXPECT_EQ(msg, "Item saved to file");
    EXPECT_EQ(file, (s.dir / "tex.mip").string());
    const auto bytes = testsupport::readBytes(s.dir / "tex.mip");
    plat::ByteReader r(bytes);
    // Skips the 16-byte name field; width and height follow as little-endian int32 values.
    r.seek(16);
    EXPECT_EQ(r.i32le(), 32);
    EXPECT_EQ(r.i32le(), 16);
    // Nothing shown: nothing written.
    for (int i = 0; i < 4; ++i)
        m->SetLevelVisible(i, false);
    s.files = {s.File(s.dir / "none.bmp")};
    // With no level shown there is nothing to write: the call fails before any file is created.
    EXPECT_FALSE(MainDataModule->DoFlatSaveAs(m.get(), file, msg));
    EXPECT_FALSE(std::filesystem::exists(s.dir / "none.bmp"));
    // Cancelled.
    EXPECT_FALSE(MainDataModule->DoFlatSaveAs(m.get(), file, msg));
    // A cancelled save reports this message instead of a file name.
    EXPECT_EQ(msg, "Item not saved");
}

TEST(DappenDataModule, PaletteFormatFollowsTheTypedExtension)
{
    Session s;
    TPaletteGraphic pal;
    // RampPalette(9) gives raw palette bytes. The raw case below expects the same bytes back
    // unchanged.
    TMemoryStream st(RampPalette(9));
    pal.LoadFromStream(st);
    struct Case {
        const char* typed;
        const char* written;
        bool raw;
    };
    // Each case holds the name typed, the file expected on disk, and whether the raw format is
    // used. A bare "pal" gets ".lmp" and is written raw.
    for (const Case c : {Case{"pal.asc", "pal.asc", false}, Case{"pal", "pal.lmp", true},
                         Case{"raw.lmp", "raw.lmp", true}}) {
        std::string file, msg;
        // The second argument is the filter the dialog reports as chosen. Index 2 is used for
        // every case, so here the extension typed decides the format.
        s.files = {s.File(s.dir / c.typed, 2)};
        ASSERT_TRUE(MainDataModule->DoItemSaveAs(&pal, file, msg));
        EXPECT_EQ(file, (s.dir / c.written).string());
        const auto bytes = testsupport::readBytes(s.dir / c.written);
        if (c.raw) {
            EXPECT_EQ(msg, "Palette saved to file in raw format");
            // The raw save must give back exactly the bytes that were loaded.
            EXPECT_EQ(bytes, RampPalette(9));
        } else {
            EXPECT_EQ(msg, "Palette saved to file in ascii format");
            // The ascii form starts with the eight-character JASC-PAL header.
            EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "JASC-PAL");
        }
    }
}

TEST(DappenDataModule, LoadChoosesTheItemByExtensionAndFilter)
{
    Session s;
    TMy256Palette* pal = s.main->GlobalPalette;
    // Two files share the .lmp extension but hold different things: a 16 x 16 flat and a 4-colour
    // palette. Only the chosen filter tells them apart. The three-byte .pcx has an extension the
    // loader does not handle.
    testsupport::writeBytes(s.dir / "x.lmp", FlatLmp(16, 16, [](int x, int) { return x; }));
    testsupport::writeBytes(s.dir / "p.lmp", RampPalette(4));
    testsupport::writeBytes(s.dir / "x.pcx", {1, 2, 3});
    // A 5 x 4 bitmap filled with entry 77's colour. Its name has two dots, to show how the id is
    // cut.
    QImage img(5, 4, QImage::Format_RGB32);
    const TPaletteEntry c = pal->Entries[77];
    img.fill(qRgb(c.peRed, c.peGreen, c.peBlue));
    ASSERT_TRUE(img.save(QString::fromStdString((s.dir / "pic.two.bmp").string()), "BMP"));

    std::unique_ptr<TSubFlatGraphic> item;
    std::string id, msg;
    // Filter 1 is "Graphic (*.mip;*.lmp)", so this .lmp is read as a sized flat and the id is the
    // stem "x".
    s.files = {s.File(s.dir / "x.lmp", 1)};
    ASSERT_TRUE(MainDataModule->DoFlatLoad(pal, item, id, msg));
    EXPECT_EQ(item->ClassName(), "TFlatSizeGraphic");
    EXPECT_EQ(id, "x");
    EXPECT_EQ(msg, "Graphic loaded from file");
    // Filter numbers count from 1 in this list: 1 Graphic, 2 MipMap, 3 Flat, 4 Bitmap, 5 Graphic
    // or Bitmap, 6 Raw palette, 7 Ascii palette. The loads here use 1, 4 and 6.
    EXPECT_EQ(s.fileRequests.back().Filter,
              "Graphic (*.mip;*.lmp)|*.mip;*.lmp|MipMap Textures (*.mip)|*.mip|Flat Sized Textures (*.lmp)|*.lmp|"
              "Windows Bitmap (*.bmp)|*.bmp|Graphic or Bitmap (*.mip;*.lmp;*.bmp)|*.mip;*.lmp;*.bmp|Raw palette "
              "(*.lmp)|*.lmp|Ascii palette (*.asc)|*.asc");

    // The same .lmp extension under filter 6 is read as a palette instead of a flat.
    s.files = {s.File(s.dir / "p.lmp", 6)};
    ASSERT_TRUE(MainDataModule->DoFlatLoad(pal, item, id, msg));
    EXPECT_EQ(item->ClassName(), "TPaletteGraphic");
    EXPECT_EQ(msg, "Palette loaded from file");
    EXPECT_EQ(item->GetPalette()->Entries[3], (TPaletteEntry{3, 252, 4, 0}));

    // DoFlatLoad drops only the last extension, so the id is "pic.two".
    s.files = {s.File(s.dir / "pic.two.bmp", 4)};
    ASSERT_TRUE(MainDataModule->DoFlatLoad(pal, item, id, msg));
    EXPECT_EQ(msg, "Bitmap loaded from file");
    EXPECT_EQ(id, "pic.two");
    auto* flat = dynamic_cast<TFlatSizeGraphic*>(item.get());
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->Width, 5);
    // Pixel 7 is (2, 1) of the 5-wide picture. Its stored index must map back to entry 77's
    // colour, compared by RGB.
    EXPECT_EQ(pal->Entries[(*flat->Pixels)[7]], c);

    s.files = {s.File(s.dir / "x.pcx")};
    try {
        // An extension the loader does not know throws; FAIL is reached only if nothing is thrown.
        MainDataModule->DoFlatLoad(pal, item, id, msg);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "TMainDataModule.DoFlatLoad error : Don't know how to handle extension .pcx");
    }
    // A damaged file gives the item's message, never an item.
    testsupport::writeBytes(s.dir / "bad.mip", {1, 2, 3, 4});
    s.files = {s.File(s.dir / "bad.mip")};
    // Clears the item first, so the check below proves that the failed load left no item behind.
    item.reset();
    EXPECT_THROW(MainDataModule->DoFlatLoad(pal, item, id, msg), std::exception);
    EXPECT_FALSE(item);
    // The browser's Load takes the part of the name before its first dot.
    s.main->NewWadClick();
    s.files = {s.File(s.dir / "pic.two.bmp", 4)};
    s.ActiveBrowser()->EditLoadClick();
    EXPECT_EQ(s.ActiveBrowser()->EntryInfos->Items(0)->Id, "pic");
}

TEST(DappenDataModule, ImportedBitmapShowsTheColoursItStores)
{
    // A smooth ramp whose colours are mostly not in the palette: the item stores the nearest
    // palette colours, and the browser must show those, not the original.
    Session s;
    TMy256Palette* pal = s.main->GlobalPalette;
    QImage img(32, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            img.setPixel(x, y, qRgb(8 * x + 3, 200 - 5 * x, 31 * y + 1));
    ASSERT_TRUE(img.save(QString::fromStdString((s.dir / "ramp.bmp").string()), "BMP"));
    s.main->NewWadClick();
    s.files = {s.File(s.dir / "ramp.bmp", 4)};
    s.ActiveBrowser()->EditLoadClick();
    ASSERT_EQ(s.ActiveBrowser()->Items->Count(), 1);
    auto* flat = dynamic_cast<TFlatGraphic*>(s.ActiveBrowser()->Items->Items(0));
    ASSERT_NE(flat, nullptr);
    ASSERT_TRUE(flat->Pixels);
    // The display bitmap is what the browser draws. Each of its pixels must equal the palette
    // colour of the stored index at the same place.
    TBitmap& shown = flat->GetDisplayBitmap();
    ASSERT_EQ(shown.Width(), 32);
    int differing = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x) {
            // Pixels are stored row by row, so (x, y) is at y * 32 + x.
            const TPaletteEntry stored = pal->Entries[(*flat->Pixels)[std::size_t(y * 32 + x)]];
            const TRGBQuad c = shown.Pixel(x, y);
            if (c.rgbRed != stored.peRed || c.rgbGreen != stored.peGreen || c.rgbBlue != stored.peBlue)
                ++differing;
        }
    EXPECT_EQ(differing, 0) << "pixels shown in colours that are not stored";
}

TEST(DappenDataModule, LibraryKeepsItsStandardExtension)
{
    Session s;
    TQuickBspFile bsp;
    bsp.LoadFromFile(testsupport::fixture("bsp/q1_cube.bsp"));
    std::string file = "level.bsp", msg;
    // Choosing a .wad name for a level file is refused with a message box. The msg out-parameter
    // tells the caller, and no file appears.
    s.files = {s.File(s.dir / "level.wad")};
    EXPECT_FALSE(MainDataModule->DoLibFileSaveAs(&bsp, file, msg));
    EXPECT_EQ(s.LastMessage(), "You must use the standard extensions!");
    EXPECT_EQ(msg, "Library file not saved");
    EXPECT_FALSE(std::filesystem::exists(s.dir / "level.wad"));
    EXPECT_EQ(s.fileRequests.back().Title, "Save bsp file as");
    // A bare name gets the standard ".bsp" added.
    s.files = {s.File(s.dir / "level")};
    EXPECT_TRUE(MainDataModule->DoLibFileSaveAs(&bsp, file, msg));
    EXPECT_EQ(file, (s.dir / "level.bsp").string());
    // Still a version-29 level with the same number of textures in lump 2.
    auto textures = [](const std::vector<std::uint8_t>& file) {
        plat::ByteReader r(file);
        EXPECT_EQ(r.i32le(), 29);
        // The header is the version followed by offset and length pairs of 8 bytes each, so 4 + 8
        // * 2 reaches lump 2's offset. The first int32 of that lump is its texture count.
        r.seek(4 + 8 * 2);
        r.seek(std::size_t(r.i32le()));
        return r.i32le();
    };
    EXPECT_EQ(textures(testsupport::readBytes(s.dir / "level.bsp")),
              textures(testsupport::readBytes(testsupport::fixture("bsp/q1_cube.bsp"))));
}

TEST(DappenDataModule, NewItemsFromTheCreateDialog)
{
    Session s;
    // Queues one answer for the next modal create dialog. Kind 2 picks MipMap, 0 picks Flat and
    // any other value picks Console. It then fills in id, width and height, presses OK and returns
    // the dialog's result.
    auto answer = [&](const char* id, int kind, const char* w, const char* h) {
        s.modal.push_back([=](QDialog& d) {
            auto& c = dynamic_cast<TFormCreateGraphicDialog&>(d);
            (kind == 2 ? c.rb_MipMap : kind == 0 ? c.rb_Flat : c.rb_Console)->click();
            c.me_Id->setText(id);
            c.me_Width->setText(w);
            c.me_Height->setText(h);
            c.OKBtnClick();
            return d.result();
        });
    };
    std::string id, msg;
    answer("stone wall", 2, "32", "32");
    auto item = MainDataModule->NewItem(s.main->GlobalPalette, id, msg);
    auto* mip = dynamic_cast<TMipMapGraphic*>(item.get());
    ASSERT_NE(mip, nullptr);
    EXPECT_EQ(msg, "Created a new MipMap texture");
    // The space in the typed id becomes an underscore in the texture's name.
    EXPECT_EQ(mip->GetName(), "stone_wall");
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(mip->GetLevel(i)->Pixels) << i;
        // Level i is 32 >> i square: 32, 16, 8, 4.
        EXPECT_EQ(mip->GetLevel(i)->Width, 32 >> i);
        EXPECT_EQ(mip->GetLevel(i)->Pixels->size(), std::size_t((32 >> i) * (32 >> i)));
    }
    // Level 1 by RESAMPLE: each pixel is the colour nearest the 2 x 2 average of the "NEW" picture.
    TMy256Palette* pal = s.main->GlobalPalette;
    const TBitmap art = ResourceBitmap("NEW");
    ASSERT_EQ(art.Width(), 32);
    const auto& l1 = *mip->GetLevel(1)->Pixels;
    // Samples columns 0, 3, …, 15 and rows 0, 5, 10, 15 of the 16 x 16 level 1.
    for (int y = 0; y < 16; y += 5)
        for (int x = 0; x < 16; x += 3) {
            int r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const TRGBQuad e = art.Pixel(2 * x + dx, 2 * y + dy);
                    r += e.rgbRed;
                    g += e.rgbGreen;
                    b += e.rgbBlue;
                }
            // For each sample, the source block is (2x, 2y) to (2x + 1, 2y + 1) of the 32 x 32
            // picture. Its channel sums are divided by 4 with truncation, and the stored colour
            // must be that of the nearest palette entry.
            EXPECT_EQ(pal->Entries[l1[std::size_t(y * 16 + x)]],
                      pal->Entries[pal->NearestIndex(std::uint8_t(r / 4), std::uint8_t(g / 4), std::uint8_t(b / 4))])
                << x << "," << y;
        }

    answer("face", 0, "20", "10");
    item = MainDataModule->NewItem(pal, id, msg);
    EXPECT_EQ(item->ClassName(), "TFlatSizeGraphic");
    EXPECT_EQ(msg, "Created a new Flat graphic");
    EXPECT_EQ(item->Width, 20);
    answer("back", 1, "20", "10");
    item = MainDataModule->NewItem(pal, id, msg);
    EXPECT_EQ(item->ClassName(), "TFlatGraphic");
    EXPECT_EQ(msg, "Created a new Console picture");
    // A mip texture of a size that does not halve three times is refused.
    answer("odd", 2, "20", "32");
    EXPECT_THROW(MainDataModule->NewItem(pal, id, msg), std::exception);
    // Called again with no answer queued, it returns no item and says so in msg.
    item = MainDataModule->NewItem(pal, id, msg);
    EXPECT_FALSE(item);
    EXPECT_EQ(msg, "No item created");
}

TEST(DappenDataModule, TypeNames)
{
    TFlatSizeGraphic flat;
    TFlatGraphic console;
    TMipMapGraphic mip;
    TPaletteGraphic pal;
    EXPECT_EQ(TMainDataModule::TypeName(nullptr), "Unassigned");
    EXPECT_EQ(TMainDataModule::TypeName(&flat), "Flat graphic");
    EXPECT_EQ(TMainDataModule::TypeName(&console), "Console graphic");
    EXPECT_EQ(TMainDataModule::TypeName(&mip), "MipMap texture");
    // Any other item kind, here a palette, falls through to "Unknown".
    EXPECT_EQ(TMainDataModule::TypeName(&pal), "Unknown");
}
