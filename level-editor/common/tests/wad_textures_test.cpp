/*
 * Tests TQWadFile, the reader and appender for WAD2 archives, and TTextureList, which collects
 * textures from WAD archives and from folders of WAL files. It also tests PrepareWad, which
 * gathers the textures a level uses into a work archive. Helpers build archives in memory: makeWad
 * lays out a 12-byte header, the entry data, and a trailing directory of 32-byte records, and mip
 * writes one texture entry. A damaged archive makes TQWadFile throw an Exception whose message
 * starts with the path. TTextureList records such messages in Errors() and keeps whatever did
 * load.
 */
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/plane.h"
#include "level-editor/common/vcore/textures.h"
#include "level-editor/common/vcore/wad.h"

#include "platform/core/bytes.h"
#include "testsupport/namedpipe.h"
#include "testsupport/testsupport.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace vantor;
namespace fs = std::filesystem;

namespace {

std::string fx(const std::string& rel) { return testsupport::fixture(rel).string(); }

// Runs f and returns the text of any std::exception it throws, or "no error" if it returns
// normally. Exceptions of other types propagate.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

std::int32_t le32(const std::vector<std::uint8_t>& d, std::size_t at)
{
    // The top byte is widened to uint32 before the shift, so a set high bit cannot overflow int.
    // For example, bytes 12, 0, 0, 0 give 12.
    return static_cast<std::int32_t>(d[at] | d[at + 1] << 8 | d[at + 2] << 16 | std::uint32_t(d[at + 3]) << 24);
}

// A small archive: each entry is (type, name, data); the directory goes last.
std::vector<std::uint8_t> makeWad(const std::vector<std::tuple<char, std::string, std::vector<std::uint8_t>>>& entries)
{
    plat::ByteWriter w;
    w.bytes("WAD2", 4);
    w.i32le(static_cast<std::int32_t>(entries.size()));
    // This is a placeholder for the directory offset, which is patched at byte 8 once all the data
    // is written.
    w.i32le(0);
    std::vector<std::int32_t> offsets;
    for (const auto& [type, name, data] : entries) {
        // An entry's offset is the writer's size before its bytes, so the first entry always
        // starts at 12, right after the header.
        offsets.push_back(static_cast<std::int32_t>(w.size()));
        w.bytes(data);
    }
    w.patchU32le(8, static_cast<std::uint32_t>(w.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& [type, name, data] = entries[i];
        w.i32le(offsets[i]);
        w.i32le(static_cast<std::int32_t>(data.size()));
        // Both size fields get the data length.
        w.i32le(static_cast<std::int32_t>(data.size()));
        // The record is 4+4+4 bytes of offset and sizes, a type byte, a zero byte, a zero 16-bit
        // field and a 16-byte name, 32 bytes in all.
        w.u8(static_cast<std::uint8_t>(type));
        w.u8(0);
        w.u16le(0);
        w.fixedString(name, 16);
    }
    return w.take();
}

std::vector<std::uint8_t> mip(const std::string& name, std::uint32_t w, std::uint32_t h, std::uint8_t fill,
                              std::size_t pixelBytes)
{
    // The entry holds a 16-byte name, width, height, four 32-bit values all set to 40, then
    // pixelBytes copies of fill. The pixel count is passed apart from w and h, so a test can make
    // the two disagree.
    plat::ByteWriter m;
    m.fixedString(name, 16);
    m.u32le(w);
    m.u32le(h);
    m.u32le(40);
    m.u32le(40);
    m.u32le(40);
    m.u32le(40);
    std::vector<std::uint8_t> px(pixelBytes, fill);
    m.bytes(px);
    return m.take();
}

} // namespace

TEST(Wad, FixtureArchivesLoad)
{
    TQWadFile wad(fx("wad/cr8_czg.wad"));
    // EntryCount counts every directory record, while Count counts the listed entries. The two
    // match here because every entry is listed.
    EXPECT_EQ(wad.EntryCount(), 21);
    EXPECT_EQ(wad.Count(), 21);
    EXPECT_EQ(wad.DirectoryOffset(), 294612);
    // Lookups ignore case, and stored names come back in lower case, as entry 2 shows.
    EXPECT_EQ(wad.IndexOf("SpeedM_1"), 5);
    EXPECT_TRUE(wad.Contains("CAN-O-JAM"));
    const TWadDirObject* e = wad.GetEntry(2);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->name, "cr8_czg_3");
    EXPECT_EQ(e->type, 'D');
    EXPECT_EQ(e->width, 64);
    EXPECT_EQ(e->height, 128);
    EXPECT_EQ(e->offset, 10972);
    EXPECT_EQ(e->sizeInFile, 10920);
    // Out-of-range indices, including negative ones, give nullptr instead of throwing.
    EXPECT_EQ(wad.GetEntry(21), nullptr);
    EXPECT_EQ(wad.GetEntry(-1), nullptr);

