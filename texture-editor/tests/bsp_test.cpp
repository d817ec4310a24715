/*
 * Tests TQuickBspFile, which reads and rewrites a level's texture lump (lump 2), on fixture levels
 * and on levels built with MakeBsp, MakeTextureLump and MakeMip. The tests list textures, replace
 * one, save, reload, and check that every other lump stays byte for byte the same through
 * LumpBytes. The helpers are LoadError, which turns a failed load into its message text, Save,
 * which writes to memory, and TextureOffsets, which reads the lump's directory.
 */
#include <gtest/gtest.h>

#include "texture-editor/core/LibBspFileUnit.h"
#include "texture-editor/tests/helpers.h"
#include "testsupport/testsupport.h"

using namespace dappen;
using namespace dappen_test;

namespace {

// Returns "" when the load succeeds, so tests compare with "" to mean the input was accepted. On
// failure it also checks that the object holds no entries or lumps and that the stream is back at
// 0.
std::string LoadError(const Bytes& file)
{
    TQuickBspFile bsp;
    TMemoryStream s(file);
    try {
        bsp.LoadFromStream(s);
    } catch (const EDappenError& e) {
        EXPECT_EQ(bsp.Entries.Count(), 0);
        EXPECT_EQ(bsp.Lumps.Count(), 0);
        EXPECT_EQ(s.Position(), 0);
        return e.what();
    }
    return "";
}

Bytes Save(TQuickBspFile& bsp)
{
    TMemoryStream out;
    bsp.SaveToStream(out);
    return out.Data();
}

// Reads the texture lump's directory: a little-endian count, then that many 32-bit offsets. Each
// offset is counted from the start of the lump, and -1 marks a missing slot.
std::vector<std::int32_t> TextureOffsets(const Bytes& lump)
{
    plat::ByteReader r(lump);
    std::int32_t n = r.i32le();
    std::vector<std::int32_t> v;
    for (int i = 0; i < n; ++i)
        v.push_back(r.i32le());
    return v;
}

} // namespace

// cube.bsp has one missing texture slot, which is listed as "dummy_entry" with type 0 and size 0.
// Filling that slot must rebuild only lump 2.
TEST(QuickBsp, ReplacingTheTextureOfCubeKeepsEveryOtherLump)
{
    testsupport::TempDir tmp;
    auto path = tmp.copyFixture("bsp/cube.bsp");
    const Bytes original = testsupport::readBytes(path);

    TQuickBspFile bsp;
    bsp.LoadFromFile(path);
    EXPECT_EQ(bsp.Capabilities().Bits, 0x008E);
    ASSERT_EQ(bsp.GetIdList(), std::vector<std::string>{"dummy_entry"});
    EXPECT_EQ(bsp.Entry(0)->TypeCode, 0);
    EXPECT_EQ(bsp.Entry(0)->Size, 0);

    const Bytes mip = MakeMip("brick", 16, 16);
    bsp.Replace("dummy_entry", etMipTexture, std::make_unique<TMemoryStream>(mip));
    bsp.SaveToFile(path);

    const Bytes saved = testsupport::readBytes(path);
    std::size_t others = 0;
    // Total size of every lump except lump 2, the texture lump.
    for (int i = 0; i < 15; ++i)
        others += i == 2 ? 0 : LumpBytes(original, i).size();
    // The 124-byte header (4 bytes of version plus 15 entries of offset and length, 4 + 15 * 8)
    // and the other lumps. After them comes the new texture lump: a 4-byte count, one 4-byte
    // offset, then the mip.
    EXPECT_EQ(saved.size(), 124 + others + 4 + 4 + mip.size());
    for (int i = 0; i < 15; ++i) {
        if (i != 2) {
            EXPECT_EQ(LumpBytes(saved, i), LumpBytes(original, i)) << "lump " << i;
        }
    }
    const Bytes lump2 = LumpBytes(saved, 2);
    // With one slot, the table is 4 + 4 bytes, so the only texture starts at offset 8.
    EXPECT_EQ(TextureOffsets(lump2), std::vector<std::int32_t>{8});
    EXPECT_EQ(Bytes(lump2.begin() + 8, lump2.end()), mip);

    TQuickBspFile again;
    again.LoadFromFile(path);
    // The slot had no texture before, so the name read back is the one inside the new mip.
    EXPECT_EQ(again.GetIdList(), std::vector<std::string>{"brick"});
    EXPECT_EQ(again.GetEntryStream("brick")->Data(), mip);
}

