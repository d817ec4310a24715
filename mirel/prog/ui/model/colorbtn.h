#pragma once
// A push button showing a colour swatch; a click opens the standard colour dialog and
// reports a new colour through OnColorChange.
#include <QColor>
#include <QStringList>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>

namespace mirel {

class TColorButton : public QWidget {
    Q_OBJECT
public:
    explicit TColorButton(QWidget* parent = nullptr);

    QColor Color() const { return color_; }
    void SetColor(const QColor& c);
    QStringList CustomColors() const { return custom_; }
    void SetCustomColors(const QStringList& l) { custom_ = l; }
    int Margin() const { return margin_; }
    void SetMargin(int m);
    int Options = 0;
    std::function<void(QObject* sender)> OnColorChange;
    std::function<void(QObject* sender)> OnClick;
    // The colour dialog; answers nothing when cancelled. Tests replace it.
    std::function<std::optional<QColor>(const QColor& start, QStringList& custom)> RunColorDialog;
    bool Pressed() const { return pressed_; }
    // The swatch rectangle as drawn.
    QRect SwatchRect() const;
    // A layout gives the button its made size; without a hint a grid squeezed it to nothing.
    QSize sizeHint() const override { return QSize(45, 25); }
    QSize minimumSizeHint() const override { return QSize(25, 25); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void click();
    QColor color_ = Qt::white;
    QStringList custom_;
    int margin_ = 1;
    bool tracking_ = false;
    bool pressed_ = false;
};

// The caption of the text button beside a colour button: "R:255 G:255 B:255".
QString ColorCaption(int red, int green, int blue);
// Gives such a text button, in its own font, the width that shows the widest caption whole
// (and never less than its 120 pixels of old).
void FitColorCaptionButton(QToolButton* button);

} // namespace mirel
