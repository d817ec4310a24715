#pragma once
// The frame pane's logic apart from any window: the camera with its projection and
// unprojection, the paint of one frame through the software renderer, vertex, face and
// object-handle picking, the mouse gestures of every tool, playback stepping and the
// paint timings. The Qt pane (MdlFrame.h) supplies the window side through the hooks.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orvik/foundation/core/Algebra.h"
#include "orvik/foundation/core/Containr.h"
#include "orvik/hub/MDLEdit.h"
#include "mirel/prog/render/MdlRend.h"
#include "orvik/foundation/core/OrvikTypes.h"
#include "orvik/foundation/core/WinGComp.h"
#include "orvik/colour/WinGPal.h"
#include "orvik/mesh/core/WinGSurfCore.h"

namespace mirel {

// Paint timings of one pane, in milliseconds; the cycle counts are not measured here.
class TPerformanceInfo {
public:
    void Clear();
    double FrameChangeTime = 0;
    std::string FrameName;
    double FramePaintingTime = 0;
    std::int64_t TotalCycles = 0;
    std::int64_t ScanConvertCycles = 0;
    std::int64_t TextureMapCycles = 0;
    std::int64_t ScanlineFillCycles = 0;
    double ScanConvertingTime = 0;
    double SurfacePaintTime = 0;
    double TextureMappingTime = 0;
    double TrianglePaintingTime = 0;
};

// (Depth, Index) pairs sorted nearest first for the vertex pick. The item table's size
// is fixed when the sorter is made; each pair is allocated on its own.
class TZSorter : public orvik::TContainer {
public:
    struct TPair {
        float Depth = 0;
        std::int32_t Index = 0;
    };
    TZSorter() : TZSorter(0) {}
    explicit TZSorter(int capacity);
    ~TZSorter() override;

    static const orvik::TStreamableClass& StaticClass();
    const orvik::TStreamableClass& ClassType() const override { return StaticClass(); }

    void Add(float depth, std::int32_t index);
    int Compare(const void* a, const void* b) const override;
    const TPair& At(int i) const { return *static_cast<const TPair*>(GetItem(i)); }
    int Capacity() const { return int(items_.size()); }
    using TContainer::GetItem;
    void GetItem(int i, TPair& pair) const { pair = At(i); }
    void PutAt(int i, const TPair& pair);
    void ReplaceAt(int i, const TPair& pair);
    void DisposeAt(int i);
    std::string GetString(int index) const override;

    TItem GetItem(int index) const override;
    int GetCount() const override { return count_; }
    void InsertItem(int index, TItem item) override;
    void PutItem(int index, TItem item) override;
    void DeleteItem(int index) override;
    void FreeItem(TItem item) override;

private:
    void check(int index, int limit) const;
    std::vector<TPair*> items_;
    int count_ = 0;
};

// Delphi's Round: to nearest, halves to even.
int RoundHalfEven(double v);

// The channel mask of an object operation (0 move, 1 rotate, 2 scale) for a handle axis
// (0 for the whole object, 1-3 for X, Y, Z).
std::uint16_t ChannelMask(int operation, int axis);
// The next frame of a looping scene.
int NextDisplayFrame(int display, int first, int last);
// The animation thread's target interval for a frame rate (at least 1).
int TargetIntervalFor(int framesPerSecond);

// One drag step on the grid: adds P2 - P1 to the remainder, takes whole grid steps out of
// it into `delta` and, with snapping, makes the reference land on the grid. True when
// any component of the step is not 0.
bool GridDragStep(float remainder[3], const float p1[3], const float p2[3], const float grid[3], bool snap,
                  const float ref[3], float delta[3]);

// The view sides: yaw, pitch, label.
struct TViewSide {
    float Yaw, Pitch;
    bool Fixed; // always orthographic
    const char* Label;
};
const TViewSide& ViewSide(int side);

// Default colours, as red, green, blue.
inline constexpr orvik::TColor clPaneBackground = orvik::RGB(128, 128, 128);

class TMDLFrameView {
public:
    explicit TMDLFrameView(orvik::TMDLEditor* hub = nullptr);
    virtual ~TMDLFrameView();
    TMDLFrameView(const TMDLFrameView&) = delete;
    TMDLFrameView& operator=(const TMDLFrameView&) = delete;

    orvik::TMDLEditor& Hub() const { return *hub_; }

