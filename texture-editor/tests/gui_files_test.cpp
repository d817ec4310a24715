// What the user's files hand the editor: pipes in place of files, entries that share a name,
// names that are no UTF-8 or too long, and damaged pictures and palettes.
#include <QBuffer>
#include <QImage>
#include <QInputDialog>
#include <QTimer>

#include "platform/core/bytes.h"
#include "texture-editor/core/MipMapGraphicUnit.h"
#include "texture-editor/tests/gui_support.h"
#include "texture-editor/tests/gui_wad.h"
#include "testsupport/namedpipe.h"

using namespace dappen_gui_test;

namespace {

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

std::vector<std::string> Ids(const TFormBrowser& b)
{
    std::vector<std::string> out;
    for (auto* e : *b.EntryInfos)
        out.push_back(e->Id);
    return out;
}

// A browser on a WAD2 of the excerpt fixture's textures, in the session's folder.
TFormBrowser* OpenExcerpt(Session& s, std::vector<WadEntry> extra = {})
{
    auto entries = ReadWad(testsupport::readBytes(testsupport::fixture("wad/cr8_a_excerpt.wad")));
    entries.insert(entries.end(), extra.begin(), extra.end());
    const auto path = s.dir / "lib.wad";
    testsupport::writeBytes(path, BuildWad(entries));
    return s.Open(path);
}

// The lumps of a version-29 level, read by its header.
std::vector<Bytes> Lumps(const Bytes& file)
{
    plat::ByteReader r(file);
    EXPECT_EQ(r.i32le(), 29);
    std::vector<Bytes> lumps;
    for (int i = 0; i < 15; ++i) {
        const std::int32_t off = r.i32le(), len = r.i32le();
        lumps.emplace_back(file.begin() + off, file.begin() + off + len);
    }
    return lumps;
}

Bytes BuildLevel(const std::vector<Bytes>& lumps)
{
    plat::ByteWriter w;
    w.zeros(124);
    std::vector<std::int32_t> offsets;
    for (const Bytes& l : lumps) {
        offsets.push_back(std::int32_t(w.size()));
        w.bytes(l);
        while (w.size() % 4)
            w.u8(0);
    }
    Bytes out = w.take();
    plat::ByteWriter h;
    h.i32le(29);
    for (std::size_t i = 0; i < lumps.size(); ++i) {
        h.i32le(offsets[i]);
        h.i32le(std::int32_t(lumps[i].size()));
    }
    std::copy(h.buffer().begin(), h.buffer().end(), out.begin());
    return out;
}

// The textures of a texture lump, each as its bytes up to the next one.
std::vector<Bytes> Textures(const Bytes& lump)
{
    plat::ByteReader r(lump);
    const std::int32_t n = r.i32le();
    std::vector<std::int32_t> offs;
    for (int i = 0; i < n; ++i)
        offs.push_back(r.i32le());
    std::vector<Bytes> out;
    for (int i = 0; i < n; ++i) {
        const std::size_t end = i + 1 < n ? std::size_t(offs[std::size_t(i) + 1]) : lump.size();
        out.emplace_back(lump.begin() + offs[std::size_t(i)], lump.begin() + std::ptrdiff_t(end));
    }
    return out;
}

Bytes TextureLump(const std::vector<Bytes>& textures)
{
    plat::ByteWriter w;
    w.i32le(std::int32_t(textures.size()));
    std::int32_t at = 4 + 4 * std::int32_t(textures.size());
    for (const Bytes& t : textures) {
        w.i32le(at);
        at += std::int32_t(t.size());
    }
    for (const Bytes& t : textures)
        w.bytes(t);
    return w.take();
}

// A command as the menu gives it; a disabled one would do nothing and prove nothing.
void Trigger(QAction* a)
{
    ASSERT_TRUE(a->isEnabled()) << a->text().toStdString();
    a->trigger();
}

Bytes Encoded(const QImage& img, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&buffer, format)) << format;
    return Bytes(bytes.begin(), bytes.end());
}

} // namespace

