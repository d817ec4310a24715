/*
 * Lays panes out in a row or column inside a frame, keeping their 16-bit sizes summed to the
 * frame's extent along the split axis (the height when horizontal, the width when vertical). Every
 * change follows the same path: sizes are rescaled or adjusted, FitLastPane gives the last pane
 * whatever remains, and ArrangePanes turns the sizes into geometries with bars between the panes.
 * A left-button press on a bar starts a drag, and mouse moves show a feedback layer clamped to the
 * neighbours' minimum sizes. The release resizes the pane before the bar through
 * TPane::SetPaneSize.
 */
#include "mirel/prog/ui/qt/SplitWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>
#include <cmath>

#include "mirel/prog/ui/core/FloatFmt.h"

namespace mirel {

namespace {
// These split a bar's thickness around a split position: halfBefore is taken from the pane before
// and halfAfter from the pane after; with thickness 4 both are 2.
int halfBefore(int t) { return t / 2; }
int halfAfter(int t) { return static_cast<int>(RoundHalfEven(t / 2.0L)); }
// Clamps to 0..65535 before narrowing, so negative or oversized results saturate instead of
// wrapping.
quint16 toSize(long double v) { return static_cast<quint16>(std::clamp<long double>(v, 0, 65535)); }

// The transient drag feedback: a checkered or solid layer over the bar's place.
class DragFeedback : public QWidget {
public:
    DragFeedback(QWidget* parent, TBarStyle style) : QWidget(parent), style_(style)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    TBarStyle style_;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (style_ == sbSolid) {
            p.fillRect(rect(), palette().color(QPalette::WindowText));
        } else {
            p.fillRect(rect(), QBrush(palette().color(QPalette::WindowText), Qt::Dense4Pattern));
        }
    }
};
} // namespace

// ---- TPane

TPane::TPane(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
}

TPane::~TPane()
{
    if (splitter_)
        splitter_->RemovePane(this);
}

int TPane::EffectiveMinSize() const
{
    // A nonzero MinPaneSize wins; zero means room for two scroll bars.
    if (minPaneSize_ != 0)
        return minPaneSize_;
    return 2 * style()->pixelMetric(QStyle::PM_ScrollBarExtent);
}

void TPane::SetPaneIndex(int index)
{
    if (splitter_)
        splitter_->MovePane(this, index);
}

void TPane::SetSplitterWnd(TSplitterWnd* wnd)
{
    // Assigning the same window again does nothing, so a pane is never inserted twice.
    if (wnd == splitter_)
        return;
    if (splitter_)
        splitter_->RemovePane(this);
    // setParent hides a widget in Qt, hence the show once the pane is inserted.
    setParent(wnd);
    if (wnd) {
        wnd->InsertPane(this);
        show();
    }
}

void TPane::SetPaneSize(int value)
{
    TSplitterWnd* w = splitter_;
    if (!w) {
        paneSize_ = static_cast<quint16>(value);
        return;
    }
    const int count = w->PaneCount();
    // A single pane always fills the extent, whatever value is asked.
    if (count == 1) {
        paneSize_ = toSize(w->Extent());
    } else if (paneIndex_ < count - 1) {
        TPane* next = w->Panes(paneIndex_ + 1);
        int old = paneSize_;
        // room is how far the next pane can shrink: its size less one bar and its minimum.
        // Example: this pane 100, next 200, thickness 3 and next minimum 20 give room 177 and
        // total 300; asking for 350 caps at 277 and leaves the next pane 23, so the pair still
        // sums to 300.
        int room = next->paneSize_ - w->Thickness() - next->EffectiveMinSize();
        int total = old + next->paneSize_;
        int v = value;
        if (v > old + room)
            v = old + room;
        else if (v < EffectiveMinSize())
            v = EffectiveMinSize();
        v = std::clamp(v, 0, total);
        paneSize_ = toSize(v);
        next->paneSize_ = toSize(total - v);
    }
    // For the last of several panes nothing is changed above; the fit and arrange still run.
    w->FitLastPane();
    w->ArrangePanes();
}

