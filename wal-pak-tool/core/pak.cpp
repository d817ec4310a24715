/*
 * Reads a PAK archive's header and directory, checking every offset against the file size, and
 * turns the entry names into a tree of folders split at "/" or "\". Entries read from a file keep
 * only their offset and length until loadData or save fetches the bytes, while added entries carry
 * their data in memory. PakArchive holds the tree, the file count, the modified flag and a
 * remembered textures folder, and the editing calls update count and flag together. Saving writes
 * a temporary file and renames it over the target; only after that do the entries point into the
 * new file.
 */
#include "wal-pak-tool/core/pak.h"

#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pemrose {

namespace {

// The archive file through the shared open, which refuses a pipe or device before it can block.
std::FILE* openForReading(const std::filesystem::path& path)
{
    int fd = plat::openRegularFile(path);
    std::FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        // errno is saved first because close may overwrite it.
        int err = errno;
        ::close(fd);
        throw plat::FileError("Cannot open " + path.string() + ": " + plat::systemErrorText(err));
    }
    return f;
}

// The archive file opened for reading entry data on demand.
class ArchiveReader {
public:
    // An empty path stands for a new archive with no file behind it; the file is opened only on
    // the first read and closed by the destructor, so one reader serves every entry of a save.
    explicit ArchiveReader(std::string path) : path_(std::move(path)) {}
    ~ArchiveReader()
    {
        if (f_)
            std::fclose(f_);
    }
    std::vector<std::uint8_t> read(std::int32_t offset, std::int32_t length, const std::string& entryName)
    {
        // Only entries whose bytes were never loaded are read here, so with no archive file there
        // is nowhere to read them from.
        if (path_.empty())
            throw plat::FileError("The data of " + entryName + " is not in memory and the archive has no file");
        if (!f_) {
            f_ = openForReading(path_);
        }
        if (offset < 0 || length < 0)
            throw plat::FormatError(path_ + ": entry " + entryName + " has a negative offset or length");
        std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
        // A failed seek or a short read means the file no longer holds what the directory
        // described, and is reported as a FormatError.
        if (std::fseek(f_, offset, SEEK_SET) != 0 ||
            (length > 0 && std::fread(data.data(), 1, data.size(), f_) != data.size()))
            throw plat::FormatError(path_ + ": the data of " + entryName + " (" + std::to_string(length) +
                                    " bytes at offset " + std::to_string(offset) + ") is no longer in the file");
        return data;
    }

private:
    std::string path_;
    std::FILE* f_ = nullptr;
};

// Splits at the first "/" or "\": "maps/e1/x.bsp" gives head "maps", rest "e1/x.bsp" and more
// true, while "x.bsp" gives head "x.bsp", an empty rest and more false.
void splitFirst(const std::string& s, std::string& head, std::string& rest, bool& more)
{
    std::size_t p = s.find_first_of("/\\");
    more = p != std::string::npos;
    head = more ? s.substr(0, p) : s;
    rest = more ? s.substr(p + 1) : std::string();
}

} // namespace

