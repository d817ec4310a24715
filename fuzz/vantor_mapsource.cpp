// Map source import of the level editor: the whole file replaces the map's entities and groups.
#include "fuzz/fuzz_support.h"
#include "level-editor/common/vcore/errors.h"
#include "level-editor/core/map.h"
#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "platform/core/prompts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::writeInput(data, size, "level.map");
    vantor::TQMap map;
    plat::ScriptedPrompts prompts;
    try {
        map.ImportMap(path, &prompts);
    } catch (const vantor::Exception&) {
    } catch (const plat::FileError&) {
    } catch (const plat::FormatError&) {
    }
    return 0;
}
