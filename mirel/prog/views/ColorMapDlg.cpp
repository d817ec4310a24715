/*
 * Dialog for editing one colour map at a time of the model held by MDLEditor, either the global
 * default map or a skin's own map. Execute runs Begin, which fills the skin combo and selects a
 * map, then the modal loop, then Finish, which keeps or undoes the edits. Calculate writes the
 * range and fullbright count into the map and recomputes it at once, updating the editor's palette
 * when that map is the one in use. The values read at selection are stored, so Revert, Cancel or
 * switching maps can recompute the map with them, and filling_ keeps combo changes made by the
 * code from counting as a user's choice.
 */
#include "mirel/prog/views/ColorMapDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "orvik/colour/DefPal.h"
#include "orvik/foundation/core/StrUtils.h"

namespace mirel {

using namespace orvik;

// Builds the layout in code: the combo and colormap picture on the left, and the two value fields,
// the Quake check box and the buttons on the right; the model observer is attached last.
TColormapDialog::TColormapDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName("ColormapDialog");
    setWindowTitle("Colormap");
    resize(501, 365);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    SkinCombo = new QComboBox(this);
    SkinCombo->setObjectName("SkinCombo");
    connect(SkinCombo, &QComboBox::currentIndexChanged, this, &TColormapDialog::SkinComboChange);
    left->addWidget(SkinCombo);
    Surface = new TWinGSurface(this);
    Surface->setObjectName("Surface");
    // The picture is shown unscaled at 100 percent on a black background, in a fixed 256 by 320
    // area.
    Surface->SetBitmapFitting(bfNone);
    Surface->SetAutoSizeZoomPctg(100);
    Surface->SetAutoSize(true);
    Surface->BackgroundColor = RGB(0, 0, 0);
    Surface->SetBitmapWidth(256);
    Surface->SetBitmapHeight(320);
    Surface->setFixedSize(256, 320);
    left->addWidget(Surface);
    left->addStretch(1);
    layout->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel("Range", this), 0, 0);
    RangeEdit = new TEditReal(this);
    RangeEdit->setObjectName("RangeEdit");
    // Range entries are validated against 0.5 to 4.5, fullbright counts against 1 to 256.
    RangeEdit->MinValue = 0.5L;
    RangeEdit->MaxValue = 4.5L;
    RangeEdit->SetFormatString("0.0##");
    RangeEdit->SetValidate(true);
    RangeEdit->setToolTip("Range of the colormap (1 dark, 2 normal, 3 light)");
    fields->addWidget(RangeEdit, 0, 1);
    fields->addWidget(new QLabel("Fullbrights", this), 1, 0);
    FullbrightEdit = new TEditCardinal(this);
    FullbrightEdit->setObjectName("FullbrightEdit");
    FullbrightEdit->SetMinValue(1);
    FullbrightEdit->SetMaxValue(256);
    FullbrightEdit->SetValidate(true);
    FullbrightEdit->setToolTip("Number of fullbright colors at the end of the palette");
    fields->addWidget(FullbrightEdit, 1, 1);
    right->addLayout(fields);
    QuakeCheck = new QCheckBox("Quake Map", this);
    QuakeCheck->setObjectName("QuakeCheck");
    QuakeCheck->setToolTip("Use Quake color matching instead of Mirel color matching algorithm");
    right->addWidget(QuakeCheck);
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    // OK is the default button, and Calculate and Revert are not auto-default, so Enter accepts
    // the dialog instead of recalculating.
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    ApplyBtn = new QPushButton("Calculate", this);
    ApplyBtn->setObjectName("ApplyBtn");
    ApplyBtn->setAutoDefault(false);
    connect(ApplyBtn, &QPushButton::clicked, this, &TColormapDialog::ApplyBtnClick);
    RevertBtn = new QPushButton("Revert", this);
    RevertBtn->setObjectName("RevertBtn");
    RevertBtn->setAutoDefault(false);
    connect(RevertBtn, &QPushButton::clicked, this, &TColormapDialog::RevertBtnClick);
    for (QPushButton* b : {OKBtn, CancelBtn, ApplyBtn, RevertBtn})
        right->addWidget(b);
    right->addStretch(1);
    layout->addLayout(right);

    MDLObserver.Owner = this;
    MDLObserver.Attach();
    MDLObserver.Enabled = true;
}

// Disables the observer that the constructor enabled.
TColormapDialog::~TColormapDialog() { MDLObserver.Enabled = false; }

// Fills the combo with the global entry and, only when the model does not use a global palette,
// one entry per skin; it then selects the current skin's map or else the global one.
void TColormapDialog::Begin()
{
    TMDLEditor& hub = MDLEditor();
    TMDL& model = *hub.Model;
    const bool perSkin = !model.Properties->GlobalPalette;
    // clear and addItem emit currentIndexChanged, and filling_ makes SkinComboChange ignore those
    // signals.
    filling_ = true;
    SkinCombo->clear();
    SkinCombo->addItem("Global colormap");
    if (perSkin)
        for (int i = 0; i < model.Skins->SkinCount; ++i)
            SkinCombo->addItem(QString::fromStdString(ExtractFileBaseName(model.Skins->Skins(i)->Name) + " colormap"));
    filling_ = false;
    // -1 stands for the global map; a current skin index outside 0 to SkinCount - 1 falls back to
    // it.
    const int first = perSkin && hub.CurrentSkinIndex >= 0 && hub.CurrentSkinIndex < model.Skins->SkinCount
                          ? hub.CurrentSkinIndex
                          : -1;
    SelectColorMap(first);
}

