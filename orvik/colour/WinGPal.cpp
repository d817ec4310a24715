/*
 * Keeps palettes, colour maps and palette maps for 8-bit pictures. TWinGPalette holds up to 256
 * colours as packed quads beside matching PALETTEENTRY descriptions, can hold the system colours
 * at both ends (identity mode), and makes its handle only on demand, dropping it on changes.
 * TWinGColorMap works out 64 light rows and a 256 by 256 blend table from its palette; equal
 * inputs share one result through a small process-wide cache. The blend table waits in a shared
 * TWinGColorTables until first read, with any pending remap applied then. TWinGPaletteMap is a
 * 256-entry index table that remaps pixels, light rows and palettes and counts colours.
 */
#include "orvik/colour/WinGPal.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "orvik/foundation/core/Streams.h"
#include "orvik/foundation/core/WinGComp.h"

namespace orvik {

// Tables that every colour map with the same inputs shares; light is filled when the tables are
// made, the blend only through Blend().
struct TWinGColorTables {
    std::vector<std::uint8_t> light; // 64 rows of 256

    // Worked out on the first call, once for every colour map sharing these tables.
    const std::vector<std::uint8_t>& Blend() const
    {
        // call_once makes concurrent first readers wait for a single run; should makeBlend_ throw,
        // the flag stays unset and a later call tries again.
        std::call_once(blendOnce_, [this] {
            blend_ = makeBlend_();
            // Releasing the generator frees the scratch colour map it captured once the table
            // exists.
            makeBlend_ = nullptr;
        });
        return blend_;
    }

    // Mutable so that the const Blend() can run and release the generator and fill the table.
    mutable std::function<std::vector<std::uint8_t>()> makeBlend_;
    mutable std::once_flag blendOnce_;
    mutable std::vector<std::uint8_t> blend_;
};

namespace {

#include "orvik/colour/QuakePalette.inc"

// The static colours Windows keeps in a display palette: ten at the bottom, ten at the top.
constexpr std::uint32_t kSystemLow[10] = {
    RGBQuadColor(0, 0, 0),       RGBQuadColor(128, 0, 0),     RGBQuadColor(0, 128, 0),
    RGBQuadColor(128, 128, 0),   RGBQuadColor(0, 0, 128),     RGBQuadColor(128, 0, 128),
    RGBQuadColor(0, 128, 128),   RGBQuadColor(192, 192, 192), RGBQuadColor(192, 220, 192),
    RGBQuadColor(166, 202, 240),
};
constexpr std::uint32_t kSystemHigh[10] = {
    RGBQuadColor(255, 251, 240), RGBQuadColor(160, 160, 164), RGBQuadColor(128, 128, 128),
    RGBQuadColor(255, 0, 0),     RGBQuadColor(0, 255, 0),     RGBQuadColor(255, 255, 0),
    RGBQuadColor(0, 0, 255),     RGBQuadColor(255, 0, 255),   RGBQuadColor(0, 255, 255),
    RGBQuadColor(255, 255, 255),
};

// Only the low 24 bits count, so whatever the top byte of a quad holds never makes two colours
// differ.
bool sameRGB(std::uint32_t a, std::uint32_t b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

// Light rows and blend table follow from the palette's colours, the fullbright count, the
// brightness range and the way of matching alone; working them out takes milliseconds, and
// every model load and reset asks again for the same few palettes. The last few results are
// kept for the program's life.
struct TablesKey {
    // All 768 bytes from RGBTriples, unused entries included, so palettes that differ only past
    // their count get different keys.
    std::array<std::uint8_t, 768> rgb{};
    int count = 0;
    int fullbright = 0;
    long double brightness = 0;
    bool calculate = false;
    // The defaulted comparison takes every member, the brightness as an exact long double.
    bool operator==(const TablesKey&) const = default;
};

// A most-recently-used-first list of at most Capacity results: find moves a hit to the front, add
// pushes to the front and drops the back.
class TablesCache {
public:
    std::shared_ptr<const TWinGColorTables> find(const TablesKey& key)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == key) {
                auto found = it->second;
                // splice relinks the node without copying, so the hit becomes the newest and is
                // the last to be pushed out.
                entries_.splice(entries_.begin(), entries_, it);
                return found;
            }
        return nullptr;
    }
    void add(const TablesKey& key, std::shared_ptr<const TWinGColorTables> tables)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // add does not look for an equal key; if one is already held, find keeps returning the
        // nearer one to the front.
        entries_.emplace_front(key, std::move(tables));
        // The ninth entry pushes out the least recently used one.
        if (entries_.size() > Capacity)
            entries_.pop_back();
    }

    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Tables already handed out live on through their shared pointers; only later lookups
        // miss.
        entries_.clear();
    }

private:
    static constexpr std::size_t Capacity = 8;
    std::mutex mutex_;
    std::list<std::pair<TablesKey, std::shared_ptr<const TWinGColorTables>>> entries_;
};

TablesCache& tablesCache()
{
    // A function-local static is built once on first use, with thread-safe initialisation.
    static TablesCache cache;
    return cache;
}

PALETTEENTRY entryOf(std::uint32_t q, std::uint8_t flags)
{
    // The flags go into peFlags; the colour bytes come from the quad whatever its top byte holds.
    return PALETTEENTRY{QuadRed(q), QuadGreen(q), QuadBlue(q), flags};
}

