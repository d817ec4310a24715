// Bitmap import of the WAL tool (a BMP file or a pasted picture turned into a texture) and its
// colour map; every input is read each way.
#include <optional>

#include "fuzz/fuzz_support.h"
#include "wal-pak-tool/core/bitmap.h"
#include "wal-pak-tool/core/colormap.h"
#include "wal-pak-tool/core/mip.h"
#include "wal-pak-tool/core/wal.h"

namespace {

const pemrose::ColorMap& colorMap()
{
    static const pemrose::ColorMap map = [] {
        std::vector<std::uint8_t> bytes(768 + 256);
        for (int i = 0; i < 768; ++i)
            bytes[std::size_t(i)] = std::uint8_t(i * 7);
        pemrose::ColorMap m;
        m.loadFromBytes(bytes);
        return m;
    }();
    return map;
}

void import(const pemrose::DibPicture& pic, pemrose::PictureSource source)
{
    using namespace pemrose;
    // Large pictures are read, but scaling them onto a texture would only measure time.
    if (std::uint64_t(pic.width) * std::uint64_t(pic.height) > 256 * 256)
        return;
    std::optional<WalTexture> current;
    const ColorMap& map = colorMap();
    importPicture(current, pic, source, false, "picture", "", map, map.candidates(PaletteMode::AllColors),
                  MipSettings{});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace pemrose;
    const std::vector<std::uint8_t> bytes = fuzz::bytes(data, size);
    fuzz::refused<>([&] { import(parseBmpFile(bytes, "picture.bmp"), PictureSource::File); });
    fuzz::refused<>([&] { import(parseClipboardDib(bytes), PictureSource::Clipboard); });
    fuzz::refused<>([&] {
        ColorMap m;
        m.loadFromBytes(bytes);
    });
    return 0;
}
