/*
 * Shows which sixteen-index ranges of the palette the current skin's pixels use, and lets the user
 * change them. Unticking a range box repaints every unticked range through the skin's
 * ReplaceColors, and the grid's Replace action swaps the selected index for the nearest palette
 * match of a picked colour. Begin keeps a copy of the skin's pixels in a memory stream before the
 * modal loop. Finish puts that copy back unless the dialog was accepted, and Revert puts it back
 * on demand. updateCount_ marks the spans where the dialog sets the boxes itself, and the MDL
 * observer re-reads the usage whenever the model, skin or current colour changes.
 */
#include "mirel/prog/views/ColorView.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <bitset>

#include "mirel/prog/ui/model/colorselect.h"
#include "orvik/foundation/core/OrvikErrors.h"

namespace mirel {

using namespace orvik;

// The open viewer, if any: each constructor sets it to its own instance, and a destructor clears
// it only while it still points at that instance.
TColorViewer* ColorViewer = nullptr;

namespace {
// The current skin's usage counts, recounted so they match its pixels.
const std::array<std::uint32_t, 256>* SkinUsage()
{
    // No usable model or no current skin gives null, which every caller treats as no usage to
    // show. CountColorUsage runs on every call, so the counts are fresh but each call makes a full
    // pass over the pixels; the returned pointer refers into the skin itself.
    TMDLEditor& hub = MDLEditor();
    TMDLBitmap* skin = hub.ModelUsable() ? hub.GetCurrentSkin() : nullptr;
    if (!skin)
        return nullptr;
    skin->CountColorUsage();
    return &skin->ColorUsage;
}
} // namespace

TColorViewer::TColorViewer(QWidget* parent) : QDialog(parent)
{
    setObjectName("ColorViewer");
    setWindowTitle("Skin Colors");
    resize(431, 265);
    auto* layout = new QHBoxLayout(this);
    auto* ranges = new QVBoxLayout;
    ranges->addWidget(new QLabel("Ranges", this));
    auto* boxes = new QGridLayout;
    // Box r covers palette indices r*16 to r*16+15. Two ranges carry names instead of numbers, so
    // box 1 covers 16 to 31 and box 6 covers 96 to 111.
    static const char* const captions[16] = {"0-15",    "Shirt",   "32-47",   "48-63",   "64-79",   "80-95",
                                             "Pants",   "112-127", "128-143", "144-159", "160-175", "176-191",
                                             "192-207", "208-223", "224-239", "240-255"};
    for (int r = 0; r < 16; ++r) {
        auto* box = new QCheckBox(captions[r], this);
        box->setObjectName(QString("CheckBox%1").arg(r + 1));
        // FindRangeBox finds a box by this "Tag" property, not through CheckBox[], so the tag has
        // to stay equal to the range number.
        box->setProperty("Tag", r);
        box->setLayoutDirection(Qt::RightToLeft);
        box->setChecked(true);
        // clicked fires only on the user's clicks, not on the setChecked calls made by
        // RefreshRanges.
        connect(box, &QCheckBox::clicked, this, &TColorViewer::ExcludeClick);
        CheckBox[r] = box;
        // Two columns of eight: ranges 0 to 7 run down the first column and 8 to 15 down the
        // second.
        boxes->addWidget(box, r % 8, r / 8);
    }
    ranges->addLayout(boxes);
    ranges->addStretch(1);
    layout->addLayout(ranges);

    auto* colors = new QVBoxLayout;
    colors->addWidget(new QLabel("Colors", this));
    QuakePalette = new TWinGPaletteEdit(this);
    QuakePalette->setObjectName("QuakePalette");
    QuakePalette->SetWidthCount(16);
    QuakePalette->SetCellWidth(12);
    QuakePalette->SetCellHeight(12);
    QuakePalette->SetAutoSize(true);
    QuakePalette->SetAutoSizeZoomPctg(100);
    QuakePalette->BackgroundColor = RGB(0, 0, 0);
    QuakePalette->SetBitmapFitting(bfNone);
    // In a layout the surface takes the size it is given: the bitmap's, one to one.
    QuakePalette->setFixedSize(QuakePalette->BitmapWidth(), QuakePalette->BitmapHeight());
    QuakePalette->SetColorIndex(0);
    QuakePalette->SetMarkUnusedColors(true);
    QuakePalette->SetObserveMDL(true);
    QuakePalette->SetShowAllColors(true);
    QuakePalette->Loaded();
    // The filter lets eventFilter see the grid's double clicks.
    QuakePalette->installEventFilter(this);
    QuakePalette->setContextMenuPolicy(Qt::CustomContextMenu);
    PalettePopup = new QMenu(this);
    PalettePopup->setObjectName("PalettePopup");
    Replace1 = PalettePopup->addAction("Replace");
    Replace1->setObjectName("Replace1");
    // Replace from the menu runs the same code as a double click on the grid.
    connect(Replace1, &QAction::triggered, this, &TColorViewer::QuakePaletteDblClick);
    // Each time the menu opens, Replace is enabled only if the current colour has pixels in the
    // skin.
    connect(PalettePopup, &QMenu::aboutToShow, this, &TColorViewer::PalettePopupPopup);
    connect(QuakePalette, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PalettePopup->popup(QuakePalette->mapToGlobal(p)); });
    colors->addWidget(QuakePalette);
    ShowColorsCheck = new QCheckBox("Show Unused Colors", this);
    ShowColorsCheck->setObjectName("ShowColorsCheck");
    ShowColorsCheck->setChecked(true);
    connect(ShowColorsCheck, &QCheckBox::clicked, this, &TColorViewer::ShowColorsCheckClick);
    colors->addWidget(ShowColorsCheck);
    colors->addStretch(1);
    layout->addLayout(colors);

