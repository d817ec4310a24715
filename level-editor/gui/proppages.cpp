/*
 * Shows and edits the map's selected object in one of two panels: a brush panel (size, rotate,
 * translate, shear, name) and an entity panel (translate, name, attribute list), plus a face list
 * with its popup menu. FillProperties copies the selected object's values into the fields. An
 * event filter on each field turns focus-in, focus-out and Enter into tbEditEnter and tbEditExit,
 * which call ApplyProperties only when the text changed. Clear buttons, attribute and plane
 * dialogs, and texture double clicks change the object directly, mark the map modified, refill the
 * panel and ask for a redraw. Every hook (map, status, redraw, nodeTextChanged, execDialog and
 * others) is checked before it is called, so each may be unset.
 */
#include "level-editor/gui/proppages.h"

#include "level-editor/gui/planedlg.h"
#include "level-editor/gui/surface.h"
#include "level-editor/common/widgets/attredit.h"

#include "level-editor/core/brush.h"
#include "level-editor/core/entity.h"
#include "level-editor/core/group.h"
#include "level-editor/core/map.h"
#include "level-editor/common/vcore/fieldvalues.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/numbers.h"
#include "platform/core/strings.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace vantor {

namespace {

// general gives FloatToStr's text, while fixed3 always shows three decimals, as used for shear and
// group size; for example, 1.5 becomes "1.500".
QString general(double v) { return QString::fromStdString(FloatToStr(v)); }
QString fixed3(double v) { return QString::asprintf("%.3f", v); }

// The three fields of a box, checked as one kind of value; a refusal names the field.
TVec3 vec(const QLineEdit* x, const QLineEdit* y, const QLineEdit* z, TFieldKind kind, const char* caption)
{
    return FieldVector(x->text().toStdString(), y->text().toStdString(), z->text().toStdString(), kind, caption);
}

// Creates a named line edit owned by parent; the 48-pixel minimum width keeps each of the three
// fields in a row from collapsing.
QLineEdit* field(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMinimumWidth(48);
    return e;
}

// A captioned box of three fields and "clear".
QGroupBox* vectorBox(const char* caption, const char* boxName, QLineEdit*& x, QLineEdit*& y, QLineEdit*& z,
                     const char* nx, const char* ny, const char* nz, QPushButton*& clear, int tag, QWidget* parent)
{
    // The tag is stored both in the button's name and as a property; the constructor connects each
    // button by its array index, which equals its tag, to cbtclClick.
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(boxName);
    x = field(nx, box);
    y = field(ny, box);
    z = field(nz, box);
    clear = new QPushButton("clear", box);
    clear->setObjectName(QString("cbClear%1").arg(tag));
    clear->setProperty("tag", tag);
    auto* l = new QHBoxLayout(box);
    l->addWidget(x);
    l->addWidget(y);
    l->addWidget(z);
    l->addWidget(clear);
    return box;
}

} // namespace

