/*
 * Implements 256-colour palettes and the stream helpers they use. TSubBaseStreamHandler turns file
 * loads and saves into stream calls. TMy256Palette reads either a "JASC-PAL" text palette, parsed
 * by TMyParser, or a raw 768-byte table into Entries, and writes back in the form Format selects
 * through the buffered TMyWriter. A platform handle, a shared TLogPalette table, is built lazily
 * from Entries, and a handle given from outside is turned back into Entries. AddRef and Release
 * count the palette's holders.
 */
#include "texture-editor/core/PaletteUnit.h"

#include <charconv>
#include <cstring>

#include "platform/core/files.h"

namespace dappen {

void TSubBaseStreamHandler::LoadFromFile(const std::filesystem::path& fileName)
{
    // The existence test comes first so that a missing file gets its own "not found" text; other
    // open and read failures are rewrapped with the same prefix.
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec))
        throw EDappenError("TBaseStreamHandler.LoadFromFile error : " + fileName.string() + " not found.");
    // Read only: a read-only palette loads like any other. A folder or a pipe is refused by the
    // shared open, which says what it is.
    TMemoryStream stream;
    try {
        stream.LoadFromFile(fileName);
    } catch (const plat::FileError& e) {
        throw EDappenError(std::string("TBaseStreamHandler.LoadFromFile error : ") + e.what());
    }
    LoadFromStream(stream);
}

// The whole content is built in memory before anything is written, so a SaveToStream that throws
// leaves the file untouched.
void TSubBaseStreamHandler::SaveToFile(const std::filesystem::path& fileName)
{
    TMemoryStream stream;
    SaveToStream(stream);
    stream.SaveToFile(fileName);
}

// Bytes collect in the buffer and go to the stream every 4096 bytes; the rest goes when Flush runs
// or the writer is destroyed, so the stream is complete only after that.
void TMyWriter::WriteByte(std::uint8_t b)
{
    buffer_.push_back(b);
    if (buffer_.size() >= 4096)
        Flush();
}

void TMyWriter::WriteString(const std::string& s)
{
    for (char c : s)
        WriteByte(static_cast<std::uint8_t>(c));
}

void TMyWriter::Flush()
{
    stream_.Write(buffer_);
    buffer_.clear();
}

bool TMyParser::IsTokenChar(char c)
{
    // strchr also matches the string's terminating 0, so the explicit c != '\0' check is what
    // keeps a zero byte a separator.
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return true;
    return std::strchr("\"()*+-./_{}", c) != nullptr && c != '\0';
}

bool TMyParser::SkipToToken()
{
    // The token character that ends the skip has already been read, so the position steps back one
    // byte and NextToken reads it again as the token's first character.
    while (Source.Remaining() > 0) {
        char c = static_cast<char>(Source.ReadU8());
        if (IsTokenChar(c)) {
            Source.SetPosition(Source.Position() - 1);
            return false;
        }
    }
    return true;
}

std::string TMyParser::NextToken()
{
    // An empty string means the stream ran out before any token. The separator that ends a token
    // is consumed. For "0100\r\n256" the first call gives "0100", and the next skips the line feed
    // and gives "256".
    std::string token;
    if (SkipToToken())
        return token;
    while (Source.Remaining() > 0) {
        char c = static_cast<char>(Source.ReadU8());
        if (!IsTokenChar(c))
            break;
        token += c;
    }
    return token;
}

std::array<TPaletteEntry, 256> TMy256Palette::DefaultEntries()
{
    // Default colours form a ramp: entry i is (i, i / 2, 255 - i), so entry 0 is (0, 0, 255) and
    // entry 255 is (255, 127, 0), all with flags 0.
    std::array<TPaletteEntry, 256> e{};
    for (int i = 0; i < 256; ++i)
        e[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i / 2), static_cast<std::uint8_t>(255 - i), 0};
    return e;
}

TMy256Palette::TMy256Palette() : Entries(DefaultEntries()) {}

TMy256Palette::~TMy256Palette()
{
    ReleaseHandle();
}

void TMy256Palette::Release(TMy256Palette* palette)
{
    // The pointer must not be used after a Release that may have deleted it. A count at or below
    // zero deletes.
    if (!palette)
        return;
    if (--palette->RefCount <= 0)
        delete palette;
}

