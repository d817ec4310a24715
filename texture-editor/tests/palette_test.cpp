/*
 * Exercises TMy256Palette, the 256-colour palette. The tests cover its default colours and its two
 * file forms: raw bytes (three per colour) and the JASC-PAL text form. They check that read errors
 * leave the colours untouched, and they cover the table handle, reference counting, nearest-colour
 * lookup and the TMyParser tokenizer. The Format field picks the save form (0 text, 1 raw,
 * anything else refused), and loading detects the form from the data without changing Format.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "texture-editor/core/PaletteUnit.h"
#include "testsupport/testsupport.h"

using namespace dappen;

namespace {

// The text palette of a raw one, written out by the format's definition.
std::string JascOf(const Bytes& raw, const std::string& sep = " ", const std::string& eol = "\r\n")
{
    // Three header lines (marker, version, count), then one line per colour. Separator and line
    // end vary so the parser can be tested with each.
    std::string t = "JASC-PAL" + eol + "0100" + eol + "256" + eol;
    for (int i = 0; i < 256; ++i)
        t += std::to_string(raw[3 * i]) + sep + std::to_string(raw[3 * i + 1]) + sep + std::to_string(raw[3 * i + 2]) +
             eol;
    return t;
}

Bytes RawOf(const TMy256Palette& p)
{
    // Collects 768 bytes of red, green and blue per entry, the same layout as a raw palette file.
    Bytes b;
    for (const auto& e : p.Entries) {
        b.push_back(e.peRed);
        b.push_back(e.peGreen);
        b.push_back(e.peBlue);
    }
    return b;
}

TMemoryStream TextStream(const std::string& s)
{
    return TMemoryStream(Bytes(s.begin(), s.end()));
}

// Returns "" if the load succeeds, so a message comparison fails when nothing is thrown.
std::string ErrorOf(TMy256Palette& p, const std::string& text)
{
    auto s = TextStream(text);
    try {
        p.LoadFromStream(s);
    } catch (const EDappenError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(Palette, DefaultColours)
{
    TMy256Palette p;
    EXPECT_EQ(p.Entries[0], (TPaletteEntry{0, 0, 255, 0}));
    EXPECT_EQ(p.Entries[255], (TPaletteEntry{255, 127, 0, 0}));
    EXPECT_EQ(p.Format, 0);
    // A new palette starts with one reference, held by its creator.
    EXPECT_EQ(p.RefCount, 1);
    // Entry packs red in the low byte: 0x00FE0001 is red 1, green 0, blue 254. RGBQuad puts blue
    // first: {254, 0, 1}.
    EXPECT_EQ(p.Entry(1), 0x00FE0001u);
    EXPECT_EQ(p.RGBQuad(1), (TRGBQuad{254, 0, 1, 0}));
}

TEST(Palette, RawGamePaletteRoundTripsByteForByte)
{
    testsupport::TempDir tmp;
    const Bytes raw = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    ASSERT_EQ(raw.size(), 768u);
    TMy256Palette p;
    p.LoadFromFile(testsupport::fixture("palette/palette.lmp"));
    EXPECT_EQ(RawOf(p), raw);
    // Format 1 writes the raw form, and the file matches the fixture exactly.
    p.Format = 1;
    p.SaveToFile(tmp / "out.lmp");
    EXPECT_EQ(testsupport::readBytes(tmp / "out.lmp"), raw);

    // The same colours as text: exactly the lines the format gives, and they read back.
    p.Format = 0;
    p.SaveToFile(tmp / "out.pal");
    EXPECT_EQ(testsupport::readText(tmp / "out.pal"), JascOf(raw));
    TMy256Palette q;
    q.LoadFromFile(tmp / "out.pal");
    EXPECT_EQ(RawOf(q), raw);
    EXPECT_EQ(q.Format, 0); // loading never changes the save format

    // Format 7 is neither known form, so saving throws.
    p.Format = 7;
    try {
        TMemoryStream s;
        p.SaveToStream(s);
        FAIL();
    } catch (const EDappenError& e) {
        EXPECT_STREQ(e.what(), "TMy256Palette.Save error : unknown save format");
    }
}

TEST(Palette, TextPaletteSeparatorsInAnyMix)
{
    const Bytes raw = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    for (const auto& [sep, eol] : std::vector<std::pair<std::string, std::string>>{
             {"\t", "\n"}, {", ", "\r"}, {"\r\n", "\r\n"}, {" ,\t", " \n\n"}}) {
        TMy256Palette p;
        auto s = TextStream(JascOf(raw, sep, eol));
        p.LoadFromStream(s);
        EXPECT_EQ(RawOf(p), raw);
    }
}

TEST(Palette, TextPaletteErrorsKeepTheColours)
{
    const Bytes raw = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    std::string good = JascOf(raw);
    auto withCount = good;
    // Changes the colour count on the third line from 256 to 255.
    withCount.replace(withCount.find("256\r\n"), 3, "255");
    auto badValue = good;
    // The rfind starts before the final line end, so the search finds the start of the last colour
    // line. Its first digit becomes "300 ", a value above 255.
    badValue.replace(badValue.rfind("\r\n", badValue.size() - 3) + 2, 1, "300 ");
    auto letters = good;
    letters.replace(letters.rfind("\r\n", letters.size() - 3) + 2, 1, "25A ");
    auto badVersion = good;
    // Offset 10 is the version line, just after "JASC-PAL\r\n".
    badVersion.replace(10, 4, "0200");
    // Cutting 10 bytes loses the last values, so the parser finds an empty token where a number
    // should be.
    auto shortFile = good.substr(0, good.size() - 10);

    const struct {
        std::string text, message;
    } cases[] = {
        {withCount, "TMy256Palette.LoadFromStream error. Excepted : \"256\" found \"255\""},
        {badVersion, "TMy256Palette.LoadFromStream error. Excepted : \"0100\" found \"0200\""},
        {badValue, "Range check error"},
        {letters, "TMy256Palette.LoadFromStream error. Excepted number found \"25A\""},
        {shortFile, "TMy256Palette.LoadFromStream error. Excepted number found \"\""},
    };
    for (const auto& c : cases) {
        TMy256Palette p;
        const auto before = p.Entries;
        EXPECT_EQ(ErrorOf(p, c.text), c.message);
        // Every failure leaves the entries as they were, so all values are read before any colour
        // is stored.
        EXPECT_EQ(p.Entries, before);
    }
}

TEST(Palette, RawFallbackAndShortFiles)
{
    // The marker in lower case is not the marker: the file is read as raw bytes.
    Bytes raw(768);
    const std::string lower = "jasc-pal";
    std::copy(lower.begin(), lower.end(), raw.begin());
    raw[767] = 99;
    TMy256Palette p;
    TMemoryStream s(raw);
    p.LoadFromStream(s);
    // Without the exact marker, the first three bytes are simply entry 0's red, green and blue.
    EXPECT_EQ(p.Entries[0], (TPaletteEntry{'j', 'a', 's', 0}));
    EXPECT_EQ(p.Entries[255].peBlue, 99);

    TMy256Palette q;
    const auto before = q.Entries;
    // A raw file of 767 bytes, or of 3 bytes, throws EReadError and keeps the old colours.
    TMemoryStream shortRaw(Bytes(767, 5));
    EXPECT_THROW(q.LoadFromStream(shortRaw), EReadError);
    TMemoryStream tiny(Bytes(3, 5));
    EXPECT_THROW(q.LoadFromStream(tiny), EReadError);
    EXPECT_EQ(q.Entries, before);
}

TEST(Palette, ReadOnlyAndMissingFiles)
{
    testsupport::TempDir tmp;
    auto path = tmp.copyFixture("palette/palette.lmp");
    ::chmod(path.c_str(), 0444);
    TMy256Palette p;
    p.LoadFromFile(path);
    EXPECT_EQ(RawOf(p), testsupport::readBytes(path));

    try {
        p.LoadFromFile(tmp / "none.lmp");
        FAIL();
    } catch (const EDappenError& e) {
        // The missing-file message comes from the shared stream handler and includes the full
        // path.
        EXPECT_EQ(std::string(e.what()),
                  "TBaseStreamHandler.LoadFromFile error : " + (tmp / "none.lmp").string() + " not found.");
    }
}

TEST(Palette, HandlesFollowTheColours)
{
    TMy256Palette p;
    // GetHandle builds a 256-entry table that the palette owns.
    HPALETTE h = p.GetHandle();
    ASSERT_TRUE(h);
    EXPECT_EQ(h->Entries.size(), 256u);
    EXPECT_TRUE(p.OwnsHandle);
    // New colours drop the handle; the next one carries them.
    const Bytes raw = testsupport::readBytes(testsupport::fixture("palette/palette.lmp"));
    TMemoryStream s(raw);
    p.LoadFromStream(s);
    // Loading new colours drops the old table, and GetHandle then rebuilds one from the new
    // entries.
    EXPECT_FALSE(p.Handle);
    EXPECT_EQ(p.GetHandle()->Entries[1].peRed, raw[3]);

    // An adopted handle becomes the colours and is not owned; a copy is a separate table.
    auto adopted = std::make_shared<TLogPalette>();
    adopted->Entries.assign(256, TPaletteEntry{1, 2, 3, 0});
    TMy256Palette* q = new TMy256Palette;
    // SetHandle copies the adopted table's colours into Entries but does not take ownership of the
    // table.
    q->SetHandle(adopted);
    EXPECT_FALSE(q->OwnsHandle);
    EXPECT_EQ(q->Entries[200], (TPaletteEntry{1, 2, 3, 0}));
    HPALETTE copy = q->GetHandleCopy();
    // GetHandleCopy returns a new table with equal contents.
    EXPECT_NE(copy, adopted);
    EXPECT_EQ(copy->Entries, adopted->Entries);
    // AddRef raises the count to 2 and Release lowers it to 1. The next Release frees q, so q is
    // not touched afterwards.
    q->AddRef();
    TMy256Palette::Release(q);
    EXPECT_EQ(q->RefCount, 1);
    TMy256Palette::Release(q); // frees it; the adopted table lives on with its owner
    EXPECT_EQ(adopted->Entries[0], (TPaletteEntry{1, 2, 3, 0}));
    // Releasing null is accepted without error.
    TMy256Palette::Release(nullptr);

    auto small = std::make_shared<TLogPalette>();
    small->Entries.assign(16, TPaletteEntry{});
    try {
        // A table with fewer than 256 colours is refused, and the palette keeps its table and
        // colours.
        p.SetHandle(small);
        FAIL();
    } catch (const EDappenError& e) {
        EXPECT_STREQ(e.what(), "TMy256Palette.ConvertHPaletteToEntries error : Palette contains less then 256 colors");
    }
    EXPECT_EQ(p.GetHandle()->Entries.size(), 256u);
    EXPECT_EQ(p.Entries[1].peRed, raw[3]);
    // Taking a copy of a short table (a palette pasted from elsewhere) is refused the same way,
    // keeping the colours and a handle that carries them.
    try {
        p.AssignHandleCopy(small);
        FAIL();
    } catch (const EDappenError& e) {
        EXPECT_STREQ(e.what(), "TMy256Palette.ConvertHPaletteToEntries error : Palette contains less then 256 colors");
    }
    EXPECT_EQ(p.GetHandle()->Entries.size(), 256u);
    EXPECT_EQ(p.GetHandle()->Entries[1].peRed, raw[3]);
    EXPECT_EQ(p.Entries[1].peRed, raw[3]);
}

TEST(Palette, NearestIndexPrefersTheFirstOfEqualColours)
{
    TMy256Palette p;
    for (auto& e : p.Entries)
        e = {0, 0, 0, 0};
    p.Entries[5] = {200, 10, 10, 0};
    p.Entries[9] = {200, 10, 10, 0};
    p.Entries[3] = {0, 0, 250, 0};
    p.ReleaseHandle();
    // (190, 20, 0) is equally near entries 5 and 9, and the lower index wins. (1, 1, 1) ties among
    // the black entries and gives 0.
    EXPECT_EQ(p.NearestIndex(190, 20, 0), 5);
    EXPECT_EQ(p.NearestIndex(0, 0, 255), 3);
    EXPECT_EQ(p.NearestIndex(1, 1, 1), 0);
}

TEST(Parser, TokensOfThePlainMode)
{
    // Tokens split on spaces, commas, tabs, newlines and '!'. "(x)" and "{q}" stay whole, "-5" and
    // "3.5" stay single tokens, and an empty token marks the end.
    auto s = TextStream("  12,ab_c\t(x)\n-5 3.5 {q} 25A!7");
    TMyParser parser(s);
    std::vector<std::string> tokens;
    for (std::string t = parser.NextToken(); !t.empty(); t = parser.NextToken())
        tokens.push_back(t);
    EXPECT_EQ(tokens, (std::vector<std::string>{"12", "ab_c", "(x)", "-5", "3.5", "{q}", "25A", "7"}));
}
