#pragma once
// A skin picture imported into the model editor through the picture filer, stretched or not.
#include <string>

#include "fuzz/fuzz_support.h"
#include "orvik/foundation/core/OrvikErrors.h"
#include "orvik/model/Mdl.h"
#include "orvik/model/MdlSect.h"
#include "platform/core/bytes.h"
#include "platform/core/files.h"

namespace fuzz {

inline void importSkin(const std::uint8_t* data, std::size_t size, const std::string& ext)
{
    // The size picks the options: odd sizes stretch the picture over the skin, and one size in
    // eight gives the model a palette of its own (the picture's, and a light table made anew).
    const bool stretch = size % 2 == 1;
    const bool ownPalette = (size & 14) == 14;
    const std::string path = writeInput(data, size, "skin." + ext);
    static orvik::TMDL model;
    model.Properties->GlobalPalette = !ownPalette;
    model.Skins->EnsureSkin();
    model.Skins->SetSkinSize(16, 8);
    try {
        model.Skins->Skins(0)->LoadFromFile(path, stretch);
    } catch (const orvik::Exception&) {
    } catch (const plat::FileError&) {
    } catch (const plat::FormatError&) {
    }
}

} // namespace fuzz

// The default colour map is worked out once, at the first model made: before the first input,
// so that it does not count against the first input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvik::TMDL warmUp;
    return 0;
}
