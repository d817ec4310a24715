// Damaged model files: every truncation and scramble of real files either reads or is
// refused with the library's own error, never a crash or a foreign exception.
#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "orvik/foundation/core/Progress.h"
#include "orvik/formats/tests/formats_support.h"
#include "testsupport/testsupport.h"

using namespace orvik;
using namespace formats_test;

namespace {

struct TOutcome {
    int read = 0, refused = 0;
};

void tryImport(const std::string& ext, const std::vector<std::uint8_t>& bytes, const std::string& name, TOutcome& o)
{
    TTestFiler f;
    buildModel(f.model, {"before1", "before2", "other1"});
    f.model.Objects->SetCount(4);
    try {
        f.importBytes(ext, bytes, name);
        ++o.read;
    } catch (const orvik::Exception& e) {
        EXPECT_STRNE(e.what(), "");
        ++o.refused;
    }
    // Read or refused, the model holds together: no triangle names a vertex the frames
    // lack, and every frame has a pose for every object.
    const TMDL& m = f.model;
    for (int t = 0; t < m.Triangles->Count(); ++t)
        for (int k = 0; k < 3; ++k) {
            ASSERT_LT(m.Triangles->Items(t).Vertices[k], std::uint32_t(m.Frames->VertexCount()));
            ASSERT_LT(m.Triangles->Items(t).SkinVertices[k], std::uint32_t(m.SkinVertices->Count()));
        }
    for (int i = 0; i < m.Frames->FrameCount; ++i) {
        ASSERT_EQ(m.Frames->Frames(i)->VertexCount(), m.Frames->VertexCount());
        ASSERT_EQ(m.Frames->Frames(i)->MeshCount(), m.Objects->Count());
    }
    // The progress reporter is left balanced whatever happened.
    EXPECT_FALSE(Progressor().Running());
}

void mutate(const std::string& ext, const std::vector<std::uint8_t>& original, const std::string& name)
{
    SCOPED_TRACE(ext);
    TOutcome o;
    // FORMATS_MUTATIONS raises the number of scrambles for a longer run by hand.
    const char* more = std::getenv("FORMATS_MUTATIONS");
    const int rounds = more ? std::max(1, std::atoi(more)) : 120;
    std::mt19937 rng(more ? unsigned(rounds) : 1234u);
    // Cuts: every length in the header region, then spread over the whole file.
    std::vector<std::size_t> cuts;
    for (std::size_t n = 0; n < std::min<std::size_t>(original.size(), 100); n += 3)
        cuts.push_back(n);
    for (int k = 1; k < 40; ++k)
        cuts.push_back(original.size() * std::size_t(k) / 40);
    for (std::size_t n : cuts)
        tryImport(ext, std::vector<std::uint8_t>(original.begin(), original.begin() + std::ptrdiff_t(n)), name, o);
    // Scrambles: a few random bytes set to random values, biased to the header.
    for (int k = 0; k < rounds; ++k) {
        auto bytes = original;
        const int changes = 1 + int(rng() % 4);
        for (int c = 0; c < changes; ++c) {
            const std::size_t limit = (k % 2) ? bytes.size() : std::min<std::size_t>(bytes.size(), 100);
            const std::size_t at = 4 + rng() % (limit - 4);
            bytes[at] = (k % 3 == 0) ? 0xff : std::uint8_t(rng());
        }
        tryImport(ext, bytes, name, o);
    }
    EXPECT_GT(o.refused, 0);
    EXPECT_GT(o.read, 0);
}

// The eye position and the running totals of frame and skin intervals are numbers the games
// use as they stand: one that is not finite is damage on opening; and no save writes such a
// number, nor an interval that is not above 0 (the games refuse those).
TEST(FormatsDamaged, EyePositionAndIntervalsAreFiniteAndIntervalsAboveZero)
{
    auto intervalModel = [](TTestFiler& f) {
        buildModel(f.model, {"a1", "a2"}, true);
        f.model.Frames->Frames(0)->Interval = 0.25f;
        f.model.Frames->Frames(1)->Interval = 0.5f;
        f.model.Skins->AddSkinAfter(0);
        f.model.Skins->RebuildIndex();
        f.model.Skins->Skins(1)->SetSize(8, 4);
        f.model.Skins->Groups(0)->SetInterval(0, 0.125f);
        f.model.Skins->Groups(0)->SetInterval(1, 0.0625f);
    };
    // Where a float stands in the bytes, found by its value (each chosen to stand once).
    auto offsetOf = [](const std::vector<std::uint8_t>& b, float v) {
        std::size_t found = 0, count = 0;
        for (std::size_t i = 0; i + 4 <= b.size(); ++i)
            if (std::memcmp(b.data() + i, &v, 4) == 0)
                found = i, ++count;
        EXPECT_EQ(count, 1u) << v;
        return found;
    };
    auto opened = [](const std::string& ext, const std::vector<std::uint8_t>& bytes) {
        TTestFiler f;
        try {
            f.importBytes(ext, bytes);
        } catch (const EMDLError& e) {
            return std::string(e.what());
        }
        return std::string("opened");
    };
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (const char* ext : {"mdl", "mdo"}) {
        SCOPED_TRACE(ext);
        TTestFiler f;
        intervalModel(f);
        const auto good = f.exportBytes(ext);
        ASSERT_EQ(opened(ext, good), "opened");
        const std::size_t eye = std::string(ext) == "mdl" ? 36 : 8;
        const struct {
            std::size_t at;
            float value;
        } damages[] = {{eye, inf}, {eye + 8, nan}, {offsetOf(good, 0.75f), nan}, {offsetOf(good, 0.1875f), nan},
                       {offsetOf(good, 0.25f), inf}};
        for (const auto& d : damages) {
            auto bytes = good;
            std::memcpy(bytes.data() + d.at, &d.value, 4);
            EXPECT_EQ(opened(ext, bytes), "Damaged model file: the value at offset " + std::to_string(d.at) +
                                              " is not a number");
        }

        const struct {
            std::function<void(TMDL&)> change;
            std::string message;
        } refusals[] = {
            {[](TMDL& m) { m.Frames->Frames(1)->Interval = -1; },
             "Duration 2 of scene \"a\" is not a number of seconds above 0: the model cannot be saved"},
            {[](TMDL& m) { m.Frames->Frames(0)->Interval = 0; },
             "Duration 1 of scene \"a\" is not a number of seconds above 0: the model cannot be saved"},
            {[&](TMDL& m) { m.Frames->Frames(1)->Interval = nan; },
             "Duration 2 of scene \"a\" is not a number of seconds above 0: the model cannot be saved"},
            {[&](TMDL& m) { m.Skins->Groups(0)->SetInterval(1, inf); },
             "Duration 2 of skin group 1 is not a number of seconds above 0: the model cannot be saved"},
            {[](TMDL& m) { m.Skins->Groups(0)->SetInterval(0, -0.5f); },
             "Duration 1 of skin group 1 is not a number of seconds above 0: the model cannot be saved"},
            {[](TMDL& m) { m.Skins->Groups(0)->SetInterval(1, 3e38f), m.Skins->Groups(0)->SetInterval(0, 3e38f); },
             "Duration 2 of skin group 1 is not a number of seconds above 0: the model cannot be saved"},
            {[&](TMDL& m) { m.Properties->EyePosition[1] = inf; },
             "The model holds a number that is not finite: it cannot be saved"},
        };
        for (const auto& r : refusals) {
            SCOPED_TRACE(r.message);
            TTestFiler g;
            intervalModel(g);
            r.change(g.model);
            try {
                g.exportBytes(ext);
                ADD_FAILURE() << "saved";
            } catch (const EMDLError& e) {
                EXPECT_EQ(std::string(e.what()), r.message);
            }
        }
    }
}

} // namespace