namespace {
std::string Quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

// A decimal whole number, as the text palette's values are written; anything else is not one.
bool ToInt(const std::string& s, long long& v)
{
    // from_chars accepts no leading '+', so one is skipped by hand. A '-' is still parsed, and the
    // whole string must be used up: "12a" and a lone "+" both fail.
    if (s.empty())
        return false;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (*b == '+')
        ++b;
    auto res = std::from_chars(b, e, v);
    return res.ec == std::errc() && res.ptr == e;
}
} // namespace

void TMy256Palette::LoadFromStream(TMemoryStream& stream)
{
    // Reading starts at the stream's current position, not at 0. A text palette shorter than 768
    // bytes passes this test because of its header.
    const std::int64_t start = stream.Position();
    // A raw palette is 768 bytes; a shorter one is named for what it lacks.
    if (stream.Remaining() < 768 &&
        (stream.Remaining() < 8 || std::memcmp(stream.Data().data() + start, "JASC-PAL", 8) != 0))
        throw EReadError("TMy256Palette.LoadFromStream error : the palette holds " +
                         std::to_string(stream.Remaining()) + " bytes, a palette of 256 colours needs 768");
    char head[8];
    stream.ReadBuffer(head, 8);
    // strnlen stops at a 0 byte inside the header, so raw colour data holding a zero never equals
    // the marker.
    std::string marker(head, strnlen(head, 8));
    std::array<std::uint8_t, 768> rgb{};
    if (marker == "JASC-PAL") {
        TMyParser parser(stream);
        parser.QuotedTokens = false;
        parser.GroupedTokens = false;
        // The version line must be exactly "0100"; "100" or "1.0" is refused.
        std::string tok = parser.NextToken();
        if (tok != "0100")
            throw EDappenError("TMy256Palette.LoadFromStream error. Excepted : " + Quoted("0100") + " found " +
                               Quoted(tok));
        tok = parser.NextToken();
        long long count = 0;
        if (!ToInt(tok, count) || count != 256)
            throw EDappenError("TMy256Palette.LoadFromStream error. Excepted : " + Quoted("256") + " found " +
                               Quoted(tok));
        // The 768 numbers are read in file order, red, green, blue per entry. Line breaks are
        // ordinary separators, so the line layout does not matter, only the count.
        for (auto& v : rgb) {
            tok = parser.NextToken();
            long long n = 0;
            if (!ToInt(tok, n))
                throw EDappenError("TMy256Palette.LoadFromStream error. Excepted number found " + Quoted(tok));
            if (n < 0 || n > 255)
                throw ERangeError();
            v = static_cast<std::uint8_t>(n);
        }
    } else {
        // The 8 header bytes just read are the first colours of a raw palette, so the read goes
        // back to the start.
        stream.SetPosition(start);
        TMyReader reader(stream);
        for (auto& v : rgb)
            v = reader.ReadByte();
    }
    // Only red, green and blue are replaced; each entry keeps its earlier peFlags.
    for (int i = 0; i < 256; ++i) {
        Entries[i].peRed = rgb[3 * i];
        Entries[i].peGreen = rgb[3 * i + 1];
        Entries[i].peBlue = rgb[3 * i + 2];
    }
    // The handle was built from the old colours; dropping it makes the next GetHandle rebuild it
    // from the new Entries.
    ReleaseHandle();
}

void TMy256Palette::SaveToStream(TMemoryStream& stream)
{
    TMyWriter writer(stream);
    WritePalette(writer);
}

void TMy256Palette::WritePalette(TMyWriter& writer)
{
    // Format 0 writes the header, then one "R G B" line per entry, so entry (255, 127, 0) becomes
    // "255 127 0\r\n". Format 1 writes 768 bytes with no header.
    switch (Format) {
    case 0:
        writer.WriteString("JASC-PAL\r\n0100\r\n256\r\n");
        for (const auto& e : Entries)
            writer.WriteString(std::to_string(e.peRed) + " " + std::to_string(e.peGreen) + " " +
                               std::to_string(e.peBlue) + "\r\n");
        break;
    case 1:
        for (const auto& e : Entries) {
            writer.WriteByte(e.peRed);
            writer.WriteByte(e.peGreen);
            writer.WriteByte(e.peBlue);
        }
        break;
    default:
        throw EDappenError("TMy256Palette.Save error : unknown save format");
    }
}

