// The level editor's project file, its group file and the point file beside a map, each read
// from every input.
#include "fuzz/fuzz_support.h"
#include "level-editor/common/vcore/errors.h"
#include "level-editor/core/group.h"
#include "level-editor/core/levelfile.h"
#include "level-editor/core/map.h"
#include "platform/core/bytes.h"
#include "platform/core/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::refused<vantor::Exception>([&] {
        vantor::TQMap map;
        map.LoadFromFile(fuzz::writeInput(data, size, "level.vantor"));
    });
    fuzz::refused<vantor::Exception>([&] {
        vantor::TQGroup group;
        group.LoadFromFile(fuzz::writeInput(data, size, "group.qgp"));
    });
    fuzz::refused<vantor::Exception>([&] {
        // The point file is found by the map's name.
        fuzz::writeInput(data, size, "level.pts");
        vantor::TQMap map;
        map.SetMapFileName((fuzz::workDir() / "level.map").string());
        map.SetFileName((fuzz::workDir() / "level.vantor").string());
        map.LoadPointFile();
    });
    return 0;
}
