/*
 * Shows and edits the editor preferences in a dialog with four tabs: colours, paste transforms,
 * axis labels and grid. FormActivate copies a TPreferenceValues into the widgets. Values builds a
 * new one from the widgets on top of the values it is given, so fields the dialog has no control
 * for pass through unchanged. ShowPreferences runs FormActivate, exec and Values in that order.
 * Colour rows carry their colour under kColourRole, and kItems maps each row to a TMapColors
 * member by index, so the list order and the kItems order must stay the same.
 */
#include "level-editor/gui/prefs.h"

#include "level-editor/gui/build.h"

#include "level-editor/common/vcore/numbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace vantor {

namespace {

// A role above Qt::UserRole, so the colour kept on each list item does not clash with the display
// text role.
constexpr int kColourRole = Qt::UserRole + 1;

// List order of the colour items and the colour each stands for.
struct ColourItem {
    const char* name;
    // The TMapColors member this row reads and writes, applied as v.colors.*field.
    std::uint32_t TMapColors::*field;
    // The colour the defaults button restores, with red in the low byte.
    std::uint32_t def;
};
// Row i of lbElt stands for kItems[i]: the constructor adds rows in this order, and every colour
// loop uses the same i for both.
const std::array<ColourItem, 11> kItems{{
    {"MapBackground", &TMapColors::MapBackGround, 0x000000},
    {"xAxis", &TMapColors::xAxis, 0x008000},
    {"yAxis", &TMapColors::yAxis, 0x00FFFF},
    {"zAxis", &TMapColors::zAxis, 0xFF0000},
    {"SelectedObject", &TMapColors::SelectedObject, 0x0000FF},
    {"SizingBox", &TMapColors::SizingBox, 0xFFFF00},
    {"Grid", &TMapColors::Grid, 0x800000},
    {"UnselectedBrush", &TMapColors::UnselectedBrush, 0xC0C0C0},
    {"Unselected Negative Brush", &TMapColors::NegativeBrush, 0x808080},
    {"UnselectedEntity", &TMapColors::UnselectedEntity, 0x808080},
    {"SelectedPlane", &TMapColors::SelectedPlane, 0x00FFFF},
}};

// Colours are kept red in the low byte.
QColor toQColor(std::uint32_t c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }
// Packs the layout toQColor reads, with red in bits 0-7, green in 8-15 and blue in 16-23; red 255,
// green 128, blue 0 gives 0x0080FF.
std::uint32_t fromQColor(const QColor& c)
{
    return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
}

// Swatch and name of a colour item.
class ColourDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& pal = option.palette;
        // The whole row is filled first, so the selection highlight shows behind both the swatch
        // and the text.
        p->fillRect(r, selected ? pal.highlight() : pal.base());
        // The swatch is 23 pixels wide, starting one pixel in; the text starts 28 pixels in, and
        // sizeHint adds the same 28 pixels to the width.
        const QRect swatch(r.left() + 1, r.top() + 1, 23, r.height() - 3);
        p->fillRect(swatch, toQColor(index.data(kColourRole).toUInt()));
        p->setPen(Qt::black);
        p->drawRect(swatch);
        p->setPen(selected ? pal.highlightedText().color() : pal.text().color());
        p->drawText(r.adjusted(28, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Height is fixed at 16 whatever the font; with uniform item sizes set, the list uses this
        // one size for every row.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width() + 28, 16);
    }
};

QLineEdit* field(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setFixedWidth(64);
    return e;
}

QString text(double v) { return QString::fromStdString(FloatToStr(v)); }

// Any exception from StrToDouble, not only one for a bad number, gives the default.
double floatOr(const QLineEdit* e, double def)
{
    try {
        return StrToDouble(e->text().toStdString());
    } catch (...) {
        return def;
    }
}

// Text that StrToIntDef cannot read as a whole number gives 0.
int intOr0(const QLineEdit* e) { return StrToIntDef(e->text().toStdString(), 0); }

} // namespace

// Values smaller than 0.01 in size give 0 before any rounding, so 0.004 and -0.009 both give 0,
// while 1.6 gives 2.
std::int32_t NearestInt(double value)
{
    if (std::fabs(value) < 0.01)
        return 0;
    return std::int32_t(std::round(value)); // std::round takes halves away from zero
}

