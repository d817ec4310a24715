/*
 * Lays out child widgets against their parent's edges and lets a splitter bar resize the control
 * before it. Each widget's alignment is stored as a dynamic property; TAlignLayout::setGeometry
 * reads it and, in insertion order, cuts a strip for each shown edge-aligned widget from the
 * remaining rectangle. The client-aligned widget then gets what is left. Two more properties
 * remember the size each widget asked for and was given, so a widget squeezed by a small parent
 * grows back. A TJPSplitter drag runs press, move and release: press measures the free area, move
 * draws a clamped overlay bar, and release resizes the left/top control and relayouts.
 */
#include "level-editor-mdi/gui/splitter.h"

#include <QMouseEvent>

#include <algorithm>

namespace vantor1 {

namespace {
// The property holds TAlign as an int; a widget without it counts as alNone.
const char* const alignProperty = "vantor1Align";
// The size along the layout's axis a control asks for, and the one it was given last.
const char* const wantedProperty = "vantor1AlignWanted";
const char* const givenProperty = "vantor1AlignGiven";
}

// The invalidate makes the next layout pass use the new alignment.
void SetAlign(QWidget* w, TAlign align)
{
    if (!w)
        return;
    w->setProperty(alignProperty, int(align));
    if (w->parentWidget() && w->parentWidget()->layout())
        w->parentWidget()->layout()->invalidate();
}

TAlign AlignOf(const QWidget* w)
{
    const QVariant v = w ? w->property(alignProperty) : QVariant();
    return v.isValid() ? TAlign(v.toInt()) : TAlign::alNone;
}

// The layout owns its items and deletes them. Widget items do not delete their widgets, which stay
// with their parent.
TAlignLayout::~TAlignLayout()
{
    for (QLayoutItem* item : items_)
        delete item;
}

QLayoutItem* TAlignLayout::takeAt(int i)
{
    if (i < 0 || i >= count())
        return nullptr;
    QLayoutItem* item = items_[i];
    items_.erase(items_.begin() + i);
    return item;
}

void TAlignLayout::setGeometry(const QRect& r)
{
    QLayout::setGeometry(r);
    QRect rest = r;
    // If several shown widgets are client-aligned, the last one in item order gets the rest.
    QWidget* client = nullptr;
    // Only widget items that are not hidden take part; spacers and nested layouts are skipped.
    auto shown = [](QLayoutItem* item) { return item->widget() && !item->widget()->isHidden(); };
    // An edge control as large as a splitter drag made it gives way when the parent shrinks:
    // the splitters after it along the same axis keep their size and the client its room, so
    // neither the splitter nor the other side is pushed out of reach.
    auto fitting = [&](std::size_t at, int size, int room, bool vertical) {
        int later = kClientRoom;
        for (std::size_t i = at + 1; i < items_.size(); ++i) {
            auto* splitter = shown(items_[i]) ? qobject_cast<TJPSplitter*>(items_[i]->widget()) : nullptr;
            if (!splitter)
                continue;
            const TAlign a = AlignOf(splitter);
            if (vertical && (a == TAlign::alTop || a == TAlign::alBottom))
                later += splitter->height();
            else if (!vertical && (a == TAlign::alLeft || a == TAlign::alRight))
                later += splitter->width();
        }
        // Only splitters later in item order on the same axis are reserved. For example, a request
        // of 300 with room 250 and one later 4 px splitter reserves 24 and yields 226. Room below
        // the reserve yields 0.
        return std::max(0, std::min(size, room - later));
    };
    // The size a control asks for is what it was given last, unless the program or a splitter
    // has set another since: a control that gave way takes its size back as the parent grows.
    auto wanted = [](QWidget* w, int now) {
        const QVariant given = w->property(givenProperty);
        const QVariant asked = w->property(wantedProperty);
        // For example, a widget asked 300 and was given 226. If its height is still 226, it asks
        // 300 again, so a growing parent restores it. If it was resized to 150 meanwhile, 150
        // becomes the new request.
        return given.isValid() && asked.isValid() && given.toInt() == now ? asked.toInt() : now;
    };
    auto remember = [](QWidget* w, int asked, int given) {
        w->setProperty(wantedProperty, asked);
        w->setProperty(givenProperty, given);
    };
    // Order matters: earlier items take their strips first, and later ones get only what remains.
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (!shown(items_[i]))
            continue;
        QWidget* w = items_[i]->widget();
        switch (AlignOf(w)) {
        case TAlign::alTop: {
            const int asked = wanted(w, w->height());
            const int h = fitting(i, asked, rest.height(), true);
            remember(w, asked, h);
            w->setGeometry(rest.left(), rest.top(), rest.width(), h);
            rest.setTop(rest.top() + h);
            break;
        }
        case TAlign::alBottom: {
            const int asked = wanted(w, w->height());
            const int h = fitting(i, asked, rest.height(), true);
            remember(w, asked, h);
            // QRect::bottom() is inclusive (top + height - 1), hence the +1 when placing the strip
            // flush with the edge.
            w->setGeometry(rest.left(), rest.bottom() + 1 - h, rest.width(), h);
            rest.setBottom(rest.bottom() - h);
            break;
        }
        case TAlign::alLeft: {
            const int asked = wanted(w, w->width());
            const int wd = fitting(i, asked, rest.width(), false);
            remember(w, asked, wd);
            w->setGeometry(rest.left(), rest.top(), wd, rest.height());
            rest.setLeft(rest.left() + wd);
            break;
        }
        case TAlign::alRight: {
            const int asked = wanted(w, w->width());
            const int wd = fitting(i, asked, rest.width(), false);
            remember(w, asked, wd);
            w->setGeometry(rest.right() + 1 - wd, rest.top(), wd, rest.height());
            rest.setRight(rest.right() - wd);
            break;
        }
        case TAlign::alClient:
            client = w;
            break;
        case TAlign::alNone:
            break;
        }
    }
    // The client is placed after all edges, so it gets whatever rest holds; this may be empty.
    if (client)
        client->setGeometry(rest);
}

