/*
 * Edits one brush face. SetPlane fills the fields and stores each number field's text as its
 * "shown" property. okClick checks the numbers in list order and refuses the first bad one,
 * putting its "shown" text back. ApplyTo writes all fields to the face and keeps the face's old
 * value for any number that still fails. F1 opens this dialog's help topic instead of reaching the
 * base dialog.
 */
#include "level-editor-mdi/gui/planedlg.h"

#include "level-editor-mdi/gui/help.h"
#include "level-editor/common/vcore/fieldvalues.h"
#include "level-editor/common/vcore/numbers.h"
#include "level-editor/common/vcore/plane.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantor1 {

namespace {

QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// Each widget is reparented to the new box, so widgets created on the dialog end up owned by their
// group.
QGroupBox* group(const char* caption, std::initializer_list<QWidget*> widgets, QWidget* parent)
{
    auto* box = new QGroupBox(caption, parent);
    auto* row = new QHBoxLayout(box);
    for (QWidget* w : widgets) {
        w->setParent(box);
        row->addWidget(w);
    }
    return box;
}

// The typed value, or `kept` when the field holds a number the face cannot take (OK refuses it
// first; this keeps a refused number out of the face whatever the caller does).
double checked(const QLineEdit* e, vantor::TFieldKind kind, double kept)
{
    try {
        // The empty field name matters only for the error text, which is dropped here.
        return vantor::FieldValue(e->text().toStdString(), kind, "");
    } catch (const vantor::EFieldError&) {
        return kept;
    }
}

} // namespace

TfPlane::TfPlane(QWidget* parent, plat::UserPrompts* prompts) : QDialog(parent), prompts_(prompts)
{
    setObjectName("fPlane");
    setWindowTitle("texture alignment properties");
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    tbPName = edit(this, "tbPName");
    tbPxOff = edit(this, "tbPxOff");
    tbPyOff = edit(this, "tbPyOff");
    tbPxScl = edit(this, "tbPxScl");
    tbPyScl = edit(this, "tbPyScl");
    tbPRot = edit(this, "tbPRot");
    lbPtexture = new QLabel(this);
    lbPtexture->setObjectName("lbPtexture");
    cbOk = new QPushButton("ok", this);
    cbOk->setObjectName("cbOk");
    cbOk->setDefault(true);
    cbCancel = new QPushButton("cancel", this);
    cbCancel->setObjectName("cbCancel");
    lbFault = new QLabel(this);
    lbFault->setObjectName("lbFault");
    lbFault->setWordWrap(true);
    lbFault->setStyleSheet("color: #b00000");
    lbFault->hide();
    // This order is the order okClick checks in, so the first failing field is the one reported
    // and focused. The name field is not listed, so any name is accepted.
    numberFields_ = {{tbPxOff, vantor::TFieldKind::TextureShift, "texture offset h"},
                     {tbPyOff, vantor::TFieldKind::TextureShift, "texture offset v"},
                     {tbPxScl, vantor::TFieldKind::Scale, "texture scale h"},
                     {tbPyScl, vantor::TFieldKind::Scale, "texture scale v"},
                     {tbPRot, vantor::TFieldKind::WholeAngle, "texture rotate"}};
    connect(cbOk, &QPushButton::clicked, this, &TfPlane::okClick);
    connect(cbCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group("name", {tbPName}, this));
    layout->addWidget(group("texture offset <h,v>", {tbPxOff, tbPyOff}, this));
    layout->addWidget(group("texture scale <h,v>", {tbPxScl, tbPyScl}, this));
    layout->addWidget(group("texture rotate", {tbPRot}, this));
    layout->addWidget(group("texture", {lbPtexture}, this));
    layout->addWidget(lbFault);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cbOk);
    buttons->addWidget(cbCancel);
    layout->addLayout(buttons);
}

void TfPlane::okClick()
{
    for (const TNumberField& f : numberFields_) {
        try {
            (void)vantor::FieldValue(f.edit->text().toStdString(), f.kind, f.name);
        } catch (const vantor::EFieldError& e) {
            // Only the first refused number is shown; the label stays visible until the dialog
            // closes.
            lbFault->setText(QString::fromStdString(e.what()));
            lbFault->show();
            // "shown" is set by SetPlane; if SetPlane was never called, the invalid property gives
            // an empty field.
            f.edit->setText(f.edit->property("shown").toString());
            f.edit->setFocus();
            f.edit->selectAll();
            return;
        }
    }
    // accept() is reached only when every listed field parsed, so ApplyTo's fallbacks matter only
    // for callers that skip OK.
    accept();
}

void TfPlane::SetPlane(const vantor::TQPlane& plane)
{
    tbPName->setText(QString::fromStdString(plane.Name()));
    lbPtexture->setText(QString::fromStdString(plane.Texture()));
    tbPxOff->setText(QString::number(plane.xOffset));
    tbPyOff->setText(QString::number(plane.yOffset));
    tbPRot->setText(QString::number(plane.rotation));
    // Scales go through FloatToStr; offsets and rotation are shown as whole numbers.
    tbPxScl->setText(QString::fromStdString(vantor::FloatToStr(plane.XScale())));
    tbPyScl->setText(QString::fromStdString(vantor::FloatToStr(plane.YScale())));
    // The snapshot is taken after every field is filled, so "shown" holds exactly what SetPlane
    // displayed.
    for (const TNumberField& f : numberFields_)
        f.edit->setProperty("shown", f.edit->text());
}

void TfPlane::ApplyTo(vantor::TQPlane& plane) const
{
    plane.SetName(tbPName->text().toStdString());
    // The parsed double is converted to int32 for the whole-number fields: offsets and rotation.
    plane.xOffset = std::int32_t(checked(tbPxOff, vantor::TFieldKind::TextureShift, plane.xOffset));
    plane.yOffset = std::int32_t(checked(tbPyOff, vantor::TFieldKind::TextureShift, plane.yOffset));
    plane.rotation = std::int32_t(checked(tbPRot, vantor::TFieldKind::WholeAngle, plane.rotation));
    // Scales go through SetXScale and SetYScale rather than being stored directly.
    plane.SetXScale(checked(tbPxScl, vantor::TFieldKind::Scale, plane.XScale()));
    plane.SetYScale(checked(tbPyScl, vantor::TFieldKind::Scale, plane.YScale()));
}

void TfPlane::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        ShowHelp(prompts_, "texture alignment properties");
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace vantor1
