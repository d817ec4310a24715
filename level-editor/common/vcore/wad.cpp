/*
 * Reads and extends WAD2 texture archives and builds the single archive a map export refers to.
 * ReadWadDirectory checks the 12-byte header and the 32-byte records, and ReadMipHeader checks one
 * mip texture against its entry. TQWadFile::load turns the records of types 'B' and 'D' into
 * directory entries, with a parallel list of lower-case names for lookup. SaveEntries rewrites the
 * whole file with copied entries appended and a new directory, then reloads from the written
 * bytes. PrepareWad uses the only source archive as it is, or else fills a work archive with the
 * used and special textures taken from the list's sources.
 */
#include "level-editor/common/vcore/wad.h"

#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/textures.h"

#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <limits>
#include <memory>
#include <set>

namespace vantor {

namespace {

// Only these two types are checked and listed by load; records of other types stay in the
// directory so that a rewrite keeps their raw bytes.
bool keptType(std::uint8_t t) { return t == 'B' || t == 'D'; }

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// An archive with no entries whose directory offset, 12, points at its own end, where the empty
// directory lies.
std::vector<std::uint8_t> emptyArchive()
{
    plat::ByteWriter w;
    w.bytes("WAD2", 4);
    w.i32le(0);
    w.i32le(12);
    return w.take();
}

} // namespace

TWadDirectory ReadWadDirectory(const std::vector<std::uint8_t>& data, const std::string& fileName,
                               std::vector<std::string>* entryErrors)
{
    // The magic is tested before the length, so a short file that is not WAD2 gets the "not a
    // valid WAD file" message.
    if (data.size() < 4 || std::memcmp(data.data(), "WAD2", 4) != 0)
        throw Exception(fileName + ": not a valid WAD file");
    if (data.size() < 12)
        throw Exception(fileName + ": the WAD2 header is incomplete (the file has " + std::to_string(data.size()) +
                        " bytes)");
    plat::ByteReader r(data, fileName);
    r.seek(4);
    TWadDirectory dir;
    dir.count = r.i32le();
    dir.directoryOffset = r.i32le();
    if (dir.count < 0)
        throw Exception(fileName + ": the WAD2 header gives a negative number of entries");
    // Computed in 64 bits, since a count near INT32_MAX times 32 does not fit in 32.
    std::uint64_t dirBytes = static_cast<std::uint64_t>(dir.count) * 32;
    if (dir.directoryOffset < 0 || !r.contains(static_cast<std::uint64_t>(dir.directoryOffset), dirBytes))
        throw Exception(fileName + ": the directory of " + std::to_string(dir.count) + " entries at offset " +
                        std::to_string(dir.directoryOffset) + " lies outside the file (" +
                        std::to_string(data.size()) + " bytes)");
    r.seek(static_cast<std::size_t>(dir.directoryOffset));
    dir.records.reserve(static_cast<std::size_t>(dir.count));
    for (std::int32_t i = 0; i < dir.count; ++i) {
        TWadRecord rec;
        // The raw 32 bytes are kept so SaveEntries can write the record back byte for byte.
        std::memcpy(rec.raw.data(), data.data() + r.pos(), 32);
        rec.offset = r.i32le();
        rec.sizeInFile = r.i32le();
        rec.sizeInMemory = r.i32le();
        rec.type = r.u8();
        rec.compression = r.u8();
        r.skip(2);
        rec.name = r.fixedString(16);
        if (keptType(rec.type)) {
            std::string what = fileName + ": entry " + std::to_string(i) + " " + inQuotes(rec.name);
            std::string wrong;
            // A mip texture needs its 16-byte name, width, height and four offsets (16 + 4 + 4 +
            // 16 = 40); a picture needs width and height (8).
            const std::int32_t need = rec.type == 'D' ? 40 : 8;
            // Negative values are rejected before the casts, which would otherwise turn them into
            // huge unsigned numbers.
            if (rec.offset < 0 || rec.sizeInFile < 0 ||
                !r.contains(static_cast<std::uint64_t>(rec.offset), static_cast<std::uint64_t>(rec.sizeInFile)))
                wrong = what + " lies outside the file (offset " + std::to_string(rec.offset) + ", " +
                        std::to_string(rec.sizeInFile) + " bytes)";
            else if (rec.sizeInFile < need)
                wrong = what + " is too small for a " + std::string(rec.type == 'D' ? "mip texture" : "picture") +
                        " (" + std::to_string(rec.sizeInFile) + " bytes)";
            // With an error list, a bad record is noted and dropped, so records may hold fewer
            // than count entries; without one, the first bad record aborts the whole read.
            if (!wrong.empty()) {
                if (!entryErrors)
                    throw Exception(wrong);
                entryErrors->push_back(wrong);
                continue;
            }
        }
        dir.records.push_back(std::move(rec));
    }
    return dir;
}

TMipHeader ReadMipHeader(const std::vector<std::uint8_t>& data, const TWadRecord& record, const std::string& fileName)
{
    plat::ByteReader r(data, fileName);
    // The 40-byte header lies inside the data for any 'D' record ReadWadDirectory kept.
    r.seek(static_cast<std::size_t>(record.offset));
    TMipHeader h;
    h.name = r.fixedString(16);
    h.width = r.u32le();
    h.height = r.u32le();
    for (std::uint32_t& o : h.offsets)
        o = r.u32le();
    std::string what = fileName + ": texture " + inQuotes(record.name);
    if (h.width == 0 || h.height == 0)
        throw Exception(what + " has no pixels (" + std::to_string(h.width) + " x " + std::to_string(h.height) + ")");
    // The product is taken in 64 bits: 65536 x 65536 would overflow 32 bits.
    std::uint64_t pixels = std::uint64_t(h.width) * h.height;
    std::uint64_t size = static_cast<std::uint64_t>(record.sizeInFile);
    // Only the full-size picture is tested, relative to the entry's start; e.g. with offsets[0] =
    // 40, a 64 x 64 picture needs sizeInFile >= 4136. The second test subtracts so that it cannot
    // overflow.
    if (h.offsets[0] > size || pixels > size - h.offsets[0])
        throw Exception(what + ": its picture of " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                        " pixels lies outside its entry");
    return h;
}

void TWadDirObject::Assign(const TWadDirObject& other)
{
    offset = other.offset;
    sizeInFile = other.sizeInFile;
    sizeInMemory = other.sizeInMemory;
    type = other.type;
    compression = other.compression;
    name = other.name;
}

TQWadFile::TQWadFile(std::string fileName, bool createIfMissing) : fileName_(std::move(fileName))
{
    std::error_code ec;
    // A path whose existence cannot be checked counts as missing.
    if (!std::filesystem::exists(fileName_, ec)) {
        if (!createIfMissing)
            throw Exception(fileName_ + " not found");
        // The new empty archive is written to disk before it is loaded, so the object and the file
        // agree from the start.
        std::vector<std::uint8_t> empty = emptyArchive();
        plat::writeFileAtomic(fileName_, empty);
        load(empty);
        return;
    }
    load(plat::readFile(fileName_));
}

std::unique_ptr<TQWadFile> TQWadFile::OpenSource(const std::string& fileName)
{
    std::unique_ptr<TQWadFile> wad(new TQWadFile);
    wad->fileName_ = fileName;
    // A source archive collects damaged records instead of throwing, and load also drops its mip
    // textures whose header fails, so only readable entries are listed.
    wad->source_ = true;
    wad->load(plat::readFile(fileName));
    return wad;
}

void TQWadFile::load(const std::vector<std::uint8_t>& data)
{
    // The texture list has told the user about damaged entries already.
    std::vector<std::string> damaged;
    // For a work archive any damaged kept record throws here, and the members stay as they were
    // because they are only replaced at the end.
    TWadDirectory dir = ReadWadDirectory(data, fileName_, source_ ? &damaged : nullptr);
    TMyList<TWadDirObject> entries;
    std::vector<std::string> names;
    for (const TWadRecord& rec : dir.records) {
        if (!keptType(rec.type))
            continue;
        // A mip header that fails is passed over without a message.
        if (source_ && rec.type == 'D') {
            try {
                ReadMipHeader(data, rec, fileName_);
            } catch (const std::exception&) {
                continue;
            }
        }
        auto* e = new TWadDirObject;
        entries.Add(e);
        e->offset = rec.offset;
        e->sizeInFile = rec.sizeInFile;
        e->sizeInMemory = rec.sizeInMemory;
        e->type = static_cast<char>(rec.type);
        e->compression = rec.compression;
        e->name = rec.name;
        // Width and height follow the 16-byte name in a mip texture and open a 'B' picture.
        plat::ByteReader r(data, fileName_);
        r.seek(static_cast<std::size_t>(rec.offset));
        if (rec.type == 'D')
            r.skip(16);
        e->width = r.i32le();
        e->height = r.i32le();
        // names shares its indexes with directory_, so the position IndexOf returns is also a
        // GetEntry index.
        names.push_back(AnsiLowerCase(rec.name));
    }
    // Only now, when the whole directory has been read, does this archive take it.
    directory_.Clear();
    // Each entry is taken off the local list before it is added to directory_, leaving the local
    // list empty.
    while (entries.Count() > 0) {
        TWadDirObject* e = entries.First();
        entries.Delete(0);
        directory_.Add(e);
    }
    names_ = std::move(names);
    // entryCount_ is the header's count, which can exceed the entries listed (other types, dropped
    // records).
    entryCount_ = dir.count;
    directoryOffset_ = dir.directoryOffset;
}

bool TQWadFile::Contains(const std::string& name) const { return IndexOf(name) >= 0; }

int TQWadFile::IndexOf(const std::string& name) const
{
    // Linear search over the lower-case names; when a name occurs twice, the first one wins.
    std::string lower = AnsiLowerCase(name);
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == lower)
            return static_cast<int>(i);
    return -1;
}