TPropertyPages::TPropertyPages(QWidget* parent) : QWidget(parent)
{
    setObjectName("tsProp");
    // Indexed by tag: slot 3 is filled by the entity box and slot 4 by the shear box, so slots are
    // not filled in index order, but all five are set before the connect loop.
    QPushButton* clear[5];

    brPropPanel = new QGroupBox(this);
    brPropPanel->setObjectName("brPropPanel");
    auto* bl = new QVBoxLayout(brPropPanel);
    bl->addWidget(
        vectorBox("size <x,y,z>", "gbSize", tbsx, tbsy, tbsz, "tbsx", "tbsy", "tbsz", clear[0], 0, brPropPanel));
    bl->addWidget(
        vectorBox("rotate <x,y,z>", "gbRotate", tbrx, tbry, tbrz, "tbrx", "tbry", "tbrz", clear[1], 1, brPropPanel));
    bl->addWidget(vectorBox("translate <x,y,z>", "gbTranslate", tbtx, tbty, tbtz, "tbtx", "tbty", "tbtz", clear[2], 2,
                            brPropPanel));
    // Kept as a member so FillProperties can hide the shear box for groups, which have no shear.
    gbShear = vectorBox("shear <x,y,z>", "gbShear", tbhx, tbhy, tbhz, "tbhx", "tbhy", "tbhz", clear[4], 4, brPropPanel);
    bl->addWidget(gbShear);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel("name", brPropPanel));
    tbBName = field("tbBName", brPropPanel);
    nameRow->addWidget(tbBName);
    bl->addLayout(nameRow);
    bl->addStretch();

    enPropPanel = new QGroupBox(this);
    enPropPanel->setObjectName("enPropPanel");
    auto* el = new QVBoxLayout(enPropPanel);
    // Kept as a member because the attribute dialogs are placed 16 pixels below this box's
    // top-left corner.
    gbETranslate = vectorBox("translate <x,y,z>", "gbETranslate", tbEtx, tbEty, tbEtz, "tbEtx", "tbEty", "tbEtz",
                             clear[3], 3, enPropPanel);
    el->addWidget(gbETranslate);
    auto* enameRow = new QHBoxLayout;
    enameRow->addWidget(new QLabel("name", enPropPanel));
    tbEName = field("tbEName", enPropPanel);
    enameRow->addWidget(tbEName);
    el->addLayout(enameRow);
    auto* gbAttributes = new QGroupBox("attributes", enPropPanel);
    gbAttributes->setObjectName("gbAttributes");
    auto* al = new QVBoxLayout(gbAttributes);
    lbAttributes = new QListWidget(gbAttributes);
    lbAttributes->setObjectName("lbAttributes");
    SetUpAttributeList(lbAttributes);
    al->addWidget(lbAttributes, 1);
    auto* attrButtons = new QHBoxLayout;
    cbENew = new QPushButton("new", gbAttributes);
    cbENew->setObjectName("cbENew");
    cbEDel = new QPushButton("del", gbAttributes);
    cbEDel->setObjectName("cbEDel");
    attrButtons->addWidget(cbENew);
    attrButtons->addWidget(cbEDel);
    attrButtons->addStretch();
    al->addLayout(attrButtons);
    el->addWidget(gbAttributes, 1);

    // Starts as a hidden list owned by this widget; UseFaceList below connects it, and the main
    // window can later hand over another list.
    lbPlanes = new QListWidget(this);
    lbPlanes->setObjectName("lbPlanes");
    lbPlanes->setContextMenuPolicy(Qt::CustomContextMenu);
    lbPlanes->hide(); // shown on the texture page, where the main window places it
    pmTexture = new QMenu(this);
    pmTexture->setObjectName("pmTexture");
    mEditProp = pmTexture->addAction("edit properties...");
    mEditProp->setObjectName("mEditProp");
    mEditSurf = pmTexture->addAction("edit surface attributes...");
    mEditSurf->setObjectName("mEditSurf");

    // Both panels start hidden; FillProperties shows at most one of them, according to the
    // selected object's kind.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(brPropPanel);
    layout->addWidget(enPropPanel);
    brPropPanel->hide();
    enPropPanel->hide();

    // Routes focus and key events of every field, the name fields included, through eventFilter,
    // which is where edits get applied.
    for (QLineEdit* e : {tbsx, tbsy, tbsz, tbrx, tbry, tbrz, tbtx, tbty, tbtz, tbBName, tbhx, tbhy, tbhz, tbEtx, tbEty,
                         tbEtz, tbEName})
        e->installEventFilter(this);
    // The lambda captures i by value, so each button calls cbtclClick with its own tag.
    for (int i = 0; i < 5; ++i)
        connect(clear[i], &QPushButton::clicked, this, [this, i] { cbtclClick(i); });
    // The double-clicked item is ignored; lbDblClick works from the list's current row instead.
    connect(lbAttributes, &QListWidget::itemDoubleClicked, this, [this] { lbDblClick(); });
    connect(cbENew, &QPushButton::clicked, this, &TPropertyPages::cbENewClick);
    connect(cbEDel, &QPushButton::clicked, this, &TPropertyPages::cbEDelClick);
    UseFaceList(lbPlanes);
    connect(mEditProp, &QAction::triggered, this, &TPropertyPages::lbPlanesDblClick);
    connect(mEditSurf, &QAction::triggered, this, &TPropertyPages::mEditSurfClick);
}

// Before switching lists, every connection from the old list to this widget is dropped, so the old
// list no longer drives the panel. The popup handler updates which actions are enabled before
// showing the menu at the clicked point in the list's viewport.
void TPropertyPages::UseFaceList(QListWidget* list)
{
    if (list != lbPlanes)
        lbPlanes->disconnect(this);
    lbPlanes = list;
    lbPlanes->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbPlanes, &QListWidget::itemClicked, this, [this] { lbPlanesClick(); });
    connect(lbPlanes, &QListWidget::itemDoubleClicked, this, [this] { lbPlanesDblClick(); });
    connect(lbPlanes, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        pmTexturePopup();
        pmTexture->popup(lbPlanes->viewport()->mapToGlobal(p));
    });
}