// ---- TSplitterWnd

TSplitterWnd::TSplitterWnd(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    resize(400, 200);
    setCursor(cursorVert_);
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

TSplitterWnd::~TSplitterWnd()
{
    // The panes die with their parent; they must not call back into a half-destroyed list.
    for (TPane* p : panes_) {
        p->splitter_ = nullptr;
        p->paneIndex_ = -1;
    }
    panes_.clear();
}

TPane* TSplitterWnd::NewPane(const QString& name)
{
    auto* pane = new TPane(this);
    try {
        if (!name.isEmpty())
            pane->setObjectName(name);
        pane->SetSplitterWnd(this);
        // The new pane is last, so RescalePanes(false) scales only the existing panes into the
        // extent left after its 50 or 75, and FitLastPane then trims the new pane to the exact
        // remainder.
        pane->paneSize_ = orientation_ == swHorizontal ? 50 : 75;
        RescalePanes(false);
    } catch (...) {
        delete pane;
        throw;
    }
    return pane;
}

void TSplitterWnd::renumber()
{
    // After any insert, remove or move, paneIndex_ equals the pane's position in panes_.
    for (std::size_t i = 0; i < panes_.size(); ++i)
        panes_[i]->paneIndex_ = static_cast<int>(i);
}

void TSplitterWnd::InsertPane(TPane* pane)
{
    // The pane count is a byte: at most 255 panes.
    if (panes_.size() >= 255)
        throw std::length_error("A splitter window holds at most 255 panes");
    panes_.push_back(pane);
    pane->splitter_ = this;
    renumber();
    // Before activation the sizes are left as set; SetActive(true) later runs the full resize.
    if (active_)
        RescalePanes(false);
}

void TSplitterWnd::RemovePane(TPane* pane)
{
    auto it = std::find(panes_.begin(), panes_.end(), pane);
    if (it == panes_.end())
        return;
    pane->splitter_ = nullptr;
    pane->paneIndex_ = -1;
    panes_.erase(it);
    renumber();
    // With ProportionalResize the remaining panes share the freed room in proportion to their
    // sizes; otherwise all of it goes to the last pane.
    if (ProportionalResize)
        RescalePanes(true);
    else
        FitLastPane();
    ArrangePanes();
}

void TSplitterWnd::MovePane(TPane* pane, int newIndex)
{
    auto it = std::find(panes_.begin(), panes_.end(), pane);
    if (it == panes_.end() || panes_.empty())
        return;
    newIndex = std::clamp(newIndex, 0, PaneCount() - 1);
    panes_.erase(it);
    panes_.insert(panes_.begin() + newIndex, pane);
    renumber();
    ArrangePanes();
}

void TSplitterWnd::RescalePanes(bool includeLast)
{
    long double e = Extent();
    int n = PaneCount();
    // Leaving the last pane out keeps its size and scales the others into what remains; an extent
    // smaller than that size leaves them 0.
    if (!includeLast && n > 0) {
        --n;
        e = std::max<long double>(0, e - panes_.back()->paneSize_);
    }
    if (n >= 1) {
        long double s = 0;
        for (int i = 0; i < n; ++i)
            s += panes_[i]->paneSize_;
        for (int i = 0; i < n; ++i) {
            // Panes that add up to nothing share the room evenly instead of dividing by 0.
            long double v = s > 0 ? panes_[i]->paneSize_ * (e / s) : e / n;
            panes_[i]->paneSize_ = toSize(RoundHalfEven(v));
        }
    }
    FitLastPane();
    ArrangePanes();
}

void TSplitterWnd::FitLastPane()
{
    if (panes_.empty())
        return;
    int sum = 0;
    for (TPane* p : panes_)
        sum += p->paneSize_;
    const int e = Extent();
    // Example: extent 301 with sizes summing to 300 makes the last pane 1 larger.
    if (sum != e) {
        // The last pane takes the difference; it cannot go below nothing.
        int v = panes_.back()->paneSize_ + (e - sum);
        panes_.back()->paneSize_ = toSize(std::max(v, 0));
    }
}

void TSplitterWnd::ArrangePanes()
{
    const int n = PaneCount();
    if (n == 0)
        return;
    if (n == 1) {
        panes_[0]->setGeometry(0, 0, width(), height());
        return;
    }
    int start = 0, length = 0;
    // Each pane covers its size minus the bar space on its sides, and the first and last lose only
    // half a bar. Example: sizes 100, 100, 100 with thickness 4 put pane 0 at 0 with length 98,
    // pane 1 at 102 with length 96 and pane 2 at 202 with length 98, ending at 300 with bars at
    // 98..101 and 198..201.
    for (int i = 0; i < n; ++i) {
        const int size = panes_[i]->paneSize_;
        if (i == 0) {
            start = 0;
            length = size - halfBefore(thickness_);
        } else {
            start = start + length + thickness_;
            length = i == n - 1 ? size - halfAfter(thickness_) : size - thickness_;
        }
        length = std::max(length, 0);
        if (orientation_ == swHorizontal)
            panes_[i]->setGeometry(0, start, width(), length);
        else
            panes_[i]->setGeometry(start, 0, length, height());
    }
}

void TSplitterWnd::DistributeEvenly()
{
    if (panes_.empty())
        return;
    // Example: extent 301 over 3 panes gives 100 each, and FitLastPane then makes the last pane
    // 101.
    const quint16 each = toSize(RoundHalfEven(static_cast<long double>(Extent()) / PaneCount()));
    for (TPane* p : panes_)
        p->paneSize_ = each;
    FitLastPane();
    ArrangePanes();
}

void TSplitterWnd::SetActive(bool value)
{
    active_ = value;
    if (value)
        sizeChanged();
}

void TSplitterWnd::sizeChanged()
{
    if (ProportionalResize)
        RescalePanes(true);
    else
        FitLastPane();
    ArrangePanes();
}

void TSplitterWnd::SetCursorHorz(Qt::CursorShape c)
{
    cursorHorz_ = c;
    if (orientation_ == swHorizontal)
        setCursor(c);
}

void TSplitterWnd::SetCursorVert(Qt::CursorShape c)
{
    cursorVert_ = c;
    if (orientation_ == swVertical)
        setCursor(c);
}

void TSplitterWnd::SetOrientation(TOrientation o)
{
    setCursor(o == swHorizontal ? cursorHorz_ : cursorVert_);
    if (o == orientation_)
        return;
    orientation_ = o;
    if (panes_.empty())
        return;
    const long double w = width(), h = height();
    for (TPane* p : panes_) {
        // Each size keeps its share of the axis: switching to horizontal maps a share of the width
        // onto the height, so 200 of width 400 becomes 100 of height 200. An old extent of zero
        // gives 0.
        long double v = o == swHorizontal ? (w > 0 ? p->paneSize_ / w * h : 0) : (h > 0 ? p->paneSize_ / h * w : 0);
        p->paneSize_ = toSize(RoundHalfEven(v));
    }
    FitLastPane();
    ArrangePanes();
}

void TSplitterWnd::SetThickness(int value)
{
    thickness_ = std::clamp(value, 1, 255);
    ArrangePanes();
}

int TSplitterWnd::SplitPos(int k) const
{
    int p = 0;
    // Example: sizes 100, 150 and 50 give SplitPos(0) 100 and SplitPos(1) 250, and SplitPos(-1) is
    // 0 because the loop never runs.
    for (int i = 0; i <= k && i < PaneCount(); ++i)
        p += panes_[i]->paneSize_;
    return p;
}

QRect TSplitterWnd::BarRect(int p) const
{
    const int a = p - halfBefore(thickness_);
    // Example: p 100 with thickness 4 covers 98 through 102.
    const int b = p + halfAfter(thickness_) + 1; // exclusive
    if (orientation_ == swHorizontal)
        return QRect(0, a, width(), b - a);
    return QRect(a, 0, b - a, height());
}

void TSplitterWnd::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    sizeChanged();
}

