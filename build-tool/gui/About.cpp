/*
 * A fixed-width about dialog: a raised panel holds a bold title, a version label and a read-only
 * centred description, with an OK button that accepts the dialog and an F1 shortcut that opens
 * help topic 16. The version text is filled in each time the dialog is shown: showEvent calls
 * FormActivate, which reads the value from GetVersionInfoValue.
 */
#include "build-tool/gui/About.h"

#include "build-tool/gui/TolvPrompts.h"

#include <QFont>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QTextCursor>
#include <QTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <map>

namespace tolvh2 {

std::string GetVersionInfoValue(const std::string& key, const std::string& def)
{
    // The program's version information, kept here in place of a version resource.
    static const std::map<std::string, std::string> info = {
        {"CompanyName", "Halvern"},
        {"ProductName", "Tolv Build for Hexen2"},
        {"FileDescription", "Hexen II build tool"},
    };
    auto it = info.find(key);
    return it == info.end() ? def : it->second;
}

Tfrm_About::Tfrm_About(QWidget* parent) : QDialog(parent)
{
    setObjectName("frm_About");
    setWindowTitle("About");
    // CustomizeWindowHint together with only WindowTitleHint gives a title bar without close,
    // minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::Panel);
    bevel->setFrameShadow(QFrame::Raised);
    // The title is built from these UTF-8 bytes exactly as written.
    StaticText1 = new QLabel(QString::fromUtf8("Tolv Build for Hexen2\xC2\xAE"), bevel);
    StaticText1->setObjectName("StaticText1");
    StaticText1->setAlignment(Qt::AlignCenter);
    QFont bold = font();
    bold.setBold(true);
    StaticText1->setFont(bold);
    StaticText2 = new QLabel(bevel);
    StaticText2->setObjectName("StaticText2");
    StaticText2->setAlignment(Qt::AlignCenter);
    Memo1 = new QTextEdit(bevel);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setPlainText("Builds Hexen II levels: runs the map compilers on a map handed over by the level "
                        "editor, shows their output and starts the game on the result.");
    // Alignment applies to the selected blocks, so all the text is selected first. The cursor is
    // then reset to the start of the document so that nothing stays highlighted.
    Memo1->selectAll();
    Memo1->setAlignment(Qt::AlignCenter);
    Memo1->setTextCursor(QTextCursor(Memo1->document()));
    Memo1->setFixedHeight(90);
    auto* inner = new QVBoxLayout(bevel);
    inner->addWidget(StaticText1);
    inner->addWidget(StaticText2);
    inner->addWidget(Memo1);
    brn_OK = new QPushButton("&OK", this);
    brn_OK->setObjectName("brn_OK");
    // As the default button, OK closes the dialog through accept when Enter is pressed.
    brn_OK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bevel);
    layout->addWidget(brn_OK, 0, Qt::AlignCenter);
    connect(brn_OK, &QPushButton::clicked, this, &QDialog::accept);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // Each press creates a prompts object for this dialog and hands it to ShowHelp.
    connect(f1, &QShortcut::activated, this, [this] {
        TolvPrompts prompts(this);
        ShowHelp(prompts, 16);
    });
    setFixedWidth(340);
}

void Tfrm_About::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    FormActivate();
}

void Tfrm_About::FormActivate()
{
    // The table has no "FileVersion" entry, so the default given here is the text that is shown.
    StaticText2->setText(QString("Version %1").arg(QString::fromStdString(GetVersionInfoValue("FileVersion", "1.0.0.1"))));
}

} // namespace tolvh2