// Reads all of a stream from its position.
std::vector<std::uint8_t> readRest(TStream& stream, std::size_t limit)
{
    // Reads at most limit bytes; the loop is needed because Read may return fewer than asked.
    std::vector<std::uint8_t> data(limit);
    std::int64_t got = 0;
    while (got < std::int64_t(limit)) {
        std::int64_t n = stream.Read(data.data() + got, std::int64_t(limit) - got);
        // End of stream or failure stops reading; the shorter result is left for the caller to
        // reject.
        if (n <= 0)
            break;
        got += n;
    }
    data.resize(std::size_t(got));
    return data;
}

} // namespace

// ---- TWinGPalette ----

TWinGPalette::TWinGPalette() { Clear(); }

// Leaves no colours, no reservation and no handle; every description becomes black with
// PC_NOCOLLAPSE.
void TWinGPalette::Clear()
{
    identity_ = false;
    count_ = 0;
    reserved_ = 0;
    entries_.fill(0);
    description_.fill(PALETTEENTRY{0, 0, 0, PC_NOCOLLAPSE});
    DropHandle();
}

// Indices 0 to 9 and 246 to 255 give the system colours; every other index gives 0, black.
std::uint32_t TWinGPalette::SystemColor(int index)
{
    if (index >= 0 && index < 10)
        return kSystemLow[index];
    if (index >= 246 && index < 256)
        return kSystemHigh[index - 246];
    return 0;
}

// With reuse, returns the index of an equal colour among the first count_ entries and, in identity
// mode, the reserved top ones; otherwise appends. Returns -1 when no slot is free.
int TWinGPalette::AddColor(std::uint32_t q, bool reuse)
{
    // The handle is dropped even when an existing colour is returned.
    DropHandle();
    q &= 0xFFFFFF;
    if (reuse) {
        for (int i = 0; i < count_; ++i)
            if (sameRGB(entries_[std::size_t(i)], q))
                return i;
        if (identity_)
            for (int i = 256 - SystemReserved; i < 256; ++i)
                if (sameRGB(entries_[std::size_t(i)], q))
                    return i;
    }
    // reserved_ keeps the top of the table for system colours: new colours go at count_ until 256
    // - reserved_ is reached.
    if (count_ >= 256 - reserved_)
        return -1;
    const int index = count_++;
    entries_[std::size_t(index)] = q;
    description_[std::size_t(index)] = entryOf(q, PC_NOCOLLAPSE);
    return index;
}

// Entries from count onward are zeroed; identity mode and any reservation end.
void TWinGPalette::SetColors(const std::uint32_t* colors, int count)
{
    // A negative count gives an empty palette; more than 256 is cut to 256.
    count = std::clamp(count, 0, 256);
    identity_ = false;
    reserved_ = 0;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t q = i < count ? (colors[i] & 0xFFFFFF) : 0;
        entries_[std::size_t(i)] = q;
        description_[std::size_t(i)] = entryOf(q, PC_NOCOLLAPSE);
    }
    count_ = count;
    DropHandle();
}

// The caller's buffer must hold count entries, at most 256 of which are written.
void TWinGPalette::GetColors(std::uint32_t* colors, int count) const
{
    count = std::clamp(count, 0, 256);
    for (int i = 0; i < count; ++i)
        colors[i] = entries_[std::size_t(i)];
}

// Changes a colour without touching count_; the entry keeps the peFlags it had. Indices outside 0
// to 255 are ignored.
void TWinGPalette::SetEntry(int index, std::uint32_t q)
{
    if (index < 0 || index > 255)
        return;
    DropHandle();
    entries_[std::size_t(index)] = q & 0xFFFFFF;
    auto flags = description_[std::size_t(index)].peFlags;
    description_[std::size_t(index)] = entryOf(q, flags);
}

// A plain RGB colour of the entry.
TColor TWinGPalette::Colors(int index) const
{
    const auto q = Entries(index);
    return RGB(QuadRed(q), QuadGreen(q), QuadBlue(q));
}

// The same colour in the palette-relative form.
TColor TWinGPalette::ColorRef(int index) const
{
    const auto q = Entries(index);
    return PaletteRGB(QuadRed(q), QuadGreen(q), QuadBlue(q));
}

// Made once and kept until DropHandle; identity mode puts all 256 entries in, otherwise only the
// first count_.
HPALETTE TWinGPalette::Handle()
{
    if (!handle_) {
        const int n = identity_ ? 256 : count_;
        handle_ = CreatePalette(std::vector<PALETTEENTRY>(description_.begin(), description_.begin() + n));
    }
    return handle_;
}