// When execDialog is set, it decides the result instead of a modal run; otherwise only Accepted
// counts as true.
bool TPropertyPages::exec(QDialog& dialog)
{
    if (execDialog)
        return execDialog(dialog);
    return dialog.exec() == QDialog::Accepted;
}

// Returns null when there is no map hook, no map, no selection, or the selection is not an entity;
// the kind check makes the static_cast sound.
TQEntity* TPropertyPages::selectedEntity() const
{
    TQMap* m = map ? map() : nullptr;
    if (!m || !m->SelectedObject() || m->SelectedObject()->Kind() != TMovableKind::Entity)
        return nullptr;
    return static_cast<TQEntity*>(m->SelectedObject());
}

TQBrush* TPropertyPages::selectedBrush() const
{
    TQMap* m = map ? map() : nullptr;
    if (!m || !m->SelectedObject() || m->SelectedObject()->Kind() != TMovableKind::Brush)
        return nullptr;
    return static_cast<TQBrush*>(m->SelectedObject());
}

// Adds one line per attribute in the entity's order, so list row i is attribute i; lbDblClick and
// cbEDelClick depend on that.
void TPropertyPages::fillAttributes()
{
    lbAttributes->clear();
    TQEntity* e = selectedEntity();
    if (!e)
        return;
    for (int i = 0; i < e->AttributeCount(); ++i)
        lbAttributes->addItem(QString::fromStdString(AttributeListLine(e->GetAttribute(i)->key, e->GetAttribute(i)->value)));
}

// Row 0 is "<brush>" (the whole brush), and row i+1 is plane i. The current row follows the map's
// selected plane, or row 0 if none matches; for example, a selected plane at index 2 gives row 3.
void TPropertyPages::fillPlanes(TQBrush* brush)
{
    lbPlanes->clear();
    if (!brush)
        return;
    lbPlanes->addItem("<brush>");
    int selected = 0;
    TQMap* m = map ? map() : nullptr;
    for (int i = 0; i < brush->PlaneCount(); ++i) {
        TQPlane* p = brush->GetPlane(i);
        auto* item = new QListWidgetItem(QString::fromStdString(p->AsText()), lbPlanes);
        item->setData(Qt::UserRole, i);
        if (m && m->SelectedPlane() == p)
            selected = i + 1;
    }
    lbPlanes->setCurrentRow(selected);
}

// fillLists also rebuilds the attribute or plane list, and fromHandle shows the sizing handle's
// values instead of the object's. With no selection, or an object of another kind, both panels are
// hidden.
void TPropertyPages::FillProperties(bool fillLists, bool fromHandle)
{
    TQMap* m = map ? map() : nullptr;
    TQMovable* object = m ? m->SelectedObject() : nullptr;
    if (!object || object->Kind() == TMovableKind::Other) {
        brPropPanel->hide();
        enPropPanel->hide();
        if (fillLists)
            lbPlanes->clear();
        return;
    }
    if (object->Kind() == TMovableKind::Entity) {
        auto* e = static_cast<TQEntity*>(object);
        enPropPanel->show();
        brPropPanel->hide();
        TVec3 o = e->Origin();
        // From the handle, an entity's translate shows the handle's origin minus the entity's box
        // centre; for example, a handle at (100,0,0) and a centre at (64,0,0) show 36, 0, 0.
        if (fromHandle) {
            const TVec3& h = m->SizingHandle().Origin();
            const TVec3& c = e->BoxCentre();
            o = TVec3{h.x - c.x, h.y - c.y, h.z - c.z};
        }
        tbEtx->setText(general(o.x));
        tbEty->setText(general(o.y));
        tbEtz->setText(general(o.z));
        tbEName->setText(QString::fromStdString(e->Name()));
        if (fillLists)
            fillAttributes();
        return;
    }
    brPropPanel->show();
    enPropPanel->hide();
    const bool group = object->Kind() == TMovableKind::Group;
    gbShear->setVisible(!group);
    TQMovable* shown = fromHandle ? static_cast<TQMovable*>(&m->SizingHandle()) : object;
    tbBName->setText(QString::fromStdString(object->Name()));
    // Every brush-panel field receives the same helpContext property, chosen by whether the object
    // is a group.
    const int help = group ? 214 : 216;
    for (QLineEdit* e : {tbsx, tbsy, tbsz, tbrx, tbry, tbrz, tbtx, tbty, tbtz, tbBName, tbhx, tbhy, tbhz})
        e->setProperty("helpContext", help);
    const TVec3& s = shown->Scale();
    // A group's size is shown divided by 64, so a scale of 128 reads "2.000"; ApplyProperties
    // multiplies by 64 again.
    if (group) {
        tbsx->setText(fixed3(s.x / 64));
        tbsy->setText(fixed3(s.y / 64));
        tbsz->setText(fixed3(s.z / 64));
    } else {
        tbsx->setText(general(s.x));
        tbsy->setText(general(s.y));
        tbsz->setText(general(s.z));
        const TVec3& h = shown->Shear();
        tbhx->setText(fixed3(h.x));
        tbhy->setText(fixed3(h.y));
        tbhz->setText(fixed3(h.z));
    }
    const TVec3& r = shown->Rotation();
    tbrx->setText(general(r.x));
    tbry->setText(general(r.y));
    tbrz->setText(general(r.z));
    const TVec3& o = shown->Origin();
    tbtx->setText(general(o.x));
    tbty->setText(general(o.y));
    tbtz->setText(general(o.z));
    if (fillLists)
        fillPlanes(group ? nullptr : static_cast<TQBrush*>(object));
}

