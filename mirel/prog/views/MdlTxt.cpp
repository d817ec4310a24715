/*
 * Shows the MDL editor's current skin and turns mouse gestures into edits of it. An observer made
 * in the constructor and attached by Loaded turns editor notifications into resizing, palette
 * rebuilds, cursor changes and repaints. The surface base calls HitSurface on press, HitMove
 * during a drag and HitRelease at the end. These use HitTest and DragStep, which map bitmap points
 * to skin pixels, while PaintSurface draws the skin with the mesh, vertex pads and rubber band on
 * top. Most entry points first check usable(), since they then dereference the model and the skin.
 */
#include "mirel/prog/views/MdlTxt.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

#include "mirel/prog/ui/qt/mdlcursors.h"
#include "orvik/foundation/core/NumUtils.h"

namespace mirel {

using namespace orvik;

namespace {

// Orders the corners so Left <= Right and Top <= Bottom; a band dragged up or left is stored with
// the press point as its first corner.
TRect Normalized(const TRect& r)
{
    return Rect(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
                std::max(r.Top, r.Bottom));
}

// Half-open: the right and bottom edges are outside, so an empty rectangle contains nothing.
bool InRect(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

} // namespace

// The observer is given parent, not this. The timer is created stopped, and HitSurface starts it
// only for captured vertex and pen gestures, so the view repaints every 100 ms while dragging.
TMDLTextureImage::TMDLTextureImage(QWidget* parent) : TWinGSurface(parent)
{
    Observer = std::make_unique<TMDLObserver>(parent);
    WireObserver();
    RepaintTimer = new QTimer(this);
    RepaintTimer->setInterval(100);
    connect(RepaintTimer, &QTimer::timeout, this, [this] { update(); });
    UpdatePalette();
    SetToolCursor();
}

TMDLTextureImage::~TMDLTextureImage() = default;

// Enabled is set after Attach, and sizing comes last; SizeBitmap does nothing until a usable model
// with a skin exists.
void TMDLTextureImage::Loaded()
{
    Observer->Attach();
    Observer->Enabled = true;
    SizeBitmap();
}

// Triangle and vertex changes get no handler here, so they do not repaint. Gamma and player
// colours rebuild only the display palette, while a model or palette change also resets the
// surface palette.
void TMDLTextureImage::WireObserver()
{
    TMDLObserver& o = *Observer;
    auto repaint = [this](TMDLObserver*) { update(); };
    o.OnCurrentSkinChange = repaint;
    o.OnCurrentToolChange = [this](TMDLObserver*) {
        SetToolCursor();
        update();
    };
    o.OnCurrentTriangleChange = nullptr;
    o.OnCurrentVertexChange = nullptr;
    auto display = [this](TMDLObserver*) {
        UpdateDisplayPalette();
        update();
    };
    o.OnGammaChange = display;
    o.OnPantsColorChange = display;
    o.OnShirtColorChange = display;
    o.OnMDLChange = [this](TMDLObserver*) {
        SizeBitmap();
        UpdatePalette();
        update();
    };
    o.OnModifyChange = [this](TMDLObserver*) {
        SizeBitmap();
        update();
    };
    o.OnPaletteChange = [this](TMDLObserver*) {
        UpdatePalette();
        // The whole client area is cleared to black before the next paint.
        Bitmap().Canvas().Brush.Color = RGB(0, 0, 0);
        Bitmap().Canvas().FillRect(Rect(0, 0, Bitmap().Width(), Bitmap().Height()));
        update();
    };
    o.OnSelectionChange = repaint;
    o.OnSkinCountChange = repaint;
}

bool TMDLTextureImage::usable() const { return MDLEditor().ModelUsable() && MDLEditor().GetCurrentSkin() != nullptr; }

void TMDLTextureImage::SetShowTriangles(bool value)
{
    showTriangles_ = value;
    update();
}

void TMDLTextureImage::SetShowVertices(bool value)
{
    showVertices_ = value;
    update();
}

// Each setter runs only when its size differs, then UpdateBitmapSize applies them. The surface
// bitmap ends up the skin's pixel size, which keeps the overlay in skin coordinates.
void TMDLTextureImage::SizeBitmap()
{
    if (!usable())
        return;
    TMDLBitmap* skin = MDLEditor().GetCurrentSkin();
    if (BitmapWidth() != skin->Width())
        SetBitmapWidth(skin->Width());
    if (BitmapHeight() != skin->Height())
        SetBitmapHeight(skin->Height());
    UpdateBitmapSize();
}

// A player row is clamped to 0..15, and its 16 entries are copied into slots from dest; the flag
// is true for rows 8 to 15. For example, ShirtColor 3 copies entries 48..63 into 16..31. Gamma
// picks light row 32 - Gamma, clamped to the rows the map has.
void TMDLTextureImage::UpdateDisplayPalette()
{
    TMDLEditor& hub = MDLEditor();
    TWinGPaletteMap map;
    auto playerRow = [&map](int dest, int row) {
        row = std::clamp(row, 0, 15);
        map.CopyRange(std::uint8_t(dest), std::uint8_t(row * 16), row >= 8, 16);
    };
    playerRow(16, hub.ShirtColor);
    playerRow(96, hub.PantsColor);
    TWinGColorMap& colorMap = hub.GetCurrentColorMap();
    map.ApplyLightRow(colorMap, std::clamp(32 - hub.Gamma, 0, TWinGColorMap::LightRows - 1));
    map.ApplyToPalette(colorMap.Palette(), DisplayPalette);
}

// The surface palette comes straight from the colour map; the shirt, pants and gamma changes live
// only in DisplayPalette, which PaintSurface uses for the skin.
void TMDLTextureImage::UpdatePalette()
{
    UpdateDisplayPalette();
    SetPalette(MDLEditor().GetCurrentColorMap().Palette().Handle());
}

// Tool 9 keeps the cursor it already has; any tool not listed gets cursor 0.
void TMDLTextureImage::SetToolCursor()
{
    int number = -1;
    switch (MDLEditor().CurrentTool) {
    case 0: number = 5; break;
    case 1: number = 15; break;
    case 3: number = 9; break;
    case 4: number = 12; break;
    case 5: number = 11; break;
    case 9: return;
    default: number = 0; break;
    }
    setCursor(ScreenCursor(number));
}

void TMDLTextureImage::fireZoomed()
{
    if (OnZoomed)
        OnZoomed(this);
}

// Steps by 100 percent, capped at 1000, so 950 becomes 1000; ZoomOut stops at 100.
void TMDLTextureImage::ZoomIn()
{
    SetAutoSizeZoomPctg(std::min(AutoSizeZoomPctg() + 100, 1000));
    fireZoomed();
}

void TMDLTextureImage::ZoomOut()
{
    SetAutoSizeZoomPctg(std::max(AutoSizeZoomPctg() - 100, 100));
    fireZoomed();
}

// Unlike the steps, percent is passed on unclamped, and the zoom is still reported.
void TMDLTextureImage::SetZoom(int percent)
{
    SetAutoSizeZoomPctg(percent);
    fireZoomed();
}

// Scales by skin size over bitmap size and rounds; sizes are floored at 1 against division by
// zero. With a bitmap 640 wide and a skin 320 wide, x = 100 gives 50.
TPoint TMDLTextureImage::skinPixel(int x, int y) const
{
    TWinGBitmap& bmp = const_cast<TMDLTextureImage*>(this)->Bitmap();
    TMDLBitmap* skin = MDLEditor().GetCurrentSkin();
    const int bw = std::max(bmp.Width(), 1), bh = std::max(bmp.Height(), 1);
    return Point(int(Round(double(x) * skin->Width() / bw)), int(Round(double(y) * skin->Height() / bh)));
}

// A seam vertex's back copy is drawn half a width to the right, so half the bitmap width is taken
// off before scaling. With both 320 wide, x = 200 gives 40.
int TMDLTextureImage::backSkinX(int x) const
{
    TWinGBitmap& bmp = const_cast<TMDLTextureImage*>(this)->Bitmap();
    TMDLBitmap* skin = MDLEditor().GetCurrentSkin();
    const int bw = std::max(bmp.Width(), 1);
    return int(Round(double(x - bmp.Width() / 2) * skin->Width() / bw));
}

void TMDLTextureImage::pickColor(int sx, int sy)
{
    TMDLBitmap* skin = MDLEditor().GetCurrentSkin();
    // A click on the last half pixel rounds to just beyond the skin.
    if (sx < 0 || sy < 0 || sx >= skin->Width() || sy >= skin->Height())
        return;
    MDLEditor().SetCurrentColor(skin->Pixels(sx, sy));
}

// Returns true when the press starts a captured gesture. Tool 1 checks each vertex's front point,
// then its seam back copy, and the first match in list order sets HitIndex and HitBackCopy. Tool 3
// starts a pen stroke, or the right button picks a colour. Tool 4 picks a colour, or with Alt and
// left replaces it across the skin. Tool 5 flood fills. Other tools never capture.
bool TMDLTextureImage::HitTest(TShiftState shift, int x, int y)
{
    if (!usable())
        return false;
    TMDLEditor& hub = MDLEditor();
    TMDL& model = *hub.Model;
    TMDLBitmap* skin = hub.GetCurrentSkin();
    const TPoint sp = skinPixel(x, y);
    const int sx = sp.X, sy = sp.Y;
    switch (hub.CurrentTool) {
    case 1: {
        HitBackCopy = false;
        const int bx = backSkinX(x);
        TMDLVertexList& verts = *model.SkinVertices;
        for (int i = 0; i < verts.Count(); ++i) {
            const TMDLSkinVertex& v = verts[i];
            // A difference below 2 on each axis gives a 3 by 3 pixel target around the vertex.
            if (std::abs(v.S - sx) < 2 && std::abs(v.T - sy) < 2) {
                HitIndex = i;
                return true;
            }
            if (v.OnSeam && std::abs(v.S - bx) < 2 && std::abs(v.T - sy) < 2) {
                HitIndex = i;
                HitBackCopy = true;
                return true;
            }
        }
        HitIndex = -1;
        return false;
    }
    case 3:
        // Pen size is copied at each press, so an editor change takes effect on the next stroke.
        skin->PenSize = hub.PenSize;
        // Strokes join points up to 100 pixels apart on the skin.
        skin->MaxStrokeGap = 100;
        if (shift & ssRight) {
            pickColor(sx, sy);
            return false;
        }
        skin->PaintColor = hub.CurrentColor;
        skin->MoveTo(sx, sy);
        Dragged = true;
        update();
        return true;
    case 4:
        if ((shift & ssAlt) && (shift & ssLeft)) {
            if (sx >= 0 && sy >= 0 && sx < skin->Width() && sy < skin->Height())
                hub.ReplaceSkinColor(skin->Pixels(sx, sy), hub.CurrentColor);
        } else
            pickColor(sx, sy);
        return false;
    case 5:
        if (shift & ssRight)
            pickColor(sx, sy);
        else if (sx >= 0 && sy >= 0 && sx < skin->Width() && sy < skin->Height()) {
            skin->FloodFill(sx, sy, hub.CurrentColor);
            Dragged = true;
            update();
            // Captured, so that the release ends the gesture and marks the model.
            return true;
        }
        return false;
    default:
        return false;
    }
}

// captureMove from the base handler is replaced by HitTest's answer. For tool 0, Zooming is set
// around the zoom so paintEvent drops paints until the update that follows; with both buttons
// pressed there is no zoom. For tool 1, a press on empty space clears HitIndex and, without Shift,
// the current vertex. It still captures, to drag a rubber band from the press point.
void TMDLTextureImage::HitSurface(TShiftState shift, int x, int y, bool& captureMove)
{
    TWinGSurface::HitSurface(shift, x, y, captureMove);
    captureMove = HitTest(shift, x, y);
    TMDLEditor& hub = MDLEditor();
    switch (hub.CurrentTool) {
    case 0:
        Zooming = true;
        if ((shift & ssLeft) && !(shift & ssRight))
            ZoomIn();
        else if ((shift & ssRight) && !(shift & ssLeft))
            ZoomOut();
        Zooming = false;
        update();
        break;
    case 1:
        if (!usable())
            break;
        if (!captureMove) {
            HitIndex = -1;
            if (!(shift & ssShift))
                hub.SetCurrentSkinVertex(-1);
            captureMove = true;
            pressPoint_ = Point(x, y);
            RubberBand = Rect(x, y, x, y);
        } else if (shift & ssShift) {
            hub.BeginSelectionUpdate();
            try {
                TMDLSkinVertex& v = (*hub.Model->SkinVertices)[HitIndex];
                v.Selected = v.Selected ? 0 : 1;
            } catch (...) {
                hub.EndSelectionUpdate();
                throw;
            }
            hub.EndSelectionUpdate();
        } else
            hub.SetCurrentSkinVertex(HitIndex);
        break;
    default:
        break;
    }
    // The timer runs only for captured tool 1 and tool 3 gestures and is stopped after every other
    // press.
    if (captureMove && (hub.CurrentTool == 1 || hub.CurrentTool == 3))
        RepaintTimer->start();
    else
        RepaintTimer->stop();
}

// For tool 1 the offset is the pointer's skin pixel minus the vertex's present position, so the
// vertex follows the pointer instead of building up movement. The X is mapped back when the back
// copy was hit. Ctrl calls OffsetSkinVertices instead of OffsetSelectedSkinVertices. Tool 3
// extends the stroke with LineTo.
void TMDLTextureImage::DragStep(bool hit, int x, int y, bool ctrl)
{
    if (!usable())
        return;
    TMDLEditor& hub = MDLEditor();
    TMDLBitmap* skin = hub.GetCurrentSkin();
    switch (hub.CurrentTool) {
    case 1: {
        // A stale or negative HitIndex, or a press that missed, moves nothing.
        if (!hit || HitIndex < 0 || HitIndex >= hub.Model->SkinVertices->Count())
            return;
        const TPoint sp = skinPixel(x, y);
        const int sx = HitBackCopy ? backSkinX(x) : sp.X;
        const TMDLSkinVertex& v = (*hub.Model->SkinVertices)[HitIndex];
        const int dx = sx - v.S, dy = sp.Y - v.T;
        if (ctrl)
            hub.OffsetSkinVertices(dx, dy);
        else
            hub.OffsetSelectedSkinVertices(dx, dy);
        Dragged = true;
        break;
    }
    case 3: {
        const TPoint sp = skinPixel(x, y);
        skin->LineTo(sp.X, sp.Y);
        update();
        Dragged = true;
        break;
    }
    default:
        break;
    }
}

// Capture is released once the pointer leaves 0..width by 0..height; the edges still count as
// inside. On that move the step uses the previous point instead of the outside one, and a move
// that did not change position makes no step. With tool 1 and no hit vertex, the band follows the
// pointer from the press point.
void TMDLTextureImage::HitMove(TShiftState shift, int x1, int y1, int x2, int y2, bool& releaseCapture)
{
    TWinGSurface::HitMove(shift, x1, y1, x2, y2, releaseCapture);
    const int w = Bitmap().Width(), h = Bitmap().Height();
    const bool outside = x2 < 0 || x2 > w || y2 < 0 || y2 > h;
    releaseCapture = outside;
    if (x1 != x2 || y1 != y2) {
        if (outside)
            DragStep(HitIndex >= 0, x1, y1, shift & ssCtrl);
        else
            DragStep(HitIndex >= 0, x2, y2, shift & ssCtrl);
    }
    if (MDLEditor().CurrentTool == 1 && HitIndex == -1) {
        RubberBand = Rect(pressPoint_.X, pressPoint_.Y, x2, y2);
        update();
    }
}

// Only a gesture that set Dragged gets a final step at the release point and marks the model
// modified once. A tool 1 band is then applied and reset to a default TRect.
void TMDLTextureImage::HitRelease(TShiftState shift, int x, int y)
{
    TWinGSurface::HitRelease(shift, x, y);
    if (Dragged) {
        DragStep(HitIndex >= 0, x, y, shift & ssCtrl);
        Dragged = false;
        MDLEditor().SetModified(true);
    }
    RepaintTimer->stop();
    if (MDLEditor().CurrentTool == 1 && HitIndex == -1) {
        SelectInRubberBand();
        RubberBand = TRect{};
        update();
    }
}

// Only adds to the selection; vertices outside the band keep their state. A vertex counts when its
// point one up and left is in the half-open band, or for seam vertices the same point of its back
// copy, shifted by half the skin width. A band from 10,10 to 20,20 takes S and T in 11..20. The
// first selected vertex in list order becomes current.
void TMDLTextureImage::SelectInRubberBand()
{
    if (!usable())
        return;
    TMDLEditor& hub = MDLEditor();
    const TRect r = Normalized(RubberBand);
    TMDLBitmap* skin = hub.GetCurrentSkin();
    const int h = skin->Width() / 2;
    TMDLVertexList& verts = *hub.Model->SkinVertices;
    int first = -1;
    hub.BeginSelectionUpdate();
    try {
        for (int i = 0; i < verts.Count(); ++i) {
            TMDLSkinVertex& v = verts[i];
            if (InRect(r, v.S - 1, v.T - 1) || (v.OnSeam && InRect(r, v.S + h - 1, v.T - 1))) {
                v.Selected = 1;
                if (first < 0)
                    first = i;
            }
        }
        if (first >= 0)
            hub.SetCurrentSkinVertex(first);
    } catch (...) {
        hub.EndSelectionUpdate();
        throw;
    }
    hub.EndSelectionUpdate();
}

void TMDLTextureImage::PaintSurface(TWinGBitmap& surf)
{
    if (usable()) {
        TMDLEditor& hub = MDLEditor();
        TMDL& model = *hub.Model;
        TMDLBitmap* skin = hub.GetCurrentSkin();
        // The skin's pixels stay as they are; only the copy sees the display palette.
        TWinGBitmap& pic = *skin->Bitmap;
        // The saved table is put back right after the draw, so later reads of the skin bitmap see
        // its own colours.
        const auto saved = pic.BitmapInfo().bmiColors;
        std::array<std::uint32_t, 256> shown{};
        for (int i = 0; i < 256; ++i)
            shown[std::size_t(i)] = DisplayPalette.Entries(i);
        pic.SetColorTable(shown);
        surf.DrawBitmap(pic, true, false);
        pic.SetColorTable(saved);

        TWinGCanvas& c = surf.Canvas();
        const int h = skin->Width() / 2;
        TMDLVertexList& verts = *model.SkinVertices;
        // An index past the list draws to 0,0 instead of reading out of range. Only seam vertices
        // shift by half the skin width, and only for triangles flagged BackSkin.
        auto position = [&](std::uint32_t index, bool back) {
            if (index >= std::uint32_t(verts.Count()))
                return Point(0, 0);
            const TMDLSkinVertex& v = verts[int(index)];
            return Point(v.S + (back && v.OnSeam ? h : 0), v.T);
        };
        if (showTriangles_) {
            c.Pen.Color = LineColor;
            TMDLTriangleList& tris = *model.Triangles;
            for (int i = 0; i < tris.Count(); ++i) {
                const TMDLTriangle& t = tris[i];
                const bool back = t.BackSkin != 0;
                const TPoint a = position(t.SkinVertices[0], back), b = position(t.SkinVertices[1], back),
                             d = position(t.SkinVertices[2], back);
                c.MoveTo(a.X, a.Y);
                c.LineTo(b.X, b.Y);
                c.LineTo(d.X, d.Y);
                c.LineTo(a.X, a.Y);
            }
        }
        // Pads appear only for tool 1: a single pixel with SmallVertices, otherwise a 3 by 3
        // square. Selected vertices use SelectionColor.
        if (hub.CurrentTool == 1 && showVertices_) {
            for (int i = 0; i < verts.Count(); ++i) {
                const TMDLSkinVertex& v = verts[i];
                const TColor color = v.Selected ? SelectionColor : VertexColor;
                auto pad = [&](int x, int y) {
                    if (SmallVertices)
                        c.SetPixel(x, y, color);
                    else {
                        c.Brush.Color = color;
                        c.FillRect(Rect(x - 1, y - 1, x + 2, y + 2));
                    }
                };
                pad(v.S, v.T);
                if (v.OnSeam)
                    pad(v.S + h, v.T);
            }
        }
        const TRect band = Normalized(RubberBand);
        if (!band.IsEmpty()) {
            c.Pen.Color = SelectionColor;
            c.MoveTo(band.Left, band.Top);
            c.LineTo(band.Right, band.Top);
            c.LineTo(band.Right, band.Bottom);
            c.LineTo(band.Left, band.Bottom);
            c.LineTo(band.Left, band.Top);
        }
    }
    // The base class paints after the overlay, even when nothing is usable.
    TWinGSurface::PaintSurface(surf);
}

// Paint requests that arrive during HitSurface's zoom are dropped; the update issued after Zooming
// is cleared repaints.
void TMDLTextureImage::paintEvent(QPaintEvent* event)
{
    if (Zooming)
        return;
    TWinGSurface::paintEvent(event);
}

// Reports every bounds change, after the base class has applied it.
void TMDLTextureImage::UpdateBounds(int left, int top, int width, int height)
{
    TWinGSurface::UpdateBounds(left, top, width, height);
    if (OnBoundsChanged)
        OnBoundsChanged(this);
}

} // namespace mirel
