#pragma once
// One of the main window's four view panes: binds a paint panel, owns a camera and turns the
// panel's paint, resize, mouse and drop events into frames, camera moves, selection-box
// drags and template drops.
#include "level-editor/core/map.h"
#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/qt/paintpanel.h"

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <functional>
#include <string>

class QObject;

namespace vantor {

class TTextureList;
class TVPic;

// What a pane needs of the main window.
class TVPicHost {
public:
    virtual ~TVPicHost() = default;
    virtual void FillProperties() = 0;
    virtual void RedrawViews() = 0;
    virtual void ShowPanePopup(TVPic* pane, const QPoint& globalPos) = 0;
    virtual bool GridOn() const = 0;
    virtual std::int32_t LabelMode() const = 0;
    virtual TFastGraphBuffer& WireBuffer() = 0;
    virtual const TTextureList* Textures() const = 0;
    // Template drops: which tree a drag comes from, and the current template of each.
    enum class TemplateKind { None, Brush, Entity, Group };
    virtual TemplateKind TemplateSource(QObject* source) const = 0;
    virtual const TQBrush* CurrentBrushTemplate() const = 0;
    // Gives the entity the class and defaults of the current entity template; false when none.
    virtual bool AssignEntityTemplate(TQEntity& entity) const = 0;
    virtual const TQGroup* CurrentGroupTemplate() const = 0;
    virtual std::string CurrentTexture() const = 0;
    // A new brush of the current template with the current texture on every face, for every
    // way of adding one (pop-up, drops on the tree and the panes); none without a template.
    TQBrush* NewTemplateBrush() const;
    // Adds the object's node under the container's node (none: under the root) and selects it.
    virtual void AddObjectNode(TQMovable* object, TQMovable* container) = 0;
    // A pane's refusal (a drag that would leave the world) on the status bar.
    virtual void ShowStatus(const std::string& /*text*/) {}
    // Runs a drop: the window shows an error it raises instead of letting it end the program.
    virtual bool Guarded(const std::function<void()>& action)
    {
        action();
        return true;
    }
};

class TVPic {
public:
    enum DragOp : std::uint8_t { doNone, doBox, doOrbit, doMove, doZoom, doPan, doRaise, doWalk };

    explicit TVPic(TQMap& map);
    ~TVPic();
    TVPic(const TVPic&) = delete;
    TVPic& operator=(const TVPic&) = delete;

    void SetPanel(TPaintPanel* panel);
    void SetMode(std::uint8_t mode);
    void SetHost(TVPicHost* host) { host_ = host; }

    void vPicResize(TPaintPanel* sender);
    void vPicPaint(TPaintPanel* sender, QPainter& canvas);
    void vPicMouseDown(TPaintPanel* sender, TMouseButton button, TShiftState shift, int x, int y);
    void vPicMouseMove(TPaintPanel* sender, TShiftState shift, int x, int y);
    void vPicMouseUp(TPaintPanel* sender, TMouseButton button, TShiftState shift, int x, int y);
    // The wheel zooms a plan or elevation view about the pointer and walks the walk-through.
    void vPicMouseWheel(TPaintPanel* sender, int delta, int x, int y);
    bool vPicDragOver(TPaintPanel* sender, QObject* source, int x, int y);
    void vPicDragDrop(TPaintPanel* sender, QObject* source, int x, int y);

    // Centres the camera on a point as "center view on" does.
    void CenterOn(const TVec3& o);

    const std::string& Name() const { return name_; }
    std::uint8_t Mode() const { return mode_; }
    std::uint8_t Kind() const { return kind_; }
    std::int32_t AxisPair() const { return axisPair_; }
    std::uint8_t ViewAxis() const { return viewAxis_; }
    std::uint8_t DragOperation() const { return dragOperation_; }
    bool ButtonDown() const { return buttonDown_; }
    bool KeepCamera() const { return keepCamera_; }
    void SetKeepCamera(bool on) { keepCamera_ = on; }
    TCamera& Camera() { return camera_; }
    TPaintPanel* Panel() const { return panel_; }
    const QImage& ViewBitmap() const { return viewBitmap_; }

private:
    void detach();
    void applyBox();
    void releasePointer();

    TVPicHost* host_ = nullptr;
    std::string name_;
    TQMap& map_;
    TPaintPanel* panel_ = nullptr;
    std::int32_t axisPair_ = 0;
    QImage viewBitmap_;
    std::uint8_t kind_ = 0;
    std::uint8_t viewAxis_ = 0;
    std::uint8_t mode_ = 0;
    bool keepCamera_ = false;
    bool buttonDown_ = false;
    std::int32_t lastX_ = 0;
    std::int32_t lastY_ = 0;
    std::uint8_t dragOperation_ = doNone;
    bool boxOverlay_ = false;
    bool activeFlash_ = false;
    TCamera camera_;
};

// The labels of a label mode (1..3): the y, x and z texts; empty for other modes.
struct TAxisLabels {
    std::string y, x, z;
};
TAxisLabels AxisLabels(std::int32_t labelMode);

} // namespace vantor