// Least squared RGB distance; ties keep the lower index because only a strictly smaller distance
// replaces the best. An empty palette gives 0. Example: for (10,0,0) against entries (0,0,0) and
// (12,0,0), distances 100 and 4 give index 1.
int TWinGPalette::NearestIndex(TColor color)
{
    const int n = identity_ ? 256 : count_;
    const int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
    int best = 0;
    std::int64_t bestDist = -1;
    for (int i = 0; i < n; ++i) {
        const auto q = entries_[std::size_t(i)];
        const std::int64_t dr = r - QuadRed(q), dg = g - QuadGreen(q), db = b - QuadBlue(q);
        const std::int64_t d = dr * dr + dg * dg + db * db;
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return best;
}

int TWinGPalette::NearestInRange(int r, int g, int b, int lo, int hi) const
{
    lo = std::max(lo, 0);
    hi = std::min(hi, 255);
    // Only an entry nearer than twice the colour's own square is chosen; otherwise the result is
    // 0, not lo. Example: for black the bound is 0, nothing is below it, so 0 is returned even if
    // black sits at index 5.
    std::int64_t best = 2 * (std::int64_t(r) * r + std::int64_t(g) * g + std::int64_t(b) * b);
    int index = 0;
    for (int i = lo; i <= hi; ++i) {
        const auto q = entries_[std::size_t(i)];
        const std::int64_t dr = r - QuadRed(q), dg = g - QuadGreen(q), db = b - QuadBlue(q);
        const std::int64_t d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            index = i;
            if (d == 0)
                return i;
        }
    }
    return index;
}

void TWinGPalette::Assign(const TWinGPalette* source)
{
    // A null source or self-assignment changes nothing.
    if (!source || source == this)
        return;
    if (!source->identity_) {
        SetColors(source->entries_.data(), source->count_);
    } else if (identity_) {
        // Both in identity mode: the system colours are already in place, so only the entries
        // between them are copied.
        for (int i = SystemReserved; i < 256 - SystemReserved; ++i)
            SetEntry(i, source->entries_[std::size_t(i)]);
        count_ = source->count_;
    } else {
        // The copied user colours stay in use: a count of only the system colours would let
        // the next AddColor overwrite them.
        SetColors(source->entries_.data(), 256);
        identity_ = true;
        count_ = source->count_;
        reserved_ = SystemReserved;
    }
}

// palette is used as a pointer to an object with an Entries list; the palette's own handle leaves
// everything as it is, and null just clears.
void TWinGPalette::AssignHandle(const HPALETTE& palette)
{
    if (palette && palette == handle_)
        return;
    Clear();
    if (!palette)
        return;
    const std::size_t n = palette->Entries.size();
    if (n > 256)
        throw Exception("Palette size out of range");
    if (n >= 1) {
        // count_ becomes 256 whatever the number of entries; entries past n stay black.
        count_ = 256;
        for (std::size_t i = 0; i < n; ++i) {
            const auto& e = palette->Entries[i];
            entries_[i] = RGBQuadColor(e.peRed, e.peGreen, e.peBlue);
            description_[i] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, PC_NOCOLLAPSE};
        }
    }
}

void TWinGPalette::SetIdentity(bool on)
{
    // The handle is dropped even when the mode does not change.
    DropHandle();
    if (on == identity_)
        return;
    if (on) {
        // The distinct colours are gathered first, so duplicates take one slot each when added
        // back.
        TWinGPalette used;
        for (int i = 0; i < count_; ++i)
            used.AddColor(entries_[std::size_t(i)], true);
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t q = SystemColor(i);
            entries_[std::size_t(i)] = q;
            description_[std::size_t(i)] = entryOf(q, PC_NOCOLLAPSE);
        }
        identity_ = true;
        // User colours then follow the low system colours; AddColor without reuse gives a colour
        // equal to a system colour its own slot.
        count_ = SystemReserved;
        reserved_ = SystemReserved;
        for (int i = 0; i < used.count_; ++i)
            if (AddColor(used.entries_[std::size_t(i)], false) < 0)
                break; // more than 236 colours: the rest are lost
    } else {
        // Turning off shifts the user colours down over the low system block; the top system
        // colours are cleared with the rest past the new count.
        const int oldCount = count_;
        for (int i = SystemReserved; i < oldCount; ++i) {
            entries_[std::size_t(i - SystemReserved)] = entries_[std::size_t(i)];
            description_[std::size_t(i - SystemReserved)] = description_[std::size_t(i)];
        }
        count_ = std::max(0, oldCount - SystemReserved);
        reserved_ = 0;
        identity_ = false;
        for (int i = count_; i < 256; ++i) {
            entries_[std::size_t(i)] = 0;
            description_[std::size_t(i)] = PALETTEENTRY{0, 0, 0, PC_NOCOLLAPSE};
        }
    }
}

int TWinGPalette::Brightness(std::uint32_t q)
{
    const double r = QuadRed(q), g = QuadGreen(q), b = QuadBlue(q);
    // The length of the RGB vector, rounded: white gives 442, black 0.
    return int(std::nearbyint(std::sqrt(r * r + g * g + b * b)));
}