TEST(DappenFiles, APipeIsRefusedByEveryOpenAndLoadAndNothingWaitsOnIt)
{
    // Each pipe's writer hands over a whole, good file once a reader opens it: a reader that
    // waited would load it, and the test sees an entry or a browser where a refusal belongs.
    Session s;
    const Bytes bmp = testsupport::readBytes(testsupport::fixture("md2/faerie2.bmp"));
    const Bytes wad = testsupport::readBytes(testsupport::fixture("wad/cr8_a_excerpt.wad"));
    const Bytes level = testsupport::readBytes(testsupport::fixture("bsp/q1_cube.bsp"));
    const Bytes palette = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    auto text = [](const Bytes& b) { return std::string(b.begin(), b.end()); };

    // Open from the main window's tool button.
    for (const auto& [name, data] : {std::pair{"pipe.wad", wad}, std::pair{"pipe.bsp", level}}) {
        SCOPED_TRACE(name);
        testsupport::NamedPipe pipe(s.dir / name, text(data));
        const auto before = s.main->MdiArea->subWindowList().size();
        s.files = {s.File(pipe.path())};
        s.main->sb_FileOpen->click();
        EXPECT_EQ(s.main->MdiArea->subWindowList().size(), before);
        EXPECT_TRUE(Contains(s.LastMessage(), "it is not a regular file")) << s.LastMessage();
        EXPECT_FALSE(Contains(s.LastMessage(), "not found")) << s.LastMessage();
    }

    // Load into a browser, by every filter of the dialog.
    TFormBrowser* b = OpenExcerpt(s);
    ASSERT_NE(b, nullptr);
    const auto count = b->EntryInfos->Count();
    struct Case {
        const char* name;
        int filter;
        Bytes data;
    };
    for (const Case& c : {Case{"x.bmp", 4, bmp}, Case{"x.mip", 2, Textures(Lumps(level)[2])[0]},
                          Case{"x.lmp", 3, FlatLmp(4, 4, [](int x, int) { return x; })},
                          Case{"pal.lmp", 6, palette}, Case{"pal.asc", 7, Bytes{'J', 'A', 'S', 'C'}}}) {
        SCOPED_TRACE(c.name);
        testsupport::NamedPipe pipe(s.dir / c.name, text(c.data));
        s.files = {s.File(pipe.path(), c.filter)};
        Trigger(b->EditLoad);
        EXPECT_EQ(b->EntryInfos->Count(), count);
        EXPECT_TRUE(Contains(s.LastMessage(), "it is not a regular file")) << s.LastMessage();
        EXPECT_FALSE(Contains(s.LastMessage(), "not found")) << s.LastMessage();
    }

    // Load in an editor keeps the picture it shows.
    ASSERT_TRUE(b->SelectIndex(0));
    Trigger(b->EditViewDetailed);
    TfEditorForm* e = s.ActiveEditor();
    ASSERT_NE(e, nullptr);
    const TSubFlatGraphic* shown = e->MyGraphic.get();
    {
        testsupport::NamedPipe pipe(s.dir / "y.bmp", text(bmp));
        s.files = {s.File(pipe.path(), 4)};
        Trigger(e->EditLoad);
    }
    EXPECT_EQ(e->MyGraphic.get(), shown);
    EXPECT_FALSE(e->Modified);
    EXPECT_TRUE(Contains(s.LastMessage(), "it is not a regular file")) << s.LastMessage();
}

