/*
 * A frame view of the model. It projects the hub's displayed or current frame through a view
 * matrix built from Yaw, Pitch and Distance, renders faces and overlays into a bitmap through
 * Renderer, and picks vertices, faces and object handles in the same bitmap coordinates. Mouse
 * gestures arrive as PressAction, then MoveAction for each movement, then ReleaseAction: the press
 * records the tool state, the moves drag the camera, vertices, objects or the pen, and the release
 * applies rubber-band selection and recomputes normals after edits. Playback moves DisplayFrame on
 * each AnimationTick while the thread hook is on, and the observer wired in the constructor
 * repaints or refits the view on hub changes. TZSorter is a fixed-capacity, depth-sorted list that
 * PickVertex uses to test nearer vertices first.
 */
#include "mirel/prog/frame/core/MdlFrameCore.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "orvik/mesh/core/CtrlsEx.h"
#include "orvik/model/Mdl.h"
#include "orvik/model/Tracks.h"

namespace mirel {

using namespace orvik;

// ---- small pieces

void TPerformanceInfo::Clear()
{
    // Resets the timing counters; FrameName, FrameChangeTime and SurfacePaintTime are not touched
    // here and are set by PaintFrame and AnimationTick.
    FramePaintingTime = 0;
    TrianglePaintingTime = 0;
    ScanConvertingTime = 0;
    TextureMappingTime = 0;
    TotalCycles = 0;
    ScanConvertCycles = 0;
    TextureMapCycles = 0;
}

// Every slot starts null, and a negative capacity gives an empty table. The list is sorted and
// accepts duplicates, so two vertices at the same depth are both kept.
TZSorter::TZSorter(int capacity) : items_(std::size_t(std::max(capacity, 0)), nullptr)
{
    SetSortable(true);
    SetDuplicates(dupAccept);
}

// The sorter owns its pairs, so the destructor frees each of the first count_ slots.
TZSorter::~TZSorter()
{
    for (int i = 0; i < count_; ++i)
        DisposeAt(i);
    count_ = 0;
}

const TStreamableClass& TZSorter::StaticClass()
{
    static const TStreamableClass cls = MakeStreamableClass<TZSorter>("TZSorter", &TContainer::StaticClass());
    return cls;
}

namespace {
// Registers the class during static initialisation, before any stream reads one.
const bool zSorterRegistered = (RegisterStreamable(TZSorter::StaticClass()), true);
}

// limit itself is allowed: callers pass count_ - 1 to reach existing items and count_ to insert at
// the end. With count_ 3, GetItem(3) throws, while InsertItem(3) appends.
void TZSorter::check(int index, int limit) const
{
    if (index < 0 || index > limit)
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// The unique_ptr frees the pair if Insert throws, for example on a full table; once Insert
// succeeds the container owns the pair and the pointer is released.
void TZSorter::Add(float depth, std::int32_t index)
{
    auto pair = std::make_unique<TPair>(TPair{depth, index});
    Insert(pair.get());
    pair.release();
}

// Orders by ascending depth. A NaN depth compares equal to everything.
int TZSorter::Compare(const void* a, const void* b) const
{
    const float da = static_cast<const TPair*>(a)->Depth, db = static_cast<const TPair*>(b)->Depth;
    if (da < db)
        return -1;
    if (da > db)
        return 1;
    return 0;
}

TContainer::TItem TZSorter::GetItem(int index) const
{
    check(index, count_ - 1);
    return items_[std::size_t(index)];
}

// Shifts items from index onward one place to the right, then stores the new pair. Capacity is
// checked before anything moves, so a failed insert leaves the table unchanged.
void TZSorter::InsertItem(int index, TItem item)
{
    check(index, count_);
    // The table never grows past the size it was made with.
    if (count_ >= Capacity())
        throw EListError("List capacity exceeded (" + std::to_string(Capacity()) + ")");
    for (int i = count_; i > index; --i)
        items_[std::size_t(i)] = items_[std::size_t(i - 1)];
    items_[std::size_t(index)] = static_cast<TPair*>(item);
    ++count_;
}

void TZSorter::PutItem(int index, TItem item)
{
    check(index, count_ - 1);
    items_[std::size_t(index)] = static_cast<TPair*>(item);
}

// Shifts the later items left and clears the vacated last slot; the removed pair itself is not
// deleted here.
void TZSorter::DeleteItem(int index)
{
    check(index, count_ - 1);
    for (int i = index; i + 1 < count_; ++i)
        items_[std::size_t(i)] = items_[std::size_t(i + 1)];
    items_[std::size_t(--count_)] = nullptr;
}

// The matching free for the pairs made by Add and PutAt.
void TZSorter::FreeItem(TItem item) { delete static_cast<TPair*>(item); }

// May write past count_. With count_ 2, PutAt(5) fills slots 2 to 4 with default pairs (where they
// are null), stores the pair in slot 5 and sets count_ to 6.
void TZSorter::PutAt(int i, const TPair& pair)
{
    check(i, Capacity() - 1);
    TPair*& slot = items_[std::size_t(i)];
    if (slot)
        *slot = pair;
    else
        slot = new TPair(pair);
    // Slots skipped over hold empty pairs, never nothing.
    for (int k = count_; k < i; ++k)
        if (!items_[std::size_t(k)])
            items_[std::size_t(k)] = new TPair();
    if (i >= count_)
        count_ = i + 1;
}

// Like PutAt but never changes count_, so a slot beyond the count stays outside the sorted range.
void TZSorter::ReplaceAt(int i, const TPair& pair)
{
    check(i, Capacity() - 1);
    TPair*& slot = items_[std::size_t(i)];
    if (slot)
        *slot = pair;
    else
        slot = new TPair(pair);
}

// Frees the pair and nulls its slot without changing count_.
void TZSorter::DisposeAt(int i)
{
    check(i, Capacity() - 1);
    delete items_[std::size_t(i)];
    items_[std::size_t(i)] = nullptr;
}

// Always throws.
std::string TZSorter::GetString(int) const { throw Exception("Method TZBuffer.GetString not implemented"); }

// Returns 0 for NaN or infinity. nearbyint follows the current rounding mode, which by default
// rounds ties to even, so 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double v)
{
    if (!std::isfinite(v))
        return 0;
    // Clamped to two billion so the conversion to int cannot overflow.
    v = std::clamp(v, -2.0e9, 2.0e9);
    return int(std::nearbyint(v));
}

// Three bits per operation, one per axis: axes 1 to 3 select a single bit and any other axis
// selects all three. Operation 1 with axis 2 gives 2 << 3 = 16; operation 2 with axis 0 gives 7 <<
// 6 = 448.
std::uint16_t ChannelMask(int operation, int axis)
{
    const int base = axis >= 1 && axis <= 3 ? 1 << (axis - 1) : 7;
    return std::uint16_t(base << (3 * operation));
}

// Wraps to the first frame after the last: with first 0 and last 3, frame 3 is followed by 0.
int NextDisplayFrame(int display, int first, int last) { return display < last ? display + 1 : first; }

// Milliseconds between frames, rounded down: 30 frames a second gives 33. A rate below 1 counts as
// 1.
int TargetIntervalFor(int framesPerSecond) { return 1000 / std::max(framesPerSecond, 1); }

// Adds each pointer step to remainder and moves only in whole grid steps, so slow drags add up.
// With grid 8, a move of 5 rounds 0.625 up to one step: delta is 8 and remainder becomes -3. A
// following move of 2 leaves -1 and no step. Returns whether any axis stepped.
bool GridDragStep(float remainder[3], const float p1[3], const float p2[3], const float grid[3], bool snap,
                  const float ref[3], float delta[3])
{
    bool any = false;
    for (int k = 0; k < 3; ++k) {
        remainder[k] += p2[k] - p1[k];
        delta[k] = float(RoundHalfEven(remainder[k] / grid[k])) * grid[k];
        if (delta[k] != 0)
            any = true;
    }
    // Remainders are reduced only when some axis moved; otherwise they keep growing until a step
    // is reached.
    if (any)
        for (int k = 0; k < 3; ++k) {
            remainder[k] -= delta[k];
            // With snapping, the delta moves the reference point onto the grid: for ref 3, grid 8
            // and delta 8, the delta becomes 0 + 8 - 3 = 5, putting ref at 8.
            if (snap)
                delta[k] = float(RoundHalfEven(ref[k] / grid[k])) * grid[k] + delta[k] - ref[k];
        }
    return any;
}

// Yaw and pitch per side, whether the side is fixed, and its label. Sides 1 to 6 look along the
// axes; sides 0 and 7 are free views whose projection follows the Orthographic setting.
const TViewSide& ViewSide(int side)
{
    constexpr float pi = 3.14159265358979f;
    static const TViewSide sides[9] = {
        {0.7f, 1.1f, false, ""},          {0, pi / 2, true, "front"},   {pi, pi / 2, true, "back"},
        {3 * pi / 2, pi / 2, true, "right"}, {pi / 2, pi / 2, true, "left"}, {0, 0, true, "top"},
        {0, pi, true, "bottom"},          {3.1f, 1.09f, false, "weapon"}, {0, 0, true, ""},
    };
    // Any side outside 0..7 gets the last entry: yaw and pitch 0, fixed, no label.
    return sides[side >= 0 && side <= 7 ? side : 8];
}

// ---- the view

TMDLFrameView::TMDLFrameView(TMDLEditor* hub) : hub_(hub ? hub : &MDLEditor())
{
    // Owner is set before WireObserver hooks up the handlers. A null hub falls back to the global
    // editor, and playback starts from the hub's current frame.
    Observer.Owner = this;
    DisplayFrame = hub_->CurrentFrameIndex;
    UpdateViewMatrix();
    WireObserver();
}

// The observer leaves its hub by itself.
TMDLFrameView::~TMDLFrameView() = default;

TMDLFrame* TMDLFrameView::currentFrame() const { return hub_->GetCurrentFrame(); }

// Returns null for a frame number out of range; PaintFrame then paints the current frame instead.
TMDLFrame* TMDLFrameView::DisplayFrameObject() const
{
    if (!IsModelUsable())
        return nullptr;
    const TMDLFrameList& frames = *hub_->Model->Frames;
    if (DisplayFrame < 0 || DisplayFrame >= frames.FrameCount)
        return nullptr;
    return frames.Frames(DisplayFrame);
}

// The matrix rows are the camera's right, up and forward axes, with Distance as the forward
// offset. At yaw and pitch 0, row 2 is (0, 0, -1, Distance), so the origin lies at camera depth
// Distance and a point with larger z comes nearer. ViewRotation keeps the eight sine and cosine
// products, and InverseView serves Unproject and SnapLightToCamera.
void TMDLFrameView::UpdateViewMatrix()
{
    const double sy = std::sin(double(Yaw)), cy = std::cos(double(Yaw));
    const double sp = std::sin(double(Pitch)), cp = std::cos(double(Pitch));
    const float rot[8] = {float(cy), float(cp), float(cy * cp), float(cy * sp),
                          float(sy), float(sp), float(sy * cp), float(sy * sp)};
    std::copy(rot, rot + 8, ViewRotation);
    TMatrix4& m = ViewMatrix;
    const float rows[16] = {float(-sy),      float(cy),       0,          0,
                            float(-cy * cp), float(-sy * cp), float(sp),  0,
                            float(-cy * sp), float(-sy * sp), float(-cp), Distance,
                            0,               0,               0,          1};
    std::copy(rows, rows + 16, m.m);
    // The inverse must be rebuilt with the matrix, since Unproject and the light both read it.
    MatrixInvert(ViewMatrix, InverseView);
}

TVector4 TMDLFrameView::CameraPoint(float x, float y, float z) const
{
    TVector4 v{x, y, z, 1}, r;
    MatrixTransform(ViewMatrix, v, r);
    return r;
}

// Perspective divides by the point's camera depth, and orthographic divides by Distance for every
// point. With PerspectiveScale 500, camera point (10, 0, 100) and ViewCenterX 320, sx = 500 * 10 /
// 100 + 320 = 370. Screen y grows downward, hence the subtraction. depth returns the raw camera z,
// not the held value.
void TMDLFrameView::Project(float x, float y, float z, int& sx, int& sy, float& depth) const
{
    const TVector4 c = CameraPoint(x, y, z);
    // Points at or behind the camera would divide by zero or flip: they are held just in
    // front of it, so their positions stay finite.
    double d = ProjectOrthographic ? double(Distance) : double(c.z);
    // Only the orthographic case keeps the sign here: the perspective case raises any depth below
    // 1e-3, including negative ones, to 1e-3.
    if (std::fabs(d) < 1e-3)
        d = d < 0 ? -1e-3 : 1e-3;
    if (!ProjectOrthographic && d < 1e-3)
        d = 1e-3;
    const double f = PerspectiveScale;
    // Clamping to a million keeps the conversion finite for points held at the camera, which would
    // otherwise project to enormous values.
    sx = RoundHalfEven(std::clamp(f * c.x / d + ViewCenterX, -1e6, 1e6));
    sy = RoundHalfEven(std::clamp(ViewCenterY - f * c.y / d, -1e6, 1e6));
    depth = c.z;
}

// The inverse of Project for a given camera depth c. With scale 500 and depth 100, x = 370 and
// centre 320 give camera x = 50 * 100 / 500 = 10, matching the Project example. In orthographic
// mode Distance sets the scale and c is only stored as depth.
TVector4 TMDLFrameView::Unproject(int x, int y, float c) const
{
    const double s = (ProjectOrthographic ? double(Distance) : double(c)) / double(PerspectiveScale);
    TVector4 v{float((x - ViewCenterX) * s), float(-(y - ViewCenterY) * s), c, 1}, r;
    MatrixTransform(InverseView, v, r);
    return r;
}

// Light levels run 0..63, capped at 32 - Gamma. Unlit vertices all get that cap; lit ones get (1 +
// dot) * 63 under the cap. With Gamma 0, a normal facing the light (dot 1) gives min(32, 126) =
// 32, and one facing away (dot -1) gives 0.
int TMDLFrameView::VertexLight(std::uint8_t normalIndex) const
{
    const int top = 32 - hub_->Gamma;
    if (!Lighting)
        return std::clamp(top, 0, 63);
    // Normal indices of 162 or more fall back to normal 0.
    const TVector4& n = VertexNormals[normalIndex < 162 ? normalIndex : 0];
    const double d = VectorDot(LightVector, n);
    return std::clamp(std::max(0, std::min(top, RoundHalfEven((1 + d) * 63))), 0, 63);
}

// Fixed sides always project orthographically, while sides 0 and 7 follow the Orthographic
// setting. A side outside 0..7 is stored but keeps the previous yaw and pitch and projects
// orthographically.
void TMDLFrameView::SetShowSide(int side)
{
    ShowSide = std::uint8_t(side);
    ProjectOrthographic = true;
    if (side >= 0 && side <= 7) {
        Yaw = ViewSide(side).Yaw;
        Pitch = ViewSide(side).Pitch;
        if (!ViewSide(side).Fixed)
            ProjectOrthographic = Orthographic;
        UpdateViewMatrix();
        // Side 7 narrows the field of view to 15 degrees, refits the view, then moves the centre
        // down to 14/15 of the bitmap height.
        if (side == 7) {
            UpdatePerspectiveScale(15);
            ResetView();
            ViewCenterY = RoundHalfEven(SurfaceBitmap().Height() * 14.0 / 15.0);
        }
    }
    RepaintNow();
}

// Only the free sides 0 and 7 switch projection at once; the fixed sides stay orthographic.
void TMDLFrameView::SetOrthographic(bool value)
{
    Orthographic = value;
    if (ShowSide == 0 || ShowSide == 7)
        ProjectOrthographic = value;
}

void TMDLFrameView::SetYaw(float radians)
{
    Yaw = radians;
    UpdateViewMatrix();
}

void TMDLFrameView::SetPitch(float radians)
{
    Pitch = radians;
    UpdateViewMatrix();
}

void TMDLFrameView::SetDistance(float distance)
{
    Distance = distance;
    UpdateViewMatrix();
}

// Sets the scale so that ReferenceWidth * Resolution / 100 screen units span the given angle: f =
// cot(half) * ReferenceWidth * Resolution / 200. At 90 degrees and resolution 100, f is half of
// ReferenceWidth.
void TMDLFrameView::UpdatePerspectiveScale(double degrees)
{
    const double half = degrees / 2 * M_PI / 180;
    PerspectiveScale = float(std::cos(half) * ReferenceWidth * Resolution / (std::sin(half) * 200));
}

// The inverse of UpdatePerspectiveScale, rounded to whole degrees, so a round trip can move the
// angle by up to half a degree.
int TMDLFrameView::FieldOfView() const
{
    return RoundHalfEven(2 * std::atan(ReferenceWidth / (2.0 * PerspectiveScale) * Resolution * 0.01) * 180 / M_PI);
}

// Ten-degree steps, never below 5 degrees: from 12 degrees it goes to 5.
void TMDLFrameView::DecreaseFieldOfView() { UpdatePerspectiveScale(std::max(5, FieldOfView() - 10)); }

// Ten-degree steps, never above 95 degrees.
void TMDLFrameView::IncreaseFieldOfView() { UpdatePerspectiveScale(std::min(95, FieldOfView() + 10)); }

// Scales the perspective factor and the view centre by percent / old, so the image keeps its place
// as the bitmap changes size; going from 100 to 50 moves ViewCenterX from 320 to 160. ResizeBitmap
// runs after the fields are updated.
void TMDLFrameView::SetResolution(int percent)
{
    // A resolution below 1 would size the bitmap to nothing and divide by zero later.
    percent = std::max(percent, 1);
    // An earlier resolution below 1 counts as 1, so the ratio never divides by zero.
    const int old = std::max(Resolution, 1);
    PerspectiveScale = float(double(PerspectiveScale) * percent / old);
    ViewCenterX = RoundHalfEven(double(ViewCenterX) * percent / old);
    ViewCenterY = RoundHalfEven(double(ViewCenterY) * percent / old);
    Resolution = percent;
    ResizeBitmap();
}

// Does nothing without a usable model. Otherwise it fits the distance first, since the projection
// below must use it, then shifts the view centre so the centre of the box around all frames lands
// mid-pane.
void TMDLFrameView::ResetView()
{
    if (!IsModelUsable())
        return;
    TWinGBitmap& bmp = SurfaceBitmap();
    ViewCenterX = bmp.Width() / 2;
    ViewCenterY = bmp.Height() / 2;
    TMDLFrameList& frames = *hub_->Model->Frames;
    // Bounds are refreshed before FitDistance and the projection read ModelMin and ModelMax.
    frames.UpdateBounds();
    Distance = FitDistance();
    UpdateViewMatrix();
    if (frames.ModelVertexCount() > 0 && frames.FrameCount > 0) {
        // The centre of the box around every frame goes to the middle of the pane, so a
        // played scene stays in view.
        int sx, sy;
        float c;
        Project((frames.ModelMin.x + frames.ModelMax.x) / 2, (frames.ModelMin.y + frames.ModelMax.y) / 2,
                (frames.ModelMin.z + frames.ModelMax.z) / 2, sx, sy, c);
        // Projected with the centre at mid-bitmap, the box centre lands at W/2 + offset; setting
        // the centre to W - sx = W/2 - offset cancels the offset. With W 640 and sx 350,
        // ViewCenterX becomes 290, and the box centre then projects to 320.
        ViewCenterX = bmp.Width() - sx;
        ViewCenterY = bmp.Height() - sy;
    }
}

float TMDLFrameView::FitDistance() const
{
    // The sphere around the box of every frame must fit into the smaller side of the
    // bitmap at the pane's field of view, with a tenth to spare all round.
    if (!IsModelUsable() || hub_->Model->Frames->ModelVertexCount() < 1)
        return 100.0f;
    const TMDLFrameList& frames = *hub_->Model->Frames;
    const double lo[3] = {frames.ModelMin.x, frames.ModelMin.y, frames.ModelMin.z};
    const double hi[3] = {frames.ModelMax.x, frames.ModelMax.y, frames.ModelMax.z};
    double r2 = 0, centre[3];
    for (int k = 0; k < 3; ++k) {
        if (!(hi[k] >= lo[k]) || !std::isfinite(hi[k] - lo[k]))
            return 100.0f;
        r2 += (hi[k] - lo[k]) * (hi[k] - lo[k]) / 4;
        centre[k] = (lo[k] + hi[k]) / 2;
    }
    // The radius is half the box diagonal, at least 1.
    const double radius = std::max(std::sqrt(r2), 1.0);
    // The centre's depth in front of the camera, apart from the distance itself.
    const double sy = std::sin(double(Yaw)), cy = std::cos(double(Yaw));
    const double sp = std::sin(double(Pitch)), cp = std::cos(double(Pitch));
    // This is row 2 of the view matrix without its Distance term, so the centre's camera depth is
    // depth + Distance.
    const double depth = -cy * sp * centre[0] - sy * sp * centre[1] - cp * centre[2];
    const TWinGBitmap& bmp = const_cast<TMDLFrameView*>(this)->SurfaceBitmap();
    // Half of 90% of the smaller bitmap side, with a smaller side of at least 2; a 640 x 480
    // bitmap gives 216.
    const double half = std::max(2, std::min(bmp.Width(), bmp.Height())) / 2.0 * 0.9;
    const double f = std::max(double(PerspectiveScale), 1e-3);
    double d;
    if (ProjectOrthographic) {
        // Orthographic screen size is f * radius / Distance, so the radius fills half when
        // Distance = f * radius / half. With f 500 and radius 50 on a 640 x 480 bitmap, d is about
        // 115.7.
        d = f * radius / half;
    } else {
        // The sphere's outline seen from distance e lies at the angle asin(radius / e).
        d = radius / std::sin(std::atan(half / f)) - depth;
    }
    // Never inside the model, whatever the zoom.
    return float(std::max(d, radius * 1.05 + 1.0 - depth));
}

// Centres on the given point in the same two steps as ResetView, without changing the distance.
void TMDLFrameView::LookAt(float x, float y, float z)
{
    TWinGBitmap& bmp = SurfaceBitmap();
    ViewCenterX = bmp.Width() / 2;
    ViewCenterY = bmp.Height() / 2;
    int sx, sy;
    float c;
    Project(x, y, z, sx, sy, c);
    ViewCenterX = bmp.Width() - sx;
    ViewCenterY = bmp.Height() - sy;
    RepaintNow();
}

void TMDLFrameView::CalcViewingDistance()
{
    // The same fit as a fresh view: a new distance alone would move an off-centre model.
    ResetView();
    RepaintNow();
}

void TMDLFrameView::SnapLightToCamera()
{
    if (!LightFollowsCamera)
        return;
    TVector4 p;
    // Column 4 of the inverse view is the camera's position in model space, so the light points
    // from the camera toward the origin.
    MatrixGetColumn(InverseView, 4, p);
    TVector4 l{-p.x, -p.y, -p.z, 1};
    VectorNormalize(l);
    // w is reset to 1 after normalising, which works on the whole vector.
    l.w = 1;
    LightVector = l;
}

void TMDLFrameView::SetFocused(bool value)
{
    // A click that gives the pane focus sets FocusChanged, and ReleaseAction then skips the camera
    // tool's zoom for that click.
    FocusChanged = value != Focused;
    Focused = value;
    RepaintNow();
}

void TMDLFrameView::SetSnapToGrid(bool value)
{
    SnapToGrid = value;
    RepaintNow();
}

// Sides 1 to 7 report their label; side 0 and any other side report the projection in use.
std::string TMDLFrameView::ViewLabel() const
{
    if (ShowSide >= 1 && ShowSide <= 7)
        return ViewSide(ShowSide).Label;
    return ProjectOrthographic ? "orthographic" : "perspective";
}

// ---- colours

std::uint8_t TMDLFrameView::nearestCurrent(TColor c) const
{
    // An index into the current colour map's palette; PaintFrame takes edge, front, ground-plane
    // and box colours from it.
    return std::uint8_t(hub_->GetCurrentColorMap().Palette().NearestIndex(c));
}

// An index into the hub's own colour map's palette; used for vertices, back faces and selection.
std::uint8_t TMDLFrameView::nearestOwn(TColor c) const { return std::uint8_t(hub_->ColorMap->Palette().NearestIndex(c)); }

// Maps palette rows 16 and 96 onto the shirt and pants colour rows, each clamped to 0..15 so the
// source start is at most 240. Shirt colour 3 takes the sixteen entries from 48. The result is
// remapped through the hub's light table into the view's ColorMap, whose table colours the
// textured spans.
void TMDLFrameView::UpdateColorMap()
{
    TWinGPaletteMap map;
    const int shirt = std::clamp(hub_->ShirtColor, 0, 15);
    const int pants = std::clamp(hub_->PantsColor, 0, 15);
    map.CopyRange(16, std::uint8_t(shirt * 16), shirt >= 8, 16);
    map.CopyRange(96, std::uint8_t(pants * 16), pants >= 8, 16);
    map.RemapLightTable(*hub_->ColorMap, ColorMap);
}

// The record bitmap takes the current colour map's palette and the surface takes the hub's own,
// matching the tables PaintFrame hands to the renderer for each target.
void TMDLFrameView::UpdatePalette()
{
    RecordBitmap.SetPalette(hub_->GetCurrentColorMap().Palette().Handle());
    UpdateColorMap();
    SurfaceBitmap().SetPalette(hub_->ColorMap->Palette().Handle());
}

// ---- painting

std::vector<std::uint8_t*> TMDLFrameView::rowsOf(TWinGBitmap& bitmap) const
{
    // One pointer per bitmap row; a bitmap with no height gives an empty list. Callers keep the
    // vector alive for as long as the renderer draws into it.
    std::vector<std::uint8_t*> rows(std::size_t(std::max(bitmap.Height(), 0)));
    for (int y = 0; y < bitmap.Height(); ++y)
        rows[std::size_t(y)] = bitmap.Rows(y);
    return rows;
}

// Fills the renderer's vertex array for the frame. Selection and hidden flags come from the
// model's vertex info; vertices beyond it get neither. The skin's texture coordinates are copied
// too, so faces can refer to them by index.
void TMDLFrameView::projectFrame(const TMDLFrame& frame, int width, int height, TRect* bounds, bool light)
{
    const TMDLFrameList& frames = *hub_->Model->Frames;
    const int n = frame.VertexCount();
    Renderer.SetVertexCount(n);
    TScreenVertex* sv = Renderer.Vertices();
    for (int i = 0; i < n; ++i) {
        const TMDLFrameVertex& v = frame.Vertex(i);
        float c;
        Project(v.x, v.y, v.z, sv[i].X, sv[i].Y, c);
        // Depth is scaled by 25 into a 16-bit value: camera depth 100 becomes 2500, and anything
        // at or behind the camera becomes 0.
        sv[i].Z = std::clamp(RoundHalfEven(25.0 * c), 0, 65535);
        sv[i].Light = light ? VertexLight(v.NormalIndex) : 0;
        const bool known = i < frames.ModelVertexCount();
        sv[i].Marked = known ? frames.VertexInfo(i).Selected : 0;
        sv[i].Hidden = known ? frames.VertexInfo(i).Hidden : 0;
        sv[i].OutCode = 0;
        // The drawn area: Right and Bottom exclusive, as the recorder and the dirty areas take them.
        if (bounds) {
            // Each vertex widens the area by one pixel left and up and two to the right and down,
            // as a vertex mark at x covers x - 1 to x + 1. The area is clipped to the bitmap.
            bounds->Left = std::max(0, std::min(bounds->Left, sv[i].X - 1));
            bounds->Right = std::min(width, std::max(bounds->Right, sv[i].X + 2));
            bounds->Top = std::max(0, std::min(bounds->Top, sv[i].Y - 1));
            bounds->Bottom = std::min(height, std::max(bounds->Bottom, sv[i].Y + 2));
        }
    }
    const TMDLVertexList& skinVerts = *hub_->Model->SkinVertices;
    Renderer.SetTexCoordCount(skinVerts.Count());
    TRenderTexCoord* tc = Renderer.TexCoords();
    for (int i = 0; i < skinVerts.Count(); ++i) {
        tc[i].S = skinVerts[i].S;
        tc[i].T = skinVerts[i].T;
        tc[i].OnSeam = skinVerts[i].OnSeam;
    }
}

// Compacts the triangles that are not hidden, that name existing vertices and texture coordinates,
// and that are not outside the view into the front of the face array. The face count is set to the
// full triangle count first so the array has room, and then trimmed to the faces kept. The flag
// argument is not used.
void TMDLFrameView::buildFaces(bool)
{
    const TMDLTriangleList& tris = *hub_->Model->Triangles;
    Renderer.SetFaceCount(tris.Count());
    TRenderFace* faces = Renderer.Faces();
    int n = 0;
    for (int i = 0; i < tris.Count(); ++i) {
        const TMDLTriangle& t = tris[i];
        if (t.Hidden)
            continue;
        bool valid = true;
        for (int k = 0; k < 3; ++k)
            if (t.Vertices[k] >= std::uint32_t(Renderer.VertexCount()) ||
                t.SkinVertices[k] >= std::uint32_t(Renderer.TexCoordCount()))
                valid = false;
        // A triangle that names vertices the frame does not have is not drawn.
        if (!valid)
            continue;
        TRenderFace& f = faces[n];
        f = TRenderFace{};
        // The triangle's index is kept, so PickFace can map a renderer face back to the model.
        f.Triangle = i;
        f.CornerCount = 3;
        for (int k = 0; k < 3; ++k)
            f.Corners[k] = TRenderCornerRef{std::int32_t(t.Vertices[k]), std::int32_t(t.SkinVertices[k])};
        f.BackSkin = t.BackSkin;
        f.Selected = t.Selected;
        // A face found outside is not counted, and the next triangle overwrites its slot.
        if (!Renderer.FaceOutside(f))
            ++n;
    }
    Renderer.SetFaceCount(n);
}

// Both ends use the same 16-bit depth scaling as the frame's vertices, so lines are hidden behind
// faces in the same z-buffer.
void TMDLFrameView::line3D(float x1, float y1, float z1, float x2, float y2, float z2, std::uint8_t color)
{
    TRenderCorner c[2];
    float d;
    Project(x1, y1, z1, c[0].X, c[0].Y, d);
    c[0].Z = std::clamp(RoundHalfEven(25.0 * d), 0, 65535);
    Project(x2, y2, z2, c[1].X, c[1].Y, d);
    c[1].Z = std::clamp(RoundHalfEven(25.0 * d), 0, 65535);
    // Far-off ends would walk millions of pixels outside the bitmap.
    const int lim = 100000;
    if (std::abs(c[0].X) > lim || std::abs(c[0].Y) > lim || std::abs(c[1].X) > lim || std::abs(c[1].Y) > lim)
        return;
    Renderer.DrawLine3D(c, 1, color);
}

void TMDLFrameView::drawGroundPlane(std::uint8_t color)
{
    // The grid lies at the height of the model's eye position: nine lines each way, 16 units
    // apart, from -64 to 64.
    const float z = hub_->Model->Properties->EyePosition[2];
    for (int k = 0; k <= 8; ++k) {
        const float v = float(-64 + 16 * k);
        line3D(v, 64, z, v, -64, z, color);
    }
    for (int k = 0; k <= 8; ++k) {
        const float v = float(-64 + 16 * k);
        line3D(-64, v, z, 64, v, z, color);
    }
}

// Corner k takes bit 0 for x, bit 1 for y and bit 2 for z. The edge table pairs corners that
// differ in one bit: four in x, then four in y, then four in z. Projected corners widen rect
// inclusively; callers add any margin.
void TMDLFrameView::drawBoxEdges(const TVector4 c[8], std::uint8_t color, TRect* rect)
{
    static const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                     {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    for (const auto& e : edges)
        line3D(c[e[0]].x, c[e[0]].y, c[e[0]].z, c[e[1]].x, c[e[1]].y, c[e[1]].z, color);
    if (rect)
        for (int k = 0; k < 8; ++k) {
            int sx, sy;
            float d;
            Project(c[k].x, c[k].y, c[k].z, sx, sy, d);
            rect->Left = std::min(rect->Left, sx);
            rect->Top = std::min(rect->Top, sy);
            rect->Right = std::max(rect->Right, sx);
            rect->Bottom = std::max(rect->Bottom, sy);
        }
}

TRect TMDLFrameView::drawBoundingBox(const TMDLFrame& frame, std::uint8_t color)
{
    // Starts inverted so the first corner sets the minimum. Right and Bottom start at 0, so they
    // only grow from 0.
    TRect r{32000, 32000, 0, 0};
    TVector4 c[8];
    for (int k = 0; k < 8; ++k)
        c[k] = TVector4{k & 1 ? frame.BoundMax.x : frame.BoundMin.x, k & 2 ? frame.BoundMax.y : frame.BoundMin.y,
                        k & 4 ? frame.BoundMax.z : frame.BoundMin.z, 1};
    drawBoxEdges(c, color, &r);
    return r;
}

namespace {

// Each handle ends 5 units along its axis. Colours per axis are a dim and a bright shade, the
// bright one for a highlighted handle.
const TVector4 HandleVectors[3] = {{5, 0, 0, 1}, {0, 5, 0, 1}, {0, 0, 5, 1}};
const TColor HandleColors[3][2] = {{RGB(0, 0, 128), RGB(0, 0, 255)},
                                   {RGB(128, 128, 0), RGB(255, 255, 0)},
                                   {RGB(128, 0, 0), RGB(255, 0, 0)}};

// 5 x 7 letters for the world axes.
const char* const Glyphs[3][7] = {
    {"X...X", "X...X", ".X.X.", "..X..", ".X.X.", "X...X", "X...X"},
    {"X...X", "X...X", ".X.X.", "..X..", "..X..", "..X..", "..X.."},
    {"XXXXX", "....X", "...X.", "..X..", ".X...", "X....", "XXXXX"},
};

void drawGlyph(TWinGCanvas& canvas, int axis, int x, int y, TColor color)
{
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c)
            if (Glyphs[axis][r][c] == 'X')
                canvas.SetPixel(x + c, y + r, color);
}

// Fills one row per dy with half-width sqrt(r² - dy²). Radius 2 gives rows 1, 3, 5, 3 and 1 pixels
// wide.
void fillCircle(TWinGBitmap& bmp, int cx, int cy, int radius, TColor color)
{
    TWinGCanvas& canvas = bmp.Canvas();
    canvas.Brush.Color = color;
    for (int dy = -radius; dy <= radius; ++dy) {
        const int w = int(std::sqrt(double(radius * radius - dy * dy)));
        canvas.FillRect(Rect(cx - w, cy + dy, cx + w + 1, cy + dy + 1));
    }
}

// Skips any line with an end beyond 100000, as line3D does, so far-off points are not walked
// across.
void line2D(TWinGCanvas& canvas, int x1, int y1, int x2, int y2)
{
    const int lim = 100000;
    if (std::abs(x1) > lim || std::abs(y1) > lim || std::abs(x2) > lim || std::abs(y2) > lim)
        return;
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
}

// Column 4 of a mesh transform is the mesh's position.
TVector4 translationOf(const TMDLMesh& mesh)
{
    TVector4 p;
    MatrixGetColumn(mesh.Transform, 4, p);
    return p;
}

TVector4 apply(const TMatrix4& m, float x, float y, float z)
{
    TVector4 v{x, y, z, 1}, r;
    MatrixTransform(m, v, r);
    return r;
}

} // namespace

// Draws each world axis from the projected origin to its 5-unit handle end, with the axis letter's
// top-left corner placed 7.5 units out.
void TMDLFrameView::drawWorldOrigin(TWinGBitmap& bitmap)
{
    TWinGCanvas& canvas = bitmap.Canvas();
    int ox, oy;
    float d;
    Project(0, 0, 0, ox, oy, d);
    for (int a = 0; a < 3; ++a) {
        const TVector4& h = HandleVectors[a];
        int hx, hy, lx, ly;
        Project(h.x, h.y, h.z, hx, hy, d);
        canvas.Pen.Color = HandleColors[a][0];
        line2D(canvas, ox, oy, hx, hy);
        // 1.5 times the handle vector, so the letter sits beyond the end of the line.
        Project(h.x * 1.5f, h.y * 1.5f, h.z * 1.5f, lx, ly, d);
        drawGlyph(canvas, a, lx, ly, HandleColors[a][0]);
    }
}

// Objects below the root are drawn as unit cubes under their mesh transforms, with the current
// object in the selection colour. An object whose parent is not the root also gets two lines from
// the parent's points at x = ±0.5 through its own position. Nothing is drawn without a root.
void TMDLFrameView::drawSkeleton(const TMDLFrame& frame)
{
    const TMDLObjectList& objects = *hub_->Model->Objects;
    const TMDLObject* root = objects.Root();
    if (!root)
        return;
    const std::uint8_t normal = nearestCurrent(StickFigureColor);
    const std::uint8_t selected = nearestCurrent(SelectionColor);
    // Null when the object's index has no mesh in this frame; such an object is skipped, but its
    // children are still walked.
    auto pose = [&](const TMDLObject& o) -> const TMDLMesh* {
        return o.Index() >= 0 && o.Index() < frame.MeshCount() ? frame.Meshes(o.Index()) : nullptr;
    };
    std::function<void(const TMDLObject&, int)> walk = [&](const TMDLObject& o, int depth) {
        // Stops below depth 1000, so a very deep or looping object tree cannot overflow the stack.
        if (depth > 1000)
            return;
        const TMDLMesh* m = pose(o);
        const std::uint8_t color = o.Index() == hub_->CurrentObjectIndex ? selected : normal;
        if (m) {
            TVector4 c[8];
            for (int k = 0; k < 8; ++k)
                c[k] = apply(m->Transform, k & 1 ? 0.5f : -0.5f, k & 2 ? 0.5f : -0.5f, k & 4 ? 0.5f : -0.5f);
            drawBoxEdges(c, color, nullptr);
            const TMDLMesh* pm = o.Parent() && o.Parent() != root ? pose(*o.Parent()) : nullptr;
            if (pm) {
                const TVector4 a = apply(pm->Transform, 0.5f, 0, 0);
                const TVector4 p = translationOf(*m);
                const TVector4 b = apply(pm->Transform, -0.5f, 0, 0);
                line3D(a.x, a.y, a.z, p.x, p.y, p.z, color);
                line3D(p.x, p.y, p.z, b.x, b.y, b.z, color);
            }
        }
        for (int i = 0; i < o.ChildCount(); ++i)
            walk(*o.Children(i), depth + 1);
    };
    for (int i = 0; i < root->ChildCount(); ++i)
        walk(*root->Children(i), 1);
}

// With the inverse-kinematics tool, every object from index 1 gets a handle on each axis where any
// of its move, rotate or scale channels is animatable. Otherwise only the current object's three
// axes are drawn, and nothing is drawn if it is hidden or has no mesh in this frame.
void TMDLFrameView::drawObjectHandles(TWinGBitmap& bitmap, const TMDLFrame& frame)
{
    const TMDLObjectList& objects = *hub_->Model->Objects;
    TWinGCanvas& canvas = bitmap.Canvas();
    auto drawAxis = [&](const TMDLMesh& m, int a, bool highlight, bool circle) {
        const TColor color = HandleColors[a][highlight ? 1 : 0];
        const TVector4 o = translationOf(m);
        const TVector4 e = apply(m.Transform, HandleVectors[a].x, HandleVectors[a].y, HandleVectors[a].z);
        int ox, oy, ex, ey;
        float d;
        Project(o.x, o.y, o.z, ox, oy, d);
        Project(e.x, e.y, e.z, ex, ey, d);
        canvas.Pen.Color = color;
        line2D(canvas, ox, oy, ex, ey);
        canvas.SetPixel(ex, ey, color);
        // A filled circle of the vertex size at the tip, drawn only when the tip is in the same
        // range line2D accepts.
        if (circle && std::abs(ex) < 100000 && std::abs(ey) < 100000)
            fillCircle(bitmap, ex, ey, std::max(Renderer.VertexSize, 0), color);
    };
    const int current = hub_->CurrentObjectIndex;
    if (CurrentTool() == ToolIKMoveObject) {
        for (int i = 1; i < objects.Count() && i < frame.MeshCount(); ++i) {
            const TMDLObject& obj = *objects.Objects(i);
            // Channels a, a + 3 and a + 6 are the axis's move, rotate and scale channels, matching
            // the operation order of ChannelMask and ObjectDrag.
            for (int a = 0; a < 3; ++a)
                if (obj.Animatable(a) || obj.Animatable(a + 3) || obj.Animatable(a + 6))
                    drawAxis(*frame.Meshes(i), a, i == current && PickedAxis == a + 1, true);
        }
        return;
    }
    if (current < 0 || current >= objects.Count() || current >= frame.MeshCount())
        return;
    if (objects.Objects(current)->Hidden)
        return;
    // With no axis picked, all three axes are bright. Object 0's axes get no tip circles.
    for (int a = 0; a < 3; ++a)
        drawAxis(*frame.Meshes(current), a, PickedAxis == 0 || PickedAxis == a + 1, current != 0);
}

// Paints in this order: vertex projection, overlays behind the model (ground plane, bounding box,
// world origin), faces, then skeleton, object handles and rubber band on top. The area drawn goes
// to DrawnRect and to AddDirty. Nothing happens without a usable model, an empty bitmap or a frame
// to show.
void TMDLFrameView::PaintFrame(TWinGBitmap& bitmap)
{
    if (!IsModelUsable() || bitmap.Width() <= 0 || bitmap.Height() <= 0)
        return;
    TMDLFrame* frame = DisplayFrameObject();
    if (!frame)
        frame = currentFrame();
    if (!frame)
        return;
    // The millisecond stamps give FramePaintingTime for the whole paint and TrianglePaintingTime
    // from the overlays on.
    const std::uint32_t paintStart = TAnimationTimerThread::MilliClock();
    PerformanceInfo.FrameChangeTime = 0;
    PerformanceInfo.SurfacePaintTime = 0;
    PerformanceInfo.FrameName = frame->GetName();

    TMDL& model = *hub_->Model;
    TMDLBitmap* skin = hub_->GetCurrentSkin();
    const int width = bitmap.Width(), height = bitmap.Height();
    // These row pointers stay alive until the end of the method, as the renderer draws through
    // them.
    std::vector<std::uint8_t*> rows = rowsOf(bitmap);
    Renderer.SetTarget(rows.data(), width, height);
    Renderer.ClearZBuffer();

    TRect bounds{32000, 32000, 0, 0};
    // Only the frame's projected vertices and, below, the bounding box widen the dirty area; the
    // other overlays do not.
    projectFrame(*frame, width, height, &bounds, true);
    Renderer.ComputeOutCodes();

    const double cw = std::max(ControlWidth(), 1);
    // The vertex mark scales with the bitmap-to-control ratio: a 640-wide bitmap in a 320-wide
    // control gives 4 for normal marks and 2 for small ones.
    Renderer.VertexSize = RoundHalfEven((SmallVertices ? 1.0 : 2.0) * width / cw);
    Renderer.LineColorTable = hub_->ColorMap->LightTable();

    std::vector<const std::uint8_t*> skinRows;
    if (skin) {
        skinRows.resize(std::size_t(skin->Height()));
        for (int y = 0; y < skin->Height(); ++y)
            skinRows[std::size_t(y)] = skin->Bitmap->Rows(y);
    }
    // Modes 2 and 3 texture the faces when the skin has pixels; mode 3 also records into
    // RecordBitmap, which is resized to the skin when its size differs.
    const bool textured = (PaintMode == 2 || PaintMode == 3) && skin && skin->Width() > 0 && skin->Height() > 0;
    Renderer.SetSkin(textured ? skinRows.data() : nullptr, skin ? skin->Width() : 0, skin ? skin->Height() : 0);
    Renderer.SpanColorTable = ColorMap.LightTable();

    std::vector<std::uint8_t*> recordRows;
    Renderer.Recording = PaintMode == 3 && textured;
    if (Renderer.Recording) {
        if (RecordBitmap.Width() != skin->Width() || RecordBitmap.Height() != skin->Height())
            RecordBitmap.SetSize(skin->Width(), skin->Height());
        recordRows = rowsOf(RecordBitmap);
        Renderer.RecordRows = recordRows.data();
        Renderer.RecordColorTable = hub_->GetCurrentColorMap().LightTable();
    }

    const std::uint32_t overlayStart = TAnimationTimerThread::MilliClock();
    if (GroundPlane)
        drawGroundPlane(nearestCurrent(GroundPlaneColor));
    if (BoundingBox) {
        const TRect box = drawBoundingBox(*frame, nearestCurrent(BoundingBoxColor));
        bounds.Left = std::max(0, std::min(bounds.Left, box.Left - 1));
        bounds.Right = std::min(width, std::max(bounds.Right, box.Right + 2));
        bounds.Top = std::max(0, std::min(bounds.Top, box.Top - 1));
        bounds.Bottom = std::min(height, std::max(bounds.Bottom, box.Bottom + 2));
    }
    if (WorldOrigin)
        drawWorldOrigin(bitmap);

    // Edge and front colours use the current colour map; vertex, back and selection colours use
    // the hub's own map.
    Renderer.OutlineColorIndex = nearestCurrent(EdgeColor);
    Renderer.FrontColorIndex = nearestCurrent(TriangleFrontColor);
    Renderer.VertexColorIndex = nearestOwn(VertexColor);
    Renderer.BackColorIndex = nearestOwn(TriangleBackColor);
    Renderer.SelectionColorIndex = nearestOwn(SelectionColor);
    // Vertex marks show only with the vertex tool; outlines follow WireFrame and back faces follow
    // TriangleBack, and mode 0 fills nothing.
    Renderer.DrawVertices = CurrentTool() == ToolVertex;
    Renderer.DrawOutlines = WireFrame;
    Renderer.DrawBackOutlines = TriangleBack && WireFrame;
    Renderer.FillFaces = PaintMode != 0;
    Renderer.FillBackFaces = TriangleBack && PaintMode != 0;

    buildFaces(false);
    Renderer.RenderFaces();
    PerformanceInfo.ScanConvertingTime = Renderer.EdgeTime;
    PerformanceInfo.TextureMappingTime = Renderer.SpanTime;

    if (Skeleton)
        drawSkeleton(*frame);
    const std::uint8_t tool = CurrentTool();
    // The object tools are the range from ToolMoveObject to ToolIKMoveObject.
    if (tool >= ToolMoveObject && tool <= ToolIKMoveObject)
        drawObjectHandles(bitmap, *frame);
    // RubberBand is normalised first because a drag up or left leaves Right below Left. Right and
    // Bottom are exclusive, hence the -1 on those sides.
    if (tool == ToolVertex || tool == ToolTriangle) {
        const TRect r = NormalizeRect(RubberBand);
        if (!r.IsEmpty()) {
            TWinGCanvas& canvas = bitmap.Canvas();
            canvas.Pen.Color = SelectionColor;
            line2D(canvas, r.Left, r.Top, r.Right - 1, r.Top);
            line2D(canvas, r.Right - 1, r.Top, r.Right - 1, r.Bottom - 1);
            line2D(canvas, r.Right - 1, r.Bottom - 1, r.Left, r.Bottom - 1);
            line2D(canvas, r.Left, r.Bottom - 1, r.Left, r.Top);
        }
    }
    (void)model;
    // Kept for RenderFrameForRecorder, which returns it as the frame's drawn area.
    DrawnRect = bounds;
    AddDirty(bounds);
    const std::uint32_t end = TAnimationTimerThread::MilliClock();
    PerformanceInfo.TrianglePaintingTime = TickDifference(overlayStart, end);
    PerformanceInfo.FramePaintingTime = TickDifference(paintStart, end);
}

// Paints the given frame by swapping DisplayFrame for one paint. The old value comes back whether
// PaintFrame returns or throws.
void TMDLFrameView::RenderFrameForRecorder(std::int32_t frame, TWinGBitmap& bitmap, TRect& rect)
{
    const std::int32_t saved = DisplayFrame;
    DisplayFrame = frame;
    try {
        PaintFrame(bitmap);
    } catch (...) {
        DisplayFrame = saved;
        throw;
    }
    rect = DrawnRect;
    DisplayFrame = saved;
}

// False for an invalid triangle or a corner outside the frame. Otherwise the sign of the projected
// triangle's cross product decides, and a zero-area triangle counts as facing.
bool TMDLFrameView::FacesViewer(int triangle) const
{
    const TMDLFrame* frame = currentFrame();
    if (!frame || triangle < 0 || triangle >= hub_->Model->Triangles->Count())
        return false;
    const TMDLTriangle& t = (*hub_->Model->Triangles)[triangle];
    int x[3], y[3];
    for (int k = 0; k < 3; ++k) {
        if (t.Vertices[k] >= std::uint32_t(frame->VertexCount()))
            return false;
        const TMDLFrameVertex& v = frame->Vertex(int(t.Vertices[k]));
        float c;
        Project(v.x, v.y, v.z, x[k], y[k], c);
    }
    // Computed in 64 bits, since projected coordinates may reach a million and the products would
    // overflow an int.
    const long long cross = (long long)(x[1] - x[0]) * (y[2] - y[0]) - (long long)(y[1] - y[0]) * (x[2] - x[0]);
    return cross >= 0;
}

// ---- picking

TPoint TMDLFrameView::ControlToBitmap(int x, int y) const
{
    TMDLFrameView& self = const_cast<TMDLFrameView&>(*this);
    const int cw = std::max(ControlWidth(), 1), ch = std::max(ControlHeight(), 1);
    TWinGBitmap& bmp = self.SurfaceBitmap();
    // Scales by bitmap size over control size in 64 bits: with a 320-wide control and a 640-wide
    // bitmap, x 100 becomes 200.
    return Point(int((long long)x * bmp.Width() / cw), int((long long)y * bmp.Height() / ch));
}

// Tests visible vertices from nearest to farthest and returns the first within PickRadius on both
// axes, so a vertex in front wins over one behind it. nearest gets the smallest x + y distance
// among the vertices tested, even when nothing is hit; -1 means none.
int TMDLFrameView::PickVertex(int x, int y, int& nearest)
{
    if (!IsModelUsable())
        return -1;
    nearest = -1;
    const TMDLFrame* frame = currentFrame();
    if (!frame)
        return -1;
    const TMDLFrameList& frames = *hub_->Model->Frames;
    const int n = frame->VertexCount();
    // Sized for every vertex, as each visible one is added exactly once.
    TZSorter sorter(n);
    std::vector<TPoint> screen(std::size_t(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        if (i < frames.ModelVertexCount() && frames.VertexInfo(i).Hidden)
            continue;
        const TMDLFrameVertex& v = frame->Vertex(i);
        float c;
        Project(v.x, v.y, v.z, screen[std::size_t(i)].X, screen[std::size_t(i)].Y, c);
        sorter.Add(c, i);
    }
    // Ascending camera depth puts the vertices nearest the camera first.
    sorter.Sort();
    // A vertex more than 100000 pixels away in x + y never becomes nearest.
    int best = 100000;
    for (int k = 0; k < sorter.Count(); ++k) {
        const int i = sorter.At(k).Index;
        const int dx = std::abs(screen[std::size_t(i)].X - x), dy = std::abs(screen[std::size_t(i)].Y - y);
        if (dx + dy < best) {
            best = dx + dy;
            nearest = i;
        }
        if (dx <= PickRadius && dy <= PickRadius)
            return i;
    }
    return -1;
}

// Runs the renderer's face pick at a bitmap point and returns the model triangle under it, or -1.
// It shares Renderer with PaintFrame: it retargets the surface bitmap and clears the z-buffer, so
// it must not run in the middle of a paint.
int TMDLFrameView::PickFace(int sides, int x, int y, int& s, int& t)
{
    if (!IsModelUsable())
        return -1;
    const TMDLFrame* frame = currentFrame();
    TWinGBitmap& bmp = SurfaceBitmap();
    if (!frame || bmp.Width() <= 0 || bmp.Height() <= 0)
        return -1;
    std::vector<std::uint8_t*> rows = rowsOf(bmp);
    Renderer.SetTarget(rows.data(), bmp.Width(), bmp.Height());
    Renderer.ClearZBuffer();
    projectFrame(*frame, bmp.Width(), bmp.Height(), nullptr, false);
    // The point's codes let the renderer test faces against that single point.
    Renderer.ComputePointCodes(x, y);
    const TMDLBitmap* skin = hub_->GetCurrentSkin();
    // No skin rows are given, so no texels are read, but the skin's size is still passed for the s
    // and t the pick reports.
    Renderer.SetSkin(nullptr, skin ? skin->Width() : 0, skin ? skin->Height() : 0);
    buildFaces(true);
    int face = -1;
    if (!Renderer.PickFace(sides, x, y, s, t, face) || face < 0 || face >= Renderer.FaceCount())
        return -1;
    // The renderer's face index is mapped back to the model triangle that buildFaces stored.
    return Renderer.Faces()[face].Triangle;
}

// The current object's three handle ends are tested first. After them come the objects of the
// track list built from the model's objects, where channel modulo 3 gives the axis; axis is 1 to 3
// on a hit.
bool TMDLFrameView::PickObjectHandle(int x, int y, int& obj, int& axis)
{
    if (!IsModelUsable())
        return false;
    const TMDLFrame* frame = currentFrame();
    if (!frame)
        return false;
    auto hits = [&](int objectIndex, int a) {
        if (objectIndex < 0 || objectIndex >= frame->MeshCount())
            return false;
        const TVector4& h = HandleVectors[a - 1];
        const TVector4 e = apply(frame->Meshes(objectIndex)->Transform, h.x, h.y, h.z);
        int sx, sy;
        float c;
        Project(e.x, e.y, e.z, sx, sy, c);
        return std::abs(sx - x) <= PickRadius && std::abs(sy - y) <= PickRadius;
    };
    const int current = hub_->CurrentObjectIndex;
    for (int a = 1; a <= 3; ++a)
        if (hits(current, a)) {
            axis = a;
            obj = current;
            return true;
        }
    // The track list is rebuilt on every call, so it always matches the objects' current channels.
    TMDLTrackList tracks;
    tracks.BuildFromObjects(*hub_->Model->Objects);
    for (int i = 0; i < tracks.Count(); ++i) {
        const TTrackEntry& e = tracks.Entries(i);
        // Channels 0, 3 and 6 map to axis 1, and likewise for the other two axes.
        const int a = e.Channel % 3 + 1;
        if (hits(int(e.ObjectIndex), a)) {
            axis = a;
            obj = int(e.ObjectIndex);
            return true;
        }
    }
    return false;
}

// ---- editing

void TMDLFrameView::NewVertexAt(int x, int y, int nearest)
{
    // Places a new vertex under the point at the depth of the nearest vertex, or at the world
    // origin's depth when there is none, and gives it the nearest vertex's owner, or owner 0.
    TMDLFrame* frame = currentFrame();
    if (!frame)
        return;
    float depth;
    std::uint32_t owner = 0;
    if (nearest < 0 || nearest >= frame->VertexCount()) {
        depth = CameraPoint(0, 0, 0).z;
    } else {
        const TMDLFrameVertex& v = frame->Vertex(nearest);
        depth = CameraPoint(v.x, v.y, v.z).z;
        if (nearest < hub_->Model->Frames->ModelVertexCount())
            owner = hub_->Model->Frames->VertexInfo(nearest).Owner;
    }
    // Unprojecting at that depth puts the new vertex in the plane, parallel to the screen, through
    // the reference point.
    const TVector4 p = Unproject(x, y, depth);
    hub_->AddVertex(MakeVertex(p.x, p.y, p.z), owner);
}

void TMDLFrameView::NewObjectAt(int x, int y)
{
    // The new object is placed at the current mesh's depth and passed to the hub as an offset from
    // that mesh's position.
    const TMDLMesh* mesh = hub_->GetCurrentMesh();
    if (!mesh)
        return;
    const TVector4 pos = translationOf(*mesh);
    const TVector4 p = Unproject(x, y, CameraPoint(pos.x, pos.y, pos.z).z);
    hub_->NewObjectAt(p.x - pos.x, p.y - pos.y, p.z - pos.z);
}

void TMDLFrameView::NewVertexAtCursor()
{
    if (!IsModelUsable())
        return;
    // LastMouse is the point HoverCursor last stored, in control coordinates, so it is converted
    // to the bitmap first.
    const TPoint p = ControlToBitmap(LastMouse.X, LastMouse.Y);
    int nearest = -1;
    PickVertex(p.X, p.Y, nearest);
    NewVertexAt(p.X, p.Y, nearest);
}

void TMDLFrameView::NewObjectAtCursor()
{
    if (!IsModelUsable())
        return;
    const TPoint p = ControlToBitmap(LastMouse.X, LastMouse.Y);
    NewObjectAt(p.X, p.Y);
}

void TMDLFrameView::SelectVerticesInRect(const TRect& r)
{
    // Selects visible vertices whose projection lies in the half-open rectangle; the first one
    // found becomes the current vertex. Only vertices that have vertex info are tested.
    // EndSelectionUpdate runs on both the normal and the exception path, so a begin is never left
    // open.
    TMDLFrame* frame = currentFrame();
    if (!frame)
        return;
    TMDLFrameList& frames = *hub_->Model->Frames;
    hub_->BeginSelectionUpdate();
    try {
        bool first = true;
        const int n = std::min(frame->VertexCount(), frames.ModelVertexCount());
        for (int i = 0; i < n; ++i) {
            if (frames.VertexInfo(i).Hidden)
                continue;
            const TMDLFrameVertex& v = frame->Vertex(i);
            int sx, sy;
            float c;
            Project(v.x, v.y, v.z, sx, sy, c);
            if (sx >= r.Left && sx < r.Right && sy >= r.Top && sy < r.Bottom) {
                frames.VertexInfo(i).Selected = 1;
                if (first) {
                    hub_->SetCurrentVertex(i);
                    first = false;
                }
            }
        }
    } catch (...) {
        hub_->EndSelectionUpdate();
        throw;
    }
    hub_->EndSelectionUpdate();
}

void TMDLFrameView::SelectTrianglesInRect(const TRect& r)
{
    // Wraps the vertex selection in an outer update, so the triangles chosen from the selected
    // vertices arrive in the same selection change.
    hub_->BeginSelectionUpdate();
    try {
        SelectVerticesInRect(r);
        hub_->Model->Triangles->SelectFromVertices();
    } catch (...) {
        hub_->EndSelectionUpdate();
        throw;
    }
    hub_->EndSelectionUpdate();
}

void TMDLFrameView::CameraDrag(TShiftState shift, int x1, int y1, int x2, int y2)
{
    // Both buttons zoom in ten-degree steps, upward narrowing the view; left alone pans the view
    // centre; right alone turns the view by 0.02 radians per pixel. A drag 50 pixels to the right
    // lowers Yaw by 1.
    const bool left = shift & ssLeft, right = shift & ssRight;
    if (left && right) {
        if (y2 < y1)
            DecreaseFieldOfView();
        else if (y2 > y1)
            IncreaseFieldOfView();
    } else if (left) {
        ViewCenterX += x2 - x1;
        ViewCenterY += y2 - y1;
    } else if (right) {
        if (x1 != x2)
            SetYaw(Yaw + 0.02f * float(x1 - x2));
        if (y1 != y2)
            SetPitch(Pitch + 0.02f * float(y1 - y2));
        // Turning leaves any fixed side for the free side 0, whose projection follows
        // Orthographic.
        ShowSide = 0;
        ProjectOrthographic = Orthographic;
    }
    // Runs after any camera change, so a light that follows the camera stays on it.
    SnapLightToCamera();
    RepaintNow();
}

void TMDLFrameView::DragVertices(TShiftState, int x1, int y1, int x2, int y2)
{
    // Moves every selected vertex by grid steps in the plane, parallel to the screen, through a
    // reference vertex. The reference is the current vertex, or the current triangle's first
    // corner when no current vertex is in range.
    TMDLFrame* frame = currentFrame();
    if (!frame)
        return;
    int refIndex = hub_->CurrentVertexIndex;
    // A triangle drag without a current vertex takes the current triangle's first corner.
    if ((refIndex < 0 || refIndex >= frame->VertexCount()) && hub_->CurrentTriangleIndex >= 0 &&
        hub_->CurrentTriangleIndex < hub_->Model->Triangles->Count())
        refIndex = int((*hub_->Model->Triangles)[hub_->CurrentTriangleIndex].Vertices[0]);
    if (refIndex < 0 || refIndex >= frame->VertexCount())
        return;
    const TMDLFrameVertex ref = frame->Vertex(refIndex);
    // Both pointer positions are unprojected at the reference's depth, so pixels turn into model
    // units at that depth.
    const float c = CameraPoint(ref.x, ref.y, ref.z).z;
    const TVector4 a = Unproject(x1, y1, c), b = Unproject(x2, y2, c);
    const float p1[3] = {a.x, a.y, a.z}, p2[3] = {b.x, b.y, b.z};
    const float grid[3] = {GridX, GridY, GridZ};
    const float r[3] = {ref.x, ref.y, ref.z};
    float d[3];
    // DragRemainder carries unspent movement between calls; PressAction sets it to zero at each
    // press.
    if (GridDragStep(DragRemainder, p1, p2, grid, SnapToGrid, r, d)) {
        const TMDLFrameList& frames = *hub_->Model->Frames;
        const int n = std::min(frame->VertexCount(), frames.ModelVertexCount());
        for (int i = 0; i < n; ++i)
            if (frames.VertexInfo(i).Selected) {
                TMDLFrameVertex& v = frame->Vertex(i);
                v.x += d[0];
                v.y += d[1];
                v.z += d[2];
            }
    }
    // Set after every call, whether or not a grid step was taken.
    hub_->SetModified(true);
}

void TMDLFrameView::ObjectDrag(TShiftState, int x1, int y1, int x2, int y2)
{
    // Drags the current object by the pointer's motion in the plane through a pivot: the object's
    // first vertex in the current frame, or its mesh position when it has no vertices. Nothing
    // happens without a current object that has a mesh here.
    const int index = hub_->CurrentObjectIndex;
    TMDLObject* object = hub_->GetCurrentObject();
    TMDLFrame* frame = currentFrame();
    if (index == -1 || !object || !frame || index >= frame->MeshCount())
        return;
    const int f = hub_->CurrentFrameIndex;
    TVector4 pivot;
    if (object->VertexCount() > 0) {
        TMDLFrameVertex v;
        object->GetVertex(f, 0, v);
        pivot = TVector4{v.x, v.y, v.z, 1};
    } else {
        pivot = translationOf(*frame->Meshes(index));
    }
    const float c = CameraPoint(pivot.x, pivot.y, pivot.z).z;
    const TVector4 p1 = Unproject(x1, y1, c), p2 = Unproject(x2, y2, c);
    const float dx = p2.x - p1.x, dy = p2.y - p1.y, dz = p2.z - p1.z;
    int op; // 0 move, 1 rotate, 2 scale, 3 inverse kinematics
    switch (CurrentTool()) {
    case ToolMoveObject: op = 0; break;
    case ToolRotateObject: op = 1; break;
    case ToolScaleObject: op = 2; break;
    default:
        op = 3;
        // With the inverse-kinematics tool, a picked axis chooses the first animatable of rotate,
        // move and scale on that axis; without one, the drag stays inverse kinematics.
        if (PickedAxis >= 1 && PickedAxis <= 3) {
            const int a = PickedAxis - 1;
            if (object->Animatable(a + 3))
                op = 1;
            else if (object->Animatable(a))
                op = 0;
            else if (object->Animatable(a + 6))
                op = 2;
        }
    }
    // PickedAxis 0 selects all three axes of the operation, as ChannelMask gives 7 for it.
    const std::uint16_t mask = op < 3 ? ChannelMask(op, PickedAxis) : 0;
    switch (op) {
    case 0: hub_->MoveObject(index, mask, dx, dy, dz); break;
    case 1: hub_->RotateObject(index, mask, dx, dy, dz); break;
    case 2: hub_->ScaleObject(index, mask, dx, dy, dz); break;
    // Inverse kinematics gets the pointer's end point itself rather than the movement.
    default: hub_->IKMoveObject(index, p2.x, p2.y, p2.z); break;
    }
}

void TMDLFrameView::RefreshTimerTick()
{
    // Only the tools with a rubber band or a pen stroke repaint while the refresh timer runs.
    const std::uint8_t tool = CurrentTool();
    if (tool == ToolVertex || tool == ToolTriangle || tool == ToolPen)
        RepaintNow();
}

int TMDLFrameView::CursorForTool() const
{
    // Relies on the tool order: the camera is checked first, then every tool up to ToolTriangle,
    // up to ToolFill and up to ToolScaleObject share a cursor per range. Any other tool gets 0.
    const std::uint8_t tool = CurrentTool();
    if (tool == ToolCamera)
        return 5;
    if (tool <= ToolTriangle)
        return 14;
    if (tool <= ToolFill)
        return 8;
    if (tool <= ToolScaleObject)
        return 16;
    return 0;
}

void TMDLFrameView::SetCursorForTool()
{
    // 0 leaves the cursor as it is.
    if (const int n = CursorForTool())
        ApplyCursor(n);
}

int TMDLFrameView::HoverCursor(int controlX, int controlY)
{
    if (!IsModelUsable())
        return 0;
    // Stored for NewVertexAtCursor and NewObjectAtCursor, which reuse the last hover point.
    LastMouse = Point(controlX, controlY);
    const TPoint p = ControlToBitmap(controlX, controlY);
    int s, t, nearest, obj, axis;
    switch (CurrentTool()) {
    // Each tool returns one cursor number over a pickable target and another elsewhere.
    case ToolVertex: return PickVertex(p.X, p.Y, nearest) >= 0 ? 15 : 14;
    case ToolTriangle: return PickFace(sideFront | sideBack, p.X, p.Y, s, t) >= 0 ? 15 : 14;
    case ToolPen: return PickFace(sideFront, p.X, p.Y, s, t) >= 0 ? 9 : 5;
    case ToolDropper: return PickFace(sideFront, p.X, p.Y, s, t) >= 0 ? 12 : 5;
    case ToolFill: return PickFace(sideFront, p.X, p.Y, s, t) >= 0 ? 11 : 5;
    case ToolMoveObject: return PickObjectHandle(p.X, p.Y, obj, axis) ? 18 : 16;
    case ToolRotateObject: return PickObjectHandle(p.X, p.Y, obj, axis) ? 19 : 16;
    case ToolScaleObject: return PickObjectHandle(p.X, p.Y, obj, axis) ? 20 : 16;
    case ToolIKMoveObject: {
        if (!PickObjectHandle(p.X, p.Y, obj, axis))
            return 16;
        // For inverse kinematics the cursor shows the operation a drag on that axis would run, in
        // ObjectDrag's order: rotate, move, then scale.
        if (axis == 0)
            return 21;
        const TMDLObject* o = hub_->Model->Objects->Objects(obj);
        const int a = axis - 1;
        if (o->Animatable(a + 3))
            return 19;
        if (o->Animatable(a))
            return 18;
        if (o->Animatable(a + 6))
            return 20;
        return 0;
    }
    default: return 0;
    }
}

void TMDLFrameView::DropFile(const std::string& fileName, int controlX, int controlY)
{
    // The dropped file is merged at the root mesh's depth, with its offset taken from that mesh's
    // position.
    if (fileName.empty() || !IsModelUsable())
        return;
    const TMDLFrame* frame = currentFrame();
    if (!frame || frame->MeshCount() < 1)
        return;
    const TVector4 r = translationOf(*frame->Meshes(0));
    const TPoint b = ControlToBitmap(controlX, controlY);
    const TVector4 p = Unproject(b.X, b.Y, CameraPoint(r.x, r.y, r.z).z);
    hub_->MergeFileAt(fileName, p.x - r.x, p.y - r.y, p.z - r.z);
}

// ---- gestures

void TMDLFrameView::PressAction(TShiftState shift, int x, int y, bool& captureMove)
{
    // Every tool but the camera stops playback and starts the refresh timer for the gesture.
    const std::uint8_t tool = CurrentTool();
    if (tool != ToolCamera) {
        Stop();
        SetRefreshTimer(true);
    }
    // The pick box is at least 4 pixels and grows with the bitmap-to-control ratio: 2 * 1280 / 320
    // gives 8.
    PickRadius = std::max(4, RoundHalfEven(2.0 * SurfaceBitmap().Width() / std::max(ControlWidth(), 1)));
    RubberBand = Rect(x, y, x, y);
    // The drag state is reset even without a usable model, so stale values never reach the next
    // gesture.
    DragRemainder[0] = DragRemainder[1] = DragRemainder[2] = 0;
    RightClick = shift & ssRight;
    Painting = false;
    Moved = false;
    PressShift = shift;
    if (!IsModelUsable())
        return;
    Edited = false;
    // Moves are captured while either button is held.
    captureMove = shift & (ssLeft | ssRight);
    // Only a left press, or any press with the pen, dropper or fill tool, goes on to act.
    if (!(shift & ssLeft) && !(tool >= ToolPen && tool <= ToolFill))
        return;
    TMDLEditor& hub = *hub_;
    switch (tool) {
    case ToolVertex: {
        int nearest = -1;
        const int v = PickVertex(x, y, nearest);
        // Alt adds a vertex at the point; a miss clears the current vertex unless Shift is held;
        // Shift on a hit toggles that vertex's selection; a plain hit makes it current.
        if (shift & ssAlt) {
            NewVertexAt(x, y, nearest);
        } else if (v < 0) {
            if (!(shift & ssShift))
                hub.SetCurrentVertex(-1);
        } else if (shift & ssShift) {
            hub.BeginSelectionUpdate();
            TMDLVertexInfo& info = hub.Model->Frames->VertexInfo(v);
            // The toggle sits inside a selection update, so observers hear of it once.
            info.Selected = info.Selected ? 0 : 1;
            hub.EndSelectionUpdate();
        } else {
            hub.SetCurrentVertex(v);
        }
        break;
    }
    case ToolTriangle: {
        int s, t;
        const int tri = PickFace(sideFront | sideBack, x, y, s, t);
        if (tri < 0) {
            if (!(shift & ssShift))
                hub.SetCurrentTriangle(-1);
            break;
        }
        // A plain hit makes the triangle current. With Shift, it becomes current only when none
        // is, and otherwise its selection is toggled and the vertex selection follows the selected
        // triangles.
        if (!(shift & ssShift)) {
            hub.SetCurrentTriangle(tri);
        } else if (hub.CurrentTriangleIndex == -1) {
            hub.SetCurrentTriangle(tri);
        } else {
            TMDLTriangle& tr = (*hub.Model->Triangles)[tri];
            tr.Selected = tr.Selected ? 0 : 1;
            hub.Model->Frames->SelectVerticesOfSelectedTriangles();
        }
        // Ctrl and Alt work after the selection above, so they act on it.
        if (shift & ssCtrl)
            hub.FlipSelectedTriangles();
        if (shift & ssAlt)
            hub.FloodAlignTriangles(tri);
        break;
    }
    case ToolPen:
    case ToolDropper:
    case ToolFill: {
        int s = 0, t = 0;
        if (PickFace(sideFront, x, y, s, t) < 0)
            break;
        TMDLBitmap* skin = hub.GetCurrentSkin();
        if (!skin || skin->Width() <= 0 || skin->Height() <= 0)
            break;
        // The face pick may report s and t just outside the skin, so both are clamped to its
        // pixels.
        s = std::clamp(s, 0, skin->Width() - 1);
        t = std::clamp(t, 0, skin->Height() - 1);
        auto pickColor = [&] { hub.SetCurrentColor(skin->Pixels(s, t)); };
        if (tool == ToolPen) {
            // A right press with the pen only takes the colour under the point.
            if (shift & ssRight) {
                pickColor();
                break;
            }
            if (OnCursorMove)
                OnCursorMove(s, t);
            // The stroke starts here and MoveAction continues it while Painting is set.
            skin->PaintColor = hub.CurrentColor;
            skin->PenSize = hub.PenSize;
            skin->MaxStrokeGap = 20;
            skin->MoveTo(s, t);
            Painting = true;
            Edited = true;
            RepaintNow();
        } else if (tool == ToolDropper) {
            // Alt with the left button replaces every pixel of the picked colour with the current
            // colour.
            if ((shift & ssAlt) && (shift & ssLeft)) {
                hub.ReplaceSkinColor(skin->Pixels(s, t), hub.CurrentColor);
                Edited = true;
            } else {
                pickColor();
            }
        } else {
            if (shift & ssRight) {
                pickColor();
            } else {
                // Fill works on the current skin from the picked texel.
                skin->FloodFill(s, t, hub.CurrentColor);
                Edited = true;
            }
        }
        break;
    }
    case ToolMoveObject:
    case ToolRotateObject:
    case ToolScaleObject:
    case ToolIKMoveObject: {
        // Alt places a new object instead of picking one.
        if (shift & ssAlt) {
            NewObjectAt(x, y);
            break;
        }
        int obj = 0;
        // A handle hit writes the picked axis straight into PickedAxis and makes its object
        // current.
        if (PickObjectHandle(x, y, obj, PickedAxis)) {
            if (obj != hub.CurrentObjectIndex)
                hub.SetCurrentObject(obj);
            break;
        }
        // On a miss no axis is picked and the vertex and triangle selections are cleared before
        // the face pick.
        PickedAxis = 0;
        hub.SetCurrentVertex(-1);
        hub.SetCurrentTriangle(-1);
        int s, t;
        const int tri = PickFace(sideFront, x, y, s, t);
        // A click on no face goes back to object 0. A face whose three corners all have the same
        // owner selects that owner, and otherwise the current object stays.
        if (tri < 0) {
            hub.SetCurrentObject(0);
        } else {
            const TMDLTriangle& tr = (*hub.Model->Triangles)[tri];
            const TMDLFrameList& frames = *hub.Model->Frames;
            std::uint32_t owners[3];
            bool known = true;
            for (int k = 0; k < 3; ++k) {
                if (tr.Vertices[k] >= std::uint32_t(frames.ModelVertexCount()))
                    known = false;
                else
                    owners[k] = frames.VertexInfo(int(tr.Vertices[k])).Owner;
            }
            if (known && owners[0] == owners[1] && owners[1] == owners[2])
                hub.SetCurrentObject(int(owners[0]));
        }
        break;
    }
    default: break;
    }
}

void TMDLFrameView::MoveAction(TShiftState shift, int x1, int y1, int x2, int y2)
{
    // Any movement ends a right click and marks the gesture as moved, which keeps ReleaseAction
    // from zooming.
    RightClick = false;
    Moved = true;
    if (!IsModelUsable())
        return;
    TMDLEditor& hub = *hub_;
    // A drag without the left button always moves the camera.
    if (!(shift & ssLeft)) {
        CameraDrag(shift, x1, y1, x2, y2);
        return;
    }
    switch (CurrentTool()) {
    case ToolVertex:
        // Shift extends the rubber band to the pointer. Without Shift, the vertices are dragged
        // when a vertex is current and no band is open; otherwise the camera moves.
        if (shift & ssShift) {
            RubberBand.Right = x2;
            RubberBand.Bottom = y2;
        } else if (hub.CurrentVertexIndex != -1 && NormalizeRect(RubberBand).IsEmpty()) {
            Edited = true;
            DragVertices(shift, x1, y1, x2, y2);
        } else {
            CameraDrag(shift, x1, y1, x2, y2);
        }
        break;
    case ToolTriangle:
        if (shift & ssShift) {
            RubberBand.Right = x2;
            RubberBand.Bottom = y2;
        } else if (hub.CurrentTriangleIndex == -1) {
            CameraDrag(shift, x1, y1, x2, y2);
        } else {
            Edited = true;
            DragVertices(shift, x1, y1, x2, y2);
        }
        break;
    case ToolPen:
        // The pen draws only when the press started a stroke on a face; a move off every face
        // draws nothing.
        if (Painting) {
            int s = 0, t = 0;
            if (PickFace(sideFront, x2, y2, s, t) >= 0) {
                TMDLBitmap* skin = hub.GetCurrentSkin();
                if (skin && skin->Width() > 0 && skin->Height() > 0) {
                    s = std::clamp(s, 0, skin->Width() - 1);
                    t = std::clamp(t, 0, skin->Height() - 1);
                    if (OnCursorMove)
                        OnCursorMove(s, t);
                    skin->LineTo(s, t);
                    Edited = true;
                    RepaintNow();
                }
            }
        } else {
            CameraDrag(shift, x1, y1, x2, y2);
        }
        break;
    case ToolMoveObject:
    case ToolRotateObject:
    case ToolScaleObject:
    case ToolIKMoveObject:
        // With object 0 current, the object tools move the camera instead.
        if (hub.CurrentObjectIndex == 0) {
            CameraDrag(shift, x1, y1, x2, y2);
        } else {
            Edited = true;
            ObjectDrag(shift, x1, y1, x2, y2);
        }
        break;
    default: CameraDrag(shift, x1, y1, x2, y2); break;
    }
}

void TMDLFrameView::ReleaseAction(TShiftState, int x, int y)
{
    // The refresh timer stops whatever the tool.
    SetRefreshTimer(false);
    if (!IsModelUsable())
        return;
    const std::uint8_t tool = CurrentTool();
    // A camera click without movement zooms: left narrows the view and other buttons widen it,
    // except when the click only gave the pane focus.
    if (tool == ToolCamera && !Moved) {
        if (FocusChanged)
            FocusChanged = false;
        else if (PressShift & ssLeft)
            DecreaseFieldOfView();
        else
            IncreaseFieldOfView();
    }
    // The rubber band is normalised before selecting, then reset to the release point, so the next
    // paint draws no band.
    const TRect r = NormalizeRect(RubberBand);
    if (!r.IsEmpty()) {
        if (tool == ToolVertex)
            SelectVerticesInRect(r);
        else if (tool == ToolTriangle)
            SelectTrianglesInRect(r);
        RubberBand = Rect(x, y, x, y);
    }
    // Normals and bounds are recomputed once at release rather than on every move.
    if (Edited) {
        Edited = false;
        if (TMDLFrame* frame = currentFrame()) {
            frame->CalcLightNormals();
            frame->UpdateBounds();
        }
        hub_->SetModified(true);
    }
    RepaintNow();
    Moved = false;
    PressShift = 0;
}

// ---- playback

bool TMDLFrameView::Playing() const { return ThreadEnabled(); }

void TMDLFrameView::Play()
{
    // Playback always starts from the scene's first frame, even when already running.
    DisplayFrame = hub_->SceneFirstFrame;
    if (!ThreadEnabled()) {
        // Clearing the last tick stops the first tick from measuring the pause since the last
        // playback.
        lastTick_.reset();
        FramePeriod = 0;
        // A scene without frames does not start the thread.
        SetThreadEnabled(hub_->CurrentSceneFrameCount() >= 1);
    }
    RepaintNow();
}

void TMDLFrameView::Stop()
{
    // DisplayFrame returns to the hub's current frame even when nothing was playing.
    if (ThreadEnabled()) {
        SetThreadEnabled(false);
        RepaintNow();
    }
    DisplayFrame = hub_->CurrentFrameIndex;
}

void TMDLFrameView::SetFrameRate(int framesPerSecond)
{
    // A rate of 0 would divide by zero; the slowest rate is one frame a second.
    FrameRate = std::max(framesPerSecond, 1);
    // While running, the thread is stopped, retargeted and restarted, so the new interval takes
    // effect.
    if (!ThreadEnabled()) {
        SetThreadTarget(TargetIntervalFor(FrameRate));
    } else {
        SetThreadEnabled(false);
        SetThreadTarget(TargetIntervalFor(FrameRate));
        SetThreadEnabled(true);
    }
}

void TMDLFrameView::AnimationTick()
{
    // A tick handed over just before playback stopped must not move the shown frame
    // away from the hub's current one again.
    if (!ThreadEnabled() || !IsModelUsable() || hub_->CurrentSceneFrameCount() < 1)
        return;
    // FramePeriod is the time since the previous tick; the first tick after Play leaves it at 0.
    const std::uint32_t t0 = TAnimationTimerThread::MilliClock();
    // The rate frames are shown at, for whoever hears of the frame change below.
    if (lastTick_)
        FramePeriod = TickDifference(*lastTick_, t0);
    lastTick_ = t0;
    PerformanceInfo.Clear();
    // Steps through the scene's frames and wraps from the last back to the first.
    DisplayFrame = NextDisplayFrame(DisplayFrame, hub_->SceneFirstFrame, hub_->SceneLastFrame);
    const std::uint8_t tool = CurrentTool();
    const double surfaceTime = PaintImmediately(!(tool >= ToolMoveObject && tool <= ToolIKMoveObject));
    if (OnFrameChange)
        OnFrameChange();
    PerformanceInfo.SurfacePaintTime = surfaceTime;
    PerformanceInfo.FrameChangeTime = TickDifference(t0, TAnimationTimerThread::MilliClock());
}

// ---- change events

void TMDLFrameView::WireObserver()
{
    // A plain repaint for changes that do not alter frame, colours or palette.
    auto repaint = [this](TMDLObserver*) { RepaintNow(); };
    // Frame, scene and count changes send the shown frame back to the hub's current frame.
    auto toCurrent = [this](TMDLObserver*) {
        DisplayFrame = hub_->CurrentFrameIndex;
        RepaintNow();
    };
    // Skin, gamma and shirt or pants changes rebuild the colour map; only the textured modes need
    // the repaint.
    auto colours = [this](TMDLObserver*) {
        UpdateColorMap();
        if (PaintMode == 2 || PaintMode == 3)
            RepaintNow();
    };
    Observer.OnCurrentFrameChange = toCurrent;
    Observer.OnCurrentObjectChange = [this](TMDLObserver*) {
        if (CurrentTool() >= ToolMoveObject && CurrentTool() <= ToolIKMoveObject)
            RepaintNow();
    };
    Observer.OnCurrentSceneChange = toCurrent;
    Observer.OnCurrentSkinChange = colours;
    Observer.OnCurrentToolChange = [this](TMDLObserver*) {
        SetCursorForTool();
        RepaintNow();
    };
    // Vertex and triangle changes repaint nothing here.
    Observer.OnCurrentTriangleChange = [](TMDLObserver*) {};
    Observer.OnCurrentVertexChange = [](TMDLObserver*) {};
    Observer.OnFrameCountChange = toCurrent;
    Observer.OnGammaChange = colours;
    // A new model brings back the current frame, refits the view and reloads the palette; in the
    // textured modes the surface is cleared before the repaint.
    Observer.OnMDLChange = [this](TMDLObserver*) {
        DisplayFrame = hub_->CurrentFrameIndex;
        ResetView();
        UpdatePalette();
        if (PaintMode == 2 || PaintMode == 3) {
            ClearToBackground();
            RepaintNow();
        }
    };
    Observer.OnModifyChange = repaint;
    Observer.OnObjectCountChange = repaint;
    Observer.OnObjectVisibilityChange = repaint;
    Observer.OnPaletteChange = [this](TMDLObserver*) {
        UpdatePalette();
        if (PaintMode == 2 || PaintMode == 3) {
            ClearToBackground();
            RepaintNow();
        }
    };
    Observer.OnPantsColorChange = colours;
    Observer.OnSceneCountChange = toCurrent;
    Observer.OnSelectionChange = repaint;
    Observer.OnShirtColorChange = colours;
    Observer.OnSkinCountChange = repaint;
}

} // namespace mirel
