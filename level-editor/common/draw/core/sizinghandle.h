#pragma once
// The selection box of a map: it carries the selected object's transforms, draws the object's
// unit box with its handles, finds the handle under the pointer and turns pointer drags into
// scale, rotate, shear and move steps of its own transforms.
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/vcore/lists.h"
#include "level-editor/common/vcore/movable.h"

#include <cstdint>

namespace vantor {

class TCamera;

// The pointer event's shift state; the box reads only the two button members.
enum TShiftFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
};
using TShiftState = unsigned;

class TQSizingHandle : public TQMovable {
public:
    static constexpr int kPointCount = 25;
    static constexpr int kEdgeCount = 16;

    TQSizingHandle();
    ~TQSizingHandle() override = default;

    // The box is drawn by the map over its frame; as a map object it draws in the given colour.
    void Draw(TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer) override;
    TTreeNodeRef* AddToTree(TObjectTree&, TTreeNodeRef*, bool) override { return nullptr; }
    bool CanMoveTo(const TQMovable*) const override { return false; }

    void SetOrigin(const TVec3& v) override;
    void SetScale(const TVec3& v) override;

    void SetCamera(TCamera* camera) { camera_ = camera; }
    TCamera* Camera() const { return camera_; }
    void SetObject(TQMovable* object) { object_ = object; }
    TQMovable* Object() const { return object_; }
    // 0 scale, 1 rotate, 2 shear; rebuilds the handles.
    void SetMode(std::uint8_t mode);
    std::uint8_t Mode() const { return mode_; }
    void SetShown(bool on) { shown_ = on; }
    bool Shown() const { return shown_; }
    // The main window's snapping switch and grid size (never below 2).
    void SetSnap(bool on, std::int32_t gridSize);
    bool Snap() const { return snap_; }
    std::int32_t GridSize() const { return gridSize_; }

    void BuildHandles();
    void UpdatePoints();
    // Draws the box and its marks on any target (the off-screen buffer or a window's canvas),
    // in the SizingBox colour, with the given camera.
    void DrawOn(TDrawTarget& target, TCamera& camera, std::uint32_t colour);
    // The nearest pickable handle within 25 pixels becomes the active one; ties go to the higher
    // index, except that the centre keeps a tie. The view axis is not used.
    bool HandleAt(std::int32_t x, std::int32_t y, std::int32_t viewAxis);
    void DrawActiveHandle(std::uint32_t colour, TDrawTarget& canvas);
    bool HasActiveHandle() const { return activeHandle_ != -1; }
    std::int32_t ActiveHandle() const { return activeHandle_; }
    void GetHandleScreenPos(TPoint& point);
    // One pointer step: dy positive when the pointer moved up; view axis 1 side, 2 front, 3 top
    // (0 in a 3-D pane); view kind 0 for the plan and elevation panes.
    void Drag(std::int32_t dx, std::int32_t dy, std::int32_t viewAxis, std::int32_t viewKind, TShiftState shift);
    TVec3 SnapVector(const TVec3& v, std::int32_t gridSize, std::int32_t viewAxis) const;
    void ChainMatrix(TMatrix3& m) const;

    int PointCount() const { return worldPoints_.Count(); }
    int EdgeCount() const { return edges_.Count(); }
    void AddPoint(const Vertex& v);
    Vertex WorldPoint(int i) const { return worldPoints_.GetVertex(i); }
    Vertex TemplatePoint(int i) const { return templatePoints_.GetVertex(i); }
    void SetWorldPoint(int i, const Vertex& v) { worldPoints_.SetVertex(i, v); }
    void AddEdge(const TQEdge& edge);
    // Edge i with its two vertex records filled from the world points.
    TQEdge* Edge(int i);
    void ClearAll();
    bool Pickable(int i) const { return i >= 0 && i < kPointCount && pickable_[i]; }
    const TVec3& SavedScale() const { return savedScale_; }
    const TVec3& SavedOrigin() const { return savedOrigin_; }

private:
    TVec3 sign(int handle) const;
    TMovableKind objectKind() const { return object_ ? object_->Kind() : TMovableKind::Brush; }

    TCamera* camera_ = nullptr;
    bool shown_ = false;
    TVertexCollection worldPoints_;
    TVertexCollection templatePoints_;
    TMyList<TQEdge> edges_;
    TVec3 savedScale_{1, 1, 1};
    TVec3 savedOrigin_{0, 0, 0};
    bool dragging_ = false;
    std::int32_t activeHandle_ = -1;
    TQMovable* object_ = nullptr;
    std::uint8_t mode_ = 0;
    TVec3 dragAccumulator_{0, 0, 0};
    TVec3 dragStart_{0, 0, 0};
    bool pickable_[kPointCount] = {};
    bool snap_ = false;
    std::int32_t gridSize_ = 64;
};

} // namespace vantor
