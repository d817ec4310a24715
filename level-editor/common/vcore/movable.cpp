/*
 * Keeps the transforms of map objects. Each setter stores its vector and marks the object changed,
 * and SetRotation also keeps rounded whole-degree angles for RotationMatrix. CalcAbsoluteOrigin
 * walks the parent chain to place the origin in the world.
 */
#include "level-editor/common/vcore/movable.h"

#include "platform/core/strings.h"

#include <cmath>

namespace vantor {

double AngleInRange(double a)
{
    if (!std::isfinite(a))
        return 0; // a damaged value: no turn rather than an endless loop
    if (a < 0) {
        // Example: -30 becomes 330; -720 gives -0 from fmod, which is not below 0, so the + 0.0
        // turns it into 0.
        a = std::fmod(a, 360.0);
        if (a < 0)
            a += 360.0;
        return a + 0.0; // -0 becomes 0
    }
    if (a > 360) {
        a = std::fmod(a, 360.0);
        // Example: 370 gives 10 and 720 gives 0, turned into 360; exactly 360 is not reduced.
        if (a == 0)
            a = 360;
    }
    return a;
}

void TQMovable::SetOrigin(const TVec3& v)
{
    origin_ = v;
    changed_ = true;
}

void TQMovable::SetScale(const TVec3& v)
{
    scale_ = v;
    changed_ = true;
}

void TQMovable::SetRotation(const TVec3& v)
{
    TVec3 r{AngleInRange(v.x), AngleInRange(v.y), AngleInRange(v.z)};
    angleX_ = RoundEven(r.x);
    angleY_ = RoundEven(r.y);
    angleZ_ = RoundEven(r.z);
    rotation_ = r;
    changed_ = true;
}

void TQMovable::SetShear(const TVec3& v)
{
    shear_ = v;
    changed_ = true;
}

void TQMovable::SetVisible(bool visible) { visible_ = visible; }

TVec3 TQMovable::GetAbsoluteOrigin()
{
    CalcAbsoluteOrigin();
    return absoluteOrigin_;
}

bool TQMovable::IsWorldspawn() const { return plat::lowerCase(className_) == "worldspawn"; }

bool TQMovable::IsAncestorOf(const TQMovable* object) const
{
    if (!object)
        return false;
    // A damaged hierarchy (a loop) must not hang the walk.
    int steps = 0;
    for (const TQMovable* p = object->parent_; p; p = p->parent_) {
        if (p == this)
            return true;
        if (++steps > 1000000)
            return false;
    }
    return false;
}

void TQMovable::RotationMatrix(TMatrix3& m) const { AnglesToMatrix(angleX_, angleY_, angleZ_, m); }

void TQMovable::CalcAbsoluteOrigin()
{
    TVec3 p{0, 0, 0};
    int steps = 0;
    // The object itself comes first with the point still at zero, so its own scale and rotation
    // change nothing and only its origin counts.
    for (const TQMovable* o = this; o && steps < 1000000; o = o->parent_, ++steps) {
        TMovableKind kind = o->Kind();
        if (kind == TMovableKind::Brush || kind == TMovableKind::Group) {
            TMatrix3 r;
            o->RotationMatrix(r);
            // Inside a group the offset is also divided by 64: (64, 0, 0) under scale 1 becomes
            // (1, 0, 0) before the rotation.
            double f = kind == TMovableKind::Group ? 1.0 / 64 : 1.0;
            TVec3 s{p.x * o->scale_.x * f, p.y * o->scale_.y * f, p.z * o->scale_.z * f};
            p = VectorTransform(s, r);
        }
        p = VectorAdd(p, o->origin_);
    }
    absoluteOrigin_ = p;
}

} // namespace vantor
