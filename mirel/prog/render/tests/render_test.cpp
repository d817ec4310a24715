#include <gtest/gtest.h>

#include <cmath>

#include "mirel/prog/render/MdlRend.h"
#include "orvik/foundation/core/WinGComp.h"

using namespace mirel;

namespace {

// A light table where row r maps index i to (i + r) mod 256: easy to read back.
std::vector<std::uint8_t> lightTable()
{
    std::vector<std::uint8_t> t(64 * 256 + 1);
    for (int r = 0; r < 64; ++r)
        for (int i = 0; i < 256; ++i)
            t[std::size_t(r * 256 + i)] = std::uint8_t((i + r) & 255);
    return t;
}

struct Scene {
    orvik::TWinGBitmap target;
    TRenderer r;
    std::vector<std::uint8_t> table = lightTable();

    Scene(int w, int h) : target(w, h)
    {
        bind();
        r.SpanColorTable = table.data();
        r.LineColorTable = table.data();
        r.RecordColorTable = table.data();
        r.FrontColorIndex = 100;
        r.BackColorIndex = 50;
        r.SelectionColorIndex = 200;
        r.OutlineColorIndex = 10;
        r.VertexColorIndex = 30;
    }
    void bind()
    {
        rows.resize(std::size_t(target.Height()));
        for (int y = 0; y < target.Height(); ++y)
            rows[std::size_t(y)] = target.Rows(y);
        r.SetTarget(rows.data(), target.Width(), target.Height());
        r.ClearZBuffer();
    }
    // Adds a triangle with light row `light` at depth z; returns its face index.
    int tri(std::initializer_list<std::array<int, 2>> pts, int z, int light = 0, std::array<int, 6> st = {})
    {
        const int v0 = r.VertexCount(), t0 = r.TexCoordCount(), f = r.FaceCount();
        r.SetVertexCount(v0 + 3);
        r.SetTexCoordCount(t0 + 3);
        r.SetFaceCount(f + 1);
        int k = 0;
        TRenderFace& face = r.Faces()[f];
        face.CornerCount = 3;
        for (auto p : pts) {
            TScreenVertex& v = r.Vertices()[v0 + k];
            v.X = p[0];
            v.Y = p[1];
            v.Z = z;
            v.Light = light;
            r.TexCoords()[t0 + k] = TRenderTexCoord{st[std::size_t(2 * k)], st[std::size_t(2 * k + 1)], 0};
            face.Corners[k] = TRenderCornerRef{v0 + k, t0 + k};
            ++k;
        }
        return f;
    }
    int px(int x, int y) const { return target.Rows(y)[x]; }
    std::vector<std::uint8_t*> rows;
};

// Signed distance of (x, y) from the inside of a clockwise (screen) triangle; positive inside.
double insideMargin(std::array<std::array<int, 2>, 3> p, double x, double y)
{
    double m = 1e9;
    for (int i = 0; i < 3; ++i) {
        auto a = p[std::size_t(i)], b = p[std::size_t((i + 1) % 3)];
        double ex = b[0] - a[0], ey = b[1] - a[1];
        double cross = ex * (y - a[1]) - ey * (x - a[0]);
        m = std::min(m, cross / std::hypot(ex, ey));
    }
    return m;
}

// Every pixel clearly inside carries `inside`, every pixel clearly outside `outside`.
// Spans exclude their right end and clipping stops at the last column, so that column
// stays empty.
void expectCoverage(const Scene& s, std::array<std::array<int, 2>, 3> p, int inside, int outside)
{
    int bad = 0;
    for (int y = 0; y < s.target.Height() && bad < 5; ++y)
        for (int x = 0; x < s.target.Width() && bad < 5; ++x) {
            double m = insideMargin(p, x, y);
            if (m > 1.5 && x < s.target.Width() - 1 && s.px(x, y) != inside) {
                ++bad;
                ADD_FAILURE() << "hole at " << x << "," << y;
            }
            if (m < -1.5 && s.px(x, y) != outside) {
                ++bad;
                ADD_FAILURE() << "overdraw at " << x << "," << y;
            }
        }
}

} // namespace

