// Breeze Designer scenes opened in the model editor.
#include "fuzz/orvik_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::importModel(data, size, "cad");
    return 0;
}
