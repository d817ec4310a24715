/*
 * Builds the frame editor's preferences page and keeps its settings in the platform registry. The
 * constructor lays out four groups of fields, check boxes and colour rows, gives the ten colour
 * rows fixed defaults, then calls ReadSettings, which replaces a value only where a stored entry
 * exists. Colours live in colors_ and are mirrored into each row's caption button and swatch by
 * SetColor; every other setting lives only in its widget and is read and written through it.
 * WriteSettings, run by FormClose and on a close event, stores the same entries under the same
 * names. The first page built becomes the global FrameViewerOptions.
 */
#include "mirel/prog/views/FrameViewOptions.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "mirel/prog/ui/model/colorbtn.h"
#include "mirel/prog/ui/model/colorselect.h"
#include "mirel/prog/ui/qt/RZNEdit.h"
#include "platform/core/registry.h"

namespace mirel {

using namespace orvik;

// Set by the first page constructed and cleared only by that page's destructor; pages built later
// leave it alone.
TFrameViewerOptions* FrameViewerOptions = nullptr;

namespace {

// Registry key under which ReadSettings and WriteSettings keep every entry of this page.
const char* const SettingsKey = "Software\\Ondrel\\Mirel\\3.10\\Frame Editor";

// Round half to even, as the stored hundredths are rounded.
int roundEven(double v) { return int(std::nearbyint(v)); }

// Unpacks a TColor into its red, green and blue channels; fromQColor packs them back and drops the
// QColor's alpha.
QColor toQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
TColor fromQColor(const QColor& c) { return RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())); }

// A grid step field accepting 0.01 to 128 with two decimals, matching the whole hundredths the
// grid is stored in; it starts at 0.1 until the settings say otherwise.
TEditReal* gridEdit(QWidget* parent, const char* name, const char* axis)
{
    auto* e = new TEditReal(parent);
    e->setObjectName(name);
    e->SetFormatString("###.##;;0");
    e->MinValue = 0.01L;
    e->MaxValue = 128.0L;
    e->SetValidate(true);
    e->SetValue(0.1L);
    e->setToolTip(QString("Change the grid granularity for %1 coordinates").arg(axis));
    return e;
}

// A whole-number field limited to lo..hi and started at value; a null hint leaves it without a
// tooltip.
TEditCardinal* cardinalEdit(QWidget* parent, const char* name, int lo, int hi, int value, const char* hint)
{
    auto* e = new TEditCardinal(parent);
    e->setObjectName(name);
    e->SetMinValue(lo);
    e->SetMaxValue(hi);
    e->SetValidate(true);
    e->SetValue(value);
    if (hint)
        e->setToolTip(hint);
    return e;
}

} // namespace