    // ---- fields
    orvik::TRect DrawnRect{0, 0, 0, 0};
    std::int32_t DisplayFrame = 0;
    // Milliseconds between the last two frames that playback showed; 0 until it showed two.
    double FramePeriod = 0;
    orvik::TColor StickFigureColor = orvik::RGB(0, 128, 0);
    orvik::TColor BoundingBoxColor = orvik::RGB(255, 0, 0);
    std::int32_t ViewCenterX = 0, ViewCenterY = 0;
    orvik::TColor EdgeColor = orvik::RGB(0, 0, 0);
    std::int32_t PaneNumber = 0;
    float PerspectiveScale = 3657.6167f;
    std::int32_t ReferenceWidth = 640;
    float GridX = 0.1f, GridY = 0.1f, GridZ = 0.1f;
    orvik::TColor GroundPlaneColor = orvik::RGB(0, 0, 0);
    std::int32_t PickedAxis = 0;
    std::int32_t PickRadius = 4;
    orvik::TVector4 LightVector{0, 0, -1, 1};
    bool Lighting = false;
    bool Edited = false, Moved = false, FocusChanged = false;
    bool Orthographic = false;
    std::uint8_t PaintMode = 2;
    bool ProjectOrthographic = false;
    bool Painting = false;
    TPerformanceInfo PerformanceInfo;
    float Pitch = 1.1f;
    orvik::TColor TriangleBackColor = orvik::RGB(128, 0, 0);
    orvik::TColor TriangleFrontColor = orvik::RGB(255, 255, 255);
    bool RightClick = false;
    TRenderer Renderer;
    std::int32_t Resolution = 100;
    float Distance = 100.0f;
    orvik::TShiftState PressShift = 0;
    bool Focused = false;
    orvik::TColor SelectionColor = orvik::RGB(0, 0, 255);
    orvik::TRect RubberBand{0, 0, 0, 0};
    bool TriangleBack = false;
    bool Skeleton = false;
    bool BoundingBox = false;
    bool GroundPlane = true;
    std::uint8_t ShowSide = 0;
    bool ViewDescr = true;
    bool WireFrame = false;
    bool WorldOrigin = false;
    bool SmallVertices = false;
    bool LightFollowsCamera = false;
    bool SnapToGrid = false;
    std::int32_t FrameRate = 40;
    orvik::TWinGColorMap ColorMap;
    orvik::TWinGBitmap RecordBitmap;
    float Yaw = 0.7f;
    orvik::TPoint LastMouse{0, 0};
    orvik::TColor VertexColor = orvik::RGB(0, 0, 0);
    orvik::TMatrix4 InverseView;
    float DragRemainder[3] = {0, 0, 0};
    orvik::TMatrix4 ViewMatrix;
    float ViewRotation[8] = {};

    // ---- view
    void UpdateViewMatrix();
    void SetShowSide(int side);
    void SetOrthographic(bool value);
    bool GetOrthographic() const { return Orthographic; }
    void SetYaw(float radians);
    void SetPitch(float radians);
    void SetDistance(float distance);
    void UpdatePerspectiveScale(double degrees);
    int FieldOfView() const;
    void DecreaseFieldOfView();
    void IncreaseFieldOfView();
    void SetResolution(int percent);
    void ResetView();
    void LookAt(float x, float y, float z);
    void CalcViewingDistance();
    // The distance at which the model's bounding sphere (around the box of every frame)
    // fits the bitmap's smaller side at the current field of view, with a small margin.
    float FitDistance() const;
    void SnapLightToCamera();
    void SetFocused(bool value);
    void SetSnapToGrid(bool value);
    void SetGridX(float step) { GridX = std::max(step, 0.01f); }
    void SetGridY(float step) { GridY = std::max(step, 0.01f); }
    void SetGridZ(float step) { GridZ = std::max(step, 0.01f); }

    // Camera coordinates (A right, B up, C depth) of a model point.
    orvik::TVector4 CameraPoint(float x, float y, float z) const;
    // Bitmap position and camera depth of a model point.
    void Project(float x, float y, float z, int& sx, int& sy, float& depth) const;
    // The model point at bitmap (x, y) and camera depth c.
    orvik::TVector4 Unproject(int x, int y, float c) const;
    // The renderer's light row of a vertex.
    int VertexLight(std::uint8_t normalIndex) const;

    // ---- drawing
    // The whole paint of the shown frame into the bitmap (nothing without a usable model).
    void PaintFrame(orvik::TWinGBitmap& bitmap);
    void RenderFrameForRecorder(std::int32_t frame, orvik::TWinGBitmap& bitmap, orvik::TRect& rect);
    bool FacesViewer(int triangle) const;
    void UpdateColorMap();
    void UpdatePalette();
    std::string ViewLabel() const;

