/*
 * Covers the transform state kept by TQMovable and the geometry of TQPlane. TestObject gives
 * TQMovable empty drawing and tree hooks and a kind chosen at construction, because the absolute
 * origin depends on the parent's kind. planeThrough builds a plane from three points. FakeTextures
 * answers the global texture lookup that SetTexture consults. Plane failures throw Exception, and
 * errorOf returns its text for comparison.
 */
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/movable.h"
#include "level-editor/common/vcore/plane.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>

using namespace vantor;

namespace {

class TestObject : public TQMovable {
public:
    explicit TestObject(TMovableKind kind = TMovableKind::Other) : kind_(kind) {}
    TMovableKind Kind() const override { return kind_; }
    void Draw(TCamera&, std::int32_t, TFastGraphBuffer&) override {}
    TTreeNodeRef* AddToTree(TObjectTree&, TTreeNodeRef*, bool) override { return nullptr; }
    bool CanMoveTo(const TQMovable*) const override { return true; }

private:
    TMovableKind kind_;
};

void expectVec(const TVec3& v, double x, double y, double z, double tol = 1e-9)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.what();
    }
    return "no error";
}

TQPlane planeThrough(TVec3 a, TVec3 b, TVec3 c)
{
    TQPlane p;
    p.Set3Points(a, b, c);
    return p;
}

struct FakeTextures : TTextureLookup {
    std::map<std::string, std::int32_t> flagsOf;
    // Unknown names return false. For known names, contents and value are offset by 1 and 2 from
    // the flags so the test can tell the three fields apart.
    bool FindSurface(const std::string& name, std::int32_t& f, std::int32_t& c, std::int32_t& v) const override
    {
        auto it = flagsOf.find(name);
        if (it == flagsOf.end())
            return false;
        f = it->second;
        c = it->second + 1;
        v = it->second + 2;
        return true;
    }
};

} // namespace

TEST(Movable, Defaults)
{
    TestObject o;
    // A new object has unit scale, zero rotation and no parent or tree node, and it is visible and
    // unchanged.
    expectVec(o.Scale(), 1, 1, 1);
    expectVec(o.Rotation(), 0, 0, 0);
    EXPECT_TRUE(o.Visible());
    EXPECT_FALSE(o.Changed());
    EXPECT_EQ(o.Parent(), nullptr);
    EXPECT_EQ(o.TreeNode(), nullptr);
    o.SetVisible(false);
    EXPECT_FALSE(o.Changed()); // visibility is not a transform
    o.SetShear({1, 0, 0});
    // Setting shear, a transform, marks the object as changed.
    EXPECT_TRUE(o.Changed());
}

TEST(Movable, SetRotationBringsAnglesIntoRange)
{
    TestObject o;
    o.SetRotation({-90, 720, 360});
    // Angles fold into 0 to 360, with positive whole turns kept as 360: -90 gives 270, while 720
    // and 360 both give 360.
    expectVec(o.Rotation(), 270, 360, 360, 0);
    EXPECT_EQ(o.AngleX(), 270);
    EXPECT_EQ(o.AngleY(), 360);
    EXPECT_EQ(o.AngleZ(), 360);
    EXPECT_TRUE(o.Changed());

    o.SetRotation({0, 360, 0});
    TMatrix3 m;
    o.RotationMatrix(m);
    // A y turn of 360 still produces the identity matrix.
    EXPECT_TRUE(IsIdentityMatrix(m));

    o.SetRotation({10.5, 11.5, 0});
    EXPECT_EQ(o.Rotation().x, 10.5);
    EXPECT_EQ(o.Rotation().y, 11.5);
    // Rotation keeps the fraction, while the Angle getters round to whole degrees with ties to
    // even: 10.5 gives 10 and 11.5 gives 12.
    EXPECT_EQ(o.AngleX(), 10);
    EXPECT_EQ(o.AngleY(), 12);

    // Values a damaged file may hold: a remainder, never an endless loop.
    o.SetRotation({1e300, -1e18 - 90, INFINITY});
    EXPECT_GE(o.Rotation().x, 0);
    EXPECT_LE(o.Rotation().x, 360);
    EXPECT_GE(o.Rotation().y, 0);
    EXPECT_LE(o.Rotation().y, 360);
    // An infinite angle has no remainder and comes out as 0.
    EXPECT_EQ(o.Rotation().z, 0);
    o.SetRotation({-360, 370, -0.5});
    // Negative whole turns go to 0 rather than 360, and -0.5 wraps to 359.5.
    expectVec(o.Rotation(), 0, 10, 359.5, 0);
}

