/*
 * Checks the numeric line edits: which keystrokes, pastes, cuts and deletes are let through, how
 * Value reads incomplete or out-of-range text, how the limits clamp, how format strings reshape
 * the text, and that Enter stays in the edit. Keystroke tests need Host's shown, active window so
 * key and focus events reach the edit; its second line edit is there to take the focus away.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "mirel/prog/ui/qt/RZNEdit.h"

using namespace mirel;

namespace {
// A visible window with the edit and a second control to move the focus to.
struct Host {
    QWidget w;
    QLineEdit other{&w};
    template <class E>
    E* add()
    {
        auto* e = new E(&w);
        // Moved below the other edit so the two do not overlap.
        e->move(0, 30);
        return e;
    }
    void show()
    {
        w.show();
        QApplication::setActiveWindow(&w);
        (void)QTest::qWaitForWindowActive(&w);
    }
};
} // namespace

TEST(NumericEdit, OutOfRangeValuesCanBeTypedAndAreClampedWhenLeaving)
{
    Host h;
    auto* e = h.add<TEditInteger>();
    e->SetMinValue(1);
    e->SetMaxValue(100);
    e->SetValidate(true);
    h.show();
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, "250");
    EXPECT_EQ(e->text(), "250");
    // Value clamps what it reads, while the text keeps 250 until focus leaves.
    EXPECT_EQ(e->Value(), 100);
    h.other.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(e->text(), "100");
}

TEST(NumericEdit, KeystrokesAreTriedOnTheResultingText)
{
    // A key is kept only when the text it would give is still a number or its start: a letter, a
    // sign after digits, a second sign or a second point is dropped, a cardinal takes no sign at
    // all, and e becomes E.
    struct Case {
        const char* kind;
        const char* typed;
        const char* expected;
    } cases[] = {
        {"int", "12a3", "123"},
        {"int", "-5", "-5"},
        {"int", "5-", "5"},
        {"int", "+-", "+"},
        {"card", "-+12", "12"},
        {"real", "1e5", "1E5"},
        {"real", "1.2.3", "1.23"},
        {"real", "-.5x", "-5"}, // "-." is no number, so the point is refused
    };
    for (const auto& c : cases) {
        // A fresh Host per case keeps each typed text apart.
        Host h;
        TEditNumeric* e = std::string(c.kind) == "int"    ? static_cast<TEditNumeric*>(h.add<TEditInteger>())
                          : std::string(c.kind) == "card" ? static_cast<TEditNumeric*>(h.add<TEditCardinal>())
                                                          : h.add<TEditReal>();
        h.show();
        e->setFocus();
        QTest::keyClicks(e, c.typed);
        EXPECT_EQ(e->text().toStdString(), c.expected) << c.kind << " " << c.typed;
    }
}

TEST(NumericEdit, RealReadsIncompleteExponentAsMinValueAndCompletesToItsNumber)
{
    Host h;
    auto* e = h.add<TEditReal>();
    e->MinValue = -7;
    h.show();
    e->setFocus();
    QTest::keyClicks(e, "1e");
    EXPECT_EQ(e->text(), "1E");
    EXPECT_EQ(e->Value(), -7);
    QTest::keyClicks(e, "5");
    EXPECT_EQ(e->Value(), 100000);
}

TEST(NumericEdit, ValueReadingRules)
{
    TEditInteger e;
    e.SetMinValue(3);
    e.SetMaxValue(9);
    e.setText("-");
    EXPECT_EQ(e.Value(), 3); // a lone sign reads as MinValue
    e.setText("");
    EXPECT_EQ(e.Value(), 0); // not validated: no clamp
    e.SetValidate(true);
    e.setText("");
    EXPECT_EQ(e.Value(), 3); // 0 clamped to the nearer limit
    e.SetMinValue(-5);
    // With MinValue -5 the empty text's 0 is in range and stays.
    EXPECT_EQ(e.Value(), 0);
    // Crossing limits: the lower one wins.
    e.SetMinValue(10);
    e.SetMaxValue(2);
    EXPECT_EQ(e.Clamp(50), 2);
    // 5 is under the minimum, so 10 comes back even though it is over the maximum.
    EXPECT_EQ(e.Clamp(5), 10);

    TEditCardinal c;
    c.SetMinValue(-5);
    c.SetMaxValue(-1);
    // A cardinal edit raises negative limits to 0.
    EXPECT_EQ(c.MinValue(), 0);
    EXPECT_EQ(c.MaxValue(), 0);
}

TEST(NumericEdit, FormatStringReformatsAtOnce)
{
    TEditReal e;
    e.setText("0.1");
    // Setting a format rewrites the current text at once, and later SetValue calls use it too.
    e.SetFormatString("0.00");
    EXPECT_EQ(e.text(), "0.10");
    e.SetValue(12.5L);
    EXPECT_EQ(e.text(), "12.50");
    e.SetFormatString("###.##;;0");
    // In "###.##;;0" the third section formats zero.
    e.SetValue(0);
    EXPECT_EQ(e.text(), "0");
    TEditInteger i;
    i.SetFormatString("#,##0");
    i.SetValue(12345);
    EXPECT_EQ(i.text(), "12,345");
}

TEST(NumericEdit, ClipboardKeysPasteOnlyNumbersAndCutOnlyWhatLeavesANumber)
{
    Host h;
    auto* e = h.add<TEditInteger>();
    QStringList messages;
    e->ShowNoTextMessage = [&](const QString& m) { messages << m; };
    h.show();
    e->setFocus();
    e->setText("150");
    e->setSelection(1, 1); // the 5
    QApplication::clipboard()->setText("12");
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    // The pasted 12 replaces the selected 5, giving 1120.
    EXPECT_EQ(e->text(), "1120");

    e->setSelection(0, 1);
    QApplication::clipboard()->setText("x");
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    // x over the first digit would give x120, which is no number, so the paste is refused.
    EXPECT_EQ(e->text(), "1120");

    QApplication::clipboard()->clear();
    QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    // The message goes to the ShowNoTextMessage hook rather than a dialog.
    EXPECT_EQ(messages, QStringList{"No text on the Clipboard"});

    e->setText("-5");
    e->setSelection(1, 1); // cutting the 5 leaves "-", still valid
    QTest::keyClick(e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(e->text(), "-");
    EXPECT_EQ(QApplication::clipboard()->text(), "5");

    e->setText("1-");  // not reachable by typing; a cut leaving "1-" is refused
    e->setText("5");
    e->setCursorPosition(0);
    QTest::keyClick(e, Qt::Key_Delete);
    // Deleting the only digit leaves an empty text, which is accepted.
    EXPECT_EQ(e->text(), "");
}

TEST(NumericEdit, DeleteAndBackspaceThatWouldLeaveNoNumberAreRefused)
{
    Host h;
    auto* e = h.add<TEditReal>();
    h.show();
    e->setFocus();
    e->setText("1E5");
    e->setCursorPosition(1); // before the E: deleting it gives "15"
    QTest::keyClick(e, Qt::Key_Delete);
    EXPECT_EQ(e->text(), "15");
    e->setText("-1E5");
    e->setCursorPosition(2); // backspace on the 1 would give "-E5"
    QTest::keyClick(e, Qt::Key_Backspace);
    EXPECT_EQ(e->text(), "-1E5");
}

TEST(NumericEdit, EnterStaysInTheEditAndDoesNotPressTheDefaultButton)
{
    QDialog dlg;
    auto* lay = new QVBoxLayout(&dlg);
    auto* e = new TEditInteger(&dlg);
    auto* ok = new QPushButton("OK", &dlg);
    ok->setDefault(true);
    lay->addWidget(e);
    lay->addWidget(ok);
    bool pressed = false;
    QObject::connect(ok, &QPushButton::clicked, [&] { pressed = true; });
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    (void)QTest::qWaitForWindowActive(&dlg);
    e->setFocus();
    // Return is consumed by the edit, so the default button is not clicked and the dialog stays
    // open.
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_FALSE(pressed);
    EXPECT_TRUE(dlg.isVisible());
}