TEST(Renderer, ReciprocalTables)
{
    EXPECT_EQ(OneOverN[0], 1.0f);
    EXPECT_EQ(OneOverN[2], 0.333333f);
    EXPECT_EQ(OneOverN[127], 0.007813f);
    EXPECT_EQ(OneOverN[1023], 0.000977f);
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(TwoOverN[std::size_t(i)], 2.0f * OneOverN[std::size_t(i)]);
    EXPECT_FLOAT_EQ(Reciprocal(2048), 1.0f / 2048);
}

TEST(Renderer, FlatFrontFaceAndFacing)
{
    Scene s(64, 48);
    // Clockwise on screen (rows down): front.
    std::array<std::array<int, 2>, 3> p{{{5, 5}, {55, 10}, {20, 40}}};
    s.tri({p[0], p[1], p[2]}, 1000, 3);
    // Counter-clockwise: back, not span-filled by default.
    s.tri({{40, 30}, {60, 45}, {62, 20}}, 1000);
    // Collinear: skipped.
    s.tri({{0, 0}, {10, 10}, {20, 20}}, 10);
    s.r.RenderFaces();
    expectCoverage(s, p, 103, 0); // light row 3 of index 100
    EXPECT_EQ(s.px(55, 35), 0);  // back face left alone
    EXPECT_EQ(s.px(5, 5), 0);    // the apex row is one point wide: spans draw nothing there
    EXPECT_EQ(s.r.ZAt(20, 20), 1000);
    EXPECT_EQ(s.px(10, 10), 103); // collinear face drew nothing over it (and it lies inside)

    s.target.Canvas().Brush.Color = orvik::PaletteIndex(0);
    s.target.Canvas().FillRect(orvik::Rect(0, 0, 64, 48));
    s.r.ClearZBuffer();
    s.r.FillBackFaces = true;
    s.r.FillFaces = false;
    s.r.RenderFaces();
    EXPECT_EQ(s.px(55, 35), 50);
    EXPECT_EQ(s.px(20, 20), 0);

    int face, ss, tt;
    s.r.ClearZBuffer();
    EXPECT_FALSE(s.r.PickFace(sideFront | sideBack, 10, 10, ss, tt, face) && face == 2);
}

TEST(Renderer, SelectedFaceIsFlatInSelectionColourWhateverItsFacing)
{
    Scene s(40, 40);
    int f = s.tri({{30, 5}, {5, 10}, {20, 35}}, 500); // back face
    s.r.Faces()[f].Selected = 1;
    s.r.RenderFaces();
    EXPECT_EQ(s.px(18, 16), 200);
}

TEST(Renderer, DepthOrderAndClamping)
{
    Scene s(32, 32);
    s.tri({{2, 2}, {30, 2}, {2, 30}}, 300, 0);  // far, drawn first
    s.tri({{2, 2}, {30, 2}, {2, 30}}, 100, 1);  // near
    s.tri({{2, 2}, {30, 2}, {2, 30}}, 100, 2);  // equal depth: earlier stays
    s.tri({{2, 2}, {30, 2}, {2, 30}}, 65536 + 10, 5); // beyond 16 bits: far, never in front
    s.tri({{2, 2}, {30, 2}, {2, 30}}, -7, 6);   // before the nearest plane: nearest
    s.r.RenderFaces();
    EXPECT_EQ(s.px(8, 8), 106);
    EXPECT_EQ(s.r.ZAt(8, 8), 0);

    Scene t(32, 32);
    t.tri({{2, 2}, {30, 2}, {2, 30}}, 300, 0);
    t.tri({{2, 2}, {30, 2}, {2, 30}}, 100, 1);
    t.tri({{2, 2}, {30, 2}, {2, 30}}, 100, 2);
    t.tri({{2, 2}, {30, 2}, {2, 30}}, 70000, 5);
    t.r.RenderFaces();
    EXPECT_EQ(t.px(8, 8), 101);
    EXPECT_EQ(t.r.ZAt(8, 8), 100);
}

