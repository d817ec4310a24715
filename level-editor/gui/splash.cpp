/*
 * Shows a fixed dialog with a painted logo, the titles and the program version, used both as the
 * start-up window and, through ShowAbout, as the about box. The hidden "ok" button decides which
 * role the dialog is in: while it is hidden, closeEvent and keyPressEvent refuse to close the
 * window, so only the owning code can drop it. The logo lives in logo_ as a QImage and is copied
 * into the imLogo label after every change. An event filter on that label turns a double click
 * into imLogoDblClick, which scrambles logo_ in place over 128 repaints and then writes lines of
 * text over it.
 */
#include "level-editor/gui/splash.h"

#include "level-editor/common/vcore/helpers.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace vantor {

// random_ is seeded once from std::random_device, so each run's animation differs.
// Qt::CustomizeWindowHint drops Qt's default window buttons, and only the title hint is added
// back.
TqSplash::TqSplash(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), random_(std::random_device{}())
{
    setObjectName("TqSplash");
    setWindowTitle("about");
    auto* layout = new QVBoxLayout(this);
    // The label holds a pixmap copy, so every later change to logo_ must be followed by another
    // setPixmap.
    logo_ = makeLogo();
    imLogo = new QLabel(this);
    imLogo->setObjectName("imLogo");
    imLogo->setPixmap(QPixmap::fromImage(logo_));
    // Routes the label's events through eventFilter below, which is how a double click on the
    // picture is seen.
    imLogo->installEventFilter(this);
    layout->addWidget(imLogo, 0, Qt::AlignHCenter);

    auto* title = new QLabel("<b>Vantor</b>", this);
    title->setObjectName("lbTitle");
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto* subtitle = new QLabel("level editor for Quake, Quake II and Hexen II", this);
    subtitle->setAlignment(Qt::AlignHCenter);
    layout->addWidget(subtitle);
    lbVersion = new QLabel(this);
    lbVersion->setObjectName("lbVersion");
    lbVersion->setAlignment(Qt::AlignHCenter);
    layout->addWidget(lbVersion);
    auto* more = new QLabel("double click the picture for a surprise", this);
    more->setAlignment(Qt::AlignHCenter);
    layout->addWidget(more);

    cbOk = new QPushButton("ok", this);
    cbOk->setObjectName("cbOk");
    cbOk->setDefault(true);
    // Hidden at start; its visibility is the flag that closeEvent and keyPressEvent test to tell
    // the splash from the about box.
    cbOk->setVisible(false);
    layout->addWidget(cbOk, 0, Qt::AlignHCenter);
    connect(cbOk, &QPushButton::clicked, this, [this] { cbOkClick(); });

    // fCreate writes into lbVersion, so it must run after that label exists.
    fCreate();
    // adjustSize first gives rect() its final size, so the window is centred on the screen's
    // available area; with no primary screen it stays where Qt puts it.
    adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TqSplash::fCreate() { lbVersion->setText(QString::fromStdString("Version " + VersionText())); }

// Paints a 320 by 120 vertical gradient from dark brown to near black with bold 64-pixel serif
// text centred in it. Format_RGB32 matters because imLogoDblClick reads the scan lines as QRgb.
QImage TqSplash::makeLogo()
{
    QImage image(320, 120, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 0, 120);
    g.setColorAt(0, QColor(90, 40, 20));
    g.setColorAt(1, QColor(20, 10, 5));
    p.fillRect(image.rect(), g);
    QFont f("Serif");
    f.setPixelSize(64);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(200, 150, 60));
    p.drawText(image.rect(), Qt::AlignCenter, "VANTOR");
    return image;
}

// Showing the button makes the dialog closable, and exec() runs it modally; the result is
// QDialog::Accepted when ok calls accept().
int TqSplash::ShowAbout()
{
    cbOk->setVisible(true);
    return exec();
}

void TqSplash::closeEvent(QCloseEvent* event)
{
    // The splash window has no button and goes only when the program drops it.
    if (!cbOk->isVisible())
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TqSplash::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handler would reject and hide the dialog on Escape, so the key is swallowed
    // while the splash has no ok button.
    if (event->key() == Qt::Key_Escape && !cbOk->isVisible())
        return;
    QDialog::keyPressEvent(event);
}

bool TqSplash::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true keeps the label from also handling the double click.
    if (watched == imLogo && event->type() == QEvent::MouseButtonDblClick) {
        imLogoDblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TqSplash::imLogoDblClick()
{
    // The animation lets events through between passes: a second double click waits.
    if (animating_)
        return;
    // Done resets animating_ on every return path, so the guard reopens once the animation ends.
    animating_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{animating_};
    const int width = logo_.width();
    const int height = logo_.height();
    // below(n) draws uniformly from 0 to n-1; for n of 0 or less it returns 0, which the
    // distribution could not accept as bounds.
    auto below = [this](int n) { return n > 0 ? std::uniform_int_distribution<int>(0, n - 1)(random_) : 0; };
    // Each of the 128 passes moves 16 strips. A strip usually wanders from the last x by -10 to
    // +9, and one time in ten it jumps to a new random column.
    for (int pass = 0; pass < 128; ++pass) {
        int x = below(width);
        for (int strip = 0; strip < 16; ++strip) {
            if (below(100) < 10)
                x = below(width);
            else
                x += below(20) - 10;
            // The width is 0 to 24. The drop is 1 to 9, or 0 or 1 after a second draw, so about
            // one strip in twenty does not move. Example: x 310 with w 20 clips to columns
            // 310..319.
            int w = below(25);
            int drop = below(10);
            if (drop == 0)
                drop = below(2);
            // The column block from x, clipped to the picture, moves down by the drop.
            int left = std::max(0, x);
            int right = std::min(width, x + w);
            if (right <= left || drop <= 0)
                continue;
            // Rows are copied bottom-up so each source row y-drop is read before it is
            // overwritten; going top-down would smear one row down the whole block.
            for (int y = height - 1; y >= drop; --y) {
                auto* dst = reinterpret_cast<QRgb*>(logo_.scanLine(y));
                const auto* src = reinterpret_cast<const QRgb*>(logo_.constScanLine(y - drop));
                std::copy(src + left, src + right, dst + left);
            }
            // The rows uncovered at the top of the block become black.
            for (int y = 0; y < drop && y < height; ++y) {
                auto* row = reinterpret_cast<QRgb*>(logo_.scanLine(y));
                std::fill(row + left, row + right, qRgb(0, 0, 0));
            }
        }
        // Each pass is shown before the next, so the logo visibly falls apart.
        imLogo->setPixmap(QPixmap::fromImage(logo_));
        QCoreApplication::processEvents();
    }
    // After the passes, five grey 10-point lines are written at x 10, 15 pixels apart starting at
    // y 10; adding the ascent puts each line's top at that y.
    QPainter p(&logo_);
    QFont f = font();
    f.setPointSize(10);
    p.setFont(f);
    p.setPen(QColor(0x80, 0x80, 0x80));
    const char* lines[5] = {"Vantor", "a level editor", "for the Quake engine games", "built with care",
                            "thanks for mapping"};
    for (int i = 0; i < 5; ++i)
        p.drawText(10, 10 + 15 * i + QFontMetrics(f).ascent(), lines[i]);
    // The painter must finish before the image is copied into the pixmap.
    p.end();
    imLogo->setPixmap(QPixmap::fromImage(logo_));
}

} // namespace vantor
