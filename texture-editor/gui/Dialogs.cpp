/*
 * Builds the texture editor's modal dialogs with Qt: creating an item, choosing how a flat or
 * mipmap is placed, preferences, choosing a resample method, and setting a console picture's size.
 * Small helpers create named widgets, digit-only edits sized to their digits, and a focus-out hook
 * (OnLeave) that the dialogs use to check an edit once the user leaves it. The create dialog holds
 * its values through TFormSubCreateGraphic setters that mark it modified; FillControls copies
 * those values into the controls, and OK copies them back. The preference dialog loads the global
 * property objects each time it is shown and writes them back on OK. The console-size dialog
 * passes each change to its model and then redraws every control from it through Show.
 */
#include "texture-editor/gui/Dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextOption>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "texture-editor/gui/DappenGui.h"
#include "texture-editor/gui/MainUnit.h"
#include "texture-editor/gui/Settings.h"
#include "platform/core/paths.h"

#include <algorithm>
#include <filesystem>

namespace dappen {

// Pointers shared across the program for the preference and resample dialogs; they start null.
Tfrm_Preference* frm_Preference = nullptr;
Tfrm_ResampleMenu* frm_ResampleMenu = nullptr;

namespace {

// Event filter that runs a callback on every FocusOut of the object it watches, then hands the
// event on unchanged.
class TLeaveFilter : public QObject {
public:
    // The parent owns the filter, so the filter is deleted along with the edit that OnLeave
    // installs it on.
    TLeaveFilter(QObject* parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut)
            f_();
        // The base QObject filter returns false, so the edit still handles its own focus-out after
        // the callback runs.
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> f_;
};

// The number in an edit, or `def` when it holds none.
int EditNumber(const QLineEdit* edit, int def)
{
    bool ok = false;
    // Surrounding spaces are trimmed first: "  48 " gives 48, while "" or "abc" fail to parse and
    // give def.
    const int v = edit->text().trimmed().toInt(&ok);
    return ok ? v : def;
}

// Line edit that accepts at most `digits` decimal digits; the pattern also allows an empty text,
// which EditNumber turns into its default.
QLineEdit* DigitsEdit(const char* name, int digits, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    // The validator is parented to the edit, so it is deleted with the edit.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QString("[0-9]{0,%1}").arg(digits)), e));
    e->setMaxLength(digits);
    // Wide enough for every digit it takes, so that a layout never squeezes it into showing part
    // of the number: the text, the edit's own margin of 2 on each side, the cursor and the frame.
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.lineWidth = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
    // With digits = 4 the text part is the width of "0000" plus 5 pixels; the style then adds its
    // frame to that.
    const QSize text(e->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0'))) + 2 * 2 + 1,
                     e->fontMetrics().height());
    e->setMinimumWidth(e->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, text, e).width());
    return e;
}

QPushButton* Button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

QRadioButton* Radio(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QRadioButton(text, parent);
    b->setObjectName(name);
    return b;
}

// The descriptions end each line with "\n\r"; ShownText turns each pair into one "\n" before a
// label shows it.
const char* MipDescription = "Textures for walls, floors, ceilings, etc.\n\rThe width and height must be a multiplum of 16";
const char* FlatDescription = "Used for the pictures in the statusbar.\n\rThe width and height can be any size";
const char* ConsoleDescription =
    "Used for backgrounds and character arrays.\n\rCommon sizes are (320,200) and (128,128)";

QString ShownText(const char* text)
{
    // Decoded as Latin-1 because the description strings are narrow C strings.
    QString s = QString::fromLatin1(text);
    s.replace("\n\r", "\n");
    return s;
}

} // namespace

// Each call adds its own filter, so two calls on one edit run both callbacks on focus-out.
void OnLeave(QLineEdit* edit, std::function<void()> f)
{
    edit->installEventFilter(new TLeaveFilter(edit, std::move(f)));
}

// ---- TUpDown ----