HPALETTE TMy256Palette::GetHandle()
{
    // The handle is built on first use and reused until ReleaseHandle or a load drops it.
    if (!Handle)
        CreateHandle();
    return Handle;
}

void TMy256Palette::CreateHandle()
{
    // The new table is a copy of Entries, so later edits to Entries do not reach it until the
    // handle is rebuilt.
    ReleaseHandle();
    auto p = std::make_shared<TLogPalette>();
    p->Entries.assign(Entries.begin(), Entries.end());
    Handle = std::move(p);
    OwnsHandle = true;
}

void TMy256Palette::ReleaseHandle()
{
    // Shared handles stay alive for their other holders; an owned one simply goes with us.
    Handle.reset();
}

void TMy256Palette::SetHandle(const HPALETTE& palette)
{
    // Sharing the handle already held is a no-op. A null handle is allowed and resets Entries to
    // the default ramp.
    if (palette == Handle)
        return;
    // A table that cannot be taken is refused before anything changes.
    if (palette && palette->Entries.size() < 256)
        throw EDappenError("TMy256Palette.ConvertHPaletteToEntries error : Palette contains less then 256 colors");
    // The palette now shares the caller's table, and OwnsHandle records that it was not built
    // here.
    ReleaseHandle();
    Handle = palette;
    OwnsHandle = false;
    ConvertHPaletteToEntries();
}

void TMy256Palette::AssignHandleCopy(const HPALETTE& palette)
{
    // A table that cannot be taken is refused before anything changes, as in SetHandle.
    if (palette && !palette->Entries.empty() && palette->Entries.size() < 256)
        throw EDappenError("TMy256Palette.ConvertHPaletteToEntries error : Palette contains less then 256 colors");
    ReleaseHandle();
    Handle = CopyPalette(palette);
    ConvertHPaletteToEntries();
}

HPALETTE TMy256Palette::GetHandleCopy()
{
    // The caller gets its own table, so changing it does not change this palette.
    return CopyPalette(GetHandle());
}

HPALETTE TMy256Palette::CopyPalette(const HPALETTE& palette)
{
    if (!palette || palette->Entries.empty())
        return nullptr;
    // A deep copy of the table; the result shares nothing with the source handle.
    return std::make_shared<TLogPalette>(*palette);
}

void TMy256Palette::ConvertHPaletteToEntries()
{
    if (!Handle) {
        Entries = DefaultEntries();
        return;
    }
    // A table longer than 256 is allowed; only its first 256 entries are taken.
    if (Handle->Entries.size() < 256)
        throw EDappenError("TMy256Palette.ConvertHPaletteToEntries error : Palette contains less then 256 colors");
    for (int i = 0; i < 256; ++i)
        Entries[i] = Handle->Entries[i];
}

std::uint8_t TMy256Palette::NearestIndex(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    // The search runs over the handle's table, which is built from Entries if none exists, not
    // over Entries directly.
    const auto& table = GetHandle()->Entries;
    int best = 0;
    long bestDist = -1;
    for (int i = 0; i < static_cast<int>(table.size()) && i < 256; ++i) {
        // Squared distance stays within long, at most 3 * 255 * 255 = 195075. Against the default
        // ramp, (10, 0, 250) is 125 from entry 0 and 50 from entry 10 (10, 5, 245).
        long dr = long(table[i].peRed) - red, dg = long(table[i].peGreen) - green, db = long(table[i].peBlue) - blue;
        long d = dr * dr + dg * dg + db * db;
        // The strict < keeps the lowest index on a tie, and an exact match ends the search.
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    return static_cast<std::uint8_t>(best);
}

TRGBQuad TMy256Palette::RGBQuad(int index) const
{
    // at() throws std::out_of_range for an index outside 0 to 255.
    const auto& e = Entries.at(static_cast<std::size_t>(index));
    return {e.peBlue, e.peGreen, e.peRed, e.peFlags};
}

std::uint32_t TMy256Palette::Entry(int index) const
{
    const auto& e = Entries.at(static_cast<std::size_t>(index));
    // Red goes in the low byte: red 1, green 2, blue 3, flags 0 gives 1 + 2 * 256 + 3 * 65536 =
    // 197121.
    return std::uint32_t(e.peRed) | (std::uint32_t(e.peGreen) << 8) | (std::uint32_t(e.peBlue) << 16) |
           (std::uint32_t(e.peFlags) << 24);
}

} // namespace dappen
