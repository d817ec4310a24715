/*
 * A popup of 13 checkable tool buttons, one for each edit-pane layout, with icons drawn from
 * LayoutPaneRects. The chosen number lives in a file-level variable read through SelectedLayout.
 * The constructor registers the form in LayoutModeSelectForm, and it must run before
 * ShowLayoutModeSelect, which places the popup under a button, installs the callback and shows it.
 * A click stores the layout, calls the callback and hides the popup, and hiding calls the callback
 * again.
 */
#include "mirel/prog/ui/qt/LayoutModeSelect.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QPainter>
#include <QToolButton>
#include <stdexcept>

namespace mirel {

// QPointer becomes null once the form is destroyed, so ShowLayoutModeSelect then throws.
QPointer<TLayoutModeSelectForm> LayoutModeSelectForm;

namespace {
int gLayout = 0;
} // namespace

int SelectedLayout() { return gLayout; }

// Rectangles are (x, y, width, height) in a unit square; the first is the main pane. Example:
// layout 9 puts the main pane in the left two-thirds and stacks three panes on the right.
std::vector<QRectF> LayoutPaneRects(int layout)
{
    const double t = 1.0 / 3, h = 0.5;
    switch (layout) {
    case 1: return {{0, 0, h, 1}, {h, 0, h, 1}};
    case 2: return {{0, 0, 1, h}, {0, h, 1, h}};
    case 3: return {{0, 0, h, 1}, {h, 0, h, h}, {h, h, h, h}};
    case 4: return {{h, 0, h, 1}, {0, 0, h, h}, {0, h, h, h}};
    case 5: return {{0, h, 1, h}, {0, 0, h, h}, {h, 0, h, h}};
    case 6: return {{0, 0, 1, h}, {0, h, h, h}, {h, h, h, h}};
    case 7: return {{0, 0, t, 1}, {t, 0, t, 1}, {2 * t, 0, t, 1}};
    case 8: return {{0, 0, 1, t}, {0, t, 1, t}, {0, 2 * t, 1, t}};
    case 9: return {{0, 0, 2 * t, 1}, {2 * t, 0, t, t}, {2 * t, t, t, t}, {2 * t, 2 * t, t, t}};
    case 10: return {{t, 0, 2 * t, 1}, {0, 0, t, t}, {0, t, t, t}, {0, 2 * t, t, t}};
    case 11: return {{0, t, 1, 2 * t}, {0, 0, t, t}, {t, 0, t, t}, {2 * t, 0, t, t}};
    case 12: return {{0, 0, 1, 2 * t}, {0, 2 * t, t, t}, {t, 2 * t, t, t}, {2 * t, 2 * t, t, t}};
    // Any other layout number gives a single full pane.
    default: return {{0, 0, 1, 1}};
    }
}

QPixmap LayoutPicture(int layout, int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // Scaling by size - 1 keeps the right and bottom outline inside the pixmap. Example: with size
    // 18, layout 1's second pane runs from 8.5 to 17.
    const double s = size - 1;
    bool first = true;
    for (const QRectF& r : LayoutPaneRects(layout)) {
        const QRectF px(r.x() * s, r.y() * s, r.width() * s, r.height() * s);
        // The main pane is drawn darker than the others.
        p.fillRect(px, first ? QColor(64, 64, 128) : QColor(160, 176, 208));
        p.setPen(Qt::black);
        p.drawRect(px);
        first = false;
    }
    return pm;
}

TLayoutModeSelectForm::TLayoutModeSelectForm(QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setObjectName("LayoutModeSelectForm");
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(3, 3, 3, 3);
    grid->setSpacing(1);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    // Rows by pane count: 1, 2, 6 and 4 layouts.
    const int firstOfRow[4] = {0, 1, 3, 9};
    const int countOfRow[4] = {1, 2, 6, 4};
    const char* hints[4] = {"Single edit pane", "Two edit panes", "Three edit panes", "Four edit panes"};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < countOfRow[r]; ++c) {
            const int n = firstOfRow[r] + c;
            auto* b = new QToolButton(this);
            b->setObjectName(QString("LayoutBtn%1").arg(n));
            b->setCheckable(true);
            b->setToolTip(hints[r]);
            b->setIcon(QIcon(LayoutPicture(n)));
            b->setIconSize(QSize(18, 18));
            // The layout number is both the "tag" property and the button's id in the exclusive
            // group.
            b->setProperty("tag", n);
            b->setFixedSize(21, 21);
            group->addButton(b, n);
            grid->addWidget(b, r, c);
            Buttons[n] = b;
            connect(b, &QToolButton::clicked, this, [this, n] { ButtonClick(n); });
        }
    resize(135, 91);
    // Each construction replaces the registered form.
    LayoutModeSelectForm = this;
}

void TLayoutModeSelectForm::ButtonClick(int layout)
{
    // Stored before the callback runs, so SelectedLayout already returns the new choice.
    gLayout = layout;
    if (OnClick)
        OnClick(this);
    // One layout is all there is to choose: the drop-down closes with the choice, as a
    // drop-down list does (hiding reports the choice once more).
    hide();
}

void TLayoutModeSelectForm::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    // Out-of-range numbers leave the previous check in place.
    if (gLayout >= 0 && gLayout < 13)
        Buttons[gLayout]->setChecked(true);
}

void TLayoutModeSelectForm::hideEvent(QHideEvent* e)
{
    QFrame::hideEvent(e);
    // Every hide reports, including a popup dismissed by clicking elsewhere; that report carries
    // the layout given to ShowLayoutModeSelect.
    if (OnClick)
        OnClick(this);
}

void ShowLayoutModeSelect(QWidget* button, int layout, std::function<void(QObject*)> callback)
{
    // The form must exist before this is called.
    if (!LayoutModeSelectForm)
        throw std::runtime_error("LayoutModeSelectForm not created");
    // Setting gLayout here makes a popup closed without a choice report the starting layout.
    gLayout = layout;
    // Places the popup just below the button's bottom-left corner, in global coordinates.
    LayoutModeSelectForm->move(button->mapToGlobal(QPoint(0, button->height())));
    LayoutModeSelectForm->OnClick = std::move(callback);
    LayoutModeSelectForm->show();
    if (layout >= 0 && layout < 13)
        LayoutModeSelectForm->Buttons[layout]->setChecked(true);
}

} // namespace mirel