    std::vector<std::uint8_t> data;
    // ReadEntry fills data with exactly sizeInFile bytes from offset, and returns false for an
    // index that does not exist.
    ASSERT_TRUE(wad.ReadEntry(2, data));
    auto whole = testsupport::readBytes(fx("wad/cr8_czg.wad"));
    EXPECT_EQ(data, std::vector<std::uint8_t>(whole.begin() + 10972, whole.begin() + 10972 + 10920));
    EXPECT_FALSE(wad.ReadEntry(99, data));

    TWadDirObject copy;
    copy.width = 7;
    copy.Assign(*e);
    EXPECT_EQ(copy.name, "cr8_czg_3");
    EXPECT_EQ(copy.width, 7); // not copied

    EXPECT_EQ(TQWadFile(fx("wad/hintskip.wad")).Count(), 4);
}

TEST(Wad, AnArchiveSwappedForAPipeIsRefusedWhenAnEntryIsRead)
{
    // Entries are read from the file when a texture is wanted; by then another program may have
    // put a pipe in its place. Its writer hands over the archive: a reader that waited gets it.
    testsupport::TempDir dir;
    const auto path = dir.copyFixture("wad/cr8_czg.wad");
    TQWadFile wad(path.string());
    const auto whole = testsupport::readBytes(path);
    // The pipe can only matter because ReadEntry opens the path again after construction.
    std::filesystem::remove(path);
    // The head of it, up to the entry read, fits the pipe's buffer.
    testsupport::NamedPipe pipe(path, std::string(whole.begin(), whole.begin() + 32768));
    std::vector<std::uint8_t> data;
    try {
        wad.ReadEntry(2, data);
        ADD_FAILURE() << "read " << data.size() << " bytes through a pipe";
    } catch (const std::exception& e) {
        // Only the phrase is checked, since the rest of the message may vary.
        EXPECT_NE(std::string(e.what()).find("it is not a regular file"), std::string::npos) << e.what();
    }
}

TEST(Wad, DamagedArchivesAreRefusedWithAMessage)
{
    const char* damaged[] = {"bad_magic",          "directory_out_of_bounds", "entry_count_too_large",
                             "entry_out_of_bounds", "too_small",               "skips_empty_entry_name",
                             "wad3_empty",         "wad3_hl"};
    for (const char* name : damaged) {
        std::string file = fx(std::string("wad/") + name + ".wad");
        std::string msg;
        try {
            TQWadFile wad(file);
            ADD_FAILURE() << name << " was accepted";
        } catch (const Exception& e) {
            msg = e.what();
        }
        // An rfind at position 0 tests that the message starts with the path, and the next check
        // that something follows it.
        EXPECT_EQ(msg.rfind(file, 0), 0u) << msg; // the message names the file
        EXPECT_GT(msg.size(), file.size()) << name;

        // The texture list lists it as a source, adds none of its damaged entries and says
        // why, naming the archive; the textures of the sound archive stay.
        TTextureList list(nullptr);
        list.LoadWad(fx("wad/cr8_a_excerpt.wad"));
        EXPECT_NO_THROW(list.LoadWad(file)) << name;
        // The sound archive contributes its two textures. The damaged file adds none but still
        // counts as the second source.
        EXPECT_EQ(list.TextureCount(), 2) << name;
        EXPECT_EQ(list.SourceCount(), 2) << name;
        ASSERT_FALSE(list.Errors().empty()) << name;
        // The first recorded error is exactly the message the constructor threw.
        EXPECT_EQ(list.Errors()[0], msg) << name;
    }
    EXPECT_EQ(errorOf([] { TQWadFile w(fx("wad/bad_magic.wad")); }),
              fx("wad/bad_magic.wad") + ": not a valid WAD file");
    EXPECT_EQ(errorOf([] { TQWadFile w(fx("wad/wad3_hl.wad")); }), fx("wad/wad3_hl.wad") + ": not a valid WAD file");
}

TEST(Wad, MissingArchiveIsCreatedOnlyWhenAsked)
{
    testsupport::TempDir dir;
    std::string game = (dir / "gfx.wad").string();
    // Without the create flag, a missing archive is an error and no file appears.
    EXPECT_EQ(errorOf([&] { TQWadFile w(game); }), game + " not found");
    EXPECT_FALSE(fs::exists(game));

    std::string work = (dir / TQWadFile::WorkArchiveName).string();
    // With true, a missing path becomes an empty archive: the magic, a count of 0 and a directory
    // offset of 12, so the file is just the 12-byte header.
    TQWadFile w(work, true);
    EXPECT_EQ(w.Count(), 0);
    EXPECT_EQ(testsupport::readBytes(work), (std::vector<std::uint8_t>{'W', 'A', 'D', '2', 0, 0, 0, 0, 12, 0, 0, 0}));
}

