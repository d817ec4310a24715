// The octree colour quantiser of WinGPal.h.
#include <algorithm>

#include "orvik/foundation/core/WinGComp.h"
#include "orvik/colour/WinGPal.h"

namespace orvik {

// One tree node: a leaf sums the red, green and blue of every colour it has absorbed and counts
// them in pixelCount; an inner node holds up to eight children and is chained through
// nextReducible to the other inner nodes of its level.
struct TWinGColorQuantizer::Node {
    std::uint8_t leaf = 0;
    std::uint32_t pixelCount = 0;
    std::uint32_t red = 0, green = 0, blue = 0;
    Node* children[8] = {};
    Node* nextReducible = nullptr;
    std::uint8_t index = 0;
};

namespace {

// Picks the child from one bit of each component, bit 7 at level 0. For example, r=200, g=50,
// b=130 at level 0 give bits 1, 0, 1, so child 5.
int childIndex(int r, int g, int b, int level)
{
    const int shift = 7 - level;
    return (((r >> shift) & 1) << 2) | (((g >> shift) & 1) << 1) | ((b >> shift) & 1);
}

} // namespace

TWinGColorQuantizer::TWinGColorQuantizer() = default;

TWinGColorQuantizer::~TWinGColorQuantizer() { Clear(); }

void TWinGColorQuantizer::freeNode(Node* node)
{
    if (!node)
        return;
    for (Node* child : node->children)
        freeNode(child);
    delete node;
}

void TWinGColorQuantizer::Clear()
{
    freeNode(root_);
    root_ = nullptr;
    reducible_.fill(nullptr);
    colorCount_ = 0;
}

// A node becomes a leaf once level reaches MaxDepth (clamped to 1..8), and only leaves add to
// colorCount_. An inner node is pushed onto the front of its level's reducible list instead.
TWinGColorQuantizer::Node* TWinGColorQuantizer::newNode(int level)
{
    Node* node = new Node;
    if (level >= std::clamp(MaxDepth, 1, 8)) {
        node->leaf = 1;
        ++colorCount_;
    } else {
        node->nextReducible = reducible_[std::size_t(level)];
        reducible_[std::size_t(level)] = node;
    }
    return node;
}

// Descends from slot and creates missing nodes on the way. When the same leaf is reached again, it
// adds to that leaf's sums, and the last caller's index overwrites the earlier one.
void TWinGColorQuantizer::insert(Node*& slot, int r, int g, int b, int level, std::uint8_t index)
{
    Node** at = &slot;
    for (;;) {
        if (!*at)
            *at = newNode(level);
        Node* node = *at;
        if (node->leaf) {
            ++node->pixelCount;
            node->red += std::uint32_t(r);
            node->green += std::uint32_t(g);
            node->blue += std::uint32_t(b);
            node->index = index;
            return;
        }
        at = &node->children[childIndex(r, g, b, level)];
        ++level;
    }
}

// Merges the most recently created inner node of the deepest level that still has one. Its
// children are then at a level with no inner nodes left, so they are leaves. Merging three
// children turns one leaf out of three, so colorCount_ drops by 2.
bool TWinGColorQuantizer::reduce()
{
    int level = std::clamp(MaxDepth, 1, 8) - 1;
    // Level 0 is never skipped, so the root is the last node that can be merged.
    while (level > 0 && !reducible_[std::size_t(level)])
        --level;
    Node* node = reducible_[std::size_t(level)];
    if (!node)
        return false;
    reducible_[std::size_t(level)] = node->nextReducible;
    node->leaf = 1;
    node->red = node->green = node->blue = 0;
    int merged = 0;
    for (Node*& child : node->children) {
        if (!child)
            continue;
        node->red += child->red;
        node->green += child->green;
        node->blue += child->blue;
        node->pixelCount += child->pixelCount;
        freeNode(child);
        child = nullptr;
        ++merged;
    }
    colorCount_ -= merged - 1;
    return true;
}

void TWinGColorQuantizer::insertReduced(int r, int g, int b)
{
    insert(root_, r, g, b, 0, 0);
    const int limit = std::clamp(MaxColors, 1, 256);
    // Reduces after every insertion, so the count exceeds the limit by at most the leaves that one
    // insertion creates.
    while (colorCount_ > limit && reduce()) {
    }
}

// Numbers the leaves depth-first in child order and stores each leaf's average colour. The count
// of 1 for an empty leaf avoids dividing by zero, and leaves past 256 get no entry.
void TWinGColorQuantizer::walk(Node* node)
{
    if (!node)
        return;
    if (node->leaf) {
        if (colorCount_ < 256) {
            node->index = std::uint8_t(colorCount_);
            const std::uint32_t n = node->pixelCount ? node->pixelCount : 1;
            colors_[std::size_t(colorCount_) * 3] = std::uint8_t(node->red / n);
            colors_[std::size_t(colorCount_) * 3 + 1] = std::uint8_t(node->green / n);
            colors_[std::size_t(colorCount_) * 3 + 2] = std::uint8_t(node->blue / n);
            ++colorCount_;
        }
        return;
    }
    for (Node* child : node->children)
        walk(child);
}

void TWinGColorQuantizer::BuildPalette()
{
    colorCount_ = 0;
    walk(root_);
}

// Does not clear the tree, so calls add up. Each palette index a picture uses is inserted once,
// with its colour read from that picture's colour table.
void TWinGColorQuantizer::AddBitmaps(TWinGBitmap* const* bitmaps, int highIndex)
{
    for (int k = 0; k <= highIndex; ++k) {
        const TWinGBitmap* bitmap = bitmaps[k];
        if (!bitmap)
            continue;
        std::array<std::uint64_t, 256> used{};
        const int w = bitmap->Width(), h = bitmap->Height();
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = bitmap->Rows(y);
            for (int x = 0; x < w; ++x)
                ++used[row[x]];
        }
        for (int i = 0; i < 256; ++i) {
            if (!used[std::size_t(i)])
                continue;
            const std::uint32_t q = bitmap->ColorTableEntry(i);
            insertReduced(QuadRed(q), QuadGreen(q), QuadBlue(q));
        }
    }
    BuildPalette();
}

