/*
 * Builds a dialog for the floating-point unit's rounding mode, precision mode and exception mask,
 * first showing the unit's current state. Each click writes to the unit at once through the
 * FltMath setters. OK and Cancel only close the dialog, and Cancel does not undo changes already
 * made.
 */
#include "mirel/prog/ui/qt/FltPtdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "mirel/prog/ui/core/FltMath.h"

namespace mirel {

namespace {
// Button ids are the item positions 0..n-1, so a clicked id is passed straight on as the mode
// index.
QGroupBox* radioGroup(QWidget* parent, const char* name, const QString& caption, const QStringList& items,
                      QButtonGroup*& group)
{
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    auto* lay = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto* rb = new QRadioButton(items[i], box);
        group->addButton(rb, i);
        lay->addWidget(rb);
    }
    return box;
}
} // namespace

TFloatingPointDlg::TFloatingPointDlg(QWidget* owner) : QDialog(owner)
{
    setObjectName("FloatingPointDlg");
    setWindowTitle("Floating Point Settings");
    auto* main = new QVBoxLayout(this);
    RoundModeGrp = radioGroup(this, "RoundModeGrp", "Round Mode", {"Nearest", "Down", "Up", "Truncate"},
                              roundButtons);
    PrecModeGrp = radioGroup(this, "PrecModeGrp", "Precision Mode", {"Single", "Reserved", "Double", "Extended"},
                             precButtons);
    ExceptGrp = new QGroupBox("Exception Mask", this);
    ExceptGrp->setObjectName("ExceptGrp");
    auto* el = new QVBoxLayout(ExceptGrp);
    // Check box i stands for mask bit i: a mask of 0x05 checks InvalidOp and ZeroDivide.
    const char* names[6] = {"InvalidOp", "Denormalized", "ZeroDivide", "Overflow", "Underflow", "Precision"};
    for (int i = 0; i < 6; ++i) {
        exceptBoxes[i] = new QCheckBox(names[i], ExceptGrp);
        exceptBoxes[i]->setObjectName(QString("CheckBox%1").arg(i + 1));
        exceptBoxes[i]->setProperty("tag", i);
        el->addWidget(exceptBoxes[i]);
    }
    main->addWidget(RoundModeGrp);
    main->addWidget(PrecModeGrp);
    main->addWidget(ExceptGrp);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    main->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // Show the unit's current state before wiring, so showing it changes nothing.
    roundButtons->button(GetRoundMode())->setChecked(true);
    precButtons->button(GetPrecisionMode())->setChecked(true);
    const int mask = GetExceptionMask();
    for (int i = 0; i < 6; ++i)
        exceptBoxes[i]->setChecked(mask & (1 << i));

    // idClicked and clicked fire only on user clicks, not on setChecked.
    connect(roundButtons, &QButtonGroup::idClicked, this, &TFloatingPointDlg::RoundModeGrpClick);
    connect(precButtons, &QButtonGroup::idClicked, this, &TFloatingPointDlg::PrecModeGrpClick);
    for (int i = 0; i < 6; ++i)
        connect(exceptBoxes[i], &QCheckBox::clicked, this, [this, i](bool on) { CheckBox1Click(i, on); });
}

void TFloatingPointDlg::RoundModeGrpClick(int index) { SetRoundMode(index); }

void TFloatingPointDlg::PrecModeGrpClick(int index) { SetPrecisionMode(index); }

void TFloatingPointDlg::CheckBox1Click(int tag, bool checked)
{
    // Starts from the unit's current mask rather than the check boxes, so bits above 5 are kept.
    // For example, 0x3F with ZeroDivide (tag 2) unchecked becomes 0x3B.
    int mask = GetExceptionMask();
    if (checked)
        mask |= 1 << tag;
    else
        mask &= ~(1 << tag);
    SetExceptionMask(mask);
}

} // namespace mirel
