/*
 * Builds the about dialog with fixed geometry: two frames mark where pictures are painted, with
 * version and notice labels and an ok button. With a positive display time it acts as a splash:
 * the button is hidden, a single-shot timer ends the dialog with result 1, and accept, reject and
 * the close event are all refused, so the timer is the only way out. With zero or less it is an
 * ordinary dialog. Each repaint builds both pictures again and draws them at the frames' corners
 * with small insets.
 */
#include "wal-pak-tool/gui/aboutdlg.h"

#include "wal-pak-tool/gui/dibbitmap.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace pemrose {

CAboutDlg::CAboutDlg(QWidget* parent, int displayTimeMs) : QDialog(parent), displayTime_(displayTimeMs)
{
    setObjectName("CAboutDlg");
    setWindowTitle("About Pemrose");
    setFixedSize(340, 400);
    upper_ = new QFrame(this);
    upper_->setObjectName("1036");
    upper_->setGeometry(12, 10, 316, 137);
    lower_ = new QFrame(this);
    lower_->setObjectName("1029");
    lower_->setGeometry(9, 152, 322, 154);
    auto* version = new QLabel("Version 1.0.0.37", this);
    version->setGeometry(12, 312, 220, 18);
    auto* notice = new QLabel("Copyright \u00a9 Thimbrel. All rights reserved.\nQuake II is a trademark of id Software.", this);
    notice->setGeometry(12, 332, 316, 36);
    ok_ = new QPushButton("ok", this);
    ok_->setObjectName("1");
    ok_->setGeometry(254, 368, 74, 24);
    connect(ok_, &QPushButton::clicked, this, &CAboutDlg::accept);
    if (displayTime_ > 0) {
        ok_->hide();
        auto* timer = new QTimer(this);
        timer->setObjectName("timer1");
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, &CAboutDlg::OnTimer);
        timer->start(displayTime_);
    }
}

void CAboutDlg::OnTimer()
{
    // done(1) goes around the overridden accept, which refuses while the display time is positive.
    done(1);
}

// While it is a splash the dialog ends only by its timer.
void CAboutDlg::accept()
{
    if (displayTime_ <= 0)
        QDialog::accept();
}

void CAboutDlg::reject()
{
    if (displayTime_ <= 0)
        QDialog::reject();
}

void CAboutDlg::closeEvent(QCloseEvent* e)
{
    if (displayTime_ > 0)
        e->ignore();
    else
        QDialog::closeEvent(e);
}

void CAboutDlg::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    QPainter p(this);
    CDibBitmap upper, lower;
    if (upper.LoadFromResource(CDibBitmap::AboutUpper))
        p.drawImage(upper_->geometry().topLeft() + QPoint(1, 0), upper.image());
    if (lower.LoadFromResource(CDibBitmap::AboutLower))
        p.drawImage(lower_->geometry().topLeft() + QPoint(3, 2), lower.image());
}

} // namespace pemrose
