/*
 * Builds the skin viewer's options page, keeps its working copy of the display settings in Values
 * and shows every colour on both a caption button and a swatch. For each colour row, the caption
 * click, the swatch change and the colour dialog's answer all go through one handler into
 * colorRow. colorRow tells from the sender what happened and calls the matching setter.
 * Construction puts defaults on the controls, then ReadSettings lays the registry section's values
 * over them. Closing the page writes Values, the small-vertex flag and the window bounds back.
 */
#include "mirel/prog/views/SkinViewOptions.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "mirel/prog/ui/model/colorbtn.h"
#include "mirel/prog/ui/model/colorselect.h"
#include "mirel/prog/views/ModelViewOptions.h"
#include "platform/core/registry.h"

namespace mirel {

using namespace orvik;

// Set by the first page constructed and cleared only by that same page's destructor, so a later
// page never takes its place.
TSkinViewerOptions* SkinViewerOptions = nullptr;

namespace {

// Converts between TColor and QColor one component at a time; alpha is not carried, so FromQColor
// drops any transparency.
QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
TColor FromQColor(const QColor& c) { return RGB(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())); }

// Every setting of this page is read from and written to this one section under the program's
// registry key.
std::string SectionKey() { return std::string(MirelRegistryKey) + "\\Skin Editor"; }

// A stored window that lies on no screen, or has no size, is not placed anywhere.
bool UsableBounds(int left, int top, int width, int height)
{
    // A size of zero or less is refused before the screen test; for example, a stored Width of 0
    // keeps the current bounds.
    if (width <= 0 || height <= 0)
        return false;
    const QRect r(left, top, width, height);
    // A rectangle that overlaps the available area of any screen, even by one pixel, counts as
    // placeable.
    for (QScreen* s : QGuiApplication::screens())
        if (s->availableGeometry().intersects(r))
            return true;
    return false;
}

} // namespace

TSkinViewerOptions::TSkinViewerOptions(QWidget* parent) : TFormEx(parent)
{
    setObjectName("SkinViewerOptions");
    setWindowTitle("Skin Viewer Options");
    QFont f("Arial");
    f.setPointSize(8);
    setFont(f);
    auto* layout = new QVBoxLayout(this);

    auto* vertices = new QGroupBox("Vertices", this);
    QFont bold = vertices->font();
    bold.setBold(true);
    vertices->setFont(bold);
    auto* vl = new QVBoxLayout(vertices);
    SmallCheck = new QCheckBox("Small vertex pads", vertices);
    SmallCheck->setObjectName("SmallCheck");
    SmallCheck->setFont(font());
    // The check box is drawn to the right of its caption.
    SmallCheck->setLayoutDirection(Qt::RightToLeft);
    // Keeps Values.SmallVertices in step with the box, also when SetSmallVertices changes it from
    // code.
    connect(SmallCheck, &QCheckBox::toggled, this, [this](bool on) { Values.SmallVertices = on; });
    vl->addWidget(SmallCheck);
    layout->addWidget(vertices);

    auto* colors = new QGroupBox("Colors", this);
    colors->setFont(bold);
    auto* cl = new QGridLayout(colors);
    // Builds one colour row. The caption button passes itself as sender, which makes colorRow open
    // the colour dialog. The swatch passes on the sender it is given, which colorRow treats as a
    // direct colour change.
    auto row = [&](int r, const char* label, const char* btnName, const char* swatchName, const char* hint,
                   QToolButton*& btn, TColorButton*& swatch, void (TSkinViewerOptions::*handler)(QObject*)) {
        auto* l = new QLabel(label, colors);
        l->setFont(font());
        cl->addWidget(l, r, 0);
        btn = new QToolButton(colors);
        btn->setObjectName(btnName);
        QFont italic = font();
        italic.setItalic(true);
        btn->setFont(italic);
        btn->setToolTip(hint);
        FitColorCaptionButton(btn);
        connect(btn, &QToolButton::clicked, this, [this, btn, handler] { (this->*handler)(btn); });
        cl->addWidget(btn, r, 1);
        swatch = new TColorButton(colors);
        swatch->setObjectName(swatchName);
        swatch->SetMargin(2);
        swatch->SetColor(Qt::white);
        swatch->setToolTip(hint);
        swatch->OnColorChange = [this, handler](QObject* sender) { (this->*handler)(sender); };
        cl->addWidget(swatch, r, 2);
    };
    row(0, "Vertices", "VertexColorBtn", "VertexColorButton", "Select color of vertices", VertexColorBtn,
        VertexColorButton, &TSkinViewerOptions::VertexColorBtnClick);
    row(1, "Lines", "LinesColorBtn", "LinesColorButton", "Select color of lines", LinesColorBtn, LinesColorButton,
        &TSkinViewerOptions::LinesColorBtnClick);
    row(2, "Selection", "SelectionColorBtn", "SelectionColorButton", "Select color for showing of selected items",
        SelectionColorBtn, SelectionColorButton, &TSkinViewerOptions::SelectionColorBtnClick);
    layout->addWidget(colors);
    layout->addStretch(1);

    // Defaults go on the controls first, so ReadSettings falls back to them for any missing
    // registry value; the Set* calls need the row widgets built above.
    Values.ZoomPctg = 100;
    SetLinesColor(RGB(255, 255, 255));
    SetSelectionColor(RGB(0, 0, 255));
    SetVertexColor(RGB(0, 0, 0));
    ReadSettings();
    if (!SkinViewerOptions)
        SkinViewerOptions = this;
}

TSkinViewerOptions::~TSkinViewerOptions()
{
    if (SkinViewerOptions == this)
        SkinViewerOptions = nullptr;
}