PakDirectory readPakDirectory(const std::filesystem::path& path)
{
    std::vector<std::uint8_t> head;
    std::FILE* f = openForReading(path);
    struct Closer {
        std::FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    struct stat st {};
    if (fstat(fileno(f), &st) != 0)
        throw plat::FileError("Cannot read " + path.string() + ": " + plat::systemErrorText(errno));
    const std::uint64_t fileSize = std::uint64_t(st.st_size);
    const std::string what = path.string();
    auto fail = [&](const std::string& m) -> void { throw plat::FormatError(what + ": " + m); };

    // Header: four signature bytes, then the directory offset and length as little-endian 32-bit
    // numbers, 12 bytes in all.
    head.resize(12);
    if (fileSize < 12 || std::fread(head.data(), 1, 12, f) != 12)
        fail("too short for a PAK archive");
    plat::ByteReader h(head, what);
    PakDirectory dir;
    h.read(dir.signature.data(), 4);
    if (std::memcmp(dir.signature.data(), "PACK", 4) != 0)
        fail("not a PAK archive (the signature is not \"PACK\")");
    // Widened to 64 bits so the sum below cannot overflow; the bound of 12 also rules out a
    // negative offset. In a 1000-byte file a 64-byte directory at offset 936 ends exactly at the
    // end and passes.
    std::int64_t dirOffset = h.i32le();
    std::int64_t dirLength = h.i32le();
    if (dirOffset < 12 || dirLength < 0 || std::uint64_t(dirOffset) + std::uint64_t(dirLength) > fileSize)
        fail("the directory (" + std::to_string(dirLength) + " bytes at offset " + std::to_string(dirOffset) +
             ") lies outside the file of " + std::to_string(fileSize) + " bytes");
    // Each record is a 56-byte name followed by the entry's offset and length.
    if (dirLength % std::int64_t(kPakRecordSize) != 0)
        fail("the directory length " + std::to_string(dirLength) + " is not a whole number of 64-byte records");
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(dirLength));
    if (std::fseek(f, long(dirOffset), SEEK_SET) != 0 ||
        (dirLength > 0 && std::fread(raw.data(), 1, raw.size(), f) != raw.size()))
        fail("the directory cannot be read");
    plat::ByteReader r(raw, what);
    const std::size_t count = raw.size() / kPakRecordSize;
    dir.records.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        PakRecord rec;
        rec.name = r.fixedString(kPakNameSize);
        rec.offset = r.i32le();
        rec.length = r.i32le();
        // Every entry must lie inside the file as it is now; its data is not read yet.
        if (rec.offset < 0 || rec.length < 0 ||
            std::uint64_t(rec.offset) + std::uint64_t(rec.length) > fileSize)
            fail("entry " + std::to_string(k) + " (\"" + rec.name + "\", " + std::to_string(rec.length) +
                 " bytes at offset " + std::to_string(rec.offset) + ") lies outside the file");
        dir.records.push_back(std::move(rec));
    }
    return dir;
}

// Recursive: this folder's entries plus those of every folder below it.
int PakFolder::entryCountWithDescendants() const
{
    int n = int(entries.size());
    for (const auto& c : children)
        n += c->entryCountWithDescendants();
    return n;
}

// Walks the parent chain up from other, so a folder counts as its own ancestor.
bool PakFolder::isAncestorOf(const PakFolder* other) const
{
    for (const PakFolder* p = other; p; p = p->parent)
        if (p == this)
            return true;
    return false;
}

// Destroying the root frees the whole tree, so the textures pointer into it is dropped too;
// signature, name and path stay.
void PakArchive::clear()
{
    root_.reset();
    fileCount = 0;
    modified_ = false;
    texturesNode_ = nullptr;
}

// Every part before the last separator is a folder, found by exact, case-sensitive text or
// created; the last part is handed back. "maps/e1/x.bsp" ends in folder e1 with lastPart "x.bsp",
// a name with no separator stays at the root, and "a/" yields folder a with an empty last part.
// root_ must exist.
PakFolder* PakArchive::walkToFolder(const std::string& fullName, std::string& lastPart)
{
    PakFolder* folder = root_.get();
    std::string rest = fullName, head;
    bool more = true;
    for (;;) {
        splitFirst(rest, head, rest, more);
        if (!more)
            break;
        PakFolder* next = nullptr;
        for (auto& c : folder->children)
            if (c->text == head) {
                next = c.get();
                break;
            }
        if (!next) {
            auto n = std::make_unique<PakFolder>();
            n->text = head;
            n->parent = folder;
            next = n.get();
            folder->children.push_back(std::move(n));
        }
        folder = next;
    }
    lastPart = head;
    return folder;
}

void PakArchive::buildTree(const PakDirectory& dir, const StatusFn& status)
{
    // Clearing first drops any previous tree; the root takes the current name, so open sets name
    // before calling here.
    clear();
    signature = dir.signature;
    root_ = std::make_unique<PakFolder>();
    root_->text = name;
    const std::size_t count = dir.records.size();
    for (std::size_t k = 0; k < count; ++k) {
        const PakRecord& rec = dir.records[k];
        // The percentage starts at 0 and never reaches 100, since k stays below count.
        if (status)
            status(formatText("Loading %d%% done : %s", int(100 * k / count), rec.name.c_str()));
        std::string last;
        PakFolder* folder = walkToFolder(rec.name, last);
        // Entries from a file have no data yet; loadData or save reads it at the stored offset.
        auto e = std::make_unique<CPakEntry>();
        e->shortName = last;
        e->fullName = rec.name;
        e->offset = rec.offset;
        e->length = rec.length;
        folder->entries.push_back(std::move(e));
    }
    fileCount = std::int32_t(count);
    modified_ = false;
}