TfPreferences::TfPreferences(QWidget* parent) : QDialog(parent)
{
    setObjectName("fPreferences");
    setWindowTitle("preferences");
    pcPrefs = new QTabWidget(this);
    pcPrefs->setObjectName("pcPrefs");

    // colors
    tsColors = new QWidget;
    tsColors->setObjectName("tsColors");
    lbElt = new QListWidget(tsColors);
    lbElt->setObjectName("lbElt");
    lbElt->setItemDelegate(new ColourDelegate(lbElt));
    lbElt->setUniformItemSizes(true);
    cbDefault = new QPushButton("defaults", tsColors);
    cbDefault->setObjectName("cbDefault");
    auto* cl = new QVBoxLayout(tsColors);
    cl->addWidget(new QLabel("element:", tsColors));
    cl->addWidget(lbElt, 1);
    cl->addWidget(cbDefault, 0, Qt::AlignLeft);
    pcPrefs->addTab(tsColors, "colors");

    // paste
    tsPaste = new QWidget;
    tsPaste->setObjectName("tsPaste");
    auto* pl = new QGridLayout(tsPaste);
    // Builds one row of three number fields and a clear button and hands the widgets back through
    // the reference parameters; the three calls below set every paste field and clear button
    // before the connects further down use them.
    auto row = [&](int r, const char* caption, QLineEdit*& x, QLineEdit*& y, QLineEdit*& z, const char* nx,
                   const char* ny, const char* nz, QPushButton*& clear, const char* clearName) {
        pl->addWidget(new QLabel(caption, tsPaste), r, 0);
        x = field(nx, tsPaste);
        y = field(ny, tsPaste);
        z = field(nz, tsPaste);
        clear = new QPushButton("clear", tsPaste);
        clear->setObjectName(clearName);
        pl->addWidget(x, r, 1);
        pl->addWidget(y, r, 2);
        pl->addWidget(z, r, 3);
        pl->addWidget(clear, r, 4);
    };
    row(0, "translate <x,y,z>", tbtox, tbtoy, tbtoz, "tbtox", "tbtoy", "tbtoz", cbtoClear, "cbtoClear");
    row(1, "size <x,y,z>", tbsox, tbsoy, tbsoz, "tbsox", "tbsoy", "tbsoz", cbsoclear, "cbsoclear");
    row(2, "rotate <x,y,z>", tbrox, tbroy, tbroz, "tbrox", "tbroy", "tbroz", cbroclear, "cbroclear");
    cbpAdd = new QCheckBox("additive paste offsets", tsPaste);
    cbpAdd->setObjectName("cbpAdd");
    cbRename = new QCheckBox("auto-rename \"target\"/\"targetname\" attributes on paste", tsPaste);
    cbRename->setObjectName("cbRename");
    pl->addWidget(cbpAdd, 3, 0, 1, 5);
    pl->addWidget(cbRename, 4, 0, 1, 5);
    // Row 5 takes the spare height, keeping rows 0 to 4 at the top of the tab.
    pl->setRowStretch(5, 1);
    pcPrefs->addTab(tsPaste, "paste");

    // labels
    tsLabels = new QWidget;
    tsLabels->setObjectName("tsLabels");
    auto* ll = new QVBoxLayout(tsLabels);
    rbLab0 = new QRadioButton("none", tsLabels);
    rbLab1 = new QRadioButton("axis (x,y,z)", tsLabels);
    rbLab2 = new QRadioButton("direction (north, east, up)", tsLabels);
    rbLab3 = new QRadioButton("both axis and direction ", tsLabels);
    // Names run rbLab0 to rbLab3 in button order, the same index that FormActivate and Values use
    // for v.labels.
    int i = 0;
    for (QRadioButton* rb : {rbLab0, rbLab1, rbLab2, rbLab3}) {
        rb->setObjectName(QString("rbLab%1").arg(i++));
        ll->addWidget(rb);
    }
    ll->addStretch();
    pcPrefs->addTab(tsLabels, "labels");

    // grid
    tsGrid = new QWidget;
    tsGrid->setObjectName("tsGrid");
    auto* gl = new QVBoxLayout(tsGrid);
    cbGrid = new QCheckBox("grid", tsGrid);
    cbGrid->setObjectName("cbGrid");
    cbGridSnap = new QCheckBox("grid snap", tsGrid);
    cbGridSnap->setObjectName("cbGridSnap");
    tbGridSize = new QSlider(Qt::Horizontal, tsGrid);
    tbGridSize->setObjectName("tbGridSize");
    // Slider position p stands for a grid size of 2^(p+1), so 0 gives 2 and 10 gives 2048.
    tbGridSize->setRange(0, 10);
    tbGridSize->setPageStep(1);
    tbGridSize->setTickPosition(QSlider::TicksBelow);
    tbGridSize->setTickInterval(1);
    lbGridSize = new QLabel(tsGrid);
    lbGridSize->setObjectName("lbGridSize");
    cbDrawGrid = new QCheckBox("draw grid when moving/zooming", tsGrid);
    cbDrawGrid->setObjectName("cbDrawGrid");
    gl->addWidget(cbGrid);
    gl->addWidget(cbGridSnap);
    gl->addWidget(tbGridSize);
    gl->addWidget(lbGridSize);
    gl->addWidget(cbDrawGrid);
    gl->addStretch();
    pcPrefs->addTab(tsGrid, "grid");

    cbOk = new QPushButton("ok", this);
    cbOk->setObjectName("cbOk");
    cbOk->setDefault(true);
    cbCancel = new QPushButton("cancel", this);
    cbCancel->setObjectName("cbCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cbOk);
    buttons->addWidget(cbCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pcPrefs, 1);
    layout->addLayout(buttons);
    resize(420, 360);

    // Rows start with the default colours; FormActivate replaces them with the current ones before
    // each showing.
    for (const ColourItem& item : kItems) {
        auto* it = new QListWidgetItem(QString::fromLatin1(item.name).leftJustified(25, ' '), lbElt);
        it->setData(kColourRole, item.def);
    }

    connect(lbElt, &QListWidget::itemDoubleClicked, this, &TfPreferences::lbEltDblClick);
    connect(cbDefault, &QPushButton::clicked, this, &TfPreferences::cbDefaultClick);
    connect(cbsoclear, &QPushButton::clicked, this, &TfPreferences::cbsoclearClick);
    connect(cbroclear, &QPushButton::clicked, this, &TfPreferences::cbroclearClick);
    connect(cbtoClear, &QPushButton::clicked, this, &TfPreferences::cbtoClearClick);
    connect(tbGridSize, &QSlider::valueChanged, this, &TfPreferences::tbGridSizeChange);
    connect(cbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cbCancel, &QPushButton::clicked, this, &QDialog::reject);

    // The default chooser opens a colour dialog on the item's colour; a cancelled dialog gives an
    // invalid colour and so no choice.
    chooseColour = [this](std::uint32_t c) -> std::optional<std::uint32_t> {
        QColor chosen = QColorDialog::getColor(toQColor(c), this);
        if (!chosen.isValid())
            return std::nullopt;
        return fromQColor(chosen);
    };
    // The colours tab is the one shown first, unless ShowPreferences switches to the grid tab.
    pcPrefs->setCurrentWidget(tsColors);
}

void TfPreferences::setItemColour(int index, std::uint32_t colour)
{
    // Callers pass a kItems index or a row taken from the list, both within the rows added in the
    // constructor.
    lbElt->item(index)->setData(kColourRole, colour);
}

std::uint32_t TfPreferences::itemColour(int index) const { return lbElt->item(index)->data(kColourRole).toUInt(); }

void TfPreferences::FormActivate(const TPreferenceValues& v)
{
    for (std::size_t i = 0; i < kItems.size(); ++i)
        setItemColour(int(i), v.colors.*kItems[i].field);
    tbsox->setText(text(v.pasteScale.x));
    tbsoy->setText(text(v.pasteScale.y));
    tbsoz->setText(text(v.pasteScale.z));
    // Rotations and offsets are shown as whole numbers through NearestInt, while scales keep their
    // fraction through FloatToStr.
    tbrox->setText(QString::number(NearestInt(v.pasteRotation.x)));
    tbroy->setText(QString::number(NearestInt(v.pasteRotation.y)));
    tbroz->setText(QString::number(NearestInt(v.pasteRotation.z)));
    tbtox->setText(QString::number(NearestInt(v.pasteOffset.x)));
    tbtoy->setText(QString::number(NearestInt(v.pasteOffset.y)));
    tbtoz->setText(QString::number(NearestInt(v.pasteOffset.z)));
    cbpAdd->setChecked(v.pasteAdditive);
    cbRename->setChecked(v.pasteTarget);
    const std::array<QRadioButton*, 4> labels{rbLab0, rbLab1, rbLab2, rbLab3};
    // A labels value outside 0 to 3 leaves the radio buttons as they were.
    if (v.labels >= 0 && v.labels < 4)
        labels[std::size_t(v.labels)]->setChecked(true);
    cbGrid->setChecked(v.grid);
    cbGridSnap->setChecked(v.snap);
    cbDrawGrid->setChecked(v.drawGrid);
    // Inverts the 2^(p+1) rule used by Values: a gridSize of 16 gives log2 4, so position 3. A
    // size that is not a power of two goes to the nearest position, and 0 or less gives position
    // 0.
    const int position = v.gridSize > 0 ? int(std::lround(std::log2(double(v.gridSize)))) - 1 : 0;
    {
        // The signal is blocked so tbGridSizeChange does not run; the label is set just below from
        // gridSize itself, so it shows the stored size even when that size is not a power of two.
        QSignalBlocker block(tbGridSize);
        tbGridSize->setValue(position);
    }
    lbGridSize->setText(QString("grid size: %1").arg(v.gridSize));
    // Reset on each opening, so colours reach Values only after a colour is chosen or the defaults
    // button is pressed during this showing.
    colorsModified_ = false;
}

TPreferenceValues TfPreferences::Values(const TPreferenceValues& current) const
{
    TPreferenceValues v = current;
    // With no colour edit, the colours from current pass through untouched.
    if (colorsModified_)
        for (std::size_t i = 0; i < kItems.size(); ++i)
            v.colors.*kItems[i].field = itemColour(int(i));
    // Text that cannot be read gives a scale of 1 and a rotation or offset of 0, the same values
    // the clear buttons write.
    v.pasteScale = TVec3{floatOr(tbsox, 1.0), floatOr(tbsoy, 1.0), floatOr(tbsoz, 1.0)};
    v.pasteRotation = TVec3{double(intOr0(tbrox)), double(intOr0(tbroy)), double(intOr0(tbroz))};
    v.pasteOffset = TVec3{double(intOr0(tbtox)), double(intOr0(tbtoy)), double(intOr0(tbtoz))};
    v.pasteAdditive = cbpAdd->isChecked();
    v.pasteTarget = cbRename->isChecked();
    const std::array<QRadioButton*, 4> labels{rbLab0, rbLab1, rbLab2, rbLab3};
    // If no radio button is checked, v.labels keeps the value from current.
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (labels[i]->isChecked())
            v.labels = std::int32_t(i);
    v.grid = cbGrid->isChecked();
    v.snap = cbGridSnap->isChecked();
    v.drawGrid = cbDrawGrid->isChecked();
    // Position 3 gives 1 << 4 = 16.
    v.gridSize = std::int32_t(1) << (tbGridSize->value() + 1);
    return v;
}

void TfPreferences::lbEltDblClick(QListWidgetItem* item)
{
    if (!item || !chooseColour)
        return;
    const int index = lbElt->row(item);
    // A cancelled choice leaves both the colour and the modified flag as they were.
    if (auto chosen = chooseColour(itemColour(index))) {
        setItemColour(index, *chosen);
        colorsModified_ = true;
        lbElt->viewport()->update();
    }
}

void TfPreferences::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        // F1 opens this dialog's help page and does not reach QDialog's key handling.
        ShowVantorHelp(prompts, "preferences");
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfPreferences::cbDefaultClick()
{
    for (std::size_t i = 0; i < kItems.size(); ++i)
        setItemColour(int(i), kItems[i].def);
    colorsModified_ = true;
    lbElt->viewport()->update();
}

void TfPreferences::cbsoclearClick()
{
    // Scales clear to 1, while rotations and offsets clear to 0 below.
    for (QLineEdit* e : {tbsox, tbsoy, tbsoz})
        e->setText("1");
}

void TfPreferences::cbroclearClick()
{
    for (QLineEdit* e : {tbrox, tbroy, tbroz})
        e->setText("0");
}

void TfPreferences::cbtoClearClick()
{
    for (QLineEdit* e : {tbtox, tbtoy, tbtoz})
        e->setText("0");
}

void TfPreferences::tbGridSizeChange(int position)
{
    // Uses the same 2^(position+1) rule as Values, so the label shows the size that OK would
    // store.
    lbGridSize->setText(QString("grid size: %1").arg(1 << (position + 1)));
}

// Returns false on cancel and leaves values untouched; on OK, values is replaced by Values built
// on top of the old values.
bool ShowPreferences(TfPreferences& dialog, TPreferenceValues& values, bool gridPage)
{
    // Without gridPage, the tab last shown in this dialog object stays current.
    if (gridPage)
        dialog.pcPrefs->setCurrentWidget(dialog.tsGrid);
    dialog.FormActivate(values);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    values = dialog.Values(values);
    QApplication::restoreOverrideCursor();
    return true;
}

} // namespace vantor