void TPropertyPages::markModified()
{
    if (TQMap* m = map ? map() : nullptr)
        m->SetModified(true);
}

// Returns true only when the fields' values were taken. Objects of another kind return false
// without a message.
bool TPropertyPages::ApplyProperties()
{
    TQMap* m = map ? map() : nullptr;
    TQMovable* object = m ? m->SelectedObject() : nullptr;
    if (!object)
        return false;
    // Every number is read before anything changes: a refused one leaves the object as it was,
    // and the panel shows it again. So does a change that would carry something out of the world.
    const std::string oldName = object->Name();
    const TVec3 oldScale = object->Scale(), oldRotation = object->Rotation(), oldOrigin = object->Origin(),
                oldShear = object->Shear();
    // What lay outside already (an imported level) may still be changed.
    const bool wasInside = LeavesWorld(*object).empty();
    try {
        switch (object->Kind()) {
        case TMovableKind::Brush: {
            const TVec3 scale = vec(tbsx, tbsy, tbsz, TFieldKind::Size, "size");
            const TVec3 rotation = vec(tbrx, tbry, tbrz, TFieldKind::Angle, "rotate");
            const TVec3 origin = vec(tbtx, tbty, tbtz, TFieldKind::Coordinate, "translate");
            const TVec3 shear = vec(tbhx, tbhy, tbhz, TFieldKind::Shear, "shear");
            object->SetName(tbBName->text().toStdString());
            object->SetScale(scale);
            object->SetRotation(rotation);
            object->SetOrigin(origin);
            object->SetShear(shear);
            break;
        }
        case TMovableKind::Entity: {
            const TVec3 origin = vec(tbEtx, tbEty, tbEtz, TFieldKind::Coordinate, "translate");
            object->SetName(tbEName->text().toStdString());
            object->SetOrigin(origin);
            break;
        }
        case TMovableKind::Group: {
            // A group's size is entered in the units shown by FillProperties; 1.5 becomes a scale
            // of 96.
            const TVec3 s = vec(tbsx, tbsy, tbsz, TFieldKind::GroupSize, "size");
            const TVec3 rotation = vec(tbrx, tbry, tbrz, TFieldKind::Angle, "rotate");
            const TVec3 origin = vec(tbtx, tbty, tbtz, TFieldKind::Coordinate, "translate");
            object->SetName(tbBName->text().toStdString());
            object->SetScale(TVec3{s.x * 64, s.y * 64, s.z * 64});
            object->SetRotation(rotation);
            object->SetOrigin(origin);
            break;
        }
        default:
            return false;
        }
        // Only values that are out of the world after this change count. Only what this kind's
        // case set is put back, and the throw hands the message to the same catch that reports
        // refused numbers.
        if (const std::string where = wasInside ? LeavesWorld(*object) : std::string(); !where.empty()) {
            object->SetName(oldName);
            object->SetOrigin(oldOrigin);
            if (object->Kind() != TMovableKind::Entity) {
                object->SetScale(oldScale);
                object->SetRotation(oldRotation);
                if (object->Kind() == TMovableKind::Brush)
                    object->SetShear(oldShear);
            }
            throw EFieldError("Refused: " + where + ", outside the world (-4096 to 4096 on each axis).");
        }
    } catch (const EFieldError& e) {
        if (status)
            status(e.what());
        // Writes the object's current values back over the refused text.
        FillProperties(false, false);
        return false;
    }
    // A value taken ends what an earlier refusal said.
    if (status)
        status("");
    // The name may have changed, so whatever shows the object's node text is told.
    if (nodeTextChanged)
        nodeTextChanged(object);
    FillProperties(false, false);
    if (redraw)
        redraw();
    return true;
}

