#pragma once
// TJPSplitter: a thin bar between two controls of one parent; dragging it shows a bar and
// resizes the first control only when the mouse is released.
//
// Qt has no edge alignment of child widgets, so the controls beside a splitter carry their
// alignment as a property (SetAlign) and the parent lays them out with TAlignLayout, which
// packs top, bottom, left and right aligned children against the edges in creation order
// and gives the rest to the one aligned to the client area.
#include <QFrame>
#include <QLayout>
#include <QPointer>

#include <functional>
#include <vector>

namespace vantor1 {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
void SetAlign(QWidget* w, TAlign align);
TAlign AlignOf(const QWidget* w);

class TAlignLayout : public QLayout {
public:
    explicit TAlignLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); setSpacing(0); }
    ~TAlignLayout() override;
    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int i) const override { return i >= 0 && i < count() ? items_[i] : nullptr; }
    QLayoutItem* takeAt(int i) override;
    QSize sizeHint() const override { return {200, 200}; }
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect& r) override;
    // What the client keeps at least when edge controls fill the parent.
    static constexpr int kClientRoom = 20;

private:
    std::vector<QLayoutItem*> items_;
};

enum class TOrientation { soVertical, soHorizontal };

class TJPSplitter : public QFrame {
    Q_OBJECT
public:
    explicit TJPSplitter(QWidget* parent = nullptr);

    TOrientation Orientation() const { return orientation_; }
    void SetOrientation(TOrientation o);
    QWidget* LeftTopControl() const { return leftTop_; }
    QWidget* RightBottomControl() const { return rightBottom_; }
    void SetLeftTopControl(QWidget* w);
    void SetRightBottomControl(QWidget* w);
    int LeftTopMargin = 20;
    int RightBottomMargin = 20;
    std::function<void()> OnBeginSplit, OnEndSplit;

    // After the form is built: aligns itself behind its first control.
    void Loaded();

    // The free area of the last drag in the parent's coordinates, and the clamped position.
    QRect FreeArea() const { return free_; }
    int Clamp(int p) const;
    bool Splitting() const { return splitting_; }
    // Where the drag bar is drawn now (in the parent's coordinates along the axis).
    int BarPos() const { return barPos_; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void computeFreeArea();
    int positionFor(const QPoint& globalPos) const;
    void drawBar(int pos);
    void controlDestroyed(QObject* o);

    TOrientation orientation_ = TOrientation::soVertical;
    QPointer<QWidget> leftTop_, rightBottom_;
    QRect free_;
    QPoint downGlobal_;
    int downPos_ = 0;
    int barPos_ = 0;
    bool splitting_ = false;
    QWidget* bar_ = nullptr;
};

} // namespace vantor1