void PakArchive::open(const std::filesystem::path& file, const StatusFn& status)
{
    // The directory is read and checked before name, path or tree change, so a bad file throws
    // with the open archive as it was.
    PakDirectory dir = readPakDirectory(file);
    name = file.filename().string();
    path = file.string();
    buildTree(dir, status);
}

void PakArchive::makeNew()
{
    clear();
    signature = {'P', 'A', 'C', 'K'};
    name = "Unnamed.pak";
    path.clear();
    root_ = std::make_unique<PakFolder>();
    root_->text = name;
    // addFile counts the version file and marks the archive modified, so a new archive starts with
    // one file and unsaved.
    const char* v = kVersionText;
    addFile(kVersionFile, std::vector<std::uint8_t>(v, v + std::strlen(v)));
}

PakFolder* PakArchive::addFile(const std::string& fullName, const std::vector<std::uint8_t>& data)
{
    checkNewEntryName(fullName);
    // The length field of a record is a signed 32-bit number.
    if (data.size() > std::size_t(INT32_MAX))
        throw plat::FormatError("\"" + fullName + "\" is too large for a PAK archive");
    // A first addFile before open or makeNew makes a root named after the current name.
    if (!root_) {
        root_ = std::make_unique<PakFolder>();
        root_->text = name;
    }
    std::string last;
    // The tree is not searched for the name first, so adding a full name twice gives two entries
    // with that name.
    PakFolder* folder = walkToFolder(fullName, last);
    auto e = std::make_unique<CPakEntry>();
    e->fullName = fullName;
    e->shortName = last;
    e->data = data;
    e->length = std::int32_t(data.size());
    // Offset 0 marks data that lives only in memory until the next save.
    e->offset = 0;
    folder->entries.push_back(std::move(e));
    ++fileCount;
    modified_ = true;
    return folder;
}

bool PakArchive::deleteFile(const CPakEntry* entry, bool protectVersion)
{
    if (!entry || !root_ || (protectVersion && entry->fullName == kVersionFile))
        return false;
    // Depth-first search with an explicit stack, matching by pointer; erasing the unique_ptr
    // destroys the entry, so the caller's pointer is invalid after a true return.
    std::vector<PakFolder*> stack{root_.get()};
    while (!stack.empty()) {
        PakFolder* f = stack.back();
        stack.pop_back();
        for (auto it = f->entries.begin(); it != f->entries.end(); ++it)
            if (it->get() == entry) {
                f->entries.erase(it);
                --fileCount;
                modified_ = true;
                return true;
            }
        for (auto& c : f->children)
            stack.push_back(c.get());
    }
    return false;
}

bool PakArchive::deleteFolder(PakFolder* folder)
{
    if (!folder || !folder->parent || plat::sameText(folder->text, "version"))
        return false;
    // The remembered textures folder is dropped when it lies in the subtree being removed, since
    // the pointer would outlive it.
    if (texturesNode_ && folder->isAncestorOf(texturesNode_))
        texturesNode_ = nullptr;
    // Counted before the erase below, which frees the subtree and its entries.
    fileCount -= folder->entryCountWithDescendants();
    auto& siblings = folder->parent->children;
    for (auto it = siblings.begin(); it != siblings.end(); ++it)
        if (it->get() == folder) {
            siblings.erase(it);
            break;
        }
    modified_ = true;
    return true;
}

const std::vector<std::uint8_t>& PakArchive::loadData(CPakEntry& entry)
{
    // The bytes are kept in the entry; a reader is made for this call alone and closes the file on
    // return.
    if (!entry.data) {
        ArchiveReader reader(path);
        entry.data = reader.read(entry.offset, entry.length, entry.fullName);
    }
    return *entry.data;
}

std::vector<CPakEntry*> PakArchive::entriesInSaveOrder() const
{
    std::vector<CPakEntry*> out;
    // Sub-folders first, then this folder's files: with the root holding v.txt and folder a
    // holding a/x, the order is a/x, then v.txt.
    std::function<void(const PakFolder*)> walk = [&](const PakFolder* f) {
        for (const auto& c : f->children)
            walk(c.get());
        for (const auto& e : f->entries)
            out.push_back(e.get());
    };
    if (root_)
        walk(root_.get());
    return out;
}

