/*
 * The build options dialog. The constructor lays out the export name row, three radio groups for
 * the compiler, vis and light stages, a vis level slider and ok/cancel, then calls FormActivate to
 * fill them from the host's stored choices. Pressing ok first exports the level through the host.
 * Only when that works are the widget states written back into the host's TBuildChoices, the batch
 * lines built, written to the build folder and started, and the dialog accepted. Every step
 * reaches the host through the held reference, so the host has to stay alive while the dialog can
 * be used.
 */
#include "level-editor-mdi/gui/fbuild.h"

#include "level-editor-mdi/gui/help.h"

#include "platform/core/prompts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace vantor1 {

namespace {

// Makes a radio button owned by `box`, gives it an object name and appends it to `l`. Qt makes
// radio buttons with the same parent auto-exclusive, so each group box holds exactly one choice.
QRadioButton* radio(QWidget* box, QLayout* l, const char* name, const char* caption)
{
    auto* r = new QRadioButton(caption, box);
    r->setObjectName(name);
    l->addWidget(r);
    return r;
}

// Returns the text without the characters at or below a space at either end, e.g. "  a.map\t"
// gives "a.map". Blanks inside the name stay, and an all-blank text gives "".
std::string trimmedPath(const QString& text)
{
    // Blanks and control characters at both ends are no part of the name.
    int b = 0, e = int(text.size());
    while (b < e && text.at(b).unicode() <= ' ')
        ++b;
    while (e > b && text.at(e - 1).unicode() <= ' ')
        --e;
    return text.mid(b, e - b).toStdString();
}

} // namespace

TFBuild::TFBuild(TBuildHost& host, QWidget* parent) : QDialog(parent), host_(host)
{
    setObjectName("FBuild");
    setWindowTitle("build options");
    // No system buttons: "ok" and "cancel" are the ways out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* outer = new QVBoxLayout(this);

    auto* exportBox = new QGroupBox("export name...", this);
    auto* el = new QVBoxLayout(exportBox);
    cbVisExp = new QCheckBox("export visible only", exportBox);
    cbVisExp->setObjectName("cbVisExp");
    el->addWidget(cbVisExp);
    auto* fileRow = new QHBoxLayout;
    tbFile = new QLineEdit(exportBox);
    tbFile->setObjectName("tbFile");
    tbFile->setMinimumWidth(320);
    cbWhere = new QPushButton("...", exportBox);
    cbWhere->setObjectName("cbWhere");
    cbWhere->setFixedWidth(28);
    fileRow->addWidget(tbFile, 1);
    fileRow->addWidget(cbWhere);
    el->addLayout(fileRow);
    outer->addWidget(exportBox);

    auto* stages = new QHBoxLayout;
    auto* bspBox = new QGroupBox("qBSP", this);
    auto* bl = new QVBoxLayout(bspBox);
    rbBsp0 = radio(bspBox, bl, "rbBsp0", "don't run");
    rbBsp1 = radio(bspBox, bl, "rbBsp1", "normal");
    rbBsp2 = radio(bspBox, bl, "rbBsp2", "entities only");
    // "normal" is the default for each stage; FormActivate overrides it only when the stored
    // choice lies in 0..2.
    rbBsp1->setChecked(true);
    stages->addWidget(bspBox);
    auto* visBox = new QGroupBox("VIS", this);
    auto* vl = new QVBoxLayout(visBox);
    rbVis0 = radio(visBox, vl, "rbVis0", "don't run");
    rbVis1 = radio(visBox, vl, "rbVis1", "normal");
    rbVis2 = radio(visBox, vl, "rbVis2", "fast");
    rbVis1->setChecked(true);
    tbVis = new QSlider(Qt::Horizontal, visBox);
    tbVis->setObjectName("tbVis");
    // 0..4 is the same range FormActivate accepts for visLevel; a page step of 1 moves one level
    // for each click on the groove.
    tbVis->setRange(0, 4);
    tbVis->setPageStep(1);
    tbVis->setTickPosition(QSlider::TicksBelow);
    vl->addWidget(tbVis);
    lbLevel = new QLabel("level: 0", visBox);
    lbLevel->setObjectName("lbLevel");
    vl->addWidget(lbLevel);
    stages->addWidget(visBox);
    auto* lightBox = new QGroupBox("LIGHT", this);
    auto* ll = new QVBoxLayout(lightBox);
    rblight0 = radio(lightBox, ll, "rblight0", "don't run");
    rblight1 = radio(lightBox, ll, "rblight1", "normal");
    rblight2 = radio(lightBox, ll, "rblight2", "extra");
    rblight1->setChecked(true);
    stages->addWidget(lightBox);
    outer->addLayout(stages);

    auto* bottom = new QHBoxLayout;
    cbRunQuake = new QCheckBox("run quake after build", this);
    cbRunQuake->setObjectName("cbRunQuake");
    bottom->addWidget(cbRunQuake, 1);
    cbok = new QPushButton("ok", this);
    cbok->setObjectName("cbok");
    // As the default button, ok is pressed by Enter.
    cbok->setDefault(true);
    cbCancel = new QPushButton("cancel", this);
    cbCancel->setObjectName("cbCancel");
    bottom->addWidget(cbok);
    bottom->addWidget(cbCancel);
    outer->addLayout(bottom);

    connect(cbok, &QPushButton::clicked, this, [this] { cbokClick(); });
    connect(cbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbWhere, &QPushButton::clicked, this, [this] { cbWhereClick(); });
    connect(tbVis, &QSlider::valueChanged, this, [this] { tbVisChange(); });
    // Called last because it reads and sets every widget created above.
    FormActivate();
}

