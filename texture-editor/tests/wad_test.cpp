/*
 * Exercises TQuickWadFile on the WAD2 layout. A 12-byte header (four-byte magic, entry count,
 * directory offset) is followed by the entry bodies and a directory of 32-byte records. The tests
 * load fixtures, save and reload, edit entries, check padding and the type letters, and check that
 * bad directory records are dropped with one combined warning. They also cover damaged files that
 * empty the archive, refused edits, over-long names, and a failed save that must leave the old
 * file in place. ReadRecords decodes saved directories independently of the code under test, and
 * MakeWad and MakeMip build input bytes.
 */
#include <gtest/gtest.h>

#include "texture-editor/core/LibWadFileUnit.h"
#include "texture-editor/tests/helpers.h"
#include "testsupport/testsupport.h"

using namespace dappen;
using namespace dappen_test;

namespace {

std::unique_ptr<TMemoryStream> StreamOf(Bytes b)
{
    // Add and Replace take an owned stream, and this helper wraps bytes in one.
    return std::make_unique<TMemoryStream>(std::move(b));
}

std::string LoadError(const Bytes& file)
{
    // Besides returning the message, checks that the failed load left no entries. Returns "" if
    // the load succeeded.
    TQuickWadFile wad;
    TMemoryStream s(file);
    try {
        wad.LoadFromStream(s);
    } catch (const EDappenError& e) {
        EXPECT_EQ(wad.Entries.Count(), 0);
        return e.what();
    }
    return "";
}

// The directory of a saved archive, decoded by the format's definition.
std::vector<WadRecord> ReadRecords(const Bytes& file, std::int32_t* dirOffset = nullptr)
{
    plat::ByteReader r(file);
    // Skips the magic. The count and directory offset follow, so entry bodies begin at offset 12.
    r.skip(4);
    std::int32_t n = r.i32le(), off = r.i32le();
    if (dirOffset)
        *dirOffset = off;
    r.seek(static_cast<std::size_t>(off));
    std::vector<WadRecord> recs;
    // Each record is three 32-bit values (position, stored size, full size), then type,
    // compression, two fill bytes and a 16-byte name: 32 bytes in all.
    for (int i = 0; i < n; ++i) {
        WadRecord rec;
        rec.filePos = r.i32le();
        rec.diskSize = r.i32le();
        rec.size = r.i32le();
        rec.type = r.u8();
        rec.compression = r.u8();
        // The two fill bytes of every record must be written as 0xFF.
        EXPECT_EQ(r.u8(), 0xFF);
        EXPECT_EQ(r.u8(), 0xFF);
        rec.name = std::string(reinterpret_cast<const char*>(r.take(16)), 16);
        recs.push_back(rec);
    }
    return recs;
}

} // namespace

