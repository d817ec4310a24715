/*
 * Builds the skin import options dialog: two radio groups inside a raised panel with a "Don't ask
 * me again" box below, and OK and Cancel stacked on the right. TRadioGroup keeps its buttons in
 * Buttons in item order and gives each the same position as its id in a shared exclusive
 * QButtonGroup, so an item index and a button position are the same number. Both groups start on
 * item 0, and OK and Cancel end the dialog through accept and reject.
 */
#include "mirel/prog/views/SkinImportOptionsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace mirel {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent) : QGroupBox(caption, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QButtonGroup(this);
    for (const QString& text : items) {
        auto* b = new QRadioButton(text, this);
        // The id is taken before the button is appended, so ids run 0, 1, 2… in step with Buttons.
        group->addButton(b, int(Buttons.size()));
        layout->addWidget(b);
        Buttons << b;
    }
}

// Scans in item order and returns the first checked button; -1 when none is checked, as after
// SetItemIndex(-1).
int TRadioGroup::ItemIndex() const
{
    for (int i = 0; i < Buttons.size(); ++i)
        if (Buttons[i]->isChecked())
            return i;
    return -1;
}

void TRadioGroup::SetItemIndex(int index)
{
    // Checking one button of the exclusive group unchecks the one checked before.
    if (index >= 0 && index < Buttons.size()) {
        Buttons[index]->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: lift that while clearing.
    if (auto* group = Buttons.isEmpty() ? nullptr : Buttons[0]->group()) {
        group->setExclusive(false);
        for (QRadioButton* b : Buttons)
            b->setChecked(false);
        group->setExclusive(true);
    }
}

TSkinImportOptionsDlg::TSkinImportOptionsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("SkinImportOptionsDlg");
    setWindowTitle("Import Options");
    // Drops the title bar's context help button.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* outer = new QHBoxLayout(this);
    // A dialog border: the size is the dialog's own.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* left = new QVBoxLayout;
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto* groups = new QVBoxLayout(Bevel1);
    ReplaceInsertGrp = new TRadioGroup("Replace or Insert", {"Replace current skin", "Insert new skin"}, Bevel1);
    ReplaceInsertGrp->setObjectName("ReplaceInsertGrp");
    ReplaceInsertGrp->SetItemIndex(0);
    CropStretchGrp = new TRadioGroup("Crop or Stretch", {"Crop to skin size", "Stretch to skin size"}, Bevel1);
    CropStretchGrp->setObjectName("CropStretchGrp");
    CropStretchGrp->SetItemIndex(0);
    groups->addWidget(ReplaceInsertGrp);
    groups->addWidget(CropStretchGrp);
    left->addWidget(Bevel1);
    DontAskChk = new QCheckBox("Don't ask me again", this);
    DontAskChk->setObjectName("DontAskChk");
    left->addWidget(DontAskChk);
    // Stretch 1 gives the left column any spare width, so the button column keeps its own width.
    outer->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    // Enter presses OK, which accepts the dialog.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    right->addWidget(OKBtn);
    right->addWidget(CancelBtn);
    // The stretch keeps OK and Cancel at the top of their column.
    right->addStretch(1);
    outer->addLayout(right);
}

void TSkinImportOptionsDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the screen, not on the window that asks.
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        // The frame geometry includes the title bar, so the whole window is centred.
        QRect r = frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        move(r.topLeft());
    }
}

} // namespace mirel
