#include "level-editor-mdi/gui/planedlg.h"

#include "level-editor-mdi/gui/help.h"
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

double scaleOf(const QLineEdit* e)
{
    try {
        return vantor::StrToDouble(e->text().toStdString());
    } catch (const std::exception&) {
        return 1.0;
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
    connect(cbOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(cbCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group("name", {tbPName}, this));
    layout->addWidget(group("texture offset <h,v>", {tbPxOff, tbPyOff}, this));
    layout->addWidget(group("texture scale <h,v>", {tbPxScl, tbPyScl}, this));
    layout->addWidget(group("texture rotate", {tbPRot}, this));
    layout->addWidget(group("texture", {lbPtexture}, this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cbOk);
    buttons->addWidget(cbCancel);
    layout->addLayout(buttons);
}

void TfPlane::SetPlane(const vantor::TQPlane& plane)
{
    tbPName->setText(QString::fromStdString(plane.Name()));
    lbPtexture->setText(QString::fromStdString(plane.Texture()));
    tbPxOff->setText(QString::number(plane.xOffset));
    tbPyOff->setText(QString::number(plane.yOffset));
    tbPRot->setText(QString::number(plane.rotation));
    tbPxScl->setText(QString::fromStdString(vantor::FloatToStr(plane.XScale())));
    tbPyScl->setText(QString::fromStdString(vantor::FloatToStr(plane.YScale())));
}

void TfPlane::ApplyTo(vantor::TQPlane& plane) const
{
    plane.SetName(tbPName->text().toStdString());
    plane.xOffset = vantor::StrToIntDef(tbPxOff->text().toStdString(), 0);
    plane.yOffset = vantor::StrToIntDef(tbPyOff->text().toStdString(), 0);
    plane.rotation = vantor::StrToIntDef(tbPRot->text().toStdString(), 0);
    plane.SetXScale(scaleOf(tbPxScl));
    plane.SetYScale(scaleOf(tbPyScl));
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
