#include "mirel/prog/ui/qt/ToolBarEx.h"

#include <QToolButton>

namespace mirel {

TToolBarEx::TToolBarEx(QWidget* parent) : QToolBar(parent)
{
    setMovable(false);
    SetFlat(true);
}

void TToolBarEx::SetFlat(bool flat)
{
    flat_ = flat;
    // Flat: buttons without a frame until hovered; a checked one still draws sunk.
    for (QToolButton* b : findChildren<QToolButton*>())
        b->setAutoRaise(flat);
    setStyleSheet(QString());
}

} // namespace mirel
