/*
 * Moves single picture items between the program and files and creates new ones, each step driven
 * by a file or creation dialog. Each Do… method first sets `message` to a failure text and returns
 * false when the dialog is cancelled or the item kind is unknown; `fileName` changes only on
 * success. The choice of file format rests on the chosen extension, compared with the dialog's
 * default. Bitmap reading goes through a whole-file read, a truncation check on the raw bytes and
 * a size limit before conversion, while bitmap writing encodes to memory before one atomic file
 * write.
 */
#include "texture-editor/gui/MainDataModuleUnit.h"

#include <cstdlib>

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include "texture-editor/gui/DappenGui.h"
#include "texture-editor/gui/Dialogs.h"
#include "texture-editor/core/LibBspFileUnit.h"
#include "texture-editor/core/LibWadFileUnit.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"

namespace dappen {

TMainDataModule* MainDataModule = nullptr;

namespace {

// Lower-cased so that ".BMP" and ".bmp" choose the same branch in DoFlatLoad.
std::string LowerExt(const std::string& fileName)
{
    return plat::lowerCase(plat::extractFileExt(fileName));
}

// True for every extension other than the default, compared without regard to case, so any other
// extension counts as "the other format", not only ".bmp".
bool ExtDiffers(const std::string& fileName, const std::string& defaultExt)
{
    return !plat::sameText(plat::extractFileExt(fileName), "." + defaultExt);
}

} // namespace

void SaveBitmapToFile(const TBitmap& bitmap, const std::string& fileName)
{
    // The picture is encoded fully in memory first, so a failed encoding throws before the target
    // file is touched.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!ImageFromBitmap(bitmap).save(&buffer, "BMP"))
        throw EDappenError("Could not write the bitmap " + fileName);
    plat::writeFileAtomic(fileName, bytes.constData(), std::size_t(bytes.size()));
}

namespace {

// Little-endian reads at `at`; callers must have checked that the bytes exist, as these do no
// bounds check.
std::uint32_t Le32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t Le16(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData()) + at;
    return std::uint16_t(p[0] | p[1] << 8);
}

// What is missing from a picture file that the decoder would accept anyway, filling the rest
// with whatever it likes: a BMP shorter than its rows, a JPEG cut before its end marker. Empty
// when the file is whole as far as its own header tells (other formats' decoders refuse a cut
// file themselves).
std::string MissingPart(const QByteArray& b)
{
    // Only the BMP and JPEG signatures are examined; any other content falls through to an empty
    // result.
    const qsizetype size = b.size();
    if (size >= 2 && b.startsWith("BM")) {
        // 26 bytes cover the file header and the fields of the smallest (12-byte) info header,
        // read at offsets 18 to 25.
        if (size < 26)
            return "the file ends inside its header";
        const std::uint32_t offBits = Le32(b, 10);
        const std::uint32_t infoSize = Le32(b, 14);
        // The whole info header must lie in the file before any of its fields are read; for the
        // 40-byte kind this also covers the reads up to offset 37.
        if (qsizetype(14) + infoSize > size)
            return "the file ends inside its header";
        std::uint64_t width, height, bpp, compression = 0, imageSize = 0;
        if (infoSize == 12) {
            width = Le16(b, 18);
            height = Le16(b, 20);
            bpp = Le16(b, 24);
        } else if (infoSize >= 40) {
            // The sign is dropped from the 32-bit width and height, so a negative height measures
            // the same as a positive one.
            width = std::uint64_t(std::abs(std::int64_t(std::int32_t(Le32(b, 18)))));
            height = std::uint64_t(std::abs(std::int64_t(std::int32_t(Le32(b, 22)))));
            bpp = Le16(b, 28);
            compression = Le32(b, 30);
            imageSize = Le32(b, 34);
        } else {
            // An info header of 13 to 39 bytes is not measured here; the decoder decides about it.
            return {};
        }
        std::uint64_t need;
        // Rows are padded to whole 4-byte words. Example: width 3 at 24 bits gives (72 + 31) / 32
        // * 4 = 12 bytes a row; height 2 and offBits 54 need 54 + 24 = 78 bytes.
        if (compression == 0 || compression == 3 || compression == 6) // rows as they stand
            need = std::uint64_t(offBits) + (width * bpp + 31) / 32 * 4 * height;
        else // run-length coded: the header gives the coded size
            need = std::uint64_t(offBits) + imageSize;
        if (need > std::uint64_t(size))
            return "the file ends after " + std::to_string(size) + " bytes, its picture needs " +
                   std::to_string(need);
        return {};
    }
    // Only a file that has both markers, with the end marker after the last scan start, passes;
    // other formats return empty below.
    if (size >= 3 && b.startsWith("\xFF\xD8\xFF")) {
        // Scan data never holds the end marker, so it must follow the last scan's start.
        const qsizetype scan = b.lastIndexOf("\xFF\xDA");
        const qsizetype end = b.lastIndexOf("\xFF\xD9");
        if (scan < 0 || end < scan)
            return "the file ends before the end of its picture data";
    }
    return {};
}

} // namespace

