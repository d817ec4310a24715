#pragma once
// Shows an 8-bit bitmap on screen: a QImage with the bitmap's colour table.
#include <QImage>
#include <QPainter>
#include <QRect>

#include "orvik/foundation/core/WinGComp.h"

namespace orvik {

// An Indexed8 copy of the bitmap, rows top-down, with its 256-entry colour table.
QImage ToQImage(const TWinGBitmap& bitmap);
// Draws the source rectangle of the bitmap (rows from the top) stretched onto dest.
void PaintBitmap(QPainter& painter, const QRect& dest, const TWinGBitmap& bitmap, const QRect& source);

} // namespace orvik