void TSplitterWnd::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    // The first show activates the window, which sizes the panes to the frame.
    if (!active_)
        SetActive(true);
}

QPoint TSplitterWnd::ClampDragPoint(QPoint p) const
{
    const int k = dragBar_;
    int c = along(p);
    // The bar between panes k and k+1 may move from the start of pane k plus its minimum up to the
    // end of pane k+1 less its minimum. Example: sizes 100, 100, 100 with minima 20 let bar 0
    // range over 20..180.
    const int lower = SplitPos(k - 1) + panes_[k]->EffectiveMinSize();
    if (c < lower)
        c = lower;
    const int upper = SplitPos(k + 1) - panes_[k + 1]->EffectiveMinSize();
    if (c > upper)
        c = upper;
    if (orientation_ == swHorizontal)
        p.setY(c);
    else
        p.setX(c);
    return p;
}

void TSplitterWnd::DrawDragRect(const QRect& r, bool draw)
{
    // A transient layer above the panes stands for the inverted rectangle; erasing removes it.
    if (!draw) {
        if (overlay_)
            overlay_->hide();
        return;
    }
    if (!overlay_)
        overlay_ = new DragFeedback(this, BarStyle);
    // The style is copied on every draw, so a changed BarStyle shows on the next drag.
    static_cast<DragFeedback*>(overlay_)->style_ = BarStyle;
    overlay_->setGeometry(r);
    overlay_->raise();
    overlay_->show();
}

