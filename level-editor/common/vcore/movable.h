#pragma once
// The base classes of every map object: TQBase (named, drawable: brush faces) and
// TQMovable (parent, tree node, visibility and the four transform vectors).
#include "level-editor/common/vcore/treeref.h"
#include "level-editor/common/vcore/vector.h"

#include <cstdint>
#include <string>

namespace vantor {

class TCamera;
class TFastGraphBuffer;

class TQBase {
public:
    virtual ~TQBase() = default;
    virtual void Draw(TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer) = 0;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

protected:
    std::string name_;
};

// What an object is, for the absolute origin (brushes and groups carry their children
// through their scale and rotation; entities only through their origin).
enum class TMovableKind { Other, Brush, Entity, Group };

class TQMovable : public TQBase {
public:
    TQMovable() = default;
    TQMovable(const TQMovable&) = delete;
    TQMovable& operator=(const TQMovable&) = delete;

    virtual TMovableKind Kind() const { return TMovableKind::Other; }

    virtual void SetOrigin(const TVec3& v);
    virtual void SetScale(const TVec3& v);
    // Each angle brought into 0..360 (360 stays 360); the whole-degree angles are the
    // rounded values (ties to even).
    virtual void SetRotation(const TVec3& v);
    virtual void SetShear(const TVec3& v);
    virtual void SetVisible(bool visible);
    virtual TVec3 GetAbsoluteOrigin();
    virtual TTreeNodeRef* AddToTree(TObjectTree& tree, TTreeNodeRef* parentNode, bool sort) = 0;
    virtual bool CanMoveTo(const TQMovable* target) const = 0;

    bool IsWorldspawn() const;
    // True when this object is `object`'s parent, its parent's parent and so on.
    bool IsAncestorOf(const TQMovable* object) const;
    void RotationMatrix(TMatrix3& m) const;
    void CalcAbsoluteOrigin();

    TQMovable* Parent() const { return parent_; }
    void SetParent(TQMovable* parent) { parent_ = parent; }
    TTreeNodeRef* TreeNode() const { return treeNode_; }
    void SetTreeNode(TTreeNodeRef* node) { treeNode_ = node; }
    bool Changed() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }
    bool Visible() const { return visible_; }
    const std::string& ClassName() const { return className_; }
    void SetClassName(const std::string& c) { className_ = c; }
    const TVec3& Scale() const { return scale_; }
    const TVec3& Rotation() const { return rotation_; }
    const TVec3& Origin() const { return origin_; }
    const TVec3& AbsoluteOrigin() const { return absoluteOrigin_; }
    const TVec3& Shear() const { return shear_; }
    std::int32_t AngleX() const { return angleX_; }
    std::int32_t AngleY() const { return angleY_; }
    std::int32_t AngleZ() const { return angleZ_; }

protected:
    TQMovable* parent_ = nullptr;
    TTreeNodeRef* treeNode_ = nullptr;
    bool changed_ = false;
    bool visible_ = true;
    std::string className_;
    TVec3 scale_{1, 1, 1};
    TVec3 rotation_{0, 0, 0};
    TVec3 origin_{0, 0, 0};
    TVec3 absoluteOrigin_{0, 0, 0};
    TVec3 shear_{0, 0, 0};
    std::int32_t angleX_ = 0;
    std::int32_t angleY_ = 0;
    std::int32_t angleZ_ = 0;
};

// An angle brought into 0..360 with a remainder (360 and its multiples above 0 give 360).
double AngleInRange(double a);

} // namespace vantor