TEST(Wad, AppendingBuildsAConsistentArchive)
{
    testsupport::TempDir dir;
    std::string work = (dir / "vantormain.wad").string();
    TQWadFile src(fx("wad/cr8_czg.wad"));
    TQWadFile w(work, true);
    // SaveToFile copies the named entry's data and record from src onto the end of this archive.
    w.SaveToFile(src, "cr8_czg_3");
    w.SaveToFile(src, "Coffin1");
    auto bytes = testsupport::readBytes(work);
    // Header, data 1, data 2, then a directory of two records.
    EXPECT_EQ(le32(bytes, 4), 2);
    // The directory offset is the 12-byte header plus 10920 bytes of cr8_czg_3 plus 21800 of
    // Coffin1, which is 32732.
    EXPECT_EQ(le32(bytes, 8), 12 + 10920 + 21800);
    // The file ends with two 32-byte records after the directory offset.
    EXPECT_EQ(bytes.size(), 12u + 10920 + 21800 + 64);
    EXPECT_EQ(w.EntryCount(), 2);
    EXPECT_EQ(w.DirectoryOffset(), 12 + 10920 + 21800);
    EXPECT_EQ(le32(bytes, 12 + 10920 + 21800), 12);          // first record's data offset
    // 10932 is 12 + 10920, so the second entry's data directly follows the first.
    EXPECT_EQ(le32(bytes, 12 + 10920 + 21800 + 32), 10932);  // second record's
    std::vector<std::uint8_t> a, b;
    // Both archives are looked up by the lower-case name, and the copied entry must match byte for
    // byte.
    src.ReadEntry(src.IndexOf("coffin1"), a);
    w.ReadEntry(w.IndexOf("coffin1"), b);
    EXPECT_EQ(a, b);

    // A name already there (in any case), or one the source lacks, changes nothing.
    w.SaveToFile(src, "CR8_CZG_3");
    w.SaveToFile(src, "no_such_texture");
    // Identical file bytes show that neither call rewrote anything, not even the directory.
    EXPECT_EQ(testsupport::readBytes(work), bytes);

    // Reopened, the archive reads the same.
    TQWadFile again(work);
    EXPECT_EQ(again.Count(), 2);
    EXPECT_EQ(again.GetEntry(1)->name, "coffin1");
    EXPECT_EQ(again.GetEntry(1)->width, 128);
}

TEST(Wad, AppendingKeepsEntriesOfOtherTypes)
{
    testsupport::TempDir dir;
    std::string file = (dir / "mixed.wad").string();
    std::vector<std::uint8_t> palette(768, 9), conchars(128 * 128, 3);
    plat::ByteWriter pic;
    // The flat picture has width 24, height 2 and 24*2 = 48 pixel bytes.
    pic.i32le(24);
    pic.i32le(2);
    pic.zeros(48);
    testsupport::writeBytes(file, makeWad({{'@', "palette", palette},
                                          {'D', "base", mip("base", 16, 16, 5, 256)},
                                          {'E', "conchars", conchars},
                                          {'B', "num_0", pic.take()}}));
    TQWadFile w(file);
    ASSERT_EQ(w.Count(), 2); // only the texture and the flat picture are listed
    EXPECT_EQ(w.EntryCount(), 4);
    EXPECT_EQ(w.GetEntry(1)->type, 'B');
    EXPECT_EQ(w.GetEntry(1)->width, 24);
    EXPECT_EQ(w.GetEntry(1)->height, 2);
    TTextureList list(nullptr);
    list.LoadWad(file);
    EXPECT_EQ(list.TextureCount(), 1); // only mip textures become textures

    TQWadFile src(fx("wad/hintskip.wad"));
    // Appending to an archive that holds unlisted types must keep their records and data.
    w.SaveToFile(src, "skip");
    auto bytes = testsupport::readBytes(file);
    std::int32_t dirOffset = le32(bytes, 8);
    EXPECT_EQ(le32(bytes, 4), 5);
    EXPECT_EQ(static_cast<std::size_t>(dirOffset) + 5 * 32, bytes.size()); // the directory comes last
    // Byte 12 of each record is its type, so the first record is still the palette and the third
    // is still conchars.
    EXPECT_EQ(bytes[static_cast<std::size_t>(dirOffset) + 12], '@');
    EXPECT_EQ(bytes[static_cast<std::size_t>(dirOffset) + 32 * 2 + 12], 'E');
    // The other entries' data is where their records say.
    EXPECT_EQ(bytes[static_cast<std::size_t>(le32(bytes, dirOffset))], 9);
    EXPECT_EQ(bytes[static_cast<std::size_t>(le32(bytes, dirOffset + 64))], 3);
    TQWadFile again(file);
    // There are three listed entries now: base, num_0 and the appended skip.
    EXPECT_EQ(again.Count(), 3);
    EXPECT_EQ(again.EntryCount(), 5);

    // A name of 16 characters fills its field without a terminating zero and reads back whole.
    std::string longName = "abcdefghijklmnop";
    testsupport::writeBytes(dir / "long.wad", makeWad({{'D', longName, mip(longName, 2, 2, 7, 4)}}));
    TQWadFile longSrc((dir / "long.wad").string());
    ASSERT_EQ(longSrc.GetEntry(0)->name, longName);
    again.SaveToFile(longSrc, longName);
    TQWadFile third(file);
    ASSERT_EQ(third.Count(), 4);
    // The new entry is fourth among the listed entries and sixth overall.
    EXPECT_EQ(third.GetEntry(3)->name, longName);
    EXPECT_EQ(third.EntryCount(), 6);
}

