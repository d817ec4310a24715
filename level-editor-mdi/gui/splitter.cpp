#include "level-editor-mdi/gui/splitter.h"

#include <QMouseEvent>

namespace vantor1 {

namespace {
const char* const alignProperty = "vantor1Align";
}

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
    QWidget* client = nullptr;
    for (QLayoutItem* item : items_) {
        QWidget* w = item->widget();
        if (!w || w->isHidden())
            continue;
        switch (AlignOf(w)) {
        case TAlign::alTop:
            w->setGeometry(rest.left(), rest.top(), rest.width(), w->height());
            rest.setTop(rest.top() + w->height());
            break;
        case TAlign::alBottom:
            w->setGeometry(rest.left(), rest.bottom() + 1 - w->height(), rest.width(), w->height());
            rest.setBottom(rest.bottom() - w->height());
            break;
        case TAlign::alLeft:
            w->setGeometry(rest.left(), rest.top(), w->width(), rest.height());
            rest.setLeft(rest.left() + w->width());
            break;
        case TAlign::alRight:
            w->setGeometry(rest.right() + 1 - w->width(), rest.top(), w->width(), rest.height());
            rest.setRight(rest.right() - w->width());
            break;
        case TAlign::alClient:
            client = w;
            break;
        case TAlign::alNone:
            break;
        }
    }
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
    setCursor(o == TOrientation::soHorizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
}

void TJPSplitter::SetLeftTopControl(QWidget* w)
{
    if (w == this || (w && (w == leftTop_ || w == rightBottom_)))
        return;
    if (leftTop_) {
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
    SetAlign(this, orientation_ == TOrientation::soVertical ? TAlign::alLeft : TAlign::alTop);
}

void TJPSplitter::computeFreeArea()
{
    QWidget* parent = parentWidget();
    if (!parent) {
        free_ = QRect();
        return;
    }
    int left = 0, top = 0, right = parent->width() - 1, bottom = parent->height() - 1;
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w == this || w == leftTop_ || w == rightBottom_ || w == bar_ || !w->isVisible())
            continue;
        const QRect g = w->geometry();
        switch (AlignOf(w)) {
        case TAlign::alTop:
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
    if (splitting_)
        drawBar(positionFor(e->globalPosition().toPoint()));
}

void TJPSplitter::mouseReleaseEvent(QMouseEvent* e)
{
    if (!splitting_)
        return;
    if (bar_)
        bar_->hide();
    const int p = positionFor(e->globalPosition().toPoint());
    if (leftTop_) {
        if (orientation_ == TOrientation::soHorizontal)
            leftTop_->resize(leftTop_->width(), p - leftTop_->y());
        else
            leftTop_->resize(p - leftTop_->x(), leftTop_->height());
    }
    if (OnEndSplit)
        OnEndSplit();
    splitting_ = false;
    if (parentWidget() && parentWidget()->layout()) {
        parentWidget()->layout()->invalidate();
        parentWidget()->layout()->activate();
    }
}

} // namespace vantor1