TEST(FormatsDamaged, QuakeAndNativeFilesNeverCrash)
{
    const auto armor = testsupport::readBytes(testsupport::fixture("mdl/armor.mdl"));
    mutate("mdl", armor, "model");
    TTestFiler f;
    f.importBytes("mdl", armor);
    f.model.Objects->SetCount(3);
    mutate("mdo", f.exportBytes("mdo"), "model");

    // The extension block of a small model.
    TTestFiler g;
    buildModel(g.model, {"a1", "a2", "b1"});
    auto small = g.exportBytes("mdl");
    const auto mdo = g.exportBytes("mdo");
    // Its object section is the same as the native file's end: append it as a version-3 block.
    TBytes block;
    block.text("MRLX").u32(3).u32(1).shortString("s");
    small.insert(small.end(), block.b.begin(), block.b.end());
    std::size_t objectsAt = 0;
    for (std::size_t at = 60; at + 12 <= mdo.size(); ++at)
        if (u32At(mdo, at) == 2 && u32At(mdo, at + 4) == 0 && u32At(mdo, at + 8) == 0xffffffff)
            objectsAt = at;
    ASSERT_GT(objectsAt, 0u);
    small.insert(small.end(), mdo.begin() + std::ptrdiff_t(objectsAt), mdo.end());
    TTestFiler h;
    h.importBytes("mdl", small);
    EXPECT_EQ(h.model.Skins->Skins(0)->Name, "s");
    EXPECT_EQ(h.model.Objects->Objects(1)->Name, "object1");
    mutate("mdl", small, "model");
}

