#pragma once
// The editor's tool bar. Its point is that a checked check-style button shows pressed
// while the bar is flat; Qt's tool buttons draw a checked button sunk in every style, so
// the bar only fixes the flat look the program's bars use.
#include <QToolBar>

namespace mirel {

class TToolBarEx : public QToolBar {
    Q_OBJECT
public:
    explicit TToolBarEx(QWidget* parent = nullptr);
    bool Flat() const { return flat_; }
    void SetFlat(bool flat);

private:
    bool flat_ = true;
};

} // namespace mirel
