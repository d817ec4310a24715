// Template files of both level editors, each reader on every input: entity, brush and group
// templates of the level editor, tag entity and brush templates of the earlier edition. The
// readers that take a file's text read the input where it lies in memory.
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "level-editor-mdi/v1core/tagloaders.h"
#include "level-editor/common/vcore/errors.h"
#include "level-editor/core/templates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::refused<vantor::Exception>([&] {
        vantor::TEntityLoader loader;
        loader.ReadTemplate(vantor::TQIniFile(fuzz::workDir() / "light.ent", text));
    });
    fuzz::refused<vantor::Exception>(
        [&] { (void)vantor::ReadBrushTemplate(vantor::TQIniFile(fuzz::workDir() / "cube.brs", text)); });
    fuzz::refused<vantor::Exception>([&] {
        vantor::TGroupLoader loader;
        vantor::TTemplateNode node;
        node.text = node.fileName = "room.qgp";
        loader.LoadTemplate(node, fuzz::writeInput(data, size, "room.qgp"));
    });
    fuzz::refused<vantor::Exception>([&] {
        vantor1::TTagEntityLoader loader;
        loader.ReadEntityText((fuzz::workDir() / "lights.qet").string(), std::string(text), "lights");
    });
    fuzz::refused<vantor::Exception>([&] {
        (void)vantor1::TTagBrushLoader::LoadBrush(vantor1::TQIniFile(fuzz::workDir() / "cube.qbt", text));
    });
    return 0;
}