TEST(FormatsDamaged, QuakeTwoFilesNeverCrash)
{
    testsupport::TempDir dir;
    const std::string name = (dir.path() / "m").string();
    mutate("md2", testsupport::readBytes(testsupport::fixture("md2/cube.md2")), name);
    TTestFiler g;
    buildModel(g.model, {"a1", "a2", "b1"});
    g.model.Skins->Skins(0)->Name = "skin";
    const auto small = g.exportBytes("md2", name);
    // Without the picture on disk: each read would otherwise rebuild the skin's colour map.
    std::filesystem::remove(dir.path() / "skin.pcx");
    mutate("md2", small, name);
    // A large real file, cut only: reading stops with a message wherever it ends.
    const auto sydney = testsupport::readBytes(testsupport::fixture("md2/sydney.md2"));
    TOutcome o;
    for (int k = 1; k < 12; ++k)
        tryImport("md2", std::vector<std::uint8_t>(sydney.begin(), sydney.begin() + std::ptrdiff_t(sydney.size() * std::size_t(k) / 12)), name, o);
    EXPECT_EQ(o.refused, 11);
}

TEST(FormatsDamaged, RefusedHeadersChangeNothingLaterFailuresEmptyTheModel)
{
    const auto armor = testsupport::readBytes(testsupport::fixture("mdl/armor.mdl"));
    TTestFiler f;
    f.importBytes("mdl", armor);
    EXPECT_THROW(f.importBytes("mdl", testsupport::readBytes(testsupport::fixture("mdl/foreign_hl1.mdl"))), EMDLError);
    EXPECT_EQ(f.model.Triangles->Count(), 94);
    EXPECT_EQ(f.model.Frames->FrameCount, 1);
    // Cut inside the frames: skins and triangles were already replaced, so nothing of the
    // half-read model is left beside the old one.
    std::vector<std::uint8_t> cut(armor.begin(), armor.end() - 100);
    EXPECT_THROW(f.importBytes("mdl", cut), EMDLError);
    EXPECT_EQ(f.model.Triangles->Count(), 0);
    EXPECT_EQ(f.model.Frames->FrameCount, 0);
    EXPECT_EQ(f.model.SkinVertices->Count(), 0);
}

// A frame scale that is finite but huge decodes to infinite coordinates: refused on opening
// as damage; and no save writes a coordinate that is not a finite number (such a file would
// be refused on opening in its turn).
TEST(FormatsDamaged, CoordinatesStayFiniteThroughOpeningAndSaving)
{
    auto setF32 = [](std::vector<std::uint8_t>& b, std::size_t at, float v) {
        std::memcpy(b.data() + at, &v, 4);
    };
    auto refused = [](TTestFiler& f, const std::string& ext, const std::vector<std::uint8_t>& bytes) {
        try {
            f.importBytes(ext, bytes);
        } catch (const EMDLError& e) {
            return std::string(e.what());
        }
        return std::string("opened");
    };
    // Quake: the scale of the model's x axis, right after "IDPO" and the version.
    auto armor = testsupport::readBytes(testsupport::fixture("mdl/armor.mdl"));
    setF32(armor, 8, 3e38f);
    TTestFiler f;
    EXPECT_TRUE(refused(f, "mdl", armor).starts_with("Damaged model file: ")) << refused(f, "mdl", armor);
    // Quake II: the z scale of the first frame (frames at the offset in bytes 56-59).
    auto cube = testsupport::readBytes(testsupport::fixture("md2/cube.md2"));
    setF32(cube, u32At(cube, 56) + 8, 3e38f);
    EXPECT_EQ(refused(f, "md2", cube), "Damaged model file: the scale of frame 0 puts its vertices beyond any finite position");
    // A negative huge scale from a finite origin as well.
    cube = testsupport::readBytes(testsupport::fixture("md2/cube.md2"));
    setF32(cube, u32At(cube, 56), -2e36f);
    setF32(cube, u32At(cube, 56) + 12, -1e38f);
    EXPECT_TRUE(refused(f, "md2", cube).starts_with("Damaged model file: "));
    // A frame's own scale that is large yet keeps every vertex finite still opens.
    cube = testsupport::readBytes(testsupport::fixture("md2/cube.md2"));
    setF32(cube, u32At(cube, 56), 1e35f);
    EXPECT_EQ(refused(f, "md2", cube), "opened");

    // Saving: a vertex at infinity is refused by every format, before anything is written.
    for (const char* ext : {"mdo", "mdl", "md2"}) {
        SCOPED_TRACE(ext);
        TTestFiler g;
        buildModel(g.model, {"a1", "a2"});
        g.model.Frames->Frames(1)->Vertex(2).y = std::numeric_limits<float>::infinity();
        try {
            g.exportBytes(ext);
            FAIL() << "saved";
        } catch (const EMDLError& e) {
            EXPECT_STREQ(e.what(), "Vertex 2 of frame \"a2\" is not at a finite position: the model cannot be saved");
        }
        // Finite vertices so far apart that the packed step of a Quake file overflows.
        buildModel(g.model, {"a1", "a2"});
        g.model.Frames->Frames(1)->Vertex(0).x = -3e38f;
        g.model.Frames->Frames(1)->Vertex(1).x = 3e38f;
        if (std::string(ext) == "mdo") {
            // The native file keeps floats: it is written and reads back as it was.
            const auto bytes = g.exportBytes(ext);
            TTestFiler back;
            back.importBytes(ext, bytes);
            EXPECT_EQ(back.model.Frames->Frames(1)->Vertex(1).x, 3e38f);
            continue;
        }
        EXPECT_THROW(g.exportBytes(ext), EMDLError);
        // Far apart but within what a float spans: written, and every saved file opens.
        buildModel(g.model, {"a1", "a2"});
        g.model.Frames->Frames(1)->Vertex(0).x = -1e38f;
        g.model.Frames->Frames(1)->Vertex(1).x = 1e38f;
        const auto bytes = g.exportBytes(ext);
        TTestFiler back;
        back.importBytes(ext, bytes);
        for (int fr = 0; fr < back.model.Frames->FrameCount; ++fr)
            for (int v = 0; v < back.model.Frames->VertexCount(); ++v) {
                const TMDLFrameVertex& p = back.model.Frames->Frames(fr)->Vertex(v);
                ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << fr << " " << v;
            }
    }
}
