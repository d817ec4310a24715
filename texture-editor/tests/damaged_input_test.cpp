// Damaged files of every kind the core reads: each load either succeeds or fails with a
// message; nothing crashes, reads outside the data or throws anything else.
#include <gtest/gtest.h>

#include <random>

#include "texture-editor/core/LibBspFileUnit.h"
#include "texture-editor/core/LibWadFileUnit.h"
#include "texture-editor/core/MipMapGraphicUnit.h"
#include "texture-editor/core/PaletteGraphicUnit.h"
#include "texture-editor/tests/helpers.h"
#include "testsupport/testsupport.h"

using namespace dappen;

namespace {

// Runs 300 rounds from a fixed seed, so any failure repeats with the same round number. Each round
// copies the original, overwrites 1 to 4 bytes, and one round in five also truncates the copy.
// load may succeed or throw EDappenError; any other std::exception is reported with its round.
template <class Load>
void Mutate(const Bytes& original, std::size_t headerBytes, unsigned seed, Load load)
{
    std::mt19937 rng(seed);
    for (int round = 0; round < 300; ++round) {
        Bytes b = original;
        const int flips = 1 + static_cast<int>(rng() % 4);
        for (int f = 0; f < flips; ++f) {
            // Mostly the header and directory, where counts, offsets and sizes live.
            const std::size_t limit = (rng() % 4 == 0) ? b.size() : std::min(headerBytes, b.size());
            // A third of the writes use 0xFF, which turns a little-endian count or offset negative
            // or huge.
            b[rng() % limit] = static_cast<std::uint8_t>(rng() % 3 == 0 ? 0xFF : rng());
        }
        if (rng() % 5 == 0)
            b.resize(rng() % (b.size() + 1));
        TMemoryStream s(b);
        try {
            load(s);
        } catch (const EDappenError&) {
        } catch (const std::exception& e) {
            ADD_FAILURE() << "round " << round << ": unexpected failure kind: " << e.what();
        }
    }
}

} // namespace

TEST(DamagedInput, Archives)
{
    Bytes wad = testsupport::readBytes(testsupport::fixture("wad/hintskip.wad"));
    // Put the directory first in the mutation window by mutating a small archive of our own too.
    Bytes small = dappen_test::MakeWad(dappen_test::MakeMip("a", 8, 8),
                                       {{12, 128, 128, 'D', 0, "a"}, {12, 40, 40, 'D', 0, "b"}});
    for (const Bytes* f : {&wad, &small})
        Mutate(*f, f == &small ? f->size() : 12, 1, [](TMemoryStream& s) {
            TQuickWadFile w;
            w.LoadFromStream(s);
            for (int i = 0; i < w.Entries.Count(); ++i)
                ASSERT_EQ(w.Entry(i)->Stream->Size(), w.Entry(i)->Size);
            TMemoryStream out;
            w.SaveToStream(out);
        });
}

TEST(DamagedInput, Levels)
{
    const Bytes bsp = testsupport::readBytes(testsupport::fixture("bsp/q1_cube.bsp"));
    Mutate(bsp, 124, 2, [](TMemoryStream& s) {
        TQuickBspFile b;
        b.LoadFromStream(s);
        TMemoryStream out;
        b.SaveToStream(out);
    });
    // The texture table itself.
    const Bytes lumpFirst = dappen_test::MakeBsp(
        dappen_test::MakeTextureLump({12, 52}, dappen_test::MakeMip("a", 8, 8)), 29,
        {2, 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    // Lump 2 is stored first, so its count and two offsets are the 12 bytes right after the
    // 124-byte header, inside the favoured window.
    Mutate(lumpFirst, 124 + 12, 3, [](TMemoryStream& s) {
        TQuickBspFile b;
        b.LoadFromStream(s);
    });
}

TEST(DamagedInput, PicturesAndPalettes)
{
    const Bytes mip = dappen_test::MakeMip("m", 16, 16);
    // The favoured window is the mip's first 40 bytes. The damaged picture is then also drawn,
    // resampled and resized.
    Mutate(mip, 40, 4, [](TMemoryStream& s) {
        TMipMapGraphic m;
        m.LoadFromStream(s);
        TBitmap out(40, 40);
        TBitmapCanvas c(out);
        m.Draw(c, {0, 0, 40, 40});
        m.ResampleSubMips();
        m.ResizeSubMips();
    });
    // Width 4 and height 2 as little-endian 32-bit values, then 8 pixel bytes.
    Bytes lmp = {4, 0, 0, 0, 2, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    Mutate(lmp, 8, 5, [](TMemoryStream& s) {
        TFlatSizeGraphic f;
        f.LoadFromStream(s);
        f.GetDisplayBitmap();
    });
    std::string jasc = "JASC-PAL\r\n0100\r\n256\r\n";
    for (int i = 0; i < 256; ++i)
        jasc += "1 2 3\r\n";
    // The first 40 bytes cover the JASC header lines and the first colour lines.
    Mutate(Bytes(jasc.begin(), jasc.end()), 40, 6, [](TMemoryStream& s) {
        TPaletteGraphic p;
        p.LoadFromStream(s);
    });
}
