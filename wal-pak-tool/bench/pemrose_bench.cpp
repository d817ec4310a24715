// Import of a picture (matching every pixel against the palette, then the mip levels) and
// the archive save, on real data.
#include "wal-pak-tool/core/bitmap.h"
#include "wal-pak-tool/core/pak.h"

#include "platform/core/files.h"

#include <benchmark/benchmark.h>
#include <filesystem>

using namespace pemrose;

namespace {
ColorMap quakeMap()
{
    // Reads the palette fixture and appends 256 flag bytes that mark indices 224 to 255, so
    // loadFromBytes gets the 1024 bytes it needs.
    std::vector<std::uint8_t> data = plat::readFile(std::filesystem::path(SUITE_FIXTURES_DIR) / "palette/palette.lmp");
    for (int i = 0; i < 256; ++i)
        data.push_back(i >= 224 ? 1 : 0);
    ColorMap m;
    m.loadFromBytes(data);
    return m;
}

DibPicture picture(int side)
{
    DibPicture pic;
    pic.width = pic.height = side;
    pic.bitCount = 24;
    pic.rowSize = dibRowSize(std::uint64_t(side), 24);
    pic.pixels.resize(pic.rowSize * std::uint64_t(side));
    for (std::size_t i = 0; i < pic.pixels.size(); ++i)
        pic.pixels[i] = std::uint8_t((i * 37) ^ (i >> 7));
    return pic;
}
} // namespace

static void BM_ImportPicture(benchmark::State& state)
{
    ColorMap m = quakeMap();
    DibPicture pic = picture(int(state.range(0)));
    for (auto _ : state) {
        std::optional<WalTexture> cur;
        // A fresh empty optional on each pass makes importPicture build a new texture and its
        // smaller levels every time, matching against all 256 colours.
        importPicture(cur, pic, PictureSource::File, false, "bench", "", m, m.candidates(PaletteMode::AllColors), {});
        benchmark::DoNotOptimize(cur->level(3)[0]);
    }
    // Counts the picture's pixels, side times side, as the processed items.
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_ImportPicture)->Arg(64)->Arg(256);

static void BM_SavePak(benchmark::State& state)
{
    auto dir = std::filesystem::temp_directory_path() / "pemrose_bench";
    std::filesystem::create_directories(dir);
    PakArchive a;
    a.open(std::filesystem::path(SUITE_FIXTURES_DIR) / "pak/idpak.pak");
    // Saving goes to a copy in a temporary folder, so the fixture itself is not written; the
    // archive is reopened from that copy.
    std::filesystem::copy_file(a.path, dir / "in.pak", std::filesystem::copy_options::overwrite_existing);
    a.open(dir / "in.pak");
    for (auto _ : state)
        a.save(dir / "in.pak");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SavePak);
