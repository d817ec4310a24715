/*
 * Shows the host's preference values on six tab pages. Execute reloads them through FormActivate
 * each time. On OK, cbOkClick checks the paste offsets, starts from the host's current values,
 * overwrites them with the controls, and hands the result to host_.ApplyPreferences. Colour and
 * wad edits live on the list items. colorsChanged_ and wadsChanged_ say whether those lists are
 * written back and are passed on to the host. OK is enabled only while the game-program field
 * names an existing file.
 */
#include "level-editor-mdi/gui/prefs.h"

#include "level-editor-mdi/gui/help.h"
#include "level-editor-mdi/v1core/settings.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"
#include "level-editor/common/vcore/fieldvalues.h"
#include "level-editor/common/vcore/numbers.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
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

#include <cmath>
#include <filesystem>

namespace fs = std::filesystem;

namespace vantor1 {

// Colours are packed with red in the low byte, as toQColor reads them. Example: ciZAxis 0xFF0000
// gives blue 255, and ciSelectedObject 0x0000FF gives red 255.
TColors DefaultColors()
{
    TColors c{};
    c[ciMapBackGround] = 0x000000;
    c[ciXAxis] = 0x008000;
    c[ciYAxis] = 0x00FFFF;
    c[ciZAxis] = 0xFF0000;
    c[ciSelectedObject] = 0x0000FF;
    c[ciSelectedPlane] = 0x00FFFF;
    c[ciSizingBox] = 0xFFFF00;
    c[ciGrid] = 0x800000;
    c[ciUnselectedBrush] = 0xC0C0C0;
    c[ciNegativeBrush] = 0x808080;
    c[ciUnselectedEntity] = 0x808080;
    c[ciInvisibleSlash] = 0xFF0000;
    return c;
}

namespace {

// The colour list: display name and the frame colour it stands for, in list order.
struct Element {
    const char* name;
    TColorIndex index;
};
// Row order differs from index order (SizingBox is row 5, SelectedPlane row 10). Code that maps a
// list row to a colour must go through elements[row].index. The table needs exactly ciColorCount
// entries.
constexpr Element elements[ciColorCount] = {
    {"MapBackground", ciMapBackGround},    {"xAxis", ciXAxis},
    {"yAxis", ciYAxis},                    {"zAxis", ciZAxis},
    {"SelectedObject", ciSelectedObject},  {"SizingBox", ciSizingBox},
    {"Grid", ciGrid},                      {"UnselectedBrush", ciUnselectedBrush},
    {"Unselected Negative Brush", ciNegativeBrush}, {"UnselectedEntity", ciUnselectedEntity},
    {"SelectedPlane", ciSelectedPlane},    {"InvisibleSlash (tree)", ciInvisibleSlash},
};

QColor toQColor(std::uint32_t v)
{
    return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF);
}

// A 24-pixel swatch inset by one pixel, the name at 28 pixels.
class ElementDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state & QStyle::State_Selected;
        const QRect r = option.rect;
        p->fillRect(r, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        // The swatch is 22 pixels wide, inset one pixel on each side of the first 24. The text
        // starts at 28.
        const QRect swatch(r.left() + 1, r.top() + 1, 24 - 2, r.height() - 2);
        p->fillRect(swatch, toQColor(index.data(Qt::UserRole).toUInt()));
        p->setPen(Qt::black);
        p->drawRect(swatch.adjusted(0, 0, -1, -1));
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(QRect(r.left() + 28, r.top(), r.width() - 28, r.height()), Qt::AlignVCenter,
                    index.data(Qt::DisplayRole).toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Rows have a fixed height of 16; the width adds the 28-pixel swatch column to the text
        // width.
        return {QStyledItemDelegate::sizeHint(option, index).width() + 28, 16};
    }
};

QPushButton* button(const char* caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    return b;
}

QCheckBox* check(const char* caption, const char* name, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

QLineEdit* edit(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// Rounds toward zero: 12.9 gives "12" and -3.7 gives "-3".
QString truncated(double v)
{
    return QString::number(static_cast<long long>(std::trunc(v)));
}

} // namespace

// Returns the resolved path of an existing regular file, or empty. Blank input gives empty at
// once. A leading drive letter such as "C:" goes through fromWindowsPath; anything else only has
// its slashes converted. The error_code keeps a failed check from throwing.
std::string ExistingGameProgram(const std::string& typed)
{
    if (plat::trim(typed).empty())
        return {};
    const bool drive = typed.size() >= 2 && typed[1] == ':' && std::isalpha(static_cast<unsigned char>(typed[0]));
    const fs::path path = plat::resolveCaseInsensitive(drive ? plat::fromWindowsPath(typed) : plat::toSlashes(typed));
    std::error_code ec;
    return fs::is_regular_file(path, ec) ? path.string() : std::string();
}

TfPreferences::TfPreferences(TPrefHost& host, plat::UserPrompts& prompts, QWidget* parent)
    : QDialog(parent), host_(host), prompts_(prompts)
{
    setObjectName("fPreferences");
    setWindowTitle("preferences");
    // The default picker can be replaced through this public member. Cancel gives nullopt; a
    // chosen colour is packed red-low, like the table.
    ChooseColor = [this](std::uint32_t current) -> std::optional<std::uint32_t> {
        const QColor c = QColorDialog::getColor(toQColor(current), this);
        if (!c.isValid())
            return std::nullopt;
        return std::uint32_t(c.red()) | (std::uint32_t(c.green()) << 8) | (std::uint32_t(c.blue()) << 16);
    };

    pcPref = new QTabWidget(this);
    pcPref->setObjectName("pcPref");

    tsColors = new QWidget;
    tsColors->setObjectName("tsColors");
    {
        auto* l = new QVBoxLayout(tsColors);
        l->addWidget(new QLabel("element:", tsColors));
        lbElt = new QListWidget(tsColors);
        lbElt->setObjectName("lbElt");
        lbElt->setItemDelegate(new ElementDelegate(lbElt));
        l->addWidget(lbElt);
        cbDefault = button("defaults", "cbDefault", tsColors);
        l->addWidget(cbDefault, 0, Qt::AlignLeft);
    }
    pcPref->addTab(tsColors, "colors");

    tsTexture = new QWidget;
    tsTexture->setObjectName("tsTexture");
    {
        auto* l = new QGridLayout(tsTexture);
        lbFileNames = new QListWidget(tsTexture);
        lbFileNames->setObjectName("lbFileNames");
        l->addWidget(lbFileNames, 0, 0, 3, 1);
        cbAdd = button("add...", "cbAdd", tsTexture);
        cbDel = button("del", "cbDel", tsTexture);
        l->addWidget(cbAdd, 0, 1);
        l->addWidget(cbDel, 1, 1);
        cbBig = check("small texture display", "cbBig", tsTexture);
        l->addWidget(cbBig, 3, 0, 1, 2);
    }
    pcPref->addTab(tsTexture, "texture wads");

    tsPaste = new QWidget;
    tsPaste->setObjectName("tsPaste");
    {
        auto* l = new QVBoxLayout(tsPaste);
        auto* box = new QGroupBox("offsets <x,y,z>", tsPaste);
        auto* row = new QHBoxLayout(box);
        tbpox = edit("tbpox", box);
        tbpoy = edit("tbpoy", box);
        tbpoz = edit("tbpoz", box);
        cbpoClear = button("clear", "cbpoClear", box);
        row->addWidget(tbpox);
        row->addWidget(tbpoy);
        row->addWidget(tbpoz);
        row->addWidget(cbpoClear);
        l->addWidget(box);
        cbpAdd = check("additive paste offsets", "cbpAdd", tsPaste);
        cbRename = check("auto-rename \"target\"/\"targetname\" attributes on paste", "cbRename", tsPaste);
        l->addWidget(cbpAdd);
        l->addWidget(cbRename);
        l->addStretch();
    }
    pcPref->addTab(tsPaste, "paste");

    tsLabels = new QWidget;
    tsLabels->setObjectName("tsLabels");
    {
        auto* l = new QVBoxLayout(tsLabels);
        auto radio = [this](const char* caption, const char* name) {
            auto* r = new QRadioButton(caption, tsLabels);
            r->setObjectName(name);
            return r;
        };
        rbLab0 = radio("none", "rbLab0");
        rbLab1 = radio("axis (x,y,z)", "rbLab1");
        rbLab2 = radio("direction (north, east, up)", "rbLab2");
        rbLab3 = radio("both axis and direction ", "rbLab3");
        for (QRadioButton* r : {rbLab0, rbLab1, rbLab2, rbLab3})
            l->addWidget(r);
        l->addStretch();
    }
    pcPref->addTab(tsLabels, "labels");

    tsquake = new QWidget;
    tsquake->setObjectName("tsquake");
    {
        auto* l = new QVBoxLayout(tsquake);
        auto* exeBox = new QGroupBox("location of QUAKE.EXE", tsquake);
        auto* exeRow = new QHBoxLayout(exeBox);
        tbEXE = edit("tbEXE", exeBox);
        cbWhere = button("...", "cbWhere", exeBox);
        exeRow->addWidget(tbEXE);
        exeRow->addWidget(cbWhere);
        l->addWidget(exeBox);
        auto* cmdBox = new QGroupBox("quake command line options", tsquake);
        auto* cmdRow = new QHBoxLayout(cmdBox);
        tbCMD = edit("tbCMD", cmdBox);
        cmdRow->addWidget(tbCMD);
        l->addWidget(cmdBox);
        cbExport = check("export visible only", "cbExport", tsquake);
        l->addWidget(cbExport);
        l->addStretch();
    }
    pcPref->addTab(tsquake, "build/run");

    tsGrid = new QWidget;
    tsGrid->setObjectName("tsGrid");
    {
        auto* l = new QVBoxLayout(tsGrid);
        cbGrid = check("grid", "cbGrid", tsGrid);
        cbGridSnap = check("grid snap", "cbGridSnap", tsGrid);
        cbDrawGrid = check("draw grid when moving/zooming", "cbDrawGrid", tsGrid);
        l->addWidget(cbGrid);
        l->addWidget(cbGridSnap);
        l->addWidget(cbDrawGrid);
        // Slider position p stands for grid size 2^(p+1): 0 gives 2, 2 gives 8, and 10 gives 2048.
        tbGridSize = new QSlider(Qt::Horizontal, tsGrid);
        tbGridSize->setObjectName("tbGridSize");
        tbGridSize->setRange(0, 10);
        tbGridSize->setPageStep(1);
        tbGridSize->setTickPosition(QSlider::TicksBelow);
        lbGridSize = new QLabel("grid size: 8", tsGrid);
        lbGridSize->setObjectName("lbGridSize");
        l->addWidget(tbGridSize);
        l->addWidget(lbGridSize);
        l->addStretch();
    }
    pcPref->addTab(tsGrid, "grid");

    cbOk = button("ok", "cbOk", this);
    cbOk->setDefault(true);
    cbCancel = button("cancel", "cbCancel", this);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(pcPref);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cbOk);
    buttons->addWidget(cbCancel);
    outer->addLayout(buttons);

    // FormCreate: archives are looked for beside the program first; the colours come first.
    wadDir_ = plat::programDir().string();
    // Each new dialog opens on the colours page. Execute switches to the grid page only when
    // asked.
    pcPref->setCurrentWidget(tsColors);

    connect(cbOk, &QPushButton::clicked, this, &TfPreferences::cbOkClick);
    // Cancel shares OK's handler, which tells the two apart by the clicked button's caption.
    connect(cbCancel, &QPushButton::clicked, this, &TfPreferences::cbOkClick);
    connect(lbElt, &QListWidget::itemDoubleClicked, this, &TfPreferences::lbEltDblClick);
    connect(cbDefault, &QPushButton::clicked, this, &TfPreferences::cbDefaultClick);
    connect(cbAdd, &QPushButton::clicked, this, &TfPreferences::cbAddClick);
    connect(cbDel, &QPushButton::clicked, this, &TfPreferences::cbDelClick);
    connect(cbBig, &QCheckBox::clicked, this, &TfPreferences::cbBigClick);
    connect(cbpoClear, &QPushButton::clicked, this, &TfPreferences::cbpoClearClick);
    connect(cbWhere, &QPushButton::clicked, this, &TfPreferences::cbWhereClick);
    // Each edit of the path re-checks whether OK can be pressed.
    connect(tbEXE, &QLineEdit::textChanged, this, &TfPreferences::tbEXEChange);
    connect(tbGridSize, &QSlider::valueChanged, this, &TfPreferences::tbGridSizeChange);
}

int TfPreferences::Execute(bool gridPage)
{
    if (gridPage)
        pcPref->setCurrentWidget(tsGrid);
    FormActivate();
    return exec();
}

std::uint32_t TfPreferences::ElementColor(int row) const
{
    QListWidgetItem* item = lbElt->item(row);
    // A row outside the list gives 0.
    return item ? item->data(Qt::UserRole).toUInt() : 0;
}

void TfPreferences::FormActivate()
{
    const TPrefValues v = host_.PrefValues();
    lbFileNames->clear();
    for (const std::string& f : v.wadFiles)
        lbFileNames->addItem(QString::fromStdString(f));
    // The box is inverted: checked means small display, so bigSize is false.
    cbBig->setChecked(!v.bigSize);
    lbElt->clear();
    for (const Element& e : elements) {
        // Names are padded to 25 characters, and the colour rides on the item as UserRole data.
        auto* item = new QListWidgetItem(QString(e.name).leftJustified(25, ' '), lbElt);
        item->setData(Qt::UserRole, uint(v.colors[e.index]));
    }
    tbpox->setText(truncated(v.pasteX));
    tbpoy->setText(truncated(v.pasteY));
    tbpoz->setText(truncated(v.pasteZ));
    cbpAdd->setChecked(v.pasteAdditive);
    cbRename->setChecked(v.pasteTarget);
    // The radio button is found by name; a value outside 0..3 matches none and leaves the current
    // choice.
    if (auto* r = findChild<QRadioButton*>("rbLab" + QString::number(v.labels)))
        r->setChecked(true);
    tbEXE->setText(QString::fromStdString(v.quakeLocation));
    // Called directly because setText sends no change signal when the text is already the same,
    // and OK's state must still be set.
    tbEXEChange();
    tbCMD->setText(QString::fromStdString(v.quakeCmdLine));
    cbExport->setChecked(v.visOnlyExport);
    cbGrid->setChecked(v.grid);
    cbGridSnap->setChecked(v.snap);
    cbDrawGrid->setChecked(v.drawGrid);
    // Example: a size of 8 gives floor(3)-1 = 2, and 12 also gives 2. Signals are blocked so
    // tbGridSizeChange does not replace the label, which shows the stored size itself.
    const int position = v.gridSize > 0 ? int(std::floor(std::log2(double(v.gridSize)))) - 1 : 0;
    {
        const QSignalBlocker block(tbGridSize);
        tbGridSize->setValue(std::clamp(position, 0, 10));
    }
    lbGridSize->setText("grid size: " + QString::number(v.gridSize));
    // Cleared after filling so that a cancelled earlier run leaves no marks behind.
    colorsChanged_ = false;
    wadsChanged_ = false;
}

void TfPreferences::cbOkClick()
{
    auto* clicked = qobject_cast<QPushButton*>(sender());
    // A call with no button as sender counts as OK.
    if (clicked && clicked->text() != "ok") {
        reject();
        return;
    }
    vantor::TVec3 paste;
    try {
        // Parsing all three first means a bad offset stops OK before anything changes. The dialog
        // stays open on the paste page.
        paste = vantor::FieldVector(tbpox->text().toStdString(), tbpoy->text().toStdString(),
                                    tbpoz->text().toStdString(), vantor::TFieldKind::WholeOffset, "paste offset");
    } catch (const vantor::EFieldError& e) {
        // Nothing is taken; the page shows the offsets kept.
        const TPrefValues kept = host_.PrefValues();
        tbpox->setText(truncated(kept.pasteX));
        tbpoy->setText(truncated(kept.pasteY));
        tbpoz->setText(truncated(kept.pasteZ));
        pcPref->setCurrentWidget(tsPaste);
        prompts_.message("preferences", e.what(), plat::PromptIcon::Warning);
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Starts from the host's values, so settings with no control here, and unchanged lists, pass
    // through as they were.
    TPrefValues v = host_.PrefValues();
    if (colorsChanged_)
        for (int row = 0; row < ciColorCount; ++row)
            v.colors[elements[row].index] = ElementColor(row);
    if (wadsChanged_) {
        v.bigSize = !cbBig->isChecked();
        v.wadFiles.clear();
        for (int i = 0; i < lbFileNames->count(); ++i)
            v.wadFiles.push_back(lbFileNames->item(i)->text().toStdString());
    }
    v.pasteX = paste.x;
    v.pasteY = paste.y;
    v.pasteZ = paste.z;
    v.pasteAdditive = cbpAdd->isChecked();
    v.pasteTarget = cbRename->isChecked();
    // With no radio button checked, labels become 3.
    v.labels = rbLab0->isChecked() ? 0 : rbLab1->isChecked() ? 1 : rbLab2->isChecked() ? 2 : 3;
    v.quakeLocation = tbEXE->text().toStdString();
    v.quakeCmdLine = tbCMD->text().toStdString();
    v.visOnlyExport = cbExport->isChecked();
    v.grid = cbGrid->isChecked();
    v.snap = cbGridSnap->isChecked();
    v.drawGrid = cbDrawGrid->isChecked();
    // The size always comes from the slider, so a loaded 12 is written back as 8.
    v.gridSize = 1 << (tbGridSize->value() + 1);
    std::string mapsError;
    // The maps folder is made only for an existing program. A failure does not stop the save; it
    // is reported after the preferences are applied and the wait cursor is gone.
    if (const std::string exe = ExistingGameProgram(v.quakeLocation); !exe.empty()) {
        try {
            EnsureGameMapsFolder(exe);
        } catch (const plat::FileError& e) {
            mapsError = e.what();
        }
    }
    host_.ApplyPreferences(v, colorsChanged_, wadsChanged_);
    QApplication::restoreOverrideCursor();
    if (!mapsError.empty())
        prompts_.message("preferences", mapsError, plat::PromptIcon::Warning);
    accept();
}

void TfPreferences::lbEltDblClick()
{
    QListWidgetItem* item = lbElt->currentItem();
    if (!item || !ChooseColor)
        return;
    if (const auto c = ChooseColor(item->data(Qt::UserRole).toUInt())) {
        // Masked to 24 bits so a picker that sets high bits still stores a plain colour.
        item->setData(Qt::UserRole, uint(*c & 0xFFFFFF));
        colorsChanged_ = true;
        lbElt->viewport()->update();
    }
}

void TfPreferences::cbDefaultClick()
{
    const TColors d = DefaultColors();
    for (int row = 0; row < lbElt->count() && row < ciColorCount; ++row)
        lbElt->item(row)->setData(Qt::UserRole, uint(d[elements[row].index]));
    lbElt->viewport()->update();
    // Marked changed even when the defaults equal the current colours.
    colorsChanged_ = true;
}

void TfPreferences::cbAddClick()
{
    const auto chosen = prompts_.chooseOpenFile("Open", "WAD files (*.WAD)|*.WAD", wadDir_);
    if (!chosen)
        return;
    // The folder is remembered even when the file is refused below.
    wadDir_ = plat::extractFilePath(*chosen);
    // The name is compared case-insensitively, so any case of the work file is refused.
    if (plat::sameText(plat::extractFileName(*chosen), "vantormain.wad")) {
        prompts_.message("Vantor1",
                         "vantormain.wad is the temporary work file used by Vantor\r for level building. "
                         "It cannot be used as a texture source",
                         plat::PromptIcon::Warning);
        return;
    }
    // The path keeps its case (file names differ by case here); the same path in another
    // case counts as already listed.
    for (int i = 0; i < lbFileNames->count(); ++i)
        if (plat::sameText(lbFileNames->item(i)->text().toStdString(), *chosen))
            return;
    lbFileNames->addItem(QString::fromStdString(*chosen));
    lbFileNames->setCurrentRow(lbFileNames->count() - 1);
    wadsChanged_ = true;
}

void TfPreferences::cbDelClick()
{
    const int row = lbFileNames->currentRow();
    if (row < 0)
        return;
    if (prompts_.ask("preferences", "Delete file from list?", plat::PromptButtons::YesNo, plat::PromptIcon::Question) !=
        plat::PromptAnswer::Yes)
        return;
    // takeItem hands over ownership, so the item is deleted here. The selection then moves to the
    // same row, or to the last row when the deleted one was last.
    delete lbFileNames->takeItem(row);
    if (lbFileNames->count() > 0)
        lbFileNames->setCurrentRow(std::min(row, lbFileNames->count() - 1));
    wadsChanged_ = true;
}

void TfPreferences::cbBigClick()
{
    // bigSize is written back only when wadsChanged_ is set, so this checkbox sets it too.
    wadsChanged_ = true;
}

void TfPreferences::cbpoClearClick()
{
    tbpox->setText("0");
    tbpoy->setText("0");
    tbpoz->setText("0");
}

void TfPreferences::cbWhereClick()
{
    // Kept as chosen: upper-casing a path loses the file on a case-sensitive system.
    const auto chosen = prompts_.chooseOpenFile("Please Locate QUAKE.EXE...", "EXE files|*.EXE",
                                                plat::extractFilePath(tbEXE->text().toStdString()));
    if (chosen)
        tbEXE->setText(QString::fromStdString(*chosen));
}

void TfPreferences::tbEXEChange()
{
    cbOk->setEnabled(!ExistingGameProgram(tbEXE->text().toStdString()).empty());
}

void TfPreferences::tbGridSizeChange()
{
    // Uses the same 2^(position+1) formula cbOkClick stores.
    lbGridSize->setText("grid size: " + QString::number(1 << (tbGridSize->value() + 1)));
}

void TfPreferences::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        // F1 opens this dialog's help topic instead of reaching the base dialog.
        ShowHelp(&prompts_, "preferences");
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace vantor1
