/*
 * Tests the image button: the limits on border width and margin, the grey picture made from
 * component sums, and the transparent colour taken from a corner. It also checks how the shown
 * picture and the hot and pressed state follow enter, leave, press and release. Further tests
 * cover where the picture sits against each caption position and how button-only mode shrinks the
 * button and restores it. enter and leave send synthetic events because the tests move no real
 * mouse.
 */
#include "level-editor-mdi/gui/iebutton.h"

#include <QEnterEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantor1;

namespace {

void enter(TIEButton& b)
{
    // QEnterEvent takes local, scene and global positions; the global one is mapped from the
    // widget so all three name the same point.
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(b.mapToGlobal(QPoint(5, 5))));
    QApplication::sendEvent(&b, &e);
}

void leave(TIEButton& b)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(&b, &e);
}

// A 16 x 16 picture on a magenta background with one red pixel.
QImage glyph()
{
    // The red pixel at (8,8) is the only non-background pixel, so it shows where the picture lands
    // and how it is recoloured.
    QImage g(16, 16, QImage::Format_RGB32);
    g.fill(qRgb(255, 0, 255));
    g.setPixel(8, 8, qRgb(255, 0, 0));
    return g;
}

} // namespace

TEST(IEButton, BorderWidthAndMarginAcceptOnlyTheirRanges)
{
    TIEButton b;
    EXPECT_EQ(b.width(), 32);
    EXPECT_EQ(b.BorderWidth(), 1);
    EXPECT_EQ(b.Margin(), 5);
    // 0 and 10 are both refused, so the width stays 1 and the margin stays 5.
    b.SetBorderWidth(0);
    b.SetBorderWidth(10);
    EXPECT_EQ(b.BorderWidth(), 1);
    EXPECT_EQ(b.Margin(), 5);
    // An accepted border width resets the margin to width + 2: 4 gives 6, and the later 1 gives 3.
    b.SetBorderWidth(4);
    EXPECT_EQ(b.Margin(), 6);
    b.SetBorderWidth(1);
    // With border width 1 the margin accepts 3 and 7 but refuses 2, so each refused call leaves
    // the previous value.
    b.SetMargin(2);
    EXPECT_EQ(b.Margin(), 3);  // set by the border width; 2 is refused
    b.SetMargin(7);
    b.SetMargin(2);
    EXPECT_EQ(b.Margin(), 7);
    b.SetMargin(3);
    EXPECT_EQ(b.Margin(), 3);
}

TEST(IEButton, GrayPictureBySumOfComponents)
{
    // Each colour is mapped by R+G+B: 554 or more gives white, 232 to 553 the highlight, 58 to 231
    // the shadow, and 57 or less black. For example (0,0,255) sums to 255 and gives the highlight.
    struct Case {
        QRgb in, out;
    } cases[] = {
        {qRgb(255, 255, 255), qRgb(255, 255, 255)},
        {qRgb(185, 185, 184), qRgb(255, 255, 255)},       // 554
        {qRgb(185, 184, 184), TIEButton::BtnHighlight().rgb()}, // 553
        {qRgb(100, 100, 100), TIEButton::BtnHighlight().rgb()},
        {qRgb(78, 77, 77), TIEButton::BtnHighlight().rgb()},    // 232
        {qRgb(77, 77, 77), TIEButton::BtnShadow().rgb()},       // 231
        {qRgb(60, 60, 60), TIEButton::BtnShadow().rgb()},
        {qRgb(20, 19, 19), TIEButton::BtnShadow().rgb()},       // 58
        {qRgb(19, 19, 19), qRgb(0, 0, 0)},                      // 57
        {qRgb(10, 10, 10), qRgb(0, 0, 0)},
        {qRgb(0, 0, 255), TIEButton::BtnHighlight().rgb()},     // 255
    };
    QImage g(static_cast<int>(std::size(cases)) + 1, 1, QImage::Format_RGB32);
    // Pixel 0 holds the colour passed as transparent; its sum of 6 would map to black, yet it must
    // come through unchanged.
    g.setPixel(0, 0, qRgb(1, 2, 3));  // the transparent colour stays
    for (int i = 0; i < int(std::size(cases)); ++i)
        g.setPixel(i + 1, 0, cases[i].in);
    const QImage gray = TIEButton::MakeGrayGlyph(g, qRgb(1, 2, 3));
    // Masking with 0xFFFFFF compares only RGB and ignores the alpha byte.
    EXPECT_EQ(gray.pixel(0, 0) & 0xFFFFFF, qRgb(1, 2, 3) & 0xFFFFFF);
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(gray.pixel(i + 1, 0) & 0xFFFFFF, cases[i].out & 0xFFFFFF) << "case " << i;
}