TEST(Renderer, ClippingAtTheTargetCorner)
{
    Scene s(100, 80);
    std::array<std::array<int, 2>, 3> p{{{-50, -50}, {200, -20}, {-20, 200}}};
    int f = s.tri({p[0], p[1], p[2]}, 1000);
    s.r.ComputeOutCodes();
    EXPECT_FALSE(s.r.FaceOutside(s.r.Faces()[f]));
    std::vector<TRenderCorner> corners;
    ASSERT_TRUE(s.r.BuildCorners(s.r.Faces()[f], corners));
    s.r.ClipPolygon(corners);
    EXPECT_GE(corners.size(), 3u);
    EXPECT_LE(corners.size(), 7u);
    for (const TRenderCorner& c : corners) {
        EXPECT_GE(c.X, 0);
        EXPECT_LE(c.X, 99);
        EXPECT_GE(c.Y, 0);
        EXPECT_LE(c.Y, 79);
    }
    s.r.RenderFaces();
    expectCoverage(s, p, 100, 0);

    // Outlines only: the edges along the clipping border are not drawn.
    Scene o(100, 80);
    o.tri({{-50, 10}, {60, 20}, {-50, 70}}, 1000);
    o.r.ComputeOutCodes();
    o.r.FillFaces = false;
    o.r.DrawOutlines = true;
    o.r.RenderFaces();
    int onBorder = 0, drawn = 0;
    for (int y = 0; y < 80; ++y) {
        onBorder += o.px(0, y) != 0;
        for (int x = 0; x < 100; ++x)
            drawn += o.px(x, y) != 0;
    }
    EXPECT_LE(onBorder, 4);
    EXPECT_GT(drawn, 80);

    // Entirely beyond one edge: dropped.
    Scene d(50, 50);
    int g = d.tri({{60, 1}, {90, 5}, {70, 30}}, 10);
    d.r.ComputeOutCodes();
    EXPECT_TRUE(d.r.FaceOutside(d.r.Faces()[g]));
}

TEST(Renderer, LargePanesAndWideFacesDrawWhole)
{
    // More rows than 1,200 and spans and edges longer than 1,024 pixels.
    Scene s(1500, 1300);
    std::array<std::array<int, 2>, 3> p{{{3, 2}, {1497, 40}, {30, 1296}}};
    s.tri({p[0], p[1], p[2]}, 2000, 0, {0, 0, 15, 0, 0, 15});
    s.r.RenderFaces();
    expectCoverage(s, p, 100, 0);

    // The same with a skin (pairs of pixels) and a span of odd widths.
    Scene t(1500, 1300);
    std::vector<std::uint8_t> skin(16 * 16, 9);
    std::vector<const std::uint8_t*> skinRows(16);
    for (int y = 0; y < 16; ++y)
        skinRows[std::size_t(y)] = skin.data() + 16 * y;
    t.r.SetSkin(skinRows.data(), 16, 16);
    t.tri({p[0], p[1], p[2]}, 2000, 2, {0, 0, 15, 0, 0, 15});
    t.r.RenderFaces();
    expectCoverage(t, p, 11, 0);
}