TFrameViewerOptions::TFrameViewerOptions(QWidget* parent) : TFormEx(parent)
{
    setObjectName("FrameViewerOptions");
    setWindowTitle("Frame Viewer Options");
    auto* grid = new QGridLayout(this);

    // Row 0 holds the coloured axis letters over columns 1 to 3, row 1 the grid fields under them,
    // and the two check boxes span all four columns below.
    auto* vertex = new QGroupBox("Vertex", this);
    auto* vl = new QGridLayout(vertex);
    const char* axes[3] = {"X", "Y", "Z"};
    const char* axisColors[3] = {"blue", "#b0a000", "red"};
    TEditReal** edits[3] = {&GridXEdt, &GridYEdt, &GridZEdt};
    const char* names[3] = {"GridXEdt", "GridYEdt", "GridZEdt"};
    vl->addWidget(new QLabel("Grid", vertex), 1, 0);
    for (int a = 0; a < 3; ++a) {
        auto* l = new QLabel(axes[a], vertex);
        l->setStyleSheet(QString("font-weight: bold; color: %1;").arg(axisColors[a]));
        vl->addWidget(l, 0, a + 1);
        *edits[a] = gridEdit(vertex, names[a], axes[a]);
        vl->addWidget(*edits[a], 1, a + 1);
    }
    SnapToGridCheck = new QCheckBox("Snap to grid", vertex);
    SnapToGridCheck->setObjectName("SnapToGridCheck");
    SnapToGridCheck->setChecked(true);
    SnapToGridCheck->setToolTip("Snap vertices to absolute grid positions");
    vl->addWidget(SnapToGridCheck, 2, 0, 1, 4);
    SmallVertexCheck = new QCheckBox("Small vertex pads", vertex);
    SmallVertexCheck->setObjectName("SmallVertexCheck");
    vl->addWidget(SmallVertexCheck, 3, 0, 1, 4);
    grid->addWidget(vertex, 0, 0);

    auto* rate = new QGroupBox("Framerate", this);
    auto* rl = new QHBoxLayout(rate);
    rl->addWidget(new QLabel("Target framerate", rate));
    FrameRateEdt = cardinalEdit(rate, "FrameRateEdt", 1, 100, 20, "Select target framerate (fps) used to play frames at");
    rl->addWidget(FrameRateEdt);
    grid->addWidget(rate, 1, 0);

    auto* colors = new QGroupBox("Colors", this);
    auto* cl = new QGridLayout(colors);
    struct Row {
        TColorRow row;
        const char* label;
        const char* btn;
        const char* swatch;
        const char* hint;
    };
    // Rows of the Colors group in display order, which differs from TColorRow's order, so each row
    // carries its enum value instead of relying on its position.
    const Row rows[] = {
        {crBackground, "Background", "BackgroundColorBtn", "BackgroundColorButton", "Select background color"},
        {crGroundPlane, "Ground Plane", "GroundplaneColorBtn", "GroundplaneColorButton", "Select ground plane color"},
        {crVertex, "Vertices", "VertexColorBtn", "VertexColorButton", "Select color of vertices"},
        {crLines, "Lines", "LinesColorBtn", "EdgeColorButton", "Select color of lines"},
        {crTriangleFront, "Triangle Fronts", "TriangleFrontColorBtn", "TriangleFrontColorButton",
         "Select color of triangle frontsides"},
        {crTriangleBack, "Triangle Backs", "TriangleBackColorBtn", "TriangleBackColorButton",
         "Select color of triangle backsides"},
        {crSelection, "Selection", "SelectionColorBtn", "SelectionColorButton",
         "Select color for showing of selected items"},
        {crBoundingBox, "Bounding Box", "BoundsColorBtn", "BoundsColorButton", "Select color of bounding box"},
        {crSkeleton, "Skeleton", "BonesColorBtn", "BonesColorButton", "Select color of stick figure"},
    };
    // Adds a label, a caption button and a swatch on one line and registers both widgets under the
    // row so SetColor can update them. The row value is copied into the lambdas because r may be a
    // temporary, as for the animation background row.
    auto makeRow = [this](QWidget* parent, QGridLayout* layout, int line, const Row& r) {
        layout->addWidget(new QLabel(r.label, parent), line, 0);
        auto* b = new QToolButton(parent);
        b->setObjectName(r.btn);
        b->setToolTip(r.hint);
        QFont f = b->font();
        f.setItalic(true);
        b->setFont(f);
        FitColorCaptionButton(b);
        layout->addWidget(b, line, 1);
        auto* s = new TColorButton(parent);
        s->setObjectName(r.swatch);
        s->SetMargin(2);
        s->setToolTip(r.hint);
        layout->addWidget(s, line, 2);
        ColorBtns[r.row] = b;
        ColorButtons[r.row] = s;
        const TColorRow row = r.row;
        connect(b, &QToolButton::clicked, this, [this, row, b] { ColorRowClick(row, b); });
        // A swatch reports itself as the sender, which ColorRowClick recognises and takes the new
        // colour from.
        s->OnColorChange = [this, row](QObject* sender) { ColorRowClick(row, sender); };
    };
    int line = 0;
    for (const Row& r : rows)
        makeRow(colors, cl, line++, r);
    // The colour group fills column 1 beside all three left-hand groups; row 3 takes the spare
    // height so the groups stay packed at the top.
    grid->addWidget(colors, 0, 1, 3, 1);

    auto* anim = new QGroupBox("Animation Recorder", this);
    auto* al = new QGridLayout(anim);
    al->addWidget(new QLabel("Max Colors", anim), 0, 0);
    AnimMaxColorsEdt = cardinalEdit(anim, "AnimMaxColorsEdt", 2, 256, 256, nullptr);
    al->addWidget(AnimMaxColorsEdt, 0, 1);
    al->addWidget(new QLabel("Playback framerate", anim), 1, 0);
    AnimFrameRateEdt =
        cardinalEdit(anim, "AnimFrameRateEdt", 1, 60, 20, "Select playback framerate (fps) for recorded animation");
    al->addWidget(AnimFrameRateEdt, 1, 1);
    // The animation background goes through the same row builder on a small grid of its own, so it
    // lands in ColorBtns and ColorButtons like the other rows.
    auto* bgRow = new QGridLayout;
    makeRow(anim, bgRow, 0,
            {crAnimBackground, "Background Color", "AnimBackgroundColorBtn", "AnimBackgroundColorButton",
             "Select color of background"});
    al->addLayout(bgRow, 2, 0, 1, 2);
    AnimTransparentBackgroundCheck = new QCheckBox("Transparent ", anim);
    AnimTransparentBackgroundCheck->setObjectName("AnimTransparentBackgroundCheck");
    AnimTransparentBackgroundCheck->setChecked(true);
    AnimTransparentBackgroundCheck->setToolTip("Make background of recorded animation transparent");
    al->addWidget(AnimTransparentBackgroundCheck, 3, 0, 1, 2);
    grid->addWidget(anim, 2, 0);
    grid->setRowStretch(3, 1);

    // The defaults of a fresh installation.
    SetColor(crAnimBackground, RGB(128, 0, 128));
    SetColor(crBackground, RGB(128, 128, 128));
    SetColor(crSkeleton, RGB(0, 255, 255));
    SetColor(crBoundingBox, RGB(255, 0, 0));
    SetColor(crLines, RGB(0, 0, 0));
    SetColor(crGroundPlane, RGB(0, 0, 0));
    SetColor(crSelection, RGB(0, 0, 255));
    SetColor(crTriangleBack, RGB(128, 0, 0));
    SetColor(crTriangleFront, RGB(255, 255, 255));
    SetColor(crVertex, RGB(0, 0, 0));
    // Must follow the defaults: every read falls back to the current value, so an entry missing
    // from the registry keeps the default set above.
    ReadSettings();
    // Only the first page registers itself, so a second page does not replace the global.
    if (!FrameViewerOptions)
        FrameViewerOptions = this;
}

