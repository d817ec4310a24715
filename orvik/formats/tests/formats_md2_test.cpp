// Quake II MD2: the fixtures against the published layout, the base folder, skins as
// separate pictures, the seam conversion and a save-and-load round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "orvik/formats/tests/formats_support.h"
#include "testsupport/testsupport.h"

using namespace orvik;
using namespace formats_test;
namespace fs = std::filesystem;

namespace {

// Fields in the order the header stores them after the magic and version words: the nine counts at
// bytes 8 to 43, then the offsets of skins, texture coordinates, triangles and frames at 44 to 59.
// The GL-command offset at 60 and the end offset at 64 are left out; the tests read those two with
// u32At directly.
struct TMd2Header {
    int skinW, skinH, frameSize, skins, verts, st, tris, glcmds, frames;
    std::uint32_t ofsSkins, ofsSt, ofsTris, ofsFrames;
};

TMd2Header header(const std::vector<std::uint8_t>& d)
{
    // Count k is the little-endian word at byte 8 + 4k, so i(0) is the skin width at 8 and i(8)
    // the frame count at 40.
    auto i = [&](int k) { return int(u32At(d, 8 + 4 * std::size_t(k))); };
    return {i(0), i(1), i(2), i(3), i(4), i(5), i(6), i(7), i(8),
            u32At(d, 44), u32At(d, 48), u32At(d, 52), u32At(d, 56)};
}

std::string frameName(const std::vector<std::uint8_t>& d, const TMd2Header& h, int f)
{
    // A frame opens with three scale floats and three translate floats (24 bytes), then its
    // 16-byte name; for example frame 2 with a frame size of 56 has its name at ofsFrames + 112 +
    // 24.
    const std::size_t at = h.ofsFrames + std::size_t(f) * std::size_t(h.frameSize) + 24;
    // A name that fills all 16 bytes has no terminating zero, so strnlen caps the read at the
    // field.
    return std::string(reinterpret_cast<const char*>(&d[at]), strnlen(reinterpret_cast<const char*>(&d[at]), 16));
}

// A Quake II file with only skins listed: no vertices, triangles or frames.
std::vector<std::uint8_t> skinsOnly(const std::vector<std::string>& skins, int w = 8, int h = 4)
{
    TBytes b;
    // The header is 17 words (68 bytes) and each skin name takes 64 bytes, so with two skins the
    // file ends at 196; every empty section is placed exactly there.
    const std::uint32_t end = 68 + 64 * std::uint32_t(skins.size());
    // Version 8, the skin size, a frame size of 40 (a frame's fixed part with no vertices) and the
    // skin count.
    b.text("IDP2").u32(8).u32(std::uint32_t(w)).u32(std::uint32_t(h)).u32(40).u32(std::uint32_t(skins.size()));
    // Zero vertices, texture coordinates, triangles, GL commands and frames.
    b.u32(0).u32(0).u32(0).u32(0).u32(0);
    // Skins at 68; the texture-coordinate, triangle, frame and GL-command offsets and the end
    // offset all equal the file's length.
    b.u32(68).u32(end).u32(end).u32(end).u32(end).u32(end);
    for (const auto& s : skins)
        b.fixed(s, 64);
    return b.b;
}

std::string importError(TTestFiler& f, const std::vector<std::uint8_t>& bytes)
{
    // Returns the message of a refusal from the library, or "" when the import succeeds; any other
    // exception escapes and fails the test.
    try {
        f.importBytes("md2", bytes);
    } catch (const orvik::Exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(FormatsMd2, FaerieFixtureMatchesItsBytes)
{
    const auto d = testsupport::readBytes(testsupport::fixture("md2/faerie.md2"));
    const TMd2Header h = header(d);
    TTestFiler f;
    // The file name places the model in the fixture folder, so skin pictures are looked for there.
    f.importBytes("md2", d, (testsupport::fixture("md2") / "faerie").string());
    TMDL& m = f.model;
    EXPECT_TRUE(f.modified);
    EXPECT_FALSE(m.Properties->GlobalPalette);
    // No skins listed: one blank skin of the header's size.
    EXPECT_EQ(m.Skins->SkinCount, 1);
    EXPECT_EQ(m.Skins->SkinWidth, h.skinW);
    EXPECT_EQ(m.Skins->Skins(0)->Width(), h.skinW);
    EXPECT_EQ(m.Skins->Skins(0)->Height(), h.skinH);
    EXPECT_EQ(m.SkinVertices->Count(), h.st);
    // Texture-coordinate records are 4 bytes, two little-endian 16-bit values S then T: record 5
    // starts 20 bytes in.
    EXPECT_EQ(m.SkinVertices->Items(5).S, int(d[h.ofsSt + 20] | d[h.ofsSt + 21] << 8));
    EXPECT_EQ(m.SkinVertices->Items(5).T, int(d[h.ofsSt + 22] | d[h.ofsSt + 23] << 8));
    EXPECT_EQ(m.Triangles->Count(), h.tris);
    // Triangle records are 12 bytes: three 16-bit vertex indices, then three 16-bit
    // texture-coordinate indices; Vertices[2] lies at +4 and SkinVertices[0] at +6.
    const std::size_t t3 = h.ofsTris + 3 * 12;
    EXPECT_EQ(m.Triangles->Items(3).Vertices[2], std::uint32_t(d[t3 + 4] | d[t3 + 5] << 8));
    EXPECT_EQ(m.Triangles->Items(3).SkinVertices[0], std::uint32_t(d[t3 + 6] | d[t3 + 7] << 8));
    EXPECT_EQ(m.Frames->FrameCount, h.frames);
    EXPECT_EQ(m.Frames->VertexCount(), h.verts);
    // Only the first and last frame and vertex are checked, which catches an off-by-one in record
    // size or order.
    for (int fr : {0, h.frames - 1})
        for (int v : {0, h.verts - 1}) {
            const std::size_t at = h.ofsFrames + std::size_t(fr) * std::size_t(h.frameSize);
            // Vertex records start 40 bytes into the frame, 4 bytes each: packed x, y and z, then
            // the normal index.
            const std::size_t p = at + 40 + 4 * std::size_t(v);
            const TMDLFrameVertex& got = m.Frames->Frames(fr)->Vertex(v);
            // Decoded coordinate is packed byte times scale plus translate; for example byte 100,
            // scale 0.5 and translate -10 give 40.
            EXPECT_FLOAT_EQ(got.x, d[p] * f32At(d, at) + f32At(d, at + 12));
            EXPECT_FLOAT_EQ(got.y, d[p + 1] * f32At(d, at + 4) + f32At(d, at + 16));
            EXPECT_FLOAT_EQ(got.z, d[p + 2] * f32At(d, at + 8) + f32At(d, at + 20));
            EXPECT_EQ(got.NormalIndex, d[p + 3]);
        }
    // Scenes split where the name prefix changes from one frame to the next.
    int scenes = 0;
    // Starts with a value no frame-name prefix here equals, so the first frame opens the first
    // scene.
    std::string previous = "\x01";
    for (int fr = 0; fr < h.frames; ++fr) {
        const std::string p = NonDigitPrefix(frameName(d, h, fr));
        // The comparison adds 1 each time the prefix differs from the one before.
        scenes += p != previous;
        previous = p;
    }
    EXPECT_EQ(m.Frames->SceneCount(), scenes);
    EXPECT_EQ(m.Frames->Frames(0)->GetName(), frameName(d, h, 0));
    EXPECT_EQ(m.Frames->GetSceneName(0), "stand");
    ASSERT_EQ(m.Objects->Count(), 2);
    EXPECT_EQ(m.Frames->VertexInfo(0).Owner, 1u);
    // No skin-load failures were reported to the user.
    EXPECT_TRUE(f.prompts.asked.empty());
}

TEST(FormatsMd2, CubeAndRefusals)
{
    TTestFiler f;
    f.importBytes("md2", testsupport::readBytes(testsupport::fixture("md2/cube.md2")));
    ASSERT_EQ(f.model.Frames->FrameCount, 1);
    EXPECT_EQ(f.model.Triangles->Count(), 0);
    EXPECT_FLOAT_EQ(f.model.Frames->Frames(0)->Vertex(0).y, 20.0f);

    EXPECT_EQ(importError(f, testsupport::readBytes(testsupport::fixture("md2/invalid.md2"))), "Invalid file format");
    auto v7 = testsupport::readBytes(testsupport::fixture("md2/cube.md2"));
    // Byte 4 is the low byte of the version word; 7 instead of 8 is refused.
    v7[4] = 7;
    EXPECT_EQ(importError(f, v7), "Unsupported version");
    // Sections pointing past the end, or counts the file cannot hold.
    auto bad = testsupport::readBytes(testsupport::fixture("md2/cube.md2"));
    // Only the lowest byte of the frames offset changes, so the frames no longer fit where the
    // header puts them.
    bad[56] = 0xf0; // frames offset
    EXPECT_NE(importError(f, bad).find("Damaged model file"), std::string::npos);
    // A 100000 by 100000 skin is refused by size alone, before any picture is read.
    EXPECT_NE(importError(f, skinsOnly({}, 100000, 100000)).find("outside the model's limits"), std::string::npos);
}

TEST(FormatsMd2, DamageSaysWhatDoesNotFit)
{
    TTestFiler f;
    const auto sydney = testsupport::readBytes(testsupport::fixture("md2/sydney.md2"));
    // 40 and 67 cut inside the 68-byte header, 68 ends right after it, and the larger cuts fall
    // inside the sections.
    for (std::size_t n : {40, 67, 68, 100, 500, 1000, 10000}) {
        const std::string error = importError(f, std::vector<std::uint8_t>(sydney.begin(), sydney.begin() + std::ptrdiff_t(n)));
        // rfind at position 0 succeeds only when the message starts with that text.
        EXPECT_EQ(error.rfind("Damaged model file: ", 0), 0u) << n << ": " << error;
        EXPECT_NE(error.find("fit in the "), std::string::npos) << n << ": " << error;
        // The message names what did not fit rather than a generic range error.
        EXPECT_EQ(error.find("out of range"), std::string::npos) << n << ": " << error;
    }
    // The texture coordinates start at 68: 456 of 4 bytes each.
    EXPECT_EQ(importError(f, std::vector<std::uint8_t>(sydney.begin(), sydney.begin() + 1000)),
              "Damaged model file: 456 records of 4 bytes do not fit in the 932 bytes left at offset 68");

    // An offset outside the file is refused also for a section that holds nothing.
    for (std::uint32_t offset : {0xffffffffu, 0x7fffffffu, 1000u}) {
        auto bytes = skinsOnly({});
        // Writes the offset little-endian into bytes 44 to 47, the skins offset, while the skin
        // count stays 0.
        bytes[44] = std::uint8_t(offset), bytes[45] = std::uint8_t(offset >> 8);
        bytes[46] = std::uint8_t(offset >> 16), bytes[47] = std::uint8_t(offset >> 24);
        // 1000 lies past the 68-byte file as surely as the two huge values do.
        EXPECT_EQ(importError(f, bytes), "Damaged model file: the skins lie outside the file") << offset;
    }
    // At the very end it is still inside.
    EXPECT_EQ(importError(f, skinsOnly({})), "");
}

TEST(FormatsMd2, ZeroSkinSizeGivesAModelWhoseSavedFilesReopen)
{
    testsupport::TempDir dir;
    TTestFiler f;
    f.importBytes("md2", testsupport::readBytes(testsupport::fixture("md2/cube.md2")), (dir / "cube").string());
    const TMDLBitmapList& skins = *f.model.Skins;
    ASSERT_GE(skins.SkinCount, 1);
    // Every skin picture is read at the header's skin size.
    for (int i = 0; i < skins.SkinCount; ++i) {
        EXPECT_EQ(skins.Skins(i)->Width(), skins.SkinWidth) << i;
        EXPECT_EQ(skins.Skins(i)->Height(), skins.SkinHeight) << i;
    }
    for (const char* ext : {"mdo", "md2"}) {
        SCOPED_TRACE(ext);
        // Each format is saved to the temporary folder so its pictures stay there.
        const auto bytes = f.exportBytes(ext, (dir / "saved").string());
        TTestFiler g;
        ASSERT_NO_THROW(g.importBytes(ext, bytes, (dir / "saved").string()));
        EXPECT_EQ(g.model.Skins->SkinWidth, skins.SkinWidth);
        EXPECT_EQ(g.model.Skins->SkinHeight, skins.SkinHeight);
        ASSERT_EQ(g.model.Frames->FrameCount, 1);
        EXPECT_FLOAT_EQ(g.model.Frames->Frames(0)->Vertex(0).y, 20.0f);
    }
    // Files saved before, with a 0 x 0 header and 1 x 1 pictures, open as well.
    f.model.Skins->SkinWidth = f.model.Skins->SkinHeight = 0;
    const auto earlier = f.exportBytes("mdo", (dir / "earlier").string());
    TTestFiler h;
    ASSERT_NO_THROW(h.importBytes("mdo", earlier, (dir / "earlier").string()));
    EXPECT_EQ(h.model.Skins->Skins(0)->Width(), h.model.Skins->SkinWidth);
    EXPECT_EQ(h.model.Skins->Skins(0)->Height(), h.model.Skins->SkinHeight);
}

TEST(FormatsMd2, BaseFolderIsBeforeModelsInAnyCase)
{
    EXPECT_EQ(TMD2Format::BaseFolder("/game/baseq2/models/monsters/tank/tris.md2"), "/game/baseq2/");
    EXPECT_EQ(TMD2Format::BaseFolder("/Q2/BASEQ2/MODELS/TANK/tris.md2"), "/Q2/BASEQ2/");
    EXPECT_EQ(TMD2Format::BaseFolder("/work/thing/tris.md2"), "/work/thing/");
    // Backslashes in the input come back as "/" in the result.
    EXPECT_EQ(TMD2Format::BaseFolder("q2\\baseq2\\models\\x\\tris.md2"), "q2/baseq2/");
}

TEST(FormatsMd2, SkinsAreReadBesideTheModelAndFailuresListedOnce)
{
    testsupport::TempDir dir;
    dir.copyFixture("md2/faerie2.bmp");
    TTestFiler f;
    // Outside any "models" folder the model's own folder is the base; a name in another
    // case is still found; paths that would leave the base folder are not followed.
    f.importBytes("md2", skinsOnly({"FAERIE2.BMP", "missing.pcx", "../escape.pcx", "models/fae/faerie2.bmp"}, 220, 193),
                  (dir.path() / "m").string());
    TMDL& m = f.model;
    ASSERT_EQ(m.Skins->SkinCount, 4);
    EXPECT_EQ(m.Skins->Skins(0)->Name, "FAERIE2.BMP");
    // Listed under a models folder that is not there: the picture beside the model.
    EXPECT_EQ(m.Skins->Skins(3)->Name, "models\\fae\\faerie2.bmp");
    // The same picture beside the model was found for both names, so the pixels agree.
    EXPECT_EQ(m.Skins->Skins(3)->Pixels(100, 50), m.Skins->Skins(0)->Pixels(100, 50));
    EXPECT_EQ(m.Skins->Skins(2)->Name, "..\\escape.pcx");
    // The picture's pixels and palette, checked against the BMP's own bytes.
    const auto bmp = testsupport::readBytes(dir.path() / "faerie2.bmp");
    ASSERT_EQ(bmp[28], 8) << "an 8-bit BMP";
    const std::uint32_t pixels = u32At(bmp, 10);
    const int w = int(u32At(bmp, 18)), h = int(u32At(bmp, 22));
    ASSERT_EQ(w, 220);
    // BMP rows are padded to a multiple of 4 bytes; 220 needs no padding, while 221 would take
    // 224.
    const int stride = (w + 3) & ~3;
    TMDLBitmap& skin = *m.Skins->Skins(0);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{100, 50}, std::pair{219, 192}}) {
        // BMP rows are stored bottom-up, so row y lies at h - 1 - y.
        const std::uint8_t index = bmp[pixels + std::size_t(h - 1 - y) * std::size_t(stride) + std::size_t(x)];
        // The palette starts at 54, after the 14-byte file header and 40-byte info header, with 4
        // bytes per entry; only the low 24 colour bits are compared.
        const std::uint32_t want = u32At(bmp, 54 + 4 * std::size_t(index)) & 0xffffff;
        EXPECT_EQ(skin.ColorMap().Palette().Entries(skin.Pixels(x, y)) & 0xffffff, want) << x << "," << y;
    }
    ASSERT_EQ(f.prompts.asked.size(), 1u);
    // Both failures appear in a single prompt, each listed once; the "models/fae" name is not a
    // failure.
    EXPECT_EQ(f.prompts.asked[0].text, "Unable to load skin \"missing.pcx\"\nUnable to load skin \"..\\escape.pcx\"\n");
}

TEST(FormatsMd2, SaveWritesPcxSkinsUnderTheBaseFolderAndReadsBack)
{
    testsupport::TempDir dir;
    // The model lies under baseq2/models/thing, so the base folder is baseq2.
    const fs::path modelDir = dir.path() / "baseq2" / "models" / "thing";
    fs::create_directories(modelDir);
    const std::string name = (modelDir / "tris").string();

    TTestFiler f;
    buildModel(f.model, {"stand01", "stand02", "pain101"});
    f.model.Skins->Skins(0)->Name = "skins\\red.bmp";
    f.model.Skins->DuplicateSkin(0, 1);
    // A name that climbs out of the base folder.
    f.model.Skins->Skins(1)->Name = "..\\..\\escape";
    f.modified = false;
    // The pictures are written by the filer's save, after the model file.
    f.ExportByFileName(name + ".md2");
    const auto bytes = testsupport::readBytes(name + ".md2");
    EXPECT_FALSE(f.modified);
    const TMd2Header h = header(bytes);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "IDP2");
    // Frame size is the 40-byte fixed part plus 4 bytes for each of the four vertices.
    EXPECT_EQ(h.frameSize, 40 + 4 * 4);
    EXPECT_EQ(h.ofsSkins, 68u);
    // Sections follow one another as their counts say; the end offset is the file's length.
    EXPECT_EQ(h.ofsSt, 68u + 64u * std::uint32_t(h.skins));
    EXPECT_EQ(h.ofsTris, h.ofsSt + 4u * std::uint32_t(h.st));
    EXPECT_EQ(h.ofsFrames, h.ofsTris + 12u * std::uint32_t(h.tris));
    // Bytes 60 and 64 hold the GL-command offset and the end offset.
    EXPECT_EQ(u32At(bytes, 60), h.ofsFrames + std::uint32_t(h.frames * h.frameSize));
    EXPECT_EQ(u32At(bytes, 64), u32At(bytes, 60) + 4u * std::uint32_t(h.glcmds));
    EXPECT_EQ(u32At(bytes, 64), bytes.size()) << "end offset";
    // The stored name uses "/" and the .pcx extension.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[68])), "skins/red.pcx");
    // The picture went under the base folder, not beside the model; the one that would
    // leave it was refused and reported.
    const fs::path pcx = dir.path() / "baseq2" / "skins" / "red.pcx";
    ASSERT_TRUE(fs::exists(pcx));
    EXPECT_FALSE(fs::exists(dir.path() / "escape.pcx"));
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "escape.pcx"));
    ASSERT_EQ(f.prompts.asked.size(), 1u);
    EXPECT_EQ(f.prompts.asked[0].text, "Unable to save skin \"..\\..\\escape\"\n");
    // identify reports the PCX's size; the check is skipped where that program is not installed.
    if (testsupport::readerAvailable("identify")) {
        std::string out;
        testsupport::runProgram({"identify", "-format", "%w %h", pcx.string()}, &out);
        EXPECT_EQ(out, "8 4");
    }
    // The seam conversion added one skin vertex for the on-seam vertex of the back triangle.
    EXPECT_EQ(h.st, 5);
    // The added skin vertex is the seam copy, shifted by 4, half the 8-pixel skin width.
    EXPECT_EQ(f.model.SkinVertices->Items(4).S, f.model.SkinVertices->Items(1).S + 4);
    EXPECT_EQ(f.model.Triangles->Items(1).SkinVertices[0], 4u);
    // After the conversion the triangle no longer asks for the back half of the skin.
    EXPECT_EQ(f.model.Triangles->Items(1).BackSkin, 0);
    // A name longer than its field is refused before anything is written.
    {
        TTestFiler l;
        buildModel(l.model, {"a1"});
        // 60 characters are accepted and 61 are refused with EImpExpError.
        l.model.Skins->Skins(0)->Name = std::string(60, 'n');
        EXPECT_NO_THROW(l.exportBytes("md2", (dir.path() / "l").string()));
        l.model.Skins->Skins(0)->Name = std::string(61, 'n');
        EXPECT_THROW(l.exportBytes("md2", (dir.path() / "l").string()), EImpExpError);
    }
    // Saving again adds nothing.
    EXPECT_EQ(header(f.exportBytes("md2", name)).st, 5);

    fs::path file = modelDir / "tris.md2";
    // The first save's bytes are put back in place before reading.
    testsupport::writeBytes(file, bytes);
    TTestFiler g;
    g.ImportByFileName(file.string());
    TMDL& r = g.model;
    ASSERT_EQ(r.Frames->FrameCount, 3);
    EXPECT_EQ(r.Frames->SceneCount(), 2);
    EXPECT_EQ(r.Skins->Skins(0)->Name, "skins\\red.pcx");
    // The PCX written and read back keeps each palette index.
    EXPECT_EQ(r.Skins->Skins(0)->Pixels(5, 3), 16 * 3 + 5);
    EXPECT_EQ(r.Triangles->Items(1).SkinVertices[0], 4u);
    for (int fr = 0; fr < 3; ++fr)
        for (int v = 0; v < 4; ++v) {
            const TMDLFrameVertex& a = f.model.Frames->Frames(fr)->Vertex(v);
            const TMDLFrameVertex& b = r.Frames->Frames(fr)->Vertex(v);
            // 0.03 allows for the byte packing of each coordinate.
            EXPECT_NEAR(a.x, b.x, 0.03);
            EXPECT_NEAR(a.y, b.y, 0.03);
            EXPECT_NEAR(a.z, b.z, 0.03);
        }
}