TEST(Wad, WorkArchiveBesideTheProgram)
{
    testsupport::TempDir dir;
    // With this variable set, WorkWadPath resolves to vantormain.wad inside the temporary folder.
    testsupport::ScopedEnv programDir("SUITE_PROGRAM_DIR", dir.path().string());
    EXPECT_EQ(WorkWadPath(), dir / "vantormain.wad");
    TTextureList two(nullptr);
    two.LoadWad(fx("wad/cr8_czg.wad"));
    two.LoadWad(fx("wad/hintskip.wad"));
    // Given no output folder, PrepareWad builds the work archive at WorkWadPath() because the list
    // has two sources.
    EXPECT_EQ(PrepareWad(two, false, {"hint"}, nullptr), (dir / "vantormain.wad").string());
    EXPECT_EQ(TQWadFile((dir / "vantormain.wad").string()).Count(), 2); // "hint" and "*waterskip"
}

TEST(Textures, LoadWadFixtures)
{
    TTextureList list(nullptr);
    list.LoadWad(fx("wad/cr8_czg.wad"));
    EXPECT_EQ(list.TextureCount(), 21);
    ASSERT_EQ(list.SourceCount(), 1);
    EXPECT_EQ(list.SourceName(0), fx("wad/cr8_czg.wad"));
    // Sorted without regard to case, names in lower case.
    std::vector<std::string> names;
    list.FillStrings(names);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(names.front(), "blowjob_machine");
    int w = 0, h = 0;
    list.GetTextureSize("SpeedM_1", w, h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 128);
    // An unknown name reports -1 for both sizes, not 0.
    list.GetTextureSize("missing", w, h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);
    // The lookup ignores case, and the pixels are width*height bytes, 4096 here.
    const std::uint8_t* px = list.GetTextureInfo("CR8_CZG_1", w, h);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w * h, 4096);
    EXPECT_EQ(px[0], 17);
    EXPECT_EQ(px[4095], 19);
    EXPECT_EQ(list.GetTextureInfo("missing", w, h), nullptr);
    EXPECT_EQ(list.FindTexture("nope"), nullptr);

    // A missing file adds nothing, not even a source.
    list.LoadWad("/nonexistent/gfx.wad");
    EXPECT_EQ(list.SourceCount(), 1);

    // Through the game palette: colours 11..245 stay, colour 0 goes to the display's black.
    TQPalette pal(fx("palette/palette.lmp"));
    TTextureList translated(&pal);
    translated.LoadWad(fx("wad/hintskip.wad"));
    px = translated.GetTextureInfo("skip", w, h);
    ASSERT_NE(px, nullptr);
    // The first pixel has gone through Translation, so it equals the palette's mapping for raw
    // index 0.
    EXPECT_EQ(px[0], pal.Translation()[0]);
}

TEST(Textures, FirstArchiveReadWinsAName)
{
    TTextureList a(nullptr), b(nullptr);
    a.LoadWad(fx("wad/cr8_czg.wad"));
    a.LoadWad(fx("wad/cr8_a_excerpt.wad"));
    b.LoadWad(fx("wad/cr8_a_excerpt.wad"));
    b.LoadWad(fx("wad/cr8_czg.wad"));
    int w, h;
    a.GetTextureSize("cr8_czg_1", w, h);
    // List a read cr8_czg.wad first, so its 64-tall cr8_czg_1 wins. List b read the excerpt first,
    // and that copy is 128 tall.
    EXPECT_EQ(h, 64);
    b.GetTextureSize("cr8_czg_1", w, h);
    EXPECT_EQ(h, 128);
    // The result is 21 from cr8_czg.wad plus the excerpt's 2, less the name they share, which is
    // 22.
    EXPECT_EQ(a.TextureCount(), 22);
    EXPECT_EQ(a.SourceCount(), 2);
}

