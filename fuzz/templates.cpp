// Template files of both level editors, each reader on every input: entity, brush and group
// templates of the level editor, tag entity and brush templates of the earlier edition.
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "level-editor-mdi/v1core/tagloaders.h"
#include "level-editor/common/vcore/errors.h"
#include "level-editor/core/templates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::refused<vantor::Exception>([&] {
        vantor::TEntityLoader loader;
        loader.ReadTemplate(fuzz::writeInput(data, size, "light.ent"));
    });
    fuzz::refused<vantor::Exception>([&] { (void)vantor::ReadBrushTemplate(fuzz::writeInput(data, size, "cube.brs")); });
    fuzz::refused<vantor::Exception>([&] {
        vantor::TGroupLoader loader;
        vantor::TTemplateNode node;
        node.text = node.fileName = "room.qgp";
        loader.LoadTemplate(node, fuzz::writeInput(data, size, "room.qgp"));
    });
    fuzz::refused<vantor::Exception>([&] {
        const std::filesystem::path folder = fuzz::workDir() / "entities";
        std::filesystem::create_directories(folder);
        fuzz::writeInput(data, size, "entities/lights.qet");
        vantor1::TTagEntityLoader loader;
        loader.LoadTemplates(folder.string());
    });
    fuzz::refused<vantor::Exception>(
        [&] { (void)vantor1::TTagBrushLoader::LoadBrush(fuzz::writeInput(data, size, "cube.qbt")); });
    return 0;
}