TEST(QuickBsp, RealLevelTexturesAndUnchangedRewrite)
{
    TQuickBspFile bsp;
    bsp.LoadFromFile(testsupport::fixture("bsp/q1_cube.bsp"));
    EXPECT_EQ(bsp.GetIdList(), (std::vector<std::string>{"skip", "orangestuff8"}));
    // Two 64 x 64 textures of 40 + 4096 + 1024 + 256 + 64 bytes.
    EXPECT_EQ(bsp.Entry(0)->Size, 5480);
    EXPECT_EQ(bsp.Entry(1)->Size, 5480);
    EXPECT_EQ(bsp.Entry(1)->TypeCode, etMipTexture);

    // The fixture stores its lumps out of order; a rewrite puts them in order 0 to 14 unchanged.
    const Bytes original = testsupport::readBytes(testsupport::fixture("bsp/q1_cube.bsp"));
    // Lumps follow one another without the alignment gaps the compiler left.
    const Bytes saved = Save(bsp);
    std::size_t total = 124;
    for (int i = 0; i < 15; ++i)
        total += LumpBytes(original, i).size();
    EXPECT_EQ(saved.size(), total);
    // Lumps are packed in order after the header, so each expected offset is 124 plus the sizes of
    // the lumps before it.
    std::int32_t expectOffset = 124;
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(LumpBytes(saved, i), LumpBytes(original, i)) << "lump " << i;
        plat::ByteReader r(saved);
        // Lump i's offset field sits after the 4-byte version and i earlier 8-byte entries. For
        // lump 2 that is byte 12.
        r.seek(4 + 8 * static_cast<std::size_t>(i));
        EXPECT_EQ(r.i32le(), expectOffset) << "lump " << i;
        expectOffset += static_cast<std::int32_t>(LumpBytes(original, i).size());
    }
}

TEST(QuickBsp, ReplacedTextureKeepsTheLevelsNameForIt)
{
    // Pasting builds a texture under a name of its own; the level still names it "orangestuff8"
    // (a name such as "*water" or "sky" changes how the engine draws it).
    testsupport::TempDir tmp;
    auto path = tmp.copyFixture("bsp/q1_cube.bsp");
    const Bytes original = testsupport::readBytes(path);
    TQuickBspFile bsp;
    bsp.LoadFromFile(path);
    // The old texture's bytes are kept so its 16-byte name field can be compared after the
    // replace.
    const Bytes oldTexture = bsp.GetEntryStream("orangestuff8")->Data();
    const Bytes pasted = MakeMip("idxtex", 64, 64);
    bsp.Replace("orangestuff8", etMipTexture, std::make_unique<TMemoryStream>(pasted));
    bsp.SaveToFile(path);

    TQuickBspFile again;
    again.LoadFromFile(path);
    EXPECT_EQ(again.GetIdList(), (std::vector<std::string>{"skip", "orangestuff8"}));
    ASSERT_TRUE(again.GetEntryStream("orangestuff8"));
    const Bytes stored = again.GetEntryStream("orangestuff8")->Data();
    ASSERT_EQ(stored.size(), pasted.size());
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 16), Bytes(oldTexture.begin(), oldTexture.begin() + 16))
        << "the name field is the level's, byte for byte";
    // Everything past the name field comes from the pasted texture.
    EXPECT_EQ(Bytes(stored.begin() + 16, stored.end()), Bytes(pasted.begin() + 16, pasted.end()));
    const Bytes saved = testsupport::readBytes(path);
    for (int i = 0; i < 15; ++i)
        if (i != 2) {
            EXPECT_EQ(LumpBytes(saved, i), LumpBytes(original, i)) << "lump " << i;
        }
    // The texture that was not replaced reads back unchanged.
    EXPECT_EQ(again.GetEntryStream("skip")->Data(), bsp.GetEntryStream("skip")->Data());
}

