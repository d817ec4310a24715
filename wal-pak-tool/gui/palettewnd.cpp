/*
 * Draws the 256 entries of a colour table as a grid of 8-pixel swatches on a 10-pixel pitch inside
 * a sunken frame, boxing in white and black each colour whose flag is 1. Table and flags are
 * copied from the ColorMap when the window is made, so later changes to the map do not show.
 * Closing or Escape only hides the window and calls onClosed.
 */
#include "wal-pak-tool/gui/palettewnd.h"

#include <QCloseEvent>
#include <QFrame>
#include <QPainter>

namespace pemrose {

CPaletteWnd::CPaletteWnd(QWidget* parent, const ColorMap& map)
    : QDialog(parent), colors_(map.colorTable()), flags_(map.flags())
{
    setObjectName("CPaletteWnd");
    setWindowTitle("Palette");
    setModal(false);
    frame_ = new QFrame(this);
    frame_->setObjectName("1002");
    frame_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    resize(176, 176);
}

QRect CPaletteWnd::swatchArea() const
{
    return frame_->geometry().adjusted(3, 3, -2, -2);
}

void CPaletteWnd::paintEvent(QPaintEvent* e)
{
    QDialog::paintEvent(e);
    QPainter p(this);
    QRect area = swatchArea();
    // Swatches per row follow the area's width: at the starting size the area is 161 pixels wide,
    // holding 16 per row, so 256 colours take 16 rows.
    int perRow = std::max(1, area.width() / 10);
    for (int i = 0; i < 256; ++i) {
        int x = area.left() + (i % perRow) * 10, y = area.top() + (i / perRow) * 10;
        ColorWord c = colors_[std::size_t(i)];
        p.fillRect(x, y, 8, 8, QColor(wordRed(c), wordGreen(c), wordBlue(c)));
        if (flags_[std::size_t(i)] == 1) {
            p.setPen(Qt::white);
            p.drawRect(x, y, 7, 7);
            p.setPen(Qt::black);
            p.drawRect(x + 1, y + 1, 5, 5);
        }
    }
}

void CPaletteWnd::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    frame_->setGeometry(rect().adjusted(5, 5, -5, -5));
    update();
}

void CPaletteWnd::closeEvent(QCloseEvent* e)
{
    e->ignore();
    hide();
    if (onClosed)
        onClosed();
}

void CPaletteWnd::reject()
{
    hide();
    if (onClosed)
        onClosed();
}

} // namespace pemrose
