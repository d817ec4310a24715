#include "mirel/prog/ui/qt/LayoutModeSelect.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QToolButton>
#include <stdexcept>

namespace mirel {

QPointer<TLayoutModeSelectForm> LayoutModeSelectForm;

namespace {
int gLayout = 0;
} // namespace

int SelectedLayout() { return gLayout; }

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
            b->setText(QString::number(n));
            b->setProperty("tag", n);
            b->setFixedSize(21, 21);
            group->addButton(b, n);
            grid->addWidget(b, r, c);
            Buttons[n] = b;
            connect(b, &QToolButton::clicked, this, [this, n] { ButtonClick(n); });
        }
    resize(135, 91);
    LayoutModeSelectForm = this;
}

void TLayoutModeSelectForm::ButtonClick(int layout)
{
    gLayout = layout;
    if (OnClick)
        OnClick(this);
}

void TLayoutModeSelectForm::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    if (gLayout >= 0 && gLayout < 13)
        Buttons[gLayout]->setChecked(true);
}

void TLayoutModeSelectForm::hideEvent(QHideEvent* e)
{
    QFrame::hideEvent(e);
    if (OnClick)
        OnClick(this);
}

void ShowLayoutModeSelect(QWidget* button, int layout, std::function<void(QObject*)> callback)
{
    if (!LayoutModeSelectForm)
        throw std::runtime_error("LayoutModeSelectForm not created");
    gLayout = layout;
    LayoutModeSelectForm->move(button->mapToGlobal(QPoint(0, button->height())));
    LayoutModeSelectForm->OnClick = std::move(callback);
    LayoutModeSelectForm->show();
    if (layout >= 0 && layout < 13)
        LayoutModeSelectForm->Buttons[layout]->setChecked(true);
}

} // namespace mirel