    auto* buttons = new QVBoxLayout;
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    RevertBtn = new QPushButton("Revert", this);
    RevertBtn->setObjectName("RevertBtn");
    // Not auto-default, so giving Revert the focus never makes it the button that Enter presses.
    RevertBtn->setAutoDefault(false);
    connect(RevertBtn, &QPushButton::clicked, this, &TColorViewer::RevertBtnClick);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(RevertBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    MDLObserver.Owner = this;
    // All three notifications lead to the same full refresh of the title, the boxes and the grid.
    auto change = [this](TMDLObserver*) { MDLChange(); };
    MDLObserver.OnCurrentColorChange = change;
    MDLObserver.OnCurrentSkinChange = change;
    MDLObserver.OnMDLChange = change;
    MDLObserver.Attach();
    MDLObserver.Enabled = true;
    ColorViewer = this;
}

TColorViewer::~TColorViewer()
{
    // Disabled first, so no notification reaches the dialog while it is being destroyed.
    MDLObserver.Enabled = false;
    if (ColorViewer == this)
        ColorViewer = nullptr;
}

// Returns false, and Execute then shows nothing, without a usable model and a current skin.
// Otherwise it replaces any earlier backup with a fresh copy of the pixels.
bool TColorViewer::Begin()
{
    TMDLEditor& hub = MDLEditor();
    if (!hub.ModelUsable() || !hub.GetCurrentSkin())
        return false;
    backup_ = std::make_unique<TMemoryStream>();
    hub.GetCurrentSkin()->SavePixels(*backup_);
    // Replace acts on the grid's cell and is offered for the hub's colour: both start alike.
    QuakePalette->SetColorIndex(hub.CurrentColor);
    // Nothing has changed yet, so there is nothing to revert.
    RevertBtn->setEnabled(false);
    RefreshRanges();
    return true;
}

// Does nothing without a backup or a skin. The stream is rewound before every load because Revert
// followed by Cancel restores twice from the same backup.
void TColorViewer::restoreBackup()
{
    TMDLEditor& hub = MDLEditor();
    TMDLBitmap* skin = hub.GetCurrentSkin();
    if (!backup_ || !skin)
        return;
    backup_->Seek(0, 0);
    skin->LoadPixels(*backup_);
    // Recounted so the usage the boxes read matches the restored pixels.
    skin->CountColorUsage();
    // Every skin view repaints.
    hub.SetShirtColor(hub.ShirtColor);
}

// Only an Accepted result keeps the edits. The backup is dropped in either case, so HasBackup is
// false afterwards.
void TColorViewer::Finish(int result)
{
    if (result != QDialog::Accepted)
        restoreBackup();
    backup_.reset();
}

// An exception out of the modal loop still restores the pixels before it is passed on.
int TColorViewer::Execute()
{
    if (!Begin())
        return QDialog::Rejected;
    int result = QDialog::Rejected;
    try {
        result = exec();
    } catch (...) {
        Finish(QDialog::Rejected);
        throw;
    }
    Finish(result);
    return result;
}

void TColorViewer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // On each show the boxes are set from the skin as it is at that moment.
    RefreshRanges();
}

QCheckBox* TColorViewer::FindRangeBox(int range) const
{
    // Searches every child check box that carries a "Tag" property, so ShowColorsCheck, which has
    // none, is never returned. A range outside 0 to 15 finds no box and throws.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        if (box->property("Tag").isValid() && box->property("Tag").toInt() == range)
            return box;
    throw Exception("Checkbox not found");
}