// Only an identity palette taking a non-identity one goes this way: colours with brightness under
// 20 are left out and their number returned. Any other pairing is a plain Assign and returns 0.
int TWinGPalette::AssignForDisplay(const TWinGPalette& source)
{
    if (identity_ && !source.identity_) {
        Clear();
        SetIdentity(true);
        // As AddColor(q, true) for each colour, its scan for an equal colour made through a
        // small hash table of the colours held: the editor's palette is built on every open.
        std::array<std::uint32_t, 512> held{}; // colour + 1; 0 is a free slot
        // Open addressing with linear probing that wraps at 512; at most 256 of the 512 slots are
        // ever used, so a free slot always ends a probe.
        auto slot = [&](std::uint32_t rgb) -> std::uint32_t& {
            // The product wraps in 32 bits; shifting right by 23 keeps its top 9 bits, an index
            // from 0 to 511.
            std::size_t h = (rgb * 2654435761u) >> 23;
            while (held[h] != 0 && held[h] != rgb + 1)
                h = (h + 1) & 511;
            return held[h];
        };
        for (int i = 0; i < count_; ++i)
            slot(entries_[std::size_t(i)] & 0xFFFFFF) = (entries_[std::size_t(i)] & 0xFFFFFF) + 1;
        int skipped = 0;
        // All 256 source entries are scanned whatever the source count; unused black entries are
        // counted as skipped.
        for (int i = 0; i < 256; ++i) {
            const auto q = source.entries_[std::size_t(i)];
            if (Brightness(q) < 20) {
                ++skipped;
                continue;
            }
            const std::uint32_t rgb = q & 0xFFFFFF;
            std::uint32_t& entry = slot(rgb);
            if (entry != 0)
                continue;
            // The reserved top colours are not in the hash table, so they are checked apart, as
            // AddColor's reuse scan does.
            bool reserved = false;
            for (int k = 256 - SystemReserved; k < 256 && !reserved; ++k)
                reserved = sameRGB(entries_[std::size_t(k)], rgb);
            // When the palette is full the slot stays free, so a later equal colour tries and
            // fails again.
            if (!reserved && AddColor(q, false) >= 0)
                entry = rgb + 1;
        }
        return skipped;
    }
    Assign(&source);
    return 0;
}

void TWinGPalette::LoadFromBytes(const std::uint8_t* triples, std::size_t size)
{
    // Bytes past the first 768 are ignored.
    if (size < 768)
        throw EReadError("Not a palette: it holds " + std::to_string(size) +
                         " bytes, a palette needs 768 (256 colours)");
    Clear();
    // Without reuse every triple keeps its own index and the count becomes 256, duplicates
    // included.
    for (int i = 0; i < 256; ++i)
        AddColor(RGBQuadColor(triples[3 * i], triples[3 * i + 1], triples[3 * i + 2]), false);
}

void TWinGPalette::LoadFromStream(TStream& stream)
{
    // A stream ending before 768 bytes is rejected by LoadFromBytes with an EReadError.
    auto data = readRest(stream, 768);
    LoadFromBytes(data.data(), data.size());
}

void TWinGPalette::LoadFromFile(const std::filesystem::path& fileName)
{
    // Only an EReadError raised while reading gets the file name put in front.
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    try {
        LoadFromStream(file);
    } catch (const EReadError& e) {
        throw EReadError(fileName.string() + ": " + e.what());
    }
}

void TWinGPalette::LoadFromResource(const std::string& name)
{
    // The only built-in palette is named "PALETTE".
    if (name != "PALETTE")
        throw EReadError("No built-in palette named \"" + name + "\"");
    LoadFromBytes(kQuakePalette, sizeof kQuakePalette);
}

// Refills rgb_ from all 256 entries on every call; the returned pointer shows the palette as it
// was then.
const std::uint8_t* TWinGPalette::RGBTriples()
{
    for (int i = 0; i < 256; ++i) {
        const auto q = entries_[std::size_t(i)];
        rgb_[std::size_t(3 * i)] = QuadRed(q);
        rgb_[std::size_t(3 * i + 1)] = QuadGreen(q);
        rgb_[std::size_t(3 * i + 2)] = QuadBlue(q);
    }
    return rgb_.data();
}

// ---- TWinGColorMap ----

TWinGColorMap::TWinGColorMap() : lightTable_(LightTableSize, 0) {}

TWinGColorMap::~TWinGColorMap() = default;

// Pending state is copied too: both maps share one blend generator and read the same table when
// first asked.
void TWinGColorMap::Assign(const TWinGColorMap* source)
{
    if (!source || source == this)
        return;
    palette_.Assign(&source->palette_);
    lightTable_ = source->lightTable_;
    // A blend table still to be worked out is written whole on first read: nothing to copy.
    if (source->pendingBlend_)
        blendTable_.clear();
    else
        blendTable_ = source->blendTable_;
    blendFill_ = source->blendFill_;
    pendingBlend_ = source->pendingBlend_;
    pendingRemap_ = source->pendingRemap_;
    remapPending_ = source->remapPending_;
    BrightnessRange = source->BrightnessRange;
    FullbrightCount = source->FullbrightCount;
}

void TWinGColorMap::SetLightTable(const std::uint8_t* bytes)
{
    // bytes must hold LightTableSize bytes; the blend table is left as it is.
    std::copy(bytes, bytes + LightTableSize, lightTable_.begin());
}

void TWinGColorMap::SetBlendTable(const std::uint8_t* bytes)
{
    // A table given outright cancels any pending blend and remap.
    blendTable_.assign(bytes, bytes + BlendTableSize);
    pendingBlend_.reset();
    remapPending_ = false;
}

