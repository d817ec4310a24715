/*
 * Reads WAD2 archives whole into memory and writes them back out in one piece. Load checks the
 * 12-byte header and passes the directory to ReadDirectory. ReadDirectory drops records whose size
 * or position fall outside the file, keeps the first of each id ignoring case, and copies each
 * kept entry's bytes into its own shared stream. Add, Replace and Remove then work only on those
 * in-memory entries. SaveToStream lays the data out again with fresh positions and writes the
 * directory after it.
 */
#include "texture-editor/core/LibWadFileUnit.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/core/strings.h"

namespace dappen {

void TWadEntryInfo::Assign(const TLibFileEntryInfo& source)
{
    // WAD fields are copied only when the source is itself a WAD entry; the id, size and type code
    // are copied from any source.
    if (auto* s = dynamic_cast<const TWadEntryInfo*>(&source)) {
        FilePos = s->FilePos;
        FullSize = s->FullSize;
        WadType = s->WadType;
        Compression = s->Compression;
    }
    TLibFileEntryInfo::Assign(source);
}

void TQuickWadEntryInfo::Assign(const TLibFileEntryInfo& source)
{
    if (auto* s = dynamic_cast<const TQuickWadEntryInfo*>(&source))
        Stream = s->Stream;
    TWadEntryInfo::Assign(source);
}

std::int32_t WadTypeToTypeCode(std::uint8_t wadType)
{
    // Each known type byte maps to one of the four type codes, and TypeCodeToWadType maps it back;
    // anything else becomes 0 in either direction.
    switch (wadType) {
    case 0x40: return etPalette;
    case 0x42: return etFlatPicture;
    case 0x44: return etMipTexture;
    case 0x45: return etConsolePicture;
    default: return 0;
    }
}

std::uint8_t TypeCodeToWadType(std::int32_t typeCode)
{
    switch (typeCode) {
    case etPalette: return 0x40;
    case etFlatPicture: return 0x42;
    case etMipTexture: return 0x44;
    case etConsolePicture: return 0x45;
    default: return 0;
    }
}

TQuickWadFile::~TQuickWadFile()
{
    Clear();
}

void TQuickWadFile::Clear()
{
    // Streams are dropped before the base frees the entries; copies handed out by GetEntryList
    // keep their own share of the bytes.
    for (auto* e : Entries)
        static_cast<TQuickWadEntryInfo*>(e)->Stream.reset();
    TLibInternalDirFile::Clear();
}

void TQuickWadFile::Load(TMemoryStream& stream)
{
    // All archive offsets count from this position, so the archive need not begin at the stream's
    // first byte.
    const std::int64_t start = stream.Position();
    // A file too short for its 12-byte header is no archive either.
    if (stream.Remaining() < 12)
        throw EDappenError("TQuickWadFile.Load error : Stream not wad2 file");
    auto r = stream.Reader("WAD2 header");
    char magic[4];
    r.read(magic, 4);
    if (std::memcmp(magic, "WAD2", 4) != 0)
        throw EDappenError("TQuickWadFile.Load error : Stream not wad2 file");
    std::int32_t count = r.i32le();
    std::int32_t dirOffset = r.i32le();
    stream.SetPosition(static_cast<std::int64_t>(r.pos()));
    // The directory must lie wholly inside the file; nothing is read from outside it.
    const std::int64_t dirStart = start + dirOffset;
    // With start 0 and a 1000-byte stream, an offset of 1200 is refused here. An offset of 1000
    // passes but leaves room only for a count of 0.
    if (dirOffset < 0 || dirStart > stream.Size()) {
        Clear();
        throw EDappenError("TQuickWadFile.Load error : Directory outside file");
    }
    stream.SetPosition(dirStart);
    ReadDirectory(stream, start, count);
}

void TQuickWadFile::ReadDirectory(TMemoryStream& stream, std::int64_t start, std::int32_t count)
{
    try {
        Clear();
        // The count is checked against the file before any room is made for it.
        if (count >= 0 && static_cast<std::int64_t>(count) * 32 > stream.Remaining())
            throw EDappenError("TQuickWadFile.ReadDirectory error : Directory runs past the end of the file");
        // A negative count skips the check above but is refused here by Capacity, and the catch
        // below then clears the archive.
        Entries.Capacity(count);
        int negativeSize = 0, beginOutside = 0, endOutside = 0, duplicate = 0;
        const std::int64_t total = stream.Size();
        auto r = stream.Reader("WAD2 directory");
        std::unordered_set<std::string> seen; // lower-case ids kept so far
        // Each record is 32 bytes: position, stored size, full size, type byte, compression byte,
        // two skipped bytes and a 16-byte id.
        for (std::int32_t i = 0; i < count; ++i) {
            auto e = std::make_unique<TQuickWadEntryInfo>();
            e->FilePos = r.i32le();
            e->Size = r.i32le();
            e->FullSize = r.i32le();
            e->WadType = r.u8();
            e->Compression = r.u8();
            r.skip(2);
            e->Id = r.fixedString(16);
            e->TypeCode = WadTypeToTypeCode(e->WadType);
            // A record counts under the first test it fails. With start 0 and 1000 bytes in all,
            // position 990 with size 20 ends at 1010 and counts as end outside. A record not added
            // is destroyed when e leaves scope.
            if (e->Size < 0)
                ++negativeSize;
            // A negative position points before the archive: as much outside the file as one past its end.
            else if (e->FilePos < 0 || total < start + e->FilePos)
                ++beginOutside;
            else if (total < start + e->FilePos + e->Size)
                ++endOutside;
            else if (!seen.insert(plat::lowerCase(e->Id)).second)
                ++duplicate;
            else
                Entries.Add(std::move(e));
        }
        // Entry data are read only after the whole directory, since each copy moves the stream to
        // that entry's position.
        stream.SetPosition(static_cast<std::int64_t>(r.pos()));
        for (auto* info : Entries) {
            auto* e = static_cast<TQuickWadEntryInfo*>(info);
            auto data = std::make_shared<TMemoryStream>();
            stream.SetPosition(start + e->FilePos);
            data->CopyFrom(stream, e->Size);
            data->SetPosition(0);
            e->Stream = std::move(data);
        }
        // Cleared first, so a load with nothing discarded leaves no warning from an earlier load.
        LastWarning.clear();
        if (negativeSize + beginOutside + endOutside + duplicate > 0) {
            std::string text = std::string("Warning!") + MsgBreak + "Some entries were discarded due to directory errors";
            auto line = [&](int n, const char* label) {
                if (n > 0)
                    text += std::string(MsgBreak) + label + std::to_string(n);
            };
            line(negativeSize, "Negative size          : ");
            line(beginOutside, "Beginning outside file : ");
            line(endOutside, "End outside file       : ");
            line(duplicate, "Duplicate id           : ");
            LastWarning = text;
            if (Prompts)
                Prompts->message("Information", text, plat::PromptIcon::Information);
        }
    } catch (const plat::FormatError&) {
        // Reader format errors become EReadError; any other exception is passed on unchanged. Both
        // leave the archive empty.
        Clear();
        throw EReadError();
    } catch (...) {
        Clear();
        throw;
    }
}

std::unique_ptr<TMyList<TLibFileEntryInfo>> TQuickWadFile::GetEntryList() const
{
    // Built from TQuickWadEntryInfo so the copies keep the WAD fields and share the entry streams,
    // which the base version would leave out.
    auto list = std::make_unique<TMyList<TLibFileEntryInfo>>();
    for (auto* e : Entries) {
        auto copy = std::make_unique<TQuickWadEntryInfo>();
        copy->Assign(*e);
        list->Add(std::move(copy));
    }
    return list;
}

std::unique_ptr<TLibFileEntryInfo> TQuickWadFile::GetEntryInfoAt(int index) const
{
    if (index < 0 || index >= Entries.Count())
        return nullptr;
    auto copy = std::make_unique<TQuickWadEntryInfo>();
    copy->Assign(*Entries[index]);
    return copy;
}

TMemoryStream* TQuickWadFile::GetEntryStreamAt(int index)
{
    if (index < 0 || index >= Entries.Count())
        return nullptr;
    // The archive keeps the stream; it is rewound so every caller starts reading at byte 0.
    TMemoryStream* s = Entry(index)->Stream.get();
    if (s)
        s->SetPosition(0);
    return s;
}

namespace {
void FillNewEntry(TQuickWadEntryInfo& e, const std::string& id, std::int32_t typeCode,
                  std::unique_ptr<TMemoryStream> stream)
{
    // No stream gives an empty entry of size 0. A stream above INT32_MAX bytes is refused before
    // any field of e is written.
    if (!stream)
        stream = std::make_unique<TMemoryStream>();
    if (stream->Size() > INT32_MAX)
        throw EDappenError("TQuickWadFile error : Entry too large");
    e.Size = static_cast<std::int32_t>(stream->Size());
    e.Id = id;
    e.TypeCode = typeCode;
    e.WadType = TypeCodeToWadType(typeCode);
    // The position stays 0 until SaveToStream lays the archive out.
    e.FilePos = 0;
    e.FullSize = e.Size;
    e.Compression = 0;
    e.Stream = std::shared_ptr<TMemoryStream>(std::move(stream));
}
} // namespace

void TQuickWadFile::Add(std::string& id, std::int32_t typeCode, std::unique_ptr<TMemoryStream> stream)
{
    // id is normalized in place, so the caller sees the stored form; the duplicate test ignores
    // case.
    NormalizeId(id);
    if (EntryExists(id))
        throw EDappenError("TQuickWadFile.Add error : File already contains an entry with id : " + id);
    auto e = std::make_unique<TQuickWadEntryInfo>();
    FillNewEntry(*e, id, typeCode, std::move(stream));
    Entries.Add(std::move(e));
}

void TQuickWadFile::Replace(const std::string& id, std::int32_t typeCode, std::unique_ptr<TMemoryStream> stream)
{
    if (!EntryExists(id))
        throw EDappenError("TQuickWadFile.Replace error : File does not contains an entry with id : " + id);
    // The first entry matching without regard to case is replaced, so replacing "wall" over a
    // stored "WALL" leaves it as "wall".
    const int i = IndexOf(id);
    ReplaceAt(i, typeCode, std::move(stream));
    // Replaced by id, the entry takes the id as given.
    Entry(i)->Id = id;
}

void TQuickWadFile::ReplaceAt(int index, std::int32_t typeCode, std::unique_ptr<TMemoryStream> stream)
{
    if (index < 0 || index >= Entries.Count())
        throw EDappenError("TQuickWadFile.Replace error : File does not contains an entry number " +
                           std::to_string(index));
    auto* e = Entry(index);
    // Built aside first so that a failure leaves the entry as it was; the entry keeps its id.
    TQuickWadEntryInfo fresh;
    FillNewEntry(fresh, e->Id, typeCode, std::move(stream));
    // The old stream is let go, and Assign hands e the fresh entry's stream; its only other
    // holder, fresh, is destroyed on return.
    e->Stream.reset();
    e->Assign(fresh);
}

void TQuickWadFile::Remove(const std::string& id)
{
    if (!EntryExists(id))
        throw EDappenError("TQuickWadFile.Remove error : File does not contains an entry with id : " + id);
    int i = IndexOf(id);
    // Only the first matching entry goes; Extract takes it out without freeing it, so it is
    // deleted here.
    auto* e = static_cast<TQuickWadEntryInfo*>(Entries.Extract(i));
    e->Stream.reset();
    delete e;
}

void TQuickWadFile::LoadFromStream(TMemoryStream& stream)
{
    try {
        // Load can fail on the header before any Clear runs, so the archive is emptied here for
        // every failure.
        Load(stream);
    } catch (...) {
        Clear(); // a failed load leaves the archive empty
        throw;
    }
}

void TQuickWadFile::SaveToStream(TMemoryStream& stream)
{
    // Laid out in memory, written to the stream in one piece.
    plat::ByteWriter w;
    // The reserve is the header plus, for each entry, its data rounded up to 4 bytes and its
    // 32-byte record; a 5-byte entry takes 8 + 32 = 40.
    std::size_t total = 12;
    for (auto* info : Entries)
        total += (static_cast<std::size_t>(std::max(info->Size, 0)) + 3) / 4 * 4 + 32;
    w.buffer().reserve(total);
    w.bytes("WAD2", 4);
    w.i32le(Entries.Count());
    w.i32le(0); // directory offset, patched below
    for (auto* info : Entries) {
        auto* e = static_cast<TQuickWadEntryInfo*>(info);
        if (w.size() > INT32_MAX)
            throw EDappenError("TQuickWadFile.SaveToStream error : Archive too large");
        // Each entry's FilePos is rewritten here to where its bytes now start.
        e->FilePos = static_cast<std::int32_t>(w.size());
        const Bytes empty;
        const Bytes& data = e->Stream ? e->Stream->Data() : empty;
        // If an entry's stored size exceeds its stream's bytes, the save stops with EReadError
        // before the target stream is touched.
        if (e->Size < 0 || static_cast<std::size_t>(e->Size) > data.size())
            throw EReadError();
        w.bytes(data.data(), static_cast<std::size_t>(e->Size));
        // Data are padded to a multiple of 4, and each pad byte holds its own place in the 4-byte
        // group. A 5-byte entry at offset 12 ends at 17 and gets bytes 1, 2 and 3.
        std::size_t r = w.size() % 4;
        if (r != 0)
            for (std::size_t v = r; v < 4; ++v)
                w.u8(static_cast<std::uint8_t>(v));
    }
    if (w.size() > INT32_MAX)
        throw EDappenError("TQuickWadFile.SaveToStream error : Archive too large");
    // The directory follows the last padded entry; its offset goes into header byte 8 at the end.
    const auto dirOffset = static_cast<std::uint32_t>(w.size());
    for (auto* info : Entries) {
        auto* e = static_cast<TQuickWadEntryInfo*>(info);
        // Ids longer than 16 bytes are cut in the entries themselves, not only in the output.
        if (e->Id.size() > 16)
            e->Id.resize(16);
        w.i32le(e->FilePos);
        w.i32le(e->Size);
        w.i32le(e->FullSize);
        w.u8(e->WadType);
        w.u8(e->Compression);
        w.u8(0xFF);
        w.u8(0xFF);
        w.fixedString(e->Id, 16);
    }
    w.patchU32le(8, dirOffset);
    // Nothing reaches the target stream until the whole archive is built, so a throw above leaves
    // it unchanged.
    stream.Write(w.buffer());
}

TLibFileCapabilities TQuickWadFile::Capabilities() const
{
    // Without lcWriteFile and lcExportEntry, WriteFile and ExportEntry fall through to the base,
    // which throws EAbstractError.
    return {lcSaveToFile, lcDirectory, lcEntryStream, lcRemove, lcAdd, lcReplace, lcRename};
}

} // namespace dappen
