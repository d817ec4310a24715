// WAD2 library files in the texture editor.
#include "fuzz/dappen_library.h"
#include "texture-editor/core/LibWadFileUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::writeInput(data, size, "library.wad");
    plat::ScriptedPrompts prompts;
    dappen::TQuickWadFile wad;
    // Questions the WAD reader puts to the user go to the local prompts object, which lives until
    // the function returns.
    wad.Prompts = &prompts;
    // Only refusals end quietly; other exceptions reach the fuzzer.
    try {
        wad.LoadFromFile(path);
        fuzz::browseLibrary(wad);
    } catch (const dappen::EDappenError&) {
    } catch (const plat::FileError&) {
    } catch (const plat::FormatError&) {
    }
    return 0;
}