void TWinGColorQuantizer::AddRGBPixels(const std::uint8_t* rgb, std::size_t pixelCount)
{
    for (std::size_t i = 0; i < pixelCount; ++i)
        insertReduced(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    BuildPalette();
}

void TWinGColorQuantizer::AddBitmapColors(TWinGPalette* const* palettes, int highIndex)
{
    for (int k = 0; k <= highIndex; ++k) {
        TWinGPalette* palette = palettes[k];
        if (!palette)
            continue;
        const int n = palette->Count();
        for (int i = 0; i < n; ++i) {
            const std::uint32_t q = palette->Entries(i);
            insertReduced(QuadRed(q), QuadGreen(q), QuadBlue(q));
        }
    }
    BuildPalette();
}

// Builds the search tree without reducing. Every entry lands at full depth, and equal colours
// share a leaf whose index is the later entry. colorCount_ is set to the entry count, not the leaf
// count.
void TWinGColorQuantizer::AddPalette(TWinGPalette& palette)
{
    Clear();
    const int n = std::clamp(palette.Count(), 0, 256);
    MaxColors = std::max(MaxColors, n);
    for (int i = 0; i < n; ++i) {
        const std::uint32_t q = palette.Entries(i);
        insert(root_, QuadRed(q), QuadGreen(q), QuadBlue(q), 0, std::uint8_t(i));
    }
    colorCount_ = n;
    const std::uint8_t* rgb = palette.RGBTriples();
    std::copy(rgb, rgb + 768, colors_.begin());
}

// Descends by octant rather than by distance. When the matching child is missing, it tries the
// sibling that differs in the blue bit, then red, then green, then two bits, then all three, so
// the result is approximate.
int TWinGColorQuantizer::NearestIndex(int r, int g, int b) const
{
    static constexpr int siblings[7] = {1, 4, 2, 5, 3, 6, 7};
    const Node* node = root_;
    if (!node)
        throw Exception("Unable to locate nearest color index");
    r &= 255;
    g &= 255;
    b &= 255;
    int level = 0;
    while (!node->leaf) {
        const int c = childIndex(r, g, b, level);
        const Node* next = node->children[c];
        for (int k = 0; !next && k < 7; ++k)
            next = node->children[c ^ siblings[k]];
        if (!next)
            throw Exception("Unable to locate nearest color index");
        node = next;
        ++level;
    }
    return node->index;
}

// Repacks colours into RGBQUAD order in a member buffer that the next call overwrites. Only the
// first ColorCount() entries are filled.
const std::uint32_t* TWinGColorQuantizer::GetColors()
{
    for (int i = 0; i < colorCount_ && i < 256; ++i)
        buffer_[std::size_t(i)] = RGBQuadColor(colors_[std::size_t(i) * 3], colors_[std::size_t(i) * 3 + 1],
                                               colors_[std::size_t(i) * 3 + 2]);
    return buffer_.data();
}

// Adds the colours in the tree's index order without reuse, so equal averages still get separate
// entries.
void CreateQuantizedPalette(TWinGBitmap* const* bitmaps, int highIndex, TWinGPalette& palette)
{
    TWinGColorQuantizer quantizer;
    quantizer.AddBitmaps(bitmaps, highIndex);
    palette.Clear();
    for (int i = 0; i < quantizer.ColorCount(); ++i) {
        const std::uint8_t* c = quantizer.Color(i);
        palette.AddColorRef(false, RGB(c[0], c[1], c[2]));
    }
}

void CreateQuantizedPaletteRGB(const std::uint8_t* rgb, std::size_t pixelCount, TWinGPalette& palette)
{
    TWinGColorQuantizer quantizer;
    quantizer.AddRGBPixels(rgb, pixelCount);
    palette.Clear();
    for (int i = 0; i < quantizer.ColorCount(); ++i) {
        const std::uint8_t* c = quantizer.Color(i);
        palette.AddColorRef(false, RGB(c[0], c[1], c[2]));
    }
}

} // namespace orvik
