#pragma once
// Drop-down below a tool button that picks one of the 13 pane layouts.
#include <QFrame>
#include <QPointer>
#include <functional>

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

} // namespace mirel
