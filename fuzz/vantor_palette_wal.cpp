// The level editor's game palette and its WAL textures (Quake II games), both read from every
// input.
#include "fuzz/fuzz_support.h"
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/textures.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::refused<vantor::Exception>([&] {
        vantor::TQPalette palette(fuzz::writeInput(data, size, "palette.lmp"));
        palette.BuildTranslation();
    });
    fuzz::refused<vantor::Exception>([&] {
        static const vantor::TQPalette palette(vantor::TPaletteColors{});
        vantor::TTextureList list(&palette);
        list.AddWal(fuzz::writeInput(data, size, "texture.wal"));
    });
    return 0;
}