// Accepted keeps the edits through ConfirmChanges; any other result, such as Cancel's reject,
// undoes them.
void TColormapDialog::Finish(int result)
{
    if (result == QDialog::Accepted)
        ConfirmChanges();
    else
        DiscardChanges();
}

int TColormapDialog::Execute()
{
    Begin();
    const int result = exec();
    Finish(result);
    return result;
}

void TColormapDialog::SelectColorMap(int index)
{
    TMDLEditor& hub = MDLEditor();
    TMDL& model = *hub.Model;
    filling_ = true;
    // Item 0 is the global map, so skin index i sits at item i + 1 and -1 selects item 0.
    SkinCombo->setCurrentIndex(index + 1);
    filling_ = false;
    // Any index outside the skins, -1 included, selects the global default map.
    if (index >= 0 && index < model.Skins->SkinCount) {
        TMDLBitmap* skin = model.Skins->Skins(index);
        setWindowTitle(QString::fromStdString("Colormap - " + ExtractFileBaseName(skin->Name)));
        EditedMap = &skin->ColorMap();
        // A skin's map is in use only when skins have their own palettes and it is the editor's
        // current skin; the global map is in use whenever the model uses the global palette.
        MapInUse = !model.Properties->GlobalPalette && index == hub.CurrentSkinIndex;
    } else {
        setWindowTitle("Colormap - Global");
        EditedMap = &DefaultColorMap();
        MapInUse = model.Properties->GlobalPalette;
    }
    RangeEdit->SetValue(EditedMap->BrightnessRange);
    FullbrightEdit->SetValue(EditedMap->FullbrightCount);
    // The values at selection are kept for Revert, Cancel and the comparison in ConfirmChanges;
    // Revert starts disabled because nothing has been recalculated yet.
    StoredRange = EditedMap->BrightnessRange;
    StoredFullbrights = EditedMap->FullbrightCount;
    RevertBtn->setEnabled(false);
    ShowColorMap();
}

void TColormapDialog::Recalculate(int fullbrights, long double range)
{
    // Nothing is edited before a map has been selected.
    if (!EditedMap)
        return;
    EditedMap->BrightnessRange = range;
    EditedMap->FullbrightCount = fullbrights;
    // The check box chooses the algorithm at each recalculation, so toggling it alone changes
    // nothing until the next Calculate.
    if (QuakeCheck->isChecked())
        EditedMap->CalcLightTable();
    else
        EditedMap->Calculate();
    // Only the map in use feeds the editor's palette; recalculating any other map changes only its
    // picture.
    if (MapInUse) {
        MDLEditor().UpdatePalette();
        MDLEditor().NotifyPaletteChange();
    }
    ShowColorMap();
}

void TColormapDialog::ShowColorMap()
{
    if (!EditedMap)
        return;
    TWinGBitmap& picture = EditedMap->GetPicture();
    Surface->BackgroundBitmap = &picture;
    Surface->SetBitmapWidth(picture.Width());
    Surface->SetBitmapHeight(picture.Height());
    // The picture's own palette, entry for entry: a display palette with reserved system
    // colours would show the last entries (255, fullbrights) in colours the map does not hold.
    TWinGPalette shown;
    // Falls back to the map's own palette handle when the picture holds none.
    shown.AssignHandle(picture.GetPalette() ? picture.GetPalette() : EditedMap->Palette().Handle());
    Surface->SetPalette(shown.Handle());
    Surface->update();
}

void TColormapDialog::ApplyBtnClick()
{
    Recalculate(FullbrightEdit->Value(), RangeEdit->Value());
    // An enabled Revert records that the map now differs from the stored values, and both
    // ConfirmChanges and DiscardChanges read it.
    RevertBtn->setEnabled(true);
}

void TColormapDialog::RevertBtnClick()
{
    // Recomputes the map with the stored values and puts them back into the fields.
    Recalculate(StoredFullbrights, StoredRange);
    RangeEdit->SetValue(StoredRange);
    FullbrightEdit->SetValue(StoredFullbrights);
    RevertBtn->setEnabled(false);
}

void TColormapDialog::ConfirmChanges()
{
    bool changed = RevertBtn->isEnabled();
    // Values typed but never calculated are applied now, so OK keeps what the fields show. For
    // example, if the range is changed from 2 to 3 without Calculate, Revert is still disabled but
    // the values differ, so Recalculate runs and changed becomes true.
    if (!changed && (RangeEdit->Value() != StoredRange || FullbrightEdit->Value() != StoredFullbrights)) {
        Recalculate(FullbrightEdit->Value(), RangeEdit->Value());
        changed = true;
    }
    // A skin's own colour map is saved with the model; the global one belongs to the program.
    if (changed && EditedMap && EditedMap != &DefaultColorMap())
        MDLEditor().SetModified(true);
}

void TColormapDialog::DiscardChanges()
{
    // Only a calculation alters the map, and typed but uncalculated values never reach it, so with
    // Revert disabled there is nothing to undo.
    if (RevertBtn->isEnabled())
        Recalculate(StoredFullbrights, StoredRange);
}

void TColormapDialog::SkinComboChange(int item)
{
    // Ignores changes made while the code fills the combo, and the -1 that a cleared combo
    // reports.
    if (filling_ || item < 0)
        return;
    // Edits to the map being left are undone before the new one is selected; the item is shifted
    // back by one to give a skin index.
    DiscardChanges();
    SelectColorMap(item - 1);
}

} // namespace mirel
