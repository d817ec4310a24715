/*
 * Edits one texture face in a dialog. SetPlane fills the fields and records each number field's
 * text in a "shown" property. okClick checks every number with FieldValue before accepting, and
 * ApplyTo writes the fields back to a face. okClick puts the recorded "shown" text back into a
 * refused field, so SetPlane must run before the dialog opens for the face's values to return
 * there. numberFields_ ties each number field to its kind and to the name used in the fault
 * message.
 */
#include "level-editor/gui/planedlg.h"

#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/fieldvalues.h"
#include "level-editor/common/vcore/numbers.h"
#include "level-editor/common/vcore/plane.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantor {

namespace {

// Both helpers use the local 8-bit encoding, so text set through qtext and read back through stext
// passes through the same conversion.
QString qtext(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
std::string stext(const QLineEdit* e) { return e->text().toLocal8Bit().toStdString(); }

// The typed value, or `kept` when the field holds a number the face cannot take (OK refuses it
// first; this keeps a refused number out of the face whatever the caller does).
double checked(const QLineEdit* e, TFieldKind kind, const char* name, double kept)
{
    // Only EFieldError is caught; the name passed from ApplyTo is empty because the message is
    // never shown here.
    try {
        return FieldValue(stext(e), kind, name);
    } catch (const EFieldError&) {
        return kept;
    }
}

QLineEdit* field(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

} // namespace

TfPlane::TfPlane(QWidget* parent) : QDialog(parent)
{
    setObjectName("TfPlane");
    setWindowTitle("plane properties");
    auto* outer = new QVBoxLayout(this);

    auto* gbScale = new QGroupBox("texture scale <h,v>", this);
    auto* scale = new QHBoxLayout(gbScale);
    tbPxScl = field(gbScale, "tbPxScl");
    tbPyScl = field(gbScale, "tbPyScl");
    scale->addWidget(tbPxScl);
    scale->addWidget(tbPyScl);
    outer->addWidget(gbScale);

    auto* gbOffset = new QGroupBox("texture offset <h,v>", this);
    auto* offset = new QHBoxLayout(gbOffset);
    tbPxOff = field(gbOffset, "tbPxOff");
    tbPyOff = field(gbOffset, "tbPyOff");
    offset->addWidget(tbPxOff);
    offset->addWidget(tbPyOff);
    outer->addWidget(gbOffset);

    auto* gbRotate = new QGroupBox("texture rotate", this);
    auto* rotate = new QHBoxLayout(gbRotate);
    tbPRot = field(gbRotate, "tbPRot");
    rotate->addWidget(tbPRot);
    outer->addWidget(gbRotate);

    auto* gbName = new QGroupBox("name", this);
    auto* name = new QHBoxLayout(gbName);
    tbPName = field(gbName, "tbPName");
    name->addWidget(tbPName);
    outer->addWidget(gbName);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cbOk = new QPushButton("ok", this);
    cbOk->setObjectName("cbOk");
    cbOk->setDefault(true);
    cbCancel = new QPushButton("cancel", this);
    cbCancel->setObjectName("cbCancel");
    buttons->addWidget(cbOk);
    buttons->addWidget(cbCancel);
    outer->addLayout(buttons);
    lbFault = new QLabel(this);
    lbFault->setObjectName("lbFault");
    lbFault->setWordWrap(true);
    lbFault->setStyleSheet("color: #b00000");
    lbFault->hide();
    // The fault label goes before the last layout item, the button row, so the message appears
    // just above OK and Cancel.
    outer->insertWidget(outer->count() - 1, lbFault);
    // The list order is the check order: okClick stops at the first refused field, so a bad scale
    // is reported before a bad offset or rotation.
    numberFields_ = {{tbPxScl, TFieldKind::Scale, "texture scale h"},
                     {tbPyScl, TFieldKind::Scale, "texture scale v"},
                     {tbPxOff, TFieldKind::TextureShift, "texture offset h"},
                     {tbPyOff, TFieldKind::TextureShift, "texture offset v"},
                     {tbPRot, TFieldKind::WholeAngle, "texture rotate"}};
    connect(cbOk, &QPushButton::clicked, this, &TfPlane::okClick);
    connect(cbCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfPlane::okClick()
{
    // Each value is parsed and discarded; only whether it parses matters before accepting.
    for (const TNumberField& f : numberFields_) {
        try {
            (void)FieldValue(stext(f.edit), f.kind, f.name);
        } catch (const EFieldError& e) {
            lbFault->setText(QString::fromStdString(e.what()));
            lbFault->show();
            // The refused field gets back the text SetPlane recorded and is focused with its text
            // selected for retyping; fields after it are checked only on the next OK.
            f.edit->setText(f.edit->property("shown").toString());
            f.edit->setFocus();
            f.edit->selectAll();
            return;
        }
    }
    accept();
}

void TfPlane::SetPlane(const TQPlane& plane)
{
    tbPName->setText(qtext(plane.Name()));
    tbPxOff->setText(QString::number(plane.xOffset));
    tbPyOff->setText(QString::number(plane.yOffset));
    tbPRot->setText(QString::number(plane.rotation));
    tbPxScl->setText(qtext(FloatToStr(plane.XScale())));
    tbPyScl->setText(qtext(FloatToStr(plane.YScale())));
    // Recorded after the texts are set, so "shown" holds exactly what the face displayed,
    // including the short scale form.
    for (const TNumberField& f : numberFields_)
        f.edit->setProperty("shown", f.edit->text());
}

void TfPlane::ApplyTo(TQPlane& plane, bool withName) const
{
    // A refused field keeps the face's current value; an accepted one is converted to int32 by
    // truncation toward zero.
    plane.xOffset = std::int32_t(checked(tbPxOff, TFieldKind::TextureShift, "", plane.xOffset));
    plane.yOffset = std::int32_t(checked(tbPyOff, TFieldKind::TextureShift, "", plane.yOffset));
    plane.rotation = std::int32_t(checked(tbPRot, TFieldKind::WholeAngle, "", plane.rotation));
    plane.SetXScale(checked(tbPxScl, TFieldKind::Scale, "", plane.XScale()));
    plane.SetYScale(checked(tbPyScl, TFieldKind::Scale, "", plane.YScale()));
    // Without withName the face's name stays as it was.
    if (withName)
        plane.SetName(stext(tbPName));
}

} // namespace vantor