// Takes the source's blend table with each value passed through remap when one is given.
void TWinGColorMap::AssignBlendTable(const TWinGColorMap& source, const TWinGPaletteMap* remap)
{
    if (source.pendingBlend_) {
        // Still to be worked out: the remaps are composed and applied on first read.
        std::array<std::uint8_t, 256> composed{};
        for (int i = 0; i < 256; ++i) {
            // Source remap first, then this one. Example: source maps 5 to 7 and remap maps 7 to
            // 2, so composed[5] is 2.
            const std::uint8_t first = source.remapPending_ ? source.pendingRemap_[std::size_t(i)] : std::uint8_t(i);
            composed[std::size_t(i)] = remap ? (*remap)[first] : first;
        }
        pendingBlend_ = source.pendingBlend_;
        pendingRemap_ = composed;
        // With neither remap, composed is the identity and the flag stays false.
        remapPending_ = source.remapPending_ || remap;
        return;
    }
    // Taking its own table keeps it and applies the remap in place.
    if (&source != this) {
        blendTable_ = source.blendTable_;
        blendFill_ = source.blendFill_;
    }
    pendingBlend_.reset();
    remapPending_ = false;
    if (remap) {
        // The fill value is remapped like the table entries.
        blendFill_ = (*remap)[blendFill_];
        for (auto& entry : blendTable_)
            entry = (*remap)[entry];
    }
}

// Const yet writes the mutable members: forces the shared generator, copies its result through any
// pending remap, then drops the pending pointer so later reads use blendTable_.
void TWinGColorMap::fillBlend() const
{
    const std::vector<std::uint8_t>& blend = pendingBlend_->Blend();
    blendTable_.resize(BlendTableSize);
    if (remapPending_)
        std::transform(blend.begin(), blend.end(), blendTable_.begin(),
                       [this](std::uint8_t entry) { return pendingRemap_[entry]; });
    else
        std::copy(blend.begin(), blend.end(), blendTable_.begin());
    pendingBlend_.reset();
}

void TWinGColorMap::LoadFromBytes(const std::uint8_t* data, std::size_t size)
{
    // The bytes are 64 light rows of 256 and one fullbright count; anything past them is ignored.
    if (size < LightTableSize)
        throw EReadError("Not a colour map: it holds " + std::to_string(size) +
                         " bytes, a colour map needs 16385 (64 light rows and the fullbright count)");
    std::copy(data, data + 64 * 256, lightTable_.begin());
    FullbrightCount = data[64 * 256];
    // A colour map file brings no blend table: it is worked out from the palette when first read.
    CalcBlendTable();
}

void TWinGColorMap::LoadFromStream(TStream& stream)
{
    // Reads no more than a colour map holds; a shorter stream is rejected by LoadFromBytes.
    auto data = readRest(stream, LightTableSize);
    LoadFromBytes(data.data(), data.size());
}

void TWinGColorMap::LoadFromFile(const std::filesystem::path& fileName)
{
    TFileStream file(fileName, fmOpenRead | fmShareDenyNone);
    try {
        LoadFromStream(file);
    } catch (const EReadError& e) {
        throw EReadError(fileName.string() + ": " + e.what());
    }
}

void TWinGColorMap::LoadFromResource(const std::string& name)
{
    // The only built-in colour map is named "COLORMAP".
    if (name != "COLORMAP")
        throw EReadError("No built-in colour map named \"" + name + "\"");
    // The built-in colour map is the game's kind of table, worked out from the palette with
    // 32 fullbright colours; like a colour map file it brings light rows only.
    FullbrightCount = 32;
    // The current BrightnessRange is part of the cache key; an empty palette throws EWinGError
    // here.
    const auto tables = calculatedTables(true);
    std::copy(tables->light.begin(), tables->light.end(), lightTable_.begin());
    // The blend table is then built with the range search over entries 1 to 254, not with the
    // quantizer.
    CalcBlendTable();
}

// Maps that already hold pending tables keep them; only later lookups work them out again.
void DropCalculatedColorTables() { tablesCache().clear(); }

void ClampColorHue(int& r, int& g, int& b)
{
    // All three channels are scaled by 255 over the largest, keeping their ratios. Example: (510,
    // 255, 0) becomes (255, 127, 0).
    const int m = std::max({r, g, b});
    if (m > 255) {
        r = r * 255 / m;
        g = g * 255 / m;
        b = b * 255 / m;
    }
}

