/*
 * Paints a caption in up to three layers into an offscreen image: the shadow, then the highlight,
 * then the face. Each layer is a copy of the text shifted by a depth in pixels along one of eight
 * directions. The depth, direction and colour setters mark the style or scheme as custom unless a
 * preset is being applied. SetEffectStyle and applyScheme signal a preset by raising
 * applyingPreset_ around their own setter calls. Render builds the picture that paintEvent draws,
 * and the mouse handlers switch between the raised and sunken styles while the label acts as a
 * button.
 */
#include "mirel/prog/ui/qt/LblEffct.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace mirel {

QPoint DirectionOffset(TEffectDirection d)
{
    static const QPoint k[9] = {{0, 0}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
    return k[std::clamp(int(d), 0, 8)];
}

namespace {
struct SchemeRow {
    QColor h, s, f;
};
// Gives the highlight, shadow and face colours of a named scheme. csWindows has no case of its own
// and takes the default row, as do csCustom and any other unlisted value.
SchemeRow schemeRow(TColourScheme s)
{
    switch (s) {
    case csText: return {QColor(255, 255, 255), QColor(128, 128, 128), QColor(0, 0, 0)};
    case csEmbossed: return {QColor(255, 255, 255), QColor(0, 0, 0), QColor(192, 192, 192)};
    case csGold: return {QColor(255, 255, 0), QColor(0, 0, 0), QColor(128, 128, 0)};
    case csSteel: return {QColor(0, 255, 255), QColor(0, 0, 128), QColor(0, 128, 128)};
    default: return {QColor(255, 255, 255), QColor(0, 0, 0), QColor(128, 128, 128)}; // csWindows
    }
}
// Mixes each channel linearly and rounds it, so t=0 gives from and t=1 gives to. For example, red
// 0 to 255 at t=0.5 gives lround(127.5)=128. Alpha is not carried over, so the result is opaque.
QColor blend(const QColor& from, const QColor& to, double t)
{
    auto ch = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(ch(from.red(), to.red()), ch(from.green(), to.green()), ch(from.blue(), to.blue()));
}
} // namespace

TLabelEffect::TLabelEffect(QWidget* parent) : QWidget(parent)
{
    resize(142, 33);
    // Seeds custom_ and the face colour from the csWindows row so they agree with the default
    // scheme_. The default colHl_ and colSh_ already equal that row's highlight and shadow.
    const SchemeRow w = schemeRow(csWindows);
    custom_ = {w.h, w.s, w.f};
    fontColour_ = w.f;
    QFont f("Times New Roman");
    f.setPointSize(20);
    setFont(f);
    // With graduation switched on before GraduateFrom is set, the face blends between two equal
    // colours and so stays solid.
    gradFrom_ = fontColour_;
    // Lets the transparent fill that Render uses by default show the parent through the label.
    setAttribute(Qt::WA_TranslucentBackground);
}

// The depth is clamped to 0..10. A call that does not come from a preset turns the style into
// esCustom. An unchanged value returns early, with no repaint.
void TLabelEffect::SetDepthHighlight(int d)
{
    d = std::clamp(d, 0, 10);
    if (d == depthHl_)
        return;
    depthHl_ = d;
    if (!applyingPreset_)
        style_ = esCustom;
    update();
}

void TLabelEffect::SetDepthShadow(int d)
{
    d = std::clamp(d, 0, 10);
    if (d == depthSh_)
        return;
    depthSh_ = d;
    if (!applyingPreset_)
        style_ = esCustom;
    update();
}

void TLabelEffect::SetDirectionHighlight(TEffectDirection d)
{
    if (d == dirHl_)
        return;
    dirHl_ = d;
    if (!applyingPreset_)
        style_ = esCustom;
    update();
}

void TLabelEffect::SetDirectionShadow(TEffectDirection d)
{
    if (d == dirSh_)
        return;
    dirSh_ = d;
    if (!applyingPreset_)
        style_ = esCustom;
    update();
}

// A direct change both switches the scheme to csCustom and records the colour in custom_, so a
// later SetColourScheme(csCustom) or SetEffectStyle brings it back.
void TLabelEffect::SetColourHighlight(const QColor& c)
{
    if (c == colHl_)
        return;
    colHl_ = c;
    if (!applyingPreset_) {
        scheme_ = csCustom;
        custom_.highlight = c;
    }
    update();
}

void TLabelEffect::SetColourShadow(const QColor& c)
{
    if (c == colSh_)
        return;
    colSh_ = c;
    if (!applyingPreset_) {
        scheme_ = csCustom;
        custom_.shadow = c;
    }
    update();
}

void TLabelEffect::SetGraduateFrom(const QColor& c)
{
    // gradFrom_ is only drawn when the face is graduated, so a repaint is needed only then.
    gradFrom_ = c;
    if (graduate_ != goNone)
        update();
}

// Raises applyingPreset_ so the colour setters neither flip scheme_ to csCustom nor overwrite
// custom_. The face colour is assigned directly and only shows after the caller's update.
void TLabelEffect::applyScheme(TColourScheme s)
{
    applyingPreset_ = true;
    if (s == csCustom) {
        SetColourHighlight(custom_.highlight);
        fontColour_ = custom_.face;
        SetColourShadow(custom_.shadow);
    } else {
        const SchemeRow r = schemeRow(s);
        SetColourHighlight(r.h);
        fontColour_ = r.f;
        SetColourShadow(r.s);
        // A named scheme becomes the custom colours too, so switching to csCustom afterwards keeps
        // the last named scheme's colours.
        custom_ = {r.h, r.s, r.f};
    }
    applyingPreset_ = false;
}

void TLabelEffect::SetColourScheme(TColourScheme s)
{
    scheme_ = s;
    applyScheme(s);
    update();
}

void TLabelEffect::SetEffectStyle(TEffectStyle s)
{
    applyingPreset_ = true;
    // The highlight colour is first reset to the scheme's highlight, undoing the shadow colour
    // that esFlying puts there.
    const SchemeRow row = scheme_ == csCustom ? SchemeRow{custom_.highlight, custom_.shadow, custom_.face} : schemeRow(scheme_);
    SetColourHighlight(row.h);
    switch (s) {
    case esNone:
        // esNone, esCustom, esShadow and esFlying clear asButton_, while esRaised and esSunken
        // leave it as it is. Choosing any other style therefore ends button behaviour.
        SetDirectionHighlight(edNone), SetDepthHighlight(0), SetDirectionShadow(edNone), SetDepthShadow(0);
        asButton_ = false;
        break;
    case esCustom:
        asButton_ = false;
        break;
    case esRaised:
        SetDirectionHighlight(edUpLeft), SetDepthHighlight(1), SetDirectionShadow(edDownRight), SetDepthShadow(1);
        break;
    case esSunken:
        SetDirectionHighlight(edDownRight), SetDepthHighlight(1), SetDirectionShadow(edUpLeft), SetDepthShadow(1);
        break;
    case esShadow:
        SetDirectionHighlight(edNone), SetDepthHighlight(0), SetDirectionShadow(edDownRight), SetDepthShadow(2);
        asButton_ = false;
        break;
    case esFlying:
        // Draws the highlight one pixel and the shadow five pixels down-right, both on the same
        // side, with the highlight taking the scheme's shadow colour.
        SetDirectionHighlight(edDownRight), SetDepthHighlight(1), SetDirectionShadow(edDownRight), SetDepthShadow(5);
        SetColourHighlight(row.s);
        asButton_ = false;
        break;
    }
    style_ = s;
    applyingPreset_ = false;
    update();
}

void TLabelEffect::SetAsButton(bool on)
{
    // Turning button mode off keeps whatever style is current. Turning it on applies esRaised,
    // which leaves asButton_ set.
    asButton_ = on;
    if (on)
        SetEffectStyle(esRaised);
}

void TLabelEffect::SetAngle(int a)
{
    // The angle is clamped to 0..360. Any nonzero angle forces left alignment, and that alignment
    // remains if the angle later goes back to 0.
    a = std::clamp(a, 0, 360);
    if (a == angle_)
        return;
    angle_ = a;
    if (a != 0)
        align_ = Qt::AlignLeft;
    update();
}

void TLabelEffect::SetKeepLettersVertical(bool on)
{
    if (on == keepVertical_)
        return;
    keepVertical_ = on;
    if (angle_ != 0)
        update();
}

void TLabelEffect::drawText(QPainter& p, QPoint offset, const QColor& c) const
{
    p.setPen(c);
    // Hard-edged letters: the layers are exact copies in one colour, as the original drew them.
    QFont f = font();
    f.setStyleStrategy(QFont::NoAntialias);
    p.setFont(f);
    // Unrotated text is laid out in the widget rectangle with word wrap and tab expansion, moved
    // by the layer's offset.
    if (angle_ == 0) {
        p.drawText(rect().translated(offset), int(align_ | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextWordWrap),
                   caption_);
        return;
    }
    const double rad = angle_ * M_PI / 180.0;
    const double cs = std::cos(rad), sn = std::sin(rad);
    const QFontMetrics fm(font());
    if (!keepVertical_) {
        const int w = fm.horizontalAdvance(caption_), h = fm.height();
        // c0 is half the width of the caption plus three spaces. The text box's top-left is chosen
        // so that its centre, after the counter-clockwise rotation, lands at (c0,c0). At 90
        // degrees (cos 0, sin 1) this gives x = c0 - h/2 and y = c0 + w/2.
        const double c0 = fm.horizontalAdvance(caption_ + "   ") / 2.0;
        const int x = int(std::lround(c0 - std::lround(w / 2.0 * cs) - std::lround(h / 2.0 * sn)));
        const int y = int(std::lround(c0 + std::lround(w / 2.0 * sn) - std::lround(h / 2.0 * cs)));
        p.save();
        p.translate(x + offset.x(), y + offset.y());
        p.rotate(-angle_); // counter-clockwise on the screen
        p.drawText(QPoint(0, fm.ascent()), caption_);
        p.restore();
        return;
    }
    // Upright letters along the rotated base line, starting 10 pixels inside.
    const QPointF start(10, height() - 10 - fm.height());
    // Letter i is placed at the advance of the letters before it, measured along the rotated base
    // line. Positive angles climb the screen, hence the -adv*sn term.
    for (int i = 0; i < caption_.size(); ++i) {
        const double adv = fm.horizontalAdvance(caption_.left(i));
        const QPointF at = start + QPointF(adv * cs, -adv * sn) + offset;
        p.drawText(at + QPointF(0, fm.ascent()), QString(caption_[i]));
    }
}

void TLabelEffect::drawLayer(QImage& work, int depth, TEffectDirection dir, const QColor& c, TEffectOption o,
                             bool shadow, QPoint base) const
{
    const QPoint step = DirectionOffset(dir);
    // A zero depth or no direction would put the layer exactly under the face, so nothing is
    // drawn.
    if (depth == 0 || dir == edNone)
        return; // coincides with the face
    // eoReal uses no colour of its own. Pixels under the shifted text mask (alpha above 127) are
    // halved for a shadow or moved halfway to white for a highlight, with alpha raised to at least
    // 128 so the effect shows on a transparent fill. For example, (200,100,0) becomes (100,50,0)
    // as a shadow or (227,177,127) as a highlight.
    if (o == eoReal) {
        QImage mask(work.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter mp(&mask);
            drawText(mp, base + step * depth, Qt::black);
        }
        for (int y = 0; y < work.height(); ++y)
            for (int x = 0; x < work.width(); ++x)
                if (qAlpha(mask.pixel(x, y)) > 127) {
                    QColor w = work.pixelColor(x, y);
                    if (shadow)
                        w = QColor(w.red() / 2, w.green() / 2, w.blue() / 2, std::max(w.alpha(), 128));
                    else
                        w = QColor((w.red() + 255) / 2, (w.green() + 255) / 2, (w.blue() + 255) / 2,
                                   std::max(w.alpha(), 128));
                    work.setPixelColor(x, y, w);
                }
        return;
    }
    QPainter p(&work);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    // eoNormal, or a depth of 1, draws a single copy at the full offset. eoExtrude and eoGraduated
    // draw every copy from depth down to 1, so the layer becomes a solid band with nearer copies
    // painted over farther ones.
    if (o == eoNormal || depth <= 1) {
        drawText(p, base + step * depth, c);
        return;
    }
    for (int i = depth; i >= 1; --i) {
        QColor ci = c;
        // The farthest copy gets t=0 (colour c) and the nearest gets t=1 (the face colour). Depth
        // 3 gives t = 0, 0.5, 1. Depth is at least 2 here, so the divisor is never zero.
        if (o == eoGraduated)
            ci = blend(c, fontColour_, double(depth - i) / (depth - 1));
        drawText(p, base + step * i, ci);
    }
}

QImage TLabelEffect::Render() const
{
    QImage work(size(), QImage::Format_ARGB32_Premultiplied);
    work.fill(Transparent ? QColor(Qt::transparent) : (LabelColor.isValid() ? LabelColor : palette().color(QPalette::Window)));
    // Extent of the layers, so both fit inside the control.
    const QPoint sh = DirectionOffset(dirSh_) * depthSh_, hl = DirectionOffset(dirHl_) * depthHl_;
    // m and M span both layers' offsets over x and y together, and base shifts everything by -m so
    // no layer leaves the left or top edge. Shadow (2,2) with highlight (-1,-1) gives m=-1 and
    // M=2, so base is (1,1) for left alignment, (-2,1) for right alignment (a=3) and (0,1) for
    // centred text (a=1).
    const int m = std::min({0, sh.x(), sh.y(), hl.x(), hl.y()});
    const int M = std::max({0, sh.x(), sh.y(), hl.x(), hl.y()});
    const int a = (align_ & Qt::AlignRight) ? M - m : (align_ & Qt::AlignHCenter) ? (M - m) / 2 : 0;
    const QPoint base(-m - a, -m);
    // The shadow is drawn first and the face last, so the highlight covers the shadow where they
    // overlap and the face covers both.
    drawLayer(work, depthSh_, dirSh_, colSh_, styleSh_, true, base);
    drawLayer(work, depthHl_, dirHl_, colHl_, styleHl_, false, base);
    if (graduate_ == goNone) {
        QPainter p(&work);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        drawText(p, base, fontColour_);
    } else {
        QImage mask(work.size(), QImage::Format_ARGB32_Premultiplied);
        mask.fill(Qt::transparent);
        {
            QPainter mp(&mask);
            drawText(mp, base, Qt::black);
        }
        // The gradient runs across the whole widget, not just across the text. At height 33, row 0
        // takes gradFrom_, row 32 takes the face colour and row 16 sits halfway. The n>1 test
        // avoids dividing by zero for a one-pixel control.
        const int n = graduate_ == goVertical ? work.height() : work.width();
        for (int y = 0; y < work.height(); ++y)
            for (int x = 0; x < work.width(); ++x)
                if (qAlpha(mask.pixel(x, y)) > 127) {
                    const int k = graduate_ == goVertical ? y : x;
                    work.setPixelColor(x, y, blend(gradFrom_, fontColour_, n > 1 ? double(k) / (n - 1) : 0));
                }
    }
    return work;
}

void TLabelEffect::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, Render());
}

