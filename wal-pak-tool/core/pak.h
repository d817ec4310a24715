#pragma once
// Quake II PAK archives: the checked directory, the folder tree of the open archive with
// its entries (data read from the archive file only when needed), and the all-or-nothing save.
#include "wal-pak-tool/core/mip.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pemrose {

constexpr std::size_t kPakNameSize = 56;
constexpr std::size_t kPakRecordSize = 64;

struct PakRecord {
    std::string name;
    std::int32_t offset = 0;
    std::int32_t length = 0;
};

struct PakDirectory {
    std::array<std::uint8_t, 4> signature{'P', 'A', 'C', 'K'};
    std::vector<PakRecord> records;
};

// Reads and checks the header and directory: signature "PACK", the directory and every
// entry inside the file. Throws plat::FileError or plat::FormatError with a clear message.
PakDirectory readPakDirectory(const std::filesystem::path& path);

// One file of the open archive.
class CPakEntry {
public:
    std::string fullName;
    std::int32_t offset = 0;  // where the data lies in the archive file; 0 for data only in memory
    std::string shortName;
    std::optional<std::vector<std::uint8_t>> data;
    std::int32_t length = 0;
};

// One folder of the tree; the root stands for the archive itself.
class PakFolder {
public:
    std::string text;
    PakFolder* parent = nullptr;
    std::vector<std::unique_ptr<PakFolder>> children;
    std::vector<std::unique_ptr<CPakEntry>> entries;

    int entryCountWithDescendants() const;
    bool isAncestorOf(const PakFolder* other) const;  // or the folder itself
};

class PakArchive {
public:
    static constexpr const char* kVersionFile = "Version/Version.txt";
    static constexpr const char* kVersionText = "Created with Thimbrel's Pemrose 1.0\n";

    std::array<std::uint8_t, 4> signature{'P', 'A', 'C', 'K'};
    std::int32_t fileCount = 0;
    std::string path;  // empty for a new archive
    std::string name;  // the root item's text

    PakFolder* root() const { return root_.get(); }
    bool isModified() const { return modified_; }
    void setModified(bool m) { modified_ = m; }

    // Frees every entry and folder; count 0, not modified, the textures node forgotten.
    void clear();
    // Builds the tree from the records (file order); `status` gets the percentage and name.
    void buildTree(const PakDirectory& dir, const StatusFn& status = {});
    // Opens an archive file: the directory is checked before anything of the open archive
    // changes.
    void open(const std::filesystem::path& file, const StatusFn& status = {});
    // A new archive "Unnamed.pak" holding the version file; counts as modified.
    void makeNew();

    // Adds a copy of the data under the full name; returns the folder that got it. A name that
    // checkNewEntryName refuses is refused here, and nothing changes.
    PakFolder* addFile(const std::string& fullName, const std::vector<std::uint8_t>& data);
    // False for the version file, which the "Delete File" command never deletes
    // (protectVersion false: a properties rename replaces the texture's own entry, whatever it is named).
    bool deleteFile(const CPakEntry* entry, bool protectVersion = true);
    // False for the root and for a folder named "version" in any letter case.
    bool deleteFolder(PakFolder* folder);

    // The entry's bytes, read from the archive file when not yet loaded. Throws plat::FileError
    // or plat::FormatError when the archive file no longer holds them.
    const std::vector<std::uint8_t>& loadData(CPakEntry& entry);

    // Writes the whole archive to `target` through a temporary file in its folder and a
    // rename. Either everything succeeds (entries then point into the new file, data freed,
    // path and name follow the target, not modified) or nothing of the open archive or the
    // old target changes and plat::FileError tells why.
    void save(const std::filesystem::path& target, const StatusFn& status = {});

    // The folder path between the "textures" folder and `selected` ("e1u1/"), empty when
    // `selected` is not below it. Remembers the textures node the first time a walk passes it.
    std::string textureFolderFor(const PakFolder* selected);
    const PakFolder* texturesNode() const { return texturesNode_; }

    // Entries in the order a save writes them: a folder's sub-folders first, depth first,
    // then its own files.
    std::vector<CPakEntry*> entriesInSaveOrder() const;
    // The full names that point outside the archive (isSafeEntryName false), in save order.
    std::vector<std::string> unsafeNames() const;
    // Every entry of the tree in folder order, for searches.
    CPakEntry* findEntry(const std::string& fullName) const;

private:
    PakFolder* walkToFolder(const std::string& fullName, std::string& lastPart);

    std::unique_ptr<PakFolder> root_;
    bool modified_ = false;
    const PakFolder* texturesNode_ = nullptr;
};

// False for a name that would lead out of the folder the archive is unpacked into: empty,
// absolute ("/x", "\x", "C:x") or with a ".." part. Such names are refused where they are made.
bool isSafeEntryName(const std::string& fullName);
// Raises plat::FormatError when a name may not be given to a new entry: one that points outside
// the archive, or longer than the 56 bytes of a directory record.
void checkNewEntryName(const std::string& fullName);

// A file name for the extraction dialog that cannot leave the folder it is put in.
std::string safeExtractName(const std::string& shortName);

} // namespace pemrose