TEST(Movable, AbsoluteOriginThroughParents)
{
    TestObject group(TMovableKind::Group), brush(TMovableKind::Brush);
    group.SetScale({128, 128, 128});
    group.SetRotation({0, 0, 90});
    group.SetOrigin({100, 0, 0});
    brush.SetParent(&group);
    brush.SetOrigin({16, 0, 0});
    // The group's 90-degree z rotation turns the child's offset of 16 along +x onto +y. The offset
    // ends 32 from the group origin, at (100, 32, 0).
    expectVec(brush.GetAbsoluteOrigin(), 100, 32, 0);

    TestObject entity(TMovableKind::Entity), inEntity(TMovableKind::Brush);
    entity.SetOrigin({5, 6, 7});
    entity.SetRotation({0, 0, 90});
    entity.SetScale({3, 3, 3});
    inEntity.SetParent(&entity);
    inEntity.SetOrigin({1, 0, 0});
    expectVec(inEntity.GetAbsoluteOrigin(), 6, 6, 7); // only the entity's origin is added

    // A brush's own scale and rotation play no part in its own absolute origin.
    TestObject lone(TMovableKind::Brush);
    lone.SetScale({10, 10, 10});
    lone.SetRotation({0, 0, 45});
    lone.SetOrigin({1, 2, 3});
    expectVec(lone.GetAbsoluteOrigin(), 1, 2, 3);
}

TEST(Movable, WorldspawnAndAncestors)
{
    TestObject a, b, c;
    for (const char* name : {"worldspawn", "WorldSpawn", "WORLDSPAWN"}) {
        a.SetClassName(name);
        // The class name comparison ignores case.
        EXPECT_TRUE(a.IsWorldspawn()) << name;
    }
    a.SetClassName("info_player_start");
    EXPECT_FALSE(a.IsWorldspawn());
    b.SetParent(&a);
    c.SetParent(&b);
    EXPECT_TRUE(a.IsAncestorOf(&c));
    EXPECT_TRUE(b.IsAncestorOf(&c));
    EXPECT_FALSE(c.IsAncestorOf(&a));
    // IsAncestorOf is strict: an object is not its own ancestor, and null has no ancestors.
    EXPECT_FALSE(a.IsAncestorOf(&a));
    EXPECT_FALSE(a.IsAncestorOf(nullptr));
    // A loop in a damaged hierarchy ends the walk with false.
    a.SetParent(&c);
    TestObject other;
    // The parents of c now cycle through b, a and c again, and other is not among them, so the
    // walk has to stop on its own.
    EXPECT_FALSE(other.IsAncestorOf(&c));
}

TEST(Plane, NormalFromThreePoints)
{
    TQPlane p = planeThrough({-0.5, 0.5, -0.5}, {-0.5, 0.5, 0.5}, {-0.5, -0.5, 0.5});
    expectVec(p.Normal(), -1, 0, 0, 0);
    // With normal (-1, 0, 0) and points at x = -0.5, the dot product of normal and point is 0.5,
    // so the constant -0.5 brings the sum to zero on the plane.
    EXPECT_EQ(p.DistanceConstant(), -0.5);

    TQPlane q;
    EXPECT_EQ(errorOf([&] {
                  TVec3 a, b, c;
                  // A plane that was never given points has none to return and throws.
                  q.Get3Points(a, b, c);
              }),
              "Bad Points!");
    // Points closer than the equality tolerance count as one, so a point 0.0005 from the origin is
    // the same point.
    EXPECT_EQ(errorOf([&] { p.Set3Points({0, 0, 0}, {1, 0, 0}, {0.0005, 0, 0}); }),
              "TPlane.Set3Points called with 2 or more points equal");
    expectVec(p.Normal(), -1, 0, 0, 0); // unchanged
    // Three collinear points are rejected as well; only the failure is checked, not its text.
    EXPECT_NE(errorOf([&] { p.Set3Points({0, 0, 0}, {1, 1, 1}, {2, 2, 2}); }), "no error");
    // The failed calls leave the earlier points in place.
    expectVec(p.Point(0), -0.5, 0.5, -0.5, 0);
}

