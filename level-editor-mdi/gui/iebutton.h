#pragma once
// TIEButton: a flat tool-bar button that shows a grey picture until the mouse is over it,
// then the colour picture in a raised edge, a sunken edge while pressed and an embossed
// picture while disabled; an optional caption and an optional dropped menu.
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <functional>

class QMenu;

namespace vantor1 {

enum class TIEBorderStyle { iebsButton, iebsNone, iebsPanel };

struct TIEBorder {
    TIEBorderStyle BorderFocused = TIEBorderStyle::iebsButton;
    TIEBorderStyle BorderPressed = TIEBorderStyle::iebsButton;
};

enum class TCaptionPosition { cpCaptionCenter, cpCaptionLeft, cpCaptionRight, cpCaptionTop, cpCaptionBottom, cpCaptionNone };
enum class TTranPixPos { tpLowerLeft, tpLowerRight, tpTopLeft, tpTopRight, tpSpecifyColor };
enum TButtonStyleFlag { bsUnfocusedColoured = 1, bsMultiLine = 2 };

class TIEButton : public QWidget {
    Q_OBJECT
public:
    // The drawing layer's system colours.
    static QColor BtnHighlight() { return QColor(255, 255, 255); }
    static QColor BtnShadow() { return QColor(128, 128, 128); }
    static QColor GrayText() { return QColor(128, 128, 128); }

    // The grey picture: every pixel that is not `transparent` becomes white, the button
    // highlight, the button shadow or black by the sum of its components.
    static QImage MakeGrayGlyph(const QImage& glyph, QRgb transparent);
    // The transparent colour of a picture by the corner chosen (or `specified`).
    static QRgb TransparentColor(const QImage& glyph, TTranPixPos pos, QRgb specified);

    explicit TIEButton(QWidget* parent = nullptr);

    const QImage& Glyph() const { return glyph_; }
    void SetGlyph(const QImage& glyph);
    const QImage& GlyphGray() const { return glyphGray_; }
    void SetGlyphGray(const QImage& glyph);
    const QImage& ComputedGray() const { return computedGray_; }
    TTranPixPos GlyphTrPixPos() const { return trPixPos_; }
    void SetGlyphTrPixPos(TTranPixPos p);
    QRgb GlyphTrColor() const { return trColor_; }
    void SetGlyphTrColor(QRgb c);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& c);
    TCaptionPosition CaptionPosition() const { return captionPosition_; }
    void SetCaptionPosition(TCaptionPosition p);
    TIEBorder BorderStyles;
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int w);
    int Margin() const { return margin_; }
    void SetMargin(int m);
    bool ButtonOnly() const { return buttonOnly_; }
    void SetButtonOnly(bool on);
    QMenu* ButtonMenu() const { return menu_; }
    void SetButtonMenu(QMenu* menu) { menu_ = menu; }
    int MenuMargin() const { return menuMargin_; }
    void SetMenuMargin(int m);
    int Style() const { return style_; }
    void SetStyle(int s);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool t);
    QColor Color() const { return color_; }
    void SetColor(const QColor& c);

    std::function<void()> OnClick, OnFocus, OnUnFocus;

    // The state the drawing follows.
    bool Pressed() const { return pressed_ == 2; }
    bool Hot() const { return hot_; }
    bool MouseInside() const { return mouseInside_; }
    // The picture drawn now: colour, grey or embossed.
    enum class TShown { Colour, Gray, Embossed };
    TShown ShownGlyph() const;
    // Where the picture is drawn in the current state.
    QPoint GlyphPos() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void updateGray();
    void fitToGlyph();
    void release(const QPoint& p);

    QImage glyph_, glyphGray_, computedGray_;
    TTranPixPos trPixPos_ = TTranPixPos::tpLowerLeft;
    QRgb trColor_ = 0;
    QString caption_;
    TCaptionPosition captionPosition_ = TCaptionPosition::cpCaptionCenter;
    int borderWidth_ = 1;
    int margin_ = 5;
    bool buttonOnly_ = false;
    QPointer<QMenu> menu_;
    int menuMargin_ = 0;
    int style_ = 0;
    bool transparent_ = false;
    QColor color_;

    int pressed_ = 0;
    bool hot_ = false;
    bool menuDropped_ = false;
    bool mouseInside_ = false;
    QRgb transparentInUse_ = 0;
    struct Saved {
        int borderWidth, margin, height, width;
        TCaptionPosition captionPosition;
    } saved_{};
};

} // namespace vantor1