TEST(Renderer, TexturedSpansLeaveNoGaps)
{
    for (int w : {1, 2, 3, 4, 7, 10}) {
        SCOPED_TRACE(w);
        Scene s(40, 20);
        std::vector<std::uint8_t> skin(8 * 8);
        for (int i = 0; i < 64; ++i)
            skin[std::size_t(i)] = std::uint8_t(20 + i % 8); // texel = 20 + column
        std::vector<const std::uint8_t*> rows(8);
        for (int y = 0; y < 8; ++y)
            rows[std::size_t(y)] = skin.data() + 8 * y;
        s.r.SetSkin(rows.data(), 8, 8);
        // A flat-topped quad made of two triangles: rows of exactly w pixels.
        s.tri({{5, 2}, {5 + w, 2}, {5 + w, 12}}, 100, 0, {0, 0, 7, 0, 7, 7});
        s.tri({{5, 2}, {5 + w, 12}, {5, 12}}, 100, 0, {0, 0, 7, 7, 0, 7});
        s.r.RenderFaces();
        for (int y = 3; y < 11; ++y) {
            for (int x = 5; x < 5 + w; ++x)
                EXPECT_GE(s.px(x, y), 20) << x << "," << y;
            EXPECT_EQ(s.px(5 + w, y), 0); // the right end is excluded
            EXPECT_EQ(s.px(4, y), 0);
        }
        if (w >= 7) {
            EXPECT_EQ(s.px(5, 6), 20);     // left column samples texel column 0
            EXPECT_GE(s.px(5 + w - 1, 6), 25); // the far end samples near column 7
        }
    }
}

TEST(Renderer, RecordingWritesVisibleTexels)
{
    Scene s(40, 40);
    std::vector<std::uint8_t> skin(8 * 8, 40), record(8 * 8, 0);
    std::vector<const std::uint8_t*> rows(8);
    std::vector<std::uint8_t*> rec(8);
    for (int y = 0; y < 8; ++y) {
        rows[std::size_t(y)] = skin.data() + 8 * y;
        rec[std::size_t(y)] = record.data() + 8 * y;
    }
    s.r.SetSkin(rows.data(), 8, 8);
    s.r.RecordRows = rec.data();
    s.r.Recording = true;
    s.tri({{0, 0}, {39, 0}, {39, 39}}, 100, 4, {0, 0, 7, 0, 7, 7});
    s.tri({{0, 0}, {39, 39}, {0, 39}}, 100, 4, {0, 0, 7, 7, 0, 7});
    s.r.RenderFaces();
    int recorded = 0;
    for (std::uint8_t b : record) {
        if (b != 0) {
            EXPECT_EQ(b, 44); // the lit texel: light row 4 of index 40
            ++recorded;
        }
    }
    EXPECT_GE(recorded, 60);
}

TEST(Renderer, PickingChoosesNearestAndInterpolatesSkin)
{
    Scene s(64, 64);
    s.tri({{0, 0}, {60, 0}, {0, 60}}, 500, 0, {0, 0, 60, 0, 0, 60}); // face 0, far
    s.tri({{10, 10}, {50, 10}, {10, 50}}, 200, 0, {0, 0, 40, 0, 0, 40}); // face 1, near
    s.tri({{40, 60}, {60, 60}, {60, 40}}, 100); // face 2, counter-clockwise (back)
    int face = 7, ss = 0, tt = 0;
    EXPECT_TRUE(s.r.PickFace(sideFront, 20, 15, ss, tt, face));
    EXPECT_EQ(face, 1);
    EXPECT_EQ(ss, 10);
    EXPECT_EQ(tt, 5);
    s.r.ClearZBuffer();
    EXPECT_TRUE(s.r.PickFace(sideFront, 5, 3, ss, tt, face));
    EXPECT_EQ(face, 0);
    EXPECT_EQ(ss, 5);
    EXPECT_EQ(tt, 3);
    s.r.ClearZBuffer();
    EXPECT_FALSE(s.r.PickFace(sideFront, 55, 55, ss, tt, face));
    EXPECT_EQ(face, -1);
    s.r.ClearZBuffer();
    EXPECT_TRUE(s.r.PickFace(sideBack, 55, 55, ss, tt, face));
    EXPECT_EQ(face, 2);
    s.r.ClearZBuffer();
    EXPECT_FALSE(s.r.PickFace(sideFront | sideBack, 64, 10, ss, tt, face));
    EXPECT_EQ(face, -1);
    EXPECT_FALSE(s.r.PickFace(sideFront | sideBack, -1, 10, ss, tt, face));
}

