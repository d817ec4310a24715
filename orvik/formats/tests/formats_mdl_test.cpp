// Quake MDL and the native format: fixture values against the published layout, round
// trips, scenes rebuilt from frame names, the extension block and the writer's packing.
#include <gtest/gtest.h>

#include <cmath>

#include "orvik/foundation/core/StrUtils.h"
#include "orvik/foundation/core/Progress.h"
#include "orvik/formats/tests/formats_support.h"
#include "testsupport/testsupport.h"

using namespace orvik;
using namespace formats_test;

namespace {

// Collects every frame's name in index order so a test can compare the names a reader rebuilt
// against an expected list.
std::vector<std::string> frameNames(const TMDL& m)
{
    std::vector<std::string> out;
    for (int i = 0; i < m.Frames->FrameCount; ++i)
        out.push_back(m.Frames->Frames(i)->GetName());
    return out;
}

// Returns how many frames each scene holds, in scene order. For example, scenes of three and two
// frames give {3, 2}, which is how the tests check where a reader split the frames.
std::vector<int> sceneSizes(const TMDL& m)
{
    std::vector<int> out;
    for (int g = 0; g < m.Frames->SceneCount(); ++g)
        out.push_back(m.Frames->SceneFrameCount(g));
    return out;
}

// Runs an import and returns the message of the orvik::Exception it throws, or an empty string
// when the import succeeds, so tests can compare exact messages. Other exception types are not
// caught and fail the test.
std::string errorOf(TTestFiler& f, const std::string& ext, const std::vector<std::uint8_t>& bytes)
{
    try {
        f.importBytes(ext, bytes);
    } catch (const orvik::Exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(FormatsRegistry, EightFormatsInDialogOrderFoundInAnyCase)
{
    TTestFiler f;
    // Eight formats in this fixed order: the first three are the native, Quake and Quake2 formats,
    // and those are the only ones that can export.
    ASSERT_EQ(f.FormatCount(), 8);
    const char* exts[] = {"mdo", "mdl", "md2", "3ds", "cad", "dxf", "hrc", "lwo"};
    const char* descs[] = {"Mirel 3.1", "Quake", "Quake2", "3D Studio", "Breeze Designer", "AutoCAD", "Softimage 4D", "LightWave"};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(f.Formats(i)->Extension(), exts[i]);
        EXPECT_EQ(f.Formats(i)->Description(), descs[i]);
        EXPECT_TRUE(f.Formats(i)->CanImport());
        EXPECT_EQ(f.Formats(i)->CanExport(), i < 3);
    }
    int i = -1;
    // The lookup ignores case: "MDL" finds the entry registered as "mdl" and writes its index into
    // i.
    ASSERT_TRUE(f.FindFormat("MDL", i));
    EXPECT_EQ(f.Formats(i)->Description(), "Quake");
    // Only exporters appear in the filter, in registry order, each as "Description (*.ext)|*.ext",
    // joined by '|'.
    EXPECT_EQ(f.ExportFilter(), "Mirel 3.1 (*.mdo)|*.mdo|Quake (*.mdl)|*.mdl|Quake2 (*.md2)|*.md2");
    // Registering again adds nothing.
    RegisterModelFormats(f);
    EXPECT_EQ(f.FormatCount(), 8);

    // A mesh extension offered for saving finds no exporter.
    testsupport::TempDir dir;
    // DXF can be read but not written, so saving under that name throws and leaves no file behind.
    EXPECT_THROW(f.ExportByFileName((dir.path() / "x.dxf").string()), EImpExpError);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.dxf"));
    // A file name whose extension differs in case reads through the same format.
    const auto copy = dir.copyFixture("mdl/armor.mdl", "ARMOR.MDL");
    f.ImportByFileName(copy.string());
    EXPECT_EQ(f.model.Triangles->Count(), 94);
    // Saving by file name goes through the native writer and reads back the same.
    const auto out = dir.path() / "OUT.MDO";
    f.ExportByFileName(out.string());
    TTestFiler g;
    g.ImportByFileName(out.string());
    EXPECT_EQ(g.model.Triangles->Count(), 94);
    EXPECT_EQ(g.model.Skins->SkinCount, f.model.Skins->SkinCount);
    // The file written by name holds exactly the bytes of the in-memory export, so writing by name
    // adds nothing to the data.
    EXPECT_EQ(testsupport::readBytes(out), f.exportBytes("mdo"));
}

TEST(FormatsMdl, ArmorFixtureMatchesItsBytes)
{
    const auto bytes = testsupport::readBytes(testsupport::fixture("mdl/armor.mdl"));
    // The Quake header is 84 bytes long, so the first skin record starts at offset 84.
    ASSERT_GT(bytes.size(), 84u);
    // Header fields at their published offsets.
    const float scale[3] = {f32At(bytes, 8), f32At(bytes, 12), f32At(bytes, 16)};
    const float origin[3] = {f32At(bytes, 20), f32At(bytes, 24), f32At(bytes, 28)};
    // The counts sit in consecutive little-endian words: skins at 48, width 52, height 56,
    // vertices 60, triangles 64 and frames 68.
    const int skins = int(u32At(bytes, 48)), w = int(u32At(bytes, 52)), h = int(u32At(bytes, 56));
    const int verts = int(u32At(bytes, 60)), tris = int(u32At(bytes, 64)), frames = int(u32At(bytes, 68));
    ASSERT_EQ(u32At(bytes, 48 + 0), 3u);
    ASSERT_EQ(u32At(bytes, 84), 0u) << "first skin record is a single skin";
    // Walk the skin records to find the vertices.
    std::size_t at = 84;
    int flatSkins = 0;
    // A skin record starts with a type word. Type 0 is one picture. Any other type is followed by
    // a count n and n four-byte intervals before n pictures. For example, a group of 2 pictures at
    // 8x4 takes 4 + 4 + 8 + 2 * 32 = 80 bytes.
    for (int s = 0; s < skins; ++s) {
        const std::uint32_t type = u32At(bytes, at);
        at += 4;
        int n = 1;
        if (type != 0) {
            n = int(u32At(bytes, at));
            at += 4 + 4 * std::size_t(n);
        }
        flatSkins += n;
        at += std::size_t(n) * std::size_t(w) * std::size_t(h);
    }
    // Skin vertices are three words each (12 bytes) and triangles four words each (16 bytes), so
    // the frame records start right after both tables.
    const std::size_t stAt = at, triAt = stAt + 12 * std::size_t(verts), frameAt = triAt + 16 * std::size_t(tris);
    ASSERT_EQ(u32At(bytes, frameAt), 0u) << "a single frame";
    // The frame name follows the type word and the two packed bounding vertices (4 + 8 bytes), and
    // is read up to its terminating zero byte.
    const std::string name(reinterpret_cast<const char*>(&bytes[frameAt + 12]));

    TTestFiler f;
    f.importBytes("mdl", bytes);
    TMDL& m = f.model;
    // Reading a Quake file leaves the model marked as modified. Reading a native file clears that
    // mark (see the round-trip test).
    EXPECT_TRUE(f.modified);
    EXPECT_TRUE(m.Properties->GlobalPalette);
    EXPECT_EQ(m.Properties->Flags, u32At(bytes, 76));
    EXPECT_EQ(m.Properties->SyncType, std::int32_t(u32At(bytes, 72)));
    // GroupCount counts skin records, while SkinCount counts flattened pictures. Names are made up
    // as "skin" followed by the flat index.
    EXPECT_EQ(m.Skins->GroupCount(), skins);
    EXPECT_EQ(m.Skins->SkinCount, flatSkins);
    EXPECT_EQ(m.Skins->SkinWidth, w);
    EXPECT_EQ(m.Skins->SkinHeight, h);
    EXPECT_EQ(m.Skins->Skins(0)->Name, "skin0");
    EXPECT_EQ(m.Skins->Skins(flatSkins - 1)->Name, "skin" + std::to_string(flatSkins - 1));
    // Byte 88 is the first pixel, just after the type word of the first single skin. Pixel (x, y)
    // lies y * width bytes further on.
    EXPECT_EQ(m.Skins->Skins(0)->Pixels(0, 0), bytes[88]);
    EXPECT_EQ(m.Skins->Skins(0)->Pixels(5, 1), bytes[88 + std::size_t(w) + 5]);
    EXPECT_EQ(m.SkinVertices->Count(), verts);
    // Skin vertex 1 starts 12 bytes into the table. Its on-seam word comes first, then S at +4 and
    // T at +8.
    EXPECT_EQ(m.SkinVertices->Items(1).S, std::int32_t(u32At(bytes, stAt + 12 + 4)));
    EXPECT_EQ(m.SkinVertices->Items(1).T, std::int32_t(u32At(bytes, stAt + 12 + 8)));
    EXPECT_EQ(m.Triangles->Count(), tris);
    // Triangle 2 starts 32 bytes into the table. Its first word is the faces-front flag, and
    // BackSkin is its inverse: 0 in the file gives 1.
    EXPECT_EQ(m.Triangles->Items(2).BackSkin, u32At(bytes, triAt + 32) == 0 ? 1 : 0);
    EXPECT_EQ(m.Triangles->Items(2).Vertices[1], u32At(bytes, triAt + 32 + 8));
    // Quake triangles carry one index list, so the reader uses it for both the vertex and the
    // skin-vertex indices.
    EXPECT_EQ(m.Triangles->Items(2).SkinVertices[1], u32At(bytes, triAt + 32 + 8));
    EXPECT_EQ(m.Frames->FrameCount, frames);
    EXPECT_EQ(m.Frames->VertexCount(), verts);
    EXPECT_EQ(m.Frames->Frames(0)->GetName(), name);
    // The vertex data follows the type word, the two bounding vertices and the 16-byte name. Each
    // vertex is 4 bytes: packed x, y, z and a normal index.
    const std::size_t v0 = frameAt + 4 + 8 + 16;
    for (int v : {0, 7}) {
        const TMDLFrameVertex& got = m.Frames->Frames(0)->Vertex(v);
        const std::size_t p = v0 + 4 * std::size_t(v);
        // A coordinate is unpacked as byte * scale + origin. For example, byte 128 with scale 0.1
        // and origin -5 gives 7.8.
        EXPECT_FLOAT_EQ(got.x, bytes[p] * scale[0] + origin[0]);
        EXPECT_FLOAT_EQ(got.y, bytes[p + 1] * scale[1] + origin[1]);
        EXPECT_FLOAT_EQ(got.z, bytes[p + 2] * scale[2] + origin[2]);
        EXPECT_EQ(got.NormalIndex, bytes[p + 3]);
    }
    // No extension block: the root and one object owning every vertex.
    ASSERT_EQ(m.Objects->Count(), 2);
    // Without an extension block, the reader makes object 1 the owner of every vertex, including
    // the last one.
    EXPECT_EQ(m.Frames->VertexInfo(verts - 1).Owner, 1u);
}

TEST(FormatsMdl, ForeignAndBrokenFilesAreRefused)
{
    TTestFiler f;
    EXPECT_EQ(errorOf(f, "mdl", testsupport::readBytes(testsupport::fixture("mdl/invalid.mdl"))),
              "Incompatible file version ");
    EXPECT_EQ(errorOf(f, "mdl", testsupport::readBytes(testsupport::fixture("mdl/foreign_hl1.mdl"))),
              "Invalid file format");
    EXPECT_EQ(errorOf(f, "mdl", testsupport::readBytes(testsupport::fixture("mdl/foreign_mdl3.mdl"))),
              "Invalid file format");
    TBytes v5;
    // A valid "IDPO" tag with version 5 fails on the version rather than the format, so the tag is
    // checked before the version.
    v5.text("IDPO").u32(5);
    EXPECT_EQ(errorOf(f, "mdl", v5.b), "Incompatible file version ");
    for (std::uint32_t version : {0u, 2u}) {
        TBytes mdo;
        mdo.text("MDO_").u32(version);
        EXPECT_EQ(errorOf(f, "mdo", mdo.b), "Incompatible file version ");
    }
    // Three bytes are too short for the tag and version, so this is reported as an invalid format.
    EXPECT_EQ(errorOf(f, "mdo", TBytes().text("MDO").b), "Invalid file format");
    // A count the file cannot hold is refused before anything is made of it.
    auto bytes = testsupport::readBytes(testsupport::fixture("mdl/armor.mdl"));
    // Writes the vertex count 0x0fffffff into the little-endian word at 60. The reader refuses it
    // with "Damaged model file".
    bytes[60] = 0xff, bytes[61] = 0xff, bytes[62] = 0xff, bytes[63] = 0x0f;
    EXPECT_NE(errorOf(f, "mdl", bytes).find("Damaged model file"), std::string::npos);
    // A scale that is not a number would give every vertex the same fate.
    bytes = testsupport::readBytes(testsupport::fixture("mdl/armor.mdl"));
    // These four bytes make the x scale a NaN float, which the reader reports as "not a number".
    bytes[8] = 0, bytes[9] = 0, bytes[10] = 0xc0, bytes[11] = 0x7f;
    EXPECT_NE(errorOf(f, "mdl", bytes).find("not a number"), std::string::npos);
}

TEST(FormatsMdl, NativeRoundTripKeepsTheWholeModel)
{
    TTestFiler a;
    a.importBytes("mdl", testsupport::readBytes(testsupport::fixture("mdl/armor.mdl")));
    const auto mdl1 = a.exportBytes("mdl");
    // The mark is set before the in-memory native export so the next check shows that exportBytes
    // leaves it alone.
    a.modified = true;
    const auto mdo = a.exportBytes("mdo");
    // Writing into memory is no save yet: the mark ends once the file is in place.
    EXPECT_TRUE(a.modified);
    testsupport::TempDir dir;
    a.ExportByFileName((dir.path() / "a.mdo").string());
    // Writing the file by name is what clears the modified mark.
    EXPECT_FALSE(a.modified);
    EXPECT_EQ(testsupport::readBytes(dir.path() / "a.mdo"), mdo);

    TTestFiler b;
    b.modified = true;
    b.importBytes("mdo", mdo);
    // Importing a native file clears a mark that was set beforehand.
    EXPECT_FALSE(b.modified);
    // Through the native format and back, the Quake file comes out byte for byte the same.
    EXPECT_EQ(b.exportBytes("mdl"), mdl1);
    EXPECT_EQ(b.exportBytes("mdo"), mdo);
}

TEST(FormatsMdl, WriterPacksAgainstTheModelBox)
{
    TTestFiler f;
    buildModel(f.model, {"walk1", "walk5", "x"}, false, true);
    // Everything on z = 0 in frame 0 except vertex 3; extent 0 on no axis here, so make one.
    const auto bytes = f.exportBytes("mdl");
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "IDPO");
    // The writer always emits version 6.
    EXPECT_EQ(u32At(bytes, 4), 6u);
    // Model box: x 0..10, y 0..10, z 0..12.
    EXPECT_FLOAT_EQ(f32At(bytes, 8), 10.0f * (1.0f / 255.0f));
    EXPECT_FLOAT_EQ(f32At(bytes, 16), 12.0f * (1.0f / 255.0f));
    EXPECT_FLOAT_EQ(f32At(bytes, 20), 0.0f);
    EXPECT_EQ(u32At(bytes, 68), 3u) << "three single-frame records";
    // Size: the mean area of frame 0's triangles (50 and 50 * sqrt(3)).
    EXPECT_NEAR(f32At(bytes, 80), (50.0 + 50.0 * std::sqrt(3.0)) / 2, 1e-3);

    TTestFiler g;
    g.importBytes("mdl", bytes);
    // The written names "walk1", "walk5" and "x" read back as "walk1".."walk3", all in one scene
    // of three frames.
    EXPECT_EQ(frameNames(g.model), (std::vector<std::string>{"walk1", "walk2", "walk3"}));
    EXPECT_EQ(sceneSizes(g.model), std::vector<int>{3});
    const TMDLFrameVertex& v = g.model.Frames->Frames(2)->Vertex(3);
    // The largest z of the box packs to byte 255, so it unpacks to 255 * scale + 0.
    EXPECT_FLOAT_EQ(v.z, 255 * f32At(bytes, 16)) << "the box's maximum packs to 255";
    // Skin and seam data.
    EXPECT_EQ(g.model.Skins->Skins(0)->Pixels(7, 3), 16 * 3 + 7);
    EXPECT_EQ(g.model.SkinVertices->Items(1).OnSeam, 1);
    EXPECT_EQ(g.model.Triangles->Items(1).BackSkin, 1);
    EXPECT_EQ(g.model.Triangles->Items(0).BackSkin, 0);

    // A flat axis packs to 0 with the smallest step.
    for (int i = 0; i < f.model.Frames->FrameCount; ++i)
        for (int k = 0; k < 4; ++k)
            f.model.Frames->Frames(i)->Vertex(k).z = 5;
    const auto flat = f.exportBytes("mdl");
    // A flat axis gets the minimum scale 0.0001 and its single value, 5, as the origin.
    EXPECT_FLOAT_EQ(f32At(flat, 16), 0.0001f);
    EXPECT_FLOAT_EQ(f32At(flat, 28), 5.0f);
}

TEST(FormatsMdl, ScenesComeBackFromFrameNames)
{
    struct Case {
        std::vector<std::string> names;
        bool grouped;
        std::vector<int> scenes;
    } cases[] = {
        {{"stand1", "stand2", "stand3", "run1", "run2"}, false, {3, 2}},
        {{"attack1", "attackb1"}, false, {1, 1}},
        {{"walk1", "walk2"}, true, {2}},
    };
    // Each case runs through both writers and readers.
    for (const char* ext : {"mdl", "mdo"})
        for (const Case& c : cases) {
            TTestFiler f;
            buildModel(f.model, c.names, c.grouped);
            const auto bytes = f.exportBytes(ext);
            TTestFiler g;
            g.importBytes(ext, bytes);
            EXPECT_EQ(sceneSizes(g.model), c.scenes) << ext << " " << c.names[0];
            EXPECT_EQ(g.model.Frames->Scenes(0)->Grouped, c.grouped ? 1u : 0u);
        }

    // A group record forms a scene of its own even after single frames of its prefix.
    TTestFiler f;
    buildModel(f.model, {"run1", "run2"});
    // Scene 1 is built by hand as a copy of frames 0 and 1, with intervals 0.25 and 0.5, and is
    // then marked as a group.
    f.model.Frames->AddScene();
    TMDLFrameGroup* group = f.model.Frames->Scenes(1);
    for (int k = 0; k < 2; ++k) {
        TMDLFrame* fr = group->AddFrame();
        fr->Assign(*f.model.Frames->Frames(k));
        fr->Interval = 0.25f * float(k + 1);
    }
    group->SetGroupMark(1);
    // Frames were added directly to the scene, so the frame index is rebuilt and the mesh count is
    // set to the object count before exporting.
    f.model.Frames->RebuildIndex();
    f.model.Frames->SetMeshCount(f.model.Objects->Count());
    const auto bytes = f.exportBytes("mdl");
    TTestFiler g;
    g.importBytes("mdl", bytes);
    // The group keeps its own scene although single frames with the same "run" prefix come right
    // before it.
    EXPECT_EQ(sceneSizes(g.model), (std::vector<int>{2, 2}));
    EXPECT_EQ(g.model.Frames->Scenes(1)->Grouped, 1u);
    EXPECT_FLOAT_EQ(g.model.Frames->Scenes(1)->Interval(0), 0.25f);
    EXPECT_FLOAT_EQ(g.model.Frames->Scenes(1)->Interval(1), 0.5f);
}

TEST(FormatsMdl, VersionThreeHasNoNamesAndOneScene)
{
    TTestFiler f;
    buildModel(f.model, {"a1", "b1"});
    auto v6 = f.exportBytes("mdl");
    // Rebuild as version 3: no flags and size in the header, no names in the frames.
    TBytes v3;
    // Keeps the header up to offset 76, dropping the version 6 flags word at 76 and the size word
    // at 80, and sets the version byte to 3.
    v3.b.assign(v6.begin(), v6.begin() + 76);
    v3.b[4] = 3;
    std::size_t at = 84;
    // The frames start after the single-skin type word, 32 skin bytes, four 12-byte skin vertices
    // and two 16-byte triangles.
    const std::size_t frameAt = 84 + 4 + 8 * 4 + 4 * 12 + 2 * 16;
    v3.b.insert(v3.b.end(), v6.begin() + std::ptrdiff_t(at), v6.begin() + std::ptrdiff_t(frameAt));
    at = frameAt;
    // For each frame, copies the type word and the bounding vertices (12 bytes), skips the 16-byte
    // name, then copies the four packed vertices (16 bytes).
    for (int fr = 0; fr < 2; ++fr) {
        v3.b.insert(v3.b.end(), v6.begin() + std::ptrdiff_t(at), v6.begin() + std::ptrdiff_t(at + 12));
        at += 12 + 16;
        v3.b.insert(v3.b.end(), v6.begin() + std::ptrdiff_t(at), v6.begin() + std::ptrdiff_t(at + 16));
        at += 16;
    }
    // Checks that the rebuilt layout consumed the whole version 6 file, so every offset above was
    // right.
    ASSERT_EQ(at, v6.size());
    TTestFiler g;
    g.importBytes("mdl", v3.b);
    // Without names, every frame is called "frame", the scene split has nothing to work from, and
    // the flags read as 0.
    EXPECT_EQ(frameNames(g.model), (std::vector<std::string>{"frame", "frame"}));
    EXPECT_EQ(sceneSizes(g.model), std::vector<int>{2});
    EXPECT_EQ(g.model.Properties->Flags, 0u);
}

TEST(FormatsMdl, RefusesWhatQuakeCannotHold)
{
    TTestFiler f;
    buildModel(f.model, {"a1"});
    // Five skin vertices against the frame vertex count break Quake's one-to-one rule, and the
    // message reports both counts.
    f.model.SkinVertices->SetCount(5);
    try {
        f.exportBytes("mdl");
        FAIL();
    } catch (const EImpExpError& e) {
        EXPECT_EQ(std::string(e.what()), "Model cannot be saved as Quake 1 file: it has 5 skin vertices and " +
                                             std::to_string(f.model.Frames->VertexCount()) +
                                             " frame vertices, and a Quake 1 model keeps one skin vertex for each "
                                             "frame vertex");
    }
    // A model without triangles has no size for the header: refused before anything is written.
    TTestFiler g;
    buildModel(g.model, {"a1", "a2"});
    g.model.Triangles->SetCount(0);
    try {
        g.exportBytes("mdl");
        FAIL();
    } catch (const EImpExpError& e) {
        EXPECT_STREQ(e.what(), "Model cannot be saved as Quake 1 file: it has no triangles");
    }
    // A model without frames is refused with a message, not an index error.
    f.model.Clear();
    EXPECT_THROW(f.exportBytes("mdl"), EImpExpError);
}

namespace {
// The Quake file of the small model followed by an extension block.
std::vector<std::uint8_t> withBlock(const TBytes& block)
{
    TTestFiler f;
    buildModel(f.model, {"a1", "a2"});
    auto bytes = f.exportBytes("mdl");
    bytes.insert(bytes.end(), block.b.begin(), block.b.end());
    return bytes;
}

// Writes one pose: a 4x4 identity matrix of floats, then nine channel floats. Channels 0..2 are
// position, 3..5 rotation and 6..8 scale, so tx sets position x and sx sets scale x, with scale y
// and z at 1. When keys is true, nine key bytes follow with only channel 0 marked.
void pose(TBytes& b, float tx, float sx, bool keys)
{
    const float id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (float v : id)
        b.f32(v);
    const float ch[9] = {tx, 0, 0, 0, 0, 0, sx, 1, 1};
    for (float v : ch)
        b.f32(v);
    if (keys)
        for (int c = 0; c < 9; ++c)
            b.u8(c == 0);
}
} // namespace

TEST(FormatsMdl, ExtensionBlockVersions)
{
    {   // Version 0: skin names, default objects.
        TBytes b;
        // Version 0 holds the "MRLX" tag, the version word, a count and the skin names. Without an
        // object section the two default objects remain.
        b.text("MRLX").u32(0).u32(1).shortString("red");
        TTestFiler g;
        g.importBytes("mdl", withBlock(b));
        EXPECT_EQ(g.model.Skins->Skins(0)->Name, "red");
        EXPECT_EQ(g.model.Objects->Count(), 2);
    }
    {   // A tag differing in one byte is no block.
        TBytes b;
        b.text("MRLY").u32(0).u32(1).shortString("red");
        TTestFiler g;
        g.importBytes("mdl", withBlock(b));
        EXPECT_EQ(g.model.Skins->Skins(0)->Name, "skin0");
    }
    {   // Version 1: the object owns the vertices of the listed triangles.
        TBytes b;
        // After the skin names come an object count and, for each object, its index, its parent
        // (0xffffffff for none), its name and a counted list of indices.
        b.text("MRLX").u32(1).u32(1).shortString("s").u32(2);
        b.u32(0).u32(0xffffffff).shortString("root").u32(0).u32(0);
        b.u32(1).u32(0).shortString("arm").u32(1).u32(1).u32(0);
        TTestFiler g;
        g.importBytes("mdl", withBlock(b));
        ASSERT_EQ(g.model.Objects->Count(), 2);
        EXPECT_EQ(g.model.Objects->Objects(1)->Name, "arm");
        EXPECT_EQ(g.model.Objects->Objects(1)->Parent(), g.model.Objects->Objects(0));
        EXPECT_EQ(g.model.Frames->VertexInfo(0).Owner, 0u);
        for (int v : {1, 2, 3})
            EXPECT_EQ(g.model.Frames->VertexInfo(v).Owner, 1u) << v;
    }
    {   // Version 3: limits with repair, poses with scale raised to 0.1, key flags.
        TBytes b;
        // Version 3 adds to each object nine animatable bytes (only channel 4 set), nine minimum
        // limits (-5 on channel 5), nine maximum limits, nine strings and a pose count with its
        // poses.
        b.text("MRLX").u32(3).u32(1).shortString("s").u32(2);
        for (int i = 0; i < 2; ++i) {
            b.u32(std::uint32_t(i)).u32(i == 0 ? 0xffffffff : 0).shortString(i ? "arm" : "root");
            b.u32(1).u32(std::uint32_t(i == 0 ? 0 : 3));
            for (int c = 0; c < 9; ++c)
                b.u8(c == 4);
            for (int c = 0; c < 9; ++c)
                b.f32(c == 5 ? -5.0f : 0.0f);
            for (int c = 0; c < 9; ++c)
                b.f32(0);
            for (int c = 0; c < 9; ++c)
                b.shortString("");
            b.u32(2);
            pose(b, 2.0f * float(i), 0.0f, true);
            pose(b, 1.0f, 2.0f, true);
        }
        TTestFiler g;
        g.importBytes("mdl", withBlock(b));
        ASSERT_EQ(g.model.Objects->Count(), 2);
        TMDLObject& arm = *g.model.Objects->Objects(1);
        EXPECT_EQ(g.model.Frames->VertexInfo(3).Owner, 1u);
        EXPECT_TRUE(arm.Animatable(4));
        // The empty range 0..0 on animatable channel 4 comes back as -180..180, while -5..0 on
        // channel 5 is kept.
        EXPECT_FLOAT_EQ(arm.MinLimit(4), -180);
        EXPECT_FLOAT_EQ(arm.MaxLimit(4), 180);
        EXPECT_FLOAT_EQ(arm.MinLimit(5), -5);
        EXPECT_FLOAT_EQ(arm.MaxLimit(5), 0);
        TMDLMesh& p = *g.model.Frames->Frames(0)->Meshes(1);
        // The pose was written with scale x 0, which reads back as 0.1.
        EXPECT_FLOAT_EQ(p.Scale[0], 0.1f);
        EXPECT_FLOAT_EQ(p.Position[0], 2.0f);
        EXPECT_TRUE(p.IsKey(0));
        EXPECT_FALSE(p.IsKey(1));
    }
    {   // Indices beyond the model: the block is damaged and the defaults stand.
        TBytes b;
        b.text("MRLX").u32(2).u32(1).shortString("s").u32(2);
        b.u32(0).u32(0xffffffff).shortString("root").u32(0).u32(0);
        // Index 99 lies beyond the model, so the whole block is dropped: the skin name falls back
        // to "skin0" as well, not just the objects.
        b.u32(1).u32(0).shortString("arm").u32(1).u32(99).u32(0);
        TTestFiler g;
        g.importBytes("mdl", withBlock(b));
        EXPECT_EQ(g.model.Objects->Count(), 2);
        EXPECT_EQ(g.model.Objects->Objects(1)->Name, "object1");
        EXPECT_EQ(g.model.Skins->Skins(0)->Name, "skin0");
    }
    {   // A string list of 2^27 entries is refused; the block is then ignored.
        TBytes b;
        // A count of 2^27 names is refused before anything is read, and the block is ignored.
        b.text("MRLX").u32(0).u32(1u << 27);
        TTestFiler g;
        g.importBytes("mdl", withBlock(b));
        EXPECT_EQ(g.model.Skins->Skins(0)->Name, "skin0");
    }
}

TEST(FormatsMdo, NativeKeepsObjectsPosesPalettesAndSkinIndices)
{
    TTestFiler f;
    buildModel(f.model, {"walk1", "walk2"}, true);
    TMDL& m = f.model;
    // Unlike Quake, the native format keeps skin-vertex indices separate from vertex indices, so
    // this difference must survive the round trip.
    m.Triangles->Items(0).SkinVertices[2] = 3; // differs from the vertex index
    m.Skins->Skins(0)->Name = "hide";
    m.Skins->DuplicateSkin(0, 1);
    m.Skins->Skins(0)->Interval = 0.5f;
    m.Skins->Skins(1)->Interval = 0.25f;
    m.Objects->SetCount(3);
    TMDLObject& arm = *m.Objects->Objects(2);
    arm.Name = "arm";
    arm.AssignParent(1);
    arm.SetAnimatable(3, true);
    arm.SetMinLimit(3, -45);
    m.Frames->VertexInfo(2).Owner = 2;
    // The nine pose channels are position x, y, z, rotation x, y, z and scale x, y, z. These
    // values are read back below as Position[2] = 3, Rotation[0] = 10 and Scale[0] = 2.
    m.Frames->Frames(1)->Meshes(2)->SetPose(1, 2, 3, 10, 0, 0, 2, 1, 1);
    m.Frames->Frames(1)->Meshes(2)->SetKey(3, true);
    m.Properties->SyncType = 0;
    m.Properties->EyePosition[2] = 24;

    const auto bytes = f.exportBytes("mdo");
    TTestFiler g;
    g.importBytes("mdo", bytes);
    TMDL& r = g.model;
    EXPECT_EQ(r.Triangles->Items(0).SkinVertices[2], 3u);
    EXPECT_EQ(r.Triangles->Items(1).BackSkin, 1);
    EXPECT_EQ(r.SkinVertices->Items(1).OnSeam, 1);
    ASSERT_EQ(r.Skins->SkinCount, 2);
    EXPECT_EQ(r.Skins->Skins(1)->Name, "hide");
    EXPECT_FLOAT_EQ(r.Skins->Skins(0)->Interval, 0.5f);
    EXPECT_FLOAT_EQ(r.Skins->Skins(1)->Interval, 0.25f);
    EXPECT_EQ(r.Skins->Skins(1)->Pixels(6, 2), 16 * 2 + 6);
    EXPECT_EQ(r.Frames->Scenes(0)->Grouped, 1u);
    EXPECT_FLOAT_EQ(r.Frames->Scenes(0)->Interval(1), 0.2f);
    EXPECT_FLOAT_EQ(r.Frames->Frames(1)->Vertex(3).z, 11);
    ASSERT_EQ(r.Objects->Count(), 3);
    EXPECT_EQ(r.Objects->Objects(2)->Name, "arm");
    EXPECT_EQ(r.Objects->Objects(2)->Parent(), r.Objects->Objects(1));
    EXPECT_TRUE(r.Objects->Objects(2)->Animatable(3));
    EXPECT_FLOAT_EQ(r.Objects->Objects(2)->MinLimit(3), -45);
    EXPECT_EQ(r.Frames->VertexInfo(2).Owner, 2u);
    const TMDLMesh& p = *r.Frames->Frames(1)->Meshes(2);
    EXPECT_FLOAT_EQ(p.Position[2], 3);
    EXPECT_FLOAT_EQ(p.Rotation[0], 10);
    EXPECT_FLOAT_EQ(p.Scale[0], 2);
    EXPECT_TRUE(p.IsKey(3));
    EXPECT_EQ(r.Properties->SyncType, 0);
    EXPECT_FLOAT_EQ(r.Properties->EyePosition[2], 24);

    // Per-skin palettes add palette, light table, range and fullbright count to each skin.
    m.Properties->GlobalPalette = false;
    // OwnColorMap gives the skin a colour map of its own, and the reader exposes it through
    // ColorMap.
    m.Skins->Skins(0)->OwnColorMap().LightTable()[5] = 77;
    m.Skins->Skins(0)->OwnColorMap().FullbrightCount = 17;
    const auto own = f.exportBytes("mdo");
    // Each of the two skins grows the file by 17414 bytes once palettes are kept per skin.
    EXPECT_EQ(own.size(), bytes.size() + 2 * 17414);
    TTestFiler h;
    h.importBytes("mdo", own);
    EXPECT_FALSE(h.model.Properties->GlobalPalette);
    EXPECT_EQ(h.model.Skins->Skins(0)->ColorMap().LightTable()[5], 77);
    EXPECT_EQ(h.model.Skins->Skins(0)->ColorMap().FullbrightCount, 17);
    EXPECT_EQ(h.model.Skins->Skins(0)->ColorMap().Palette().Entries(7),
              m.Skins->Skins(0)->ColorMap().Palette().Entries(7));
}

TEST(FormatsMdo, SkinPalettesComeBackWithTheirBlendTable)
{
    // The file keeps a skin's palette and light rows, not its blend table: the reader works
    // it out from the palette again, or the colour map dialog shows 256 black blend rows.
    TTestFiler f;
    buildModel(f.model, {"a1"});
    f.model.Properties->GlobalPalette = false;
    f.model.Skins->Skins(0)->OwnColorMap().Palette().LoadFromResource("PALETTE");
    TTestFiler g;
    g.importBytes("mdo", f.exportBytes("mdo"));
    TWinGColorMap& map = g.model.Skins->Skins(0)->ColorMap();
    const std::uint8_t* rgb = map.Palette().RGBTriples();
    // Entry (a, b): the index among 1..254 nearest to 0.66 colour a + 0.33 colour b.
    auto expected = [&](int a, int b) {
        int target[3];
        for (int c = 0; c < 3; ++c)
            target[c] = (66 * rgb[3 * a + c] + 33 * rgb[3 * b + c]) / 100;
        int best = 1;
        long bestDistance = -1;
        for (int i = 1; i <= 254; ++i) {
            long d = 0;
            for (int c = 0; c < 3; ++c)
                d += long(rgb[3 * i + c] - target[c]) * (rgb[3 * i + c] - target[c]);
            if (bestDistance < 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        return best;
    };
    for (const auto& [a, b] : std::vector<std::pair<int, int>>{{15, 15}, {40, 200}, {254, 1}, {100, 0}, {251, 96}})
        EXPECT_EQ(map.Blend(a, b), expected(a, b)) << a << ", " << b;
    // Index 255 blends to 255 on either side.
    EXPECT_EQ(map.Blend(255, 3), 255);
    EXPECT_EQ(map.Blend(3, 255), 255);
}

TEST(FormatsMdo, OptionalSectionsAtTheEnd)
{
    TTestFiler f;
    buildModel(f.model, {"a1"});
    f.model.Objects->SetCount(3);
    const auto bytes = f.exportBytes("mdo");
    // A file cut right after the frame records (where the object count 3 and root begin).
    std::size_t cut = bytes.size();
    // Searches past the header for the object count 3 followed by the root's index 0 and parent
    // 0xffffffff, which marks the start of the object section.
    for (std::size_t at = 60; at + 4 <= bytes.size(); ++at)
        if (u32At(bytes, at) == 3 && u32At(bytes, at + 4) == 0 && u32At(bytes, at + 8) == 0xffffffff) {
            cut = at;
            break;
        }
    ASSERT_LT(cut, bytes.size());
    TTestFiler g;
    g.importBytes("mdo", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut)));
    // A file cut at the object section still loads: one object owns every vertex and the frames
    // stay intact.
    EXPECT_EQ(g.model.Objects->Count(), 1);
    EXPECT_EQ(g.model.Frames->VertexInfo(3).Owner, 0u);
    EXPECT_EQ(g.model.Frames->FrameCount, 1);
}

TEST(FormatsMdo, LoadedObjectsMoveTheirVertices)
{
    TTestFiler f;
    buildModel(f.model, {"a1", "a2"});
    f.model.Objects->SetCount(3);
    f.model.Frames->VertexInfo(2).Owner = 2;
    const auto mdo = f.exportBytes("mdo");
    const auto mdl = f.exportBytes("mdl");
    for (const char* ext : {"mdo", "mdl"}) {
        TTestFiler g;
        g.importBytes(ext, std::string(ext) == "mdo" ? mdo : mdl);
        // The native file keeps vertex 2 with object 2, while the Quake file's single object 1
        // owns every vertex.
        const int owner = std::string(ext) == "mdo" ? 2 : 1;
        TMDLFrame& frame = *g.model.Frames->Frames(1);
        const float x = frame.Vertex(2).x;
        const float other = frame.Vertex(0).x;
        // Adding 1 to channel 0, position x, of the owner's mesh in frame 1 moves that owner's
        // vertices by 1 along x.
        frame.Meshes(owner)->SetChannel(0, frame.Meshes(owner)->Channel(0) + 1);
        EXPECT_NEAR(frame.Vertex(2).x, x + 1, 1e-4) << ext;
        // Vertex 0 is the root's in the native file; the Quake file's one object owns all.
        EXPECT_NEAR(frame.Vertex(0).x, owner == 2 ? other : other + 1, 1e-4) << ext;
    }
}

TEST(FormatsMdl, SkinRowsOfAnyWidth)
{
    TTestFiler f;
    buildModel(f.model, {"a1"});
    f.model.Skins->SetSkinSize(6, 3);
    TMDLBitmap& skin = *f.model.Skins->Skins(0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            skin.Bitmap->Rows(y)[x] = std::uint8_t(10 * y + x);
    const auto bytes = f.exportBytes("mdl");
    // The width word at 52 holds 6, so rows are not padded to a wider size.
    EXPECT_EQ(u32At(bytes, 52), 6u);
    // One single skin: type word, then 18 bytes row after row from the top.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(bytes[88 + std::size_t(i)], 10 * (i / 6) + i % 6) << i;
    for (const char* ext : {"mdl", "mdo"}) {
        TTestFiler g;
        g.importBytes(ext, f.exportBytes(ext));
        EXPECT_EQ(g.model.Skins->Skins(0)->Width(), 6);
        EXPECT_EQ(g.model.Skins->Skins(0)->Pixels(5, 2), 25) << ext;
        EXPECT_EQ(g.model.Skins->Skins(0)->Pixels(0, 1), 10) << ext;
    }
}

TEST(FormatsMdl, ProgressStepsAndBalanceOnFailure)
{
    std::vector<std::string> seen;
    TProgressObserver observer;
    // Records each description the progress reports, so the test can check the steps reached.
    // Entries beginning with '>' are sub-steps.
    observer.OnDescriptionChange = [&](TProgressObserver* o) { seen.push_back(o->GetDescription()); };
    TTestFiler f;
    f.importBytes("mdl", testsupport::readBytes(testsupport::fixture("mdl/armor.mdl")));
    auto has = [&](const std::string& s) { return std::find(seen.begin(), seen.end(), s) != seen.end(); };
    for (const char* step : {"Loading...", "Loading Header...", "Loading Skins...", ">Loading Skin 2", "Loading Vertices...",
                             "Loading Triangles...", "Loading Frames...", ">Loading Frame 0", "Loading Extention Header..."})
        EXPECT_TRUE(has(step)) << step;
    // The progress must be finished once an import returns.
    EXPECT_FALSE(Progressor().Running());
    seen.clear();
    f.exportBytes("mdl");
    for (const char* step : {"Saving...", "Saving Header...", ">Saving Skin 0", ">Calculating Light Normals Frame 0",
                             ">Saving Frame 0", "Saving Header Again..."})
        EXPECT_TRUE(has(step)) << step;
    auto cut = testsupport::readBytes(testsupport::fixture("mdl/armor.mdl"));
    // Dropping the last 10 bytes makes the import fail with EMDLError, and the progress must still
    // be finished afterwards.
    cut.erase(cut.end() - 10, cut.end());
    EXPECT_THROW(f.importBytes("mdl", cut), EMDLError);
    EXPECT_FALSE(Progressor().Running());
}

TEST(FormatsMdl, SkinGroupsStoreRunningTotals)
{
    TTestFiler f;
    buildModel(f.model, {"a1"});
    f.model.Skins->DuplicateSkin(0, 1);
    f.model.Skins->Skins(0)->Interval = 0.5f;
    f.model.Skins->Skins(1)->Interval = 0.25f;
    f.model.Skins->Skins(1)->Bitmap->Rows(0)[0] = 99;
    const auto bytes = f.exportBytes("mdl");
    // Both pictures go into one group record.
    EXPECT_EQ(u32At(bytes, 48), 1u) << "one skin record";
    EXPECT_EQ(u32At(bytes, 84), 1u) << "a group";
    EXPECT_EQ(u32At(bytes, 88), 2u);
    // The group stores running totals: 0.5, then 0.5 + 0.25 = 0.75. The reader turns them back
    // into 0.25 for the second skin.
    EXPECT_FLOAT_EQ(f32At(bytes, 92), 0.5f);
    EXPECT_FLOAT_EQ(f32At(bytes, 96), 0.75f);
    // After the type word, count and two intervals, the first 32-byte picture starts at 100, so
    // the second starts at 132.
    EXPECT_EQ(bytes[100 + 32], 99) << "second picture after the first";
    TTestFiler g;
    g.importBytes("mdl", bytes);
    ASSERT_EQ(g.model.Skins->GroupCount(), 1);
    ASSERT_EQ(g.model.Skins->Groups(0)->Count(), 2);
    EXPECT_FLOAT_EQ(g.model.Skins->Skins(1)->Interval, 0.25f);
    EXPECT_EQ(g.model.Skins->Skins(1)->Pixels(0, 0), 99);
    EXPECT_EQ(g.model.Skins->Skins(1)->Name, "skin1");
}
