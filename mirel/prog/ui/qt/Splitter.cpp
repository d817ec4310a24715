/*
 * Bars sit between two neighbouring widgets of a parent. Dragging a bar moves a patterned line,
 * kept inside the parent, to preview its new place; releasing resizes the neighbours by the offset
 * and reports it. toggle is the one step that press, move and release all use: it flips the line's
 * visibility at the stored offset, then accepts or rejects a new offset. The client-aligned flag
 * is a dynamic property on a neighbour that makes the bar leave that neighbour to the layout.
 */
#include "mirel/prog/ui/qt/Splitter.h"

#include <QMouseEvent>
#include <QPainter>

namespace mirel {

// A null widget, or one never flagged, counts as not client aligned.
bool IsClientAligned(const QWidget* w) { return w && w->property("mirelAlignClient").toBool(); }
void SetClientAligned(QWidget* w, bool on) { w->setProperty("mirelAlignClient", on); }

namespace {
class SplitLine : public QWidget {
public:
    SplitLine(QWidget* parent, QColor c) : QWidget(parent), color_(c)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QColor color_;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Patterned in a darker SplitColor, or in dark gray when the color is invalid.
        p.fillRect(rect(), QBrush(color_.isValid() ? color_.darker(160) : QColor(Qt::darkGray), Qt::Dense4Pattern));
    }
};
} // namespace

TSplit::TSplit(QWidget* parent, bool horizontal) : QFrame(parent), horizontal_(horizontal)
{
    SplitColor = palette().color(QPalette::Button);
    setFrameShape(QFrame::NoFrame);
    if (horizontal) {
        setFixedWidth(5);
        setCursor(Qt::SplitHCursor);
    } else {
        setFixedHeight(5);
        setCursor(Qt::SplitVCursor);
    }
}

TSplit::~TSplit() = default;

QWidget* TSplit::DragLine() const { return line_ && line_->isVisible() ? line_ : nullptr; }

// Shows the line at the stored offset when absent and removes it when present, then
// accepts `pos` as the new offset when the bar stays inside its parent's client area.
void TSplit::toggle(int& pos)
{
    // kBegin marks the press: the offset restarts at 0, so the line first appears on the bar
    // itself.
    if (pos == kBegin) {
        dragOffset_ = 0;
        pos = 0;
    }
    QWidget* parent = parentWidget();
    if (!parent)
        return;
    if (!line_)
        line_ = new SplitLine(parent, SplitColor);
    static_cast<SplitLine*>(line_)->color_ = SplitColor;
    if (lineShown_) {
        line_->hide();
        lineShown_ = false;
    } else {
        QRect r = geometry().translated(horizontal_ ? dragOffset_ : 0, horizontal_ ? 0 : dragOffset_);
        line_->setGeometry(r);
        line_->raise();
        line_->show();
        lineShown_ = true;
    }
    const QRect moved = geometry().translated(horizontal_ ? pos : 0, horizontal_ ? 0 : pos);
    // The moved bar must stay strictly inside the parent. Example: a left/right bar at x 200, 5
    // wide, in a 600-wide parent: pos 30 moves it to 230..234 and is accepted, while pos -250 puts
    // its left edge at -50, so pos falls back to the last accepted offset.
    const bool inside = horizontal_ ? moved.left() > 0 && moved.right() + 1 < parent->width()
                                    : moved.top() > 0 && moved.bottom() + 1 < parent->height();
    if (inside)
        dragOffset_ = pos;
    else
        pos = dragOffset_;
}

void TSplit::mousePressEvent(QMouseEvent* e)
{
    QFrame::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) {
        dragging_ = true;
        int pos = kBegin;
        toggle(pos);
    }
}

void TSplit::mouseMoveEvent(QMouseEvent* e)
{
    QFrame::mouseMoveEvent(e);
    if ((e->buttons() & Qt::LeftButton) && dragging_) {
        const QPoint p = e->position().toPoint();
        // Positions are in the bar's own coordinates, so they are offsets from its current place.
        // The first toggle hides the line and takes the new offset; the second, with the same
        // value, shows the line at that offset.
        int pos = horizontal_ ? p.x() : p.y();
        toggle(pos);
        int pos2 = pos;
        toggle(pos2);
    }
}

void TSplit::mouseReleaseEvent(QMouseEvent* e)
{
    QFrame::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        const QPoint p = e->position().toPoint();
        int pos = horizontal_ ? p.x() : p.y();
        toggle(pos);
        if (lineShown_) { // a release without a move leaves the line up: take it away
            line_->hide();
            lineShown_ = false;
        }
        resizeNeighbours(pos);
        if (OnSplitChanged)
            OnSplitChanged(this, pos);
    }
}

void TSplit::resizeNeighbours(int pos)
{
    auto grow = [this](QWidget* w, int by) {
        if (!w || IsClientAligned(w))
            return;
        if (horizontal_) {
            w->setMinimumWidth(0);
            w->setFixedWidth(std::max(0, w->width() + by));
        } else {
            w->setMinimumHeight(0);
            w->setFixedHeight(std::max(0, w->height() + by));
        }
    };
    // The first neighbour grows by the offset and the second shrinks by it; client-aligned
    // neighbours are skipped and sizes stop at 0.
    grow(first_, pos);
    grow(second_, -pos);
}

THorzSplit::THorzSplit(QWidget* parent) : TSplit(parent, true) {}
TVertSplit::TVertSplit(QWidget* parent) : TSplit(parent, false) {}

} // namespace mirel
