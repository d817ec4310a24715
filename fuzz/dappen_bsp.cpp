// Compiled levels opened as texture libraries (their texture lump) in the texture editor.
#include "fuzz/dappen_library.h"
#include "texture-editor/core/LibBspFileUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::writeInput(data, size, "level.bsp");
    dappen::TQuickBspFile bsp;
    try {
        bsp.LoadFromFile(path);
        fuzz::browseLibrary(bsp);
    } catch (const dappen::EDappenError&) {
    } catch (const plat::FileError&) {
    } catch (const plat::FormatError&) {
    }
    return 0;
}
