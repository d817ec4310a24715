/*
 * A colour-swatch push button painted by hand. A left press takes focus, starts tracking and draws
 * the face sunken, and moving in or out of the widget toggles that look. A release inside calls
 * click, which runs the replaceable RunColorDialog hook; on a chosen colour it stores that colour
 * and the custom colours and reports OnColorChange, and in every case it then reports OnClick. Two
 * helpers size the RGB caption button that sits beside it.
 */
#include "mirel/prog/ui/model/colorbtn.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace mirel {

TColorButton::TColorButton(QWidget* parent) : QWidget(parent)
{
    resize(45, 25);
    setFocusPolicy(Qt::StrongFocus);
    // The default hook loads the stored names into the dialog's custom slots, up to its slot
    // count. Only on acceptance does it rewrite the list with every slot's name. A cancel answers
    // no colour and leaves the list as passed.
    RunColorDialog = [this](const QColor& start, QStringList& custom) -> std::optional<QColor> {
        for (int i = 0; i < custom.size() && i < QColorDialog::customCount(); ++i)
            QColorDialog::setCustomColor(i, QColor(custom[i]));
        QColorDialog dlg(start, this);
        if (dlg.exec() != QDialog::Accepted)
            return std::nullopt;
        custom.clear();
        for (int i = 0; i < QColorDialog::customCount(); ++i)
            custom << QColorDialog::customColor(i).name();
        return dlg.selectedColor();
    };
}

void TColorButton::SetColor(const QColor& c)
{
    color_ = c;
    update();
}

void TColorButton::SetMargin(int m)
{
    // A margin outside 0..2 is ignored and the previous one kept.
    if (m < 0 || m > 2)
        return;
    margin_ = m;
    update();
}

QRect TColorButton::SwatchRect() const
{
    // At the default 45×25 size with margin 1: w=30 and h=10, centred at (7,7). Growing it by the
    // margin gives (6,6) at 32×12, one pixel lower while pressed.
    const int w = width() - 15, h = height() - 15;
    QRect r((width() - w) / 2, (height() - h) / 2, w, h);
    r.adjust(-margin_, -margin_, margin_, margin_);
    if (pressed_)
        r.translate(0, 1);
    return r;
}

void TColorButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    // Shrunk by one so the right and bottom edges fall on the last pixel, not one past it.
    QRect r = rect().adjusted(0, 0, -1, -1);
    p.fillRect(r, pal.button());
    auto frame = [&](QRect f, QColor tl, QColor br) {
        p.setPen(tl);
        p.drawLine(f.topLeft(), f.topRight());
        p.drawLine(f.topLeft(), f.bottomLeft());
        p.setPen(br);
        p.drawLine(f.bottomLeft(), f.bottomRight());
        p.drawLine(f.topRight(), f.bottomRight());
    };
    QColor hl = pal.light().color(), frameC = pal.shadow().color(), face = pal.button().color(), sh = pal.dark().color();
    // Pressing swaps the colours of both bevels, outer light/shadow and inner face/dark, so the
    // button looks sunken.
    if (pressed_) {
        frame(r.adjusted(1, 1, -1, -1), frameC, hl);
        frame(r.adjusted(2, 2, -2, -2), sh, face);
    } else {
        frame(r.adjusted(1, 1, -1, -1), hl, frameC);
        frame(r.adjusted(2, 2, -2, -2), face, sh);
    }
    if (hasFocus()) {
        QRect f(3, 3, width() - 8, height() - 8);
        if (pressed_)
            f.translate(1, 1);
        p.setPen(QPen(pal.text().color(), 1, Qt::DotLine));
        p.drawRect(f);
    }
    const QRect s = SwatchRect();
    p.setPen(Qt::black);
    // A disabled button fills the swatch with the face colour, hiding its colour.
    p.setBrush(isEnabled() ? color_ : face);
    p.drawRect(s.adjusted(0, 0, -1, -1));
}

void TColorButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && isEnabled()) {
        setFocus();
        tracking_ = true;
        pressed_ = true;
        update();
    }
}

void TColorButton::mouseMoveEvent(QMouseEvent* e)
{
    if (!tracking_)
        return;
    // Repaints only when the pointer crosses the widget's edge, not on every move.
    const bool in = rect().contains(e->position().toPoint());
    if (in != pressed_) {
        pressed_ = in;
        update();
    }
}

void TColorButton::mouseReleaseEvent(QMouseEvent* e)
{
    // A release with no press on this button, or of another mouse button, does nothing.
    if (!tracking_ || e->button() != Qt::LeftButton)
        return;
    tracking_ = false;
    // Releasing outside the widget cancels the click.
    const bool inside = rect().contains(e->position().toPoint());
    pressed_ = false;
    update();
    if (inside)
        click();
}

void TColorButton::click()
{
    if (RunColorDialog) {
        // Works on a copy so that a cancelled dialog leaves the stored custom colours untouched.
        QStringList custom = custom_;
        if (auto c = RunColorDialog(color_, custom)) {
            color_ = *c;
            custom_ = custom;
            update();
            if (OnColorChange)
                OnColorChange(this);
        }
    }
    // OnClick fires even when the dialog was cancelled or there is no hook.
    if (OnClick)
        OnClick(this);
}

void TColorButton::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    // Covers enabled-state changes among others, since the swatch colour depends on isEnabled.
    update();
}

void TColorButton::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    update();
}

void TColorButton::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    update();
}

QString ColorCaption(int red, int green, int blue)
{
    return QString("R:%1 G:%2 B:%3").arg(red).arg(green).arg(blue);
}

void FitColorCaptionButton(QToolButton* button)
{
    const QString text = button->text();
    // Measures with the widest possible caption, then restores the real text before fixing the
    // width.
    button->setText(ColorCaption(255, 255, 255));
    const int needed = button->sizeHint().width();
    button->setText(text);
    button->setFixedWidth(std::max(120, needed));
}

} // namespace mirel
