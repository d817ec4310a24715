/*
 * Runs a non-modal, always-on-top window from a TProgressObserver, whose four callbacks lead to
 * start, descriptionChange, progressChange and finish. start shows the window centred over its
 * owner and disables the owner, unless the first description is empty or a detail text.
 * Descriptions beginning with ">" go to the detail row until a plain one arrives. Each update
 * checks for an abort request, throws EUserAbort at most once per request, and processes pending
 * events so the labels repaint and Abort can be pressed during the operation. finish hides the
 * window and enables the owner again.
 */
#include "mirel/prog/ui/qt/ProgressForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace mirel {

TProgressFrm::TProgressFrm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName("ProgressFrm");
    setWindowTitle("Loading...");
    setModal(false);
    setFixedSize(226, 99);
    QFont f("Arial");
    f.setPointSize(8);
    setFont(f);
    DescriptionLbl = new QLabel(this);
    DescriptionLbl->setObjectName("DescriptionLbl");
    DescriptionLbl->setGeometry(4, 0, 217, 16);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    ProgressBar->setGeometry(4, 16, 217, 16);
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    DetailDescriptionLbl = new QLabel(this);
    DetailDescriptionLbl->setObjectName("DetailDescriptionLbl");
    DetailDescriptionLbl->setGeometry(4, 32, 217, 16);
    DetailProgressBar = new QProgressBar(this);
    DetailProgressBar->setObjectName("DetailProgressBar");
    DetailProgressBar->setGeometry(4, 48, 217, 16);
    DetailProgressBar->setRange(0, 100);
    DetailProgressBar->setTextVisible(false);
    Button1 = new QPushButton("Abort", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(75, 70, 77, 25);
    Button1->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TProgressFrm::Button1Click);

    // The callbacks capture this, and the form owns the observer.
    ProgressObserver = std::make_unique<orvik::TProgressObserver>();
    ProgressObserver->OnStart = [this](orvik::TProgressObserver*) { start(); };
    ProgressObserver->OnDescriptionChange = [this](orvik::TProgressObserver*) { descriptionChange(); };
    ProgressObserver->OnProgressChange = [this](orvik::TProgressObserver*) { progressChange(); };
    ProgressObserver->OnFinish = [this](orvik::TProgressObserver*) { finish(); };
}

// If the window is still showing, finish never ran, so the owner it disabled is enabled again
// here.
TProgressFrm::~TProgressFrm()
{
    ProgressObserver.reset();
    if (isVisible() && parentWidget())
        parentWidget()->setEnabled(true);
}

// Lets queued paints and the Abort button's clicks be handled while the operation keeps control.
void TProgressFrm::pump() { QApplication::processEvents(); }

void TProgressFrm::start()
{
    running_ = true;
    const std::string d = ProgressObserver->GetDescription();
    // An empty or ">" first description starts silently, with no window and the owner left
    // enabled. running_ is still set, so abort requests are still honoured.
    if (d.empty() || d[0] == '>')
        return;
    if (QWidget* owner = parentWidget()) {
        const QRect g = owner->geometry();
        // Centres the window over its owner. An owner at (100,50) sized 800x600 puts the 226x99
        // window at (100+400-113, 50+300-49) = (387,301).
        move(g.left() + owner->width() / 2 - width() / 2, g.top() + owner->height() / 2 - height() / 2);
    }
    show();
    if (QWidget* owner = parentWidget())
        owner->setEnabled(false);
    setEnabled(true); // a child of the owner would follow it; the window itself stays usable
    setWindowTitle(QString::fromStdString(d));
    DescriptionLbl->clear();
    DetailDescriptionLbl->clear();
    ProgressBar->setValue(0);
    DetailProgressBar->setValue(0);
    DescriptionLbl->repaint();
    DetailDescriptionLbl->repaint();
}

void TProgressFrm::checkAbort()
{
    // The reporter clears an old abort request only after announcing the new operation's
    // first text: a press meant for a finished operation must not abort the next one.
    if (running_ && orvik::Progressor().Aborted() && !abortRaised_) {
        // The flag is raised before throwing, so the same request throws only once even if more
        // callbacks arrive for it.
        abortRaised_ = true;
        throw orvik::EUserAbort("Operation aborted by user");
    }
}

void TProgressFrm::descriptionChange()
{
    const std::string d = ProgressObserver->GetDescription();
    if (d.empty())
        return;
    checkAbort();
    // A leading ">" selects the detail row; it is stripped and at most 255 characters are kept.
    detailMode_ = d[0] == '>';
    if (!detailMode_) {
        DescriptionLbl->setText(QString::fromStdString(d));
        DetailDescriptionLbl->clear();
        DescriptionLbl->repaint();
        DetailDescriptionLbl->repaint();
    } else {
        DetailDescriptionLbl->setText(QString::fromStdString(d.substr(1, 255)));
        DetailDescriptionLbl->repaint();
    }
    pump();
}

void TProgressFrm::progressChange()
{
    checkAbort();
    // The position is clamped to the bars' 0..100 range. A main-step update also resets the detail
    // bar to zero.
    const int v = std::clamp(ProgressObserver->GetPosition(), 0, 100);
    if (!detailMode_) {
        ProgressBar->setValue(v);
        DetailProgressBar->setValue(0);
    } else {
        DetailProgressBar->setValue(v);
    }
    pump();
}

void TProgressFrm::finish()
{
    running_ = false;
    if (isVisible()) {
        if (QWidget* owner = parentWidget())
            owner->setEnabled(true);
        hide();
    }
}

void TProgressFrm::Button1Click()
{
    // A request is made only if none is pending, and abortRaised_ is cleared so the next callback
    // throws for it.
    if (!orvik::Progressor().Aborted()) {
        orvik::Progressor().Abort();
        abortRaised_ = false;
    }
}

// Replacing QDialog's reject keeps Escape from hiding the window; it only requests an abort.
void TProgressFrm::reject() { Button1Click(); }

void TProgressFrm::closeEvent(QCloseEvent* e)
{
    // The window goes only when the operation finishes. A window manager that shows a close
    // box all the same (openbox does) has it do what Abort does.
    e->ignore();
    // Once the operation has finished, a close request does nothing.
    if (running_)
        Button1Click();
}

} // namespace mirel
