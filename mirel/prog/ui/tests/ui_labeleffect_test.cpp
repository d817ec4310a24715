#include <gtest/gtest.h>

#include "mirel/prog/ui/qt/LblEffct.h"
#include "testsupport/screenshot.h"

using namespace mirel;

namespace {
// Bounding box of the pixels of exactly one colour.
QRect boxOf(const QImage& img, QColor c)
{
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (p.alpha() == 255 && p.rgb() == c.rgb())
                box |= QRect(x, y, 1, 1);
        }
    return box;
}
TLabelEffect* bigLabel(QWidget* parent, const QString& caption)
{
    auto* l = new TLabelEffect(parent);
    QFont f("DejaVu Sans");
    f.setPixelSize(40);
    l->setFont(f);
    l->resize(120, 70);
    l->SetCaption(caption);
    return l;
}
} // namespace

TEST(LabelEffect, DefaultsAndPresetRules)
{
    TLabelEffect l;
    EXPECT_EQ(l.size(), QSize(142, 33));
    EXPECT_EQ(l.EffectStyle(), esRaised);
    EXPECT_EQ(l.ColourScheme(), csWindows);
    EXPECT_EQ(l.FontColour(), QColor(128, 128, 128));
    EXPECT_EQ(l.font().pointSize(), 20);

    l.SetDepthShadow(3);
    EXPECT_EQ(l.EffectStyle(), esCustom);
    l.SetColourShadow(Qt::red);
    EXPECT_EQ(l.ColourScheme(), csCustom);

    l.SetColourScheme(csWindows);
    l.SetEffectStyle(esFlying);
    // esFlying with csWindows: both layers black, shadow 5 and highlight 1 step down-right.
    EXPECT_EQ(l.ColourHighlight(), QColor(0, 0, 0));
    EXPECT_EQ(l.ColourShadow(), QColor(0, 0, 0));
    EXPECT_EQ(l.DepthShadow(), 5);
    EXPECT_EQ(l.DirectionHighlight(), edDownRight);
    EXPECT_EQ(l.EffectStyle(), esFlying);
    EXPECT_EQ(l.ColourScheme(), csWindows);

    l.SetColourScheme(csGold);
    EXPECT_EQ(l.FontColour(), QColor(128, 128, 0));
    EXPECT_EQ(l.ColourHighlight(), QColor(255, 255, 0));

    l.SetAlignment(Qt::AlignHCenter);
    l.SetAngle(90);
    EXPECT_EQ(l.Alignment(), Qt::AlignLeft);
    l.SetAsButton(true);
    EXPECT_EQ(l.EffectStyle(), esRaised);
    l.SetEffectStyle(esShadow);
    EXPECT_FALSE(l.AsButton());
}

TEST(LabelEffect, LayersAreCopiesAtTheirOffsetsInTheirColours)
{
    QWidget w;
    TLabelEffect* l = bigLabel(&w, "H");
    l->SetEffectStyle(esShadow); // shadow 2 steps down-right in black, face grey
    const QImage img = l->Render();
    const QRect face = boxOf(img, QColor(128, 128, 128));
    const QRect shadow = boxOf(img, QColor(0, 0, 0));
    ASSERT_FALSE(face.isEmpty());
    ASSERT_FALSE(shadow.isEmpty());
    EXPECT_EQ(shadow.bottomRight() - face.bottomRight(), QPoint(2, 2));

    // No layers: only the face.
    l->SetEffectStyle(esNone);
    EXPECT_TRUE(boxOf(l->Render(), QColor(0, 0, 0)).isEmpty());

    // A graduated shadow of depth 1 is drawn as a plain one.
    l->SetEffectStyle(esCustom);
    l->SetDirectionShadow(edDownRight);
    l->SetDepthShadow(1);
    l->SetStyleShadow(eoGraduated);
    const QImage g = l->Render();
    l->SetStyleShadow(eoNormal);
    EXPECT_EQ(g, l->Render());
    EXPECT_TRUE(testsupport::saveScreenshot(l, testsupport::screenshotDir() + "/mirel_ui_labeleffect.png"));
}

TEST(LabelEffect, ExtrudedAndGraduatedStacksAndRealShadow)
{
    QWidget w;
    TLabelEffect* l = bigLabel(&w, "I");
    l->SetColourScheme(csText); // highlight white, shadow grey, face black
    l->SetEffectStyle(esCustom);
    l->SetDepthHighlight(0);
    l->SetDirectionShadow(edRight);
    l->SetDepthShadow(3);
    l->SetStyleShadow(eoGraduated);
    // Deepest copy in the shadow colour; the nearer ones step towards the face colour.
    const QImage img = l->Render();
    const QRect face = boxOf(img, QColor(0, 0, 0));
    const QRect deep = boxOf(img, QColor(128, 128, 128));
    const QRect mid = boxOf(img, QColor(64, 64, 64));
    ASSERT_FALSE(deep.isEmpty());
    ASSERT_FALSE(mid.isEmpty());
    // The nearest copy (1 step) takes the face colour itself, so black reaches one step out.
    EXPECT_EQ(deep.right() - face.right(), 2);
    EXPECT_EQ(mid.right() - face.right(), 1);

    // A real shadow halves what lies beneath.
    l->Transparent = false;
    l->LabelColor = QColor(200, 100, 50);
    l->SetStyleShadow(eoReal);
    const QImage real = l->Render();
    EXPECT_FALSE(boxOf(real, QColor(100, 50, 25)).isEmpty());
}

TEST(LabelEffect, RotatedCaptionReadsUpwards)
{
    QWidget w;
    auto* l = new TLabelEffect(&w);
    QFont f("DejaVu Sans");
    f.setPixelSize(30);
    l->setFont(f);
    l->resize(200, 200);
    l->SetCaption("Mirel");
    l->SetEffectStyle(esNone);
    const QRect flat = boxOf(l->Render(), QColor(128, 128, 128));
    l->SetAngle(90);
    const QRect up = boxOf(l->Render(), QColor(128, 128, 128));
    ASSERT_FALSE(up.isEmpty());
    EXPECT_GT(flat.width(), flat.height());
    EXPECT_GT(up.height(), up.width()); // the text now runs vertically
    l->SetAngle(45);
    l->SetKeepLettersVertical(true);
    EXPECT_FALSE(boxOf(l->Render(), QColor(128, 128, 128)).isEmpty());
}