TFrameViewerOptions::~TFrameViewerOptions()
{
    if (FrameViewerOptions == this)
        FrameViewerOptions = nullptr;
}

void TFrameViewerOptions::SetColor(TColorRow row, TColor color)
{
    // Keeps the low 24 bits only, so colors_ and the entries written from it hold just the three
    // channels whatever the top byte held.
    color &= 0xFFFFFF;
    colors_[row] = color;
    // The null checks let SetColor run for a row whose widgets have not been made.
    if (ColorBtns[row])
        ColorBtns[row]->setText(ColorCaption(GetRValue(color), GetGValue(color), GetBValue(color)));
    if (ColorButtons[row])
        ColorButtons[row]->SetColor(toQColor(color));
}

// Tells the callers apart by sender: the colour pop-up reporting its choice, a swatch whose colour
// changed, or anything else, such as the caption button, which opens the pop-up. The pop-up gets a
// callback that re-enters here, so the chosen colour comes back through the first branch.
void TFrameViewerOptions::ColorRowClick(TColorRow row, QObject* sender)
{
    if (sender && sender == SelectColorDlg.data()) {
        SetColor(row, SelectedColor());
    } else if (auto* swatch = qobject_cast<TColorButton*>(sender)) {
        SetColor(row, fromQColor(swatch->Color()));
    } else {
        // The program makes the pop-up at start; a page shown on its own makes its own.
        if (!SelectColorDlg)
            new TSelectColorDlg(this);
        ShowSelectColor(ColorBtns[row], colors_[row], [this, row](QObject* s) { ColorRowClick(row, s); });
    }
}

// These accessors go straight to the widgets; apart from the colours, the widgets are the only
// store of these settings.
int TFrameViewerOptions::FrameRate() const { return FrameRateEdt->Value(); }
void TFrameViewerOptions::SetFrameRate(int value) { FrameRateEdt->SetValue(value); }
double TFrameViewerOptions::GridX() const { return double(GridXEdt->Value()); }
double TFrameViewerOptions::GridY() const { return double(GridYEdt->Value()); }
double TFrameViewerOptions::GridZ() const { return double(GridZEdt->Value()); }
void TFrameViewerOptions::SetGridX(double value) { GridXEdt->SetValue(value); }
void TFrameViewerOptions::SetGridY(double value) { GridYEdt->SetValue(value); }
void TFrameViewerOptions::SetGridZ(double value) { GridZEdt->SetValue(value); }
bool TFrameViewerOptions::SnapToGrid() const { return SnapToGridCheck->isChecked(); }
void TFrameViewerOptions::SetSnapToGrid(bool value) { SnapToGridCheck->setChecked(value); }
bool TFrameViewerOptions::SmallVertices() const { return SmallVertexCheck->isChecked(); }
void TFrameViewerOptions::SetSmallVertices(bool value) { SmallVertexCheck->setChecked(value); }
int TFrameViewerOptions::AnimFrameRate() const { return AnimFrameRateEdt->Value(); }
void TFrameViewerOptions::SetAnimFrameRate(int value) { AnimFrameRateEdt->SetValue(value); }
int TFrameViewerOptions::AnimMaxColors() const { return AnimMaxColorsEdt->Value(); }
void TFrameViewerOptions::SetAnimMaxColors(int value) { AnimMaxColorsEdt->SetValue(value); }
bool TFrameViewerOptions::AnimTransparent() const { return AnimTransparentBackgroundCheck->isChecked(); }
void TFrameViewerOptions::SetAnimTransparent(bool value) { AnimTransparentBackgroundCheck->setChecked(value); }

