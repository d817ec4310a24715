// PCX pictures as model skins.
#include "fuzz/orvik_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::importSkin(data, size, "pcx");
    return 0;
}