void TFBuild::FormActivate()
{
    // The file's name keeps its case: on this system case tells files apart.
    tbFile->setText(QString::fromStdString(host_.BuildExportName()));
    const TBuildChoices& c = host_.BuildChoices();
    cbVisExp->setChecked(c.visOnlyExport);
    QRadioButton* bsp[3] = {rbBsp0, rbBsp1, rbBsp2};
    QRadioButton* light[3] = {rblight0, rblight1, rblight2};
    QRadioButton* vis[3] = {rbVis0, rbVis1, rbVis2};
    // An out-of-range stored value leaves the default, e.g. c.bsp == 3 keeps rbBsp1 checked.
    if (c.bsp >= 0 && c.bsp <= 2)
        bsp[c.bsp]->setChecked(true);
    if (c.light >= 0 && c.light <= 2)
        light[c.light]->setChecked(true);
    if (c.vis >= 0 && c.vis <= 2)
        vis[c.vis]->setChecked(true);
    if (c.visLevel >= 0 && c.visLevel <= 4)
        tbVis->setValue(c.visLevel);
    cbRunQuake->setChecked(c.runQuake);
    // setValue emits valueChanged only when the value really changes, so the label is refreshed by
    // hand as well.
    tbVisChange();
}

void TFBuild::tbVisChange()
{
    lbLevel->setText("level: " + QString::number(tbVis->value()));
}

void TFBuild::cbWhereClick()
{
    // The file dialog starts at the trimmed current name. The text is replaced only when a file
    // was chosen; an empty result leaves the field as it was.
    if (const auto chosen = host_.BuildPrompts().chooseOpenFile("Choose Level to Build", "MAP Files (*.MAP)|*.MAP",
                                                                 trimmedPath(tbFile->text())))
        tbFile->setText(QString::fromStdString(*chosen));
}

void TFBuild::cbokClick()
{
    // Export comes first. On failure ok is disabled and nothing is stored; the host has already
    // told the user.
    if (!host_.ExportForBuild(cbVisExp->isChecked())) {
        cbok->setEnabled(false);
        return;
    }
    TBuildChoices& c = host_.BuildChoices();
    c.visOnlyExport = cbVisExp->isChecked();
    // The first checked button gives its index, and the third is taken when neither of the first
    // two is checked, e.g. rbBsp0 and rbBsp1 both unchecked gives 2.
    c.bsp = rbBsp0->isChecked() ? 0 : rbBsp1->isChecked() ? 1 : 2;
    c.light = rblight0->isChecked() ? 0 : rblight1->isChecked() ? 1 : 2;
    c.vis = rbVis0->isChecked() ? 0 : rbVis1->isChecked() ? 1 : 2;
    c.visLevel = tbVis->value();
    c.runQuake = cbRunQuake->isChecked();
    // Declared outside the try so the path can still be used after the block.
    std::filesystem::path batch;
    try {
        const auto lines =
            BuildBatchLines(c, trimmedPath(tbFile->text()), host_.BuildGameProgram(), host_.BuildGameOptions());
        batch = WriteBuildBatch(host_.BuildFolder(), lines);
    } catch (const std::exception& e) {
        // A name the batch cannot hold: the user renames it and builds again.
        host_.BuildPrompts().message("Vantor", e.what(), plat::PromptIcon::Error);
        return;
    }
    // Reached only when the batch was written; after an exception the dialog stays open with the
    // choices already stored.
    host_.RunBuildBatch(batch);
    accept();
}

void TFBuild::keyPressEvent(QKeyEvent* e)
{
    // F1 opens the help file. Every other key goes to QDialog, which handles Escape and Enter.
    if (e->key() == Qt::Key_F1) {
        ShowHelp(&host_.BuildPrompts(), "Vantor");
        return;
    }
    QDialog::keyPressEvent(e);
}

} // namespace vantor1
