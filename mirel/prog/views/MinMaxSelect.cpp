/*
 * A popup for a minimum and a maximum kept in the globals CurrentMinimum and CurrentMaximum. Popup
 * fills them and shows the registered form, and showEvent copies them into the editors. Typing
 * writes back into the globals. A panel click or Return/Enter orders the pair and calls the
 * callback, and hiding does the same again. The callback can therefore run once for each click
 * plus once on hide.
 */
#include "mirel/prog/views/MinMaxSelect.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "orvik/foundation/core/OrvikErrors.h"

namespace mirel {

// Only the first form built registers here, and only its destructor clears it; Popup always uses
// this form.
TMinMaxSelectForm* MinMaxSelectForm = nullptr;
float CurrentMinimum = 0, CurrentMaximum = 0;

// Both editors accept -1000..1000. They and the panel are filtered by this form, so eventFilter
// sees their key presses and the panel's mouse releases.
TMinMaxSelectForm::TMinMaxSelectForm(QWidget* parent) : QWidget(parent, Qt::Popup)
{
    setObjectName("MinMaxSelectForm");
    setWindowTitle("MinMaxSelectForm");
    resize(104, 56);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    Panel = new QWidget(this);
    Panel->setObjectName("Panel");
    Panel->installEventFilter(this);
    outer->addWidget(Panel);
    auto* grid = new QGridLayout(Panel);
    grid->setContentsMargins(4, 4, 4, 4);
    auto edit = [this](const char* name) {
        auto* e = new TEditReal(Panel);
        e->setObjectName(name);
        e->MinValue = -1000;
        e->MaxValue = 1000;
        e->SetFormatString("###.##;;0");
        e->SetValidate(true);
        e->installEventFilter(this);
        return e;
    };
    grid->addWidget(new QLabel("Min", Panel), 0, 0);
    MinEdt = edit("MinEdt");
    grid->addWidget(MinEdt, 0, 1);
    grid->addWidget(new QLabel("Max", Panel), 1, 0);
    MaxEdt = edit("MaxEdt");
    grid->addWidget(MaxEdt, 1, 1);
    connect(MinEdt, &QLineEdit::textChanged, this, &TMinMaxSelectForm::MinEdtChange);
    connect(MaxEdt, &QLineEdit::textChanged, this, &TMinMaxSelectForm::MaxEdtChange);
    if (!MinMaxSelectForm)
        MinMaxSelectForm = this;
}

// OnHide is cleared first, so any hide from here on calls nothing.
TMinMaxSelectForm::~TMinMaxSelectForm()
{
    OnHide = nullptr;
    if (MinMaxSelectForm == this)
        MinMaxSelectForm = nullptr;
}

// Throws when no form exists. With an anchor, the popup opens just below it with the right edges
// aligned; without one it keeps its last position. Both callbacks are replaced each time.
void TMinMaxSelectForm::Popup(QWidget* anchor, float minimum, float maximum, TNotifyEvent callback)
{
    if (!MinMaxSelectForm)
        throw orvik::Exception("MinMaxSelectForm not created");
    TMinMaxSelectForm& f = *MinMaxSelectForm;
    CurrentMinimum = minimum;
    CurrentMaximum = maximum;
    if (anchor) {
        const QPoint p = anchor->mapToGlobal(QPoint(0, 0));
        f.move(p.x() + anchor->width() - f.width(), p.y() + anchor->height());
    }
    f.OnClick = callback;
    f.OnHide = callback;
    f.show();
}

// filling_ stops the textChanged slots, so the globals keep the values given to Popup and not the
// editors' formatted readings.
void TMinMaxSelectForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    filling_ = true;
    MinEdt->SetValue(CurrentMinimum);
    MaxEdt->SetValue(CurrentMaximum);
    filling_ = false;
    MinEdt->setFocus();
}

void TMinMaxSelectForm::MinEdtChange()
{
    if (!filling_)
        CurrentMinimum = float(MinEdt->Value());
}

void TMinMaxSelectForm::MaxEdtChange()
{
    if (!filling_)
        CurrentMaximum = float(MaxEdt->Value());
}

// Reads the editors, not the globals: Min 5 and Max 2 give CurrentMinimum 2 and CurrentMaximum 5;
// a pair already in order is left alone.
void TMinMaxSelectForm::orderPair()
{
    // A pair typed the wrong way round is handed back in order.
    if (MaxEdt->Value() < MinEdt->Value()) {
        CurrentMinimum = float(MaxEdt->Value());
        CurrentMaximum = float(MinEdt->Value());
    }
}

void TMinMaxSelectForm::PanelClick()
{
    orderPair();
    if (OnClick)
        OnClick(this);
}

// hide() triggers hideEvent, which orders the pair again and calls OnHide.
void TMinMaxSelectForm::FormDeactivate()
{
    orderPair();
    hide();
}

void TMinMaxSelectForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A popup hides itself when the user clicks elsewhere: that is its deactivation.
    orderPair();
    if (OnHide)
        OnHide(this);
}

// Returning true swallows the panel release and the Enter key, so neither is processed further.
bool TMinMaxSelectForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Panel && event->type() == QEvent::MouseButtonRelease) {
        PanelClick();
        return true;
    }
    if ((watched == MinEdt || watched == MaxEdt) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PanelClick();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirel
