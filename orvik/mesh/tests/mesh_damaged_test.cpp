// Damaged meshes: cut and scrambled copies of real and exported files must give the
// library's own errors or a consistent mesh, never a crash, a foreign exception, a
// triangle corner outside the vertices or a progress task left running.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "orvik/mesh/core/Mesh3DS.h"
#include "orvik/mesh/core/MeshCAD.h"
#include "orvik/mesh/core/MeshDXF.h"
#include "orvik/mesh/core/MeshFiler.h"
#include "orvik/mesh/core/MeshHRC.h"
#include "orvik/mesh/core/MeshLWO.h"
#include "orvik/foundation/core/Progress.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

// A fixed pseudo-random sequence, so a failure repeats.
struct Lcg {
    // Generator state; mutate seeds it from the file size, so each fixture gets its own sequence
    // and every run repeats it.
    std::uint32_t s;
    std::uint32_t next()
    {
        // Unsigned arithmetic wraps modulo 2^32, which is the modulus this generator relies on.
        s = s * 1664525u + 1013904223u;
        // Only the upper 24 bits are returned, because the low bits of a power-of-two generator
        // repeat with short periods; results lie in 0 to 2^24 - 1.
        return s >> 8;
    }
};

// Runs one import and accepts two outcomes. One is the library's own Exception. The other is a
// normal return whose triangles all name existing vertices. A std::exception that is not an
// Exception is reported as foreign. Any other thrown type escapes and fails the test. In every
// outcome no progress task may be left running.
void importMustBeSafe(TMeshFiler& filer, TImpExpFormat& format, const std::vector<std::uint8_t>& bytes,
                      const std::string& what)
{
    TMemoryStream s(bytes);
    try {
        format.ImportFromStream(s);
    } catch (const Exception&) {
        // A failing import must still end its progress task before the exception leaves it.
        EXPECT_FALSE(Progressor().Running()) << what;
        return;
    } catch (const std::exception& e) {
        ADD_FAILURE() << what << ": foreign exception " << e.what();
        return;
    }
    EXPECT_FALSE(Progressor().Running()) << what;
    // ASSERT leaves this helper at the first bad corner, so one broken mesh gives one report
    // rather than one per corner.
    for (int i = 0; i < filer.TriangleCount(); ++i)
        for (int k = 0; k < 3; ++k) {
            const int v = filer.Triangle(i)[k];
            ASSERT_TRUE(v >= 0 && v < filer.VertexCount()) << what << ": triangle " << i << " corner " << v;
        }
}

// One filer and one format serve every damaged input in turn, so each import must also cope with
// whatever state the previous one, failed or not, left behind. configure, if given, runs once
// before the first import.
template <class F>
void mutate(const std::vector<std::uint8_t>& original, const std::string& name, int flips, bool text,
            void (*configure)(F&) = nullptr)
{
    TMeshFiler filer{TMeshFiler::NoFormats{}};
    F* format = new F(filer);
    if (configure)
        configure(*format);
    // Every cut near the start, then cuts spread over the file.
    const std::size_t n = original.size();
    std::vector<std::size_t> cuts;
    // Every prefix length from 0 to 63, including the empty stream; the full length is never used,
    // so every prefix is truly cut.
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 64); ++i)
        cuts.push_back(i);
    // Beyond 64 the step is n / 97, at least 1. For n = 1000 the step is 10, giving lengths 64,
    // 74, ..., 994: 94 more cuts.
    for (std::size_t i = 64; i < n; i += std::max<std::size_t>(1, n / 97))
        cuts.push_back(i);
    for (std::size_t c : cuts) {
        std::vector<std::uint8_t> b(original.begin(), original.begin() + std::ptrdiff_t(c));
        importMustBeSafe(filer, *format, b, name + " cut at " + std::to_string(c));
    }
    Lcg rng{0x5eed1234u + std::uint32_t(n)};
    // In text mode a changed byte becomes one of these characters, which matter to number, line
    // and brace parsing, so the damage reaches past the tokenizer.
    const std::uint8_t textBytes[] = {'0', '9', '-', '.', ' ', '\n', '\r', '}', '{', 'x', ';'};
    for (int i = 0; i < flips; ++i) {
        // Each mutation starts again from the intact file, so the changes never pile up.
        std::vector<std::uint8_t> b = original;
        // One to four bytes change; two changes may land on the same byte.
        const int changes = 1 + int(rng.next() % 4);
        for (int k = 0; k < changes; ++k) {
            // The original must not be empty here, as % n would divide by zero.
            const std::size_t at = rng.next() % n;
            // In binary mode the byte is the low 8 bits of the generator output, so any value can
            // appear.
            b[at] = text ? textBytes[rng.next() % sizeof textBytes] : std::uint8_t(rng.next());
        }
        importMustBeSafe(filer, *format, b, name + " mutation " + std::to_string(i));
    }
}

// Fills the filer with a box 3 by 4 by 0.5 and returns the bytes written by the format make
// builds. Bit 0 of the index picks x, bit 1 y and bit 2 z; vertex 5 (binary 101) is (1.5, -2,
// 0.25). The filer is left holding this box.
std::vector<std::uint8_t> exported(TImpExpFormat& (*make)(TMeshFiler&), TMeshFiler& filer)
{
    filer.Clear();
    filer.MeshName = "cube";
    for (int i = 0; i < 8; ++i)
        filer.AddVertex(i & 1 ? 1.5 : -1.5, i & 2 ? 2 : -2, i & 4 ? 0.25 : -0.25);
    // Two triangles for each of the six sides, twelve in all.
    const int t[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                          {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
    for (auto& c : t)
        filer.AddTriangle(c[0], c[1], c[2]);
    TMemoryStream s;
    make(filer).ExportToStream(s);
    return s.Data();
}

} // namespace

TEST(MeshDamaged, ThreeDSFiles)
{
    for (const char* f : {"mesh/3ds/RotatingCube.3DS", "mesh/3ds/test1.3ds"})
        mutate<T3DSFormat>(testsupport::readBytes(testsupport::fixture(f)), f, 300, false);
}

TEST(MeshDamaged, LWOFiles)
{
    for (const char* f : {"mesh/lwo/sphere_with_mat_gloss_10pc.lwo", "mesh/lwo/ConcavePolygon.lwo"}) {
        mutate<TLWOFormat>(testsupport::readBytes(testsupport::fixture(f)), f, 300, false);
        // A second, shorter pass with MirrorX set through the configure hook, so the mirrored read
        // also meets damaged input.
        mutate<TLWOFormat>(testsupport::readBytes(testsupport::fixture(f)), f, 100, false,
                           [](TLWOFormat& l) { l.MirrorX = true; });
    }
}

TEST(MeshDamaged, DXFFiles)
{
    for (const char* f : {"mesh/dxf/PinkEggFromLW.dxf", "mesh/dxf/lineTest.dxf"})
        mutate<TDXFFormat>(testsupport::readBytes(testsupport::fixture(f)), f, 150, true);
    // Only the export uses this filer; mutate builds its own filer for the imports.
    TMeshFiler filer{TMeshFiler::NoFormats{}};
    mutate<TDXFFormat>(exported([](TMeshFiler& f) -> TImpExpFormat& { return *new TDXFFormat(f); }, filer),
                       "exported polyface", 300, true);
}

TEST(MeshDamaged, TextFormatsWrittenByUs)
{
    TMeshFiler filer{TMeshFiler::NoFormats{}};
    // exported clears the shared filer each time, so all three writers start from the same box.
    // LWO is binary, hence the last call passes false.
    mutate<THRCFormat>(exported([](TMeshFiler& f) -> TImpExpFormat& { return *new THRCFormat(f); }, filer),
                       "exported HRC", 400, true);
    mutate<TCADFormat>(exported([](TMeshFiler& f) -> TImpExpFormat& { return *new TCADFormat(f); }, filer),
                       "exported CAD", 400, true);
    mutate<TLWOFormat>(exported([](TMeshFiler& f) -> TImpExpFormat& { return *new TLWOFormat(f); }, filer),
                       "exported LWO", 400, false);
}
