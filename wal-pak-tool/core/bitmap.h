#pragma once
// Pictures that become WAL textures: BMP files and pasted device-independent bitmaps,
// converted to 24-bit colour, scaled by nearest neighbour onto one mip level and matched
// to the palette with an error spread to three neighbours.
#include "wal-pak-tool/core/colormap.h"
#include "wal-pak-tool/core/mip.h"
#include "wal-pak-tool/core/wal.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pemrose {

// A checked picture: the information header's values, its colour table (blue, green, red,
// reserved) and its pixel rows, bottom row first, each padded to a multiple of 4 bytes.
struct DibPicture {
    std::int64_t width = 0;
    std::int64_t height = 0;  // always positive here; top-down pictures are turned bottom-up
    int bitCount = 0;
    std::vector<std::array<std::uint8_t, 4>> colorTable;
    std::vector<std::uint8_t> pixels;
    std::uint64_t rowSize = 0;
};

// Bytes in one stored row: width x bits per pixel rounded up to whole 32-bit words.
std::uint64_t dibRowSize(std::uint64_t width, int bitCount);

// Both throw plat::FormatError with a clear message for anything they cannot read.
DibPicture parseBmpFile(const std::vector<std::uint8_t>& file, const std::string& what);
DibPicture parseClipboardDib(const std::vector<std::uint8_t>& block);

// The 24-bit work picture, bottom-up, 3 bytes per pixel (blue, green, red), rows padded to 4 bytes.
struct WorkPicture {
    std::int64_t width = 0, height = 0;
    std::uint64_t stride = 0;
    std::vector<std::uint8_t> bgr;
    std::uint8_t* at(std::int64_t x, std::int64_t storedRow) { return bgr.data() + std::uint64_t(storedRow) * stride + 3 * std::uint64_t(x); }
};

enum class PictureSource { File, Clipboard };

WorkPicture convertToWork(DibPicture pic, PictureSource source, bool noDither, const ColorMap& map,
                          const Candidates& cand, const StatusFn& status = {});

// Level that a sub-mip picture of this width replaces in a texture of that width, or -1.
int subMipLevel(std::uint32_t textureWidth, std::int64_t pictureWidth);

// Scales the work picture onto the level with the error spread (it changes the work picture).
void FillLevel(WalTexture& tex, int level, WorkPicture& work, const ColorMap& map, const Candidates& cand,
               bool noDither, const StatusFn& status = {});

struct ImportResult {
    bool newTexture = false;
    int level = 0;
    bool nameShortened = false;  // folder and base name were longer than the 31-character field
};

// The whole import: a new texture (sizes rounded up to multiples of 16, named textureFolder +
// baseName, levels 1 to 3 made afterwards) or, in sub-mip mode with a fitting current
// texture, one level of it replaced.
ImportResult importPicture(std::optional<WalTexture>& current, const DibPicture& pic, PictureSource source,
                           bool subMip, const std::string& baseName, const std::string& textureFolder,
                           const ColorMap& map, const Candidates& cand, const MipSettings& settings,
                           const StatusFn& status = {});

} // namespace pemrose