namespace {

// One channel of a blend entry: trunc(0.33 b + 0.66 a) in long double. Where 33 b + 66 a is
// no multiple of 100 the exact value lies at least 0.01 from a whole number, far beyond the
// long double's error, so whole-number arithmetic gives the same; the multiples are worked
// out as before.
int blendChannel(int b, int a)
{
    // Channels are 0 to 255, so integer division truncates as trunc does. Example: b 10, a 20
    // gives 1650 hundredths, so 16.
    const int hundredths = 33 * b + 66 * a;
    if (hundredths % 100 != 0)
        return hundredths / 100;
    return int(std::trunc(0.33L * b + 0.66L * a));
}

// TWinGPalette::NearestInRange for many colours against one palette: the same entry (least
// squared distance, the lowest index on a tie, 0 when none is nearer than twice the colour's
// own square), found among the entries ordered by the sum of their components. An entry whose
// sum differs from the colour's by d lies at least d * d / 3 away, so the search stops on
// either side once that exceeds the best distance found.
class TNearestInRange {
public:
    TNearestInRange(const TWinGPalette& palette, int lo, int hi)
        : palette_(palette), lo_(std::max(lo, 0)), hi_(std::min(hi, 255))
    {
        // Only entries lo to hi are searched; stable sorting keeps equal sums in index order.
        std::vector<int> order;
        for (int i = lo_; i <= hi_; ++i)
            order.push_back(i);
        auto sumOf = [&](int i) {
            const std::uint32_t q = palette.Entries(i);
            return int(QuadRed(q)) + QuadGreen(q) + QuadBlue(q);
        };
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) { return sumOf(x) < sumOf(y); });
        for (int i : order) {
            const std::uint32_t q = palette.Entries(i);
            sum_.push_back(sumOf(i));
            r_.push_back(QuadRed(q));
            g_.push_back(QuadGreen(q));
            b_.push_back(QuadBlue(q));
            index_.push_back(i);
        }
        // colour_ holds all 256 entries so that a hint can be looked up directly.
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t q = palette.Entries(i);
            colour_[std::size_t(i)] = {QuadRed(q), QuadGreen(q), QuadBlue(q)};
        }
    }

    // hint: an entry likely to be near, a first bound for the search; any index will do.
    int operator()(int r, int g, int b, int hint) const
    {
        // Scaled colours stay below 1024 (a brightness range up to 4): every square sum fits
        // 32 bits. Others (a range read from a file) take the plain search.
        if (r < 0 || g < 0 || b < 0 || r > 1023 || g > 1023 || b > 1023)
            return palette_.NearestInRange(r, g, b, lo_, hi_);
        // With every channel at most 1023 the bound is under 6.3 million, and gap squared and 3 *
        // best stay within 32 bits.
        std::int32_t best = 2 * (r * r + g * g + b * b);
        int index = 0;
        bool found = false;
        // A hint outside lo to hi is ignored.
        if (hint >= lo_ && hint <= hi_) {
            const auto& c = colour_[std::size_t(hint)];
            const std::int32_t d = (r - c[0]) * (r - c[0]) + (g - c[1]) * (g - c[1]) + (b - c[2]) * (b - c[2]);
            if (d < best) {
                best = d;
                index = hint;
                found = true;
            }
        }
        const int sum = r + g + b;
        const int n = int(sum_.size());
        auto consider = [&](int k) {
            const std::int32_t dr = r - r_[std::size_t(k)], dg = g - g_[std::size_t(k)], db = b - b_[std::size_t(k)];
            const std::int32_t d = dr * dr + dg * dg + db * db;
            const int i = index_[std::size_t(k)];
            // A tie goes to the lower index, matching the plain search; before any find, an equal
            // distance does not replace the default 0, as the plain search's strict comparison.
            if (d < best || (found && d == best && i < index)) {
                best = d;
                index = i;
                found = true;
            }
        };
        // The first entry whose sum is at least the colour's; the scan goes up from there, then
        // down.
        const int start = int(std::lower_bound(sum_.begin(), sum_.end(), sum) - sum_.begin());
        for (int k = start; k < n; ++k) {
            const std::int32_t gap = sum_[std::size_t(k)] - sum;
            // The sum gap bounds the distance: a gap of 30 means a squared distance of at least
            // 300. The strict test still visits entries at exactly the bound, so ties are
            // resolved.
            if (gap * gap > 3 * best)
                break;
            consider(k);
        }
        for (int k = start - 1; k >= 0; --k) {
            const std::int32_t gap = sum - sum_[std::size_t(k)];
            if (gap * gap > 3 * best)
                break;
            consider(k);
        }
        return index;
    }

private:
    const TWinGPalette& palette_;
    int lo_, hi_;
    std::vector<int> sum_, r_, g_, b_, index_;
    std::array<std::array<int, 3>, 256> colour_{};
};

} // namespace

// Row 0 scales components by BrightnessRange and row 63 by 0; the top fullbright columns map to
// themselves. Example: with range 2, row 0 turns a component of 200 into 400 before prepare.
template <class Nearest, class Prepare>
void TWinGColorMap::buildLightRows(Nearest nearest, Prepare prepare)
{
    const std::uint8_t* rgb = palette_.RGBTriples();
    // The count is a whole number of colours, 0 to 256 (256 keeps every column as it is).
    const int fullbright = std::clamp(FullbrightCount, 0, 256);
    const int shaded = 256 - fullbright;
    std::array<int, 256> scaled{};
    for (int row = 0; row < LightRows; ++row) {
        // Example: row 21 gives (1 - 21/63) = 2/3 of BrightnessRange.
        const long double scale = (1.0L - row * (1.0L / 63.0L)) * BrightnessRange;
        // Each component value scaled once for the row.
        for (int v = 0; v < 256; ++v)
            scaled[std::size_t(v)] = int(std::trunc(v * scale + 0.5L));
        std::uint8_t* out = &lightTable_[std::size_t(row) * 256];
        for (int c = 0; c < 256; ++c) {
            if (c >= shaded) {
                out[c] = std::uint8_t(c);
                continue;
            }
            int r = scaled[rgb[3 * c]];
            int g = scaled[rgb[3 * c + 1]];
            int b = scaled[rgb[3 * c + 2]];
            prepare(r, g, b);
            // The row above found this colour's neighbour: a close first guess.
            const int hint = row > 0 ? out[c - 256] : c;
            out[c] = std::uint8_t(nearest(r, g, b, hint));
        }
    }
}

