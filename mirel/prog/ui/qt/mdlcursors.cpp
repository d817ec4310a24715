/*
 * Builds the model editor's 21 tool cursors at run time by drawing each glyph with QPainter and
 * serves cursor names, hot spots and the built cursors by their 1-based number. The fixed info
 * table gives each number its name and hot spot, and drawGlyph uses that hot spot to place the
 * shapes that must sit under the pointer. LoadCursors fills a function-local static table once,
 * and ScreenCursor loads it on first use. FormatCycleCount is separate: it writes a count with the
 * default locale's digit grouping and no decimals.
 */
#include "mirel/prog/ui/qt/mdlcursors.h"

#include <QBitmap>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>

namespace mirel {

namespace {
// Entry k-1 belongs to cursor number k, so the order must follow the enum from crCopyDrag to
// crObjIK.
const std::array<TCursorInfo, 21> kInfo = {{
    {"COPYDRAG", 5, 9}, {"HAND", 7, 7}, {"HOTSPOTGO", 18, 6}, {"HOTSPOTPT", 5, 12}, {"ZOOM", 6, 6},
    {"ZOOMIN", 6, 6}, {"ZOOMOUT", 6, 6}, {"PAINTEDT", 6, 6}, {"PENCIL", 1, 15}, {"BRUSH", 0, 15},
    {"CRFILL", 7, 28}, {"EMPTYPIPET", 1, 16}, {"FULLPIPET", 1, 15}, {"MSHEDT", 6, 1}, {"MSHMOVE", 7, 2},
    {"OBJEDT", 2, 2}, {"OBJSEL", 2, 2}, {"OBJMOVE", 2, 2}, {"OBJROT", 2, 2}, {"OBJSCALE", 2, 2}, {"OBJIK", 0, 0},
}};

// Has 22 slots so that cursor n sits at index n; index 0 is never filled.
std::array<QCursor, 22>& table()
{
    static std::array<QCursor, 22> t;
    return t;
}
bool& loaded()
{
    static bool l = false;
    return l;
}

// A seven-point arrow whose tip is at (x, y). Callers that pass the hot spot put the tip under the
// pointer.
void arrow(QPainter& p, int x, int y)
{
    QPolygon poly;
    poly << QPoint(x, y) << QPoint(x, y + 11) << QPoint(x + 3, y + 8) << QPoint(x + 6, y + 13) << QPoint(x + 8, y + 12)
         << QPoint(x + 5, y + 7) << QPoint(x + 9, y + 7);
    p.drawPolygon(poly);
}

// A lens of radius 5 with a doubled handle toward the lower right. ' ' draws no sign, '-' draws
// the bar, and '+' draws the bar and an upright stroke.
void lens(QPainter& p, int cx, int cy, char sign)
{
    p.drawEllipse(QPoint(cx, cy), 5, 5);
    p.drawLine(cx + 4, cy + 4, cx + 10, cy + 10);
    p.drawLine(cx + 5, cy + 4, cx + 11, cy + 10);
    if (sign == '+' || sign == '-')
        p.drawLine(cx - 2, cy, cx + 2, cy);
    if (sign == '+')
        p.drawLine(cx, cy - 2, cx, cy + 2);
}

// Draws the glyph of cursor n in black on a 32 x 32 picture.
void drawGlyph(QPainter& p, int n)
{
    // Cursor numbers start at 1, so the table index is n - 1.
    const TCursorInfo& i = kInfo[n - 1];
    switch (n) {
    case crCopyDrag:
        arrow(p, 0, 0);
        p.drawRect(10, 14, 8, 8);
        p.drawLine(12, 18, 16, 18);
        p.drawLine(14, 16, 14, 20);
        break;
    case crHand:
        p.drawRoundedRect(3, 5, 9, 9, 2, 2);
        for (int f = 0; f < 4; ++f)
            p.drawLine(4 + 2 * f, 5, 4 + 2 * f, 1);
        break;
    case crHotSpotGo:
    case crHotSpotPt:
        p.drawEllipse(QPoint(i.hotX, i.hotY), 4, 4);
        p.drawPoint(i.hotX, i.hotY);
        break;
    case crZoom: lens(p, 6, 6, ' '); break;
    case crZoomIn: lens(p, 6, 6, '+'); break;
    case crZoomOut: lens(p, 6, 6, '-'); break;
    case crPaintEdt:
        p.drawLine(0, 6, 12, 6);
        p.drawLine(6, 0, 6, 12);
        p.drawRect(14, 14, 10, 10);
        break;
    case crPencil:
    case crBrush:
        p.drawLine(i.hotX, i.hotY, i.hotX + 12, i.hotY - 12);
        p.drawLine(i.hotX + 2, i.hotY, i.hotX + 14, i.hotY - 12);
        p.drawLine(i.hotX + 12, i.hotY - 12, i.hotX + 14, i.hotY - 12);
        break;
    case crCrFill:
        p.drawRect(10, 12, 12, 12);
        p.drawLine(7, 20, 7, 28);
        break;
    case crEmptyPipet:
    case crFullPipet:
        p.drawLine(i.hotX, i.hotY, i.hotX + 10, i.hotY - 10);
        p.drawEllipse(QPoint(i.hotX + 12, i.hotY - 12), 3, 3);
        if (n == crFullPipet)
            p.drawLine(i.hotX + 1, i.hotY - 1, i.hotX + 6, i.hotY - 6);
        break;
    case crMshEdt:
    case crMshMove:
        arrow(p, i.hotX, i.hotY);
        p.drawLine(14, 22, 22, 14);
        p.drawLine(22, 14, 26, 24);
        p.drawLine(26, 24, 14, 22);
        if (n == crMshMove)
            p.drawEllipse(QPoint(22, 14), 2, 2);
        break;
    // Also catches crObjEdt, which matches none of the branches below and so gets the arrow alone.
    default: // object tools
        arrow(p, i.hotX, i.hotY);
        if (n == crObjMove) {
            p.drawLine(18, 20, 28, 20);
            p.drawLine(23, 15, 23, 25);
        } else if (n == crObjRot) {
            p.drawArc(16, 14, 12, 12, 0, 270 * 16);
        } else if (n == crObjScale) {
            p.drawRect(16, 16, 10, 10);
            p.drawRect(16, 16, 5, 5);
        } else if (n == crObjIK) {
            p.drawLine(16, 26, 22, 18);
            p.drawLine(22, 18, 28, 22);
            p.drawEllipse(QPoint(22, 18), 2, 2);
        } else if (n == crObjSel) {
            p.drawRect(16, 16, 10, 10);
        }
        break;
    }
}
} // namespace

// std::array::at throws std::out_of_range for numbers outside 1..21. For example, 0 becomes index
// -1, which wraps to a huge size_t.
const TCursorInfo& CursorInfo(int n) { return kInfo.at(static_cast<std::size_t>(n - 1)); }

void LoadCursors()
{
    if (loaded())
        return;
    // Each glyph is drawn twice. The 3-pixel pen on the mask covers one pixel beyond the 1-pixel
    // pen on the shape. Where the mask is set but the shape is not, QCursor shows white, which
    // gives the halo.
    for (int n = 1; n <= 21; ++n) {
        // Monochrome 32 x 32: a black glyph with a one-pixel white halo.
        QBitmap shape(32, 32), mask(32, 32);
        // QBitmap starts uninitialised, so both bitmaps are cleared to color0 before drawing.
        shape.clear();
        mask.clear();
        {
            // Each painter sits in its own block so that it finishes before the bitmap goes into
            // QCursor.
            QPainter pm(&mask);
            pm.setPen(QPen(Qt::color1, 3));
            drawGlyph(pm, n);
        }
        {
            QPainter ps(&shape);
            ps.setPen(QPen(Qt::color1, 1));
            drawGlyph(ps, n);
        }
        const TCursorInfo& i = kInfo[n - 1];
        table()[n] = QCursor(shape, mask, i.hotX, i.hotY);
    }
    // Set only after the loop finishes, so a later call skips the whole build.
    loaded() = true;
}

QCursor ScreenCursor(int n)
{
    // Checked before LoadCursors, so a bad number never builds the table.
    if (n < 1 || n > 21)
        return QCursor(Qt::ArrowCursor);
    LoadCursors();
    return table()[n];
}

QString FormatCycleCount(std::int64_t count)
{
    // "#,##0": the locale's thousands separator, no decimals.
    QLocale loc;
    // Clears OmitGroupSeparator even if the default locale sets it, so grouping always appears.
    // With a German default, 1234567 becomes "1.234.567".
    loc.setNumberOptions(loc.numberOptions() & ~QLocale::OmitGroupSeparator);
    // Format 'f' with precision 0 rounds to a whole number with no decimal part.
    return loc.toString(static_cast<double>(count), 'f', 0);
}

} // namespace mirel