TEST(QuickBsp, WrongVersionsAndMissingTextureInfo)
{
    // Only version 29 is accepted. The message reports the version found.
    EXPECT_EQ(LoadError(testsupport::readBytes(testsupport::fixture("bsp/hl_v30.bsp"))),
              "TQuickBspFile.LoadFromStream error : Wrong bsp version, expected version 29 found 30");
    EXPECT_EQ(LoadError(testsupport::readBytes(testsupport::fixture("bsp/invalid_version.bsp"))),
              "TQuickBspFile.LoadFromStream error : Wrong bsp version, expected version 29 found 63");

    const std::string noInfo = "TQuickBspFile.LoadFromStream error : BSP file does not contain texture info";
    // A texture lump of 39 bytes is refused and one of 40 zero bytes (count 0) is accepted, so 40
    // bytes is the smallest full lump.
    EXPECT_EQ(LoadError(MakeBsp(Bytes(39, 0))), noInfo);
    Bytes forty(40, 0); // count 0, then padding
    EXPECT_EQ(LoadError(MakeBsp(forty)), "");
    // Short lumps are refused unless they list only missing slots (as cube.bsp's does).
    EXPECT_EQ(LoadError(MakeBsp(MakeTextureLump({-1, -1}, {}))), "");
    EXPECT_EQ(LoadError(MakeBsp(MakeTextureLump({-1, 12}, {}))), noInfo);
    EXPECT_EQ(LoadError(MakeBsp(MakeTextureLump({}, {}))), noInfo);
}

TEST(QuickBsp, TextureCountLimit)
{
    // Builds a lump of n missing slots, padded to the 40-byte minimum. For n = 1024 it is 4 + 4096
    // bytes.
    auto lumpWithCount = [](std::int32_t n) {
        plat::ByteWriter w;
        w.i32le(n);
        for (int i = 0; i < n; ++i)
            w.i32le(-1);
        if (w.size() < 40)
            w.zeros(40 - w.size());
        return w.take();
    };
    TQuickBspFile bsp;
    TMemoryStream s(MakeBsp(lumpWithCount(1024)));
    bsp.LoadFromStream(s);
    EXPECT_EQ(bsp.Entries.Count(), 1024);
    EXPECT_EQ(LoadError(MakeBsp(lumpWithCount(1025))),
              "TQuickBspFile.LoadFromStream error : NumberOfTextures > 1024 - unable to handle.");
    // Counts that the lump cannot hold are refused before anything is read from beyond it.
    Bytes big = lumpWithCount(0);
    // A count of 100 needs a directory of 4 + 400 bytes, which does not fit in a 40-byte lump.
    big[0] = 100;
    EXPECT_EQ(LoadError(MakeBsp(big)),
              "TQuickBspFile.LoadFromStream error : Texture directory does not fit in the texture lump");
    Bytes neg = lumpWithCount(0);
    // All four count bytes set to 0xFF read as -1. The test only requires that this is refused.
    neg[0] = neg[1] = neg[2] = neg[3] = 0xFF;
    EXPECT_NE(LoadError(MakeBsp(neg)), "");
}

