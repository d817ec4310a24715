/*
 * Makes every picture of the program in code rather than loading it: each is painted in 32-bit RGB
 * and then turned into an 8-bit indexed image. LoadFromResource maps an id to one of three
 * painters with fixed sizes and texts; an unknown id leaves a null image and returns false.
 * programIcon builds the window icon from the ProgramIcon picture.
 */
#include "wal-pak-tool/gui/dibbitmap.h"

#include <QFont>
#include <QPainter>

namespace pemrose {

namespace {

// Draws in true colour, then keeps the picture as 8 bits with its own colour table.
QImage indexed(const QImage& rgb)
{
    // AvoidDither dithers only when the picture has more than 256 colours, so the flat-coloured
    // pictures below keep their exact colours in the table.
    return rgb.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

QImage background()
{
    QImage img(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // a quiet stone-like tile: two shades in a brick pattern, mortar lines lighter
            bool mortar = (y % 16 == 0) || ((y / 16) % 2 ? x % 32 == 16 : x % 32 == 0);
            // Brick faces vary between 118 and 126 by a fixed mix of the position; since v is at
            // least 118, v - 14 stays positive.
            int v = mortar ? 150 : 118 + ((x * 7 + y * 13) % 9);
            img.setPixel(x, y, qRgb(v, v - 6, v - 14));
        }
    return indexed(img);
}

QImage titlePicture(int w, int h, const QString& title, const QString& line)
{
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    // Flat colours only: the picture keeps an exact table of few colours.
    p.fillRect(img.rect(), QColor(104, 56, 22));
    p.fillRect(QRect(0, h - h / 8, w, h / 8), QColor(150, 84, 30));
    p.setPen(QColor(250, 210, 120));
    QFont f("Sans", h / 4, QFont::Bold);
    p.setFont(f);
    p.drawText(QRect(0, 0, w, h * 2 / 3), Qt::AlignCenter, title);
    f.setPointSize(std::max(8, h / 12));
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(0, h / 2, w, h / 2), Qt::AlignCenter, line);
    p.end();
    return indexed(img);
}

QImage mipPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(40, 40, 48));
    QPainter p(&img);
    // Four checkered squares of 8x8 cells, each half the size of the one before and 10 pixels to
    // its right; for 316x150 the size runs 126, 63, 31, 15.
    int x = 12, size = h - 24;
    for (int level = 0; level < 4; ++level) {
        for (int cy = 0; cy < 8; ++cy)
            for (int cx = 0; cx < 8; ++cx) {
                int v = ((cx + cy) % 2) ? 200 : 120;
                p.fillRect(QRectF(x + cx * size / 8.0, 12 + cy * size / 8.0, size / 8.0, size / 8.0),
                           QColor(v, v * 3 / 4, v / 3));
            }
        x += size + 10;
        size /= 2;
    }
    p.end();
    return indexed(img);
}

} // namespace

bool CDibBitmap::LoadFromResource(int id)
{
    switch (id) {
    case Background:
        image_ = background();
        return true;
    case AboutUpper:
        image_ = titlePicture(314, 135, "Pemrose", "WAL textures and PAK archives");
        return true;
    case AboutLower:
        image_ = mipPicture(316, 150);
        return true;
    case PropsPicture:
        image_ = mipPicture(96, 48);
        return true;
    case ProgramIcon:
        image_ = titlePicture(32, 32, "P", "");
        return true;
    default:
        image_ = QImage();
        return false;
    }
}

QIcon CDibBitmap::programIcon()
{
    CDibBitmap b;
    b.LoadFromResource(ProgramIcon);
    return QIcon(QPixmap::fromImage(b.image()));
}

} // namespace pemrose