TEST(FormatsMd2, FixtureRoundTrip)
{
    const auto d = testsupport::readBytes(testsupport::fixture("md2/sydney.md2"));
    testsupport::TempDir dir;
    TTestFiler f;
    f.importBytes("md2", d, (dir.path() / "sydney").string());
    const auto saved = f.exportBytes("md2", (dir.path() / "sydney").string());
    TTestFiler g;
    g.importBytes("md2", saved, (dir.path() / "sydney").string());
    ASSERT_EQ(g.model.Frames->FrameCount, f.model.Frames->FrameCount);
    ASSERT_EQ(g.model.Triangles->Count(), f.model.Triangles->Count());
    for (int i = 0; i < g.model.Triangles->Count(); i += 37)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(g.model.Triangles->Items(i).Vertices[k], f.model.Triangles->Items(i).Vertices[k]);
    // The writer packs each frame against its own box: back within half a step.
    for (int fr = 0; fr < f.model.Frames->FrameCount; fr += 17) {
        const TMDLFrame& a = *f.model.Frames->Frames(fr);
        const TMDLFrame& b = *g.model.Frames->Frames(fr);
        EXPECT_EQ(b.GetName(), a.GetName());
        // A packing step is the frame box's longest side over 255; a round trip may move a vertex
        // by up to half of it.
        const float step = std::max({a.BoundMax.x - a.BoundMin.x, a.BoundMax.y - a.BoundMin.y,
                                     a.BoundMax.z - a.BoundMin.z}) / 255.0f;
        for (int v = 0; v < a.VertexCount(); v += 11) {
            EXPECT_NEAR(a.Vertex(v).x, b.Vertex(v).x, step * 0.51);
            EXPECT_NEAR(a.Vertex(v).z, b.Vertex(v).z, step * 0.51);
            EXPECT_EQ(a.Vertex(v).NormalIndex, b.Vertex(v).NormalIndex);
        }
    }
    // The writer produces GL commands.
    EXPECT_GT(header(saved).glcmds, 0);
}