// Row a, column b; index 255 in either gives 255.
template <class Nearest>
void TWinGColorMap::buildBlendTable(Nearest nearest)
{
    const std::uint8_t* rgb = palette_.RGBTriples();
    blendTable_.resize(BlendTableSize);
    for (int a = 0; a < 256; ++a) {
        std::uint8_t* out = &blendTable_[std::size_t(a) * 256];
        for (int b = 0; b < 256; ++b) {
            if (a == 255 || b == 255) {
                out[b] = 255;
                continue;
            }
            // Each channel weighs colour a 0.66 and colour b 0.33.
            const int cr = blendChannel(rgb[3 * b], rgb[3 * a]);
            const int cg = blendChannel(rgb[3 * b + 1], rgb[3 * a + 1]);
            const int cb = blendChannel(rgb[3 * b + 2], rgb[3 * a + 2]);
            // Two thirds of the way to colour a: a is a close first guess.
            out[b] = std::uint8_t(nearest(cr, cg, cb, a));
        }
    }
}

// Equal palette, count, fullbright count, brightness range and kind of matching return the cached
// tables; the calculated kind throws on an empty palette.
std::shared_ptr<const TWinGColorTables> TWinGColorMap::calculatedTables(bool calculate)
{
    if (calculate && palette_.Count() <= 0)
        throw EWinGError("Unable to calculate a colour map: the palette has no colours");
    TablesKey key;
    const std::uint8_t* rgb = palette_.RGBTriples();
    std::copy(rgb, rgb + 768, key.rgb.begin());
    key.count = palette_.Count();
    key.fullbright = FullbrightCount;
    key.brightness = BrightnessRange;
    key.calculate = calculate;
    if (auto found = tablesCache().find(key))
        return found;
    // Worked out in a scratch map so that this one's own tables stay as they are; the blend
    // table later from the same scratch palette.
    auto scratch = std::make_shared<TWinGColorMap>();
    // The scratch palette is copied now, so a blend worked out later still follows the palette as
    // it was at this call.
    scratch->palette_.Assign(&palette_);
    scratch->FullbrightCount = FullbrightCount;
    scratch->BrightnessRange = BrightnessRange;
    auto tables = std::make_shared<TWinGColorTables>();
    if (calculate) {
        TWinGColorQuantizer quantizer;
        quantizer.AddPalette(scratch->palette_);
        scratch->buildLightRows([&](int r, int g, int b, int) { return quantizer.NearestIndex(r, g, b); },
                                [](int& r, int& g, int& b) { ClampColorHue(r, g, b); });
        // The captured shared pointer keeps the scratch map alive until the generator runs and is
        // released.
        tables->makeBlend_ = [scratch] {
            TWinGColorQuantizer quantizer;
            quantizer.AddPalette(scratch->palette_);
            scratch->buildBlendTable([&](int r, int g, int b, int) { return quantizer.NearestIndex(r, g, b); });
            // Moving out leaves the scratch table empty; the generator runs only once.
            return std::move(scratch->blendTable_);
        };
    } else {
        // Entries 0 and 255 are never matched, though 0 is still the fallback result.
        const TNearestInRange nearest(scratch->palette_, 1, 254);
        scratch->buildLightRows([&](int r, int g, int b, int hint) { return nearest(r, g, b, hint); },
                                [](int&, int&, int&) {});
        tables->makeBlend_ = [scratch] {
            const TNearestInRange nearest(scratch->palette_, 1, 254);
            scratch->buildBlendTable([&](int r, int g, int b, int hint) { return nearest(r, g, b, hint); });
            return std::move(scratch->blendTable_);
        };
    }
    // Only the 64 light rows are kept in the shared tables.
    tables->light.assign(scratch->lightTable_.begin(), scratch->lightTable_.begin() + 64 * 256);
    tablesCache().add(key, tables);
    return tables;
}

// Light rows are copied now; the blend stays pending, and any earlier pending remap is dropped.
void TWinGColorMap::applyTables(bool calculate)
{
    auto tables = calculatedTables(calculate);
    std::copy(tables->light.begin(), tables->light.end(), lightTable_.begin());
    pendingBlend_ = std::move(tables);
    remapPending_ = false;
}

void TWinGColorMap::CalcLightTable() { applyTables(false); }

// Never cached: each call makes a new scratch map and generator; the light rows are left as they
// are.
void TWinGColorMap::CalcBlendTable()
{
    auto scratch = std::make_shared<TWinGColorMap>();
    scratch->palette_.Assign(&palette_);
    auto tables = std::make_shared<TWinGColorTables>();
    tables->makeBlend_ = [scratch] {
        const TNearestInRange nearest(scratch->palette_, 1, 254);
        scratch->buildBlendTable([&](int r, int g, int b, int hint) { return nearest(r, g, b, hint); });
        return std::move(scratch->blendTable_);
    };
    pendingBlend_ = std::move(tables);
    remapPending_ = false;
}

void TWinGColorMap::Calculate() { applyTables(true); }

// 256 wide and 320 rows: the 64 light rows, then the 256 blend rows; the palette handle is set on
// each call.
TWinGBitmap& TWinGColorMap::GetPicture()
{
    if (!picture_)
        picture_ = std::make_unique<TWinGBitmap>();
    picture_->SetSize(256, 320);
    picture_->SetPalette(palette_.Handle());
    for (int r = 0; r < 64; ++r)
        std::copy_n(&lightTable_[std::size_t(r) * 256], 256, picture_->Rows(r));
    // A pending blend table is worked out here before its rows are copied.
    ensureBlend();
    for (int a = 0; a < 256; ++a)
        std::copy_n(&blendTable_[std::size_t(a) * 256], 256, picture_->Rows(64 + a));
    return *picture_;
}