TEST(Renderer, VertexDotsAndLines)
{
    Scene s(32, 32);
    s.r.SetVertexCount(3);
    s.r.Vertices()[0] = TScreenVertex{5, 5, 10, 0, 0, 0, 0};
    s.r.Vertices()[1] = TScreenVertex{20, 20, 10, 0, 1, 0, 0};
    s.r.Vertices()[2] = TScreenVertex{10, 25, 10, 0, 0, 1, 0};
    s.r.ComputeOutCodes();
    s.r.DrawVertices = true;
    s.r.VertexSize = 0;
    s.r.RenderFaces();
    EXPECT_EQ(s.px(5, 5), 30);
    EXPECT_EQ(s.px(6, 5), 0);
    EXPECT_EQ(s.px(20, 20), 200);
    EXPECT_EQ(s.px(10, 25), 0); // hidden
    s.r.ClearZBuffer();
    s.r.VertexSize = 2;
    s.r.RenderFaces();
    for (int y = 3; y <= 7; ++y)
        for (int x = 3; x <= 7; ++x)
            EXPECT_EQ(s.px(x, y), 30) << x << "," << y;
    EXPECT_EQ(s.px(8, 5), 0);

    // A 3-D line leaving the target is drawn inside it and nowhere else.
    Scene l(32, 32);
    TRenderCorner line[2];
    line[0].X = -10, line[0].Y = 16, line[0].Z = 50;
    line[1].X = 50, line[1].Y = 16, line[1].Z = 50;
    l.r.DrawLine3D(line, 1, 7);
    for (int x = 0; x < 32; ++x)
        EXPECT_EQ(l.px(x, 16), 16 + 7); // full pixels: light row 16
    // Depth rule: a line behind a face by more than 5 is hidden.
    l.r.ClearZBuffer();
    l.tri({{0, 0}, {31, 0}, {0, 31}}, 100);
    l.r.RenderFaces();
    line[0].Z = line[1].Z = 104; // within 5: drawn over
    line[0].Y = line[1].Y = 5;
    l.r.DrawLine3D(line, 1, 1);
    EXPECT_EQ(l.px(10, 5), 17);
    line[0].Z = line[1].Z = 106;
    line[0].Y = line[1].Y = 8;
    l.r.DrawLine3D(line, 1, 1);
    EXPECT_EQ(l.px(10, 8), 100);
}

TEST(Renderer, ArraysAndDepthBuffer)
{
    TRenderer r;
    r.SetVertexCount(1);
    EXPECT_EQ(r.VertexCapacity(), 256);
    r.Vertices()[0].X = 42;
    r.SetVertexCount(300);
    EXPECT_EQ(r.VertexCapacity(), 512);
    EXPECT_EQ(r.Vertices()[0].X, 42);
    EXPECT_EQ(r.Vertices()[299].X, 0);
    r.SetVertexCount(2);
    EXPECT_EQ(r.VertexCapacity(), 512);

    std::vector<std::uint8_t> pixels(12 * 10);
    std::vector<std::uint8_t*> rows(10);
    for (int y = 0; y < 10; ++y)
        rows[std::size_t(y)] = pixels.data() + 12 * y;
    r.SetTarget(rows.data(), 10, 10);
    EXPECT_EQ(r.ZBufferRowWidth(), 12);
    r.ClearZBuffer();
    const std::uint16_t* before = r.ZBufferData();
    r.SetTarget(rows.data(), 11, 10); // rounds to the same 12
    EXPECT_EQ(r.ZBufferData(), before);
    EXPECT_EQ(r.ZAt(3, 3), 0xFFFF);
    r.SetTarget(rows.data(), 12, 9);
    EXPECT_EQ(r.ZBufferHeight(), 9);
}

