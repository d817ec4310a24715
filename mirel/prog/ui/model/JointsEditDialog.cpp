/*
 * Builds the Edit Joint dialog: nine grid rows, one per channel 0 to 8, each with a toggle button,
 * a caption and a read-only track-name field, plus a Close button. Showing the dialog reads the
 * current Object into the rows and remembers each channel's animatable state. A click writes that
 * channel to the object at once and bolds its field while it differs from the remembered state.
 * When the dialog closes through done, any difference from the remembered states is announced to
 * MDLEditor, which is marked modified.
 */
#include "mirel/prog/ui/model/JointsEditDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "orvik/hub/MDLEdit.h"

namespace mirel {

namespace {
// All three tables are indexed by channel: move, rotate, then scale, each in X, Y, Z order.
const char* kCaptions[9] = {"Move X", "Move Y", "Move Z", "Rotate X", "Rotate Y", "Rotate Z", "Scale X", "Scale Y", "Scale Z"};
const char* kHints[9] = {"Move in X direction", "Move in Y direction", "Move in Z direction",
                         "Rotate around X",     "Rotate around Y",     "Rotate around Z",
                         "Scale in X direction", "Scale in Y direction", "Scale in Z direction"};
const char* kEdits[9] = {"MXEdt", "MYEdt", "MZEdt", "RXEdt", "RYEdt", "RZEdt", "SXEdt", "SYEdt", "SZEdt"};
} // namespace

TJointsEditDlg::TJointsEditDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("JointsEditDlg");
    setWindowTitle("Edit Joint");
    auto* grid = new QGridLayout(this);
    for (int c = 0; c < 9; ++c) {
        auto* b = new QToolButton(this);
        b->setCheckable(true);
        b->setToolTip("Toggle pivot animatability");
        b->setObjectName(QString("PivotBtn%1").arg(c + 1));
        auto* l = new QLabel(kCaptions[c], this);
        l->setToolTip(kHints[c]);
        auto* e = new QLineEdit(this);
        e->setObjectName(kEdits[c]);
        e->setReadOnly(true);
        e->setProperty("tag", c);
        // The read-only fields take the button colour as their base.
        QPalette p = e->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Button));
        e->setPalette(p);
        grid->addWidget(b, c, 0);
        grid->addWidget(l, c, 1);
        grid->addWidget(e, c, 2);
        Buttons[std::size_t(c)] = b;
        Edits[std::size_t(c)] = e;
        // clicked comes after a checkable button has toggled, so PivotClick reads the new state.
        connect(b, &QToolButton::clicked, this, [this, c] { PivotClick(c); });
    }
    CloseBtn = new QPushButton("Close", this);
    CloseBtn->setObjectName("CloseBtn");
    CloseBtn->setDefault(true);
    grid->addWidget(CloseBtn, 9, 0, 1, 3, Qt::AlignHCenter);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
}

void TJointsEditDlg::ShowObject()
{
    for (int c = 0; c < 9; ++c) {
        // With no Object every row shows unchecked and empty, and the remembered states become
        // false.
        const bool on = Object && Object->Animatable(c);
        Buttons[std::size_t(c)]->setChecked(on);
        Edits[std::size_t(c)]->setText(Object ? QString::fromStdString(Object->TrackName(c)) : QString());
        QFont f = Edits[std::size_t(c)]->font();
        f.setBold(false);
        Edits[std::size_t(c)]->setFont(f);
        // The state at show time becomes the base for both the bold marks and ChannelsChanged.
        remembered_[std::size_t(c)] = on;
    }
}

void TJointsEditDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    ShowObject();
}

void TJointsEditDlg::PivotClick(int c)
{
    if (!Object)
        return;
    const bool down = Buttons[std::size_t(c)]->isChecked();
    // The object changes immediately; closing does not undo it.
    Object->SetAnimatable(c, down);
    QLineEdit* e = Edits[std::size_t(c)];
    e->setText(QString::fromStdString(Object->TrackName(c)));
    QFont f = e->font();
    // Toggling back to the remembered state clears the bold.
    f.setBold(down != remembered_[std::size_t(c)]);
    e->setFont(f);
}

bool TJointsEditDlg::ChannelsChanged() const
{
    if (!Object)
        return false;
    // Compares the object itself, so changes made to it elsewhere while the dialog is open also
    // count.
    for (int c = 0; c < 9; ++c)
        if (Object->Animatable(c) != remembered_[std::size_t(c)])
            return true;
    return false;
}

void TJointsEditDlg::done(int r)
{
    // accept and reject both end in done, so every way of closing reports a change.
    if (ChannelsChanged()) {
        orvik::MDLEditor().NotifyJointsChange();
        orvik::MDLEditor().SetModified(true);
    }
    QDialog::done(r);
}

} // namespace mirel