QString TSkinViewerOptions::ColorCaption(TColor c)
{
    return mirel::ColorCaption(GetRValue(c), GetGValue(c), GetBValue(c));
}

void TSkinViewerOptions::SetVertexColor(TColor c)
{
    Values.VertexColor = c;
    VertexColorBtn->setText(ColorCaption(c));
    VertexColorButton->SetColor(ToQColor(c));
}

void TSkinViewerOptions::SetLinesColor(TColor c)
{
    Values.LineColor = c;
    LinesColorBtn->setText(ColorCaption(c));
    LinesColorButton->SetColor(ToQColor(c));
}

void TSkinViewerOptions::SetSelectionColor(TColor c)
{
    Values.SelectionColor = c;
    SelectionColorBtn->setText(ColorCaption(c));
    SelectionColorButton->SetColor(ToQColor(c));
}

void TSkinViewerOptions::ShowValues()
{
    // Values is copied and restored so that nothing the setters or the check box's toggled handler
    // write during the update can change it. ZoomPctg and ShowTriangles have no control here and
    // come back untouched.
    const TSkinViewOptionValues v = Values;
    SetVertexColor(v.VertexColor);
    SetLinesColor(v.LineColor);
    SetSelectionColor(v.SelectionColor);
    SetSmallVertices(v.SmallVertices);
    Values = v;
}

void TSkinViewerOptions::colorRow(QObject* sender, QToolButton* btn, TColorButton* swatch, TColor current,
                                  void (TSkinViewerOptions::*set)(TColor),
                                  void (TSkinViewerOptions::*handler)(QObject*))
{
    // There are three cases. An answer from the colour dialog takes its selected colour. A change
    // reported by the swatch takes the swatch's colour. Anything else opens the dialog at the
    // button, with the current colour and a callback that comes back through the same handler.
    if (sender && sender == SelectColorDlg.data()) {
        (this->*set)(SelectedColor());
    } else if (sender == swatch) {
        (this->*set)(FromQColor(swatch->Color()));
    } else {
        ShowSelectColor(btn, current, [this, handler](QObject* s) { (this->*handler)(s); });
    }
}

void TSkinViewerOptions::VertexColorBtnClick(QObject* sender)
{
    colorRow(sender, VertexColorBtn, VertexColorButton, Values.VertexColor, &TSkinViewerOptions::SetVertexColor,
             &TSkinViewerOptions::VertexColorBtnClick);
}

void TSkinViewerOptions::LinesColorBtnClick(QObject* sender)
{
    colorRow(sender, LinesColorBtn, LinesColorButton, Values.LineColor, &TSkinViewerOptions::SetLinesColor,
             &TSkinViewerOptions::LinesColorBtnClick);
}

void TSkinViewerOptions::SelectionColorBtnClick(QObject* sender)
{
    colorRow(sender, SelectionColorBtn, SelectionColorButton, Values.SelectionColor,
             &TSkinViewerOptions::SetSelectionColor, &TSkinViewerOptions::SelectionColorBtnClick);
}

void TSkinViewerOptions::ReadSettings()
{
    plat::RegistryKey key(SectionKey());
    // Each bound defaults to its current value. All four are taken together, and only if
    // UsableBounds accepts them, so an off-screen or zero-sized entry changes nothing.
    const int left = key.readInteger("Left", Left);
    const int top = key.readInteger("Top", Top);
    const int width = key.readInteger("Width", Width);
    const int height = key.readInteger("Height", Height);
    if (UsableBounds(left, top, width, height)) {
        Left = left;
        Top = top;
        Width = width;
        Height = height;
    }
    Maximized = key.readBool("Maximized", false);
    // Zoom is held to 100..1000 percent: a stored 50 becomes 100 and a stored 2500 becomes 1000.
    Values.ZoomPctg = std::clamp(key.readInteger("ZoomPctg", Values.ZoomPctg), 100, 1000);
    Values.ShowTriangles = key.readBool("ShowTriangles", Values.ShowTriangles);
    // Each colour is masked to its low 24 bits, and the current colour is the fallback.
    SetVertexColor(TColor(key.readInteger("VertexColor", std::int32_t(Values.VertexColor))) & 0xFFFFFF);
    SetLinesColor(TColor(key.readInteger("LinesColor", std::int32_t(Values.LineColor))) & 0xFFFFFF);
    SetSelectionColor(TColor(key.readInteger("SelectionColor", std::int32_t(Values.SelectionColor))) & 0xFFFFFF);
    SetSmallVertices(key.readBool("SmallVertices", SmallVertices()));
}

void TSkinViewerOptions::WriteSettings()
{
    plat::RegistryKey key(SectionKey());
    key.writeBool("Maximized", Maximized);
    // A maximised window's bounds say nothing of its normal place; the colours are always kept.
    if (!Maximized) {
        key.writeInteger("Left", Left);
        key.writeInteger("Top", Top);
        key.writeInteger("Width", Width);
        key.writeInteger("Height", Height);
    }
    // Colours are stored as signed 32-bit integers, the type ReadSettings reads them back as.
    key.writeInteger("VertexColor", std::int32_t(Values.VertexColor));
    key.writeInteger("LinesColor", std::int32_t(Values.LineColor));
    key.writeInteger("SelectionColor", std::int32_t(Values.SelectionColor));
    key.writeInteger("ZoomPctg", Values.ZoomPctg);
    key.writeBool("ShowTriangles", Values.ShowTriangles);
    key.writeBool("SmallVertices", SmallVertices());
}

void TSkinViewerOptions::FormClose() { WriteSettings(); }

void TSkinViewerOptions::closeEvent(QCloseEvent* event)
{
    // Settings are written on every close request, before the base class handles the event.
    FormClose();
    TFormEx::closeEvent(event);
}

} // namespace mirel
