/*
 * Pops up a small frame of six checkable tool buttons, each with a label, that edit one shared
 * byte of render options bit by bit. ShowRenderPrefSelect loads the byte, places the popup under
 * the calling button, stores the callback and shows the form. Clicking button i flips bit i,
 * refreshes every button and label and calls the callback, and hiding the form calls it once more.
 * The form must be constructed first, because it registers itself as the instance that
 * ShowRenderPrefSelect uses. RenderPrefs reads the byte back at any time.
 */
#include "mirel/prog/ui/qt/RenderPrefSelect.h"

#include <QGridLayout>
#include <QLabel>
#include <QToolButton>
#include <stdexcept>

namespace mirel {

// A QPointer, so it turns null when the form is destroyed and ShowRenderPrefSelect then throws
// instead of using a dangling form.
QPointer<TRenderPrefSelectForm> RenderPrefSelectForm;

namespace {
// Bit i belongs to kRows[i], Buttons[i] and Labels[i]; bits 6 and 7 have no button.
std::uint8_t gPrefs = 0;

struct Row {
    const char* name;
    const char* hint;
    const char* set;
    const char* clear;
};
// The third text labels a set bit and the fourth a clear one: with bit 0 set, row 0 reads
// "Orthographic".
const Row kRows[6] = {
    {"PerpectiveBtn", "Use perspective/orthographic projection", "Orthographic", "Perspective"},
    {"ShowBacksidesBtn", "Show/hide backside triangles", "Triangle back sides shown", "Triangle back sides hidden"},
    {"BoundingboxBtn", "Show/hide bounding box", "Bounding box shown", "Bounding box hidden"},
    {"GroundplaneBtn", "Show/hide ground plane", "Ground plane shown", "Ground plane hidden"},
    {"WorldOrgBtn", "Show/hide world origin", "World origin shown", "World origin hidden"},
    {"ViewDescrBtn", "Show/hide view description", "View description shown", "View description hidden"},
};
} // namespace

std::uint8_t RenderPrefs() { return gPrefs; }

TRenderPrefSelectForm::TRenderPrefSelectForm(QWidget* parent) : QFrame(parent, Qt::Popup)
{
    setObjectName("RenderPrefSelectForm");
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    for (int i = 0; i < 6; ++i) {
        Buttons[i] = new QToolButton(this);
        Buttons[i]->setObjectName(kRows[i].name);
        Buttons[i]->setCheckable(true);
        Buttons[i]->setToolTip(kRows[i].hint);
        Buttons[i]->setFixedSize(20, 20);
        Labels[i] = new QLabel(this);
        grid->addWidget(Buttons[i], i, 0);
        grid->addWidget(Labels[i], i, 1);
        // The lambda captures i so that button i flips bit i; clicked passes the button's new
        // checked state.
        connect(Buttons[i], &QToolButton::clicked, this, [this, i](bool down) { TogglePrefs(i, down); });
    }
    resize(168, 135);
    RenderPrefSelectForm = this;
}

TRenderPrefSelectForm::~TRenderPrefSelectForm() = default;

void TRenderPrefSelectForm::UpdateButtons()
{
    for (int i = 0; i < 6; ++i) {
        // With gPrefs 0b000101, buttons 0 and 2 are checked and the rest are clear.
        const bool on = gPrefs & (1 << i);
        Buttons[i]->setChecked(on);
        Labels[i]->setText(on ? kRows[i].set : kRows[i].clear);
    }
}

void TRenderPrefSelectForm::TogglePrefs(int bit, bool down)
{
    if (bit < 0 || bit > 7)
        return;
    if (down)
        gPrefs |= std::uint8_t(1 << bit);
    else
        gPrefs &= std::uint8_t(~(1 << bit));
    UpdateButtons();
    if (OnClick)
        OnClick(this);
}

void TRenderPrefSelectForm::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    UpdateButtons();
}

void TRenderPrefSelectForm::hideEvent(QHideEvent* e)
{
    QFrame::hideEvent(e);
    // Closing the popup, including by a click outside it, reports once more so the caller sees the
    // final byte.
    if (OnClick)
        OnClick(this);
}

void ShowRenderPrefSelect(QWidget* button, std::uint8_t bits, TPopupCallback callback)
{
    if (!RenderPrefSelectForm)
        throw std::runtime_error("RenderPrefSelectForm not created");
    // The incoming byte replaces the previous state before the buttons are refreshed from it.
    gPrefs = bits;
    // The popup is a top-level window, so the button's bottom-left corner is mapped to global
    // coordinates.
    RenderPrefSelectForm->move(button->mapToGlobal(QPoint(0, button->height())));
    RenderPrefSelectForm->OnClick = std::move(callback);
    RenderPrefSelectForm->UpdateButtons();
    RenderPrefSelectForm->show();
}

} // namespace mirel