TEST(DappenFiles, EditingTheSecondOfTwoTexturesOfOneNameChangesThatOneOnly)
{
    // The fixture level's second texture twice, the copy with other pixels: one name, two entries.
    Session s;
    const Bytes original = testsupport::readBytes(testsupport::fixture("bsp/q1_cube.bsp"));
    std::vector<Bytes> lumps = Lumps(original);
    std::vector<Bytes> textures = Textures(lumps[2]);
    ASSERT_EQ(textures.size(), 2u);
    Bytes twin = textures[1];
    for (std::size_t i = 40; i < twin.size(); ++i)
        twin[i] = std::uint8_t(twin[i] ^ 0x5A);
    textures.push_back(twin);
    lumps[2] = TextureLump(textures);
    const auto path = s.dir / "twins.bsp";
    testsupport::writeBytes(path, BuildLevel(lumps));

    TFormBrowser* b = s.Open(path);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->EntryInfos->Count(), 3);
    EXPECT_EQ(b->EntryInfos->Items(1)->Id, b->EntryInfos->Items(2)->Id);
    // Each cell shows its own entry.
    const Bytes shownTwin = [&] {
        TMemoryStream st;
        b->Items->Items(2)->SaveToStream(st);
        return st.Data();
    }();
    EXPECT_EQ(shownTwin, twin);

    // A new picture for the second one, pasted into its editor, updated and saved.
    ASSERT_TRUE(b->SelectIndex(2));
    Trigger(b->EditViewDetailed);
    TfEditorForm* e = s.ActiveEditor();
    ASSERT_NE(e, nullptr);
    Bytes fresh = twin;
    for (std::size_t i = 40; i < fresh.size(); ++i)
        fresh[i] = std::uint8_t(i % 251);
    {
        TMipMapGraphic m;
        TMemoryStream st(fresh);
        m.LoadFromStream(st);
        s.clipboard.SetData(m.SaveToClipboardFormat());
    }
    e->EditPasteClick();
    Trigger(e->EditUpdate);
    EXPECT_FALSE(e->Modified) << s.LastMessage();
    // The namesake opens an editor of its own rather than bringing this one forward.
    ASSERT_TRUE(b->SelectIndex(1));
    Trigger(b->EditViewDetailed);
    EXPECT_EQ(b->Editors.size(), 2);
    ASSERT_NE(s.ActiveEditor(), e);
    EXPECT_EQ(s.ActiveEditor()->EntryIndex, 1);
    Trigger(b->FileSave);
    EXPECT_FALSE(b->Modified) << s.LastMessage();

    const std::vector<Bytes> saved = Lumps(testsupport::readBytes(path));
    for (int i = 0; i < 15; ++i) {
        if (i != 2) {
            EXPECT_EQ(saved[std::size_t(i)], lumps[std::size_t(i)]) << "lump " << i;
        }
    }
    const std::vector<Bytes> savedTextures = Textures(saved[2]);
    ASSERT_EQ(savedTextures.size(), 3u);
    EXPECT_EQ(savedTextures[0], textures[0]);
    EXPECT_EQ(savedTextures[1], textures[1]) << "the namesake was written over";
    EXPECT_EQ(savedTextures[2], fresh) << "the texture edited kept its old picture";
}

TEST(DappenFiles, NamesStayBytesAndCutsKeepCharactersWhole)
{
    Session s;
    const std::string latin1 = "w\xE4nd"; // no UTF-8
    TFormBrowser* b = OpenExcerpt(s, {WadEntry{latin1, 'B', FlatLmp(4, 4, [](int x, int y) { return x + y; })},
                                      WadEntry{"abcdefghijklmnop", 'B', FlatLmp(2, 2, [](int, int) { return 1; })}});
    ASSERT_NE(b, nullptr);
    const int named = b->EntryInfos->Count() - 2;

    // Rename's OK on the name as it stands changes nothing, through the real input box.
    const TGuiHooks saved = Hooks();
    InstallQtHooks();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        if (auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            dlg->accept();
        }
    });
    ASSERT_TRUE(b->SelectIndex(named));
    Trigger(b->EditRename);
    Hooks() = saved;
    EXPECT_TRUE(shown);
    EXPECT_EQ(b->EntryInfos->Items(named)->Id, latin1);
    EXPECT_FALSE(b->Modified) << s.LastMessage();

    // A file name longer than an id is cut before its last character, not inside it; one whose
    // first 16 bytes name an entry already there comes in under the fallback name.
    const Bytes bmp = testsupport::readBytes(testsupport::fixture("md2/faerie2.bmp"));
    const std::string longName = "abcdefghijklmno\xC3\xA4z"; // 15 letters, a two-byte letter, one more
    testsupport::writeBytes(s.dir / (longName + ".bmp"), bmp);
    testsupport::writeBytes(s.dir / "abcdefghijklmnopq.bmp", bmp);
    s.files = {s.File(s.dir / (longName + ".bmp"), 4), s.File(s.dir / "abcdefghijklmnopq.bmp", 4)};
    Trigger(b->EditLoad);
    Trigger(b->EditLoad);
    const auto ids = Ids(*b);
    ASSERT_EQ(ids.size(), std::size_t(named + 4)) << s.LastMessage();
    EXPECT_EQ(ids[std::size_t(named + 2)], "abcdefghijklmno");
    EXPECT_EQ(ids[std::size_t(named + 3)], "Unnamed");

    // Saved, every name is in the file as it was given.
    Trigger(b->FileSave);
    const auto wad = ReadWad(testsupport::readBytes(b->FileName));
    EXPECT_EQ(wad[std::size_t(named)].name, latin1);
    EXPECT_EQ(wad[std::size_t(named + 2)].name, "abcdefghijklmno");
}

