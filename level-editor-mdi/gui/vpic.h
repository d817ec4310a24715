#pragma once
// TVPic: one view pane of a level's child window, bound to a paint panel; it draws the level
// through its own camera into the frame's shared off-screen buffer.
#include "level-editor/common/draw/core/camera.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

class QFontMetrics;
class QObject;
class QPainter;
class QWidget;

namespace vantor {
class TFastGraphBuffer;
class TPaintPanel;
} // namespace vantor

namespace vantor1 {

class TQMap;
class TTexturePictures;

// What a pane needs of the frame.
class TViewHost {
public:
    virtual ~TViewHost() = default;
    virtual vantor::TFastGraphBuffer& WireBuffer() = 0;
    // The colour of one of the twelve elements (TColorIndex), Windows layout.
    virtual std::uint32_t Color(int element) const = 0;
    virtual bool GridOn() const = 0;
    // The grid size sizing-handle drags snap to, or 0 while they do not snap.
    virtual std::int32_t SnapGrid() const { return 0; }
    virtual int LabelMode() const = 0;
    // The texture pictures of the textured view (none: that view draws nothing but the grid).
    virtual const TTexturePictures* Pictures() const = 0;
    // The property page from the selection (or from the sizing handle while it is dragged).
    virtual void ShowProperties(bool /*refill*/, bool /*fromHandle*/) {}
    // A pane's refusal (a drag that would leave the world) on the status bar.
    virtual void ShowStatus(const std::string& /*text*/) {}
    // Whether a drag from `source` carries a template, and its drop on the pane.
    virtual bool TemplateDragOver(QObject* /*source*/) const { return false; }
    virtual void TemplateDrop(QObject* /*source*/, class TVPic& /*pane*/) {}
};

// One text written over a pane: the name, or an axis label.
struct TViewLabel {
    std::string text;
    int x = 0, y = 0; // top-left corner of the text
};

class TVPic {
public:
    TVPic(TQMap& map, vantor::TPaintPanel* panel, TViewHost* host);
    ~TVPic();
    TVPic(const TVPic&) = delete;
    TVPic& operator=(const TVPic&) = delete;

    void SetPanel(vantor::TPaintPanel* panel);
    vantor::TPaintPanel* Panel() const { return panel_; }
    // Stores the drawing mode (0 wireframe, 1 flat-shaded, 2 textured) and repaints.
    void SetMode(std::uint8_t mode);
    std::uint8_t Mode() const { return mode_; }
    void SetChildWindow(QWidget* child) { child_ = child; }

    vantor::TCamera& Camera() { return camera_; }
    std::string name;
    std::int32_t axisPair = 0;
    std::uint8_t kind = 0;
    std::uint8_t viewAxis = 0;

    // The pane's name, then its axis labels for the label mode (0 none, 1 "x", 2 "east",
    // 3 "x/east") on a panel of that size.
    std::vector<TViewLabel> Labels(int labelMode, int width, int height, const QFontMetrics& metrics) const;

    void vPicResize();
    void vPicPaint(QPainter& canvas);
    // `shift` holds the sizing handle's TShiftFlag bits; `button` 0 left, 1 right, 2 middle.
    void vPicMouseDown(int button, unsigned shift, int x, int y);
    void vPicMouseMove(unsigned shift, int x, int y);
    void vPicMouseUp(int button, unsigned shift, int x, int y);
    // The wheel zooms a plan view about the pointer and walks the walk-through panes.
    void vPicMouseWheel(int delta, int x, int y);
    bool ButtonDown() const { return buttonDown_; }
    std::uint8_t DragOperation() const { return dragOperation_; }

private:
    TQMap& map_;
    QImage viewBitmap_;
    vantor::TPaintPanel* panel_ = nullptr;
    TViewHost* host_;
    QWidget* child_ = nullptr;
    std::uint8_t mode_ = 0;
    bool buttonDown_ = false;
    std::int32_t lastX_ = 0, lastY_ = 0;
    std::uint8_t dragOperation_ = 0;
    // The selection box's turn about z when the drag began: an entity's angle changes by the
    // turn of the drag, not to the box's own rotation.
    double pressTurn_ = 0;
    vantor::TCamera camera_;
};

} // namespace vantor1
