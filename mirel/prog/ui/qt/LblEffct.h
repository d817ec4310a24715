/*
 * The enums name the eight shift directions plus none, the preset styles, the colour schemes, the
 * per-layer drawing options and the face graduation. DirectionOffset turns a direction into a
 * one-pixel step. TLabelEffect keeps each property in a private field behind a getter and a
 * setter, and the setters schedule a repaint through update. Setters called from outside mark the
 * style or scheme as custom, while presets set several properties at once without doing so.
 */
#pragma once
// A label that paints its caption with a highlight and a shadow layer (plain, extruded,
// graduated or a "real" darkening/lightening of what lies beneath), a face graduated
// between two colours, preset styles and colour schemes, any rotation, and an optional
// push-button behaviour.
#include <QColor>
#include <QImage>
#include <functional>
#include <QWidget>
#include <array>

namespace mirel {

// The enum order matters, because DirectionOffset indexes a table by these values, edNone first.
enum TEffectDirection { edNone, edUp, edUpRight, edRight, edDownRight, edDown, edDownLeft, edLeft, edUpLeft };
enum TEffectStyle { esNone, esCustom, esRaised, esSunken, esShadow, esFlying };
// csCustom stands for the colours held in custom_, not for a fixed row.
enum TColourScheme { csCustom, csText, csWindows, csEmbossed, csGold, csSteel };
enum TEffectOption { eoNormal, eoReal, eoExtrude, eoGraduated };
enum TGraduateOption { goNone, goVertical, goHorizontal };

QPoint DirectionOffset(TEffectDirection d);

class TLabelEffect : public QWidget {
    Q_OBJECT
public:
    explicit TLabelEffect(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void SetCaption(const QString& c) { caption_ = c; update(); }
    Qt::Alignment Alignment() const { return align_; }
    void SetAlignment(Qt::Alignment a) { align_ = a; update(); }
    // When false, the background is filled with LabelColor, or with the palette's window colour
    // when LabelColor is invalid, as a default-constructed QColor is.
    bool Transparent = true;
    QColor LabelColor;

    int DepthHighlight() const { return depthHl_; }
    void SetDepthHighlight(int d);
    int DepthShadow() const { return depthSh_; }
    void SetDepthShadow(int d);
    TEffectDirection DirectionHighlight() const { return dirHl_; }
    void SetDirectionHighlight(TEffectDirection d);
    TEffectDirection DirectionShadow() const { return dirSh_; }
    void SetDirectionShadow(TEffectDirection d);
    QColor ColourHighlight() const { return colHl_; }
    void SetColourHighlight(const QColor& c);
    QColor ColourShadow() const { return colSh_; }
    void SetColourShadow(const QColor& c);
    QColor FontColour() const { return fontColour_; }
    // This neither marks the scheme custom nor stores the colour in custom_, so SetColourScheme
    // replaces it with the scheme's face colour.
    void SetFontColour(const QColor& c) { fontColour_ = c; update(); }
    TGraduateOption GraduateFace() const { return graduate_; }
    void SetGraduateFace(TGraduateOption g) { if (g != graduate_) { graduate_ = g; update(); } }
    QColor GraduateFrom() const { return gradFrom_; }
    void SetGraduateFrom(const QColor& c);
    TEffectOption StyleHighlight() const { return styleHl_; }
    void SetStyleHighlight(TEffectOption o) { if (o != styleHl_) { styleHl_ = o; update(); } }
    TEffectOption StyleShadow() const { return styleSh_; }
    void SetStyleShadow(TEffectOption o) { if (o != styleSh_) { styleSh_ = o; update(); } }
    TEffectStyle EffectStyle() const { return style_; }
    void SetEffectStyle(TEffectStyle s);
    TColourScheme ColourScheme() const { return scheme_; }
    void SetColourScheme(TColourScheme s);
    bool AsButton() const { return asButton_; }
    void SetAsButton(bool on);
    int Angle() const { return angle_; }
    void SetAngle(int a);
    bool KeepLettersVertical() const { return keepVertical_; }
    void SetKeepLettersVertical(bool on);

    // Clicks while the label is no button.
    std::function<void(QObject*)> OnClick;

    // The picture the label paints, for checking.
    QImage Render() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    struct Scheme {
        QColor highlight, shadow, face;
    };
    void drawText(QPainter& p, QPoint offset, const QColor& c) const;
    void drawLayer(QImage& work, int depth, TEffectDirection dir, const QColor& c, TEffectOption o,
                   bool shadow, QPoint base) const;
    void applyScheme(TColourScheme s);

    QString caption_;
    Qt::Alignment align_ = Qt::AlignLeft;
    // The defaults match esRaised drawn with the csWindows colours.
    int depthHl_ = 1, depthSh_ = 1;
    TEffectDirection dirHl_ = edUpLeft, dirSh_ = edDownRight;
    QColor colHl_ = Qt::white, colSh_ = Qt::black, fontColour_;
    TGraduateOption graduate_ = goNone;
    QColor gradFrom_;
    TEffectOption styleHl_ = eoNormal, styleSh_ = eoNormal;
    TEffectStyle style_ = esRaised;
    TColourScheme scheme_ = csWindows;
    bool asButton_ = false;
    int angle_ = 0;
    bool keepVertical_ = false;
    // The colours csCustom uses; applying a named scheme copies its row here.
    Scheme custom_;
    // Set while a preset calls the public setters, so that those calls neither mark the label
    // custom nor overwrite custom_.
    bool applyingPreset_ = false;
    // Set by a left press in button mode; move events only change the style while it is set.
    bool pressed_ = false;
};

} // namespace mirel