TEST(QuickBsp, MissingSlotsAndTextureExtents)
{
    const Bytes a = MakeMip("A", 8, 8, 1), b = MakeMip("B", 8, 8, 2);
    // Slot 0 holds A, slot 1 is missing, slot 2 holds B: A ends where B begins, not at the missing slot.
    const std::int32_t first = 4 + 4 * 3;
    Bytes data = a;
    data.insert(data.end(), b.begin(), b.end());
    TQuickBspFile bsp;
    TMemoryStream s(MakeBsp(MakeTextureLump({first, -1, first + static_cast<std::int32_t>(a.size())}, data)));
    bsp.LoadFromStream(s);
    // A missing slot is listed as "dummy_entry" and has an empty stream, as in cube.bsp.
    EXPECT_EQ(bsp.GetIdList(), (std::vector<std::string>{"A", "dummy_entry", "B"}));
    EXPECT_EQ(bsp.Entry(0)->Stream->Data(), a);
    EXPECT_EQ(bsp.Entry(2)->Stream->Data(), b);
    EXPECT_EQ(bsp.Entry(1)->Stream->Size(), 0);

    // Written back: the missing slot stays -1; the textures follow the table in order.
    const Bytes lump = LumpBytes(Save(bsp), 2);
    // On saving, the missing slot keeps -1, and B follows A directly at 16 plus A's size.
    EXPECT_EQ(TextureOffsets(lump), (std::vector<std::int32_t>{16, -1, 16 + static_cast<std::int32_t>(a.size())}));

    // Textures stored in the lump in another order than their slots.
    Bytes swapped = b;
    swapped.insert(swapped.end(), a.begin(), a.end());
    TQuickBspFile unsorted;
    // Two slots make a 12-byte table. B is stored first and A after it, yet the entries follow the
    // slot order, not the storage order.
    TMemoryStream s2(MakeBsp(MakeTextureLump({12 + static_cast<std::int32_t>(b.size()), 12}, swapped)));
    unsorted.LoadFromStream(s2);
    EXPECT_EQ(unsorted.Entry(0)->Stream->Data(), a);
    EXPECT_EQ(unsorted.Entry(1)->Stream->Data(), b);

    // A first slot that is missing: the first real texture sits right after the table.
    TQuickBspFile leading;
    TMemoryStream s3(MakeBsp(MakeTextureLump({-1, 12}, a)));
    leading.LoadFromStream(s3);
    // With a missing first slot, the only texture sits at 12, right after a two-slot table.
    EXPECT_EQ(TextureOffsets(LumpBytes(Save(leading), 2)), (std::vector<std::int32_t>{-1, 12}));
}

