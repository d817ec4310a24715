/*
 * A painted button that keeps its colour glyph in RGB32, picks a transparent key colour from a
 * glyph corner or from a set colour, and derives a four-tone gray copy from that key. Every setter
 * that changes the glyph or the key reruns updateGray. paintEvent draws the colour, gray or
 * embossed glyph depending on enabled state, hover and style, places glyph and caption by the
 * caption position, shifts them while pressed and draws a sunken or raised border. The mouse
 * handlers drive hot_, pressed_ and menuDropped_. A press on a button with a menu runs the menu
 * modally and then releases at the cursor, and a release inside the button fires OnClick and
 * clicked.
 */
#include "level-editor-mdi/gui/iebutton.h"

#include <QBitmap>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

namespace vantor1 {

// Returns the key colour: `specified` for tpSpecifyColor or a null glyph, otherwise a corner pixel
// without alpha, e.g. a 16x16 glyph with tpLowerRight reads pixel (15,15).
QRgb TIEButton::TransparentColor(const QImage& glyph, TTranPixPos pos, QRgb specified)
{
    if (pos == TTranPixPos::tpSpecifyColor || glyph.isNull())
        return specified;
    const int w = glyph.width() - 1, h = glyph.height() - 1;
    switch (pos) {
    case TTranPixPos::tpLowerLeft:
        return glyph.pixel(0, h) & 0xFFFFFF;
    case TTranPixPos::tpLowerRight:
        return glyph.pixel(w, h) & 0xFFFFFF;
    case TTranPixPos::tpTopLeft:
        return glyph.pixel(0, 0) & 0xFFFFFF;
    case TTranPixPos::tpTopRight:
        return glyph.pixel(w, 0) & 0xFFFFFF;
    default:
        return specified;
    }
}

QImage TIEButton::MakeGrayGlyph(const QImage& glyph, QRgb transparent)
{
    QImage gray = glyph.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x) {
            const QRgb p = gray.pixel(x, y);
            // Key-coloured pixels keep their value so the later mask still leaves them out.
            if ((p & 0xFFFFFF) == (transparent & 0xFFFFFF))
                continue;
            // The sum runs from 0 to 765 and selects one of four tones, e.g. grey 200 sums to 600
            // and becomes white, 100 (300) becomes highlight, 30 (90) becomes shadow and 15 (45)
            // becomes black.
            const int s = qRed(p) + qGreen(p) + qBlue(p);
            QColor c;
            if (s >= 554)
                c = Qt::white;
            else if (s >= 232)
                c = BtnHighlight();
            else if (s < 58)
                c = Qt::black;
            else
                c = BtnShadow();
            gray.setPixel(x, y, c.rgb());
        }
    return gray;
}

TIEButton::TIEButton(QWidget* parent) : QWidget(parent), color_(palette().color(QPalette::Button))
{
    resize(32, 32);
    setMouseTracking(true);
}

void TIEButton::updateGray()
{
    // The key is found first because the gray copy is built against it.
    transparentInUse_ = TransparentColor(glyph_, trPixPos_, trColor_);
    computedGray_ = glyph_.isNull() ? QImage() : MakeGrayGlyph(glyph_, transparentInUse_);
    update();
}

void TIEButton::SetGlyph(const QImage& glyph)
{
    // Stored as RGB32 so pixel comparisons with the key are not affected by alpha.
    glyph_ = glyph.convertToFormat(QImage::Format_RGB32);
    updateGray();
    fitToGlyph();
}

void TIEButton::SetGlyphGray(const QImage& glyph)
{
    glyphGray_ = glyph.isNull() ? QImage() : glyph.convertToFormat(QImage::Format_RGB32);
    update();
}

void TIEButton::SetGlyphTrPixPos(TTranPixPos p)
{
    trPixPos_ = p;
    updateGray();
}