void TLabelEffect::mousePressEvent(QMouseEvent* e)
{
    if (!asButton_) {
        QWidget::mousePressEvent(e);
        return;
    }
    // In button mode, a left press sinks the label and marks pressed_ so that move events start
    // reacting. OnClick is not called in this mode.
    if (e->button() == Qt::LeftButton && isEnabled()) {
        pressed_ = true;
        SetEffectStyle(esSunken);
        asButton_ = true;
    }
}

void TLabelEffect::mouseMoveEvent(QMouseEvent* e)
{
    if (!asButton_) {
        QWidget::mouseMoveEvent(e);
        return;
    }
    // Only the left button alone counts. While it is held, the label shows sunken inside the
    // control and raised outside it.
    if (e->buttons() == Qt::LeftButton && pressed_) {
        SetEffectStyle(rect().contains(e->position().toPoint()) ? esSunken : esRaised);
        asButton_ = true;
    }
}

void TLabelEffect::mouseReleaseEvent(QMouseEvent* e)
{
    if (!asButton_) {
        QWidget::mouseReleaseEvent(e);
        // Outside button mode, a release inside the control counts as a click.
        if (OnClick && rect().contains(e->position().toPoint()))
            OnClick(this);
        return;
    }
    // A release outside the control leaves the style that the last move set, which is raised.
    pressed_ = false;
    if (rect().contains(e->position().toPoint())) {
        SetEffectStyle(esRaised);
        asButton_ = true;
    }
}

} // namespace mirel