TEST(QuickBsp, ReplacingWithALargerTextureMovesTheLaterOnes)
{
    const Bytes a = MakeMip("A", 8, 8), b = MakeMip("B", 8, 8), c = MakeMip("C", 8, 8);
    Bytes data = a;
    data.insert(data.end(), b.begin(), b.end());
    data.insert(data.end(), c.begin(), c.end());
    const auto n = static_cast<std::int32_t>(a.size());
    TQuickBspFile bsp;
    // The last argument gives the order in which the lumps are stored in the file: lump 14, then
    // lump 2, then the rest.
    TMemoryStream s(MakeBsp(MakeTextureLump({16, 16 + n, 16 + 2 * n}, data), 29, {14, 2, 0, 1, 3, 4, 5, 6, 7, 8,
                                                                                    9, 10, 11, 12, 13}));
    bsp.LoadFromStream(s);
    // The input bytes are kept so that the other lumps can be compared after the save.
    const Bytes before = s.Data();

    const Bytes bigB = MakeMip("B2", 16, 16);
    // The id "b" finds the slot whose texture is named "B". The list then shows the id as given,
    // while the reload below shows the file still names it "B".
    bsp.Replace("b", etMipTexture, std::make_unique<TMemoryStream>(bigB));
    EXPECT_EQ(bsp.GetIdList(), (std::vector<std::string>{"A", "b", "C"}));
    const Bytes saved = Save(bsp);
    const Bytes lump = LumpBytes(saved, 2);
    // The larger B2 pushes C later by B2's size. A and B keep their offsets.
    EXPECT_EQ(TextureOffsets(lump),
              (std::vector<std::int32_t>{16, 16 + n, 16 + n + static_cast<std::int32_t>(bigB.size())}));
    for (int i = 0; i < 15; ++i) {
        if (i != 2) {
            EXPECT_EQ(LumpBytes(saved, i), LumpBytes(before, i)) << i;
        }
    }

    TQuickBspFile back;
    TMemoryStream in(saved);
    back.LoadFromStream(in);
    // The level's name for the slot stays, whatever name the new texture carried.
    EXPECT_EQ(back.GetIdList(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST(QuickBsp, ReplaceRefusals)
{
    TQuickBspFile bsp;
    bsp.LoadFromFile(testsupport::fixture("bsp/q1_cube.bsp"));
    const Bytes skip = bsp.GetEntryStream("skip")->Data();
    try {
        bsp.Replace("skip", etFlatPicture, std::make_unique<TMemoryStream>(Bytes{1}));
        FAIL();
    } catch (const EDappenError& e) {
        // The message text is compared verbatim, spelling included.
        EXPECT_STREQ(e.what(), "TQucikBspFile.Replace error : Can only replace with entries of type MipMap");
    }
    try {
        bsp.Replace("ghost", etMipTexture, std::make_unique<TMemoryStream>(Bytes{1}));
        FAIL();
    } catch (const EDappenError& e) {
        EXPECT_STREQ(e.what(), "TQucikBspFile.Replace error : File does not contains an entry with id : ghost");
    }
    // Both refused replaces left the existing texture as it was.
    EXPECT_EQ(bsp.GetEntryStream("skip")->Data(), skip);
    std::string to = "x";
    // Adding and removing textures are not supported on a level and throw EAbstractError.
    EXPECT_THROW(bsp.Add(to, etMipTexture, nullptr), EAbstractError);
    EXPECT_THROW(bsp.Remove("skip"), EAbstractError);
}

TEST(QuickBsp, DamagedLevelsAreRefusedCleanly)
{
    const Bytes good = testsupport::readBytes(testsupport::fixture("bsp/q1_cube.bsp"));
    // Cut short: inside the header, and inside the texture lump at the end of the file.
    EXPECT_EQ(LoadError(Bytes(good.begin(), good.begin() + 100)),
              "TQuickBspFile.LoadFromStream error : File too short for a bsp header");
    EXPECT_EQ(LoadError(Bytes(good.begin(), good.begin() + 12000)),
              "TQuickBspFile.LoadFromStream error : Lump 2 lies outside the file");
    // A lump offset far outside the file, and a texture offset beyond its lump.
    Bytes farLump = good;
    // This is the top byte of lump 5's little-endian offset. Setting it to 0x40 gives an offset of
    // at least 0x40000000, far past the file.
    farLump[4 + 8 * 5 + 3] = 0x40;
    EXPECT_EQ(LoadError(farLump), "TQuickBspFile.LoadFromStream error : Lump 5 lies outside the file");
    const Bytes a = MakeMip("A", 8, 8);
    // The second offset, 100000, lies beyond the lump's end.
    EXPECT_EQ(LoadError(MakeBsp(MakeTextureLump({8, 100000}, a))),
              "TQuickBspFile.LoadFromStream error : Texture offset outside the texture lump");
    // A negative offset other than -1 is not read as a missing slot. It is refused as lying
    // outside the lump.
    EXPECT_EQ(LoadError(MakeBsp(MakeTextureLump({-7}, a))),
              "TQuickBspFile.LoadFromStream error : Texture offset outside the texture lump");

    // A failed load drops an earlier level.
    TQuickBspFile bsp;
    TMemoryStream ok(good);
    bsp.LoadFromStream(ok);
    TMemoryStream bad(testsupport::readBytes(testsupport::fixture("bsp/hl_v30.bsp")));
    EXPECT_THROW(bsp.LoadFromStream(bad), EDappenError);
    EXPECT_EQ(bsp.Entries.Count(), 0);
    EXPECT_EQ(bad.Position(), 0);
}
