/*
 * Checks THorzSplit and TVertSplit by sending press, move and release events straight to a bar. It
 * looks at the drag line that follows the mouse, the offset passed to OnSplitChanged, and which
 * neighbour is resized. The offset is the release position in the bar's own coordinates: an
 * attached left control grows by it, a bottom control shrinks by it, and a client-aligned
 * neighbour is not resized.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "mirel/prog/ui/qt/Splitter.h"

using namespace mirel;

namespace {
// Moves are sent with sendEvent and the left button in the buttons mask, so the bar sees them as a
// drag; the release comes at the last point, so the path must not be empty.
void drag(QWidget* w, QPoint from, std::vector<QPoint> path)
{
    QTest::mousePress(w, Qt::LeftButton, {}, from);
    for (const QPoint& p : path) {
        QMouseEvent move(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    QTest::mouseRelease(w, Qt::LeftButton, {}, path.back());
}

// A parent 400 wide: left panel 100, the bar at 100, a client-aligned rest.
struct Layout {
    QWidget parent;
    QWidget* left = new QWidget(&parent);
    THorzSplit* bar = new THorzSplit(&parent);
    QWidget* right = new QWidget(&parent);
    Layout()
    {
        parent.resize(400, 300);
        left->setGeometry(0, 0, 100, 300);
        bar->setGeometry(100, 0, 5, 300);
        right->setGeometry(105, 0, 295, 300);
        parent.show();
    }
};
} // namespace

TEST(SplitBars, DragWidensTheLeftControlAndReportsTheOffset)
{
    Layout l;
    l.bar->SetLeftControl(l.left);
    int reported = -1;
    l.bar->OnSplitChanged = [&](QObject*, int n) { reported = n; };
    // Pressed 2 pixels into the bar: the offset is measured from the bar's own left edge.
    QTest::mousePress(l.bar, Qt::LeftButton, {}, QPoint(2, 50));
    EXPECT_NE(l.bar->DragLine(), nullptr);
    QMouseEvent move(QEvent::MouseMove, QPoint(30, 50), l.bar->mapToGlobal(QPoint(30, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(l.bar, &move);
    // The drag line sits in parent coordinates: the bar's left 100 plus the mouse x of 30.
    EXPECT_EQ(l.bar->DragLine()->geometry().left(), 130);
    QTest::mouseRelease(l.bar, Qt::LeftButton, {}, QPoint(30, 50));
    EXPECT_EQ(l.bar->DragLine(), nullptr); // nothing left on the screen
    // 30, not 30 - 2: the press position inside the bar is not subtracted from the release
    // position.
    EXPECT_EQ(reported, 30);
    EXPECT_EQ(l.left->width(), 130);
}

TEST(SplitBars, ReleaseOutsideTheParentAppliesTheLastOffsetInside)
{
    Layout l;
    l.bar->SetLeftControl(l.left);
    int reported = -1;
    l.bar->OnSplitChanged = [&](QObject*, int n) { reported = n; };
    // The second point, 900 in bar coordinates, lies far beyond the 400-wide parent, so the last
    // offset inside, 60, is applied, giving a width of 100 + 60.
    drag(l.bar, QPoint(1, 10), {QPoint(60, 10), QPoint(900, 10)});
    EXPECT_EQ(reported, 60);
    EXPECT_EQ(l.left->width(), 160);
}

TEST(SplitBars, ClientAlignedNeighbourIsLeftToTheLayoutAndABareBarOnlyReports)
{
    Layout l;
    SetClientAligned(l.right, true);
    l.bar->SetRightControl(l.right);
    int reported = -1;
    l.bar->OnSplitChanged = [&](QObject*, int n) { reported = n; };
    // No left control is attached, so the left panel keeps 100; the client-aligned right control
    // keeps 295 although -20 is reported.
    drag(l.bar, QPoint(1, 10), {QPoint(-20, 10)});
    EXPECT_EQ(reported, -20);
    EXPECT_EQ(l.right->width(), 295);
    EXPECT_EQ(l.left->width(), 100);

    // A vertical bar shrinks its bottom neighbour by the offset.
    QWidget p;
    p.resize(200, 300);
    auto* top = new QWidget(&p);
    top->setGeometry(0, 0, 200, 100);
    auto* bar = new TVertSplit(&p);
    bar->setGeometry(0, 100, 200, 5);
    auto* bottom = new QWidget(&p);
    bottom->setGeometry(0, 105, 200, 195);
    bar->SetBottomControl(bottom);
    p.show();
    drag(bar, QPoint(10, 1), {QPoint(10, 41)});
    EXPECT_EQ(bottom->height(), 195 - 41); // the offset is the release y inside the bar, not y - 1
    EXPECT_EQ(bar->cursor().shape(), Qt::SplitVCursor);
}
