/*
 * Two option pages, one for general viewer options and one for import and export options. Each
 * builds its controls, loads saved values from the registry in its constructor and writes them
 * back when the page closes. The first instance of each page is published in a global pointer,
 * which its destructor clears. The general page holds the new-skin fill colour, shown both as a
 * text button and a swatch, along with a gamma step shown as text and the hint and reopen-last
 * flags. The import/export page pushes its LWO mirror and DXF face-format choices into the shared
 * mesh format objects as they change, and keeps the skin import choices as radio pairs.
 */
#include "mirel/prog/views/ModelViewOptions.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "mirel/prog/ui/model/colorselect.h"
#include "orvik/mesh/core/MeshDXF.h"
#include "orvik/mesh/core/MeshFiler.h"
#include "orvik/mesh/core/MeshLWO.h"
#include "platform/core/registry.h"

namespace mirel {

using namespace orvik;

// Each points to the first constructed instance of its page, or is null when that instance is
// gone.
TModelViewerOptions* ModelViewerOptions = nullptr;
TImportExportOptions* ImportExportOptions = nullptr;

namespace {

QGroupBox* Group(QWidget* parent, const char* title)
{
    auto* g = new QGroupBox(title, parent);
    return g;
}

// Looks up the format registered for the extension in the mesh filer and casts it to the expected
// type. It returns null when the extension is unknown or the registered object is of another type,
// and callers then skip the update.
template <class Format>
Format* MeshFormat(const char* ext)
{
    TMeshFiler& filer = TMeshFiler::Instance();
    int index = -1;
    if (!filer.FindFormat(ext, index))
        return nullptr;
    return dynamic_cast<Format*>(filer.Formats(index));
}

} // namespace

TModelViewerOptions::TModelViewerOptions(QWidget* parent) : QWidget(parent)
{
    setObjectName("ModelViewerOptions");
    setWindowTitle("General Options");
    resize(487, 258);
    auto* layout = new QGridLayout(this);

    auto* hints = Group(this, "Hints");
    auto* hl = new QVBoxLayout(hints);
    ShowHintsChk = new QCheckBox("Show hints", hints);
    ShowHintsChk->setObjectName("ShowHintsChk");
    ShowHintsChk->setChecked(true);
    hl->addWidget(ShowHintsChk);
    layout->addWidget(hints, 0, 0);

    auto* gamma = Group(this, "Gamma Correction");
    auto* gl = new QHBoxLayout(gamma);
    gl->addWidget(new QLabel("Correction", gamma));
    GammaUpDown = new QSpinBox(gamma);
    GammaUpDown->setObjectName("GammaUpDown");
    // GammaText shows 5 as "5 lighter", -3 as "3 darker" and 0 as "none".
    GammaUpDown->setRange(-31, 32);
    GammaUpDown->setWrapping(false);
    GammaUpDown->setValue(0);
    connect(GammaUpDown, &QSpinBox::valueChanged, this, &TModelViewerOptions::GammaUpDownClick);
    GammaPanel = new QLabel("none", gamma);
    GammaPanel->setObjectName("GammaPanel");
    GammaPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    gl->addWidget(GammaUpDown);
    gl->addWidget(GammaPanel, 1);
    layout->addWidget(gamma, 0, 1);

    auto* startup = Group(this, "Startup");
    auto* sl = new QVBoxLayout(startup);
    ReloadChk = new QCheckBox("Reload last model", startup);
    ReloadChk->setObjectName("ReloadChk");
    ReloadChk->setChecked(true);
    sl->addWidget(ReloadChk);
    layout->addWidget(startup, 1, 0);

    auto* colors = Group(this, "Colors");
    auto* cl = new QHBoxLayout(colors);
    cl->addWidget(new QLabel("New Skin Fill", colors));
    NewFillColorBtn = new QToolButton(colors);
    NewFillColorBtn->setObjectName("NewFillColorBtn");
    NewFillColorBtn->setToolTip("Change color that is used to fill new skins");
    QFont italic = NewFillColorBtn->font();
    italic.setItalic(true);
    NewFillColorBtn->setFont(italic);
    FitColorCaptionButton(NewFillColorBtn);
    // A click on the text button takes the last branch of NewFillColorBtnClick and opens the
    // picker.
    connect(NewFillColorBtn, &QToolButton::clicked, this, [this] { NewFillColorBtnClick(NewFillColorBtn); });
    cl->addWidget(NewFillColorBtn);
    NewFillColorButton = new TColorButton(colors);
    NewFillColorButton->setObjectName("NewFillColorButton");
    NewFillColorButton->setToolTip("Change color that is used to fill new skins");
    NewFillColorButton->SetMargin(2);
    // A swatch change passes the swatch as sender, which takes the middle branch of
    // NewFillColorBtnClick.
    NewFillColorButton->OnColorChange = [this](QObject* sender) { NewFillColorBtnClick(sender); };
    cl->addWidget(NewFillColorButton);
    cl->addStretch(1);
    layout->addWidget(colors, 1, 1);
    layout->setRowStretch(2, 1);

    // Sets both colour controls before ReadSettings, which uses this colour as its default.
    SetNewFillColor(0);
    ReadSettings();
    // The panel is set explicitly because a stored gamma equal to the spin box's current value
    // emits no valueChanged.
    GammaUpDownClick();
    // Only the first instance registers itself.
    if (!ModelViewerOptions)
        ModelViewerOptions = this;
}

TModelViewerOptions::~TModelViewerOptions()
{
    if (ModelViewerOptions == this)
        ModelViewerOptions = nullptr;
}

// Stores the colour and shows its red, green and blue parts on both the caption button and the
// swatch.
void TModelViewerOptions::SetNewFillColor(TColor color)
{
    fillColor_ = color;
    NewFillColorBtn->setText(ColorCaption(GetRValue(color), GetGValue(color), GetBValue(color)));
    NewFillColorButton->SetColor(QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
}

QString TModelViewerOptions::GammaText(int value)
{
    if (value == 0)
        return "none";
    return value > 0 ? QString("%1 lighter").arg(value) : QString("%1 darker").arg(-value);
}

// Each read defaults to the current value, so a missing entry leaves the control as it is.
void TModelViewerOptions::ReadSettings()
{
    plat::RegistryKey key(MirelRegistryKey);
    SetNewFillColor(TColor(key.readInteger("NewFillColor", std::int32_t(fillColor_))));
    SetGamma(key.readInteger("Gamma", Gamma()));
    SetShowHints(key.readBool("ShowHints", ShowHints()));
    SetReopenLast(key.readBool("ReopenLast", ReopenLast()));
}

void TModelViewerOptions::WriteSettings()
{
    plat::RegistryKey key(MirelRegistryKey);
    key.writeInteger("NewFillColor", std::int32_t(fillColor_));
    key.writeInteger("Gamma", Gamma());
    key.writeBool("ShowHints", ShowHints());
    key.writeBool("ReopenLast", ReopenLast());
}

void TModelViewerOptions::FormClose() { WriteSettings(); }

void TModelViewerOptions::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TModelViewerOptions::GammaUpDownClick() { GammaPanel->setText(GammaText(Gamma())); }

void TModelViewerOptions::NewFillColorBtnClick(QObject* sender)
{
    if (sender && sender == SelectColorDlg.data()) {
        // A colour coming back from the picker keeps only its low 24 bits.
        SetNewFillColor(SelectedColor() & 0xFFFFFF);
    } else if (auto* swatch = qobject_cast<TColorButton*>(sender)) {
        const QColor c = swatch->Color();
        SetNewFillColor(RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())));
    } else {
        // The program makes the pop-up at start; a page shown on its own makes its own.
        if (!SelectColorDlg)
            new TSelectColorDlg(this);
        // Opens the picker at the button, starting from the current colour. Its callback returns
        // here with the picker as sender.
        ShowSelectColor(NewFillColorBtn, fillColor_, [this](QObject* s) { NewFillColorBtnClick(s); });
    }
}