TEST(Textures, DamagedTexturesAreRefused)
{
    testsupport::TempDir dir;
    struct Case {
        const char* file;
        std::uint32_t w, h;
        std::size_t pixels;
        const char* says;
    } cases[] = {
        {"zero.wad", 0, 16, 0, "has no pixels"},
        {"flat.wad", 16, 0, 16, "has no pixels"},
        {"huge.wad", 0x10000, 0x10000, 64, "lies outside its entry"}, // 2^32 pixels: no 32-bit wrap
        {"short.wad", 16, 16, 255, "lies outside its entry"},
    };
    for (const Case& c : cases) {
        std::string path = (dir / c.file).string();
        // Each archive pairs a sound 2x2 texture with a damaged one. A zero width or height has no
        // pixels. A 16x16 texture needs 256 bytes but has 255, and 65536x65536 needs 2^32 bytes,
        // so both of those lie outside their entry.
        testsupport::writeBytes(path, makeWad({{'D', "ok", mip("ok", 2, 2, 1, 4)},
                                               {'D', "bad", mip("bad", c.w, c.h, 1, c.pixels)}}));
        TTextureList list(nullptr);
        EXPECT_NO_THROW(list.LoadWad(path));
        // Each archive produces exactly one error, for the damaged texture only.
        ASSERT_EQ(list.Errors().size(), 1u) << c.file;
        const std::string msg = list.Errors()[0];
        EXPECT_EQ(msg.rfind(path, 0), 0u) << msg;
        EXPECT_NE(msg.find(c.says), std::string::npos) << c.file << ": " << msg;
        // The message quotes the name of the texture it refused.
        EXPECT_NE(msg.find("\"bad\""), std::string::npos) << msg;
        // The damaged texture is passed over, the sound one loads.
        EXPECT_EQ(list.TextureCount(), 1) << c.file;
        EXPECT_TRUE(list.Contains("ok")) << c.file;
    }
    // An entry whose data lies outside the file is passed over the same way.
    {
        std::vector<std::uint8_t> bytes = makeWad({{'D', "ok", mip("ok", 2, 2, 1, 4)}, {'D', "far", mip("far", 2, 2, 1, 4)}});
        // The second record's offset (directory at the end, records of 32 bytes).
        const std::size_t dirOffset = bytes[8] | bytes[9] << 8 | bytes[10] << 16 | std::size_t(bytes[11]) << 24;
        // Setting 0xff in the low two bytes puts the data at offset 65535 or more, well past the
        // end of this small file.
        bytes[dirOffset + 32] = 0xff;
        bytes[dirOffset + 33] = 0xff;
        const std::string path = (dir / "far.wad").string();
        testsupport::writeBytes(path, bytes);
        TTextureList list(nullptr);
        list.LoadWad(path);
        EXPECT_EQ(list.TextureCount(), 1);
        EXPECT_TRUE(list.Contains("ok"));
        ASSERT_EQ(list.Errors().size(), 1u);
        // The message gives both the entry index and the quoted name.
        EXPECT_NE(list.Errors()[0].find("entry 1 \"far\" lies outside the file"), std::string::npos)
            << list.Errors()[0];
    }

    // WAL files: too short, no pixels, picture beyond the end.
    auto wal = testsupport::readBytes(testsupport::fixture("wal/lavatest.wal"));
    // Sixty bytes stops short of byte 100, where the pixels begin (see the b_pv_v1a1 check below).
    std::vector<std::uint8_t> cut(wal.begin(), wal.begin() + 60);
    std::vector<std::uint8_t> zero = wal;
    zero[32] = zero[33] = 0; // width 0
    // lavatest is 64x64, so it needs 100 + 4096 bytes, and this copy is one byte short.
    std::vector<std::uint8_t> beyond(wal.begin(), wal.begin() + 100 + 64 * 64 - 1);
    for (auto* bytes : {&cut, &zero, &beyond}) {
        testsupport::writeBytes(dir / "bad.wal", *bytes);
        TTexture t;
        EXPECT_THROW(t.LoadWal((dir / "bad.wal").string(), nullptr), Exception);
        // A failed load leaves the texture with no pixels.
        EXPECT_TRUE(t.pixels.empty());
    }
}