TBitmap LoadBitmapFromFile(const std::string& fileName)
{
    // Through the shared open, so that a pipe or a device is refused before it can block; the
    // decoder gets the bytes.
    QByteArray bytes;
    try {
        // Read failures come back as plat::FileError and are rethrown as EDappenError naming the
        // file, the kind every caller here handles.
        const auto data = plat::readFile(fileName);
        bytes = QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    } catch (const plat::FileError& e) {
        throw EDappenError("Could not read the bitmap " + fileName + " : " + e.what());
    }
    // Checked before decoding, because the decoder would otherwise accept the cut file and invent
    // the missing pixels.
    if (const std::string missing = MissingPart(bytes); !missing.empty())
        throw EDappenError("Could not read the bitmap " + fileName + " : " + missing);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format comes from the bytes, not the extension, so a misnamed file still decodes.
    reader.setDecideFormatFromContent(true);
    const QImage img = reader.read();
    if (img.isNull())
        throw EDappenError("Could not read the bitmap " + fileName + " : " +
                           reader.errorString().toLocal8Bit().toStdString());
    // Counted in 64 bits after decoding; 2^26 pixels is the limit, so 8192 x 8192 passes and 8193
    // x 8192 is refused.
    const std::uint64_t n = std::uint64_t(img.width()) * std::uint64_t(img.height());
    if (n > (std::uint64_t(1) << 26))
        throw EDappenError("The bitmap " + fileName + " is too large");
    return BitmapFromImage(img);
}

TMainDataModule::TMainDataModule(QObject* parent) : QObject(parent)
{
    setObjectName("MainDataModule");
}

bool TMainDataModule::DoItemSaveAs(TSubFlatGraphic* item, std::string& fileName, std::string& message)
{
    // Palette items go to their own dialog; everything else, including a null item, goes to
    // DoFlatSaveAs.
    if (auto* pal = dynamic_cast<TPaletteGraphic*>(item))
        return DoPaletteSaveAs(pal, fileName, message);
    return DoFlatSaveAs(item, fileName, message);
}

bool TMainDataModule::DoFlatSaveAs(TSubFlatGraphic* item, std::string& fileName, std::string& message)
{
    message = "Item not saved";
    TFileDialogRequest r;
    r.Save = true;
    r.Title = "Save graphic as";
    r.FileName = fileName;
    // Mip textures are recognised by cast, the two flat kinds by their class name; a null item
    // matches none of them and ends in the error branch.
    const std::string cls = item ? item->ClassName() : std::string();
    if (dynamic_cast<TMipMapGraphic*>(item)) {
        r.Filter = "MipMap Textures (*.mip)|*.mip|Windows Bitmap (*.bmp)|*.bmp";
        r.DefaultExt = "mip";
    } else if (cls == "TFlatGraphic") {
        r.Filter = "Flat Textures (*.lmp)|*.lmp|Windows Bitmap (*.bmp)|*.bmp";
        r.DefaultExt = "lmp";
    } else if (cls == "TFlatSizeGraphic") {
        r.Filter = "Flat Sized Textures (*.lmp)|*.lmp|Windows Bitmap (*.bmp)|*.bmp";
        r.DefaultExt = "lmp";
    } else {
        ShowMessage("TMainDataModule.DoFlatSaveAs error : unknown graphic format!?");
        return false;
    }
    auto choice = ExecuteFileDialog(r);
    if (!choice)
        return false;
    if (ExtDiffers(choice->FileName, r.DefaultExt)) {
        // Writing as a bitmap uses the largest level that is shown, not necessarily level 0.
        TBitmap* bmp = ReturnLargestVisibleBitMap(item);
        if (!bmp) {
            // Nothing shown, nothing to write.
            message = "Item not saved : no level of the texture is shown";
            return false;
        }
        SaveBitmapToFile(*bmp, choice->FileName);
        message = "Graphic saved to file as bitmap";
    } else {
        // The default extension keeps the item's native format.
        item->SaveToFile(choice->FileName);
        message = "Item saved to file";
    }
    fileName = choice->FileName;
    return true;
}