QRect TSplitterWnd::FeedbackRect() const
{
    return overlay_ && overlay_->isVisible() ? overlay_->geometry() : QRect();
}

void TSplitterWnd::feedback(const QPoint& p, bool draw)
{
    QRect r = BarRect(along(p));
    bool ownerDraw = true;
    // A handler may change the rectangle, or set ownerDraw to false to skip the built-in layer.
    const TDrawDragRectEvent& handler = draw ? OnDrawDragRect : OnEraseDragRect;
    if (handler)
        handler(this, r, ownerDraw);
    if (ownerDraw)
        DrawDragRect(r, draw);
}

void TSplitterWnd::mousePressEvent(QMouseEvent* e)
{
    QFrame::mousePressEvent(e);
    if (e->button() != Qt::LeftButton)
        return;
    dragBar_ = -1;
    const QPoint pt = e->position().toPoint();
    // Every bar between neighbours is tested; where rectangles overlap, the highest index wins
    // because later hits overwrite earlier ones.
    for (int k = 0; k + 1 < PaneCount(); ++k)
        if (BarRect(SplitPos(k)).contains(pt))
            dragBar_ = k;
    if (dragBar_ != -1) {
        lastDrag_ = pt;
        feedback(lastDrag_, true);
    }
}

void TSplitterWnd::mouseMoveEvent(QMouseEvent* e)
{
    QFrame::mouseMoveEvent(e);
    if (dragBar_ == -1)
        return;
    const QPoint pt = ClampDragPoint(e->position().toPoint());
    // Feedback is redrawn only when the clamped point moves the bar rectangle, and the old place
    // is erased before the new one is drawn.
    if (BarRect(along(pt)) != BarRect(along(lastDrag_))) {
        feedback(lastDrag_, false);
        feedback(pt, true);
    }
    lastDrag_ = pt;
}

void TSplitterWnd::mouseReleaseEvent(QMouseEvent* e)
{
    if (dragBar_ != -1) {
        const int k = dragBar_;
        feedback(lastDrag_, false);
        dragBar_ = -1;
        TPane* pane = panes_[k];
        // The bar moves by its distance from the old split position, and SetPaneSize takes that
        // difference from the next pane. Example: a split at 100 released at 130 makes pane k 30
        // larger and pane k+1 30 smaller.
        pane->SetPaneSize(pane->paneSize_ + (along(lastDrag_) - SplitPos(k)));
    }
    QFrame::mouseReleaseEvent(e);
}

void TSplitterWnd::paintEvent(QPaintEvent* e)
{
    // The bars show the window's background; the panes paint themselves.
    QPainter p(this);
    p.fillRect(e->rect(), palette().color(QPalette::Window));
}

} // namespace mirel
