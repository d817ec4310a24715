/*
 * Reads a compiled level into its fifteen lumps, each copied into its own memory stream. It then
 * turns the texture lump's directory into one entry per slot, each texture holding its own copy of
 * its bytes. Saving writes the lumps back in order with fresh offsets and rebuilds the texture
 * lump from the entries, so a replaced texture can change that lump's length and shift every later
 * lump. Any failed read clears the object and rewinds the input before the error propagates.
 */
#include "texture-editor/core/LibBspFileUnit.h"

#include <algorithm>
#include <vector>

namespace dappen {

namespace {
const char* const LoadError = "TQuickBspFile.LoadFromStream error : ";

// A texture lump of one or more slots, all of them -1.
bool OnlyMissingSlots(const TMemoryStream& lump)
{
    plat::ByteReader r(lump.Data());
    if (r.remaining() < 4)
        return false;
    const std::int32_t n = r.i32le();
    if (n < 1 || 4 * static_cast<std::int64_t>(n) > static_cast<std::int64_t>(r.remaining()))
        return false;
    for (std::int32_t i = 0; i < n; ++i)
        if (r.i32le() != -1)
            return false;
    return true;
}
} // namespace

void TBspMipEntryInfo::Assign(const TLibFileEntryInfo& source)
{
    // Copies the shared pointer, so both entries then refer to the same stream object.
    if (auto* s = dynamic_cast<const TBspMipEntryInfo*>(&source))
        Stream = s->Stream;
    TLibFileEntryInfo::Assign(source);
}

TQuickBspFile::~TQuickBspFile()
{
    Clear();
}

void TQuickBspFile::Clear()
{
    // The cast relies on every entry being a TBspMipEntryInfo, which LoadFromStream ensures.
    for (auto* e : Entries)
        static_cast<TBspMipEntryInfo*>(e)->Stream.reset();
    TLibInternalDirFile::Clear();
    Lumps.FreeItems();
}

TMemoryStream* TQuickBspFile::GetEntryStreamAt(int index)
{
    // Yields nullptr for an index out of range or an entry without a stream; otherwise the stream
    // is rewound so each caller reads from its start.
    if (index < 0 || index >= Entries.Count())
        return nullptr;
    TMemoryStream* s = Entry(index)->Stream.get();
    if (s)
        s->SetPosition(0);
    return s;
}

void TQuickBspFile::LoadFromStream(TMemoryStream& stream)
{
    Clear();
    // Lump offsets are relative to where the level begins, which need not be the start of the
    // stream.
    const std::int64_t start = stream.Position();
    // Tracks the end of the furthest lump, so that after a load the input sits just past the
    // level's data.
    std::int64_t furthest = start;
    try {
        if (stream.Remaining() < BspHeaderSize)
            throw EDappenError(std::string(LoadError) + "File too short for a bsp header");
        auto r = stream.Reader("bsp header");
        TBspHeader h;
        h.Version = r.i32le();
        for (auto& l : h.Lumps) {
            l.Offset = r.i32le();
            l.Length = r.i32le();
        }
        if (h.Version != BspVersion)
            throw EDappenError(std::string(LoadError) + "Wrong bsp version, expected version " +
                               std::to_string(BspVersion) + " found " + std::to_string(h.Version));
        for (int i = 0; i < 15; ++i) {
            const TBspLump& l = h.Lumps[i];
            auto lump = std::make_unique<TMemoryStream>();
            // An empty lump gets an empty stream and its offset is neither checked nor used.
            if (l.Length != 0) {
                const std::int64_t from = start + l.Offset;
                // from + Length is summed in 64 bits, so huge offsets cannot wrap past the size
                // check.
                if (l.Offset < 0 || l.Length < 0 || from + l.Length > stream.Size())
                    throw EDappenError(std::string(LoadError) + "Lump " + std::to_string(i) + " lies outside the file");
                stream.SetPosition(from);
                lump->CopyFrom(stream, l.Length);
                lump->SetPosition(0);
                furthest = std::max(furthest, stream.Position());
            }
            // On success Lumps holds exactly 15 streams, which is what SaveToStream checks for.
            Lumps.Add(std::move(lump));
        }
        Header = h;

        TMemoryStream& tex = *Lumps[BspTextureLump];
        const std::int64_t lumpSize = tex.Size();
        // Below 40 bytes no texture fits. A level whose texture slots are all missing is still a
        // level, though: it opens, and its slots can take textures.
        if (lumpSize < 40 && !OnlyMissingSlots(tex))
            throw EDappenError(std::string(LoadError) + "BSP file does not contain texture info");
        auto t = tex.Reader("texture lump");
        const std::int32_t n = t.i32le();
        if (n > BspMaxTextures)
            throw EDappenError(std::string(LoadError) + "NumberOfTextures > 1024 - unable to handle.");
        if (n < 0 || 4 + 4 * static_cast<std::int64_t>(n) > lumpSize)
            throw EDappenError(std::string(LoadError) + "Texture directory does not fit in the texture lump");
        std::vector<std::int64_t> offsets(static_cast<std::size_t>(n));
        for (auto& o : offsets) {
            o = t.i32le();
            // A -1 slot is mapped to offset 0, which the loop below treats as missing, since
            // offset 0 would point at the count field itself.
            if (o == -1)
                o = 0;
            // An offset equal to the lump size is accepted but leaves no bytes, so that slot also
            // becomes a missing entry.
            if (o < 0 || o > lumpSize)
                throw EDappenError(std::string(LoadError) + "Texture offset outside the texture lump");
        }
        for (std::int32_t i = 0; i < n; ++i) {
            auto e = std::make_unique<TBspMipEntryInfo>();
            e->Stream = std::make_shared<TMemoryStream>();
            const std::int64_t o = offsets[static_cast<std::size_t>(i)];
            // A texture ends where the next one in the lump begins, whatever the slot order,
            // so missing slots and unsorted tables do not cut it short.
            std::int64_t end = lumpSize;
            // For example, with offsets {200, 40, 0} in a 300-byte lump, slot 1 runs from 40 to
            // 200 and slot 0 from 200 to 300. Zero offsets are never above a real one, so they
            // never end a texture.
            for (std::int64_t other : offsets)
                if (other > o && other < end)
                    end = other;
            if (o != 0 && end > o) {
                tex.SetPosition(o);
                e->Stream->CopyFrom(tex, end - o);
                e->Stream->SetPosition(0);
                e->Size = static_cast<std::int32_t>(end - o);
                auto nr = e->Stream->Reader("texture");
                // The id is read from the texture's 16-byte name field, or from fewer bytes when
                // the texture is shorter.
                e->Id = nr.fixedString(std::min<std::size_t>(16, static_cast<std::size_t>(e->Size)));
                e->TypeCode = etMipTexture;
            } else {
                // A missing slot, or one whose texture has no bytes at all.
                e->Size = 0;
                // A missing slot still becomes an entry, so entry indexes keep matching directory
                // slots and saving writes -1 back for it.
                e->Id = "dummy_entry";
                e->TypeCode = 0;
            }
            Entries.Add(std::move(e));
        }
        tex.SetPosition(0);
        stream.SetPosition(furthest);
    } catch (const plat::FormatError&) {
        Clear();
        stream.SetPosition(start);
        throw EReadError();
    } catch (...) {
        Clear();
        stream.SetPosition(start);
        throw;
    }
}

void TQuickBspFile::SaveToStream(TMemoryStream& stream)
{
    if (Lumps.Count() != 15)
        throw EDappenError("TQuickBspFile.SaveToStream error : No level loaded");
    plat::ByteWriter w;
    // The header space is reserved as zeros and filled in at the end, because the lump offsets are
    // known only after every lump is written.
    w.zeros(BspHeaderSize);
    TBspHeader h = Header;
    auto checkedPos = [&]() {
        // Header offsets and lengths are 32-bit, so a buffer past INT32_MAX cannot be described.
        if (w.size() > INT32_MAX)
            throw EDappenError("TQuickBspFile.SaveToStream error : Level too large");
        return static_cast<std::int32_t>(w.size());
    };
    for (int i = 0; i < 15; ++i) {
        const std::int32_t at = checkedPos();
        h.Lumps[i].Offset = at;
        if (i != BspTextureLump) {
            w.bytes(Lumps[i]->Data());
        } else {
            const int n = Entries.Count();
            w.i32le(n);
            // Texture data starts after the count and n offsets. For example, three entries of 100
            // bytes, missing and 50 bytes give a 16-byte directory with offsets 16, -1 and 116.
            std::int64_t running = 4 + 4 * static_cast<std::int64_t>(n);
            for (int k = 0; k < n; ++k) {
                auto* e = Entry(k);
                if (e->TypeCode == etMipTexture) {
                    if (running > INT32_MAX)
                        throw EDappenError("TQuickBspFile.SaveToStream error : Level too large");
                    w.i32le(static_cast<std::int32_t>(running));
                    // A mip entry without a stream still gets an offset but adds no bytes.
                    running += e->Stream ? e->Stream->Size() : 0;
                } else {
                    w.i32le(-1);
                }
            }
            // Written in the same entry order as the first pass, so each texture's bytes land at
            // the offset recorded for it.
            for (int k = 0; k < n; ++k) {
                auto* e = Entry(k);
                if (e->TypeCode == etMipTexture && e->Stream)
                    w.bytes(e->Stream->Data());
            }
        }
        h.Lumps[i].Length = checkedPos() - at;
    }
    plat::ByteWriter hw;
    hw.i32le(h.Version);
    for (const auto& l : h.Lumps) {
        hw.i32le(l.Offset);
        hw.i32le(l.Length);
    }
    // Overwrites the reserved zeros at the front with the real header.
    std::copy(hw.buffer().begin(), hw.buffer().end(), w.buffer().begin());
    stream.Write(w.buffer());
    // Header is updated only after the write, so it matches what was written.
    Header = h;
}

void TQuickBspFile::Replace(const std::string& id, std::int32_t typeCode, std::unique_ptr<TMemoryStream> stream)
{
    if (!EntryExists(id))
        throw EDappenError("TQucikBspFile.Replace error : File does not contains an entry with id : " + id);
    const int i = IndexOf(id);
    ReplaceAt(i, typeCode, std::move(stream));
    // Replaced by id, the entry takes the id as given.
    Entry(i)->Id = id;
}

void TQuickBspFile::ReplaceAt(int index, std::int32_t typeCode, std::unique_ptr<TMemoryStream> stream)
{
    if (index < 0 || index >= Entries.Count())
        throw EDappenError("TQucikBspFile.Replace error : File does not contains an entry number " +
                           std::to_string(index));
    // Any slot, a missing one included, becomes a mip texture once replaced. A null stream is
    // stored as an empty texture.
    if (typeCode != etMipTexture)
        throw EDappenError("TQucikBspFile.Replace error : Can only replace with entries of type MipMap");
    if (!stream)
        stream = std::make_unique<TMemoryStream>();
    // The entry's Size field is 32-bit, so a larger stream cannot be recorded.
    if (stream->Size() > INT32_MAX)
        throw EDappenError("TQucikBspFile.Replace error : Entry too large");
    auto* e = Entry(index);
    // The level names its textures by the name inside the data, and the engine treats some
    // names apart ("*water", "sky", "+0button"): a texture put in place of one keeps that one's
    // 16-byte name field as it was. An empty slot has no name to keep.
    constexpr std::size_t kNameField = 16;
    // Copies the name only when both the old and the new data hold at least 16 bytes. For example,
    // a texture put in place of "*water0" is saved under "*water0".
    if (e->TypeCode == etMipTexture && e->Stream && e->Stream->Data().size() >= kNameField &&
        stream->Data().size() >= kNameField)
        std::copy_n(e->Stream->Data().begin(), kNameField, stream->Data().begin());
    // The entry now owns the new stream; the old one is released unless another entry still shares
    // it.
    e->Stream = std::shared_ptr<TMemoryStream>(std::move(stream));
    e->Size = static_cast<std::int32_t>(e->Stream->Size());
    e->TypeCode = typeCode;
}

TLibFileCapabilities TQuickBspFile::Capabilities() const
{
    return {lcSaveToFile, lcDirectory, lcEntryStream, lcReplace};
}

} // namespace dappen
