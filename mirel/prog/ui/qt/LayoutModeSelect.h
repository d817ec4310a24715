#pragma once
// Drop-down below a tool button that picks one of the 13 pane layouts.
#include <QFrame>
#include <QPointer>
#include <QPixmap>
#include <QRectF>
#include <functional>
#include <vector>

class QToolButton;

namespace mirel {

class TLayoutModeSelectForm : public QFrame {
    Q_OBJECT
public:
    explicit TLayoutModeSelectForm(QWidget* parent = nullptr);
    QToolButton* Buttons[13];
    std::function<void(QObject* sender)> OnClick;
    void ButtonClick(int layout);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
};

extern QPointer<TLayoutModeSelectForm> LayoutModeSelectForm;
void ShowLayoutModeSelect(QWidget* button, int layout, std::function<void(QObject*)> callback);
int SelectedLayout();

// The panes of a layout in pane-number order, as parts of the unit square.
std::vector<QRectF> LayoutPaneRects(int layout);
// The button picture of a layout: its panes as framed rectangles, pane 0 filled darker.
QPixmap LayoutPicture(int layout, int size = 18);

} // namespace mirel