TEST(Plane, PointSideAndDominance)
{
    // Floor plane z = 0, normal up.
    TQPlane p = planeThrough({0, 0, 0}, {0, 64, 0}, {64, 64, 0});
    expectVec(p.Normal(), 0, 0, 1, 0);
    // PointSide gives 2 within 0.001 of the plane, 1 beyond that on the normal's side, and 0
    // behind.
    EXPECT_EQ(p.PointSide({5, 5, 0.001}), 2);
    EXPECT_EQ(p.PointSide({5, 5, -0.001}), 2);
    EXPECT_EQ(p.PointSide({5, 5, 0.0011}), 1);
    EXPECT_EQ(p.PointSide({5, 5, -0.0011}), 0);

    struct Case {
        TVec3 n;
        bool x, y, z;
    } cases[] = {
        {{0.6, 0, 0.8}, false, false, true},
        {{0.8, 0, 0.6}, true, false, false},
        {{0.7071, 0, 0.7071}, true, false, false},
        {{0, -0.7071, 0.7071}, false, true, false},
        {{0.5, 0.5, 0.5}, true, true, false},
        {{0, 0, 0}, false, false, false},
    };
    // The cases fit a rule where a component is dominant when no other has a larger magnitude,
    // except that z loses ties. Equal x and z give x only, equal y and z give y only, all three
    // equal give x and y, and a zero normal gives none. The sign does not count.
    for (const Case& c : cases) {
        TQPlane q;
        q.SetNormal(c.n);
        EXPECT_EQ(q.IsXDominant(), c.x) << c.n.x << " " << c.n.y << " " << c.n.z;
        EXPECT_EQ(q.IsYDominant(), c.y) << c.n.x << " " << c.n.y << " " << c.n.z;
        EXPECT_EQ(q.IsZDominant(), c.z) << c.n.x << " " << c.n.y << " " << c.n.z;
    }
}

TEST(Plane, ScalesFlipAndText)
{
    TQPlane p = planeThrough({0, 0, 0}, {0, 64, 0}, {64, 64, 0});
    p.SetXScale(0);
    // A zero scale is replaced by 1, while a negative one is kept.
    EXPECT_EQ(p.XScale(), 1.0);
    p.SetXScale(-1);
    EXPECT_EQ(p.XScale(), -1);
    p.SetYScale(0.5);
    p.SetName("face0");
    p.SetTexture("city4_6");
    p.xOffset = 16;
    p.yOffset = -8;
    p.rotation = 90;
    // AsText joins name, texture, <x scale,y scale>, <x offset,y offset> and rotation with tabs,
    // printing numbers without trailing zeros.
    EXPECT_EQ(p.AsText(), "face0\tcity4_6\t<-1,0.5>\t<16,-8>\t90");

    TVec3 a0, b0, c0, a, b, c;
    p.Get3Points(a0, b0, c0);
    // Flip reverses the normal. Flipping twice brings back the first and third points exactly and
    // leaves the texture alone.
    p.Flip();
    expectVec(p.Normal(), 0, 0, -1, 0);
    p.Flip();
    p.Get3Points(a, b, c);
    expectVec(a, a0.x, a0.y, a0.z, 0);
    expectVec(c, c0.x, c0.y, c0.z, 0);
    expectVec(p.Normal(), 0, 0, 1, 0);
    EXPECT_EQ(p.Texture(), "city4_6");
}

