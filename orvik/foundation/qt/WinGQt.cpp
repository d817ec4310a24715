/*
 * Turns a TWinGBitmap into an Indexed8 QImage, copying rows top-down and w bytes each, and paints
 * a part of it stretched onto a rectangle.
 */
#include "orvik/foundation/qt/WinGQt.h"

#include <cstring>

namespace orvik {

QImage ToQImage(const TWinGBitmap& bitmap)
{
    const int w = bitmap.Width(), h = bitmap.Height();
    QImage img(w, h, QImage::Format_Indexed8);
    QList<QRgb> table(256);
    // Each entry gets full alpha; only the low 24 bits of the table entry are kept.
    for (int i = 0; i < 256; ++i)
        table[i] = 0xFF000000u | (bitmap.ColorTableEntry(i) & 0x00FFFFFFu);
    img.setColorTable(table);
    for (int y = 0; y < h; ++y)
        std::memcpy(img.scanLine(y), bitmap.Rows(y), std::size_t(w));
    return img;
}

void PaintBitmap(QPainter& painter, const QRect& dest, const TWinGBitmap& bitmap, const QRect& source)
{
    painter.drawImage(dest, ToQImage(bitmap), source);
}

} // namespace orvik