CPakEntry* PakArchive::findEntry(const std::string& fullName) const
{
    // The first match in save order, compared exactly, letter case included.
    for (CPakEntry* e : entriesInSaveOrder())
        if (e->fullName == fullName)
            return e;
    return nullptr;
}

void PakArchive::save(const std::filesystem::path& named, const StatusFn& status)
{
    // Through a link the archive it names is replaced, and the link stays.
    const std::filesystem::path target = plat::saveTarget(named);
    const std::string targetText = target.string();
    std::vector<CPakEntry*> entries = entriesInSaveOrder();
    // The directory length is written as a signed 32-bit number, so the record count is bounded
    // first.
    if (entries.size() * kPakRecordSize > std::size_t(INT32_MAX))
        throw plat::FileError("Cannot save " + targetText + ": too many files for a PAK archive");

    // A private temporary file in the target's folder: never an existing file, never the target.
    plat::TempFile temp = plat::createTempBeside(target);
    // The temporary file lies in the target's folder, so the rename below stays on one file
    // system.
    const int fd = temp.fd;
    const std::string tmpPath = temp.path.string();
    std::FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        int err = errno;
        ::close(fd);
        ::unlink(tmpPath.c_str());
        throw plat::FileError("Cannot write " + tmpPath + ": " + plat::systemErrorText(err));
    }
    // Records whether out is already closed, so neither abandon nor the catch block closes it
    // twice.
    bool closed = false;
    // Closes and removes the temporary file, then throws; the FileError passes through the catch
    // block below unchanged.
    auto abandon = [&](const std::string& message) {
        if (!closed)
            std::fclose(out);
        closed = true;
        ::unlink(tmpPath.c_str());
        throw plat::FileError(message);
    };
    auto put = [&](const void* p, std::size_t n) {
        if (n && std::fwrite(p, 1, n, out) != n)
            abandon("Cannot write " + targetText + ": " + plat::systemErrorText(errno));
    };

    std::vector<std::int32_t> newOffsets;
    newOffsets.reserve(entries.size());
    try {
        plat::ByteWriter header;
        header.bytes(signature.data(), 4);
        // The directory offset is written as 0 for now and patched once the data is written and
        // the directory's position is known.
        header.i32le(0);
        header.i32le(std::int32_t(entries.size() * kPakRecordSize));
        put(header.buffer().data(), header.size());
        std::uint64_t pos = 12;
        // Entries not in memory are read from the archive as it was opened, which the temporary
        // file leaves untouched even when the target is that same file.
        ArchiveReader reader(path);
        plat::ByteWriter records;
        for (std::size_t k = 0; k < entries.size(); ++k) {
            CPakEntry* e = entries[k];
            if (status)
                status(formatText("Saving %d%% done : %s", int(100 * k / entries.size()), e->fullName.c_str()));
            std::vector<std::uint8_t> loaded;
            const std::vector<std::uint8_t>* data = e->data ? &*e->data : nullptr;
            if (!data) {
                loaded = reader.read(e->offset, e->length, e->fullName);
                data = &loaded;
            }
            // Offsets are signed 32-bit fields, so no entry may end beyond 2^31 - 1 bytes.
            if (pos + data->size() > std::uint64_t(INT32_MAX))
                abandon("Cannot save " + targetText + ": the archive would exceed 2 GB");
            records.fixedString(e->fullName, kPakNameSize);
            records.i32le(std::int32_t(pos));
            records.i32le(std::int32_t(data->size()));
            // The new offsets are kept aside and applied only after the rename, so a failed save
            // leaves every entry pointing into the old file.
            newOffsets.push_back(std::int32_t(pos));
            put(data->data(), data->size());
            pos += data->size();
        }
        if (pos + records.size() > std::uint64_t(INT32_MAX))
            abandon("Cannot save " + targetText + ": the archive would exceed 2 GB");
        // The directory follows the data at the end of the file.
        put(records.buffer().data(), records.size());
        plat::ByteWriter dirOffset;
        dirOffset.i32le(std::int32_t(pos));
        // Back to byte 4 to overwrite the 0 with the real directory offset.
        if (std::fseek(out, 4, SEEK_SET) != 0)
            abandon("Cannot write " + targetText + ": " + plat::systemErrorText(errno));
        put(dirOffset.buffer().data(), 4);
        // Flushed and synced before the rename, so the target is replaced only by data that
        // reached the disk.
        if (std::fflush(out) != 0 || ::fsync(fileno(out)) != 0)
            abandon("Cannot write " + targetText + ": " + plat::systemErrorText(errno));
        // Marked closed before fclose, because after fclose, failed or not, the stream may not be
        // closed again.
        closed = true;
        if (std::fclose(out) != 0) {
            int err = errno;
            ::unlink(tmpPath.c_str());
            throw plat::FileError("Cannot write " + targetText + ": " + plat::systemErrorText(err));
        }
        // The rename replaces the target in one step, so it holds either the old archive or the
        // whole new one.
        if (::rename(tmpPath.c_str(), targetText.c_str()) != 0) {
            int err = errno;
            ::unlink(tmpPath.c_str());
            throw plat::FileError("Cannot replace " + targetText + ": " + plat::systemErrorText(err));
        }
    } catch (const std::exception& ex) {
        // Whatever stopped the writing, the temporary file goes and the open archive stays.
        if (!closed)
            std::fclose(out);
        ::unlink(tmpPath.c_str());
        // A FileError already carries its message; anything else, such as a FormatError from
        // reading an entry, is wrapped as a FileError.
        if (dynamic_cast<const plat::FileError*>(&ex))
            throw;
        throw plat::FileError("Cannot save " + targetText + ": " + ex.what());
    }

    // The new file is complete: only now do the entries move into it.
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // The data is dropped because the entry now finds its bytes in the saved file.
        entries[k]->data.reset();
        entries[k]->offset = newOffsets[k];
    }
    // The named path, not the resolved target, is kept, so later saves go through the link again.
    path = named.string();
    name = named.filename().string();
    if (root_)
        root_->text = name;
    modified_ = false;
}