bool TMainDataModule::DoPaletteSaveAs(TPaletteGraphic* item, std::string& fileName, std::string& message)
{
    message = "Item not saved";
    TFileDialogRequest r;
    r.Save = true;
    r.Title = "Save palette item as";
    r.FileName = fileName;
    r.Filter = "Raw format (*.lmp)|*.lmp|Ascii format (*.asc)|*.asc";
    r.DefaultExt = "lmp";
    auto choice = ExecuteFileDialog(r);
    if (!choice)
        return false;
    // The ascii format (0) is chosen by any extension other than ".lmp", the raw one (1) only by
    // ".lmp".
    if (ExtDiffers(choice->FileName, r.DefaultExt)) {
        item->SetSaveFormat(0);
        message = "Palette saved to file in ascii format";
    } else {
        item->SetSaveFormat(1);
        message = "Palette saved to file in raw format";
    }
    item->SaveToFile(choice->FileName);
    fileName = choice->FileName;
    return true;
}

bool TMainDataModule::DoFlatLoad(TMy256Palette* palette, std::unique_ptr<TSubFlatGraphic>& item, std::string& id,
                                 std::string& message)
{
    message = "Item not loaded";
    TFileDialogRequest r;
    r.Title = "Load graphic";
    r.DefaultExt = "mip";
    r.Filter = "Graphic (*.mip;*.lmp)|*.mip;*.lmp|MipMap Textures (*.mip)|*.mip|Flat Sized Textures (*.lmp)|*.lmp|"
               "Windows Bitmap (*.bmp)|*.bmp|Graphic or Bitmap (*.mip;*.lmp;*.bmp)|*.mip;*.lmp;*.bmp|"
               "Raw palette (*.lmp)|*.lmp|Ascii palette (*.asc)|*.asc";
    auto choice = ExecuteFileDialog(r);
    if (!choice)
        return false;
    // The extension decides the kind; for ".lmp" the chosen filter decides further between graphic
    // and palette.
    const std::string ext = LowerExt(choice->FileName);
    // The id is the bare file name, e.g. "textures/brick.mip" gives "brick".
    id = plat::changeFileExt(plat::extractFileName(choice->FileName), "");
    // ".lmp" loads as a palette only when filter index 6 was chosen; under any other filter it
    // loads as a flat-sized graphic.
    const bool rawPaletteFilter = choice->FilterIndex == 6;
    if (ext == ".bmp") {
        item = ItemFromBitmap(LoadBitmapFromFile(choice->FileName), palette);
        message = "Bitmap loaded from file";
    } else if (ext == ".mip" || (ext == ".lmp" && !rawPaletteFilter)) {
        std::unique_ptr<TSubFlatGraphic> g;
        if (ext == ".mip")
            g = std::make_unique<TMipMapGraphic>();
        else
            g = std::make_unique<TFlatSizeGraphic>();
        // The palette is set before loading so the loaded pixels are read against it; palette
        // items below get none.
        g->SetPalette(palette);
        g->LoadFromFile(choice->FileName);
        // `item` is replaced only after a successful load, so a throwing load leaves the caller's
        // item as it was.
        item = std::move(g);
        message = "Graphic loaded from file";
    } else if (ext == ".asc" || ext == ".lmp") {
        auto g = std::make_unique<TPaletteGraphic>();
        g->LoadFromFile(choice->FileName);
        item = std::move(g);
        message = "Palette loaded from file";
    } else {
        throw EDappenError("TMainDataModule.DoFlatLoad error : Don't know how to handle extension " + ext);
    }
    return true;
}

// Taken by value: clearing its colour table below leaves the caller's bitmap alone.
std::unique_ptr<TFlatSizeGraphic> TMainDataModule::ItemFromBitmap(TBitmap bitmap, TMy256Palette* palette)
{
    auto item = std::make_unique<TFlatSizeGraphic>();
    item->SetPalette(palette);
    // The bitmap's own colour table is not used: the pixels are matched to the item's palette.
    bitmap.Palette.reset();
    item->SetFromBitmap(bitmap);
    // Shown from what is stored (the palette's colours), not from the original's own colours.
    item->DisplayBitmap.reset();
    return item;
}