void TIEButton::SetGlyphTrColor(QRgb c)
{
    // Only RGB is kept; the mask calls add 0xFF000000 back.
    trColor_ = c & 0xFFFFFF;
    updateGray();
}

void TIEButton::SetCaption(const QString& c)
{
    caption_ = c;
    update();
}

void TIEButton::SetCaptionPosition(TCaptionPosition p)
{
    captionPosition_ = p;
    update();
}

void TIEButton::SetBorderWidth(int w)
{
    // Widths outside 1..9 are ignored. A valid width resets the margin to w + 2, e.g. 3 gives a
    // margin of 5.
    if (w < 1 || w > 9)
        return;
    borderWidth_ = w;
    margin_ = w + 2;
    fitToGlyph();
    update();
}

void TIEButton::SetMargin(int m)
{
    // The margin has to exceed the border width by at least 2, e.g. with a border width of 2 the
    // smallest accepted margin is 4.
    if (m <= borderWidth_ + 1)
        return;
    margin_ = m;
    fitToGlyph();
    update();
}

void TIEButton::SetButtonOnly(bool on)
{
    // Returning early on the same value keeps saved_ from being overwritten by button-only values.
    if (on == buttonOnly_)
        return;
    if (on) {
        saved_ = {borderWidth_, margin_, height(), width(), captionPosition_};
        borderWidth_ = 1;
        margin_ = 3;
        captionPosition_ = TCaptionPosition::cpCaptionNone;
        buttonOnly_ = true;
        fitToGlyph();
    } else {
        buttonOnly_ = false;
        borderWidth_ = saved_.borderWidth;
        margin_ = saved_.margin;
        captionPosition_ = saved_.captionPosition;
        resize(saved_.width, saved_.height);
    }
    update();
}

void TIEButton::fitToGlyph()
{
    // Only in button-only mode does the size follow the glyph, e.g. a 24x24 glyph with margin 3
    // gives 30x30.
    if (buttonOnly_ && !glyph_.isNull())
        resize(glyph_.width() + 2 * margin_, glyph_.height() + 2 * margin_);
}

void TIEButton::SetMenuMargin(int m)
{
    menuMargin_ = m;
    update();
}

void TIEButton::SetStyle(int s)
{
    style_ = s;
    update();
}

void TIEButton::SetTransparent(bool t)
{
    transparent_ = t;
    update();
}

void TIEButton::SetColor(const QColor& c)
{
    color_ = c;
    update();
}

// Disabled always means embossed. Hover, or the bsUnfocusedColoured style, shows colour; otherwise
// the glyph is gray.
TIEButton::TShown TIEButton::ShownGlyph() const
{
    if (!isEnabled())
        return TShown::Embossed;
    if (hot_ || (style_ & bsUnfocusedColoured))
        return TShown::Colour;
    return TShown::Gray;
}

// The glyph sits across from the caption, e.g. with the caption on the left, W=64, gw=16 and M=5
// place it at x=43. While pressed it moves down and right by the border width.
QPoint TIEButton::GlyphPos() const
{
    const int W = width(), H = height(), M = margin_;
    const int gw = glyph_.width(), gh = glyph_.height();
    QPoint p;
    switch (captionPosition_) {
    case TCaptionPosition::cpCaptionCenter:
        p = {(W - gw) / 2, (H - gh) / 2};
        break;
    case TCaptionPosition::cpCaptionLeft:
        p = {W - gw - M, (H - gh) / 2};
        break;
    case TCaptionPosition::cpCaptionRight:
        p = {M, (H - gh) / 2};
        break;
    case TCaptionPosition::cpCaptionTop:
        p = {(W - gw) / 2, H - gh - M};
        break;
    case TCaptionPosition::cpCaptionBottom:
        p = {(W - gw) / 2, M};
        break;
    case TCaptionPosition::cpCaptionNone:
        p = {M, M};
        break;
    }
    if (Pressed())
        p += QPoint(borderWidth_, borderWidth_);
    return p;
}

