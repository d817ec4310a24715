// Damaged picture files: every reader refuses them with its own error or reads a picture,
// never crashes or reads past the data.
#include <gtest/gtest.h>

#include <random>

#include "orvik/colour/BmpFiler.h"
#include "orvik/colour/Pcx.h"
#include "orvik/foundation/core/WinGComp.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

template <class Read>
void mutateAndRead(const std::vector<std::uint8_t>& good, unsigned seed, Read read)
{
    std::mt19937 rng(seed);
    for (int round = 0; round < 300; ++round) {
        std::vector<std::uint8_t> bad = good;
        const int edits = 1 + int(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            const std::size_t at = rng() % bad.size();
            // Headers matter most: half of the edits land in the first 128 bytes.
            const std::size_t pos = (rng() & 1) ? at % std::min<std::size_t>(bad.size(), 128) : at;
            bad[pos] = std::uint8_t(rng());
        }
        if (rng() % 4 == 0)
            bad.resize(rng() % bad.size());
        try {
            read(bad);
        } catch (const Exception&) {
            // refused with a message: fine
        }
    }
}

} // namespace

TEST(ColourDamaged, PcxBmpAndJpegReadersSurviveDamage)
{
    auto pcx = testsupport::readBytes(testsupport::fixture("picture/q2_colormap.pcx"));
    mutateAndRead(pcx, 1, [](const std::vector<std::uint8_t>& d) {
        TWinGBitmap bmp;
        ReadPCXBytes(d.data(), d.size(), bmp);
    });
    auto bmpFile = testsupport::readBytes(testsupport::fixture("md2/faerie2.bmp"));
    mutateAndRead(bmpFile, 2, [](const std::vector<std::uint8_t>& d) {
        auto pic = DecodeBMP(d.data(), d.size());
        ASSERT_EQ(pic.Pixels.size(),
                  std::size_t(pic.Width) * std::size_t(pic.Height) * (pic.TrueColor ? 3u : 1u));
    });
    std::vector<std::uint8_t> rgb(40 * 30 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = std::uint8_t(i * 7);
    auto jpg = EncodeJPEG(rgb.data(), 40, 30);
    mutateAndRead(jpg, 3, [](const std::vector<std::uint8_t>& d) {
        auto pic = DecodeJPEG(d.data(), d.size(), 236);
        ASSERT_LE(pic.Colors.size(), 236u);
    });
}
