/*
 * Turns each of three requests into a fresh, empty picture item of the matching class: a clipboard
 * format name, a file extension or a library type code. It also maps an item back to the type code
 * it is stored under. The lookups share no state, and the two static tables are built on first
 * call and returned by reference.
 */
#include "texture-editor/core/GraphicRegistry.h"

#include "texture-editor/core/LibFileUnit.h"
#include "texture-editor/core/MipMapGraphicUnit.h"
#include "texture-editor/core/PaletteGraphicUnit.h"
#include "platform/core/strings.h"

namespace dappen {

const std::vector<std::string>& ClipboardFormatNames()
{
    static const std::vector<std::string> names = {cfSubFlatGraphic, cfFlatGraphic, cfFlatSizeGraphic,
                                                   cfMipMapGraphic, cfPaletteGraphic};
    return names;
}

// Names are compared exactly, so cfSubFlatGraphic and any unregistered name fall through to
// nullptr.
std::unique_ptr<TSubFlatGraphic> CreateGraphicForClipboardFormat(const std::string& format)
{
    if (format == cfFlatSizeGraphic)
        return std::make_unique<TFlatSizeGraphic>();
    if (format == cfFlatGraphic)
        return std::make_unique<TFlatGraphic>();
    if (format == cfMipMapGraphic)
        return std::make_unique<TMipMapGraphic>();
    if (format == cfPaletteGraphic)
        return std::make_unique<TPaletteGraphic>();
    return nullptr;
}

const std::vector<TGraphicFileExtension>& GraphicFileExtensions()
{
    static const std::vector<TGraphicFileExtension> exts = {{"lmp", cfFlatSizeGraphic}, {"mip", cfMipMapGraphic}};
    return exts;
}

std::unique_ptr<TSubFlatGraphic> CreateGraphicForFileExtension(const std::string& extension)
{
    // Only one leading dot is stripped, so ".LMP" and "lmp" both match through the
    // case-insensitive sameText, while "..lmp" does not.
    std::string e = extension;
    if (!e.empty() && e[0] == '.')
        e.erase(0, 1);
    if (plat::sameText(e, "lmp"))
        return std::make_unique<TFlatSizeGraphic>();
    if (plat::sameText(e, "mip"))
        return std::make_unique<TMipMapGraphic>();
    return nullptr;
}

// Never returns nullptr: every code not listed, 0 included, gets a TUnknownGraphic placeholder.
std::unique_ptr<TSubFlatGraphic> CreateGraphicForTypeCode(std::int32_t typeCode)
{
    switch (typeCode) {
    case etConsolePicture: return std::make_unique<TFlatGraphic>();
    case etFlatPicture: return std::make_unique<TFlatSizeGraphic>();
    case etMipTexture: return std::make_unique<TMipMapGraphic>();
    case etPalette: return std::make_unique<TPaletteGraphic>();
    default: return std::make_unique<TUnknownGraphic>();
    }
}

// TFlatSizeGraphic derives from TFlatGraphic, so it must be tested first; otherwise every sized
// picture would be stored as a console picture. Anything not matched, the placeholders included,
// gives 0.
std::int32_t TypeCodeOfGraphic(const TGraphic& item)
{
    if (dynamic_cast<const TMipMapGraphic*>(&item))
        return etMipTexture;
    if (dynamic_cast<const TFlatSizeGraphic*>(&item))
        return etFlatPicture;
    if (dynamic_cast<const TFlatGraphic*>(&item))
        return etConsolePicture;
    if (dynamic_cast<const TPaletteGraphic*>(&item))
        return etPalette;
    return 0;
}

} // namespace dappen