TEST(DappenFiles, CutPicturesAreRefusedWithTheFileAndWhatIsWrong)
{
    Session s;
    TFormBrowser* b = OpenExcerpt(s);
    ASSERT_NE(b, nullptr);
    const auto count = b->EntryInfos->Count();
    const Bytes bmp = testsupport::readBytes(testsupport::fixture("md2/faerie2.bmp"));
    QImage img;
    ASSERT_TRUE(img.loadFromData(bmp.data(), int(bmp.size())));
    // The whole file decides the format, whatever the name says. A PNG without the last bytes
    // of its end chunk still holds the whole picture, and loads.
    struct Case {
        const char* name;
        Bytes whole;
        bool lastByteCounts;
    };
    for (const Case& c : {Case{"cut.bmp", bmp, true}, Case{"cutjpeg.bmp", Encoded(img, "JPG"), true},
                          Case{"cutpng.bmp", Encoded(img, "PNG"), false}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::size_t> cuts{c.whole.size() / 2, 20};
        if (c.lastByteCounts)
            cuts.push_back(c.whole.size() - 1);
        for (std::size_t keep : cuts) {
            const auto path = s.dir / c.name;
            testsupport::writeBytes(path, Bytes(c.whole.begin(), c.whole.begin() + std::ptrdiff_t(keep)));
            s.files = {s.File(path, 4)};
            Trigger(b->EditLoad);
            EXPECT_EQ(b->EntryInfos->Count(), count) << keep << " bytes imported";
            EXPECT_TRUE(Contains(s.LastMessage(), path.string())) << s.LastMessage();
        }
    }
    // The whole file still comes in.
    const auto whole = s.dir / "whole.bmp";
    testsupport::writeBytes(whole, bmp);
    s.files = {s.File(whole, 4)};
    Trigger(b->EditLoad);
    EXPECT_EQ(b->EntryInfos->Count(), count + 1) << s.LastMessage();

    // The editor's Load refuses it the same way and keeps its picture.
    const auto cut = s.dir / "cut.bmp";
    testsupport::writeBytes(cut, Bytes(bmp.begin(), bmp.begin() + std::ptrdiff_t(bmp.size() / 2)));
    ASSERT_TRUE(b->SelectIndex(0));
    Trigger(b->EditViewDetailed);
    TfEditorForm* e = s.ActiveEditor();
    ASSERT_NE(e, nullptr);
    const TSubFlatGraphic* shownPicture = e->MyGraphic.get();
    s.files = {s.File(cut, 4)};
    Trigger(e->EditLoad);
    EXPECT_EQ(e->MyGraphic.get(), shownPicture);
    EXPECT_TRUE(Contains(s.LastMessage(), cut.string() + " : the file ends after")) << s.LastMessage();
}

TEST(DappenFiles, AnArchiveWhosePaletteCannotBeReadOpensWithTheDefaultPalette)
{
    Session s;
    BrowserProperties->UseWadPalette = 1;
    const Bytes palette = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    TFormBrowser* b = OpenExcerpt(s, {WadEntry{"palette", '@', Bytes(palette.begin(), palette.begin() + 300)}});
    ASSERT_NE(b, nullptr) << s.LastMessage();
    EXPECT_EQ(b->EntryInfos->Count(), 3);
    EXPECT_EQ(b->Palette, s.main->GlobalPalette);
    const std::string m = s.LastMessage();
    EXPECT_TRUE(Contains(m, "\"palette\"")) << m;
    EXPECT_TRUE(Contains(m, "300 bytes")) << m;
    EXPECT_TRUE(Contains(m, "default palette")) << m;
    EXPECT_FALSE(Contains(m, "Stream read error")) << m;
}