namespace {

// The picture with its transparent colour left out.
QPixmap masked(const QImage& image, QRgb transparent)
{
    QPixmap pm = QPixmap::fromImage(image);
    // An RGB32 pixel has full alpha, so the key has 0xFF000000 added before the mask compares it.
    pm.setMask(QBitmap::fromImage(image.createMaskFromColor(transparent | 0xFF000000u, Qt::MaskInColor)));
    return pm;
}

// Top and left edges take the first colour, bottom and right the second; light first looks raised,
// dark first looks sunken.
void edge(QPainter& p, const QRect& r, const QColor& topLeft, const QColor& bottomRight)
{
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace

void TIEButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!transparent_)
        p.fillRect(rect(), color_);
    if (!glyph_.isNull()) {
        const QPoint at = GlyphPos();
        switch (ShownGlyph()) {
        case TShown::Colour:
            p.drawPixmap(at, masked(glyph_, transparentInUse_));
            break;
        case TShown::Gray:
            // A gray glyph that was set uses a key read from its own corner by the same rule; the
            // computed gray copy uses the colour glyph's key.
            p.drawPixmap(at, masked(glyphGray_.isNull() ? computedGray_ : glyphGray_,
                                    glyphGray_.isNull() ? transparentInUse_
                                                        : TransparentColor(glyphGray_, trPixPos_, trColor_)));
            break;
        case TShown::Embossed: {
            // One bit: the picture's background colour is left out, every other pixel painted.
            const QBitmap bits = QBitmap::fromImage(
                glyph_.createMaskFromColor(transparentInUse_ | 0xFF000000u, Qt::MaskInColor));
            // In transparent mode the bitmap's clear bits are left unpainted. The highlight copy
            // one pixel down-right is drawn under the shadow copy to give an etched look.
            p.setBackgroundMode(Qt::TransparentMode);
            p.setPen(BtnHighlight());
            p.drawPixmap(at + QPoint(1, 1), bits);
            p.setPen(BtnShadow());
            p.drawPixmap(at, bits);
            break;
        }
        }
    }
    if (captionPosition_ != TCaptionPosition::cpCaptionNone && !caption_.isEmpty()) {
        const int W = width(), H = height(), M = margin_;
        const int d = Pressed() ? borderWidth_ : 0;
        const QFontMetrics fm(font());
        const bool multi = style_ & bsMultiLine;
        // Multi-line captions wrap within the width minus both margins; single-line captions take
        // their natural size.
        const QRect bounds = multi ? fm.boundingRect(QRect(0, 0, W - 2 * M, H), Qt::TextWordWrap, caption_)
                                   : QRect(0, 0, fm.horizontalAdvance(caption_), fm.height());
        const int tw = bounds.width(), th = bounds.height();
        QPoint at;
        switch (captionPosition_) {
        case TCaptionPosition::cpCaptionCenter:
            // While pressed, the centred positions move by only half of d, e.g. W=64, tw=40, d=2
            // gives x=13 instead of 12.
            at = {(W - tw + d) / 2, (H - th + d) / 2};
            break;
        case TCaptionPosition::cpCaptionLeft:
            at = {M + d, (H - th + d) / 2};
            break;
        case TCaptionPosition::cpCaptionRight:
            at = {W - tw + d - M, (H - th + d) / 2};
            break;
        case TCaptionPosition::cpCaptionTop:
            at = {(W - tw + d) / 2, M + d};
            break;
        default:
            at = {(W - tw + d) / 2, H - th + d - M};
            break;
        }
        auto text = [&](const QPoint& pos, const QColor& c) {
            p.setPen(c);
            if (multi)
                p.drawText(QRect(pos, QSize(tw, th)), Qt::TextWordWrap, caption_);
            else
                p.drawText(QRect(pos, QSize(tw, th)), Qt::AlignLeft | Qt::AlignTop, caption_);
        };
        if (isEnabled())
            text(at, palette().color(QPalette::ButtonText));
        else {
            // When disabled, a white copy one pixel down-right sits under the gray text.
            text(at + QPoint(1, 1), Qt::white);
            text(at, GrayText());
        }
    }
    const QRect r = rect();
    const QRect inner = r.adjusted(1, 1, -1, -1);
    const QColor light = BtnHighlight(), dark = BtnShadow();
    // Pressed: a sunken border, with an extra inner black/midlight ring in button style. Hovered
    // and enabled: a raised border.
    if (Pressed()) {
        if (BorderStyles.BorderPressed == TIEBorderStyle::iebsButton) {
            edge(p, r.adjusted(0, 0, -1, -1), dark, light);
            edge(p, inner.adjusted(0, 0, -1, -1), Qt::black, palette().color(QPalette::Midlight));
        } else if (BorderStyles.BorderPressed == TIEBorderStyle::iebsPanel) {
            edge(p, r.adjusted(0, 0, -1, -1), dark, light);
        }
    } else if (hot_ && isEnabled()) {
        if (BorderStyles.BorderFocused == TIEBorderStyle::iebsButton) {
            edge(p, r.adjusted(0, 0, -1, -1), palette().color(QPalette::Midlight), Qt::black);
            edge(p, inner.adjusted(0, 0, -1, -1), light, dark);
        } else if (BorderStyles.BorderFocused == TIEBorderStyle::iebsPanel) {
            edge(p, inner.adjusted(0, 0, -1, -1), light, dark);
        }
    }
}

