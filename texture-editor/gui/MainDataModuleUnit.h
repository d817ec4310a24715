#pragma once
// The data module: moving single items between windows and files, saving a library under
// a new name, and creating new items.
#include <memory>
#include <string>

#include <QObject>

#include "texture-editor/core/FlatGraphicUnit.h"
#include "texture-editor/core/LibFileUnit.h"
#include "texture-editor/core/MipMapGraphicUnit.h"
#include "texture-editor/core/PaletteGraphicUnit.h"

namespace dappen {

class TMainDataModule : public QObject {
    Q_OBJECT
public:
    explicit TMainDataModule(QObject* parent = nullptr);

    bool DoItemSaveAs(TSubFlatGraphic* item, std::string& fileName, std::string& message);
    bool DoFlatSaveAs(TSubFlatGraphic* item, std::string& fileName, std::string& message);
    bool DoPaletteSaveAs(TPaletteGraphic* item, std::string& fileName, std::string& message);
    // The new item belongs to the caller.
    bool DoFlatLoad(TMy256Palette* palette, std::unique_ptr<TSubFlatGraphic>& item, std::string& id,
                    std::string& message);
    bool DoLibFileSaveAs(TLibFile* library, std::string& fileName, std::string& message);
    std::unique_ptr<TSubFlatGraphic> NewItem(TMy256Palette* palette, std::string& id, std::string& message);

    static std::unique_ptr<TFlatSizeGraphic> ItemFromBitmap(TBitmap bitmap, TMy256Palette* palette);
    // A bitmap owned by the item; nullptr for a mip texture with no level shown.
    static TBitmap* ReturnLargestVisibleBitMap(TSubFlatGraphic* item);
    static std::string TypeName(const TGraphic* item);
};

extern TMainDataModule* MainDataModule;

// Writes a picture as a Windows bitmap file (through a temporary file).
void SaveBitmapToFile(const TBitmap& bitmap, const std::string& fileName);
// Reads a picture file; a file that is not a picture fails with a message naming it.
TBitmap LoadBitmapFromFile(const std::string& fileName);

} // namespace dappen
