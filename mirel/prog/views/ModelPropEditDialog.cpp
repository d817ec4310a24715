/*
 * Builds a tabbed dialog that shows the model's element counts and bounding boxes and edits its
 * skin size, palette mode, eye position, sync type and effect flags. Execute calls Begin, which
 * fills every page from the hub's model. It then runs the modal loop and hands the result to
 * Finish, which writes the edited values back only on Accepted and marks the model modified.
 * accept keeps the dialog open while a size or eye-position field is out of its limits. The effect
 * flags live in EditedFlags while the dialog is open; the named and the numbered check boxes both
 * edit that word and are redrawn from it after each click.
 */
#include "mirel/prog/views/ModelPropEditDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <cmath>

#include "orvik/foundation/core/Format.h"
#include "orvik/foundation/core/NumUtils.h"
#include "orvik/foundation/core/OrvikErrors.h"
#include "mirel/prog/ui/core/FloatFmt.h"

namespace mirel {

using namespace orvik;

namespace {

// Makes a read-only, unselectable table with one row per entry in rows. Each row label goes into
// column 0, and the other cells stay empty for Begin to fill. The last column stretches to the
// table's width.
QTableWidget* MakeGrid(QWidget* parent, const QStringList& columns, const QStringList& rows, const char* name)
{
    auto* grid = new QTableWidget(rows.size(), columns.size(), parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels(columns);
    grid->verticalHeader()->hide();
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->setFocusPolicy(Qt::NoFocus);
    for (int r = 0; r < rows.size(); ++r)
        grid->setItem(r, 0, new QTableWidgetItem(rows[r]));
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// Read-only text block on the button background, used for the explanation under each page's
// controls.
QPlainTextEdit* MakeMemo(QWidget* parent, const QString& text)
{
    auto* memo = new QPlainTextEdit(text, parent);
    memo->setReadOnly(true);
    memo->setBackgroundRole(QPalette::Button);
    return memo;
}

// Prints each coordinate with no decimals, joined by commas; for example 12, -3 and 40 give
// "12,-3,40".
QString BoundsText(float x, float y, float z)
{
    return QString::fromStdString(Format("%.0f,%.0f,%.0f", {double(x), double(y), double(z)}));
}

} // namespace

TModelPropEditDlg::TModelPropEditDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName("ModelPropEditDlg");
    setWindowTitle("Model Properties");
    resize(487, 355);
    auto* layout = new QHBoxLayout(this);
    PageControl2 = new QTabWidget(this);
    PageControl2->setObjectName("PageControl2");
    layout->addWidget(PageControl2, 1);
    auto* buttons = new QVBoxLayout;
    OKBtn = new QPushButton("OK", this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    CancelBtn = new QPushButton("Cancel", this);
    CancelBtn->setObjectName("CancelBtn");
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // Contents.
    ContentsGrid = MakeGrid(this, {"Contents", "Count"},
                            {"Skins", "Frames", "Objects", "Skin Vertices", "Frame Vertices", "Triangles"}, "ContentsGrid");
    // The row order here must match the counts array in Begin, which writes column 1 by row index.
    PageControl2->addTab(ContentsGrid, "Contents");

    // Bounds.
    auto* bounds = new QWidget(this);
    auto* bl = new QVBoxLayout(bounds);
    // Column 1 is filled from the current frame and column 2 from the whole model, both by Begin's
    // column lambda.
    BoundsGrid = MakeGrid(bounds, {"Bounds", "Current Frame", "All Frames"},
                          {"Dimensions (x,y,z)", "Upper Limit (x,y,z)", "Lower Limit (x,y,z)"}, "BoundsGrid");
    bl->addWidget(BoundsGrid);
    bl->addWidget(MakeMemo(bounds, "The bounding boxes for the 3D frames are show here. The All Frames \n"
                                   "bounding box is the box in which all the bounding boxes of separate \n"
                                   "frames will fit."));
    PageControl2->addTab(bounds, "Bounds");

    // Skin.
    auto* skin = new QWidget(this);
    auto* sl = new QGridLayout(skin);
    sl->addWidget(new QLabel("Width", skin), 0, 0);
    // The edits keep what is typed as they are left (below); OK checks it against the limits.
    WidthEdt = new TEditCardinal(skin);
    WidthEdt->setObjectName("WidthEdt");
    // Finish rounds an odd width up to the next even number. Because the maximum 3072 is even, the
    // stored width stays within it; 3071 is stored as 3072.
    WidthEdt->SetMinValue(2);
    WidthEdt->SetMaxValue(3072);
    sl->addWidget(WidthEdt, 0, 1);
    sl->addWidget(new QLabel("Height", skin), 1, 0);
    HeightEdt = new TEditCardinal(skin);
    HeightEdt->setObjectName("HeightEdt");
    HeightEdt->SetMinValue(1);
    HeightEdt->SetMaxValue(512);
    sl->addWidget(HeightEdt, 1, 1);
    sl->addWidget(MakeMemo(skin, "The skin size is the same for all skins in the model. Changing the width or \n"
                                 "height will resize all skins to match the new extents."),
                  2, 0, 1, 2);
    GlobalPaletteChk = new QCheckBox("Use a single global palette", skin);
    GlobalPaletteChk->setObjectName("GlobalPaletteChk");
    // GlobalPaletteChkClick can undo this click; see there.
    connect(GlobalPaletteChk, &QCheckBox::clicked, this, &TModelPropEditDlg::GlobalPaletteChkClick);
    sl->addWidget(GlobalPaletteChk, 3, 0, 1, 2);
    PageControl2->addTab(skin, "Skin");

    // Eye position.
    auto* eye = new QWidget(this);
    auto* el = new QGridLayout(eye);
    const char* axes[3] = {"X", "Y", "Z"};
    // Pointers to the three members let one loop create the X, Y and Z edits. It names them
    // "XEdt", "YEdt" and "ZEdt", and accept takes the axis letter back from the first character of
    // that name.
    TEditReal** edits[3] = {&XEdt, &YEdt, &ZEdt};
    for (int i = 0; i < 3; ++i) {
        el->addWidget(new QLabel(axes[i], eye), i, 0);
        *edits[i] = new TEditReal(eye);
        (*edits[i])->setObjectName(QString(axes[i]) + "Edt");
        el->addWidget(*edits[i], i, 1);
    }
    el->addWidget(MakeMemo(eye, "In all original Quake models the Z component of the eye position specifies \n"
                                "where the groundplane is. However it seems that the eye position is not \n"
                                "used in Quake itself. Mirel uses the Z component to position the \n"
                                "groundplane."),
                  3, 0, 1, 2);
    PageControl2->addTab(eye, "Eye Position");

    // Sync type.
    auto* sync = new QWidget(this);
    auto* syl = new QVBoxLayout(sync);
    CheckBox9 = new QCheckBox("Random", sync);
    CheckBox9->setObjectName("CheckBox9");
    CheckBox9->setProperty("Tag", 1);
    syl->addWidget(CheckBox9);
    syl->addWidget(MakeMemo(sync, "The synctype determines how animations in framegroups are shown. \n"
                                  "Checking the Random box, makes a framegroup start animating from a \n"
                                  "random frame. Unchecking the box makes a framegroup start animating \n"
                                  "from the first frame.\n"
                                  "\n"
                                  "Example: Torches in quake have their synctype set to random, because \n"
                                  "otherwise two torches next to each other on the wall would have their \n"
                                  "animations synchronized. Setting the random flag adds more realism in this \n"
                                  "case."));
    PageControl2->addTab(sync, "Sync Type");

    // Flags.
    auto* flags = new QWidget(this);
    auto* fl = new QVBoxLayout(flags);
    PageControl1 = new QTabWidget(flags);
    PageControl1->setObjectName("PageControl1");
    auto* byName = new QWidget(flags);
    byName->setObjectName("TabSheet1");
    auto* nl = new QGridLayout(byName);
    struct Named { std::uint32_t bit; const char* caption; const char* hint; };
    // Each entry pairs one flag bit with a caption and a tooltip. The bit is stored in the box's
    // Tag property, which CheckClick and UpdateFlagBoxes read.
    const Named named[] = {{1, "Rocket Smoke Trail", "Long smoke trail, grey and yellow - rises"},
                           {2, "Grenade Smoke Trail", "Long smoke trail, grey - rises"},
                           {4, "Gib Long Blood Trail", "Long falling blood trails"},
                           {8, "Rotate", "Rotates by itself"},
                           {16, "Wizard Green Tracer", "Medium length green trail"},
                           {32, "Gib Short Blood Trail", "Short length falling blood trail"},
                           {64, "Hellknight Yellow Tracer", "Medium length trail - yellow and brown"},
                           {128, "Vore Purple Tracer", "Short purple smoke trail, doesn't rise"}};
    int k = 0;
    for (const Named& n : named) {
        auto* box = new QCheckBox(n.caption, byName);
        box->setToolTip(n.hint);
        box->setProperty("Tag", QVariant::fromValue<quint32>(n.bit));
        connect(box, &QCheckBox::clicked, this, &TModelPropEditDlg::CheckClick);
        // Eight boxes in four rows and two columns: entry k goes to row k % 4, column k / 4, so
        // "Vore Purple Tracer" (k = 7) lands in row 3, column 1.
        nl->addWidget(box, k % 4, k / 4);
        NameBoxes.push_back(box);
        ++k;
    }
    auto* byNumber = new QWidget(flags);
    byNumber->setObjectName("TabSheet2");
    auto* ml = new QGridLayout(byNumber);
    // One box per bit of the 32-bit flags word, eight rows by four columns. Bit 13 goes to row 5,
    // column 1.
    for (int bit = 0; bit < 32; ++bit) {
        const std::uint32_t value = std::uint32_t(1) << bit;
        // The value is printed as eight zero-padded hex digits. toUpper capitalises the digits and
        // the prefix, and replace turns the prefix back to "0x"; bit 10 gives "0x00000400".
        auto* box = new QCheckBox(QString("0x%1").arg(value, 8, 16, QChar('0')).toUpper().replace("0X", "0x"), byNumber);
        box->setProperty("Tag", QVariant::fromValue<quint32>(value));
        connect(box, &QCheckBox::clicked, this, &TModelPropEditDlg::CheckClick);
        ml->addWidget(box, bit % 8, bit / 8);
        NumberBoxes.push_back(box);
    }
    PageControl1->addTab(byName, "By Name");
    PageControl1->addTab(byNumber, "By Number");
    fl->addWidget(PageControl1);
    fl->addWidget(MakeMemo(flags, "Flags are used to let your model do special things. For example checking \n"
                                  "the Rotate box will make the model spin automatically just like armor and \n"
                                  "weapon items do."));
    PageControl2->addTab(flags, "Flags");

    // By default a refused OK shows a warning box titled like the dialog.
    ShowMessage = [this](const QString& text) { QMessageBox::warning(this, windowTitle(), text); };
    for (TEditNumeric* edit : std::initializer_list<TEditNumeric*>{WidthEdt, HeightEdt, XEdt, YEdt, ZEdt})
        edit->KeepTextOnExit = true;

    // Bounds are refreshed here when a model is usable. Begin refreshes them again just before
    // reading them.
    if (MDLEditor().ModelUsable())
        MDLEditor().Model->Frames->UpdateBounds();
}

void TModelPropEditDlg::accept()
{
    // Each field is checked as it reads now, whether or not it has the focus: a skin size
    // outside the limits would resize every skin, an eye position past the games' world
    // would be saved with the model.
    struct SizeEdit { TEditCardinal* edit; const char* name; };
    for (const SizeEdit& s : {SizeEdit{WidthEdt, "Skin Width"}, SizeEdit{HeightEdt, "Skin Height"}}) {
        // The text is parsed rather than read through Value(). An empty or non-numeric field gives
        // no value and is refused like an out-of-range one; a width of 1 is refused with "Skin
        // Width must be a whole number from 2 to 3072.".
        const auto v = TextToInt(s.edit->text().trimmed().toStdString());
        if (!v || *v < s.edit->MinValue() || *v > s.edit->MaxValue()) {
            refuse(s.edit, QString("%1 must be a whole number from %2 to %3.")
                               .arg(s.name)
                               .arg(s.edit->MinValue())
                               .arg(s.edit->MaxValue()));
            return;
        }
    }
    for (TEditReal* edit : {XEdt, YEdt, ZEdt}) {
        const auto v = TextToFloat(edit->text().trimmed().toStdString());
        // The allowed range is ±MaxModelCoordinate, as the message states.
        if (!v || !ModelCoordinateFits(*v)) {
            refuse(edit, QString("Eye Position %1 must be a number from %2 to %3.")
                             .arg(edit->objectName().left(1))
                             .arg(-MaxModelCoordinate)
                             .arg(MaxModelCoordinate));
            return;
        }
    }
    // Reached only when all five fields passed. Closing with Accepted is what lets Finish write
    // the values.
    QDialog::accept();
}

// Switches to the top-level tab that holds the edit so the focus lands on a visible field. It
// shows the message if ShowMessage is set, then selects the text so typing replaces it.
void TModelPropEditDlg::refuse(QLineEdit* edit, const QString& text)
{
    for (int i = 0; i < PageControl2->count(); ++i)
        if (PageControl2->widget(i)->isAncestorOf(edit))
            PageControl2->setCurrentIndex(i);
    if (ShowMessage)
        ShowMessage(text);
    edit->setFocus();
    edit->selectAll();
}

// Dereferences hub.Model, so a model must exist before the dialog is shown.
void TModelPropEditDlg::Begin()
{
    TMDLEditor& hub = MDLEditor();
    TMDL& model = *hub.Model;
    model.Frames->UpdateBounds();
    // Same order as the ContentsGrid row labels, row 0 (Skins) to row 5 (Triangles).
    const int counts[6] = {model.Skins->SkinCount,         model.Frames->FrameCount,   hub.ObjectCount(),
                           model.SkinVertices->Count(), model.Frames->VertexCount(), model.Triangles->Count()};
    for (int r = 0; r < 6; ++r)
        ContentsGrid->setItem(r, 1, new QTableWidgetItem(QString::number(counts[r])));
    // With no skins, the size edits show their minimums, 2 and 1.
    TMDLBitmap* first = model.Skins->SkinCount > 0 ? model.Skins->Skins(0) : nullptr;
    WidthEdt->SetValue(first ? first->Width() : WidthEdt->MinValue());
    HeightEdt->SetValue(first ? first->Height() : HeightEdt->MinValue());
    GlobalPaletteChk->setChecked(model.Properties->GlobalPalette);
    // The flags are copied so that clicks change only this copy; the model's flags change in
    // Finish.
    EditedFlags = model.Properties->Flags;
    UpdateFlagBoxes();
    // The Random box is checked when bit 1 of the sync type is set.
    CheckBox9->setChecked(TestBits(std::uint32_t(model.Properties->SyncType), 1));
    XEdt->SetValue(model.Properties->EyePosition[0]);
    YEdt->SetValue(model.Properties->EyePosition[1]);
    ZEdt->SetValue(model.Properties->EyePosition[2]);

    // Rounds the maximum up and the minimum down so the printed box encloses the float bounds;
    // dimensions are the differences. For example, x from -3.2 to 10.4 prints upper 11, lower -4
    // and dimension 15.
    auto column = [this](int col, float minX, float minY, float minZ, float maxX, float maxY, float maxZ) {
        const float ux = std::ceil(maxX), uy = std::ceil(maxY), uz = std::ceil(maxZ);
        const float lx = std::floor(minX), ly = std::floor(minY), lz = std::floor(minZ);
        BoundsGrid->setItem(0, col, new QTableWidgetItem(BoundsText(ux - lx, uy - ly, uz - lz)));
        BoundsGrid->setItem(1, col, new QTableWidgetItem(BoundsText(ux, uy, uz)));
        BoundsGrid->setItem(2, col, new QTableWidgetItem(BoundsText(lx, ly, lz)));
    };
    // The current-frame column is written only when the hub reports a current frame.
    if (TMDLFrame* frame = hub.GetCurrentFrame())
        column(1, frame->BoundMin.x, frame->BoundMin.y, frame->BoundMin.z, frame->BoundMax.x, frame->BoundMax.y,
               frame->BoundMax.z);
    const TMDLFrameList& frames = *model.Frames;
    column(2, frames.ModelMin.x, frames.ModelMin.y, frames.ModelMin.z, frames.ModelMax.x, frames.ModelMax.y,
           frames.ModelMax.z);
}

// Returns false and leaves the model untouched unless the dialog was accepted.
bool TModelPropEditDlg::Finish(int result)
{
    if (result != QDialog::Accepted)
        return false;
    TMDLEditor& hub = MDLEditor();
    TMDLProperties& props = *hub.Model->Properties;
    const int width = WidthEdt->Value();
    // An odd width is made even by adding its low bit: 5 becomes 6, and 6 stays 6.
    hub.SetSkinSize(width + (width & 1), HeightEdt->Value());
    props.GlobalPalette = GlobalPaletteChk->isChecked();
    // The sync type is stored as 1 for Random and 0 otherwise.
    props.SyncType = CheckBox9->isChecked() ? 1 : 0;
    props.Flags = EditedFlags;
    props.EyePosition[0] = float(XEdt->Value());
    props.EyePosition[1] = float(YEdt->Value());
    props.EyePosition[2] = float(ZEdt->Value());
    hub.SetModified(true);
    return true;
}

// Returns Finish's result: true only when OK was accepted and the model was written.
bool TModelPropEditDlg::Execute()
{
    Begin();
    return Finish(exec());
}

// The sender's Tag bit is set or cleared in EditedFlags. Redrawing both lists then keeps the twin
// boxes in step; checking "Rotate" (bit value 8) also checks 0x00000008.
void TModelPropEditDlg::CheckClick()
{
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (!box)
        return;
    SetBits(EditedFlags, box->property("Tag").value<quint32>(), box->isChecked());
    UpdateFlagBoxes();
}

void TModelPropEditDlg::UpdateFlagBoxes()
{
    // Each box shows whether its Tag bit is set in EditedFlags.
    for (auto* list : {&NameBoxes, &NumberBoxes})
        for (QCheckBox* box : *list)
            box->setChecked(TestBits(EditedFlags, box->property("Tag").value<quint32>()));
}

// Switching a model that has local palettes to a global palette is refused: the box is unchecked
// and an exception is thrown. Unchecking the box, or checking it when the model is already global
// or no model is usable, passes.
void TModelPropEditDlg::GlobalPaletteChkClick()
{
    TMDLEditor& hub = MDLEditor();
    if (hub.ModelUsable() && GlobalPaletteChk->isChecked() && !hub.Model->Properties->GlobalPalette) {
        GlobalPaletteChk->setChecked(false);
        throw Exception("Local to global palette switching not implemented yet");
    }
}

} // namespace mirel