void TIEButton::enterEvent(QEnterEvent*)
{
    mouseInside_ = true;
    // Entering clears menuDropped_, so the next press opens the menu again. OnFocus is called even
    // when the button is disabled.
    menuDropped_ = false;
    if (isEnabled()) {
        hot_ = true;
        update();
    }
    if (OnFocus)
        OnFocus();
}

void TIEButton::leaveEvent(QEvent*)
{
    mouseInside_ = false;
    // While the button is pressed, leaving keeps it hot until the release.
    if (isEnabled() && !Pressed()) {
        hot_ = false;
        update();
    }
    if (OnUnFocus)
        OnUnFocus();
}

void TIEButton::mousePressEvent(QMouseEvent* e)
{
    // A press while menuDropped_ is set only clears the flag, so that press is swallowed.
    if (e->button() != Qt::LeftButton || !isEnabled() || menuDropped_) {
        menuDropped_ = false;
        return;
    }
    pressed_ = 2;
    // Painted at once so the pressed look shows before the modal menu blocks.
    repaint();
    if (!menu_)
        return;
    menuDropped_ = !menuDropped_;
    if (!menuDropped_)
        return;
    int x = -1;
    // The menu's own alignment: right-to-left menus open to the right edge.
    if (menu_->layoutDirection() == Qt::RightToLeft)
        x = width();
    // exec returns only once the menu has closed. The release then uses the cursor's current
    // position, so ending outside the button gives no click.
    menu_->exec(mapToGlobal(QPoint(x + menuMargin_, height())));
    release(mapFromGlobal(QCursor::pos()));
}

void TIEButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        release(e->position().toPoint());
}

void TIEButton::release(const QPoint& p)
{
    if (!Pressed())
        return;
    pressed_ = 0;
    if (p.y() >= 0 && p.y() < height() && p.x() >= 0 && p.x() <= width()) {
        update();
        if (OnClick)
            OnClick();
        emit clicked();
        // After a click, hot follows whether the mouse is still inside.
        hot_ = mouseInside_;
    } else {
        hot_ = false;
        update();
    }
}

void TIEButton::changeEvent(QEvent* e)
{
    // Enabling or disabling clears both the pressed and the hot state.
    if (e->type() == QEvent::EnabledChange) {
        pressed_ = 0;
        hot_ = false;
        update();
    }
    QWidget::changeEvent(e);
}

} // namespace vantor1
