// WAD2 archives in both level editors: the texture list of a game's archive, the same archive
// read as a source of the work archive, and the earlier edition's archive reader with its
// pictures; each reads every input.
#include "fuzz/fuzz_support.h"
#include "level-editor-mdi/v1core/wadfile.h"
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/textures.h"
#include "level-editor/common/vcore/wad.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::writeInput(data, size, "textures.wad");
    static const vantor::TQPalette palette(vantor::TPaletteColors{});
    fuzz::refused<vantor::Exception>([&] {
        vantor::TTextureList list(&palette);
        list.LoadWad(path);
    });
    fuzz::refused<vantor::Exception>([&] {
        std::unique_ptr<vantor::TQWadFile> source = vantor::TQWadFile::OpenSource(path);
        std::vector<std::uint8_t> entry;
        for (int i = 0; i < source->Count(); ++i)
            source->ReadEntry(i, entry);
    });
    fuzz::refused<vantor::Exception>([&] {
        vantor1::TQWadFile wad(path, &palette);
        std::vector<std::uint8_t> entry;
        for (int i = 0; i < wad.Count(); ++i)
            wad.ReadEntry(i, entry);
    });
    return 0;
}