TJPSplitter::TJPSplitter(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    resize(4, 4);
    SetOrientation(TOrientation::soVertical);
}

void TJPSplitter::SetOrientation(TOrientation o)
{
    orientation_ = o;
    // A horizontal splitter moves up and down, so it gets the vertical-split cursor.
    setCursor(o == TOrientation::soHorizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
}

void TJPSplitter::SetLeftTopControl(QWidget* w)
{
    // A control already bound on either side is refused, so moving it to the other side needs the
    // old side cleared first.
    if (w == this || (w && (w == leftTop_ || w == rightBottom_)))
        return;
    if (leftTop_) {
        // The replaced control loses its alignment and no longer reports its destruction here.
        SetAlign(leftTop_, TAlign::alNone);
        disconnect(leftTop_, nullptr, this, nullptr);
    }
    leftTop_ = w;
    if (w)
        connect(w, &QObject::destroyed, this, &TJPSplitter::controlDestroyed);
}

void TJPSplitter::SetRightBottomControl(QWidget* w)
{
    if (w == this || (w && (w == leftTop_ || w == rightBottom_)))
        return;
    if (rightBottom_) {
        SetAlign(rightBottom_, TAlign::alNone);
        disconnect(rightBottom_, nullptr, this, nullptr);
    }
    rightBottom_ = w;
    if (w)
        connect(w, &QObject::destroyed, this, &TJPSplitter::controlDestroyed);
}

void TJPSplitter::controlDestroyed(QObject* o)
{
    // QPointer has already forgotten the control; the survivor and the splitter lose alignment.
    QWidget* other = leftTop_ && leftTop_ != o ? leftTop_.data() : rightBottom_.data();
    if (other && other != o)
        SetAlign(other, TAlign::alNone);
    SetAlign(this, TAlign::alNone);
}

void TJPSplitter::Loaded()
{
    // Since the layout packs in item order, the splitter only sits right behind its first control
    // if it comes after that control.
    SetAlign(this, orientation_ == TOrientation::soVertical ? TAlign::alLeft : TAlign::alTop);
}

void TJPSplitter::computeFreeArea()
{
    QWidget* parent = parentWidget();
    if (!parent) {
        free_ = QRect();
        return;
    }
    // The area starts as the whole parent in inclusive coordinates and is narrowed by aligned
    // siblings.
    int left = 0, top = 0, right = parent->width() - 1, bottom = parent->height() - 1;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // The splitter, its two controls and the drag bar are skipped, so the area spans both
        // controls. Invisible siblings are skipped too.
        if (!w || w == this || w == leftTop_ || w == rightBottom_ || w == bar_ || !w->isVisible())
            continue;
        const QRect g = w->geometry();
        switch (AlignOf(w)) {
        case TAlign::alTop:
            // The deepest top-aligned sibling wins. A toolbar at y 0 with height 30 moves top to
            // 30.
            top = std::max(top, g.top() + g.height());
            break;
        case TAlign::alBottom:
            bottom = std::min(bottom, g.top() - 1);
            break;
        case TAlign::alLeft:
            left = std::max(left, g.left() + g.width());
            break;
        case TAlign::alRight:
            right = std::min(right, g.left() - 1);
            break;
        default:
            break;
        }
    }
    // Client-aligned and unaligned siblings do not narrow the area.
    free_ = QRect(QPoint(left, top), QPoint(right, bottom));
}