TEST(IEButton, TransparentColourFromTheChosenCorner)
{
    QImage g(4, 3, QImage::Format_RGB32);
    g.fill(qRgb(9, 9, 9));
    g.setPixel(0, 2, qRgb(1, 0, 0));
    g.setPixel(3, 2, qRgb(2, 0, 0));
    g.setPixel(0, 0, qRgb(3, 0, 0));
    g.setPixel(3, 0, qRgb(4, 0, 0));
    // In this 4 x 3 image the lower corners are row 2 and the right ones column 3. tpSpecifyColor
    // ignores the image and returns the colour passed in.
    EXPECT_EQ(TIEButton::TransparentColor(g, TTranPixPos::tpLowerLeft, 0), qRgb(1, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(TIEButton::TransparentColor(g, TTranPixPos::tpLowerRight, 0), qRgb(2, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(TIEButton::TransparentColor(g, TTranPixPos::tpTopLeft, 0), qRgb(3, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(TIEButton::TransparentColor(g, TTranPixPos::tpTopRight, 0), qRgb(4, 0, 0) & 0xFFFFFF);
    EXPECT_EQ(TIEButton::TransparentColor(g, TTranPixPos::tpSpecifyColor, 0x123456), 0x123456u);
}

TEST(IEButton, PictureAndStateFollowTheMouse)
{
    QWidget parent;
    parent.resize(100, 100);
    // The parent owns the button through Qt parenting and deletes it with itself.
    auto* b = new TIEButton(&parent);
    b->SetGlyph(glyph());
    int clicks = 0, focus = 0, unfocus = 0;
    b->OnClick = [&] { ++clicks; };
    b->OnFocus = [&] { ++focus; };
    b->OnUnFocus = [&] { ++unfocus; };
    parent.show();
    // Before any hover the grey picture shows; the red pixel (sum 255) turns highlight, and the
    // picture is centred: (32 - 16) / 2 = 8 on the 32-wide button.
    EXPECT_EQ(b->ShownGlyph(), TIEButton::TShown::Gray);
    EXPECT_EQ(b->ComputedGray().pixel(8, 8) & 0xFFFFFF, TIEButton::BtnHighlight().rgb() & 0xFFFFFF);
    EXPECT_EQ(b->GlyphPos(), QPoint(8, 8));

    enter(*b);
    EXPECT_EQ(b->ShownGlyph(), TIEButton::TShown::Colour);
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(b->Pressed());
    // Pressing moves the picture by the border width of 1, from (8,8) to (9,9).
    EXPECT_EQ(b->GlyphPos(), QPoint(9, 9));  // moved by the border width while pressed
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(b->Hot());

    // Press, move out and release: no click, the grey picture again.
    QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5));
    leave(*b);
    EXPECT_TRUE(b->Hot()) << "stays hot while pressed";
    // (50,5) lies outside the 32-wide button, so releasing there gives no click and clears hot.
    QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(50, 5));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(b->Hot());
    EXPECT_EQ(b->ShownGlyph(), TIEButton::TShown::Gray);
    // The first enter and the release outside each fired one focus and one unfocus call.
    EXPECT_EQ(focus, 1);
    EXPECT_EQ(unfocus, 1);

    // A right press never clicks; a disabled button shows the embossed picture and ignores presses.
    QTest::mouseClick(b, Qt::RightButton, {}, QPoint(5, 5));
    b->setEnabled(false);
    EXPECT_EQ(b->ShownGlyph(), TIEButton::TShown::Embossed);
    {
        // The embossed picture: the picture's pixel in the shadow colour with the highlight one
        // pixel right and down; its background leaves the button's colour.
        b->SetColor(QColor(10, 20, 30));
        const QImage shot = b->grab().toImage();
        // The picture is drawn at (8,8), so its red pixel at (8,8) lands at (16,16) in shadow,
        // with the highlight at (17,17). (12,12) is a background pixel of the picture and shows
        // the button's colour.
        EXPECT_EQ(shot.pixel(16, 16) & 0xFFFFFF, TIEButton::BtnShadow().rgb() & 0xFFFFFF);
        EXPECT_EQ(shot.pixel(17, 17) & 0xFFFFFF, TIEButton::BtnHighlight().rgb() & 0xFFFFFF);
        EXPECT_EQ(shot.pixel(12, 12) & 0xFFFFFF, qRgb(10, 20, 30) & 0xFFFFFF);
    }
    // A disabled button ignores the click, so the count stays 1.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 1);
    b->setEnabled(true);
    // This style shows the colour picture without any hover.
    b->SetStyle(bsUnfocusedColoured);
    EXPECT_EQ(b->ShownGlyph(), TIEButton::TShown::Colour);
    // Every state paints without trouble.
    EXPECT_FALSE(b->grab().isNull());
}

TEST(IEButton, PicturePlacedOppositeTheCaption)
{
    TIEButton b;
    b.resize(60, 40);
    b.SetGlyph(glyph());
    // For a 60 x 40 button and a 16 x 16 picture, the centre is (60-16)/2 = 22 and (40-16)/2 = 12.
    // A caption on the left pushes the picture to 60-16-5 = 39, and a top caption pushes it to
    // 40-16-5 = 19, with 5 being the margin.
    struct Case {
        TCaptionPosition pos;
        QPoint at;
    } cases[] = {
        {TCaptionPosition::cpCaptionCenter, {22, 12}}, {TCaptionPosition::cpCaptionLeft, {39, 12}},
        {TCaptionPosition::cpCaptionRight, {5, 12}},   {TCaptionPosition::cpCaptionTop, {22, 19}},
        {TCaptionPosition::cpCaptionBottom, {22, 5}},  {TCaptionPosition::cpCaptionNone, {5, 5}},
    };
    b.SetCaption("go");
    for (const Case& c : cases) {
        b.SetCaptionPosition(c.pos);
        EXPECT_EQ(b.GlyphPos(), c.at) << int(c.pos);
        EXPECT_FALSE(b.grab().isNull());
    }
}

TEST(IEButton, ButtonOnlyShrinksToThePictureAndRestores)
{
    TIEButton b;
    b.resize(50, 40);
    b.SetBorderWidth(3);
    b.SetCaptionPosition(TCaptionPosition::cpCaptionTop);
    b.SetGlyph(glyph());
    // Button-only mode forces border width 1, margin 3 and no caption, and sizes the button to 16
    // + 2*3 = 22; turning it off restores the earlier width, margin, caption position and size.
    b.SetButtonOnly(true);
    EXPECT_EQ(b.BorderWidth(), 1);
    EXPECT_EQ(b.Margin(), 3);
    EXPECT_EQ(b.CaptionPosition(), TCaptionPosition::cpCaptionNone);
    EXPECT_EQ(b.size(), QSize(22, 22));
    b.SetButtonOnly(false);
    EXPECT_EQ(b.BorderWidth(), 3);
    EXPECT_EQ(b.Margin(), 5);
    EXPECT_EQ(b.CaptionPosition(), TCaptionPosition::cpCaptionTop);
    EXPECT_EQ(b.size(), QSize(50, 40));
}
