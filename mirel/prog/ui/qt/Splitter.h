#pragma once
// Thin bars between the main window's page areas. While the button is held the bar's
// new place is shown by a transient line that paints nothing into the windows; on
// release the neighbouring controls are resized and OnSplitChanged reports the offset.
#include <QColor>
#include <QFrame>
#include <QPointer>
#include <functional>

class QRubberBand;

namespace mirel {

class TSplit : public QFrame {
    Q_OBJECT
public:
    explicit TSplit(QWidget* parent, bool horizontal);
    ~TSplit() override;

    std::function<void(QObject* sender, int newSplit)> OnSplitChanged;
    QColor SplitColor;
    bool Dragging() const { return dragging_; }
    int DragOffset() const { return dragOffset_; }
    // The line showing the bar's new place while dragging, or null.
    QWidget* DragLine() const;

protected:
    // First / second neighbour: left and right, or top and bottom.
    QPointer<QWidget> first_, second_;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    static constexpr int kBegin = 0x7FFFFFFF;
    void toggle(int& pos);
    void resizeNeighbours(int pos);
    bool horizontal_;
    bool dragging_ = false;
    int dragOffset_ = 0;
    bool lineShown_ = false;
    QWidget* line_ = nullptr;
};

// Splits left from right: aligned left, 5 wide, the horizontal-split cursor.
class THorzSplit : public TSplit {
    Q_OBJECT
public:
    explicit THorzSplit(QWidget* parent = nullptr);
    QWidget* LeftControl() const { return first_; }
    void SetLeftControl(QWidget* w) { first_ = w; }
    QWidget* RightControl() const { return second_; }
    void SetRightControl(QWidget* w) { second_ = w; }
};

// Splits top from bottom: aligned top, 5 high, the vertical-split cursor.
class TVertSplit : public TSplit {
    Q_OBJECT
public:
    explicit TVertSplit(QWidget* parent = nullptr);
    QWidget* TopControl() const { return first_; }
    void SetTopControl(QWidget* w) { first_ = w; }
    QWidget* BottomControl() const { return second_; }
    void SetBottomControl(QWidget* w) { second_ = w; }
};

// Whether a neighbour fills its parent (then the layout sizes it, not the bar).
bool IsClientAligned(const QWidget* w);
void SetClientAligned(QWidget* w, bool on);

} // namespace mirel