TEST(Textures, WalFolder)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "q2" / "e1u1");
    fs::create_directories(dir / "q2" / ".svn");
    dir.copyFixture("wal/lavatest.wal", "q2/lavatest.wal");
    dir.copyFixture("wal/b_pv_v1a1.wal", "q2/e1u1/b_pv_v1a1.WAL");
    dir.copyFixture("wal/b_rc_v4.wal", "q2/.svn/b_rc_v4.wal"); // hidden folders are not read
    // Three bytes cannot be a WAL file. It is counted as found but produces an error.
    testsupport::writeBytes(dir / "q2" / "e1u1" / "broken.wal", {1, 2, 3});
    testsupport::writeText(dir / "q2" / "readme.txt", "not a texture");

    TTextureList list(nullptr);
    int found = list.LoadWalFolder((dir / "q2").string());
    // The count is three: lavatest, the upper-case .WAL and the broken file. The file under .svn
    // and the readme are not counted.
    EXPECT_EQ(found, 3);
    EXPECT_EQ(list.TextureCount(), 2);
    ASSERT_EQ(list.SourceCount(), 2);
    // Sources are folder paths with a trailing slash, the root first and then e1u1.
    EXPECT_EQ(list.SourceName(0), (dir / "q2").string() + "/");
    EXPECT_EQ(list.SourceName(1), (dir / "q2" / "e1u1").string() + "/");
    ASSERT_EQ(list.Errors().size(), 1u);
    EXPECT_NE(list.Errors()[0].find("broken.wal"), std::string::npos);

    // FindTexture ignores case.
    TTexture* lava = list.FindTexture("LavaTest");
    ASSERT_NE(lava, nullptr);
    EXPECT_EQ(lava->width, 64);
    EXPECT_EQ(lava->height, 64);
    EXPECT_EQ(lava->flags, 9);
    EXPECT_EQ(lava->contents, 8);
    EXPECT_EQ(lava->value, 700);
    int w, h;
    list.GetTextureSize("b_pv_v1a1", w, h);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 256);
    auto raw = testsupport::readBytes(testsupport::fixture("wal/b_pv_v1a1.wal"));
    const std::uint8_t* px = list.GetTextureInfo("b_pv_v1a1", w, h);
    // The pixels are the file's bytes from offset 100 on, left unchanged because the list has no
    // palette.
    EXPECT_TRUE(std::equal(px, px + w * h, raw.begin() + 100));

    // A face takes the texture's surface fields through the current list.
    SetCurrentTextureLookup(&list);
    TQPlane p;
    p.SetTexture("lavatest");
    EXPECT_EQ(p.flags, 9);
    EXPECT_EQ(p.value, 700);
    SetCurrentTextureLookup(nullptr);

    // A list that is freed while current stops being the current one.
    {
        TTextureList gone(nullptr);
        gone.LoadWalFolder((dir / "q2").string());
        SetCurrentTextureLookup(&gone);
    }
    // Destroying the list that is current clears the current lookup.
    EXPECT_EQ(CurrentTextureLookup(), nullptr);
    p.SetTexture("lavatest");
    // With no current list, SetTexture resets the surface fields. Flags was 9 before.
    EXPECT_EQ(p.flags, 0);

    // A missing folder: listed as a source, nothing found.
    TTextureList none(nullptr);
    EXPECT_EQ(none.LoadWalFolder((dir / "nothing").string()), 0);
    EXPECT_EQ(none.SourceCount(), 1);

    // LoadWal also works on a lone texture outside any list, given a null palette.
    TTexture water;
    water.LoadWal(fx("wal/watertest.wal"), nullptr);
    EXPECT_EQ(water.flags, 9);
    EXPECT_EQ(water.contents, 32);
    EXPECT_EQ(water.value, 120);
}

TEST(Textures, WalFolderWithLinksBackIsReadOnce)
{
    // Two links back to the folder in each sub-folder would double the walk at every level.
    testsupport::TempDir dir;
    fs::create_directories(dir / "q2" / "sub");
    dir.copyFixture("wal/lavatest.wal", "q2/lavatest.wal");
    dir.copyFixture("wal/b_rc_v4.wal", "q2/sub/b_rc_v4.wal");
    fs::create_directory_symlink("..", dir / "q2" / "sub" / "up1");
    fs::create_directory_symlink(dir / "q2", dir / "q2" / "sub" / "up2");
    fs::create_directory_symlink(".", dir / "q2" / "self");
    // A link to a folder outside the tree is read like any sub-folder.
    fs::create_directories(dir / "other");
    dir.copyFixture("wal/watertest.wal", "other/watertest.wal");
    fs::create_directory_symlink(dir / "other", dir / "q2" / "more");

    TTextureList list(nullptr);
    // There are three textures: lavatest, b_rc_v4 read once despite up1, up2 and self, and
    // watertest reached through the "more" link.
    EXPECT_EQ(list.LoadWalFolder((dir / "q2").string()), 3);
    EXPECT_EQ(list.TextureCount(), 3);
    ASSERT_EQ(list.SourceCount(), 3);
    // The linked folder is listed by its path inside the tree, not by its target. The links back
    // add no source, leaving three.
    EXPECT_EQ(list.SourceName(1), (dir / "q2" / "more").string() + "/");
    EXPECT_EQ(list.SourceName(2), (dir / "q2" / "sub").string() + "/");
}

TEST(Textures, NormalNamesAndDrawSize)
{
    struct Case {
        const char* name;
        bool normal;
    } cases[] = {{"", false},          {"*water1", false}, {"+0button", false}, {"clip", false},
                 {"trigger", false},   {"origin", false},  {"sky4", false},     {"e1u1/sky1", false},
                 {"e1u1/clip", false}, {"{fence", false},  {"city4_6", true},   {"1wall", true},
                 {"e1u1/floor1_3", true}, {"e1u1/+0btn", false}, {"clipper", true}, {"xsky", true}};
    // Names that are empty, or start with *, + or {, are not normal. Neither are clip, trigger,
    // origin, or names starting with sky, even after a folder prefix. The results for "clipper"
    // and "xsky" show that clip must match whole and that sky counts only at the start.
    for (const Case& c : cases)
        EXPECT_EQ(TTextureList::IsNormalTexture(c.name), c.normal) << c.name;

    TTextureList list(nullptr);
    list.LoadWad(fx("wad/hintskip.wad"));
    EXPECT_EQ(list.FirstNormalTexture(), "hint"); // "*waterskip" sorts first and is skipped
    std::vector<std::string> special{"used"};
    // The list's special names are appended after the entries already in the vector, here only
    // *waterskip.
    list.AddSpecialTextures(special);
    EXPECT_EQ(special, (std::vector<std::string>{"used", "*waterskip"}));
    TTextureList empty(nullptr);
    EXPECT_EQ(empty.FirstNormalTexture(), "");

    int w, h;
    // Both sides are halved until they fit. 64x64 halves once to 32x32 for a 40x40 box. 128x32
    // halves twice to 32x8 for width 40. A texture that already fits keeps its size.
    TTexture::FitSize(64, 64, 40, 40, w, h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    TTexture::FitSize(64, 64, 64, 100, w, h);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 64);
    TTexture::FitSize(128, 32, 40, 100, w, h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 8);
}

