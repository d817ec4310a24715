#pragma once
// The textures of the current game by name: mip textures from WAD2 archives or Quake II WAL
// files, their sizes, translated pixels and surface fields.
#include "level-editor/common/vcore/plane.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantor {

class TQPalette;

class TTexture {
public:
    std::string name; // lower case
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t flags = 0;
    std::int32_t contents = 0;
    std::int32_t value = 0;
    std::vector<std::uint8_t> pixels; // width x height, already through the palette's translation

    // Reads a WAL file (header fields, full-size picture). A damaged file raises Exception
    // naming it; nothing is changed then.
    void LoadWal(const std::string& fileName, const TQPalette* palette);
    // The mip texture of one directory record of an archive held in memory; false for a record
    // that is not a mip texture. A damaged texture raises Exception.
    bool ReadFromWad(const std::vector<std::uint8_t>& archive, const struct TWadRecord& record,
                     const std::string& fileName, const TQPalette* palette);

    // The size a texture is drawn at in a rectangle: unscaled when it fits, else width and
    // height halved together until both fit.
    static void FitSize(int texWidth, int texHeight, int rectWidth, int rectHeight, int& width, int& height);
};

class TTextureList : public TTextureLookup {
public:
    // The palette is not owned; with none the pixels stay as read.
    explicit TTextureList(const TQPalette* palette);
    ~TTextureList() override;
    TTextureList(const TTextureList&) = delete;
    TTextureList& operator=(const TTextureList&) = delete;

    void Clear();
    // Adds the archive's mip textures (the first source read wins a name). A missing file
    // adds nothing. Any other file is listed as a source. A file that is no WAD2 archive, or
    // whose header or directory is damaged, adds no texture; a damaged entry is passed over
    // and the others are added. Each problem is kept in Errors() with the archive's name.
    void LoadWad(const std::string& fileName);
    // Adds every WAL file of the folder and its sub-folders (each listed as a source);
    // the number of WAL files found. Damaged WAL files are passed over and their messages
    // kept in Errors().
    int LoadWalFolder(const std::string& folder);
    // Adds one WAL texture; a damaged file raises Exception.
    void AddWal(const std::string& fileName);

    int TextureCount() const { return static_cast<int>(textures_.size()); }
    TTexture* Texture(int index) const;
    int SourceCount() const { return static_cast<int>(sources_.size()); }
    std::string SourceName(int index) const;
    // What could not be read since the list was made or cleared, one message each.
    const std::vector<std::string>& Errors() const { return errors_; }

    bool Contains(const std::string& name) const;
    TTexture* FindTexture(const std::string& name) const;
    // -1 and -1 for an unknown name.
    void GetTextureSize(const std::string& name, int& width, int& height) const;
    // The translated pixels; nullptr, -1 and -1 for an unknown name.
    const std::uint8_t* GetTextureInfo(const std::string& name, int& width, int& height) const;
    std::string FirstNormalTexture() const;
    static bool IsNormalTexture(const std::string& name);
    void AddSpecialTextures(std::vector<std::string>& names) const;
    void FillStrings(std::vector<std::string>& names) const;

    bool FindSurface(const std::string& name, std::int32_t& flags, std::int32_t& contents,
                     std::int32_t& value) const override;

private:
    void add(TTexture* texture);
    void sort();
    // `open`: the folders being read, outermost first (a link back to one of them is passed over).
    int walFolder(const std::string& folder, std::vector<std::filesystem::path>& open);

    const TQPalette* palette_;
    std::vector<TTexture*> textures_; // owned, sorted by name after each load
    std::unordered_map<std::string, TTexture*> byName_;
    std::vector<std::string> sources_;
    std::vector<std::string> errors_;
};

} // namespace vantor