TEST(Renderer, WuLinesOutlineAliasedOverlayWeighted)
{
    TRenderCorner seg[2];
    seg[0].X = 2, seg[0].Y = 2, seg[0].Z = 10;
    seg[1].X = 22, seg[1].Y = 9, seg[1].Z = 10;
    const double slope = 7.0 / 20.0;

    // The outline draws exactly one pixel per column, next to the ideal line.
    Scene o(32, 16);
    o.r.DrawPolygonOutline(seg, 1, 3);
    for (int x = 2; x <= 22; ++x) {
        int count = 0, row = -1;
        for (int y = 0; y < 16; ++y)
            if (o.px(x, y) != 0) {
                ++count;
                row = y;
                EXPECT_EQ(o.px(x, y), 32 + 3); // light row 32
            }
        EXPECT_EQ(count, 1) << x;
        EXPECT_LE(std::abs(row - (2 + slope * (x - 2))), 1.0) << x;
    }

    // The overlay line draws each inner column as a weighted pair whose weights add to 31.
    Scene l(32, 16);
    l.r.DrawLine3D(seg, 1, 3);
    for (int x = 3; x <= 21; ++x) {
        std::vector<int> rows;
        for (int y = 0; y < 16; ++y)
            if (l.px(x, y) != 0)
                rows.push_back(y);
        ASSERT_EQ(rows.size(), 2u) << x;
        EXPECT_EQ(rows[1], rows[0] + 1);
        EXPECT_EQ(l.px(x, rows[0]) + l.px(x, rows[1]), 2 * 3 + 16 + 16 + 31) << x;
    }
    EXPECT_EQ(l.px(2, 2), 16 + 3);
    EXPECT_EQ(l.px(22, 9), 16 + 3);
}

TEST(Renderer, WildInputStaysInsideItsBuffers)
{
    // Faces far beyond the pane, depths and light rows out of range, skin coordinates
    // outside the skin, tiny and odd-sized targets: everything stays inside the buffers.
    std::uint32_t seed = 99;
    auto rnd = [&](int lo, int hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + int((seed >> 8) % std::uint32_t(hi - lo + 1));
    };
    std::vector<std::uint8_t> skin(5 * 3, 1);
    std::vector<const std::uint8_t*> skinRows{skin.data(), skin.data() + 5, skin.data() + 10};
    std::vector<std::uint8_t> record(5 * 3, 0);
    std::vector<std::uint8_t*> recRows{record.data(), record.data() + 5, record.data() + 10};
    for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{17, 9}, std::pair{64, 33}}) {
        Scene s(w, h);
        s.r.SetSkin(skinRows.data(), 5, 3);
        s.r.RecordRows = recRows.data();
        s.r.Recording = true;
        s.r.DrawOutlines = s.r.DrawBackOutlines = s.r.FillBackFaces = s.r.DrawVertices = true;
        s.r.VertexSize = 3;
        for (int i = 0; i < 150; ++i) {
            int f = s.tri({{rnd(-3000, 3000), rnd(-3000, 3000)}, {rnd(-50, 80), rnd(-50, 80)}, {rnd(-5, 70), rnd(-5, 40)}},
                          rnd(-100000, 100000), rnd(-10, 80),
                          {rnd(-20, 20), rnd(-20, 20), rnd(-20, 20), rnd(-20, 20), rnd(-20, 20), rnd(-20, 20)});
            s.r.Faces()[f].Selected = std::uint8_t(rnd(0, 5) == 0);
            s.r.Faces()[f].BackSkin = std::uint8_t(rnd(0, 1));
        }
        s.r.ComputeOutCodes();
        s.r.RenderFaces();
        int face, ss, tt;
        for (int k = 0; k < 50; ++k) {
            s.r.ClearZBuffer();
            s.r.PickFace(sideFront | sideBack, rnd(-2, w + 2), rnd(-2, h + 2), ss, tt, face);
            EXPECT_GE(face, -1);
            EXPECT_LT(face, s.r.FaceCount());
        }
        TRenderCorner line[3];
        for (TRenderCorner& c : line)
            c.X = rnd(-4000, 4000), c.Y = rnd(-4000, 4000), c.Z = rnd(-100000, 100000);
        s.r.DrawLine3D(line, 2, 9);
    }
}
