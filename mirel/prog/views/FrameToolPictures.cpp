/*
 * Draws the frame editor's tool-button pictures with QPainter in an 18-by-18 unit space, scaled to
 * the requested pixel size. FrameToolPicture makes a transparent pixmap, scales the painter and
 * passes it to drawPicture, which picks a drawing by the button's object name. Any name it does
 * not know leaves the pixmap empty. The cube and pyramid helpers share fixed corner coordinates,
 * so the six view-side buttons differ only in which face is coloured and the four paint-mode
 * buttons only in their fill.
 */
#include "mirel/prog/views/FrameToolPictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "mirel/prog/ui/qt/LayoutModeSelect.h"

namespace mirel {

namespace {

// Ink outlines every drawing; Seen fills the highlighted cube face, the fit-to-view cube and the
// skeleton's joints.
const QColor Ink(0, 0, 128);
const QColor Seen(255, 150, 0);

// The cube of the view-side buttons: front face lower left, back face upper right.
enum Face { FFront, FBack, FTop, FBottom, FRight, FLeft };

// Corners in 18-unit space. The front face is the square from (2, 6) to (12, 16), and the back
// face is the same square moved by (4, -4). The other four faces join their edges; any value not
// listed gives the left face.
QPolygonF face(Face f)
{
    switch (f) {
    case FFront: return QPolygonF({{2, 6}, {12, 6}, {12, 16}, {2, 16}});
    case FBack: return QPolygonF({{6, 2}, {16, 2}, {16, 12}, {6, 12}});
    case FTop: return QPolygonF({{2, 6}, {6, 2}, {16, 2}, {12, 6}});
    case FBottom: return QPolygonF({{2, 16}, {6, 12}, {16, 12}, {12, 16}});
    case FRight: return QPolygonF({{12, 6}, {16, 2}, {16, 12}, {12, 16}});
    default: return QPolygonF({{2, 6}, {6, 2}, {6, 12}, {2, 16}});
    }
}

// The order matters: the seen face is filled first with no pen, then the three hidden edges that
// meet at the back corner (6, 12) are dotted, and the solid visible edges go on top, so a coloured
// back face still shows its outline over it.
void drawCube(QPainter& p, Face seen)
{
    // A face at the back shows through the front ones.
    p.setPen(Qt::NoPen);
    p.setBrush(Seen);
    p.drawPolygon(face(seen));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Ink, 0.8, Qt::DotLine));
    p.drawLine(QPointF(6, 2), QPointF(6, 12));
    p.drawLine(QPointF(6, 12), QPointF(16, 12));
    p.drawLine(QPointF(6, 12), QPointF(2, 16));
    p.setPen(QPen(Ink, 1.2));
    p.drawPolygon(face(FFront));
    // The front face is drawn as a closed square; these two polylines add the remaining visible
    // edges of the top and right faces.
    p.drawPolyline(QPolygonF({{2, 6}, {6, 2}, {16, 2}, {12, 6}}));
    p.drawPolyline(QPolygonF({{16, 2}, {16, 12}, {12, 16}}));
}

// The pyramid of the paint-mode buttons: apex, left, right and front corner.
const QPointF PA(9, 2), PB(2, 13), PC(16, 13), PD(10, 16.5);

QBrush checker()
{
    // A 4-by-4 tile with the second colour in two diagonal 2-by-2 squares; QBrush repeats it as a
    // checkerboard across the filled faces.
    QPixmap tile(4, 4);
    tile.fill(QColor(150, 110, 60));
    QPainter t(&tile);
    t.fillRect(0, 0, 2, 2, QColor(90, 140, 60));
    t.fillRect(2, 2, 2, 2, QColor(90, 140, 60));
    return QBrush(tile);
}

void drawPyramid(QPainter& p, int mode)
{
    // Mode 0 draws the wire pyramid with its hidden base edge dotted, and mode 1 draws two flat
    // greys. Mode 2 and every mode above it draw the checker texture, and mode 3 adds a red dot at
    // the top right. The outline is drawn in every mode.
    const QPolygonF left({PA, PB, PD}), right({PA, PD, PC});
    if (mode == 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 200, 200));
        p.drawPolygon(left);
        p.setBrush(QColor(130, 130, 130));
        p.drawPolygon(right);
    } else if (mode >= 2) {
        p.setPen(Qt::NoPen);
        p.setBrush(checker());
        p.drawPolygon(left);
        p.drawPolygon(right);
        p.setBrush(QColor(0, 0, 0, 60)); // the right face in shade
        // Drawing the right face a second time with a translucent black darkens the checker
        // underneath it.
        p.drawPolygon(right);
    }
    p.setBrush(Qt::NoBrush);
    if (mode == 0) {
        p.setPen(QPen(Ink, 0.8, Qt::DotLine));
        p.drawLine(PB, PC);
    }
    p.setPen(QPen(Ink, 1.2));
    // The outer outline runs apex, left, front, right; the line from apex to front corner is the
    // ridge between the two visible faces.
    p.drawPolygon(QPolygonF({PA, PB, PD, PC}));
    p.drawLine(PA, PD);
    if (mode == 3) {
        p.setPen(QPen(QColor(120, 0, 0), 0.8));
        p.setBrush(QColor(230, 0, 0));
        p.drawEllipse(QPointF(14, 4), 3, 3);
    }
}