TImportExportOptions::TImportExportOptions(QWidget* parent) : QWidget(parent)
{
    setObjectName("ImportExportOptions");
    setWindowTitle("Import Export Options");
    resize(485, 326);
    auto* layout = new QVBoxLayout(this);

    auto* lwo = Group(this, "LWO import and export");
    auto* ll = new QVBoxLayout(lwo);
    LWOMirrorCheck = new QCheckBox("Mirror X", lwo);
    LWOMirrorCheck->setObjectName("LWOMirrorCheck");
    connect(LWOMirrorCheck, &QCheckBox::clicked, this, &TImportExportOptions::LWOMirrorCheckClick);
    ll->addWidget(LWOMirrorCheck);
    layout->addWidget(lwo);

    auto* skins = Group(this, "Skin Import Options");
    auto* kl = new QGridLayout(skins);
    AskChk = new QCheckBox("Ask on every import", skins);
    AskChk->setObjectName("AskChk");
    AskChk->setChecked(true);
    kl->addWidget(AskChk, 0, 0, 1, 2);
    // Builds a group of two exclusive radio buttons with the first one checked. The reference
    // parameters store the new buttons in the given members.
    auto pair = [this](QWidget* parent, const char* name, const char* first, const char* second, QRadioButton*& a,
                       QRadioButton*& b) {
        auto* box = new QGroupBox(parent);
        box->setObjectName(name);
        auto* l = new QVBoxLayout(box);
        a = new QRadioButton(first, box);
        b = new QRadioButton(second, box);
        auto* g = new QButtonGroup(box);
        g->addButton(a);
        g->addButton(b);
        a->setChecked(true);
        l->addWidget(a);
        l->addWidget(b);
        return box;
    };
    kl->addWidget(new QLabel("Crop or Stretch", skins), 1, 0);
    kl->addWidget(pair(skins, "CropStretchGrp", "Crop to skin size", "Stretch to skin size", CropBtn, StretchBtn), 2, 0);
    kl->addWidget(new QLabel("Replace or Insert", skins), 1, 1);
    kl->addWidget(pair(skins, "ReplaceInsertGrp", "Replace current skin", "Insert new skin", ReplaceBtn, InsertBtn), 2, 1);
    layout->addWidget(skins);

    auto* dxf = Group(this, "DXF Export");
    auto* dl = new QVBoxLayout(dxf);
    dl->addWidget(new QLabel("Face Format", dxf));
    QWidget* grp = pair(dxf, "DXFFormatGrp", "3D Polyface mesh", "3D Faces", PolyfaceBtn, FacesBtn);
    grp->setToolTip("Exporting a polyface mesh is the preferred way of exchanging 3D mesh information");
    // Both radios are connected, so the DXF format follows whichever one is clicked.
    connect(PolyfaceBtn, &QRadioButton::clicked, this, &TImportExportOptions::DXFFormatGrpClick);
    connect(FacesBtn, &QRadioButton::clicked, this, &TImportExportOptions::DXFFormatGrpClick);
    dl->addWidget(grp);
    layout->addWidget(dxf);
    layout->addStretch(1);

    // The setters called here also push the saved LWO and DXF choices into the mesh formats.
    ReadSettings();
    if (!ImportExportOptions)
        ImportExportOptions = this;
}