TEST(Plane, TextureSurfaceFieldsFromTheCurrentList)
{
    FakeTextures textures;
    textures.flagsOf["e1u1/water"] = 32;
    // The lookup is global state: it is set before SetTexture is called and reset to null at the
    // end so later tests do not reach FakeTextures.
    SetCurrentTextureLookup(&textures);
    TQPlane src = planeThrough({0, 0, 0}, {0, 64, 0}, {64, 64, 0});
    src.SetTexture("e1u1/water");
    // SetTexture copies the surface fields found for the name, and an unknown name clears them to
    // 0.
    EXPECT_EQ(src.flags, 32);
    EXPECT_EQ(src.contents, 33);
    EXPECT_EQ(src.value, 34);
    src.SetTexture("unknown");
    EXPECT_EQ(src.flags, 0);
    EXPECT_EQ(src.value, 0);

    // Assign copies the texture, then the source's own surface fields win.
    src.SetTexture("e1u1/water");
    src.flags = 1;
    src.contents = 2;
    src.value = 3;
    src.SetXScale(2);
    TQPlane dst;
    dst.Assign(src);
    EXPECT_EQ(dst.Texture(), "e1u1/water");
    EXPECT_EQ(dst.flags, 1);
    EXPECT_EQ(dst.contents, 2);
    EXPECT_EQ(dst.value, 3);
    // The scale travels with Assign as well.
    EXPECT_EQ(dst.XScale(), 2);
    SetCurrentTextureLookup(nullptr);

    TQPlane unset, target;
    // Assigning from a plane with no points fails with the same text as Get3Points on one.
    EXPECT_EQ(errorOf([&] { target.Assign(unset); }), "Bad Points!");
}

TEST(Plane, AssignSnapped)
{
    TQPlane whole = planeThrough({0, 0, 0}, {0, 64, 0}, {64, 64, 0});
    TQPlane s;
    s.AssignSnapped(whole);
    // A plane whose points are already whole numbers keeps them.
    expectVec(s.Point(1), 0, 64, 0, 0);

    // The same plane moved by 0.5 in x, and a slanted one: new whole-number points on the plane.
    TQPlane slanted = planeThrough({0.5, 0, 0}, {0.5, 64, 32}, {64.5, 64, 32});
    TQPlane off = planeThrough({0.5, 0.3, 7.25}, {0.5, 64.3, 7.25}, {64.5, 64.3, 7.25});
    // Both source planes have fractional points, and the snapped copies must have only whole
    // coordinates.
    for (const TQPlane* src : {&slanted, &off}) {
        TQPlane t;
        t.AssignSnapped(*src);
        for (int i = 0; i < 3; ++i) {
            const TVec3& p = t.Point(i);
            EXPECT_EQ(p.x, std::round(p.x));
            EXPECT_EQ(p.y, std::round(p.y));
            EXPECT_EQ(p.z, std::round(p.z));
        }
        // Same orientation, and the new points lie on the old plane within the rounding.
        EXPECT_GT(DotProduct(t.Normal(), src->Normal()), 0.9999);
        if (src == &off) {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(t.Point(i).z, 7); // 7.25 rounds to 7 on a level floor
        } else {
            for (int i = 0; i < 3; ++i)
                EXPECT_LT(std::fabs(DotProduct(src->Normal(), VectorSubtract(t.Point(i), src->Point(0)))), 1.0);
        }
    }
}

TEST(Plane, Intersect3)
{
    // x = 10, y = -4, z = 32 (normals along the axes).
    TQPlane px = planeThrough({10, 0, 0}, {10, 1, 0}, {10, 1, 1});
    TQPlane py = planeThrough({0, -4, 0}, {0, -4, 1}, {1, -4, 1});
    TQPlane pz = planeThrough({0, 0, 32}, {1, 0, 32}, {1, 1, 32});
    Vertex v;
    ASSERT_TRUE(px.Intersect3(py, pz, v));
    // Intersect3 writes the common point of the three planes into v and returns true.
    expectVec(VertexPosition(v), 10, -4, 32, 1e-12);

    // A slanted plane x + z = 64 with y = 0 and z = 16 meets at (48, 0, 16).
    TQPlane slant = planeThrough({64, 0, 0}, {64, 1, 0}, {0, 1, 64});
    TQPlane y0 = planeThrough({0, 0, 0}, {0, 0, 1}, {1, 0, 1});
    TQPlane z16 = planeThrough({0, 0, 16}, {1, 0, 16}, {1, 1, 16});
    ASSERT_TRUE(slant.Intersect3(y0, z16, v));
    // Putting z = 16 into x + z = 64 gives x = 48.
    expectVec(VertexPosition(v), 48, 0, 16, 1e-9);

    TQPlane z40 = planeThrough({0, 0, 40}, {1, 0, 40}, {1, 1, 40});
    EXPECT_FALSE(pz.Intersect3(px, z40, v)); // two parallel planes
}
