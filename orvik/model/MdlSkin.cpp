// Skins, skin groups and the skin list.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "orvik/colour/BmpFiler.h"
#include "orvik/colour/DefPal.h"
#include "orvik/model/Mdl.h"
#include "orvik/model/MdlSect.h"
#include "orvik/foundation/core/NumUtils.h"

namespace orvik {

namespace {
// Fill colour shared by every skin, read and written through AccessFillColor; SetSize clears each
// new picture to it and gives it the full pixel count.
std::uint8_t fillColor = 0;

// Keeps the picture filer from holding on to a skin's bitmap after one import or export.
struct FilerTarget {
    TBitmapFiler& filer;
    // The destructor detaches the bitmap from the shared filer even when the import or export
    // throws, so the filer never keeps a pointer to a skin's picture.
    FilerTarget(TBitmapFiler& f, TWinGBitmap* bitmap) : filer(f) { filer.SetBitmap(bitmap); }
    ~FilerTarget() { filer.SetBitmap(nullptr); }
};

// Copies the rectangle (x, y, w, h) of one picture to (dx, dy) of another, clipped to both.
void copyRect(const TWinGBitmap& src, int x, int y, int w, int h, TWinGBitmap& dst, int dx, int dy)
{
    // Each row and each pixel is checked against both pictures on its own, so negative offsets or
    // rectangles larger than either picture just skip the parts that fall outside.
    for (int r = 0; r < h; ++r) {
        const int sy = y + r, ty = dy + r;
        if (sy < 0 || sy >= src.Height() || ty < 0 || ty >= dst.Height())
            continue;
        for (int c = 0; c < w; ++c) {
            const int sx = x + c, tx = dx + c;
            if (sx < 0 || sx >= src.Width() || tx < 0 || tx >= dst.Width())
                continue;
            dst.Rows(ty)[tx] = src.Rows(sy)[sx];
        }
    }
}
} // namespace

// ---- TMDLBitmap

TMDLBitmap::TMDLBitmap(TMDL* model)
    : TMDLSection(model), Bitmap(std::make_unique<TWinGBitmap>()), ownColorMap_(std::make_unique<TWinGColorMap>())
{
    // The skin starts with a copy of the default colour map and a 2 x 1 picture cleared to the
    // fill colour.
    ownColorMap_->Assign(&DefaultColorMap());
    Bitmap->SetPalette(ColorMap().Palette().Handle());
    SetSize(2, 1);
}

TMDLBitmap::~TMDLBitmap() = default;

TWinGColorMap& TMDLBitmap::ColorMap()
{
    // With a global palette every skin shares the default map and its own map is ignored; with no
    // model the skin always uses its own map.
    if (model_ && model_->Properties->GlobalPalette)
        return DefaultColorMap();
    return *ownColorMap_;
}

void TMDLBitmap::AccessFillColor(int request, std::uint8_t& value)
{
    // Request 0 reads the shared fill colour into value, 1 stores value as the fill colour, and
    // any other request does nothing.
    if (request == 0)
        value = fillColor;
    else if (request == 1)
        fillColor = value;
}

void TMDLBitmap::SetSize(int width, int height)
{
    // At least 2 x 1, so each half of the skin (Width() / 2, used for front and back) has at least
    // one column.
    width = std::max(width, 2);
    height = std::max(height, 1);
    Bitmap->SetSize(width, height);
    // Every byte of the pixel buffer becomes the fill colour, so its usage count is the whole
    // buffer size and every other count is zero.
    std::memset(Bitmap->Bits(), fillColor, std::size_t(Bitmap->BitsSize()));
    ColorUsage.fill(0);
    ColorUsage[fillColor] = std::uint32_t(Bitmap->BitsSize());
}

void TMDLBitmap::Resize(int width, int height)
{
    // The old pixels are copied out first because SetSize clears the picture to the fill colour.
    TWinGBitmap old;
    old.Assign(*Bitmap);
    SetSize(width, height);
    const int nw = Width(), nh = Height(), ow = old.Width(), oh = old.Height();
    // Nearest source pixel: the centre of each target pixel mapped back (columns worked out once).
    std::vector<int> columns(static_cast<std::size_t>(nw));
    for (int x = 0; x < nw; ++x)
        columns[std::size_t(x)] = int((std::int64_t(x) * 2 + 1) * ow / (std::int64_t(nw) * 2));
    for (int y = 0; y < nh; ++y) {
        const int sy = int((std::int64_t(y) * 2 + 1) * oh / (std::int64_t(nh) * 2));
        const std::uint8_t* src = old.Rows(sy);
        std::uint8_t* dst = Bitmap->Rows(y);
        for (int x = 0; x < nw; ++x)
            dst[x] = src[columns[std::size_t(x)]];
    }
    // The counts SetSize left describe the cleared picture, not the resampled one.
    CountColorUsage();
}

void TMDLBitmap::CopyTo(TMDLBitmap& dest) const
{
    // Copying a skin onto itself is a no-op.
    if (&dest == this)
        return;
    dest.Name = Name;
    dest.Interval = Interval;
    // The destination takes this skin's size and raw pixels; its usage counts are recounted rather
    // than copied.
    dest.Bitmap->SetSize(Width(), Height());
    std::memcpy(dest.Bitmap->Bits(), Bitmap->Bits(), std::size_t(Bitmap->BitsSize()));
    dest.CountColorUsage();
    TWinGColorMap& source = const_cast<TMDLBitmap*>(this)->ColorMap();
    TWinGColorMap& target = dest.ColorMap();
    // When both skins use the shared default map they hold the same object and nothing is
    // assigned; ColorMap is non-const, hence the const_cast.
    if (&target != &source)
        target.Assign(&source);
    dest.Bitmap->SetPalette(target.Palette().Handle());
}

void TMDLBitmap::CountColorUsage()
{
    // Recounts every colour index over the whole buffer; a negative size is treated as an empty
    // buffer.
    TWinGPaletteMap::Histogram(Bitmap->Bits(), std::size_t(std::max<std::int64_t>(Bitmap->BitsSize(), 0)), ColorUsage.data());
}

void TMDLBitmap::moveCount(std::uint8_t from, std::uint8_t to)
{
    // The decrement stops at zero, so a count that is already zero cannot wrap round on the
    // unsigned counter.
    if (ColorUsage[from] > 0)
        --ColorUsage[from];
    ++ColorUsage[to];
}

void TMDLBitmap::ReplaceColor(std::uint8_t oldIndex, std::uint8_t newIndex)
{
    std::uint8_t* p = Bitmap->Bits();
    const std::int64_t n = Bitmap->BitsSize();
    for (std::int64_t i = 0; i < n; ++i)
        if (p[i] == oldIndex) {
            p[i] = newIndex;
            // Counts move one pixel at a time; when both indices are the same the counts end
            // unchanged.
            moveCount(oldIndex, newIndex);
        }
}

void TMDLBitmap::ReplaceColors(const std::bitset<256>& set)
{
    TWinGPaletteMap map;
    map.RestrictTo(set, ColorMap().Palette());
    for (int i = 0; i < 256; ++i)
        if (!set[std::size_t(i)])
            map[i] = std::uint8_t(i);
    map.RemapBits(Bitmap->Bits(), std::size_t(Bitmap->BitsSize()), ColorUsage.data());
}

void TMDLBitmap::MoveTo(int x, int y)
{
    PenX = x;
    PenY = y;
    // Starting a stroke paints a dot, so a single click without a drag still marks the skin.
    PaintDot(x, y, PaintColor);
}

void TMDLBitmap::LineTo(int x, int y)
{
    const int dx = x - PenX, dy = y - PenY;
    // A jump of MaxStrokeGap or more on either axis starts a new stroke instead of drawing a long
    // connecting line.
    if (std::abs(dx) >= MaxStrokeGap || std::abs(dy) >= MaxStrokeGap) {
        MoveTo(x, y);
        return;
    }
    // The longer axis steps one pixel at a time while the other advances by a fraction per step;
    // from (0, 0) to (4, 2) X runs 0 to 4 with f = 0, 0.5, 1, 1.5, 2 before rounding. Equal
    // lengths take the second branch, and a zero-length move paints nothing.
    if (std::abs(dy) < std::abs(dx)) {
        double f = PenY;
        const double step = double(dy) / std::abs(dx);
        const int dir = dx > 0 ? 1 : -1;
        for (int X = PenX;; X += dir) {
            PaintDot(X, int(Round(f)), PaintColor);
            f += step;
            if (X == x)
                break;
        }
    } else if (dy != 0) {
        double f = PenX;
        const double step = double(dx) / std::abs(dy);
        const int dir = dy > 0 ? 1 : -1;
        for (int Y = PenY;; Y += dir) {
            PaintDot(int(Round(f)), Y, PaintColor);
            f += step;
            if (Y == y)
                break;
        }
    }
    // The pen ends at the target so the next LineTo continues from here.
    PenX = x;
    PenY = y;
}

void TMDLBitmap::PaintDot(int x, int y, std::uint8_t colour)
{
    // The dot is a square of PenSize pixels a side (at least 1): rows run from y - h to y + h + d
    // % 2, which is d + 1 rows. PenSize 4 gives d = 3, h = 1, rows y - 1 to y + 2, so even sizes
    // reach one extra pixel right and down.
    const int d = PenSize > 0 ? PenSize - 1 : 0;
    const int h = d / 2;
    const int w = Width(), ht = Height();
    for (int r = y - h; r <= y + h + d % 2; ++r) {
        if (r < 0 || r >= ht)
            continue;
        std::uint8_t* row = Bitmap->Rows(r);
        for (int c = x - h; c <= x + h + d % 2; ++c) {
            if (c < 0 || c >= w)
                continue;
            // Counts move before the pixel is overwritten, because moveCount needs the old index.
            moveCount(row[c], colour);
            row[c] = colour;
        }
    }
}

void TMDLBitmap::FloodFill(int x, int y, std::uint8_t colour)
{
    const int w = Width(), h = Height();
    // Outside the picture nothing is filled; when the seed already has the fill colour the filled
    // pixels would still match the target, so the method returns at once.
    if (x < 0 || y < 0 || x >= w || y >= h)
        return;
    const std::uint8_t target = Pixels(x, y);
    if (target == colour)
        return;
    // An explicit stack replaces recursion: state 0 tests and fills a pixel, then states 1, 2 and
    // 3 are its resume points. The pixel below is visited first, then left, above and right, so
    // the four neighbours are taken in that order.
    struct Entry {
        int x, y, state;
    };
    constexpr std::size_t maxEntries = 5000001;
    std::vector<Entry> stack;
    stack.reserve(10000);
    auto push = [&](int px, int py, int state) {
        // At 5000001 pending entries the fill stops with EMDLError rather than growing further.
        if (stack.size() >= maxEntries)
            throw EMDLError("Trying to push on a full stack");
        stack.push_back({px, py, state});
    };
    push(x, y, 0);
    while (!stack.empty()) {
        const Entry e = stack.back();
        stack.pop_back();
        switch (e.state) {
        case 0:
            // Bounds are tested when an entry is popped, so neighbours off the picture are pushed
            // and then discarded.
            if (e.x >= 0 && e.y >= 0 && e.x < w && e.y < h && Bitmap->Rows(e.y)[e.x] == target) {
                Bitmap->Rows(e.y)[e.x] = colour;
                moveCount(target, colour);
                push(e.x, e.y, 1);
                push(e.x, e.y + 1, 0);
            }
            break;
        case 1:
            push(e.x, e.y, 2);
            push(e.x - 1, e.y, 0);
            break;
        case 2:
            push(e.x, e.y, 3);
            push(e.x, e.y - 1, 0);
            break;
        default: push(e.x + 1, e.y, 0); break;
        }
    }
}

void TMDLBitmap::PaintTrianglesOnSkin()
{
    // A skin with no model has no triangles to draw.
    if (!model_)
        return;
    const TMDLTriangleList& tris = *model_->Triangles;
    const TMDLVertexList& sv = *model_->SkinVertices;
    TWinGCanvas& canvas = Bitmap->Canvas();
    // The index itself: matching its colour could pick an earlier entry of the same colour.
    canvas.Pen.Color = PaletteIndex(PaintColor);
    // Back-skin triangles place their seam vertices in the right half, shifted by half the width.
    const int half = Width() / 2;
    for (int i = 0; i < tris.Count(); ++i) {
        const TMDLTriangle& t = tris[i];
        TPoint p[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            // A triangle that names any skin vertex out of range is skipped entirely.
            if (int(t.SkinVertices[k]) >= sv.Count()) {
                ok = false;
                break;
            }
            const TMDLSkinVertex& v = sv[int(t.SkinVertices[k])];
            p[k] = Point(v.S + (t.BackSkin && v.OnSeam ? half : 0), v.T);
        }
        if (!ok)
            continue;
        canvas.MoveTo(p[0].X, p[0].Y);
        canvas.LineTo(p[1].X, p[1].Y);
        canvas.LineTo(p[2].X, p[2].Y);
        canvas.LineTo(p[0].X, p[0].Y);
    }
    // Lines drawn on the canvas bypass moveCount, so the counts are rebuilt from the pixels.
    CountColorUsage();
}

void TMDLBitmap::MergeSkin(const TMDLBitmap& other)
{
    TWinGBitmap a, b;
    a.Assign(*Bitmap);
    b.Assign(*other.Bitmap);
    const int wa = a.Width(), wb = b.Width();
    SetSize(wa + wb, std::max(a.Height(), b.Height()));
    // The result is laid out as this skin's front half, the other's front half, this skin's back
    // half, then the other's back half. For widths 8 and 4 they land at columns 0-3, 4-5, 6-9 and
    // 10-11; rows below the shorter picture keep the fill colour.
    const int ha = wa / 2, hb = wb / 2;
    copyRect(a, 0, 0, ha, a.Height(), *Bitmap, 0, 0);
    copyRect(b, 0, 0, hb, b.Height(), *Bitmap, ha, 0);
    copyRect(a, ha, 0, ha, a.Height(), *Bitmap, ha + hb, 0);
    copyRect(b, hb, 0, hb, b.Height(), *Bitmap, ha + hb + ha, 0);
    CountColorUsage();
}

void TMDLBitmap::SaveToFile(const std::string& fileName)
{
    // The palette is attached first so the exported picture carries the skin's current colours.
    Bitmap->SetPalette(ColorMap().Palette().Handle());
    TBitmapFiler& filer = *TBitmapFiler::Instance();
    FilerTarget target(filer, Bitmap.get());
    filer.ExportByFileName(fileName);
}

void TMDLBitmap::SaveToBMPStream(TStream& stream)
{
    Bitmap->SetPalette(ColorMap().Palette().Handle());
    TBitmapFiler& filer = *TBitmapFiler::Instance();
    FilerTarget target(filer, Bitmap.get());
    int index;
    // A filer without a bmp format is reported through MDLError.
    if (!filer.FindFormat("bmp", index))
        MDLError("No bitmap format");
    filer.Formats(index)->ExportToStream(stream);
}

// Shared import path for file and stream loads: the filer is set up, runs the given import, and
// has its flags cleared again.
void TMDLBitmap::importWith(const std::function<void()>& import, bool stretch)
{
    Bitmap->SetPalette(ColorMap().Palette().Handle());
    TBitmapFiler& filer = *TBitmapFiler::Instance();
    const bool global = model_ && model_->Properties->GlobalPalette;
    {
        FilerTarget target(filer, Bitmap.get());
        // With a per-skin palette the filer keeps the picture's palette, and it is copied into
        // this skin's own map afterwards.
        filer.UsePalette = !global;
        filer.StretchToFit = stretch;
        // The skin keeps the size the list gives all skins; unstretched, a larger picture is cropped.
        filer.ResizeBitmap = false;
        try {
            import();
        } catch (...) {
            // All three flags are cleared on failure as well, so the next user of the shared filer
            // starts from false, and the counts are rebuilt for whatever pixels are present when
            // the exception leaves.
            filer.UsePalette = filer.StretchToFit = filer.ResizeBitmap = false;
            CountColorUsage();
            throw;
        }
        filer.UsePalette = filer.StretchToFit = filer.ResizeBitmap = false;
    }
    if (!global) {
        // The imported palette replaces this skin's own colour map, and its light table is rebuilt
        // with FullbrightCount set to 1.
        ownColorMap_->Palette().AssignHandle(Bitmap->GetPalette());
        ownColorMap_->FullbrightCount = 1;
        ownColorMap_->CalcLightTable();
    }
    CountColorUsage();
}

void TMDLBitmap::LoadFromFile(const std::string& fileName, bool stretch)
{
    // The lambda captures by reference, which holds because importWith calls it before returning.
    importWith([&] { TBitmapFiler::Instance()->ImportByFileName(fileName); }, stretch);
}

void TMDLBitmap::LoadFromBMPStream(TStream& stream, bool stretch)
{
    importWith(
        [&] {
            TBitmapFiler& filer = *TBitmapFiler::Instance();
            int index;
            if (!filer.FindFormat("bmp", index))
                MDLError("No bitmap format");
            filer.Formats(index)->ImportFromStream(stream);
        },
        stretch);
}

void TMDLBitmap::LoadFromStream(TStream& stream)
{
    // The stream holds raw pixel bytes only, exactly BitsSize of them, with no header or size.
    const std::int64_t size = Bitmap->BitsSize();
    std::uint8_t* bits = Bitmap->Bits();
    if (auto* mem = dynamic_cast<TMemoryStream*>(&stream)) {
        // A short stream would leave part of the skin from before: refuse it whole.
        if (mem->GetSize() < size)
            MDLError("Not enough skin data");
        // A memory stream is read from the start of its memory, whatever its position.
        std::memcpy(bits, mem->Memory(), std::size_t(size));
    } else {
        // Other streams are rewound and read until the buffer is full or a read returns nothing;
        // with a short stream the remaining pixels keep their old values.
        stream.SetPosition(0);
        std::int64_t got = 0;
        while (got < size) {
            const std::int64_t n = stream.Read(bits + got, size - got);
            if (n <= 0)
                break;
            got += n;
        }
    }
    CountColorUsage();
}

void TMDLBitmap::SaveToStream(TStream& stream)
{
    if (auto* mem = dynamic_cast<TMemoryStream*>(&stream)) {
        // A memory stream is resized to exactly the pixel data and filled from its start; any
        // other stream is written at its current position.
        mem->SetSize(Bitmap->BitsSize());
        std::memcpy(mem->Memory(), Bitmap->Bits(), std::size_t(Bitmap->BitsSize()));
        return;
    }
    stream.WriteBuffer(Bitmap->Bits(), Bitmap->BitsSize());
}

// ---- TMDLBitmapGroup

int TMDLBitmapGroup::IndexOf(const TMDLBitmap* skin) const
{
    // Skins are matched by identity, not by contents; -1 means the skin is not in this group.
    for (int i = 0; i < Count(); ++i)
        if (skins_[std::size_t(i)].get() == skin)
            return i;
    return -1;
}

std::unique_ptr<TMDLBitmap> TMDLBitmapGroup::NewSkin()
{
    // The new skin is not added to the group, has the constructor's 2 x 1 size, and belongs to the
    // caller.
    auto skin = std::make_unique<TMDLBitmap>(model_);
    skin->Name = "new skin";
    return skin;
}

void TMDLBitmapGroup::Add(std::unique_ptr<TMDLBitmap> skin) { skins_.push_back(std::move(skin)); }

void TMDLBitmapGroup::InsertAt(int i, std::unique_ptr<TMDLBitmap> skin)
{
    // Out-of-range positions are clamped, so they insert at the front or the end. Delete and
    // Remove do no such check, so their index must be valid.
    i = std::clamp(i, 0, Count());
    skins_.insert(skins_.begin() + i, std::move(skin));
}

void TMDLBitmapGroup::Delete(int i) { skins_.erase(skins_.begin() + i); }

std::unique_ptr<TMDLBitmap> TMDLBitmapGroup::Remove(int i)
{
    auto skin = std::move(skins_[std::size_t(i)]);
    skins_.erase(skins_.begin() + i);
    return skin;
}

void TMDLBitmapGroup::SetCount(int n)
{
    n = std::max(n, 0);
    // Skins added here keep NewSkin's 2 x 1 size; surplus skins are destroyed from the end.
    while (Count() < n)
        Add(NewSkin());
    while (Count() > n)
        skins_.pop_back();
}

void TMDLBitmapGroup::CopyTo(TMDLBitmapGroup& dest) const
{
    // Skins are appended to dest without clearing it, and each copy is created for this group's
    // model.
    for (const auto& skin : skins_) {
        auto copy = std::make_unique<TMDLBitmap>(model_);
        skin->CopyTo(*copy);
        dest.Add(std::move(copy));
    }
}

// ---- TMDLBitmapList

TMDLBitmapList::TMDLBitmapList(TMDL* model) : TMDLSection(model) { Reset(); }

void TMDLBitmapList::Reset()
{
    // No groups means SkinCount becomes 0; 2 x 1 matches the smallest size a skin allows.
    groups_.clear();
    RebuildIndex();
    SkinWidth = 2;
    SkinHeight = 1;
}

TMDLBitmapGroup* TMDLBitmapList::NewGroup()
{
    groups_.push_back(std::make_unique<TMDLBitmapGroup>(model_));
    return groups_.back().get();
}

void TMDLBitmapList::EnsureSkin()
{
    if (SkinCount != 0)
        return;
    // The list always ends up with at least one skin: a new group holding one skin, sized to the
    // list. The index is rebuilt first because Skins(0) reads through it.
    NewGroup()->Add(groups_.back()->NewSkin());
    RebuildIndex();
    Skins(0)->SetSize(SkinWidth, SkinHeight);
}

TMDLBitmap* TMDLBitmapList::Skins(int i) const
{
    // index_ maps a flat skin number to (group, position in group) with no bounds check, so it
    // must be rebuilt after every change to the groups.
    const auto& e = index_[std::size_t(i)];
    return Groups(e.first)->Bitmaps(e.second);
}

int TMDLBitmapList::IndexOfSkin(const TMDLBitmap* skin) const
{
    for (int i = 0; i < SkinCount; ++i)
        if (Skins(i) == skin)
            return i;
    return -1;
}

int TMDLBitmapList::FirstSkinOfGroup(int g) const
{
    if (GroupCount() == 0)
        return 0;
    // A group number past the end means the last group; 0 is returned when there are no groups or
    // the group is not found. With groups of 2 and 3 skins, group 1 starts at skin 2.
    if (g >= GroupCount())
        g = GroupCount() - 1;
    for (int i = 0; i < SkinCount; ++i)
        if (index_[std::size_t(i)].first == g)
            return i;
    return 0;
}

void TMDLBitmapList::SetGroupCount(int n)
{
    n = std::max(n, 0);
    while (GroupCount() < n)
        NewGroup()->Add(groups_.back()->NewSkin());
    while (GroupCount() > n)
        groups_.pop_back();
    RebuildIndex();
}

void TMDLBitmapList::RebuildIndex()
{
    index_.clear();
    // Flat numbering follows group order, then order within a group: groups of 2 and 1 skins give
    // (0,0), (0,1), (1,0) and SkinCount 3.
    for (int g = 0; g < GroupCount(); ++g)
        for (int k = 0; k < Groups(g)->Count(); ++k)
            index_.emplace_back(g, k);
    SkinCount = int(index_.size());
}

void TMDLBitmapList::dropIfEmpty(int g)
{
    // Operations that take skins out of a group call this so that no empty group is left behind.
    if (g >= 0 && g < GroupCount() && Groups(g)->Count() == 0)
        groups_.erase(groups_.begin() + g);
}

int TMDLBitmapList::AddSkinAfter(int i)
{
    const int g = GroupOfSkin(i);
    // The code then treats flat index i + 1 as the new skin and gives it the list's size.
    Groups(g)->AddNewAfter(SkinInGroup(i));
    RebuildIndex();
    Skins(i + 1)->SetSize(SkinWidth, SkinHeight);
    return i + 1;
}

// The removed skin is destroyed when the returned pointer is discarded.
void TMDLBitmapList::DeleteSkin(int i) { RemoveSkin(i); }

std::unique_ptr<TMDLBitmap> TMDLBitmapList::RemoveSkin(int i)
{
    const int g = GroupOfSkin(i);
    auto skin = Groups(g)->Remove(SkinInGroup(i));
    // Removing a group's last skin removes the group too, before the index is rebuilt.
    dropIfEmpty(g);
    RebuildIndex();
    return skin;
}

void TMDLBitmapList::DeleteGroup(int g)
{
    // The group and all its skins are destroyed; g is not range-checked.
    groups_.erase(groups_.begin() + g);
    RebuildIndex();
}

void TMDLBitmapList::DuplicateSkin(int i, int count)
{
    TMDLBitmap* source = Skins(i);
    TMDLBitmapGroup* group = Groups(GroupOfSkin(i));
    for (int n = 0; n < count; ++n) {
        auto copy = std::make_unique<TMDLBitmap>(model_);
        source->CopyTo(*copy);
        // Each copy goes directly after the source, which is looked up again by pointer every
        // time; all copies keep the source's size.
        group->InsertAfter(group->IndexOf(source), std::move(copy));
    }
    RebuildIndex();
}

void TMDLBitmapList::DuplicateGroup(int g, int count)
{
    for (int n = 0; n < count; ++n) {
        auto copy = std::make_unique<TMDLBitmapGroup>(model_);
        Groups(g)->CopyTo(*copy);
        // Copies are inserted after g, so Groups(g) stays the same original group on every pass.
        groups_.insert(groups_.begin() + g + 1, std::move(copy));
    }
    RebuildIndex();
}

bool TMDLBitmapList::MoveSkin(int from, int to)
{
    if (from == to)
        return false;
    // Skins and groups are held by pointer because removing the moving skin shifts the flat
    // numbers; the anchor is found again afterwards.
    TMDLBitmap* moving = Skins(from);
    const int fg = GroupOfSkin(from);
    TMDLBitmapGroup* source = Groups(fg);
    TMDLBitmapGroup* targetGroup = Groups(GroupOfSkin(to));
    TMDLBitmap* anchor = Skins(to);
    auto skin = source->Remove(source->IndexOf(moving));
    // Moving down lands after the anchor and moving up lands before it, so the skin ends at flat
    // index to either way: [A,B,C] moving 0 to 2 gives [B,C,A], moving 2 to 0 gives [C,A,B].
    if (to > from)
        targetGroup->InsertAfter(targetGroup->IndexOf(anchor), std::move(skin));
    else
        targetGroup->InsertAt(targetGroup->IndexOf(anchor), std::move(skin));
    // The source group is checked only after the insert; it cannot be the target, because that
    // group still holds the anchor.
    dropIfEmpty(fg);
    RebuildIndex();
    return true;
}

bool TMDLBitmapList::MoveGroup(int from, int to)
{
    if (from == to)
        return false;
    auto group = std::move(groups_[std::size_t(from)]);
    groups_.erase(groups_.begin() + from);
    // to counts positions in the shortened list: past the end appends, negative clamps to 0.
    // [A,B,C] moving 0 to 2 gives [B,C,A].
    if (to >= GroupCount())
        groups_.push_back(std::move(group));
    else
        groups_.insert(groups_.begin() + std::max(to, 0), std::move(group));
    RebuildIndex();
    return true;
}

bool TMDLBitmapList::MoveSkinToGroup(int i, int g)
{
    const int own = GroupOfSkin(i);
    // The skin goes to the front of the target group; only moving a group's sole skin into its own
    // group is refused, since nothing would change.
    if (own == g && Groups(own)->Count() == 1)
        return false;
    // The target is held by pointer because dropIfEmpty may erase the source group and shift group
    // numbers.
    TMDLBitmapGroup* target = Groups(g);
    auto skin = Groups(own)->Remove(SkinInGroup(i));
    target->InsertFirst(std::move(skin));
    dropIfEmpty(own);
    RebuildIndex();
    return true;
}

void TMDLBitmapList::AppendGroupToPrevious(int g)
{
    // For g = 0 or out of range nothing is merged and only the index is rebuilt; otherwise skins
    // keep their order at the end of the previous group.
    if (g > 0 && g < GroupCount()) {
        TMDLBitmapGroup* source = Groups(g);
        TMDLBitmapGroup* dest = Groups(g - 1);
        while (source->Count() > 0)
            dest->Add(source->Remove(0));
        groups_.erase(groups_.begin() + g);
    }
    RebuildIndex();
}

void TMDLBitmapList::SplitGroupAtSkin(int i)
{
    const int g = GroupOfSkin(i);
    const int k = SkinInGroup(i);
    TMDLBitmapGroup* old = Groups(g);
    // A skin that is already first in its group leaves nothing to split off.
    if (k == 0 || k >= old->Count())
        return;
    auto group = std::make_unique<TMDLBitmapGroup>(model_);
    // The skins before k move into a new group placed in front, so skin i becomes the first skin
    // of the original group, now at g + 1.
    for (int n = 0; n < k; ++n)
        group->Add(old->Remove(0));
    groups_.insert(groups_.begin() + g, std::move(group));
    RebuildIndex();
}

void TMDLBitmapList::SetSkinSize(int width, int height)
{
    // The list's size is the size every skin has, and a skin is at least 2 x 1.
    width = std::max(width, 2);
    height = std::max(height, 1);
    TMDLVertexList& sv = *model_->SkinVertices;
    // Skin vertex coordinates scale by new over old size and truncate: width 64 to 128 takes S =
    // 10 to 20, width 128 to 64 takes S = 11 to 5. The old size is clamped so it is never zero.
    const std::int64_t ow = std::max(2, SkinWidth), oh = std::max(1, SkinHeight);
    for (int i = 0; i < sv.Count(); ++i) {
        sv[i].S = std::int32_t(std::int64_t(sv[i].S) * width / ow);
        sv[i].T = std::int32_t(std::int64_t(sv[i].T) * height / oh);
    }
    for (int i = 0; i < SkinCount; ++i)
        Skins(i)->Resize(width, height);
    SkinWidth = width;
    SkinHeight = height;
}

void TMDLBitmapList::CropSkins()
{
    // Skin vertices that share triangles are grouped into islands, and each island's bounding box
    // is taken with back-half coordinates folded onto the front. The boxes are packed left to
    // right with 2-pixel margins, front copies in the new left half and back copies in the right
    // half; vertices and every skin's pixels are then rewritten to match.
    TMDLVertexList& sv = *model_->SkinVertices;
    const TMDLTriangleList& tris = *model_->Triangles;
    const int n = sv.Count();
    constexpr std::uint32_t none = 0xFFFFFFFFu;
    std::vector<std::uint32_t> island(static_cast<std::size_t>(n), none);

    // Triangles by skin vertex, so that spreading an island does not rescan every triangle.
    std::vector<std::vector<int>> users(static_cast<std::size_t>(n));
    // Skin vertex indices out of range are ignored when building this table and when spreading
    // islands.
    for (int t = 0; t < tris.Count(); ++t)
        for (std::uint32_t v : tris[t].SkinVertices)
            if (v < std::uint32_t(n))
                users[v].push_back(t);

    std::uint32_t islands = 0;
    std::vector<int> stack;
    // A vertex used by no triangle becomes an island of its own.
    for (int v = 0; v < n; ++v) {
        if (island[std::size_t(v)] != none)
            continue;
        const std::uint32_t id = islands++;
        island[std::size_t(v)] = id;
        stack.push_back(v);
        while (!stack.empty()) {
            const int u = stack.back();
            stack.pop_back();
            for (int t : users[std::size_t(u)])
                for (std::uint32_t w : tris[t].SkinVertices)
                    if (w < std::uint32_t(n) && island[w] == none) {
                        island[w] = id;
                        stack.push_back(int(w));
                    }
        }
    }

    const int half = SkinWidth / 2;
    struct Box {
        int left = 32000, top = 32000, right = -32000, bottom = -32000;
        int nleft = 0, ntop = 0;
    };
    std::vector<Box> boxes(islands);
    auto folded = [&](const TMDLSkinVertex& v) { return v.S >= half ? v.S - half : v.S; };
    for (int v = 0; v < n; ++v) {
        Box& b = boxes[island[std::size_t(v)]];
        const int s = folded(sv[v]);
        b.left = std::min(b.left, s);
        b.right = std::max(b.right, s);
        b.top = std::min(b.top, sv[v].T);
        b.bottom = std::max(b.bottom, sv[v].T);
    }
    int offset = 2;
    for (Box& b : boxes)
        if (b.left != 32000) {
            // Right and bottom become exclusive, so right - left is the box width. offset is where
            // the back copies start: 2 + the sum of widths + 2.
            ++b.right;
            ++b.bottom;
            offset += b.right - b.left;
        }
    offset += 2;
    // For two islands 10 and 6 wide, nleft is 2 and 12, x ends at 18, offset is 20, and the new
    // width (18 + 2) * 2 = 40 puts the back half at exactly offset.
    int x = 2, tallest = 2;
    for (Box& b : boxes) {
        b.nleft = x;
        b.ntop = 2;
        x += b.right - b.left;
        tallest = std::max(tallest, b.bottom - b.top + 2);
    }
    // tallest is the box height + 2, and 2 more rows give the new height: a box 5 high starts at
    // row 2 in a skin 9 high.
    const int newWidth = (x + 2) * 2, newHeight = tallest + 2;

    for (int v = 0; v < n; ++v) {
        const Box& b = boxes[island[std::size_t(v)]];
        TMDLSkinVertex& r = sv[v];
        // Whether a vertex is on the back is judged against the old half width.
        if (r.S >= half)
            r.S = (r.S - half) - b.left + b.nleft + offset;
        else
            r.S = r.S - b.left + b.nleft;
        r.T = r.T - b.top + b.ntop;
    }

    for (int i = 0; i < SkinCount; ++i) {
        TMDLBitmap* skin = Skins(i);
        TWinGBitmap old;
        // old keeps the previous pixels to copy from, while the skin takes the packed size.
        old.Assign(*skin->Bitmap);
        skin->SetWidth(newWidth);
        skin->SetHeight(newHeight);
        for (const Box& b : boxes) {
            const int w = b.right - b.left, h = b.bottom - b.top;
            if (w <= 0 || h <= 0)
                continue;
            copyRect(old, b.left, b.top, w, h, *skin->Bitmap, b.nleft, b.ntop);
            // The back copy of each box is read from the old back half and written at the same
            // place plus offset.
            copyRect(old, b.left + half, b.top, w, h, *skin->Bitmap, b.nleft + offset, b.ntop);
        }
        skin->CountColorUsage();
    }
    // The list's size is updated to match the skins.
    SkinWidth = newWidth;
    SkinHeight = newHeight;
}

} // namespace orvik