TImportExportOptions::~TImportExportOptions()
{
    if (ImportExportOptions == this)
        ImportExportOptions = nullptr;
}

// Programmatic setChecked does not emit clicked, so the choice is applied to the LWO format
// directly.
void TImportExportOptions::SetMirror(bool value)
{
    LWOMirrorCheck->setChecked(value);
    LWOMirrorCheckClick();
}

void TImportExportOptions::SetDXFFaces(bool value)
{
    (value ? FacesBtn : PolyfaceBtn)->setChecked(true);
    DXFFormatGrpClick();
}

void TImportExportOptions::LWOMirrorCheckClick()
{
    if (auto* f = MeshFormat<TLWOFormat>("lwo"))
        f->MirrorX = LWOMirrorCheck->isChecked();
}

void TImportExportOptions::DXFFormatGrpClick()
{
    // FaceFormat is true when "3D Faces" is chosen and false for the polyface mesh.
    if (auto* f = MeshFormat<TDXFFormat>("dxf"))
        f->FaceFormat = FacesBtn->isChecked();
}

void TImportExportOptions::ReadSettings()
{
    // These options live in the "Import Export" subkey under the program's key.
    plat::RegistryKey key(std::string(MirelRegistryKey) + "\\Import Export");
    SetMirror(key.readBool("Mirror", Mirror()));
    SetDXFFaces(key.readBool("3DFaces", DXFFaces()));
    SetCropSkins(key.readBool("CropSkins", CropSkins()));
    SetReplaceSkins(key.readBool("ReplaceSkins", ReplaceSkins()));
    SetAskImportOptions(key.readBool("AskImportOptions", AskImportOptions()));
}

void TImportExportOptions::WriteSettings()
{
    plat::RegistryKey key(std::string(MirelRegistryKey) + "\\Import Export");
    key.writeBool("Mirror", Mirror());
    key.writeBool("3DFaces", DXFFaces());
    key.writeBool("CropSkins", CropSkins());
    key.writeBool("ReplaceSkins", ReplaceSkins());
    key.writeBool("AskImportOptions", AskImportOptions());
}

void TImportExportOptions::FormClose() { WriteSettings(); }

void TImportExportOptions::closeEvent(QCloseEvent* event)
{
    FormClose();
    QWidget::closeEvent(event);
}

} // namespace mirel
