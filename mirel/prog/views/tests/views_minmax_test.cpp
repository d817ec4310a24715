// The pivot limit popup: shown values, typing, swapped pairs, Enter and the missing form.
#include <QTest>

#include "mirel/prog/views/MinMaxSelect.h"
#include "testsupport/screenshot.h"
#include "mirel/prog/views/tests/views_support.h"

using mirel::TMinMaxSelectForm;

namespace {

TEST(MinMaxSelect, MissingFormIsReported)
{
    ASSERT_EQ(mirel::MinMaxSelectForm, nullptr);
    try {
        TMinMaxSelectForm::Popup(nullptr, 0, 1, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "MinMaxSelectForm not created");
    }
}

TEST(MinMaxSelect, ShowsTheLimitsAndHandsBackTheTypedPairInOrder)
{
    TMinMaxSelectForm form;
    QWidget anchor;
    anchor.resize(60, 20);
    anchor.move(200, 100);
    anchor.show();
    QCoreApplication::processEvents();
    int calls = 0;
    float gotMin = 0, gotMax = 0;
    auto callback = [&](QObject* sender) {
        EXPECT_EQ(sender, &form);
        ++calls;
        gotMin = mirel::CurrentMinimum;
        gotMax = mirel::CurrentMaximum;
    };
    TMinMaxSelectForm::Popup(&anchor, -180, 180, callback);
    EXPECT_EQ(form.MinEdt->text(), "-180");
    EXPECT_EQ(form.MaxEdt->text(), "180");
    const QPoint a = anchor.mapToGlobal(QPoint(0, 0));
    // The test platform adds its window margins to a shown popup.
    EXPECT_NEAR(form.pos().x(), a.x() + 60 - form.width(), 2);
    EXPECT_NEAR(form.pos().y(), a.y() + 20, 2);

    // 50 and -50, then a click elsewhere: the pair comes back as -50, 50.
    form.MinEdt->setText("50");
    form.MaxEdt->setText("-50");
    form.hide();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(gotMin, -50);
    EXPECT_EQ(gotMax, 50);

    // Enter hands back the typed values; out-of-range values are clamped by the edit.
    TMinMaxSelectForm::Popup(&anchor, 0, 10, callback);
    form.MinEdt->setText("-5.5");
    form.MaxEdt->SetValue(5000);
    QTest::keyClick(form.MaxEdt, Qt::Key_Return);
    EXPECT_EQ(calls, 2);
    EXPECT_FLOAT_EQ(gotMin, -5.5f);
    EXPECT_FLOAT_EQ(gotMax, 1000);
    EXPECT_TRUE(testsupport::saveScreenshot(&form, testsupport::screenshotDir() + "/views_minmax.png"));
    form.OnHide = nullptr;
    form.hide();
}

} // namespace