// Records the text on focus-in, so tbEditExit can tell whether anything was typed.
void TPropertyPages::tbEditEnter(QLineEdit* field)
{
    entered_ = field->text();
    textEditing_ = true;
}

// Unchanged text applies nothing, so tabbing through the fields leaves the map alone. The new text
// becomes the baseline, so a later exit without typing does not apply it again. refused_ is kept
// for the Enter path in eventFilter.
void TPropertyPages::tbEditExit(QLineEdit* field)
{
    textEditing_ = false;
    if (field->text() == entered_)
        return;
    entered_ = field->text();
    refused_ = !ApplyProperties();
    if (TQMap* m = map ? map() : nullptr; m && !refused_)
        m->SetModified(true);
}

bool TPropertyPages::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field) {
        if (event->type() == QEvent::FocusIn)
            tbEditEnter(field);
        else if (event->type() == QEvent::FocusOut)
            tbEditExit(field);
        else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Enter clears refused_, then moves focus on; the FocusOut that follows runs
            // tbEditExit. If focus cannot move, tbEditExit is called directly. Returning true
            // consumes the key.
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Leaving the field applies it.
                refused_ = false;
                if (!focusNextChild())
                    tbEditExit(field);
                if (TQMap* m = map ? map() : nullptr; m && !refused_)
                    m->SetModified(true);
                return true;
            }
            // Escape restores the text from focus-in without applying anything; the field keeps
            // focus.
            if (key->key() == Qt::Key_Escape) {
                field->setText(entered_);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Resets one vector to its neutral value. A group's size resets to 64, which is shown as 1.000,
// and other objects' to 1. Tags 2 and 3 both clear the origin. Shear is cleared for brushes only,
// yet the map is marked modified for any kind.
void TPropertyPages::cbtclClick(int tag)
{
    TQMap* m = map ? map() : nullptr;
    TQMovable* object = m ? m->SelectedObject() : nullptr;
    if (!object)
        return;
    const bool group = object->Kind() == TMovableKind::Group;
    switch (tag) {
    case 0:
        object->SetScale(group ? TVec3{64, 64, 64} : TVec3{1, 1, 1});
        break;
    case 1:
        object->SetRotation(TVec3{0, 0, 0});
        break;
    case 2:
    case 3:
        object->SetOrigin(TVec3{0, 0, 0});
        break;
    case 4:
        if (object->Kind() == TMovableKind::Brush)
            object->SetShear(TVec3{0, 0, 0});
        break;
    default:
        return;
    }
    markModified();
    FillProperties(false, false);
    if (redraw)
        redraw();
}

// Opens the attribute under the current row in the edit dialog. The key is trimmed before the
// blank check. AttributeTextFault sees the untrimmed value, while the stored value is trimmed.
void TPropertyPages::lbDblClick()
{
    TQEntity* e = selectedEntity();
    const int row = lbAttributes->currentRow();
    if (!e || row < 0 || row >= e->AttributeCount())
        return;
    TQAttribute* edited = e->GetAttribute(row);
    TfAttrEdit dialog(this);
    dialog.PlaceAt(gbETranslate->mapToGlobal(QPoint(0, 16)));
    dialog.SetAttribute(edited->key, edited->value);
    if (!exec(dialog))
        return;
    const std::string key = Trim(dialog.Key());
    if (key.empty()) {
        if (status)
            status("entity attribute cannot have blank entries");
        return;
    }
    if (const std::string fault = AttributeTextFault(key, dialog.Value()); !fault.empty()) {
        if (status)
            status(fault);
        return;
    }
    e->AddAttribute(TQAttribute(key, Trim(dialog.Value())));
    markModified();
    const std::string lower = AnsiLowerCase(key);
    if (lower == "classname") {
        // The name follows the class now held, whichever line was edited into "classname".
        if (const TQAttribute* c = e->FindAttribute("classname"))
            e->SetName(c->value);
        if (nodeTextChanged)
            nodeTextChanged(e);
    }
    // Only origin and angle keys ask for a redraw; other keys only refresh the list.
    if ((lower == "origin" || lower == "angle") && redraw)
        redraw();
    FillProperties(true, false);
    // The refill resets the list, so the edited row is selected again if it still exists.
    if (row < lbAttributes->count())
        lbAttributes->setCurrentRow(row);
}

// A blank key or value is dropped without a message. Key and value are stored as entered,
// untrimmed, once AttributeTextFault accepts them.
void TPropertyPages::cbENewClick()
{
    TQEntity* e = selectedEntity();
    if (!e)
        return;
    TfAttrEdit dialog(this);
    dialog.PlaceAt(gbETranslate->mapToGlobal(QPoint(0, 16)));
    dialog.SetAttribute("<new attribute>", "<new value>");
    if (!exec(dialog))
        return;
    if (Trim(dialog.Key()).empty() || Trim(dialog.Value()).empty())
        return;
    if (const std::string fault = AttributeTextFault(dialog.Key(), dialog.Value()); !fault.empty()) {
        if (status)
            status(fault);
        return;
    }
    e->AddAttribute(TQAttribute(dialog.Key(), dialog.Value()));
    markModified();
    FillProperties(true, false);
    lbAttributes->setCurrentRow(lbAttributes->count() - 1);
    if (redraw)
        redraw();
}

// The classname check ignores letter case. After deletion, the same row stays selected, or the
// last row if that one is gone; for example, deleting row 4 of 5 leaves 4 rows and selects row 3.
void TPropertyPages::cbEDelClick()
{
    TQEntity* e = selectedEntity();
    const int row = lbAttributes->currentRow();
    if (!e || row < 0 || row >= e->AttributeCount())
        return;
    if (plat::sameText(e->GetAttribute(row)->key, "classname")) {
        if (status)
            status("Cannot Delete <classname> attribute");
        return;
    }
    e->DeleteAttribute(row);
    markModified();
    FillProperties(true, false);
    if (lbAttributes->count() > 0)
        lbAttributes->setCurrentRow(std::min(row, lbAttributes->count() - 1));
}

// Row 0 clears the map's selected plane, meaning the whole brush. Row r selects plane r-1 and
// makes its texture the current one. A row past the planes changes nothing but still redraws.
void TPropertyPages::lbPlanesClick()
{
    TQMap* m = map ? map() : nullptr;
    TQBrush* b = selectedBrush();
    const int row = lbPlanes->currentRow();
    if (!m || !b || row < 0)
        return;
    if (row == 0) {
        m->SetSelectedPlane(nullptr);
    } else if (row - 1 < b->PlaneCount()) {
        TQPlane* p = b->GetPlane(row - 1);
        m->SetSelectedPlane(p);
        if (setCurrentTexture)
            setCurrentTexture(p->Texture());
    }
    if (redraw)
        redraw();
}

// Returns the plane used to fill a dialog and says whether the result applies to every plane. The
// "<brush>" row, or no current row, yields the first plane as a sample with wholeBrush true.
// Returns null when no brush is selected or it has no planes.
TQPlane* TPropertyPages::planeForDialog(bool& wholeBrush) const
{
    TQBrush* b = selectedBrush();
    wholeBrush = true;
    if (!b || b->PlaneCount() == 0)
        return nullptr;
    const int row = lbPlanes->currentRow();
    if (row >= 1 && row - 1 < b->PlaneCount()) {
        wholeBrush = false;
        return b->GetPlane(row - 1);
    }
    return b->GetPlane(0);
}

void TPropertyPages::lbPlanesDblClick()
{
    bool whole = true;
    TQPlane* plane = planeForDialog(whole);
    if (!plane)
        return;
    const int row = lbPlanes->currentRow();
    TfPlane dialog(this);
    dialog.SetPlane(*plane);
    if (!exec(dialog))
        return;
    // The second argument of ApplyTo differs: false for each plane of the whole brush, true for a
    // single plane.
    if (whole) {
        TQBrush* b = selectedBrush();
        for (int i = 0; i < b->PlaneCount(); ++i)
            dialog.ApplyTo(*b->GetPlane(i), false);
    } else {
        dialog.ApplyTo(*plane, true);
    }
    markModified();
    FillProperties(true, false);
    // The refill moves the current row to the map's selected plane, so the row in use before the
    // dialog is restored, with -1 becoming 0.
    lbPlanes->setCurrentRow(row < 0 ? 0 : row);
    if (redraw)
        redraw();
}

// Runs before each popup. Surface attributes need the quake2 hook to answer true and a brush to be
// selected; properties need only a brush.
void TPropertyPages::pmTexturePopup()
{
    mEditSurf->setEnabled(quake2 && quake2() && selectedBrush());
    mEditProp->setEnabled(selectedBrush() != nullptr);
}

void TPropertyPages::mEditSurfClick()
{
    if (!quake2 || !quake2() || !settings)
        return;
    bool whole = true;
    TQPlane* plane = planeForDialog(whole);
    if (!plane)
        return;
    TfSurface dialog(*settings, game, textures ? textures() : nullptr, nullptr, this);
    dialog.SetTexture(plane->Texture());
    // Flags and contents pass to the dialog as unsigned and come back as signed, keeping the same
    // 32-bit pattern.
    dialog.SetFlags(std::uint32_t(plane->flags));
    dialog.SetContents(std::uint32_t(plane->contents));
    dialog.SetValue(plane->value);
    if (!exec(dialog))
        return;
    auto apply = [&](TQPlane& p) {
        p.SetTexture(dialog.Texture());
        p.flags = std::int32_t(dialog.Flags());
        p.contents = std::int32_t(dialog.Contents());
        p.value = dialog.Value();
    };
    if (whole) {
        TQBrush* b = selectedBrush();
        for (int i = 0; i < b->PlaneCount(); ++i)
            apply(*b->GetPlane(i));
    } else {
        apply(*plane);
    }
    markModified();
    // The row is read before FillProperties, because fillPlanes resets the current row to the
    // map's selected plane.
    const int row = lbPlanes->currentRow();
    FillProperties(true, false);
    lbPlanes->setCurrentRow(row < 0 ? 0 : row);
    if (redraw)
        redraw();
}

// Applies a texture chosen in the texture view to the selection. For a brush, it goes on the plane
// under the current row, or on every plane when "<brush>" or no row is current. Entities and
// groups pass it to all their brushes. The map is marked modified for every kind that reaches the
// switch.
void TPropertyPages::TexViewDblClick(const std::string& texture)
{
    TQMap* m = map ? map() : nullptr;
    TQMovable* object = m ? m->SelectedObject() : nullptr;
    if (!m || !object || object->Kind() == TMovableKind::Other) {
        if (status)
            status("cannot add texture to this object");
        return;
    }
    m->SetModified(true);
    std::string text;
    switch (object->Kind()) {
    case TMovableKind::Brush: {
        auto* b = static_cast<TQBrush*>(object);
        const int row = lbPlanes->currentRow();
        text = "texture " + texture + " applied to brush \"" + b->Name() + "\"";
        if (row >= 1 && row - 1 < b->PlaneCount()) {
            TQPlane* p = b->GetPlane(row - 1);
            p->SetTexture(texture);
            text += ", Plane " + p->Name();
        } else {
            for (int i = 0; i < b->PlaneCount(); ++i)
                b->GetPlane(i)->SetTexture(texture);
        }
        // The plane texts changed, so the list is rebuilt and the previous row selected again.
        fillPlanes(b);
        if (row >= 0 && row < lbPlanes->count())
            lbPlanes->setCurrentRow(row);
        break;
    }
    case TMovableKind::Entity: {
        auto* e = static_cast<TQEntity*>(object);
        e->SetAllTextures(texture);
        text = "texture " + texture + " applied to all brushes of entity \"" + e->DisplayName() + "\"";
        break;
    }
    case TMovableKind::Group: {
        auto* g = static_cast<TQGroup*>(object);
        g->SetAllTextures(texture);
        text = "texture " + texture + " applied to all brushes under group \"" + g->Name() + "\"";
        break;
    }
    default:
        break;
    }
    // The status line reports what was textured, and the texture is added to the recent ones.
    if (status)
        status(text);
    if (addRecentTexture)
        addRecentTexture(texture);
    if (redraw)
        redraw();
}

} // namespace vantor
