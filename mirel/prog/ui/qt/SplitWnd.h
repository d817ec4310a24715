#pragma once
// A panel that divides its client area into a row or column of panes separated by
// bars of a fixed thickness; dragging a bar resizes its two neighbours. Panes may hold
// further splitter windows, which is how nested view layouts are built.
#include <QFrame>
#include <QScrollArea>
#include <functional>
#include <vector>

namespace mirel {

enum TOrientation { swHorizontal = 0, swVertical = 1 };
enum TBarStyle { sbCheckered = 0, sbSolid = 1 };

class TSplitterWnd;

class TPane : public QScrollArea {
    Q_OBJECT
public:
    explicit TPane(QWidget* parent = nullptr);
    ~TPane() override;

    bool EraseBkgnd = false;
    int MinPaneSize() const { return minPaneSize_; }
    void SetMinPaneSize(int v) { minPaneSize_ = static_cast<quint16>(v); }
    // The minimum that applies: MinPaneSize, or twice the scroll-bar extent when it is 0.
    int EffectiveMinSize() const;
    int PaneIndex() const { return paneIndex_; }
    void SetPaneIndex(int index);
    int PaneSize() const { return paneSize_; }
    void SetPaneSize(int value);
    TSplitterWnd* SplitterWnd() const { return splitter_; }
    void SetSplitterWnd(TSplitterWnd* wnd);

private:
    friend class TSplitterWnd;
    quint16 minPaneSize_ = 0;
    int paneIndex_ = -1;
    quint16 paneSize_ = 0;
    TSplitterWnd* splitter_ = nullptr;
};

class TSplitterWnd : public QFrame {
    Q_OBJECT
public:
    explicit TSplitterWnd(QWidget* parent = nullptr);
    ~TSplitterWnd() override;

    using TDrawDragRectEvent = std::function<void(TSplitterWnd* sender, QRect& drawRect, bool& ownerDraw)>;

    TPane* NewPane(const QString& name = QString());
    int PaneCount() const { return static_cast<int>(panes_.size()); }
    TPane* Panes(int index) const { return panes_.at(index); }
    void DistributeEvenly();

    bool Active() const { return active_; }
    void SetActive(bool value);
    TBarStyle BarStyle = sbCheckered;
    Qt::CursorShape CursorHorz() const { return cursorHorz_; }
    void SetCursorHorz(Qt::CursorShape c);
    Qt::CursorShape CursorVert() const { return cursorVert_; }
    void SetCursorVert(Qt::CursorShape c);
    bool EraseBkgnd = false;
    TDrawDragRectEvent OnDrawDragRect, OnEraseDragRect;
    TOrientation Orientation() const { return orientation_; }
    void SetOrientation(TOrientation o);
    bool ProportionalResize = true;
    int Thickness() const { return thickness_; }
    void SetThickness(int value);

    void InsertPane(TPane* pane);
    void RemovePane(TPane* pane);
    void MovePane(TPane* pane, int newIndex);
    void RescalePanes(bool includeLast);
    void FitLastPane();
    void ArrangePanes();

    int Extent() const { return orientation_ == swHorizontal ? height() : width(); }
    // Split position after pane k: the sum of the sizes of panes 0..k (0 for k = -1).
    int SplitPos(int k) const;
    QRect BarRect(int p) const;
    int DragBarIndex() const { return dragBar_; }
    // The rectangle of the drag feedback on the screen, empty when none is shown.
    QRect FeedbackRect() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    int along(const QPoint& p) const { return orientation_ == swHorizontal ? p.y() : p.x(); }
    QPoint ClampDragPoint(QPoint p) const;
    void DrawDragRect(const QRect& r, bool draw);
    void feedback(const QPoint& p, bool draw);
    void renumber();
    void sizeChanged();

    int dragBar_ = -1;
    bool active_ = false;
    Qt::CursorShape cursorHorz_ = Qt::SplitVCursor;
    Qt::CursorShape cursorVert_ = Qt::SplitHCursor;
    TOrientation orientation_ = swVertical;
    std::vector<TPane*> panes_;
    int thickness_ = 3;
    QPoint lastDrag_;
    QWidget* overlay_ = nullptr;
};

} // namespace mirel