namespace {
// Records every status text it is given, so the test can see when status was shown and cleared.
struct Status : TStatusSink {
    std::vector<std::string> texts;
    void SetStatusText(const std::string& t) override { texts.push_back(t); }
};
} // namespace

TEST(WorkArchive, PrepareWad)
{
    testsupport::TempDir dir;
    Status status;
    TTextureList one(nullptr);
    one.LoadWad(fx("wad/cr8_czg.wad"));
    // With a single source, PrepareWad returns that archive's path and writes nothing.
    EXPECT_EQ(PrepareWad(one, false, {"coffin1"}, dir.path(), &status), fx("wad/cr8_czg.wad"));
    EXPECT_FALSE(fs::exists(dir / "vantormain.wad")); // one archive: named directly
    // With the flag set, the result is an empty string, again without any status text.
    EXPECT_EQ(PrepareWad(one, true, {"coffin1"}, dir.path(), &status), "");
    EXPECT_TRUE(status.texts.empty());

    TTextureList two(nullptr);
    two.LoadWad(fx("wad/cr8_czg.wad"));
    two.LoadWad(fx("wad/hintskip.wad"));
    two.LoadWad(fx("wad/fence.wad"));
    // Names that differ only in case are added once, and names found in no source are skipped.
    std::string work = PrepareWad(two, false, {"Coffin1", "skip", "coffin1", "not_anywhere"}, dir.path(), &status);
    EXPECT_EQ(work, (dir / "vantormain.wad").string());
    // Status shows a message while the archive is built and is cleared afterwards.
    EXPECT_EQ(status.texts, (std::vector<std::string>{"Preparing WAD...", ""}));
    TQWadFile w(work);
    // The used textures once each, then the special ones ("*waterskip", "{trigger").
    ASSERT_EQ(w.Count(), 4);
    EXPECT_EQ(w.GetEntry(0)->name, "coffin1");
    EXPECT_EQ(w.GetEntry(1)->name, "skip");
    EXPECT_EQ(w.GetEntry(2)->name, "*waterskip");
    EXPECT_EQ(w.GetEntry(3)->name, "{trigger");

    // A second preparation reuses the archive and appends only what is new.
    auto before = testsupport::readBytes(work);
    // skip is already in the archive, so only dex_5 is appended.
    PrepareWad(two, false, {"skip", "dex_5"}, dir.path(), &status);
    TQWadFile again(work);
    ASSERT_EQ(again.Count(), 5);
    EXPECT_EQ(again.GetEntry(4)->name, "dex_5");
    auto after = testsupport::readBytes(work);
    // The entry data from byte 12 up to the old directory is unchanged. New data went after it,
    // and the directory was written again at the end.
    EXPECT_TRUE(std::equal(before.begin() + 12, before.begin() + le32(before, 8), after.begin() + 12));

    // Read back as textures, the work archive holds the very bytes of the sources.
    TTextureList fromWork(nullptr);
    fromWork.LoadWad(work);
    for (const char* name : {"coffin1", "skip", "*waterskip", "{trigger", "dex_5"}) {
        const TTexture* a = fromWork.FindTexture(name);
        const TTexture* b = two.FindTexture(name);
        ASSERT_NE(a, nullptr) << name;
        ASSERT_NE(b, nullptr) << name;
        EXPECT_EQ(a->width, b->width);
        EXPECT_EQ(a->height, b->height);
        EXPECT_EQ(a->pixels, b->pixels) << name;
    }

    // An independent reader agrees on the layout: count, directory last, data in bounds.
    if (testsupport::readerAvailable("python3")) {
        std::string out;
        // The script unpacks the magic, count and directory offset, and checks that each record's
        // data ends before the directory. For each entry it prints the name with the width and
        // height read 16 bytes into its data.
        int rc = testsupport::runProgram(
            {"python3", "-c",
             "import struct,sys\n"
             "d=open(sys.argv[1],'rb').read()\n"
             "m,n,o=struct.unpack_from('<4sii',d,0)\n"
             "assert m==b'WAD2' and o+32*n==len(d)\n"
             "for i in range(n):\n"
             "  off,ds,s,t,c,p,nm=struct.unpack_from('<iiibbh16s',d,o+32*i)\n"
             "  assert off+ds<=o\n"
             "  w,h,l0=struct.unpack_from('<III',d,off+16)\n"
             "  print(nm.split(b'\\0')[0].decode(),w,h)\n",
             work},
            &out);
        EXPECT_EQ(rc, 0);
        // The five records come in the order they were added, with the sizes of the source
        // textures.
        EXPECT_EQ(out, "coffin1 128 128\nskip 64 64\n*waterskip 64 64\n{trigger 64 64\ndex_5 128 128\n");
    }
}

