// Profile files with vectors, vertices, polygon lists, points and edges, as both level editors
// read them (templates, settings): every key of the file read in every way.
#include "fuzz/fuzz_support.h"
#include "level-editor-mdi/v1core/inifile.h"
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/inifile.h"
#include "level-editor/common/vcore/lists.h"
#include "platform/core/bytes.h"
#include "platform/core/files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        // Read from memory: the profile parses the text once.
        const vantor1::TQIniFile ini(fuzz::workDir() / "file.ini", text);
        for (const std::string& section : ini.sections())
            for (const std::string& key : ini.keys(section)) {
                (void)ini.readString(section, key, "");
                (void)ini.readInteger(section, key, 0);
                (void)ini.readBool(section, key, false);
                (void)ini.ReadVector(section, key, {0, 0, 0});
                Vertex v{};
                (void)ini.ReadVertex(section, key, v);
                vantor::TIntegerCollection list;
                ini.ReadPolygonList(section, key, list);
                vantor::TVec3 p{};
                ini.ReadPoint3D(section, key, p);
                vantor::TQEdge edge;
                (void)ini.ReadEdge(section, key, edge);
            }
    } catch (const vantor::Exception&) {
    } catch (const plat::FileError&) {
    } catch (const plat::FormatError&) {
    }
    return 0;
}
