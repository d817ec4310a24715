#pragma once
// The earlier edition's WAD2 archive: the level editor's directory and appending, plus each
// texture's full-size picture held in memory (translated when the archive has a palette),
// and the work archive a map names before an export or a build.
#include "level-editor-mdi/v1core/map.h"

#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/wad.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantor1 {

// An 8-bit picture the archive draws into (palette indices, rows top first).
struct TIndexedTarget {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0; // bytes from one row to the next
};

struct TTargetRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
};

class TQWadFile {
public:
    // Reads the directory and every picture. A missing file is an error unless
    // `createIfMissing`; a file that is no WAD2 archive or is damaged raises vantor::Exception.
    TQWadFile(const std::string& fileName, const vantor::TQPalette* palette, bool createIfMissing = false);
    TQWadFile(const TQWadFile&) = delete;
    TQWadFile& operator=(const TQWadFile&) = delete;

    void FillStrings(std::vector<std::string>& names) const;
    bool Contains(const std::string& name) const { return archive_->Contains(name); }
    int IndexOf(const std::string& name) const { return archive_->IndexOf(name); }
    int Count() const { return archive_->Count(); }
    const vantor::TWadDirObject* GetEntry(int index) const { return archive_->GetEntry(index); }
    bool ReadEntry(int index, std::vector<std::uint8_t>& dest) const { return archive_->ReadEntry(index, dest); }
    std::int32_t Width(int index) const;
    std::int32_t Height(int index) const;
    // width x height colour indices, row after row; empty outside the directory.
    const std::vector<std::uint8_t>& Picture(int index) const;
    // The texture at the rectangle's top-left corner: unscaled when it fits, otherwise halved
    // (width and height together) until it does; false for an unknown name. Clipped to the target.
    bool DrawEntry(const std::string& name, TIndexedTarget& target, const TTargetRect& rect) const;
    // Copies of the texture at every multiple of its size from (0, 0) while the position is at
    // most the given width and height.
    bool DrawEntryTiled(const std::string& name, TIndexedTarget& target, std::int32_t height, std::int32_t width) const;
    // Appends the source's entry of that name (when absent here) and reads the archive again.
    void SaveToFile(const TQWadFile& source, const std::string& name);
    const std::string& FileName() const { return archive_->FileName(); }

private:
    void loadPictures();

    std::unique_ptr<vantor::TQWadFile> archive_;
    const vantor::TQPalette* palette_;
    std::vector<std::vector<std::uint8_t>> pictures_;
    std::vector<std::int32_t> widths_, heights_;
};

// The pictures of a list of archives: the first archive that has the name gives it.
class TWadPictures : public TTexturePictures {
public:
    std::vector<const TQWadFile*> archives;
    bool FindPicture(const std::string& name, const std::uint8_t*& texels, std::int32_t& width,
                     std::int32_t& height) const override;
};

// Names the archive the map's textures come from in worldspawn's "wad" and returns it: nothing
// without archives; the one archive itself; otherwise the work archive "vantormain.wad" in
// `workFolder`, given each used texture it lacks from the first archive that has it (textures
// in no archive are passed over). The entries accumulate: the work archive is never emptied.
std::string PrepareWad(TQMap& map, const std::vector<const TQWadFile*>& archives,
                       const std::filesystem::path& workFolder, TStatusReport* status);

} // namespace vantor1
