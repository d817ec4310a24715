/*
 * Checks that ToQImage turns a 3x2 indexed bitmap into an 8-bit indexed QImage whose pixels
 * resolve through the bitmap's colour table, with unset entries reading as black.
 */
#include <gtest/gtest.h>

#include "orvik/foundation/qt/WinGQt.h"

using namespace orvik;

TEST(WinGQt, ShowsBitmapThroughColourTable)
{
    TWinGBitmap b(3, 2);
    std::array<std::uint32_t, 256> colors{};
    colors[4] = RGBQuadColor(200, 100, 50);
    b.SetColorTable(colors);
    b.Rows(0)[2] = 4;
    QImage img = ToQImage(b);
    ASSERT_EQ(img.format(), QImage::Format_Indexed8);
    EXPECT_EQ(img.width(), 3);
    EXPECT_EQ(img.height(), 2);
    EXPECT_EQ(img.pixelIndex(2, 0), 4);
    EXPECT_EQ(img.pixel(2, 0), qRgb(200, 100, 50));
    EXPECT_EQ(img.pixel(0, 1), qRgb(0, 0, 0));
}
