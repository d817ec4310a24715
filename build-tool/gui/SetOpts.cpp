/*
 * Builds the dialog that holds the extra arguments for the game and the three tools, one label and
 * edit per program, each edit bound to its option string in the shared TBuildValues. Typing writes
 * the string at once; each time the dialog is shown, the labels get the programs' file names and
 * the edits get the stored options again. OK and Esc both accept, and F1 shows help.
 */
#include "build-tool/gui/SetOpts.h"

#include "build-tool/gui/TolvPrompts.h"

#include "platform/core/paths.h"

#include <QFont>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tolvh2 {

Tfrm_SetOpts::Tfrm_SetOpts(TBuildValues& values, QWidget* parent) : QDialog(parent), values_(values)
{
    setObjectName("frm_SetOpts");
    setWindowTitle("Set Options for called programs");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* heading = new QLabel("Set the various options you wish to pass to each tool when it is called.", this);
    QFont bold = font();
    bold.setBold(true);
    heading->setFont(bold);
    auto* grid = new QGridLayout(this);
    grid->addWidget(heading, 0, 0, 1, 2);
    // One entry per row ties the widget pointer members to their option string, so the loop
    // creates and wires all four rows alike; the array order is the grid order, starting at row 1
    // under the heading.
    struct Row {
        QLabel** label;
        QLineEdit** edit;
        const char* labelName;
        const char* editName;
        std::string* value;
    } rows[] = {
        {&lbl_EXE, &edt_EXE, "lbl_EXE", "edt_EXE", &values_.optExe},
        {&lbl_BSP, &edt_BSP, "lbl_BSP", "edt_BSP", &values_.optBsp},
        {&lbl_LIGHT, &edt_LIGHT, "lbl_LIGHT", "edt_LIGHT", &values_.optLight},
        {&lbl_VIS, &edt_VIS, "lbl_VIS", "edt_VIS", &values_.optVis},
    };
    int r = 1;
    for (const Row& row : rows) {
        *row.label = new QLabel(this);
        (*row.label)->setObjectName(row.labelName);
        (*row.label)->setMinimumWidth(120);
        *row.edit = new QLineEdit(this);
        (*row.edit)->setObjectName(row.editName);
        (*row.edit)->setMinimumWidth(280);
        // The string pointer is copied out of the row because the lambda must not refer to the
        // local array once the constructor returns; it points into values_, which the dialog only
        // refers to.
        std::string* value = row.value;
        // In effect as soon as it is typed; the registry gets it only with OK of the main window.
        connect(*row.edit, &QLineEdit::textEdited, this,
                [value](const QString& text) { *value = text.toLocal8Bit().toStdString(); });
        grid->addWidget(*row.label, r, 0);
        grid->addWidget(*row.edit, r, 1);
        ++r;
    }
    btn_OK = new QPushButton("&OK", this);
    btn_OK->setObjectName("btn_OK");
    btn_OK->setDefault(true);
    grid->addWidget(btn_OK, r, 1, Qt::AlignRight);
    connect(btn_OK, &QPushButton::clicked, this, &QDialog::accept);
}

void Tfrm_SetOpts::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormActivate();
}

void Tfrm_SetOpts::FormActivate()
{
    // Labels show only the file name part of each program path, and both conversions use the local
    // 8-bit encoding, the same one the edit lambdas use on the way back.
    auto name = [](const std::string& p) { return QString::fromLocal8Bit(plat::extractFileName(p).c_str()); };
    auto text = [](const std::string& s) { return QString::fromLocal8Bit(s.c_str()); };
    lbl_EXE->setText(name(values_.gameExe));
    lbl_BSP->setText(name(values_.bspTool));
    lbl_LIGHT->setText(name(values_.lightTool));
    lbl_VIS->setText(name(values_.visTool));
    edt_EXE->setText(text(values_.optExe));
    edt_BSP->setText(text(values_.optBsp));
    edt_LIGHT->setText(text(values_.optLight));
    edt_VIS->setText(text(values_.optVis));
}

void Tfrm_SetOpts::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_F1) {
        // The prompts object lives for this call only; F1 is consumed here and not passed to the
        // dialog.
        TolvPrompts prompts(this);
        ShowHelp(prompts, 22);
        return;
    }
    // There is no cancel: Esc closes like OK, keeping what was typed.
    if (e->key() == Qt::Key_Escape) {
        accept();
        return;
    }
    // Every other key takes the normal dialog path, so Enter reaches the default OK button.
    QDialog::keyPressEvent(e);
}

} // namespace tolvh2
