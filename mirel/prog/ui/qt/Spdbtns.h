#pragma once
// A speed button that drops its popup menu down just below itself and lets its owner
// decide, as the menu opens, which items are checked and enabled.
#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <functional>
#include <vector>

namespace mirel {

class TSpeedBtnMenu : public QToolButton {
    Q_OBJECT
public:
    explicit TSpeedBtnMenu(QWidget* parent = nullptr);

    QMenu* Menu() const { return menu_; }
    void SetMenu(QMenu* menu);
    std::function<void(QAction* sender, const QString& caption, bool& checked)> OnCheckItem;
    std::function<void(QAction* sender, const QString& caption, bool& enabled)> OnEnableItem;
    std::function<void(QAction* sender, const QString& caption)> OnItemClick;

    // What happens as the menu opens: check marks first, then enabling, item by item.
    void UpdateItems();

private:
    void clicked();
    QPointer<QMenu> menu_;
    std::vector<QMetaObject::Connection> wiring_;
};

} // namespace mirel