// Each read passes the current value as its default, so a missing entry leaves that setting as it
// is.
void TFrameViewerOptions::ReadSettings()
{
    const plat::RegistryKey key(SettingsKey);
    // A stored rate above 40 is cut to 40, so a stored 60 reads back as 40; lower rates pass
    // unchanged.
    SetFrameRate(std::min(key.readInteger("FrameRate", FrameRate()), 40));
    SetColor(crBackground, TColor(key.readInteger("BackColor", std::int32_t(colors_[crBackground]))));
    // Grid steps are kept as whole hundredths: the default 0.1 is passed as 10, and a stored 25
    // becomes 0.25.
    SetGridX(key.readInteger("GridX", roundEven(GridX() * 100)) * 0.01);
    SetGridY(key.readInteger("GridY", roundEven(GridY() * 100)) * 0.01);
    SetGridZ(key.readInteger("GridZ", roundEven(GridZ() * 100)) * 0.01);
    SetSnapToGrid(key.readBool("SnapToGrid", SnapToGrid()));
    // Reads one colour entry by name into a row, falling back to that row's current colour;
    // SetColor then masks it to 24 bits.
    auto colour = [&](const char* name, TColorRow row) {
        SetColor(row, TColor(key.readInteger(name, std::int32_t(colors_[row]))));
    };
    colour("GroundPlaneColor", crGroundPlane);
    colour("VertexColor", crVertex);
    colour("EdgeColor", crLines);
    colour("SelectionColor", crSelection);
    colour("TriangleFrontColor", crTriangleFront);
    colour("TriangleBackColor", crTriangleBack);
    colour("BoundingBoxColor", crBoundingBox);
    colour("StickFigureColor", crSkeleton);
    SetSmallVertices(key.readBool("SmallVertices", SmallVertices()));
    colour("AnimBackgroundColor", crAnimBackground);
    SetAnimFrameRate(key.readInteger("AnimFrameRate", AnimFrameRate()));
    SetAnimMaxColors(key.readInteger("AnimMaxColors", AnimMaxColors()));
    SetAnimTransparent(key.readBool("AnimTransparent", AnimTransparent()));
}

// Writes every entry ReadSettings reads, under the same names and in the same units, so a save
// followed by a read returns the same values except frame rates above 40.
void TFrameViewerOptions::WriteSettings()
{
    plat::RegistryKey key(SettingsKey);
    key.writeInteger("FrameRate", FrameRate());
    key.writeInteger("BackColor", std::int32_t(colors_[crBackground]));
    // Half-way hundredths round to even: a step of 0.125 gives 12.5 and is stored as 12, reading
    // back as 0.12.
    key.writeInteger("GridX", roundEven(GridX() * 100));
    key.writeInteger("GridY", roundEven(GridY() * 100));
    key.writeInteger("GridZ", roundEven(GridZ() * 100));
    key.writeBool("SnapToGrid", SnapToGrid());
    key.writeInteger("GroundPlaneColor", std::int32_t(colors_[crGroundPlane]));
    key.writeInteger("VertexColor", std::int32_t(colors_[crVertex]));
    key.writeInteger("EdgeColor", std::int32_t(colors_[crLines]));
    key.writeInteger("SelectionColor", std::int32_t(colors_[crSelection]));
    key.writeInteger("TriangleFrontColor", std::int32_t(colors_[crTriangleFront]));
    key.writeInteger("TriangleBackColor", std::int32_t(colors_[crTriangleBack]));
    key.writeInteger("BoundingBoxColor", std::int32_t(colors_[crBoundingBox]));
    key.writeInteger("StickFigureColor", std::int32_t(colors_[crSkeleton]));
    key.writeBool("SmallVertices", SmallVertices());
    key.writeInteger("AnimBackgroundColor", std::int32_t(colors_[crAnimBackground]));
    key.writeInteger("AnimFrameRate", AnimFrameRate());
    key.writeInteger("AnimMaxColors", AnimMaxColors());
    key.writeBool("AnimTransparent", AnimTransparent());
}

void TFrameViewerOptions::FormClose() { WriteSettings(); }

// Writes the settings before the base class handles the close.
void TFrameViewerOptions::closeEvent(QCloseEvent* event)
{
    FormClose();
    TFormEx::closeEvent(event);
}

} // namespace mirel