TEST(WorkArchive, DamagedSourcesGiveWhatTheTextureListLoaded)
{
    // Beside sound archives: one with a wrong signature, one whose only entry lies outside the
    // file, and one with a sound texture among damaged ones. "beta" is damaged in the first
    // archive that lists it, so the list (and the work archive) take it from the next one.
    testsupport::TempDir dir;
    const std::string mixed = (dir / "mixed.wad").string();
    // gamma declares 8x8, which is 64 pixels, but carries only 16, so it fails to load.
    std::vector<std::uint8_t> damagedPicture = mip("gamma", 8, 8, 3, 16);
    testsupport::writeBytes(mixed, makeWad({{'D', "alpha", mip("alpha", 4, 4, 1, 16)},
                                            {'D', "beta", mip("beta", 0, 4, 2, 16)},
                                            {'D', "gamma", damagedPicture}}));
    const std::string second = (dir / "second.wad").string();
    testsupport::writeBytes(second, makeWad({{'D', "beta", mip("beta", 2, 2, 7, 4)}}));
    TTextureList list(nullptr);
    for (const std::string& f : {fx("wad/bad_magic.wad"), fx("wad/entry_out_of_bounds.wad"), mixed, second,
                                 fx("wad/hintskip.wad")})
        list.LoadWad(f);
    ASSERT_EQ(list.SourceCount(), 5);
    ASSERT_FALSE(list.Errors().empty());

    fs::create_directory(dir / "work");
    std::string work;
    // PrepareWad must not throw, despite the errors the list recorded.
    ASSERT_NO_THROW(work = PrepareWad(list, false, {"alpha", "beta", "gamma", "toofar", "skip"}, dir / "work", nullptr));
    EXPECT_EQ(work, (dir / "work" / "vantormain.wad").string());
    TQWadFile w(work);
    std::vector<std::string> names;
    for (int i = 0; i < w.Count(); ++i)
        names.push_back(w.GetEntry(i)->name);
    // What did not load is left out, as a texture in no archive is; then the special texture.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta", "skip", "*waterskip"}));
    TTextureList fromWork(nullptr);
    fromWork.LoadWad(work);
    EXPECT_TRUE(fromWork.Errors().empty());
    for (const std::string& n : names) {
        const TTexture* a = fromWork.FindTexture(n);
        const TTexture* b = list.FindTexture(n);
        ASSERT_TRUE(a && b) << n;
        EXPECT_EQ(a->pixels, b->pixels) << n;
    }
    // beta was taken from second.wad, whose copy is 2x2.
    EXPECT_EQ(fromWork.FindTexture("beta")->width, 2);
}

TEST(Wad, MutatedArchivesGiveErrorsNeverCrashes)
{
    // Bytes of the header, the directory and the mip headers changed at random: every result is
    // either a loaded archive or a refusal with a message.
    auto original = testsupport::readBytes(testsupport::fixture("wad/hintskip.wad"));
    testsupport::TempDir dir;
    std::string path = (dir / "mutated.wad").string();
    // A fixed seed makes all 200 rounds repeat the same mutations.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    const std::size_t dirOffset = static_cast<std::size_t>(le32(original, 8));
    int refused = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bytes = original;
        // Each round makes between one and four byte changes.
        int changes = 1 + static_cast<int>(next() % 4);
        for (int c = 0; c < changes; ++c) {
            std::size_t at;
            // Each change hits the 12-byte header, somewhere in the directory, or one of the first
            // 40 bytes at one of four spots 5480 bytes apart.
            switch (next() % 3) {
            case 0: at = next() % 12; break;
            case 1: at = dirOffset + next() % (bytes.size() - dirOffset); break;
            default: at = 12 + (next() % 4) * 5480 + next() % 40; break;
            }
            bytes[at] = static_cast<std::uint8_t>(next());
        }
        // One round in five also truncates the file to a random shorter length.
        if (next() % 5 == 0)
            bytes.resize(next() % bytes.size());
        testsupport::writeBytes(path, bytes);
        try {
            TQWadFile wad(path);
            TTextureList list(nullptr);
            list.LoadWad(path);
            for (int i = 0; i < list.TextureCount(); ++i) {
                const TTexture* t = list.Texture(i);
                // Any texture that loads must have exactly width*height pixels. The product is
                // computed in size_t.
                ASSERT_EQ(t->pixels.size(), std::size_t(t->width) * std::size_t(t->height));
            }
        } catch (const Exception&) {
            ++refused;
        }
    }
    // At least one mutation must be refused, so the test cannot pass without ever damaging the
    // archive.
    EXPECT_GT(refused, 0);
}
