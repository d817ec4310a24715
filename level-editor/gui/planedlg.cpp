#include "level-editor/gui/planedlg.h"

#include "level-editor/common/vcore/errors.h"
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

QString qtext(const std::string& s) { return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size())); }
std::string stext(const QLineEdit* e) { return e->text().toLocal8Bit().toStdString(); }

double scaleOf(const QLineEdit* e)
{
    try {
        return StrToDouble(stext(e));
    } catch (const EConvertError&) {
        return 1.0;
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
    connect(cbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cbCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfPlane::SetPlane(const TQPlane& plane)
{
    tbPName->setText(qtext(plane.Name()));
    tbPxOff->setText(QString::number(plane.xOffset));
    tbPyOff->setText(QString::number(plane.yOffset));
    tbPRot->setText(QString::number(plane.rotation));
    tbPxScl->setText(qtext(FloatToStr(plane.XScale())));
    tbPyScl->setText(qtext(FloatToStr(plane.YScale())));
}

void TfPlane::ApplyTo(TQPlane& plane, bool withName) const
{
    plane.xOffset = StrToIntDef(stext(tbPxOff), 0);
    plane.yOffset = StrToIntDef(stext(tbPyOff), 0);
    plane.rotation = StrToIntDef(stext(tbPRot), 0);
    plane.SetXScale(scaleOf(tbPxScl));
    plane.SetYScale(scaleOf(tbPyScl));
    if (withName)
        plane.SetName(stext(tbPName));
}

} // namespace vantor
