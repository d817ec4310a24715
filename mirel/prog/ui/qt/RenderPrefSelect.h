#pragma once
// Drop-down below a tool button that toggles the six render options held as bits of one
// byte; every toggle, and the closing, reaches the caller's callback.
#include <QFrame>
#include <QPointer>
#include <functional>

class QLabel;
class QToolButton;

namespace mirel {

using TPopupCallback = std::function<void(QObject* sender)>;

class TRenderPrefSelectForm : public QFrame {
    Q_OBJECT
public:
    explicit TRenderPrefSelectForm(QWidget* parent = nullptr);
    ~TRenderPrefSelectForm() override;

    QToolButton* Buttons[6];
    QLabel* Labels[6];
    void UpdateButtons();
    void TogglePrefs(int bit, bool down);
    TPopupCallback OnClick;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
};

// The one instance, or null before the main block made it.
extern QPointer<TRenderPrefSelectForm> RenderPrefSelectForm;
void ShowRenderPrefSelect(QWidget* button, std::uint8_t bits, TPopupCallback callback);
std::uint8_t RenderPrefs();

} // namespace mirel
