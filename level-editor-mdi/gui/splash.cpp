/*
 * Builds a fixed-size About dialog: a large title label, a panel holding the version, the program
 * date, two captions and a hidden default "ok" button, and a disclaimer below. The date comes from
 * ProgramDate, which asks the caller's source or else the map file date and falls back to a fixed
 * string. placeDate right-aligns the version and date in the panel and puts the button at its
 * bottom-right corner. It runs once in the constructor and again on show, once the layout has
 * given the panel its final width.
 */
#include "level-editor-mdi/gui/splash.h"

#include "level-editor-mdi/v1core/map.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vantor1 {

std::string TqSplash::ProgramDate(const std::function<std::string()>& source)
{
    try {
        // An empty std::function tests false, so the map date is used. Exceptions derived from
        // std::exception are swallowed and end at the fallback; exceptions of other types
        // propagate.
        const std::string date = source ? source() : TQMap::FileDateStr();
        if (!date.empty())
            return date;
    } catch (const std::exception&) {
    }
    return "1/31/97";
}

TqSplash::TqSplash(QWidget* parent, const std::function<std::string()>& dateSource) : QDialog(parent)
{
    setObjectName("qSplash");
    setWindowTitle("about");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* outer = new QVBoxLayout(this);

    auto* title = new QLabel("Vantor1", this);
    title->setObjectName("lbTitlePicture");
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 3);
    big.setBold(true);
    title->setFont(big);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet("background: #202040; color: #e0c060; padding: 12px;");
    outer->addWidget(title);

    LabelPanel = new QWidget(this);
    LabelPanel->setObjectName("LabelPanel");
    LabelPanel->setMinimumSize(360, 110);
    lbVersion = new QLabel("Version 1.0", LabelPanel);
    lbVersion->setObjectName("lbVersion");
    lbVersion->setAlignment(Qt::AlignRight);
    // The date is read once, here. Changes to the source after construction do not reach the
    // label.
    lbDate = new QLabel(QString::fromStdString(ProgramDate(dateSource)), LabelPanel);
    lbDate->setObjectName("lbDate");
    lbDate->adjustSize();
    auto* credit = new QLabel("The level editor for Quake", LabelPanel);
    credit->setObjectName("lbTitle");
    credit->move(8, 8);
    auto* credit2 = new QLabel("Levels, entities and brushes for Quake 1.0", LabelPanel);
    credit2->setObjectName("lbCredit");
    credit2->move(8, 30);
    cbOk = new QPushButton("ok", LabelPanel);
    cbOk->setObjectName("cbOk");
    cbOk->setDefault(true);
    cbOk->hide();
    connect(cbOk, &QPushButton::clicked, this, &TqSplash::cbOkClick);
    outer->addWidget(LabelPanel);

    auto* bottom = new QLabel("This program is provided as is, without warranty of any kind.", this);
    bottom->setObjectName("lbDisclaimer");
    bottom->setWordWrap(true);
    outer->addWidget(bottom);
    placeDate();
}

void TqSplash::placeDate()
{
    // All three widgets line up 4 px inside the panel's right edge. For a panel 360 px wide, right
    // is 356, and a version label 60 px wide lands at x 296.
    const int right = LabelPanel->width() - 4;
    lbVersion->adjustSize();
    lbVersion->move(right - lbVersion->width(), 8);
    lbDate->adjustSize();
    lbDate->move(right - lbDate->width(), 8 + lbVersion->height() + 2);
    // sizeHint is used because the button is hidden and has not been sized. It sits 4 px in from
    // the bottom edge.
    cbOk->move(right - cbOk->sizeHint().width(), LabelPanel->height() - cbOk->sizeHint().height() - 4);
}

void TqSplash::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // This runs after the base handler, when the layout has resized the panel and its width is
    // current.
    placeDate();
}

void TqSplash::cbOkClick()
{
    accept();
}

} // namespace vantor1
