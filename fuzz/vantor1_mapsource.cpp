// Map source import of the earlier edition.
#include "fuzz/fuzz_support.h"
#include "level-editor-mdi/v1core/map.h"
#include "level-editor/common/vcore/errors.h"
#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "platform/core/prompts.h"

// Any of the three exception kinds caught below counts as refused input; any other exception
// escapes to the fuzzer. The scripted prompts set on the map answer the import's questions instead
// of a user.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::writeInput(data, size, "level.map");
    vantor1::TQMap map;
    plat::ScriptedPrompts prompts;
    map.SetPrompts(&prompts);
    try {
        map.ImportMap(path);
    } catch (const vantor::Exception&) {
    } catch (const plat::FileError&) {
    } catch (const plat::FormatError&) {
    }
    return 0;
}