void drawPicture(QPainter& p, const QString& name)
{
    // Matches exact object names; a name that matches nothing draws nothing.
    if (name == "StopBtn") {
        p.setPen(QPen(Ink.darker(130), 1));
        p.setBrush(QColor(40, 40, 150));
        p.drawRect(QRectF(4, 4, 10, 10));
    } else if (name == "PlayBtn") {
        p.setPen(QPen(QColor(0, 90, 0), 1));
        p.setBrush(QColor(0, 160, 0));
        p.drawPolygon(QPolygonF({{5, 3}, {15, 9}, {5, 15}}));
    } else if (name == "ToolButton1") {
        drawCube(p, FFront);
    } else if (name == "ToolButton2") {
        drawCube(p, FBack);
    } else if (name == "ToolButton3") {
        drawCube(p, FTop);
    } else if (name == "ToolButton4") {
        drawCube(p, FBottom);
    } else if (name == "ToolButton5") {
        drawCube(p, FRight);
    } else if (name == "ToolButton6") {
        drawCube(p, FLeft);
    } else if (name == "ViewWeaponBtn") {
        // A gun held out to the right: barrel, body, grip and trigger guard.
        p.setPen(QPen(QColor(30, 30, 30), 0.8));
        p.setBrush(QColor(90, 90, 100));
        p.drawRect(QRectF(7, 6, 10, 3));
        p.drawPolygon(QPolygonF({{2, 5}, {9, 5}, {9, 10}, {6, 10}, {5, 16}, {1.5, 16}, {3, 10}, {2, 10}}));
        p.setBrush(Qt::NoBrush);
        // Qt gives arc angles in sixteenths of a degree: starting at 180 degrees and spanning 180
        // draws the lower half of the circle below the body.
        p.drawArc(QRectF(6, 8, 4, 4), 180 * 16, 180 * 16);
    } else if (name == "SpeedButton7") {
        // The model fitted into the view: corner marks round a small cube.
        p.setPen(QPen(Ink, 1.4));
        // lo and hi are the corner positions, and l is the length of each leg of the four L-shaped
        // marks.
        const double lo = 1.5, hi = 16.5, l = 5;
        p.drawPolyline(QPolygonF({{lo, lo + l}, {lo, lo}, {lo + l, lo}}));
        p.drawPolyline(QPolygonF({{hi - l, lo}, {hi, lo}, {hi, lo + l}}));
        p.drawPolyline(QPolygonF({{lo, hi - l}, {lo, hi}, {lo + l, hi}}));
        p.drawPolyline(QPolygonF({{hi - l, hi}, {hi, hi}, {hi, hi - l}}));
        p.setPen(QPen(Ink, 0.8));
        p.setBrush(Seen);
        p.drawRect(QRectF(6, 6, 6, 6));
    } else if (name == "LookAtBtn") {
        // An eye.
        QPainterPath eye;
        eye.moveTo(1, 9);
        eye.quadTo(9, 0, 17, 9);
        eye.quadTo(9, 18, 1, 9);
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(Qt::white);
        p.drawPath(eye);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 110, 200));
        p.drawEllipse(QPointF(9, 9), 3.5, 3.5);
        p.setBrush(Qt::black);
        p.drawEllipse(QPointF(9, 9), 1.5, 1.5);
    } else if (name.size() == 4 && name.startsWith("Btn") && name[3] >= '0' && name[3] <= '3') {
        drawPyramid(p, name[3].digitValue());
    } else if (name == "LightingEnableBtn") {
        // A light bulb.
        p.setPen(QPen(QColor(120, 90, 0), 1));
        p.setBrush(QColor(255, 220, 40));
        p.drawEllipse(QPointF(9, 7), 5.5, 5.5);
        p.setPen(QPen(QColor(60, 60, 60), 0.8));
        p.setBrush(QColor(160, 160, 160));
        p.drawRect(QRectF(6.5, 12, 5, 4.5));
        p.drawLine(QPointF(6.5, 13.5), QPointF(11.5, 13.5));
        p.drawLine(QPointF(6.5, 15), QPointF(11.5, 15));
    } else if (name == "SnapLightBtn") {
        // A camera with a spotlight's beam coming from it.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 220, 40, 200));
        p.drawPolygon(QPolygonF({{9, 10}, {17, 4}, {17, 17}}));
        p.setPen(QPen(QColor(30, 30, 30), 0.8));
        p.setBrush(QColor(70, 70, 80));
        p.drawRect(QRectF(1, 7, 8, 6));
        p.drawRect(QRectF(3, 5, 3, 2));
    } else if (name == "ShowWireFrameBtn") {
        // A mesh of triangles, lines only.
        p.setPen(QPen(QColor(0, 110, 0), 1));
        for (int i = 0; i <= 3; ++i) {
            // Four lines each way at 2, 6.67, 11.33 and 16 make a 3-by-3 grid of cells; the next
            // loop adds one diagonal per cell, from its lower left to its upper right.
            const double v = 2 + i * 14.0 / 3;
            p.drawLine(QPointF(2, v), QPointF(16, v));
            p.drawLine(QPointF(v, 2), QPointF(v, 16));
        }
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const double x = 2 + i * 14.0 / 3, y = 2 + j * 14.0 / 3;
                p.drawLine(QPointF(x, y + 14.0 / 3), QPointF(x + 14.0 / 3, y));
            }
    } else if (name == "ShowBonesBtn") {
        // A skeleton: bones between joints.
        const QPointF head(9, 3), neck(9, 6), hip(9, 11), lh(3, 9), rh(15, 9), lf(5, 16.5), rf(13, 16.5);
        p.setPen(QPen(Ink, 1.3));
        p.drawLine(neck, hip);
        p.drawLine(neck, lh);
        p.drawLine(neck, rh);
        p.drawLine(hip, lf);
        p.drawLine(hip, rf);
        p.setPen(QPen(QColor(120, 60, 0), 0.7));
        p.setBrush(Seen);
        for (QPointF j : {neck, hip, lh, rh, lf, rf})
            p.drawEllipse(j, 1.5, 1.5);
        p.drawEllipse(head, 2.2, 2.2);
    } else if (name == "ToolButton23") {
        // A list of switches, two of them on.
        for (int r = 0; r < 3; ++r) {
            // Rows start at y = 2, 7.5 and 13; only the first two get a tick.
            const double y = 2 + r * 5.5;
            p.setPen(QPen(Ink, 0.9));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, y, 4.5, 4.5));
            if (r < 2) {
                p.setPen(QPen(QColor(0, 130, 0), 1.3));
                p.drawPolyline(QPolygonF({{2.3, y + 2.3}, {3.6, y + 3.7}, {5.7, y + 0.6}}));
            }
            p.setPen(QPen(Ink, 1.2));
            p.drawLine(QPointF(8, y + 2.25), QPointF(16.5, y + 2.25));
        }
    } else if (name == "ToolButton24") {
        // This picture is copied from an 18-by-18 area of LayoutPicture instead of being drawn
        // here.
        p.drawPixmap(QRectF(0, 0, 18, 18), LayoutPicture(9, 18), QRectF(0, 0, 18, 18));
    } else if (name == "ToolButton19") {
        // A magnifying glass with a plus.
        p.setPen(QPen(Ink, 1.4));
        p.setBrush(QColor(220, 235, 255));
        p.drawEllipse(QPointF(7, 7), 5.2, 5.2);
        p.drawLine(QPointF(7, 4.5), QPointF(7, 9.5));
        p.drawLine(QPointF(4.5, 7), QPointF(9.5, 7));
        p.setPen(QPen(QColor(100, 60, 20), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(11, 11), QPointF(16, 16));
    } else if (name == "ToolButton20") {
        // Coarse pixels on the left, fine ones on the right.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 2; ++x)
                p.fillRect(QRectF(1 + x * 4, 1 + y * 4, 4, 4), (x + y) % 2 ? QColor(60, 60, 140) : QColor(200, 210, 240));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 4; ++x)
                p.fillRect(QRectF(9 + x * 2, 1 + y * 2, 2, 2), (x + y) % 2 ? QColor(60, 60, 140) : QColor(200, 210, 240));
        p.setPen(QPen(Ink, 0.8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1, 1, 16, 16));
    } else if (name == "ToolButton21") {
        // A photo camera.
        p.setPen(QPen(QColor(30, 30, 30), 0.9));
        p.setBrush(QColor(80, 80, 90));
        p.drawRoundedRect(QRectF(1, 5, 16, 11), 2, 2);
        p.drawRect(QRectF(6, 3, 6, 2));
        p.setBrush(QColor(170, 200, 240));
        p.drawEllipse(QPointF(9, 10.5), 3.6, 3.6);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 230, 120));
        p.drawRect(QRectF(13.5, 6.5, 2, 1.5));
    }
}

} // namespace

QPixmap FrameToolPicture(const QString& buttonName, int size)
{
    // The scale maps the 18-unit drawing onto the pixmap: size 36 gives a factor of 2.
    // Antialiasing smooths the many fractional coordinates, and end() finishes painting before the
    // pixmap is returned.
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 18.0, size / 18.0);
    drawPicture(p, buttonName);
    p.end();
    return pm;
}

} // namespace mirel
