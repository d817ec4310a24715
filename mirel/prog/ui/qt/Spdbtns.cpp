/*
 * A tool button that pops its assigned menu up just below itself when clicked. Each time the menu
 * is about to show, it asks the owner's callbacks which items are checked and enabled. Triggering
 * an item reports the action and its text through OnItemClick.
 */
#include "mirel/prog/ui/qt/Spdbtns.h"

namespace mirel {

TSpeedBtnMenu::TSpeedBtnMenu(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, &TSpeedBtnMenu::clicked);
}

void TSpeedBtnMenu::SetMenu(QMenu* menu)
{
    // A menu assigned again must not report each click twice.
    for (const auto& c : wiring_)
        disconnect(c);
    wiring_.clear();
    // menu_ is a QPointer, so after the menu is deleted, clicks and refreshes do nothing.
    menu_ = menu;
    if (!menu)
        return;
    // The refresh runs on aboutToShow, so the callbacks see the state at the moment the menu
    // opens.
    wiring_.push_back(connect(menu, &QMenu::aboutToShow, this, &TSpeedBtnMenu::UpdateItems));
    // Items added later are not wired, as with the original control.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        wiring_.push_back(connect(a, &QAction::triggered, this, [this, a] {
            if (OnItemClick)
                OnItemClick(a, a->text());
        }));
    }
}

void TSpeedBtnMenu::UpdateItems()
{
    if (!menu_)
        return;
    for (QAction* a : menu_->actions()) {
        if (a->isSeparator())
            continue;
        // Starts false on every opening, so without OnCheckItem every item ends up unchecked;
        // enabling instead starts from the item's current state.
        bool checked = false;
        if (OnCheckItem)
            OnCheckItem(a, a->text(), checked);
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
