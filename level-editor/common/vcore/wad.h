#pragma once
// WAD2 texture archives: the directory of mip textures ("D") and flat pictures ("B"), and
// appending entries to the work archive "vantormain.wad".
#include "level-editor/common/vcore/lists.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vantor {

// One directory record of the file, as it stands (all types).
struct TWadRecord {
    std::int32_t offset = 0;
    std::int32_t sizeInFile = 0;
    std::int32_t sizeInMemory = 0;
    std::uint8_t type = 0;
    std::uint8_t compression = 0;
    std::string name;                 // up to the first zero byte (all 16 bytes without one)
    std::array<std::uint8_t, 32> raw{}; // the record's bytes, rewritten unchanged
};

// Header and every directory record of a WAD2 archive held in memory. Checks the magic
// ("<file>not a valid WAD file"), that the directory lies inside the file and that the data
// of every mip texture and flat picture does; anything else raises Exception with the
// file's name and what is wrong.
struct TWadDirectory {
    std::int32_t count = 0;
    std::int32_t directoryOffset = 0;
    std::vector<TWadRecord> records;
};
// With `entryErrors`, a record whose data lies outside the file is left out and its message
// added there instead; the header and the directory itself must still be sound.
TWadDirectory ReadWadDirectory(const std::vector<std::uint8_t>& data, const std::string& fileName,
                               std::vector<std::string>* entryErrors = nullptr);

// Sizes of a mip texture from its 40-byte header, checked against the data: width and height
// above 0 and the full-size picture inside the entry.
struct TMipHeader {
    std::string name;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t offsets[4] = {0, 0, 0, 0};
};
TMipHeader ReadMipHeader(const std::vector<std::uint8_t>& data, const TWadRecord& record,
                         const std::string& fileName);

class TWadDirObject {
public:
    std::int32_t offset = 0;
    std::int32_t sizeInFile = 0;
    std::int32_t sizeInMemory = 0;
    char type = 0;
    std::uint8_t compression = 0;
    std::string name;
    std::int32_t width = 0;
    std::int32_t height = 0;

    // Offset, sizes, type, compression and name; not width and height.
    void Assign(const TWadDirObject& other);
};

class TQWadFile {
public:
    static constexpr const char* WorkArchiveName = "vantormain.wad";

    // Reads the header and directory. A missing file is an error, unless `createIfMissing`
    // (the work archive only): then an empty archive is written ("WAD2", 0 entries, the
    // directory at 12).
    explicit TQWadFile(std::string fileName, bool createIfMissing = false);
    // A game's archive read as a source of textures: an entry the texture list cannot read
    // (its data outside the file, a damaged mip texture) is left out, as the list leaves it
    // out, and the others stay. A missing file, a wrong signature or a damaged header or
    // directory still raise Exception.
    static std::unique_ptr<TQWadFile> OpenSource(const std::string& fileName);
    TQWadFile(const TQWadFile&) = delete;
    TQWadFile& operator=(const TQWadFile&) = delete;

    bool Contains(const std::string& name) const;
    int IndexOf(const std::string& name) const;
    // The entry (mip textures and flat pictures only, in file order); nullptr outside.
    const TWadDirObject* GetEntry(int index) const;
    int Count() const { return directory_.Count(); }
    // The entry's data; false (and nothing read) for an index outside the directory.
    bool ReadEntry(int index, std::vector<std::uint8_t>& dest) const;
    // Appends the source's entry of that name unless this archive has it already or the
    // source lacks it. The file is rewritten through a temporary file: every record already
    // there is kept, the header count always equals the records written, and the directory
    // comes last.
    void SaveToFile(const TQWadFile& source, const std::string& name);
    // The same for several entries at once, with one rewrite of the file.
    struct Append {
        const TQWadFile* source;
        std::string name;
    };
    void SaveEntries(const std::vector<Append>& entries);

    const std::string& FileName() const { return fileName_; }
    std::int32_t EntryCount() const { return entryCount_; }
    std::int32_t DirectoryOffset() const { return directoryOffset_; }

private:
    TQWadFile() = default;
    void load(const std::vector<std::uint8_t>& data);

    TMyList<TWadDirObject> directory_;
    std::vector<std::string> names_;
    std::string fileName_;
    std::int32_t entryCount_ = 0;
    std::int32_t directoryOffset_ = 0;
    bool source_ = false; // damaged entries are left out
};

class TTextureList;

// What the work archive needs of the window: the status line.
class TStatusSink {
public:
    virtual ~TStatusSink() = default;
    virtual void SetStatusText(const std::string& text) = 0;
};

// The work archive beside the program (in the per-user folder when that is not writable):
// deleted on every game selection, refused as a game's WAD file.
std::filesystem::path WorkWadPath();

// Prepares the archive a map's "wad" attribute names before an export or a build: nothing
// (empty result) for WAL textures or no WAD file; the one WAD file itself when there is one;
// otherwise the work archive in `workFolder`, given every texture in `usedTextures` (each
// once) and every special texture of the list, from the first WAD file that holds it. As when
// the list was loaded, a damaged WAD file gives no texture and a damaged entry is passed over:
// what the list could not load is left out, like a texture in no archive.
std::string PrepareWad(const TTextureList& textures, bool walFormat, const std::vector<std::string>& usedTextures,
                       const std::filesystem::path& workFolder, TStatusSink* status);
// The same with the work archive at WorkWadPath().
std::string PrepareWad(const TTextureList& textures, bool walFormat, const std::vector<std::string>& usedTextures,
                       TStatusSink* status);

} // namespace vantor
