#pragma once
// The picture classes the program registers: by clipboard format and by file extension,
// and the picture item that shows each kind of library entry.
#include <memory>
#include <string>
#include <vector>

#include "texture-editor/core/FlatGraphicUnit.h"
#include "texture-editor/core/LibFileUnit.h"

namespace dappen {

// The five clipboard formats, in registration order.
const std::vector<std::string>& ClipboardFormatNames();

// A new empty item of the class registered for a clipboard format; nullptr for any other
// format (the base format "Sub Flat Graphic" has no class of its own).
std::unique_ptr<TSubFlatGraphic> CreateGraphicForClipboardFormat(const std::string& format);

struct TGraphicFileExtension {
    std::string Extension;   // without the dot
    std::string Description;
};
const std::vector<TGraphicFileExtension>& GraphicFileExtensions();
// A new empty item for a file extension ("lmp", ".mip", in any case); nullptr when none is registered.
std::unique_ptr<TSubFlatGraphic> CreateGraphicForFileExtension(const std::string& extension);

// A new empty item for a library entry of this type code: a placeholder for an unknown type.
// A console picture still needs its width and height before it reads its data.
std::unique_ptr<TSubFlatGraphic> CreateGraphicForTypeCode(std::int32_t typeCode);
// The type code an item is stored under in a library; 0 for placeholders.
std::int32_t TypeCodeOfGraphic(const TGraphic& item);

} // namespace dappen