const TWadDirObject* TQWadFile::GetEntry(int index) const
{
    if (index < 0 || index >= directory_.Count())
        return nullptr;
    return directory_.Get(index);
}

bool TQWadFile::ReadEntry(int index, std::vector<std::uint8_t>& dest) const
{
    const TWadDirObject* e = GetEntry(index);
    if (!e)
        return false;
    // Opened anew through the shared open: the file may have been swapped for a pipe meanwhile.
    const int fd = plat::openRegularFile(fileName_);
    // Closes the descriptor on every way out, including the throws below.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw plat::FileError("Cannot read file \"" + fileName_ + "\": " + plat::systemErrorText(errno));
    std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);
    std::uint64_t off = static_cast<std::uint64_t>(e->offset), size = static_cast<std::uint64_t>(e->sizeInFile);
    // The entry is checked against the file's present size, which may differ from the size at load
    // time.
    if (e->offset < 0 || e->sizeInFile < 0 || off > fileSize || size > fileSize - off)
        throw Exception(fileName_ + ": entry " + inQuotes(e->name) + " lies outside the file (it has changed since it was opened)");
    std::vector<std::uint8_t> buf(static_cast<std::size_t>(size));
    // pread may return less than asked: the loop resumes at the reached offset, retries on EINTR,
    // and treats 0 as a file that has shrunk.
    for (std::uint64_t done = 0; done < size;) {
        const ssize_t n = ::pread(fd, buf.data() + done, static_cast<std::size_t>(size - done),
                                  static_cast<off_t>(off + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw plat::FileError("Cannot read file \"" + fileName_ + "\"" +
                                  (n < 0 ? ": " + plat::systemErrorText(errno) : std::string(": it is shorter than before")));
        done += static_cast<std::uint64_t>(n);
    }
    dest = std::move(buf);
    return true;
}

void TQWadFile::SaveToFile(const TQWadFile& source, const std::string& name)
{
    SaveEntries({Append{&source, name}});
}

void TQWadFile::SaveEntries(const std::vector<Append>& entries)
{
    // Read what the file holds now, so every record in it is kept.
    std::vector<std::uint8_t> old = plat::readFile(fileName_);
    // Without an error list this throws on any damaged kept record, so a damaged archive is never
    // rewritten.
    TWadDirectory dir = ReadWadDirectory(old, fileName_);
    std::uint64_t dirEnd = static_cast<std::uint64_t>(dir.directoryOffset) + std::uint64_t(dir.count) * 32;
    // The new data goes over the old directory when it is the last thing in the file;
    // otherwise behind everything.
    std::size_t keep = (dirEnd == old.size() && dir.directoryOffset >= 12) ? static_cast<std::size_t>(dir.directoryOffset)
                                                                           : old.size();
    plat::ByteWriter w;
    w.bytes(old.data(), keep);
    // The old records are copied raw, so entries of every type survive the rewrite.
    std::vector<std::array<std::uint8_t, 32>> records;
    for (const TWadRecord& rec : dir.records)
        records.push_back(rec.raw);

    std::set<std::string> added;
    for (const Append& a : entries) {
        std::string lower = AnsiLowerCase(a.name);
        // Skipped: a null source, a name this archive already held when this save began, and a
        // name already added in this call.
        if (!a.source || Contains(a.name) || added.count(lower))
            continue;
        int idx = a.source->IndexOf(a.name);
        if (idx < 0)
            continue;
        std::vector<std::uint8_t> data;
        a.source->ReadEntry(idx, data);
        const TWadDirObject* e = a.source->GetEntry(idx);
        // Offsets and sizes are stored as signed 32-bit values, so the data and the whole
        // directory must stay below INT32_MAX bytes.
        if (w.size() + data.size() + (records.size() + 1) * 32 > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw Exception(fileName_ + ": the archive cannot grow beyond 2 GB");
        plat::ByteWriter rec;
        // The data is written right after this record is built, so its offset is the output size
        // at this moment.
        rec.i32le(static_cast<std::int32_t>(w.size()));
        rec.i32le(e->sizeInFile);
        rec.i32le(e->sizeInMemory);
        rec.u8(static_cast<std::uint8_t>(e->type));
        rec.u8(e->compression);
        rec.u16le(0);
        rec.fixedString(e->name, 16);
        std::array<std::uint8_t, 32> raw{};
        std::memcpy(raw.data(), rec.buffer().data(), 32);
        records.push_back(raw);
        w.bytes(data);
        added.insert(lower);
    }
    // With nothing added, the file is not rewritten at all.
    if (added.empty())
        return;
    std::size_t newDirOffset = w.size();
    for (const auto& raw : records)
        w.bytes(raw.data(), raw.size());
    // The header's count and directory offset are patched into bytes 4 and 8 once the data and
    // directory are in place.
    w.patchU32le(4, static_cast<std::uint32_t>(records.size()));
    w.patchU32le(8, static_cast<std::uint32_t>(newDirOffset));
    std::vector<std::uint8_t> out = w.take();
    // Written atomically, then reloaded from the same bytes, so the directory matches the file on
    // disk.
    plat::writeFileAtomic(fileName_, out);
    load(out);
}

namespace {

// Shows a status text for the whole of PrepareWad and clears it on every way out, exceptions
// included.
class StatusGuard {
public:
    explicit StatusGuard(TStatusSink* s) : s_(s)
    {
        if (s_)
            s_->SetStatusText("Preparing WAD...");
    }
    ~StatusGuard()
    {
        if (s_)
            s_->SetStatusText("");
    }

private:
    TStatusSink* s_;
};

} // namespace

std::string PrepareWad(const TTextureList& textures, bool walFormat, const std::vector<std::string>& usedTextures,
                       const std::filesystem::path& workFolder, TStatusSink* status)
{
    // WAL games and games without a WAD source get an empty name; a single source is used as it
    // is, with no work copy.
    if (walFormat || textures.SourceCount() == 0)
        return {};
    if (textures.SourceCount() == 1)
        return ShortFilePath(textures.SourceName(0));

    StatusGuard guard(status);
    std::string workName = (workFolder / TQWadFile::WorkArchiveName).string();
    // The work archive is created when missing and otherwise extended, and textures it already
    // holds are not copied again.
    TQWadFile work(workName, true);
    std::vector<std::unique_ptr<TQWadFile>> sources;
    for (int i = 0; i < textures.SourceCount(); ++i) {
        std::error_code ec;
        // A WAD file gone since the list was read is passed over, like one that lacks a texture.
        if (!std::filesystem::exists(textures.SourceName(i), ec))
            continue;
        // So is one the list could not read (its message was shown when the game was loaded):
        // the export goes on with the textures that did load.
        try {
            sources.push_back(TQWadFile::OpenSource(textures.SourceName(i)));
        } catch (const std::exception&) {
        }
    }

    // Special textures join the used ones. Empty names and repeats that differ only in case are
    // dropped, and the first source, in list order, that holds a name supplies it.
    std::vector<std::string> names = usedTextures;
    textures.AddSpecialTextures(names);
    std::set<std::string> seen;
    std::vector<TQWadFile::Append> appends;
    for (const std::string& n : names) {
        std::string lower = AnsiLowerCase(n);
        if (lower.empty() || !seen.insert(lower).second || work.Contains(lower))
            continue;
        for (const auto& src : sources)
            if (src->Contains(lower)) {
                appends.push_back({src.get(), lower});
                break;
            }
    }
    // All new textures go in with one rewrite.
    work.SaveEntries(appends);
    return ShortFilePath(workName);
}

// The work archive sits in the writable program directory; the shorter PrepareWad passes that
// folder on.
std::filesystem::path WorkWadPath() { return plat::writableProgramDir() / TQWadFile::WorkArchiveName; }

std::string PrepareWad(const TTextureList& textures, bool walFormat, const std::vector<std::string>& usedTextures,
                       TStatusSink* status)
{
    return PrepareWad(textures, walFormat, usedTextures, WorkWadPath().parent_path(), status);
}

} // namespace vantor