int TJPSplitter::Clamp(int p) const
{
    const bool horizontal = orientation_ == TOrientation::soHorizontal;
    const int minimum = (horizontal ? free_.top() : free_.left()) + LeftTopMargin;
    int end;
    if (rightBottom_)
        end = horizontal ? rightBottom_->y() + rightBottom_->height() : rightBottom_->x() + rightBottom_->width();
    else
        end = horizontal ? free_.bottom() + 1 : free_.right() + 1;
    // For example, a vertical splitter 4 px wide with free left 0 has a minimum of 20. With a
    // right control at x 200 and width 300, the maximum is 500 - 4 - 20 = 476.
    const int maximum = end - (horizontal ? height() : width()) - RightBottomMargin;
    if (p < minimum)
        return minimum;
    if (p > maximum)
        return maximum;
    return p;
}

int TJPSplitter::positionFor(const QPoint& globalPos) const
{
    const QPoint d = globalPos - downGlobal_;
    // The position is the splitter's place at press plus the mouse travel along its axis, measured
    // in global coordinates.
    return Clamp(downPos_ + (orientation_ == TOrientation::soHorizontal ? d.y() : d.x()));
}

void TJPSplitter::drawBar(int pos)
{
    // The screen cannot be drawn on with an inverting pen here: the bar is a dark strip laid
    // over the parent, shown during the drag and hidden at its end.
    barPos_ = pos;
    if (!parentWidget())
        return;
    if (!bar_) {
        // The bar is created once, lazily, as a sibling. It is transparent for mouse events so it
        // never takes the pointer from the splitter.
        bar_ = new QWidget(parentWidget());
        bar_->setAttribute(Qt::WA_TransparentForMouseEvents);
        bar_->setAutoFillBackground(true);
        QPalette pal = bar_->palette();
        pal.setColor(QPalette::Window, QColor(64, 64, 64));
        bar_->setPalette(pal);
    }
    if (orientation_ == TOrientation::soVertical)
        bar_->setGeometry(pos, y() + 2, width(), std::max(0, height() - 4));
    else
        bar_->setGeometry(x() + 2, pos, std::max(0, width() - 4), height());
    bar_->raise();
    bar_->show();
}

void TJPSplitter::mousePressEvent(QMouseEvent* e)
{
    // The callback runs before the free area is measured, so changes it makes to siblings count
    // for this drag.
    if (OnBeginSplit)
        OnBeginSplit();
    computeFreeArea();
    splitting_ = true;
    downGlobal_ = e->globalPosition().toPoint();
    downPos_ = orientation_ == TOrientation::soHorizontal ? y() : x();
    drawBar(downPos_);
}

void TJPSplitter::mouseMoveEvent(QMouseEvent* e)
{
    // Moves without a press that started a drag are ignored.
    if (splitting_)
        drawBar(positionFor(e->globalPosition().toPoint()));
}

void TJPSplitter::mouseReleaseEvent(QMouseEvent* e)
{
    if (!splitting_)
        return;
    if (bar_)
        bar_->hide();
    // The final position is taken from the release point, not from the last bar position.
    const int p = positionFor(e->globalPosition().toPoint());
    // The control's far edge moves to the splitter's new position. A control at x 0 with p 150
    // becomes 150 px wide.
    if (leftTop_) {
        if (orientation_ == TOrientation::soHorizontal)
            leftTop_->resize(leftTop_->width(), p - leftTop_->y());
        else
            leftTop_->resize(p - leftTop_->x(), leftTop_->height());
    }
    if (OnEndSplit)
        OnEndSplit();
    splitting_ = false;
    // The resized control's size now differs from its remembered given size, so the immediate
    // relayout takes it as its new request.
    if (parentWidget() && parentWidget()->layout()) {
        parentWidget()->layout()->invalidate();
        parentWidget()->layout()->activate();
    }
}

} // namespace vantor1
