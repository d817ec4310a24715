#pragma once
// The drop-down under a button that edits a pair of limits, a minimum and a maximum, and
// hands them back through a callback. One instance serves the whole program.
#include <QLabel>
#include <QWidget>
#include <functional>

#include "mirel/prog/ui/qt/RZNEdit.h"

namespace mirel {

class TMinMaxSelectForm : public QWidget {
    Q_OBJECT
public:
    using TNotifyEvent = std::function<void(QObject* sender)>;

    explicit TMinMaxSelectForm(QWidget* parent = nullptr);
    ~TMinMaxSelectForm() override;

    QWidget* Panel = nullptr;
    TEditReal* MinEdt = nullptr;
    TEditReal* MaxEdt = nullptr;
    TNotifyEvent OnClick, OnHide;

    // Opens the popup under anchor, right edges aligned.
    static void Popup(QWidget* anchor, float minimum, float maximum, TNotifyEvent callback);

public slots:
    void MinEdtChange();
    void MaxEdtChange();
    void PanelClick();
    void FormDeactivate();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void orderPair();
    bool filling_ = false;
};

extern TMinMaxSelectForm* MinMaxSelectForm;
// The pair being edited; the caller reads them when its callback runs.
extern float CurrentMinimum, CurrentMaximum;

} // namespace mirel
