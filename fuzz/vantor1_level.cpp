// The earlier edition's level file and group file, each read from every input.
#include "fuzz/fuzz_support.h"
#include "level-editor-mdi/v1core/map.h"
#include "level-editor-mdi/v1core/model.h"
#include "level-editor/common/vcore/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::refused<vantor::Exception>([&] {
        vantor1::TQMap map;
        map.LoadFromFile(fuzz::writeInput(data, size, "level.vantor1"));
    });
    fuzz::refused<vantor::Exception>([&] {
        vantor1::TQGroup group;
        group.LoadFromFile(fuzz::writeInput(data, size, "group.qgp"), vantor1::TReadContext{});
    });
    return 0;
}