// ---- TWinGPaletteMap ----

void TWinGPaletteMap::Identity()
{
    for (int i = 0; i < 256; ++i)
        table_[std::size_t(i)] = std::uint8_t(i);
}

// The histogram counts the remapped values and must hold 256 counts.
void TWinGPaletteMap::RemapBits(std::uint8_t* pixels, std::size_t count, std::uint32_t* histogram) const
{
    for (std::size_t i = 0; i < count; ++i)
        pixels[i] = table_[pixels[i]];
    Histogram(pixels, count, histogram);
}

void TWinGPaletteMap::RemapStream(TStream& stream, std::uint32_t* histogram) const
{
    // A memory stream is remapped in place over its whole size, whatever its position.
    if (auto* mem = dynamic_cast<TMemoryStream*>(&stream)) {
        RemapBits(mem->Memory(), std::size_t(mem->GetSize()), histogram);
        return;
    }
    // Other streams go byte by byte from the start: read, step back, write the mapped value, so
    // the stream must allow seeking and writing.
    std::fill_n(histogram, 256, 0u);
    stream.SetPosition(0);
    std::uint8_t b = 0;
    while (stream.Read(&b, 1) == 1) {
        stream.Seek(-1, soFromCurrent);
        b = table_[b];
        stream.WriteBuffer(&b, 1);
        ++histogram[b];
    }
}

// Overwrites all 256 counts; up to three trailing bytes go into the first partial count.
void TWinGPaletteMap::Histogram(const std::uint8_t* pixels, std::size_t count, std::uint32_t* histogram)
{
    // Four counts by turns: a picture's runs of one colour would otherwise make every count
    // wait for the one before (skins are counted on every open).
    std::array<std::array<std::uint32_t, 256>, 4> part{};
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        ++part[0][pixels[i]];
        ++part[1][pixels[i + 1]];
        ++part[2][pixels[i + 2]];
        ++part[3][pixels[i + 3]];
    }
    for (; i < count; ++i)
        ++part[0][pixels[i]];
    for (int c = 0; c < 256; ++c)
        histogram[c] = part[0][std::size_t(c)] + part[1][std::size_t(c)] + part[2][std::size_t(c)] + part[3][std::size_t(c)];
}

void TWinGPaletteMap::RemapLightTable(const TWinGColorMap& source, TWinGColorMap& target) const
{
    // Column i of each target row takes the source column table_[i].
    for (int r = 0; r < TWinGColorMap::LightRows; ++r)
        for (int i = 0; i < 256; ++i)
            target.LightTable()[r * 256 + i] = source.LightTable()[r * 256 + table_[std::size_t(i)]];
}

void TWinGPaletteMap::ApplyToPalette(const TWinGPalette& source, TWinGPalette& target) const
{
    // Target entry i gets source colour table_[i]; SetEntry leaves the target's count as it is.
    for (int i = 0; i < 256; ++i)
        target.SetEntry(i, source.Entries(table_[std::size_t(i)]));
}

void TWinGPaletteMap::ApplyLightRow(const TWinGColorMap& colorMap, int row)
{
    // Each value v becomes the light row's entry for v; the row is clamped to 0 to 63.
    row = std::clamp(row, 0, TWinGColorMap::LightRows - 1);
    for (auto& v : table_)
        v = colorMap.Light(row, v);
}

void TWinGPaletteMap::BuildNearest(TWinGPalette& from, TWinGPalette& to)
{
    // Each value is moved to the index in to nearest its colour in from.
    for (auto& v : table_)
        v = std::uint8_t(to.NearestIndex(from.Colors(v)));
}

// Indices wrap at 256; reverse writes the copied values in reverse order. Example: dest 10, src 0,
// count 3, reverse puts values 0, 1, 2 into 12, 11, 10.
void TWinGPaletteMap::CopyRange(std::uint8_t dest, std::uint8_t src, bool reverse, std::uint8_t count)
{
    for (int k = 0; k < count; ++k) {
        const int from = (src + k) & 255;
        const int to = reverse ? (dest + count - 1 - k) & 255 : (dest + k) & 255;
        table_[std::size_t(to)] = table_[std::size_t(from)];
    }
}

// Gathers the distinct colours of the non-excluded values, remembering the first value that gave
// each, then moves every value, excluded ones too, to the remembered value whose colour is
// nearest.
void TWinGPaletteMap::RestrictTo(const std::bitset<256>& excluded, TWinGPalette& palette)
{
    TWinGPalette allowed;
    std::array<std::uint8_t, 256> firstValue{};
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t v = table_[std::size_t(i)];
        if (excluded[v])
            continue;
        const int before = allowed.RawCount();
        const int index = allowed.AddColor(palette.Entries(v), true);
        // RawCount grows only for a new colour; a reused colour keeps the first value that gave
        // it.
        if (index >= 0 && allowed.RawCount() > before)
            firstValue[std::size_t(index)] = v;
    }
    if (allowed.RawCount() == 0)
        return; // every value excluded: nothing to move to
    for (auto& v : table_)
        v = firstValue[std::size_t(allowed.NearestIndex(palette.Colors(v)))];
}

} // namespace orvik