    // ---- queries
    orvik::TMDLFrame* DisplayFrameObject() const;
    std::uint8_t CurrentTool() const { return hub_->CurrentTool; }
    bool IsModelUsable() const { return hub_->ModelUsable(); }

    // ---- picking and editing
    int PickVertex(int x, int y, int& nearest);
    int PickFace(int sides, int x, int y, int& s, int& t);
    bool PickObjectHandle(int x, int y, int& obj, int& axis);
    void NewVertexAt(int x, int y, int nearest);
    void NewObjectAt(int x, int y);
    void NewVertexAtCursor();
    void NewObjectAtCursor();
    void SelectVerticesInRect(const orvik::TRect& r);
    void SelectTrianglesInRect(const orvik::TRect& r);
    void CameraDrag(orvik::TShiftState shift, int x1, int y1, int x2, int y2);
    void DragVertices(orvik::TShiftState shift, int x1, int y1, int x2, int y2);
    void ObjectDrag(orvik::TShiftState shift, int x1, int y1, int x2, int y2);
    void RefreshTimerTick();
    // The cursor number (screen cursor table) for what lies under a control point.
    int HoverCursor(int controlX, int controlY);
    int CursorForTool() const;
    // The bitmap point of a control point.
    orvik::TPoint ControlToBitmap(int x, int y) const;
    // Dropping a model file at a control point.
    void DropFile(const std::string& fileName, int controlX, int controlY);

    // ---- gestures (bitmap coordinates)
    void PressAction(orvik::TShiftState shift, int x, int y, bool& captureMove);
    void MoveAction(orvik::TShiftState shift, int x1, int y1, int x2, int y2);
    void ReleaseAction(orvik::TShiftState shift, int x, int y);

    // ---- playback
    void Play();
    void Stop();
    void SetFrameRate(int framesPerSecond);
    void AnimationTick();
    bool Playing() const;
    void RecordAnimationTo(const std::string& fileName, const std::function<void(const std::string&)>& record);

    // The hub's change events, wired to this view.
    orvik::TMDLObserver Observer;
    void WireObserver();

    // Called with the skin position under the pen.
    std::function<void(int s, int t)> OnCursorMove;
    std::function<void()> OnFrameChange;

protected:
    // ---- window hooks
    virtual void RepaintNow() = 0;
    virtual int ControlWidth() const = 0;
    virtual int ControlHeight() const = 0;
    virtual orvik::TWinGBitmap& SurfaceBitmap() = 0;
    virtual void ApplyCursor(int number) = 0;
    virtual void SetRefreshTimer(bool enabled) = 0;
    virtual void AddDirty(const orvik::TRect& rect) = 0;
    // Paints at once, copying only the dirty rectangle when asked; returns its duration.
    virtual double PaintImmediately(bool dirtyOnly) = 0;
    virtual void ClearToBackground() = 0;
    // Resizes the bitmap to the control size times the resolution.
    virtual void ResizeBitmap() = 0;
    virtual void SetThreadEnabled(bool value) = 0;
    virtual bool ThreadEnabled() const = 0;
    virtual void SetThreadTarget(int ms) = 0;

    void SetCursorForTool();
    std::vector<std::uint8_t*> rowsOf(orvik::TWinGBitmap& bitmap) const;

private:
    void projectFrame(const orvik::TMDLFrame& frame, int width, int height, orvik::TRect* bounds, bool light);
    void buildFaces(bool pointCodes);
    std::uint8_t nearestCurrent(orvik::TColor c) const;
    std::uint8_t nearestOwn(orvik::TColor c) const;
    void line3D(float x1, float y1, float z1, float x2, float y2, float z2, std::uint8_t color);
    void drawGroundPlane(std::uint8_t color);
    orvik::TRect drawBoundingBox(const orvik::TMDLFrame& frame, std::uint8_t color);
    void drawWorldOrigin(orvik::TWinGBitmap& bitmap);
    void drawSkeleton(const orvik::TMDLFrame& frame);
    void drawObjectHandles(orvik::TWinGBitmap& bitmap, const orvik::TMDLFrame& frame);
    void drawBoxEdges(const orvik::TVector4 c[8], std::uint8_t color, orvik::TRect* rect);
    orvik::TMDLFrame* currentFrame() const;

    orvik::TMDLEditor* hub_;
    std::optional<std::uint32_t> lastTick_;
};

} // namespace mirel