TEST(QuickWad, FixturesLoadWithTheirEntries)
{
    const struct {
        const char* file;
        std::vector<std::string> firstIds;
        int count;
    } cases[] = {
        {"wad/cr8_czg.wad", {"cr8_czg_1", "cr8_czg_2", "cr8_czg_3"}, 21},
        {"wad/cr8_a_excerpt.wad", {"cr8_czg_1", "added"}, 2},
        {"wad/fence.wad", {"{trigger"}, 1},
        {"wad/hintskip.wad", {"skip", "hint", "hintskip", "*waterskip"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TQuickWadFile wad;
        wad.LoadFromFile(testsupport::fixture(c.file));
        // An empty LastWarning means no record of the fixture was discarded.
        EXPECT_TRUE(wad.LastWarning.empty());
        auto ids = wad.GetIdList();
        ASSERT_EQ(static_cast<int>(ids.size()), c.count);
        for (std::size_t i = 0; i < c.firstIds.size(); ++i)
            EXPECT_EQ(ids[i], c.firstIds[i]);
        // Every entry's bytes are the archive's bytes at the recorded position.
        const Bytes file = testsupport::readBytes(testsupport::fixture(c.file));
        for (int i = 0; i < wad.Entries.Count(); ++i) {
            auto* e = wad.Entry(i);
            EXPECT_EQ(e->TypeCode, etMipTexture);
            // Every fixture entry is a mip texture, stored with type letter 'D'.
            EXPECT_EQ(e->WadType, 'D');
            // The loaded stream has the record's size and the file's bytes starting at its
            // position.
            ASSERT_EQ(e->Stream->Size(), e->Size);
            EXPECT_TRUE(std::equal(e->Stream->Data().begin(), e->Stream->Data().end(), file.begin() + e->FilePos));
        }
    }
}

TEST(QuickWad, SavedFixtureReloadsWithTheSameEntries)
{
    testsupport::TempDir tmp;
    TQuickWadFile wad;
    wad.LoadFromFile(testsupport::fixture("wad/cr8_czg.wad"));
    // The saved copy is compared by ids and by each entry's bytes after loading it back.
    wad.SaveToFile(tmp / "copy.wad");

    TQuickWadFile again;
    again.LoadFromFile(tmp / "copy.wad");
    ASSERT_EQ(again.GetIdList(), wad.GetIdList());
    for (int i = 0; i < wad.Entries.Count(); ++i)
        EXPECT_EQ(again.Entry(i)->Stream->Data(), wad.Entry(i)->Stream->Data()) << i;
    // Entries of the fixture are multiples of 4 long: written one after another from offset 12.
    auto recs = ReadRecords(testsupport::readBytes(tmp / "copy.wad"));
    ASSERT_EQ(recs.size(), 21u);
    EXPECT_EQ(recs[0].filePos, 12);
    EXPECT_EQ(recs[1].filePos, 12 + recs[0].diskSize);
}

TEST(QuickWad, EditThenSaveAndReload)
{
    testsupport::TempDir tmp;
    auto path = tmp.copyFixture("wad/hintskip.wad");
    TQuickWadFile wad;
    wad.LoadFromFile(path);

    // Add normalizes the id in place: "new tex" becomes "new_tex".
    std::string id = "new tex";
    wad.Add(id, etMipTexture, StreamOf(MakeMip("new_tex", 8, 8)));
    EXPECT_EQ(id, "new_tex");
    std::string renamed = "HINT2";
    // The source id is found regardless of case, and the new id keeps its upper case.
    wad.Rename("hint", renamed);
    // Replace finds "skip" by "SKIP", keeps its place, stores "SKIP" as the id, and writes the
    // flat picture type as 'B'.
    wad.Replace("SKIP", etFlatPicture, StreamOf({9, 9, 9, 9, 9}));
    wad.Remove("hintskip");
    // The archive is written over the same file it was loaded from.
    wad.SaveToFile(path);

    TQuickWadFile back;
    back.LoadFromFile(path);
    // The replaced entry stays first, the removed one is gone and the added one comes last.
    EXPECT_EQ(back.GetIdList(), (std::vector<std::string>{"SKIP", "HINT2", "*waterskip", "new_tex"}));
    EXPECT_EQ(back.Entry(0)->TypeCode, etFlatPicture);
    EXPECT_EQ(back.Entry(0)->WadType, 'B');
    EXPECT_EQ(back.Entry(0)->Stream->Data(), (Bytes{9, 9, 9, 9, 9}));
    EXPECT_EQ(back.Entry(3)->Stream->Data(), MakeMip("new_tex", 8, 8));
    const Bytes original = testsupport::readBytes(testsupport::fixture("wad/hintskip.wad"));
    // The renamed entry's bytes equal the original file's bytes at 5492, so renaming leaves the
    // content untouched.
    EXPECT_TRUE(std::equal(back.Entry(1)->Stream->Data().begin(), back.Entry(1)->Stream->Data().end(),
                           original.begin() + 5492));
}

TEST(QuickWad, WrittenLayoutPaddingAndNames)
{
    TQuickWadFile wad;
    std::string a = "abc", b = "sixteen_chars_ab", c = "eight";
    wad.Add(a, etPalette, StreamOf({1, 2, 3, 4, 5}));
    wad.Add(b, etConsolePicture, StreamOf({7, 7, 7, 7, 7, 7, 7, 7}));
    // 0x12345 is a type code with no letter, so a type byte of 0 is written.
    wad.Add(c, 0x12345, StreamOf({}));
    TMemoryStream out;
    wad.SaveToStream(out);
    const Bytes& f = out.Data();

    std::int32_t dir = 0;
    auto recs = ReadRecords(f, &dir);
    // 5 bytes at 12 end at 17: padding 1, 2, 3; the 8-byte entry needs none; the empty one none.
    EXPECT_EQ(recs[0].filePos, 12);
    // Padding bytes count up and end at 3. They are not zeros.
    EXPECT_EQ(Bytes(f.begin() + 17, f.begin() + 20), (Bytes{1, 2, 3}));
    EXPECT_EQ(recs[1].filePos, 20);
    EXPECT_EQ(recs[2].filePos, 28);
    EXPECT_EQ(dir, 28);
    // The directory starts at 28 and holds three records of 32 bytes each.
    EXPECT_EQ(f.size(), 28u + 3 * 32);
    EXPECT_EQ(recs[0].diskSize, 5);
    EXPECT_EQ(recs[0].size, 5);
    // etPalette is written as '@' and etConsolePicture as 'E'.
    EXPECT_EQ(recs[0].type, '@');
    EXPECT_EQ(recs[1].type, 'E');
    EXPECT_EQ(recs[2].type, 0); // a code outside the table
    EXPECT_EQ(recs[0].name, std::string("abc\0\0\0\0\0\0\0\0\0\0\0\0\0", 16));
    // A 16-character name fills its field with no terminating zero.
    EXPECT_EQ(recs[1].name, "sixteen_chars_ab");
}

TEST(QuickWad, PaddingAfterTwoAndThreeBytes)
{
    // A 6-byte entry ends at 18 and needs two padding bytes, {2, 3}. A 7-byte entry needs one,
    // which is 3.
    for (int len : {6, 7}) {
        TQuickWadFile wad;
        std::string id = "x";
        wad.Add(id, etMipTexture, StreamOf(Bytes(static_cast<std::size_t>(len), 0xAA)));
        TMemoryStream out;
        wad.SaveToStream(out);
        const Bytes& f = out.Data();
        if (len == 6)
            EXPECT_EQ(Bytes(f.begin() + 18, f.begin() + 20), (Bytes{2, 3}));
        else
            EXPECT_EQ(f[19], 3);
    }
}

TEST(QuickWad, UnknownTypeAndCompressionTravelUnchanged)
{
    const Bytes body = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    // The record fields are position, stored size, full size, type, compression and name. The
    // unknown letter 'C' loads as TypeCode 0, yet letter, compression and both sizes are saved
    // back as read.
    const Bytes file = MakeWad(body, {{12, 8, 100, 'C', 2, "odd"}});
    TQuickWadFile wad;
    TMemoryStream in(file);
    wad.LoadFromStream(in);
    ASSERT_EQ(wad.Entries.Count(), 1);
    EXPECT_EQ(wad.Entry(0)->TypeCode, 0);
    TMemoryStream out;
    wad.SaveToStream(out);
    auto recs = ReadRecords(out.Data());
    EXPECT_EQ(recs[0].type, 'C');
    EXPECT_EQ(recs[0].compression, 2);
    EXPECT_EQ(recs[0].diskSize, 8);
    EXPECT_EQ(recs[0].size, 100);
}

TEST(QuickWad, DirectoryErrorsDiscardRecordsWithOneWarning)
{
    // Body of 8 bytes at 12..19; the directory follows at 20.
    const Bytes body(8, 0x55);
    // Expected discards: "wall" duplicates "WALL" ignoring case (the first is kept), "neg" has a
    // negative size, "long" ends past the file, and "far" and "before" begin outside it.
    const Bytes file = MakeWad(body, {
                                         {12, 4, 4, 'D', 0, "WALL"},
                                         {16, 4, 4, 'D', 0, "wall"},     // duplicate id
                                         {12, -1, 0, 'D', 0, "neg"},     // negative size
                                         {16, 400, 400, 'D', 0, "long"}, // runs past the end
                                         {9999, 1, 1, 'D', 0, "far"},    // begins past the end
                                         {-4, 1, 1, 'D', 0, "before"},   // begins before the file
                                     });
    // A record of size 0 that begins exactly at the end of the file stays.
    Bytes withEmpty = MakeWad(body, {{12, 4, 4, 'D', 0, "WALL"}, {0, 0, 0, 'D', 0, "empty"}});
    // The second record starts at 12 + 8 + 32, after the header, the body and the first record.
    // Its position's two low bytes are set to the file's size.
    withEmpty[12 + 8 + 32] = static_cast<std::uint8_t>(withEmpty.size()); // its position: the file's size
    withEmpty[12 + 8 + 33] = static_cast<std::uint8_t>(withEmpty.size() >> 8);

    plat::ScriptedPrompts prompts;
    TQuickWadFile wad;
    // All discards produce a single prompt, which lists each reason with its count.
    wad.Prompts = &prompts;
    TMemoryStream in(file);
    wad.LoadFromStream(in);
    EXPECT_EQ(wad.GetIdList(), std::vector<std::string>{"WALL"});
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "Warning!\n\rSome entries were discarded due to directory errors"
                                     "\n\rNegative size          : 1"
                                     "\n\rBeginning outside file : 2"
                                     "\n\rEnd outside file       : 1"
                                     "\n\rDuplicate id           : 1");

    TMemoryStream in2(withEmpty);
    prompts.asked.clear();
    // Loading again replaces the earlier entries. The empty entry at the very end is kept, and no
    // prompt is shown.
    wad.LoadFromStream(in2);
    EXPECT_EQ(wad.GetIdList(), (std::vector<std::string>{"WALL", "empty"}));
    EXPECT_EQ(wad.GetEntryStream("empty")->Size(), 0);
    EXPECT_TRUE(prompts.asked.empty());
}

TEST(QuickWad, DamagedFilesGiveMessagesAndLeaveTheArchiveEmpty)
{
    // Bad magic, a file too small for a header, and WAD3 files all give the same message.
    const std::string notWad = "TQuickWadFile.Load error : Stream not wad2 file";
    const struct {
        const char* file;
        std::string message;
    } cases[] = {
        {"wad/bad_magic.wad", notWad},
        {"wad/too_small.wad", notWad},
        {"wad/wad3_hl.wad", notWad},
        {"wad/wad3_empty.wad", notWad},
        {"wad/directory_out_of_bounds.wad",
         "TQuickWadFile.ReadDirectory error : Directory runs past the end of the file"},
        {"wad/entry_count_too_large.wad",
         "TQuickWadFile.ReadDirectory error : Directory runs past the end of the file"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadError(testsupport::readBytes(testsupport::fixture(c.file))), c.message) << c.file;

    EXPECT_EQ(LoadError(MakeWad({}, {}, "WADX")), notWad);
    Bytes dirBeyond = MakeWad({}, {});
    // Byte 8 is the low byte of the directory offset. 200 lies beyond this 12-byte file.
    dirBeyond[8] = 200;
    EXPECT_EQ(LoadError(dirBeyond), "TQuickWadFile.Load error : Directory outside file");
    // A count far beyond what the file holds is refused before room is made for it.
    Bytes hugeCount = MakeWad({}, {});
    // Byte 7 is the top byte of the count, giving 0x40000000 records. The size check refuses this
    // before the list reserves room.
    hugeCount[7] = 0x40;
    EXPECT_EQ(LoadError(hugeCount), "TQuickWadFile.ReadDirectory error : Directory runs past the end of the file");
    Bytes negCount = MakeWad({}, {});
    // A count of -1 passes to the list, which reports the bad capacity.
    negCount[4] = negCount[5] = negCount[6] = negCount[7] = 0xFF;
    EXPECT_EQ(LoadError(negCount), "List capacity out of bounds (-1)");

    // A load that fails drops what an earlier load had read.
    TQuickWadFile wad;
    wad.LoadFromFile(testsupport::fixture("wad/fence.wad"));
    TMemoryStream bad(testsupport::readBytes(testsupport::fixture("wad/bad_magic.wad")));
    // The failed load also drops the entries of the earlier, successful load.
    EXPECT_THROW(wad.LoadFromStream(bad), EDappenError);
    EXPECT_EQ(wad.Entries.Count(), 0);
}

TEST(QuickWad, EntriesOutsideTheFileAreDiscarded)
{
    TQuickWadFile wad;
    wad.LoadFromFile(testsupport::fixture("wad/entry_out_of_bounds.wad"));
    // LastWarning is set even though no Prompts object is attached.
    EXPECT_EQ(wad.Entries.Count(), 0);
    EXPECT_EQ(wad.LastWarning,
              "Warning!\n\rSome entries were discarded due to directory errors\n\rBeginning outside file : 1");

    // An empty name is read as it is: the entry is kept.
    TQuickWadFile empties;
    empties.LoadFromFile(testsupport::fixture("wad/skips_empty_entry_name.wad"));
    // Loading keeps an empty name as it is, without the "Unnamed" replacement used by
    // normalization.
    EXPECT_EQ(empties.GetIdList(), (std::vector<std::string>{"", "real"}));
    EXPECT_EQ(empties.GetEntryStream("real")->Size(), 5);
}

TEST(QuickWad, AddReplaceRemoveRefusalsLeaveTheArchiveUnchanged)
{
    TQuickWadFile wad;
    std::string id = "brick 1";
    wad.Add(id, etMipTexture, StreamOf({1}));
    EXPECT_EQ(id, "brick_1");
    std::string again = "BRICK 1";
    try {
        // The duplicate check runs after normalization and ignores case. The message shows the
        // normalized id.
        wad.Add(again, etMipTexture, StreamOf({2}));
        FAIL();
    } catch (const EDappenError& e) {
        EXPECT_STREQ(e.what(), "TQuickWadFile.Add error : File already contains an entry with id : BRICK_1");
    }
    try {
        wad.Replace("ghost", etMipTexture, StreamOf({2}));
        FAIL();
    } catch (const EDappenError& e) {
        EXPECT_STREQ(e.what(), "TQuickWadFile.Replace error : File does not contains an entry with id : ghost");
    }
    try {
        wad.Remove("ghost");
        FAIL();
    } catch (const EDappenError& e) {
        EXPECT_STREQ(e.what(), "TQuickWadFile.Remove error : File does not contains an entry with id : ghost");
    }
    // None of the three refusals changed the archive.
    ASSERT_EQ(wad.GetIdList(), std::vector<std::string>{"brick_1"});
    EXPECT_EQ(wad.GetEntryStream("brick_1")->Data(), Bytes{1});

    // Replace takes the id as passed, keeps the place and updates the sizes.
    std::string second = "second";
    wad.Add(second, etMipTexture, StreamOf({5}));
    // Replace stores "BRICK_1" as passed, sets both Size and FullSize to the new stream's 3 bytes,
    // and maps etPalette to '@'.
    wad.Replace("BRICK_1", etPalette, StreamOf({1, 2, 3}));
    EXPECT_EQ(wad.GetIdList(), (std::vector<std::string>{"BRICK_1", "second"}));
    EXPECT_EQ(wad.Entry(0)->Size, 3);
    EXPECT_EQ(wad.Entry(0)->FullSize, 3);
    EXPECT_EQ(wad.Entry(0)->WadType, '@');
}

TEST(QuickWad, LongIdIsCutWhenSaved)
{
    TQuickWadFile wad;
    std::string id = "a";
    wad.Add(id, etMipTexture, StreamOf({1}));
    // Setting Id directly skips normalization. Saving cuts it to 16 characters and also shortens
    // the entry's Id in memory.
    wad.Entry(0)->Id = "twenty_characters_x";
    TMemoryStream out;
    wad.SaveToStream(out);
    EXPECT_EQ(wad.Entry(0)->Id, "twenty_character");
    EXPECT_EQ(ReadRecords(out.Data())[0].name, "twenty_character");
}

namespace {
// An archive whose writing fails halfway.
class FailingWad : public TQuickWadFile {
public:
    // Writes 100 bytes before failing, so a partial file would exist if SaveToFile wrote straight
    // to the target.
    void SaveToStream(TMemoryStream& s) override
    {
        s.Write(Bytes(100, 0));
        throw EDappenError("disk full");
    }
};
} // namespace

TEST(QuickWad, FailedSaveKeepsTheOldFile)
{
    testsupport::TempDir tmp;
    auto path = tmp.copyFixture("wad/fence.wad");
    const Bytes before = testsupport::readBytes(path);
    FailingWad wad;
    // The old file must be unchanged, and the directory must hold only that one file, so no
    // partial output is left behind.
    EXPECT_THROW(wad.SaveToFile(path), EDappenError);
    EXPECT_EQ(testsupport::readBytes(path), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1);
}
