/*
 * Holds a texture as a main picture plus smaller levels. Each level is a TFlatGraphic made on
 * first use by GetLevel, at Width and Height divided by 2 to the power of its index. Sizes must be
 * multiples of 8 and are pushed to every level, and all levels share one palette. A visibility
 * array decides which levels GetWidth, GetHeight and Draw lay out, with Gap around and between
 * them. LoadFromStream and SaveToStream use a header of name, size and level offsets followed by
 * the levels, with an extra 16-byte block while ClipboardMode is set.
 */
#include "texture-editor/core/MipMapGraphicUnit.h"

#include <cmath>
#include <cstring>

#include "platform/core/utf8.h"

namespace dappen {

TMipMapGraphic::~TMipMapGraphic()
{
    FreeLevels();
}

void TMipMapGraphic::FreeLevels()
{
    // Resetting each slot frees the level; the next GetLevel makes a fresh one from the current
    // size.
    for (auto& l : Levels)
        l.reset();
}

void TMipMapGraphic::CheckIndex(int index)
{
    if (index < 0 || index >= MipLevels)
        throw EMipMapException("TMipMapGraphic error : Index out of range");
}

TFlatGraphic* TMipMapGraphic::GetLevel(int index)
{
    CheckIndex(index);
    auto& l = Levels[index];
    // A level is made on first use: at Width 64, level 2 is 64 / 4 = 16 pixels wide, and it takes
    // the current palette if there is one.
    if (!l) {
        l = std::make_unique<TFlatGraphic>();
        l->Width = Width / (1 << index);
        l->Height = Height / (1 << index);
        if (Palette)
            l->SetPalette(Palette);
    }
    return l.get();
}

int TMipMapGraphic::LevelWidth(int i) const
{
    // An existing level reports its own size and a missing one the derived size, so asking never
    // creates a level; callers pass an index already in range.
    return Levels[i] ? Levels[i]->Width : Width / (1 << i);
}

int TMipMapGraphic::LevelHeight(int i) const
{
    return Levels[i] ? Levels[i]->Height : Height / (1 << i);
}

void TMipMapGraphic::SetWidth(int value)
{
    if (value == Width)
        return;
    // Negative sizes are refused along with those that do not halve three times.
    if (value < 0 || value % 8 != 0)
        throw EMipMapException("TMipMapGraphic : Width : " + std::to_string(value) + " not allowed");
    // Levels are resized before Width is stored, so a failing level leaves Width at its old value.
    // Missing levels are first created here at the old size.
    for (int i = 0; i < MipLevels; ++i)
        GetLevel(i)->SetWidth(value / (1 << i));
    Width = value;
    Changed();
}

void TMipMapGraphic::SetHeight(int value)
{
    if (value == Height)
        return;
    if (value < 0 || value % 8 != 0)
        throw EMipMapException("TMipMapGraphic : Height : " + std::to_string(value) + " not allowed");
    for (int i = 0; i < MipLevels; ++i)
        GetLevel(i)->SetHeight(value / (1 << i));
    Height = value;
    Changed();
}

int TMipMapGraphic::GetWidth() const
{
    const std::int64_t g = Gap;
    std::int64_t w = 2 * g;
    // In the landscape layout, a shown main level alone sets the width. Otherwise the shown sub
    // levels sit side by side with a gap between each: Width 64, Gap 4 and levels 1 to 3 shown
    // give 4 + 32 + 4 + 16 + 4 + 8 + 4 = 72.
    if (IsLandscape()) {
        if (LevelVisible[0]) {
            w += LevelWidth(0);
        } else {
            bool any = false;
            for (int i = 1; i < MipLevels; ++i)
                if (LevelVisible[i]) {
                    w += g + LevelWidth(i);
                    any = true;
                }
            if (any)
                w -= g;
        }
    } else {
        // Otherwise the main level and the first shown sub level stand side by side, and the later
        // ones stack under that one.
        if (LevelVisible[0])
            w += LevelWidth(0);
        for (int i = 1; i < MipLevels; ++i)
            if (LevelVisible[i]) {
                w += g + LevelWidth(i);
                break;
            }
    }
    return static_cast<int>(w);
}

int TMipMapGraphic::GetHeight() const
{
    const std::int64_t g = Gap;
    std::int64_t h = 2 * g;
    // Height mirrors GetWidth with the layouts swapped: landscape puts the main level over the row
    // of sub levels, so only the first shown sub level adds its height.
    if (IsLandscape()) {
        if (LevelVisible[0])
            h += LevelHeight(0);
        for (int i = 1; i < MipLevels; ++i)
            if (LevelVisible[i]) {
                h += g + LevelHeight(i);
                break;
            }
    } else {
        if (LevelVisible[0]) {
            h += LevelHeight(0);
        } else {
            bool any = false;
            for (int i = 1; i < MipLevels; ++i)
                if (LevelVisible[i]) {
                    h += g + LevelHeight(i);
                    any = true;
                }
            if (any)
                h -= g;
        }
    }
    return static_cast<int>(h);
}

bool TMipMapGraphic::GetEmpty() const
{
    // Levels never created count as empty.
    for (const auto& l : Levels)
        if (l && !l->GetEmpty())
            return false;
    return true;
}

void TMipMapGraphic::SetPalette(TMy256Palette* palette)
{
    // A palette that differs from the current one is set on every level, creating any that are
    // missing, before the base class gets it.
    if (palette != Palette)
        for (int i = 0; i < MipLevels; ++i)
            GetLevel(i)->SetPalette(palette);
    TSubFlatGraphic::SetPalette(palette);
}

TMy256Palette* TMipMapGraphic::GetPalette()
{
    if (!Palette) {
        // Release is called only after SetPalette has been given the new palette.
        auto* p = new TMy256Palette;
        SetPalette(p);
        TMy256Palette::Release(p);
    }
    return Palette;
}

void TMipMapGraphic::Assign(const TGraphic& source)
{
    if (auto* src = dynamic_cast<const TMipMapGraphic*>(&source)) {
        // Levels of the old size must not outlive it.
        FreeLevels();
        Width = src->Width;
        Height = src->Height;
        Gap = src->Gap;
        Name = src->Name;
        LevelVisible = src->LevelVisible;
        // Only the levels the source has are copied; the rest are made later from the copied size.
        for (int i = 0; i < MipLevels; ++i)
            if (src->Levels[i])
                GetLevel(i)->Assign(*src->Levels[i]);
    }
    TSubFlatGraphic::Assign(source);
}

void TMipMapGraphic::SetLevelVisible(int index, bool shown)
{
    CheckIndex(index);
    if (LevelVisible[index] != shown) {
        LevelVisible[index] = shown;
        Changed();
    }
}

bool TMipMapGraphic::GetLevelVisible(int index) const
{
    CheckIndex(index);
    return LevelVisible[index];
}

void TMipMapGraphic::ShowMainOnly()
{
    const std::array<bool, MipLevels> want{true, false, false, false};
    if (LevelVisible != want) {
        LevelVisible = want;
        Changed();
    }
}

TBitmap& TMipMapGraphic::GetLevelBitmap(int index)
{
    return GetLevel(index)->GetDisplayBitmap();
}

void TMipMapGraphic::SetBitMaps(int index, const TBitmap& bitmap)
{
    CheckIndex(index);
    // The expected size is Width and Height shifted by the index: 64 x 32 at index 2 expects 16 x
    // 8.
    const int ew = Width >> index, eh = Height >> index;
    if (bitmap.Width() != ew || bitmap.Height() != eh)
        throw EMipMapException("TMipMapGraphic.SetBitMaps error : excpected (" + std::to_string(ew) + "," +
                               std::to_string(eh) + ") but bitmap was (" + std::to_string(bitmap.Width()) + "," +
                               std::to_string(bitmap.Height()) + ").");
    GetLevel(index)->SetFromBitmap(bitmap);
    Changed();
}

void TMipMapGraphic::SetFlat(int index, std::unique_ptr<TFlatGraphic> flat)
{
    TFlatGraphic* level = GetLevel(index);
    // The new level must match the current level's size exactly; it gets this graphic's palette,
    // and the old level is freed as it is replaced.
    if (!flat || flat->Width != level->Width || flat->Height != level->Height)
        throw EMipMapException("TMipMapGraphic.SetFlat error : Wrong size");
    flat->SetPalette(GetPalette());
    Levels[index] = std::move(flat);
}

void TMipMapGraphic::SetName(const std::string& text)
{
    // Name is zeroed first so bytes of a longer earlier name do not remain.
    Name.fill(0);
    const std::string cut = plat::cutUtf8(text, Name.size());
    for (std::size_t i = 0; i < cut.size(); ++i)
        Name[i] = cut[i] == ' ' ? '_' : cut[i];
}

std::string TMipMapGraphic::GetName() const
{
    // strnlen stops at the first zero or at the array's end, so a name filling every byte needs no
    // terminator.
    return std::string(Name.data(), strnlen(Name.data(), Name.size()));
}

void TMipMapGraphic::Draw(TCanvas& canvas, const TRect& rect)
{
    const int cw = GetWidth(), ch = GetHeight();
    if (cw <= 0 || ch <= 0)
        return;
    // Everything is scaled from the laid-out size to the rect: a 72-pixel layout drawn into 144
    // pixels gives a scale of 2.
    const double sx = double(RectWidth(rect)) / cw;
    const double sy = double(RectHeight(rect)) / ch;
    // Round half to even, like the rest of the suite.
    int w = static_cast<int>(std::nearbyint(LevelWidth(0) * sx));
    int h = static_cast<int>(std::nearbyint(LevelHeight(0) * sy));
    const int gx = static_cast<int>(std::nearbyint(Gap * sx));
    const int gy = static_cast<int>(std::nearbyint(Gap * sy));
    int px = rect.Left + gx, py = rect.Top + gy;
    const bool landscape = IsLandscape();
    if (LevelVisible[0]) {
        GetLevel(0)->Draw(canvas, {px, py, px + w, py + h});
        // In the landscape layout the sub levels start below the main level and run to the right;
        // otherwise they start to its right and run downwards.
        if (landscape)
            py += gy + h;
        else
            px += gx + w;
    }
    // Width and height halve at every step, even for hidden levels, so each shown level keeps its
    // own size.
    for (int i = 1; i < MipLevels; ++i) {
        w /= 2;
        h /= 2;
        if (!LevelVisible[i])
            continue;
        GetLevel(i)->Draw(canvas, {px, py, px + w, py + h});
        if (landscape)
            px += gx + w;
        else
            py += gy + h;
    }
}

void TMipMapGraphic::LoadFromStream(TMemoryStream& stream)
{
    // Old levels go first so each is rebuilt at the size read from the stream.
    FreeLevels();
    try {
        if (ClipboardMode) {
            std::uint8_t block[16];
            stream.ReadBuffer(block, 16);
            for (int i = 0; i < MipLevels; ++i)
                LevelVisible[i] = block[i] != 0;
        }
        // Level offsets count from here, after any clipboard block.
        const std::int64_t start = stream.Position();
        stream.ReadBuffer(Name.data(), 16);
        const std::int32_t w = stream.ReadI32();
        const std::int32_t h = stream.ReadI32();
        // A size that is negative or not a multiple of 8 throws here, and the catch below resets
        // the graphic.
        SetWidth(w);
        SetHeight(h);
        std::array<std::int32_t, MipLevels> offsets{};
        for (auto& o : offsets)
            o = stream.ReadI32();
        for (int i = 0; i < MipLevels; ++i) {
            // Only the start of each level is checked against the stream size; the level's own
            // LoadFromStream reads the rest.
            if (offsets[i] < 0 || start + offsets[i] > stream.Size())
                throw EMipMapException("TMipMapGraphic.LoadFromStream error : Level " + std::to_string(i) +
                                       " lies outside the data");
            stream.SetPosition(start + offsets[i]);
            TFlatGraphic* level = GetLevel(i);
            level->SetPalette(Palette);
            level->HasHeader = false;
            level->LoadFromStream(stream);
        }
    } catch (...) {
        // Nothing half-read stays behind: no levels and no size.
        FreeLevels();
        Width = 0;
        Height = 0;
        throw;
    }
    Changed();
}

void TMipMapGraphic::SaveToStream(TMemoryStream& stream)
{
    if (ClipboardMode) {
        std::uint8_t block[16] = {};
        for (int i = 0; i < MipLevels; ++i)
            block[i] = LevelVisible[i] ? 1 : 0;
        // Visibility fills the first bytes of the block, and 12 name bytes follow from offset 4.
        std::memcpy(block + 4, Name.data(), 12);
        stream.WriteBuffer(block, 16);
    }
    TMemoryStream tex;
    tex.WriteBuffer(Name.data(), 16);
    tex.WriteI32(Width);
    tex.WriteI32(Height);
    // Sixteen zero bytes hold the place of the level offsets, which are patched at position 24,
    // just after the 16-byte name and the two 32-bit sizes.
    tex.WriteBuffer("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);
    std::array<std::int32_t, MipLevels> offsets{};
    for (int i = 0; i < MipLevels; ++i) {
        // Offsets count from the start of this texture, so the first level starts at 40.
        offsets[i] = static_cast<std::int32_t>(tex.Position());
        TFlatGraphic* level = GetLevel(i);
        level->HasHeader = false;
        level->SaveToStream(tex);
    }
    tex.SetPosition(24);
    for (auto o : offsets)
        tex.WriteI32(o);
    // The texture is built in its own stream so the offsets can be patched before it is written
    // out whole.
    stream.Write(tex.Data());
}

namespace {
// Sets ClipboardMode for the span of one transfer.
struct ClipboardModeScope {
    bool& flag;
    // The flag is set on construction and cleared on destruction, so it is cleared even when the
    // transfer throws.
    explicit ClipboardModeScope(bool& f) : flag(f) { flag = true; }
    ~ClipboardModeScope() { flag = false; }
};
} // namespace

TClipboardData TMipMapGraphic::SaveToClipboardFormat()
{
    ClipboardModeScope scope(ClipboardMode);
    return TSubFlatGraphic::SaveToClipboardFormat();
}

void TMipMapGraphic::LoadFromClipboardFormat(const TClipboardData& data)
{
    ClipboardModeScope scope(ClipboardMode);
    TSubFlatGraphic::LoadFromClipboardFormat(data);
}

void TMipMapGraphic::ResizeSubMips()
{
    TBitmap& main = GetLevel(0)->GetDisplayBitmap();
    // An empty main picture leaves the sub levels as they are.
    if (main.Empty())
        return; // no picture to resize from
    for (int i = 1; i < MipLevels; ++i) {
        TBitmap bmp(Width >> i, Height >> i);
        TBitmapCanvas canvas(bmp);
        // Each sub level becomes a stretched copy of the main picture at Width and Height shifted
        // by its index.
        canvas.StretchDraw({0, 0, bmp.Width(), bmp.Height()}, main);
        GetLevel(i)->SetFromBitmap(bmp);
    }
}

namespace {
TRGBQuad Average4(TRGBQuad a, TRGBQuad b, TRGBQuad c, TRGBQuad d)
{
    // Each channel is the truncated mean of four: 10, 11, 12 and 13 give 46 / 4 = 11.
    auto avg = [](int p, int q, int r, int s) { return static_cast<std::uint8_t>((p + q + r + s) / 4); };
    return {avg(a.rgbBlue, b.rgbBlue, c.rgbBlue, d.rgbBlue), avg(a.rgbGreen, b.rgbGreen, c.rgbGreen, d.rgbGreen),
            avg(a.rgbRed, b.rgbRed, c.rgbRed, d.rgbRed),
            avg(a.rgbReserved, b.rgbReserved, c.rgbReserved, d.rgbReserved)};
}
} // namespace

void TMipMapGraphic::ResampleSubMips()
{
    TBitmap& main = GetLevel(0)->GetDisplayBitmap();
    // A main picture smaller than the graphic's size leaves the sub levels untouched.
    if (main.Width() < Width || main.Height() < Height)
        return; // no picture to resample from
    TBitmap l1(Width / 2, Height / 2), l2(Width / 4, Height / 4), l3(Width / 8, Height / 8);
    l1.Palette = l2.Palette = l3.Palette = main.Palette;
    // The picture is walked in 8 x 8 blocks, each giving 4 x 4 pixels of level 1. Their 2 x 2
    // averages give level 2, and the average of those gives the single level 3 pixel. Each level
    // therefore averages the one above it, not the main picture.
    for (int bx = 0; bx < Width / 8; ++bx)
        for (int by = 0; by < Height / 8; ++by) {
            TRGBQuad a1[4][4];
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const int sx = 8 * bx + 2 * x, sy = 8 * by + 2 * y;
                    a1[y][x] = Average4(main.Pixel(sx, sy), main.Pixel(sx + 1, sy), main.Pixel(sx, sy + 1),
                                        main.Pixel(sx + 1, sy + 1));
                    l1.SetPixel(4 * bx + x, 4 * by + y, a1[y][x]);
                }
            TRGBQuad a2[2][2];
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    a2[j][i] = Average4(a1[2 * j][2 * i], a1[2 * j][2 * i + 1], a1[2 * j + 1][2 * i],
                                        a1[2 * j + 1][2 * i + 1]);
                    l2.SetPixel(2 * bx + i, 2 * by + j, a2[j][i]);
                }
            l3.SetPixel(bx, by, Average4(a2[0][0], a2[0][1], a2[1][0], a2[1][1]));
        }
    GetLevel(1)->SetFromBitmap(l1);
    GetLevel(2)->SetFromBitmap(l2);
    GetLevel(3)->SetFromBitmap(l3);
}

} // namespace dappen
