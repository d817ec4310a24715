/*
 * A flat tool button that pops up its menu just below itself when clicked. Before the menu shows,
 * each item that is not a separator asks OnCheckItem for its check state and OnEnableItem for its
 * enabled state, and choosing an item reports it through OnItemClick.
 */
#include "Spdbtns.h"

namespace mirel {

TSpeedBtnMenu::TSpeedBtnMenu(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, &TSpeedBtnMenu::clicked);
}

void TSpeedBtnMenu::SetMenu(QMenu* menu)
{
    menu_ = menu;
    if (!menu)
        return;
    // UniqueConnection keeps repeated SetMenu calls with the same menu from refreshing the items
    // twice.
    connect(menu, &QMenu::aboutToShow, this, &TSpeedBtnMenu::UpdateItems, Qt::UniqueConnection);
    // Items added later are not wired, as with the original control.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        connect(a, &QAction::triggered, this, [this, a] {
            if (OnItemClick)
                OnItemClick(a, a->text());
        });
    }
}

void TSpeedBtnMenu::UpdateItems()
{
    if (!menu_)
        return;
    for (QAction* a : menu_->actions()) {
        if (a->isSeparator())
            continue;
        bool checked = false;
        if (OnCheckItem)
            OnCheckItem(a, a->text(), checked);
        // Every item becomes checkable, and stays unchecked unless OnCheckItem sets it.
        a->setCheckable(true);
        a->setChecked(checked);
        bool enabled = a->isEnabled();
        if (OnEnableItem)
            OnEnableItem(a, a->text(), enabled);
        a->setEnabled(enabled);
    }
}

void TSpeedBtnMenu::clicked()
{
    if (menu_)
        menu_->popup(mapToGlobal(QPoint(0, height())));
}

} // namespace mirel