// Builds the path upward from selected: with textures/e1u1 selected, e1u1 adds "e1u1/" and the
// textures folder ends the walk, giving "e1u1/"; selecting textures itself gives "". The first
// folder named "textures" in any case that a walk meets is remembered, and from then on only that
// one counts; the root is never taken for it.
std::string PakArchive::textureFolderFor(const PakFolder* selected)
{
    std::string folder;
    for (const PakFolder* item = selected; item; item = item->parent) {
        if (item == texturesNode_)
            return folder;
        if (!item->parent)
            return std::string();  // reached the root: not below textures
        if (!texturesNode_ && plat::sameText(item->text, "textures")) {
            texturesNode_ = item;
            return folder;
        }
        folder = item->text + "/" + folder;
    }
    return std::string();
}

bool isSafeEntryName(const std::string& fullName)
{
    // Refuses an empty name and one beginning with a separator.
    if (fullName.empty() || fullName[0] == '/' || fullName[0] == '\\')
        return false;
    // A drive letter such as "C:x".
    if (fullName.size() >= 2 && fullName[1] == ':' && std::isalpha(static_cast<unsigned char>(fullName[0])))
        return false;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = fullName.find_first_of("/\\", start);
        // Only a part that is exactly ".." is refused: "a/../b" fails, while "a/..b" and "a/b.."
        // pass.
        if (fullName.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return false;
        if (end == std::string::npos)
            return true;
        start = end + 1;
    }
}

void checkNewEntryName(const std::string& fullName)
{
    // A name of exactly 56 characters is accepted.
    if (fullName.size() > kPakNameSize)
        throw plat::FormatError("The archive name \"" + fullName + "\" is longer than 56 characters");
    if (!isSafeEntryName(fullName))
        throw plat::FormatError("The archive name \"" + fullName + "\" points outside the archive: a name may "
                                "not begin with \"/\", \"\\\" or a drive, nor hold a \"..\" part");
}

std::vector<std::string> PakArchive::unsafeNames() const
{
    std::vector<std::string> out;
    // Names read from an archive file are not checked when it is loaded, so this lists any that
    // would leave the extraction folder.
    for (const CPakEntry* e : entriesInSaveOrder())
        if (!isSafeEntryName(e->fullName))
            out.push_back(e->fullName);
    return out;
}

// Each separator or NUL becomes "_", so "a/b" gives "a_b"; an empty result, "." and ".." become
// "unnamed".
std::string safeExtractName(const std::string& shortName)
{
    std::string s;
    for (char c : shortName)
        s += (c == '/' || c == '\\' || c == '\0') ? '_' : c;
    if (s.empty() || s == "." || s == "..")
        s = "unnamed";
    return s;
}

} // namespace pemrose