TUpDown::TUpDown(QLineEdit* buddy, QWidget* parent) : QWidget(parent), buddy_(buddy)
{
    // Two arrow buttons, 12 pixels high each, stacked with no margin or gap; up steps by
    // +Increment and down by -Increment.
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setObjectName("Up");
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setObjectName("Down");
    up->setFixedHeight(12);
    down->setFixedHeight(12);
    l->addWidget(up);
    l->addWidget(down);
    connect(up, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
}

// Keeps Position inside [Min, Max], which requires Min not to exceed Max; unlike Step, it does not
// rewrite the buddy edit.
void TUpDown::SetPosition(int p)
{
    Position = std::clamp(p, Min, Max);
}

// Moves from the current Position rather than the buddy's text. Example: Position 32, Increment
// 16, Min 16 gives 16 after one down click, and a second click still gives 16 because of the
// clamp; the buddy is rewritten either way.
void TUpDown::Step(int direction)
{
    SetPosition(Position + direction * Increment);
    buddy_->setText(QString::number(Position));
}

// ---- create dialog ----

TFormSubCreateGraphic::TFormSubCreateGraphic(QWidget* parent) : QDialog(parent)
{
    setWindowTitle("Create Graphic");
}

// Each of these setters sets modified_ only when the value actually changes; storing an equal
// value leaves the flag as it is.
void TFormSubCreateGraphic::SetWidth(int v)
{
    if (v != width_) {
        width_ = v;
        modified_ = true;
    }
}
void TFormSubCreateGraphic::SetHeight(int v)
{
    if (v != height_) {
        height_ = v;
        modified_ = true;
    }
}
void TFormSubCreateGraphic::SetItemKind(std::uint8_t v)
{
    if (v != kind_) {
        kind_ = v;
        modified_ = true;
    }
}
void TFormSubCreateGraphic::SetId(const std::string& v)
{
    if (v != id_) {
        id_ = v;
        modified_ = true;
    }
}

TFormCreateGraphicDialog::TFormCreateGraphicDialog(QWidget* parent) : TFormSubCreateGraphic(parent)
{
    setObjectName("FormCreateGraphicDialog");
    setWindowTitle("Create Item");
    // The title set here replaces the one the base constructor sets.
    setMinimumWidth(449);
    auto* top = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    top->addLayout(row);

    auto* gbType = new QGroupBox("Select item type", this);
    auto* lt = new QVBoxLayout(gbType);
    rb_MipMap = Radio("MipMap texture", "rb_MipMap", gbType);
    rb_Flat = Radio("Flat graphic", "rb_Flat", gbType);
    rb_Console = Radio("Console graphic", "rb_Console", gbType);
    l_Description = new QLabel(gbType);
    l_Description->setObjectName("l_Description");
    l_Description->setWordWrap(true);
    // Room for the longest description, so the dialog does not jump between kinds.
    l_Description->setMinimumHeight(l_Description->fontMetrics().lineSpacing() * 4);
    lt->addWidget(rb_MipMap);
    lt->addWidget(rb_Flat);
    lt->addWidget(rb_Console);
    lt->addWidget(l_Description);
    // Stretch factors 2 and 1 give the type box two thirds of the row and the size and id column
    // one third.
    row->addWidget(gbType, 2);

    auto* right = new QVBoxLayout;
    row->addLayout(right, 1);
    auto* gbSize = new QGroupBox("Enter item width and height", this);
    auto* ls = new QHBoxLayout(gbSize);
    // Four digits let a size up to 9999 be typed; the arrows' Max sets the actual upper limit once
    // ValidateSize runs.
    me_Width = DigitsEdit("me_Width", 4, gbSize);
    me_Height = DigitsEdit("me_Height", 4, gbSize);
    ud_Width = new TUpDown(me_Width, gbSize);
    ud_Width->setObjectName("ud_Width");
    ud_Height = new TUpDown(me_Height, gbSize);
    ud_Height->setObjectName("ud_Height");
    ls->addWidget(new QLabel("Width", gbSize));
    ls->addWidget(me_Width);
    ls->addWidget(ud_Width);
    ls->addWidget(new QLabel("Height", gbSize));
    ls->addWidget(me_Height);
    ls->addWidget(ud_Height);
    right->addWidget(gbSize);

    auto* gbId = new QGroupBox("Enter item id", this);
    auto* li = new QHBoxLayout(gbId);
    me_Id = new QLineEdit(gbId);
    me_Id->setObjectName("me_Id");
    // An item id holds at most 16 characters.
    me_Id->setMaxLength(16);
    li->addWidget(me_Id);
    right->addWidget(gbId);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBtn = Button("&OK", "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = Button("Cancel", "CancelBtn", this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    right->addLayout(buttons);

    connect(rb_MipMap, &QRadioButton::clicked, this, [this] { rb_MipMapClick(); });
    connect(rb_Flat, &QRadioButton::clicked, this, [this] { rb_FlatClick(); });
    connect(rb_Console, &QRadioButton::clicked, this, [this] { rb_ConsoleClick(); });
    // Sizes are checked only when focus leaves an edit, not on each keystroke.
    OnLeave(me_Width, [this] { ValidateSize(me_Width, ud_Width); });
    OnLeave(me_Height, [this] { ValidateSize(me_Height, ud_Height); });
    OnLeave(me_Id, [this] { me_IdExit(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    // Cancel only rejects, so the stored width, height, kind and id and the modified flag stay as
    // they were.
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Runs last because the click handlers it calls use the size controls and arrows built above.
    FillControls();
}

void TFormCreateGraphicDialog::FillControls()
{
    // Kind codes: 0 is Flat, 1 is Console, and any other value is shown as MipMap, matching the 2
    // that OKBtnClick stores for MipMap.
    switch (ItemKind()) {
    case 0:
        rb_Flat->setChecked(true);
        rb_FlatClick();
        break;
    case 1:
        rb_Console->setChecked(true);
        rb_ConsoleClick();
        break;
    // Unlike rb_MipMapClick, this sets the MipMap limits without running ValidateSize; the edits
    // receive the stored size below.
    default:
        rb_MipMap->setChecked(true);
        l_Description->setText(ShownText(MipDescription));
        for (TUpDown* ud : {ud_Width, ud_Height}) {
            ud->Increment = 16;
            ud->Min = 16;
        }
        break;
    }
    // The edits show the stored sizes as they are, while SetPosition clamps the arrows' positions,
    // so the two can differ when a stored size is outside the limits.
    me_Width->setText(QString::number(Width()));
    me_Height->setText(QString::number(Height()));
    ud_Width->SetPosition(Width());
    ud_Height->SetPosition(Height());
    me_Id->setText(QString::fromStdString(Id()));
}

// Selecting MipMap sets the arrow step and minimum to 16 and rounds both current sizes at once, so
// a width of 50 becomes 64.
void TFormCreateGraphicDialog::rb_MipMapClick()
{
    l_Description->setText(ShownText(MipDescription));
    for (TUpDown* ud : {ud_Width, ud_Height}) {
        ud->Increment = 16;
        ud->Min = 16;
    }
    ValidateSize(me_Width, ud_Width);
    ValidateSize(me_Height, ud_Height);
}

// Flat and Console allow any size from 1 in steps of 1; the sizes already entered are kept without
// a new check.
void TFormCreateGraphicDialog::rb_FlatClick()
{
    l_Description->setText(ShownText(FlatDescription));
    for (TUpDown* ud : {ud_Width, ud_Height}) {
        ud->Increment = 1;
        ud->Min = 1;
    }
}

void TFormCreateGraphicDialog::rb_ConsoleClick()
{
    l_Description->setText(ShownText(ConsoleDescription));
    for (TUpDown* ud : {ud_Width, ud_Height}) {
        ud->Increment = 1;
        ud->Min = 1;
    }
}

void TFormCreateGraphicDialog::ValidateSize(QLineEdit* edit, TUpDown* ud)
{
    // An empty or unparseable edit counts as 32. In MipMap mode a value not on a multiple of 16 is
    // rounded up: 50 → 50/16 = 3 → 4*16 = 64, while 0 stays 0 here and is raised to Min 16 by the
    // clamp below.
    int v = EditNumber(edit, 32);
    if (rb_MipMap->isChecked() && v % 16 != 0)
        v = (v / 16 + 1) * 16;
    // Both edits share the width's limits.
    v = std::clamp(v, ud_Width->Min, ud_Width->Max);
    // The result goes back into both the edit and its arrows, so later arrow steps start from the
    // value that was checked.
    edit->setText(QString::number(v));
    ud->SetPosition(v);
}

void TFormCreateGraphicDialog::me_IdExit()
{
    // Only spaces are changed; every other character is kept as typed.
    QString t = me_Id->text();
    t.replace(' ', '_');
    me_Id->setText(t);
}

void TFormCreateGraphicDialog::OKBtnClick()
{
    // Sizes are read from the edits' text rather than the arrows, with 32 for an edit that is
    // empty.
    SetWidth(EditNumber(me_Width, 32));
    SetHeight(EditNumber(me_Height, 32));
    // Stores 2 for MipMap, 0 for Flat and 1 otherwise, the same codes that FillControls reads.
    SetItemKind(rb_MipMap->isChecked() ? 2 : rb_Flat->isChecked() ? 0 : 1);
    // The id is stored in the local 8-bit encoding.
    SetId(me_Id->text().toLocal8Bit().toStdString());
    accept();
}

// ---- placing dialogs ----

TFormPasteFlatIntoMipMap::TFormPasteFlatIntoMipMap(QWidget* parent) : QDialog(parent)
{
    // Action is 1 for replace, 2 for paste into a submip and 3 for create a mipmap; Level is the
    // submip number from 1 to 4. Paste and create start disabled until SetMatchingLevel and
    // SetFlatSize enable them.
    setObjectName("FormPasteFlatIntoMipMap");
    setWindowTitle("Select action...");
    resize(402, 132);
    auto* top = new QHBoxLayout(this);
    auto* gb = new QGroupBox("Please select action", this);
    auto* l = new QVBoxLayout(gb);
    rb_ReplaceCurrentGraphic = Radio("Replace current graphic", "rb_ReplaceCurrentGraphic", gb);
    rb_ReplaceCurrentGraphic->setChecked(true);
    rb_ReplaceCurrentGraphic->setToolTip("Replaces the current MipMap graphic with either the bitmap or flat");
    rb_PasteInto = Radio("Paste into submip", "rb_PasteInto", gb);
    rb_PasteInto->setEnabled(false);
    rb_PasteInto->setToolTip("Paste the flat or bitmap into one of the current graphics submips");
    rb_CreateMipMap = Radio("Create MipMap with this as...", "rb_CreateMipMap", gb);
    rb_CreateMipMap->setEnabled(false);
    rb_CreateMipMap->setToolTip("Create a MipMap with this flat as one of the submips");
    l->addWidget(rb_ReplaceCurrentGraphic);
    l->addWidget(rb_PasteInto);
    l->addWidget(rb_CreateMipMap);
    top->addWidget(gb);

    gb_SelectSubmips = new QGroupBox(this);
    gb_SelectSubmips->setObjectName("gb_SelectSubmips");
    auto* ls = new QVBoxLayout(gb_SelectSubmips);
    // The group keeps the four submip choices mutually exclusive and gives them ids 1 to 4.
    auto* group = new QButtonGroup(gb_SelectSubmips);
    for (int i = 0; i < 4; ++i) {
        const std::string name = "rb_submip" + std::to_string(i + 1);
        rb_submip[std::size_t(i)] = Radio(QString("submip %1").arg(i + 1), name.c_str(), gb_SelectSubmips);
        rb_submip[std::size_t(i)]->setEnabled(false);
        group->addButton(rb_submip[std::size_t(i)], i + 1);
        ls->addWidget(rb_submip[std::size_t(i)]);
        // i is captured by value, so each radio writes its own number into Level when it becomes
        // checked, including through setChecked.
        connect(rb_submip[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                Level = i + 1;
        });
    }
    // The submip panel stays hidden until "Create MipMap" is chosen.
    gb_SelectSubmips->hide();
    top->addWidget(gb_SelectSubmips);

    auto* buttons = new QVBoxLayout;
    OKBtn = Button("&OK", "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = Button("Cancel", "CancelBtn", this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch();
    top->addLayout(buttons);
    // The plain caption is kept so SetMatchingLevel can append a level number without adding to an
    // earlier number.
    savedPasteCaption_ = rb_PasteInto->text();

    // clicked fires only on user activation, not on setChecked, so Action changes only when the
    // user picks an action.
    connect(rb_ReplaceCurrentGraphic, &QRadioButton::clicked, this, [this] {
        ShowSubmips(false);
        Action = 1;
    });
    connect(rb_PasteInto, &QRadioButton::clicked, this, [this] {
        ShowSubmips(false);
        Action = 2;
    });
    connect(rb_CreateMipMap, &QRadioButton::clicked, this, [this] {
        ShowSubmips(true);
        Action = 3;
    });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// Takes the flat's size and works out which submips it can become.
void TFormPasteFlatIntoMipMap::SetFlatSize(int size)
{
    // Submip n can hold a picture whose sides divide by 2^(5 - n).
    const std::array<int, 4> divisor{16, 8, 4, 2};
    // Runs from submip 4 down to 1 so that the smallest number that fits ends up checked. Example:
    // size 24 fails 16 but passes 8, 4 and 2, so submips 2 to 4 are enabled and submip 2 is
    // checked, giving Level 2. A size of 0 or less enables none.
    for (int i = 3; i >= 0; --i) {
        const bool on = size > 0 && size % divisor[std::size_t(i)] == 0;
        savedEnabled_[std::size_t(i)] = on;
        // Buttons are enabled only while the panel is visible; otherwise the state waits in
        // savedEnabled_ for ShowSubmips.
        rb_submip[std::size_t(i)]->setEnabled(on && !gb_SelectSubmips->isHidden());
        if (on)
            rb_submip[std::size_t(i)]->setChecked(true);
    }
    // Creating a mipmap needs at least submip 4, that is, an even size.
    rb_CreateMipMap->setEnabled(savedEnabled_[3]);
    // Re-shows the panel so the new enabled states reach buttons that are already on screen.
    if (rb_CreateMipMap->isChecked())
        ShowSubmips(true);
}

// A level above 0 enables "Paste into" and appends the number with no space, so level 2 gives
// "Paste into submip2"; 0 or less restores the plain caption and disables it. The checked action
// is not changed.
void TFormPasteFlatIntoMipMap::SetMatchingLevel(int level)
{
    if (level > 0) {
        rb_PasteInto->setText(savedPasteCaption_ + QString::number(level));
        rb_PasteInto->setEnabled(true);
    } else {
        rb_PasteInto->setText(savedPasteCaption_);
        rb_PasteInto->setEnabled(false);
    }
}

// Showing restores each button's enabled state from savedEnabled_. Hiding saves the current states
// first, but only while the panel is visible, because a hidden panel's buttons are all disabled
// and saving them then would wipe the set.
void TFormPasteFlatIntoMipMap::ShowSubmips(bool shown)
{
    if (shown) {
        for (std::size_t i = 0; i < 4; ++i)
            rb_submip[i]->setEnabled(savedEnabled_[i]);
        gb_SelectSubmips->show();
    } else {
        if (!gb_SelectSubmips->isHidden())
            for (std::size_t i = 0; i < 4; ++i)
                savedEnabled_[i] = rb_submip[i]->isEnabled();
        for (std::size_t i = 0; i < 4; ++i)
            rb_submip[i]->setEnabled(false);
        gb_SelectSubmips->hide();
    }
}

// Action is 1 to replace and 2 to create a flat from submip Level.
TFormMipMapIntoFlat::TFormMipMapIntoFlat(QWidget* parent) : QDialog(parent)
{
    setObjectName("FormMipMapIntoFlat");
    setWindowTitle("Select action...");
    resize(402, 120);
    auto* top = new QHBoxLayout(this);
    auto* gb = new QGroupBox("Please select action", this);
    auto* l = new QVBoxLayout(gb);
    rb_ReplaceCurrentGraphic = Radio("Replace current graphic", "rb_ReplaceCurrentGraphic", gb);
    rb_ReplaceCurrentGraphic->setChecked(true);
    rb_ReplaceCurrentGraphic->setToolTip("Replaces the current MipMap graphic with the MipMap");
    rb_CreateFlat = Radio("Create Flat graphic from...", "rb_CreateFlat", gb);
    rb_CreateFlat->setToolTip("Create a Flat graphic from one of the submips");
    l->addWidget(rb_ReplaceCurrentGraphic);
    l->addWidget(rb_CreateFlat);
    top->addWidget(gb);
    gb_SelectSubmips = new QGroupBox(this);
    gb_SelectSubmips->setObjectName("gb_SelectSubmips");
    auto* ls = new QVBoxLayout(gb_SelectSubmips);
    for (int i = 0; i < 4; ++i) {
        const std::string name = "rb_submip" + std::to_string(i + 1);
        rb_submip[std::size_t(i)] = Radio(QString("submip %1").arg(i + 1), name.c_str(), gb_SelectSubmips);
        rb_submip[std::size_t(i)]->setEnabled(false);
        ls->addWidget(rb_submip[std::size_t(i)]);
        connect(rb_submip[std::size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                Level = i + 1;
        });
    }
    // The toggled handlers are already connected, so checking submip 1 here starts Level at 1.
    rb_submip[0]->setChecked(true);
    gb_SelectSubmips->hide();
    top->addWidget(gb_SelectSubmips);
    auto* buttons = new QVBoxLayout;
    OKBtn = Button("&OK", "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = Button("Cancel", "CancelBtn", this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    buttons->addStretch();
    top->addLayout(buttons);
    connect(rb_ReplaceCurrentGraphic, &QRadioButton::clicked, this, [this] {
        gb_SelectSubmips->hide();
        Action = 1;
    });
    // Choosing to create a flat enables all four submips; going back to replace hides the panel
    // but leaves them enabled.
    connect(rb_CreateFlat, &QRadioButton::clicked, this, [this] {
        gb_SelectSubmips->show();
        for (auto* b : rb_submip)
            b->setEnabled(true);
        Action = 2;
    });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- preference ----

namespace {
// Spin box with the given name, range and arrow step; values set outside the range are clamped to
// it.
QSpinBox* Spin(const char* name, int lo, int hi, int step, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(lo, hi);
    s->setSingleStep(step);
    return s;
}
// Wrapped explanatory label used under preference controls.
QLabel* Note(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}
} // namespace

Tfrm_Preference::Tfrm_Preference(QWidget* parent) : QDialog(parent)
{
    setObjectName("frm_Preference");
    setWindowTitle("Preference");
    // Holds three tabs of settings; FormActivate fills them whenever the dialog is shown, and only
    // btn_OKClick writes them back, apart from the two colours.
    resize(473, 364);
    auto* top = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    top->addWidget(tabs);

    // The pages are created without a parent; addTab reparents them to the tab widget.
    auto* app = new QWidget;
    auto* la = new QVBoxLayout(app);
    auto* pathRow = new QHBoxLayout;
    btn_PalPath = Button("Global Palette Path", "btn_PalPath", app);
    txt_PalPath = new QLineEdit(app);
    txt_PalPath->setObjectName("txt_PalPath");
    pathRow->addWidget(btn_PalPath);
    pathRow->addWidget(txt_PalPath);
    la->addLayout(pathRow);
    la->addWidget(Note("This is the path to the palette file that Dappen defaults to use, if a wad file does not "
                       "contain a palette file as the first entry. Must exist, must be a valid palette file. Dappen "
                       "can use both binary (Microsoft) palette files, and JASC-PAL files.",
                       app));
    chk_DiscBMPOnPaste = new QCheckBox("Discard Bitmap on Paste", app);
    chk_DiscBMPOnPaste->setObjectName("chk_DiscBMPOnPaste");
    la->addWidget(chk_DiscBMPOnPaste);
    la->addWidget(Note("This setting controls if Dappen will use the bitmap from the clipboard when pasting into "
                       "Dappen, or will it build its own to show.",
                       app));
    la->addStretch();
    tabs->addTab(app, "Application");

    auto* br = new QWidget;
    auto* lb = new QVBoxLayout(br);
    auto* gbPal = new QGroupBox(" Use WAD Palette ", br);
    gbPal->setObjectName("rg_UseWadPal");
    gbPal->setToolTip("Decides if Dappen uses palette found inside WAD file.");
    auto* lp = new QHBoxLayout(gbPal);
    // Button ids 0, 1 and 2 (No, Yes, Ask) are the values stored in
    // BrowserProperties->UseWadPalette.
    rg_UseWadPal = new QButtonGroup(gbPal);
    const char* palItems[] = {"No", "Yes", "Ask"};
    for (int i = 0; i < 3; ++i) {
        auto* r = new QRadioButton(palItems[i], gbPal);
        rg_UseWadPal->addButton(r, i);
        lp->addWidget(r);
    }
    lb->addWidget(gbPal);
    auto* gbDisp = new QGroupBox(" Display Controls ", br);
    auto* ld = new QVBoxLayout(gbDisp);
    // Browser cell sizes run from 16 to 128 and the arrows move in steps of 16; a typed value in
    // between is still accepted.
    se_DispGrafWidth = Spin("se_DispGrafWidth", 16, 128, 16, gbDisp);
    se_DispGrafHeight = Spin("se_DispGrafHeight", 16, 128, 16, gbDisp);
    se_DispMaxZoom = Spin("se_DispMaxZoom", 1, 16, 1, gbDisp);
    for (auto [text, spin] : {std::pair{"Display Graphic Width", se_DispGrafWidth},
                              std::pair{"Display Graphic Height", se_DispGrafHeight}}) {
        auto* r = new QHBoxLayout;
        r->addWidget(new QLabel(text, gbDisp));
        r->addWidget(spin);
        ld->addLayout(r);
    }
    ld->addWidget(Note("The default widths and heights of the area in the browser that are set aside for each entry.",
                       gbDisp));
    auto* rz = new QHBoxLayout;
    rz->addWidget(new QLabel("Display Max Zoom Factor", gbDisp));
    rz->addWidget(se_DispMaxZoom);
    ld->addLayout(rz);
    ld->addWidget(Note("Controls the max zoom factor that Dappen will use to cause graphic to fill space defined above "
                       "as Display Graphic Width/Height.",
                       gbDisp));
    btn_BrowserColor = Button("Background Color", "btn_BrowserColor", gbDisp);
    ld->addWidget(btn_BrowserColor);
    lb->addWidget(gbDisp);
    tabs->addTab(br, "Browser");

    auto* ed = new QWidget;
    auto* le = new QVBoxLayout(ed);
    // Tile counts range from 3 to 12 and the zoom rate from 1 to 8.
    se_TileVCount = Spin("se_TileVCount", 3, 12, 1, ed);
    se_TileHCount = Spin("se_TileHCount", 3, 12, 1, ed);
    se_ZoomRate = Spin("se_ZoomRate", 1, 8, 1, ed);
    for (auto [text, spin] :
         {std::pair{"Tile Vertical Count", se_TileVCount}, std::pair{"Tile Horizontal Count", se_TileHCount}}) {
        auto* r = new QHBoxLayout;
        r->addWidget(new QLabel(text, ed));
        r->addWidget(spin);
        le->addLayout(r);
    }
    le->addWidget(Note("This is number of times the texture will repeat, when viewed as tiled in the \"editor\" window.",
                       ed));
    auto* rr = new QHBoxLayout;
    rr->addWidget(new QLabel("Zoom Rate", ed));
    rr->addWidget(se_ZoomRate);
    le->addLayout(rr);
    le->addWidget(Note("This is the default zoom rate, when opening a new editor window.", ed));
    btn_EditorColor = Button("Background Color", "btn_EditorColor", ed);
    le->addWidget(btn_EditorColor);
    le->addStretch();
    tabs->addTab(ed, "Editor");

    // There is only an OK button; closing the dialog or pressing Esc rejects it without writing
    // the controls back.
    auto* row = new QHBoxLayout;
    row->addStretch();
    btn_OK = Button("&OK", "btn_OK", this);
    btn_OK->setDefault(true);
    btn_OK->setToolTip("OK to finish");
    btn_OK->setStatusTip("Click here when finished with this menu");
    row->addWidget(btn_OK);
    top->addLayout(row);

    connect(btn_PalPath, &QPushButton::clicked, this, [this] { btn_PalPathClick(); });
    connect(btn_BrowserColor, &QPushButton::clicked, this, [this] { btn_BrowserColorClick(); });
    connect(btn_EditorColor, &QPushButton::clicked, this, [this] { btn_EditorColorClick(); });
    connect(btn_OK, &QPushButton::clicked, this, [this] { btn_OKClick(); });
}

void Tfrm_Preference::showEvent(QShowEvent* e)
{
    // Loaded before the base show handling, so the controls hold the current settings by the time
    // the dialog appears.
    FormActivate();
    QDialog::showEvent(e);
    // The layouts' size hints leave out the height the wrapped notes take at the pages' width,
    // so the dialog grows until its tallest page shows them whole.
    if (auto* tabs = findChild<QTabWidget*>()) {
        layout()->activate();
        // Every page shares the visible page's area, so its width is used to measure each page's
        // needed height.
        const QWidget* shown = tabs->currentWidget();
        int extra = 0;
        for (int i = 0; i < tabs->count(); ++i)
            if (QLayout* l = tabs->widget(i)->layout())
                extra = std::max(extra, l->totalHeightForWidth(shown->width()) - shown->height());
        if (extra > 0)
            resize(width(), height() + extra);
    }
}

void Tfrm_Preference::FormActivate()
{
    // If any of the three property objects is missing, the controls keep whatever they held
    // before.
    if (!MainFormProperties || !BrowserProperties || !EditorProperties)
        return;
    txt_PalPath->setText(QString::fromLocal8Bit(MainFormProperties->GlobalPalettePath.c_str()));
    chk_DiscBMPOnPaste->setChecked(MainFormProperties->DiscardBitmapOnPaste);
    se_DispGrafWidth->setValue(BrowserProperties->DisplayGraphicWidth);
    se_DispGrafHeight->setValue(BrowserProperties->DisplayGraphicHeight);
    se_DispMaxZoom->setValue(BrowserProperties->DisplayMaxZoomFactor);
    // An out-of-range stored value matches no button and leaves the current choice as it is.
    if (QAbstractButton* b = rg_UseWadPal->button(BrowserProperties->UseWadPalette))
        b->setChecked(true);
    se_TileVCount->setValue(EditorProperties->TileVerticalCount);
    se_TileHCount->setValue(EditorProperties->TileHorizontalCount);
    se_ZoomRate->setValue(EditorProperties->ZoomRate);
}

void Tfrm_Preference::btn_PalPathClick()
{
    TFileDialogRequest r;
    r.Title = "Global Palette Path";
    // Pipe-separated pairs of description and pattern: LMP files first, then all files.
    r.Filter = "LMP (*.LMP)|*.lmp|ALL (*.*)|*.*";
    r.FileName = txt_PalPath->text().toLocal8Bit().toStdString();
    // The path edit changes only when the file dialog yields a result.
    if (auto c = ExecuteFileDialog(r))
        txt_PalPath->setText(QString::fromLocal8Bit(c->FileName.c_str()));
}

void Tfrm_Preference::btn_BrowserColorClick()
{
    if (!BrowserProperties)
        return;
    // The chosen colour is written to the settings right away, so it is kept even if the dialog is
    // later closed without OK.
    if (auto c = Hooks().ChooseColor(ColorFromStored(BrowserProperties->BackGroundColor)))
        BrowserProperties->BackGroundColor = ColorToStored(*c);
}

void Tfrm_Preference::btn_EditorColorClick()
{
    if (!EditorProperties)
        return;
    if (auto c = Hooks().ChooseColor(ColorFromStored(EditorProperties->BackGroundColor)))
        EditorProperties->BackGroundColor = ColorToStored(*c);
}

void Tfrm_Preference::btn_OKClick()
{
    if (MainFormProperties && BrowserProperties && EditorProperties) {
        const std::string palPath = txt_PalPath->text().toLocal8Bit().toStdString();
        // Compared before the new path is stored, so it records whether the user changed the path.
        const bool palChanged = palPath != MainFormProperties->GlobalPalettePath;
        MainFormProperties->GlobalPalettePath = palPath;
        MainFormProperties->DiscardBitmapOnPaste = chk_DiscBMPOnPaste->isChecked();
        BrowserProperties->DisplayGraphicWidth = se_DispGrafWidth->value();
        BrowserProperties->DisplayGraphicHeight = se_DispGrafHeight->value();
        BrowserProperties->DisplayMaxZoomFactor = se_DispMaxZoom->value();
        // checkedId is -1 when no button is checked, and the stored choice is then kept.
        if (rg_UseWadPal->checkedId() >= 0)
            BrowserProperties->UseWadPalette = rg_UseWadPal->checkedId();
        EditorProperties->TileVerticalCount = se_TileVCount->value();
        EditorProperties->TileHorizontalCount = se_TileHCount->value();
        EditorProperties->ZoomRate = se_ZoomRate->value();
        // Without a global palette the program is of little use until the next start: a
        // palette given now is loaded now (a loaded one is only replaced at the next start).
        std::error_code ec;
        // Loads only when no global palette is loaded yet, and either the path changed or the path
        // (after plat::fromWindowsPath) names a regular file; the error_code form stops a
        // filesystem error from throwing.
        if (MainForm && !MainForm->GlobalPalette &&
            (palChanged || std::filesystem::is_regular_file(plat::fromWindowsPath(palPath), ec)))
            MainForm->LoadGlobalPalette();
    }
    // Closes with accepted even when the property objects are missing and nothing was saved.
    accept();
}

// ---- resample ----

Tfrm_ResampleMenu::Tfrm_ResampleMenu(QWidget* parent) : QDialog(parent)
{
    setObjectName("frm_ResampleMenu");
    setWindowTitle("Resample Menu");
    // With only the title hint kept, the window shows a title bar but no close button, so the
    // buttons or Esc close it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(384, 239);
    auto* top = new QVBoxLayout(this);
    top->addWidget(Note("Select the process used to create the SubMips (small images) from the main image.", this));
    auto* gb = new QGroupBox(" Image Processing Method ", this);
    gb->setObjectName("rg_SampleMode");
    auto* l = new QVBoxLayout(gb);
    rg_SampleMode = new QButtonGroup(gb);
    auto* r0 = new QRadioButton("RESIZE: retains jagged edges during processing", gb);
    auto* r1 = new QRadioButton("RESAMPLE: blurs edges during processing", gb);
    rg_SampleMode->addButton(r0, 0);
    rg_SampleMode->addButton(r1, 1);
    // RESAMPLE is the default choice.
    r1->setChecked(true);
    l->addWidget(r0);
    l->addWidget(r1);
    top->addWidget(gb);
    auto* row = new QHBoxLayout;
    row->addStretch();
    OKBtn = Button("&OK", "OKBtn", this);
    OKBtn->setDefault(true);
    OKBtn->setToolTip("Click OK to process images.");
    CancelBtn = Button("&Cancel", "CancelBtn", this);
    CancelBtn->setToolTip("Click Cancel to not process images");
    row->addWidget(OKBtn);
    row->addWidget(CancelBtn);
    top->addLayout(row);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

int Tfrm_ResampleMenu::SampleMode() const
{
    // Returns 0 for RESIZE or 1 for RESAMPLE; one button is checked from the start and the
    // exclusive group keeps one checked.
    return rg_SampleMode->checkedId();
}

// ---- console picture size ----

TfGuessSizeOfGraphic::TfGuessSizeOfGraphic(QWidget* parent) : QDialog(parent)
{
    setObjectName("fGuessSizeOfGraphic");
    setWindowTitle("Console picture found");
    auto* top = new QVBoxLayout(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    // One paragraph wrapped between words at the memo's width: line breaks fixed for another
    // font leave short stubs and, with too narrow a memo, break words.
    Memo1->setWordWrapMode(QTextOption::WordWrap);
    Memo1->setPlainText("A console picture has been read. This kind of picture does not contain any "
                        "information about its width and height. Below are the information available. Please "
                        "set the size by using the two input boxes. Common sizes are 320*200 for console "
                        "backgrounds, and 128*128 for character arrays.\n"
                        "Note, that only values that can multiply to the correct size or less, will be accepted.");
    // At least 64 average characters wide and 9 lines high, in the memo's own font.
    Memo1->setMinimumWidth(Memo1->fontMetrics().averageCharWidth() * 64);
    Memo1->setMinimumHeight(Memo1->fontMetrics().lineSpacing() * 9);
    top->addWidget(Memo1);
    auto* info = new QHBoxLayout;
    lName = new QLabel(this);
    lName->setObjectName("lName");
    lSize = new QLabel(this);
    lSize->setObjectName("lSize");
    info->addWidget(new QLabel("Name:", this));
    info->addWidget(lName);
    info->addWidget(new QLabel("Size:", this));
    info->addWidget(lSize);
    top->addLayout(info);
    auto* dims = new QHBoxLayout;
    // Five digits let sizes up to 99999 be typed.
    MaskEdit1 = DigitsEdit("MaskEdit1", 5, this);
    MaskEdit2 = DigitsEdit("MaskEdit2", 5, this);
    Label6 = new QLabel(this);
    Label6->setObjectName("Label6");
    dims->addWidget(new QLabel("Width", this));
    dims->addWidget(MaskEdit1);
    dims->addWidget(new QLabel("Height", this));
    dims->addWidget(MaskEdit2);
    dims->addWidget(Label6);
    top->addLayout(dims);
    CheckBox1 = new QCheckBox("Auto adjust", this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setChecked(true);
    top->addWidget(CheckBox1);
    auto* row = new QHBoxLayout;
    Button1 = Button("&Ok", "Button1", this);
    Button2 = Button("Your guess is as good as mine", "Button2", this);
    row->addWidget(Button2);
    row->addStretch();
    row->addWidget(Button1);
    top->addLayout(row);
    // The checkbox writes its state straight into the model each time it changes.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool on) { model_.AutoAdjust = on; });
    // On leaving an edit, an empty text sends 0 to the model, and Show then rewrites the edit with
    // the value the model holds.
    OnLeave(MaskEdit1, [this] { SetCWidth(EditNumber(MaskEdit1, 0)); });
    OnLeave(MaskEdit2, [this] { SetCHeight(EditNumber(MaskEdit2, 0)); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    // Guess keeps the dialog open and only refreshes it; only Ok closes it, and Show enables Ok
    // only when the model allows it.
    connect(Button2, &QPushButton::clicked, this, [this] { Guess(); });
    // Shows the model's starting values in the new controls.
    Show();
}

void TfGuessSizeOfGraphic::Show()
{
    // Every shown value comes from the model, so after any change the edits show what the model
    // kept rather than what was typed; Label6 shows the model's width-times-height product.
    lName->setText(QString::fromLocal8Bit(model_.CName().c_str()));
    lSize->setText(QString::number(model_.CByteSize()));
    MaskEdit1->setText(QString::number(model_.CWidth()));
    MaskEdit2->setText(QString::number(model_.CHeight()));
    Label6->setText(QString::number(model_.Product()));
    Button1->setEnabled(model_.OkEnabled());
}

// Each setter passes the value to the model and then redraws through Show, so the controls always
// match the model after a call.
void TfGuessSizeOfGraphic::SetCByteSize(std::int32_t v)
{
    model_.SetCByteSize(v);
    Show();
}
void TfGuessSizeOfGraphic::SetCName(const std::string& name)
{
    model_.SetCName(name);
    Show();
}
void TfGuessSizeOfGraphic::SetCWidth(std::int32_t v)
{
    model_.SetCWidth(v);
    Show();
}
void TfGuessSizeOfGraphic::SetCHeight(std::int32_t v)
{
    model_.SetCHeight(v);
    Show();
}
void TfGuessSizeOfGraphic::Guess()
{
    // The model does the guessing; Show then shows the guessed sizes and whether Ok is enabled.
    model_.Guess();
    Show();
}

} // namespace dappen