TEST(FormatsMd2, QuakeModelSavedAsQuakeTwo)
{
    const auto d = testsupport::readBytes(testsupport::fixture("mdl/armor.mdl"));
    // From the Quake file's bytes: the on-seam vertices that back-facing triangles use.
    const std::size_t w = u32At(d, 52), h = u32At(d, 56);
    const std::size_t verts = u32At(d, 60), tris = u32At(d, 64);
    std::size_t at = 84;
    std::size_t skins = 0;
    for (std::uint32_t g = 0; g < u32At(d, 48); ++g) {
        std::size_t n = 1;
        // A non-zero type word marks a skin group: a count, then one interval float per picture,
        // then the pictures of w times h bytes each.
        if (u32At(d, at) != 0) {
            n = u32At(d, at + 4);
            at += 4 + 4 * n;
        }
        at += 4 + n * w * h;
        skins += n;
    }
    // Texture-coordinate records are 12 bytes (on-seam flag, s, t); triangle records are 16 bytes
    // (faces-front flag and three vertex indices).
    const std::size_t stAt = at, triAt = at + 12 * verts;
    std::set<std::uint32_t> split;
    for (std::size_t t = 0; t < tris; ++t)
        if (u32At(d, triAt + 16 * t) == 0)
            for (int k = 0; k < 3; ++k) {
                const std::uint32_t v = u32At(d, triAt + 16 * t + 4 + 4 * std::size_t(k));
                if (u32At(d, stAt + 12 * v) != 0)
                    split.insert(v);
            }

    testsupport::TempDir dir;
    fs::create_directories(dir.path() / "models" / "armor");
    TTestFiler f;
    f.importBytes("mdl", d);
    const fs::path file = dir.path() / "models" / "armor" / "tris.md2";
    f.ExportByFileName(file.string());
    const auto bytes = testsupport::readBytes(file);
    const TMd2Header hd = header(bytes);
    EXPECT_EQ(std::size_t(hd.skins), skins);
    EXPECT_EQ(std::size_t(hd.verts), verts);
    // Each split vertex adds exactly one texture coordinate.
    EXPECT_EQ(std::size_t(hd.st), verts + split.size());
    for (std::size_t i = 0; i < skins; ++i) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[68 + 64 * i])), "skin" + std::to_string(i) + ".pcx");
        // The pictures go to the base folder, the part before "models".
        EXPECT_TRUE(fs::exists(dir.path() / ("skin" + std::to_string(i) + ".pcx"))) << i;
    }
    if (testsupport::readerAvailable("identify")) {
        std::string out;
        testsupport::runProgram({"identify", "-format", "%w %h", (dir.path() / "skin0.pcx").string()}, &out);
        EXPECT_EQ(out, std::to_string(w) + " " + std::to_string(h));
    }
    // And back: the pictures are found in the base folder and keep their pixels.
    TTestFiler g;
    g.ImportByFileName(file.string());
    // All pictures were found, so nothing was reported.
    EXPECT_TRUE(g.prompts.asked.empty());
    ASSERT_EQ(std::size_t(g.model.Skins->SkinCount), skins);
    EXPECT_EQ(g.model.Skins->Skins(0)->Name, "skin0.pcx");
    const TMDLBitmap& a = *f.model.Skins->Skins(0);
    TMDLBitmap& b = *g.model.Skins->Skins(0);
    for (int y = 0; y < int(h); y += 9)
        for (int x = 0; x < int(w); x += 7)
            ASSERT_EQ(b.ColorMap().Palette().Entries(b.Pixels(x, y)),
                      f.model.Skins->Skins(0)->ColorMap().Palette().Entries(a.Pixels(x, y)))
                << x << "," << y;
}