// A box ends up ticked exactly when its sixteen usage counts add up to more than zero; for
// example, box 2 sums indices 32 to 47. Without a usable skin the boxes keep their state and only
// the title changes.
void TColorViewer::RefreshRanges()
{
    TMDLEditor& hub = MDLEditor();
    const bool usable = hub.ModelUsable() && hub.GetCurrentSkin();
    setWindowTitle(usable ? QString::fromStdString("Skin Colors - " + hub.GetCurrentSkinName()) : "Skin Colors");
    ++updateCount_;
    if (const auto* usage = usable ? SkinUsage() : nullptr) {
        for (int r = 0; r < 16; ++r) {
            // The sum is 64-bit, so sixteen 32-bit counts cannot overflow it.
            std::uint64_t sum = 0;
            for (int i = 0; i < 16; ++i)
                sum += (*usage)[std::size_t(r * 16 + i)];
            FindRangeBox(r)->setChecked(sum != 0);
        }
    }
    --updateCount_;
    // The crossed-out cells follow the skin's pixels.
    QuakePalette->SetShowAllColors(QuakePalette->ShowAllColors());
}

void TColorViewer::ExcludeClick()
{
    auto* box = qobject_cast<QCheckBox*>(sender());
    // Only unticking acts, and only outside the dialog's own updates. Ticking a box again changes
    // no pixels, and the next refresh sets the box from the usage.
    if (updateCount_ == 0 && box && !box->isChecked())
        ExcludeRanges();
}

void TColorViewer::ExcludeRanges()
{
    TMDLEditor& hub = MDLEditor();
    if (!hub.ModelUsable() || !hub.GetCurrentSkin())
        return;
    // Builds one set from every unticked range, not just the box that was clicked, and hands it to
    // ReplaceColors. The observer is off during the change so the hub's notifications cannot
    // re-enter RefreshRanges halfway; the refresh is called directly instead. An exception
    // restores the observer and the counter before it is passed on, and Revert is enabled only
    // after a change that succeeded.
    ++updateCount_;
    MDLObserver.Enabled = false;
    try {
        std::bitset<256> set;
        for (int r = 0; r < 16; ++r)
            if (!FindRangeBox(r)->isChecked())
                for (int i = 0; i < 16; ++i)
                    set.set(std::size_t(r * 16 + i));
        hub.GetCurrentSkin()->ReplaceColors(set);
        hub.SetModified(true);
        RefreshRanges();
    } catch (...) {
        MDLObserver.Enabled = true;
        --updateCount_;
        throw;
    }
    MDLObserver.Enabled = true;
    --updateCount_;
    RevertBtn->setEnabled(true);
}

bool TColorViewer::currentColorUsed() const
{
    // Reads the hub's current colour, not the grid's selected cell.
    const auto* usage = SkinUsage();
    return usage && (*usage)[MDLEditor().CurrentColor] != 0;
}

void TColorViewer::PalettePopupPopup() { Replace1->setEnabled(currentColorUsed()); }

bool TColorViewer::eventFilter(QObject* watched, QEvent* event)
{
    // The first press of a double click has already picked the cell.
    if (watched == QuakePalette && event->type() == QEvent::MouseButtonDblClick)
        QuakePaletteDblClick();
    // Events are always passed on, so the grid still handles its own clicks.
    return QDialog::eventFilter(watched, event);
}

void TColorViewer::QuakePaletteDblClick()
{
    // A colour with no pixels in the skin has nothing to replace.
    if (!currentColorUsed())
        return;
    // The pop-up opens at the selected cell's lower-left corner.
    const TRect cell = QuakePalette->CellRect(QuakePalette->ColorIndex());
    // The colour pop-up is created once, with this dialog as its parent, and reused afterwards.
    if (!SelectColorDlg)
        new TSelectColorDlg(this);
    ShowSelectColorAt(QuakePalette->mapToGlobal(QPoint(cell.Left, cell.Bottom)), QuakePalette->GetColor(),
                      [this](QObject* sender) { ColorSelected(sender); });
}

void TColorViewer::ColorSelected(QObject*)
{
    TMDLEditor& hub = MDLEditor();
    if (!hub.ModelUsable() || !hub.GetCurrentSkin())
        return;
    // The mask keeps only the low three bytes of the chosen colour before the current colour map's
    // palette looks up the closest index.
    const int index = hub.GetCurrentColorMap().Palette().NearestIndex(SelectedColor() & 0xFFFFFF);
    // Every pixel of the grid's selected index becomes the found index; the refresh then re-ticks
    // or unticks any range whose usage changed.
    hub.ReplaceSkinColor(std::uint8_t(QuakePalette->ColorIndex()), std::uint8_t(index));
    RefreshRanges();
}

void TColorViewer::ShowColorsCheckClick() { QuakePalette->SetShowAllColors(ShowColorsCheck->isChecked()); }

void TColorViewer::RevertBtnClick()
{
    // Works only between Begin and Finish. The backup is kept, so a later Cancel restores the same
    // pixels again.
    if (!backup_)
        return;
    restoreBackup();
    QuakePalette->SetShowAllColors(QuakePalette->ShowAllColors());
    RefreshRanges();
    RevertBtn->setEnabled(false);
}

void TColorViewer::MDLChange() { RefreshRanges(); }

} // namespace mirel