bool TMainDataModule::DoLibFileSaveAs(TLibFile* library, std::string& fileName, std::string& message)
{
    message = "Library file not saved";
    TFileDialogRequest r;
    r.Save = true;
    r.FileName = fileName;
    if (dynamic_cast<TQuickWadFile*>(library)) {
        r.Title = "Save wad file as";
        r.Filter = "WAD2 files (*.wad)|*.wad";
        r.DefaultExt = "wad";
    } else if (dynamic_cast<TQuickBspFile*>(library)) {
        r.Title = "Save bsp file as";
        r.Filter = "BSP files (*.bsp)|*.bsp";
        r.DefaultExt = "bsp";
    } else {
        ShowMessage("TMainDataModule.DoLibFileSaveAs error : unknown library format!?");
        return false;
    }
    auto choice = ExecuteFileDialog(r);
    if (!choice)
        return false;
    // A library is only saved under its standard extension; any other refuses with a message and
    // returns false.
    if (ExtDiffers(choice->FileName, r.DefaultExt)) {
        ShowMessage("You must use the standard extensions!");
        return false;
    }
    const TLibFileCapabilities caps = library->Capabilities();
    // Saving whole is preferred; writing is the fallback; a library with neither capability
    // throws.
    if (caps.Contains(lcSaveToFile))
        library->SaveToFile(choice->FileName);
    else if (caps.Contains(lcWriteFile))
        library->WriteFile(choice->FileName);
    else
        throw EDappenError("TFormBrowser.FileSaveClick error : The library file does not seems to support saving?!");
    message = "Library saved to file";
    fileName = choice->FileName;
    return true;
}

std::unique_ptr<TSubFlatGraphic> TMainDataModule::NewItem(TMy256Palette* palette, std::string& id,
                                                          std::string& message)
{
    message = "No item created";
    TFormCreateGraphicDialog dlg;
    if (RunModal(dlg) != QDialog::Accepted)
        return nullptr;
    id = dlg.Id();
    std::unique_ptr<TSubFlatGraphic> item;
    TMipMapGraphic* mip = nullptr;
    // Kind 0 is a flat-sized graphic, 1 a flat graphic, any other value a mip texture, which alone
    // takes the id as its name.
    switch (dlg.ItemKind()) {
    case 0:
        item = std::make_unique<TFlatSizeGraphic>();
        message = "Created a new Flat graphic";
        break;
    case 1:
        item = std::make_unique<TFlatGraphic>();
        message = "Created a new Console picture";
        break;
    default: {
        auto m = std::make_unique<TMipMapGraphic>();
        m->SetName(id);
        mip = m.get();
        item = std::move(m);
        message = "Created a new MipMap texture";
        break;
    }
    }
    // Checked after the item is made; the throw frees it through the unique_ptr, and `id` has
    // already been set.
    if (dlg.Width() <= 0 || dlg.Height() <= 0)
        throw EDappenError("TMainDataModule.NewItem error : the width and height must be above 0");
    item->SetWidth(dlg.Width());
    item->SetHeight(dlg.Height());
    item->SetPalette(palette);
    TBitmap picture(dlg.Width(), dlg.Height());
    TBitmap source = ResourceBitmap("NEW");
    // The resource's colour table is dropped so its pixels are matched to the item's palette when
    // stored.
    source.Palette.reset();
    TBitmapCanvas(picture).StretchDraw(TRect{0, 0, dlg.Width(), dlg.Height()}, source);
    if (mip) {
        // Only the main level is drawn; the smaller levels are derived from it.
        mip->SetBitMaps(0, picture);
        mip->ResampleSubMips();
    } else {
        // The non-mip kinds are both stored through TFlatGraphic's SetFromBitmap.
        static_cast<TFlatGraphic*>(item.get())->SetFromBitmap(picture);
    }
    return item;
}

TBitmap* TMainDataModule::ReturnLargestVisibleBitMap(TSubFlatGraphic* item)
{
    if (auto* mip = dynamic_cast<TMipMapGraphic*>(item)) {
        // Levels are searched from 0 upward, so the first visible one is returned.
        for (int i = 0; i < MipLevels; ++i)
            if (mip->GetLevelVisible(i))
                return &mip->GetLevelBitmap(i);
        return nullptr;
    }
    if (auto* flat = dynamic_cast<TFlatGraphic*>(item))
        return &flat->GetDisplayBitmap();
    // Neither a mip nor a flat item, including null, throws.
    throw EDappenError("TMainDataModule.ReturnLargestVisibleBitMap error : unknown format!?");
}

std::string TMainDataModule::TypeName(const TGraphic* item)
{
    if (!item)
        return "Unassigned";
    // The flat-sized kind is tested before the plain flat one, so when both casts succeed the more
    // specific name is given.
    if (dynamic_cast<const TFlatSizeGraphic*>(item))
        return "Flat graphic";
    if (dynamic_cast<const TFlatGraphic*>(item))
        return "Console graphic";
    if (dynamic_cast<const TMipMapGraphic*>(item))
        return "MipMap texture";
    return "Unknown";
}

} // namespace dappen
