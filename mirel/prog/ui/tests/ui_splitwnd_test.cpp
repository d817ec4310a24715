/*
 * Exercises TSplitterWnd, which lays out TPane children along one axis with bars of Thickness
 * pixels between them. The tests cover how new panes split the extent and how a size change moves
 * only the following bar. They also cover how resizing and orientation changes rescale the sizes,
 * and how dragging a bar stops at a neighbour's minimum. Several tests check that the pane sizes
 * still add up to the extent after a deletion, a rescale from zero and a refused pane.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QStyle>
#include <QTest>

#include "mirel/prog/ui/qt/SplitWnd.h"
#include "testsupport/screenshot.h"

using namespace mirel;

namespace {
// Pane sizes in index order, so a whole layout can be compared in one expectation.
std::vector<int> sizes(const TSplitterWnd& w)
{
    std::vector<int> s;
    for (int i = 0; i < w.PaneCount(); ++i)
        s.push_back(w.Panes(i)->PaneSize());
    return s;
}
// The same press, held-button move and release as a user drag, in window coordinates where the
// bars lie.
void drag(TSplitterWnd& w, QPoint from, QPoint to)
{
    QTest::mousePress(&w, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, w.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &move);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, to);
}
} // namespace

TEST(SplitterWnd, NewPanesShareTheWidthAndDistributeEvenly)
{
    TSplitterWnd w;
    EXPECT_EQ(w.size(), QSize(400, 200));
    EXPECT_EQ(w.Orientation(), swVertical);
    EXPECT_EQ(w.Thickness(), 3);
    w.show();
    TPane* a = w.NewPane("PaneA");
    EXPECT_EQ(a->objectName(), "PaneA");
    EXPECT_EQ(sizes(w), (std::vector<int>{400}));
    TPane* b = w.NewPane();
    // The second pane takes 75 from the first, which keeps 325.
    EXPECT_EQ(sizes(w), (std::vector<int>{325, 75}));
    EXPECT_EQ(b->PaneIndex(), 1);
    // Geometry: pane 0 to the split less half the bar, the last from after the bar.
    EXPECT_EQ(a->geometry(), QRect(0, 0, 324, 200));
    EXPECT_EQ(b->geometry(), QRect(327, 0, 73, 200));
    w.DistributeEvenly();
    EXPECT_EQ(sizes(w), (std::vector<int>{200, 200}));
    testsupport::saveScreenshot(&w, testsupport::screenshotDir() + "/mirel_ui_splitterwnd.png");
}

TEST(SplitterWnd, OnePaneCoversEverythingAndTheLastPaneSizeIsIgnored)
{
    TSplitterWnd w;
    w.show();
    TPane* a = w.NewPane();
    // With a single pane, the full width of 400 overrides the requested 50.
    a->SetPaneSize(50);
    EXPECT_EQ(a->PaneSize(), 400);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 400, 200));

    TPane* b = w.NewPane();
    TPane* c = w.NewPane();
    w.DistributeEvenly();
    const auto before = sizes(w);
    // The last pane's size follows from the others, so setting it changes nothing.
    c->SetPaneSize(10);
    EXPECT_EQ(sizes(w), before);
    // A middle pane moves only the bar to its successor.
    b->SetPaneSize(before[1] + 20);
    EXPECT_EQ(sizes(w), (std::vector<int>{before[0], before[1] + 20, before[2] - 20}));
}

TEST(SplitterWnd, OrientationChangeConvertsSizesAndThicknessHasAFloor)
{
    TSplitterWnd w;
    w.show();
    TPane* a = w.NewPane();
    w.NewPane();
    a->SetPaneSize(300);
    EXPECT_EQ(sizes(w), (std::vector<int>{300, 100}));
    w.SetOrientation(swHorizontal);
    // Sizes scale by the new extent over the old one, 200 / 400: 300 becomes 150 and 100 becomes
    // 50.
    EXPECT_EQ(sizes(w), (std::vector<int>{150, 50}));
    // A horizontal splitter stacks its panes, so each pane spans the full width of 400 and the
    // cursor has the vertical split shape.
    EXPECT_EQ(w.cursor().shape(), Qt::SplitVCursor);
    EXPECT_EQ(a->geometry().width(), 400);
    w.SetThickness(0);
    // A thickness of 0 is raised to the floor of 1.
    EXPECT_EQ(w.Thickness(), 1);
}

TEST(SplitterWnd, ResizingKeepsProportionsOrGivesTheChangeToTheLastPane)
{
    TSplitterWnd w;
    w.show();
    TPane* a = w.NewPane();
    w.NewPane();
    a->SetPaneSize(300);
    w.resize(800, 200);
    // Resizing is proportional by default: 300 of 400 becomes 600 of 800.
    EXPECT_EQ(sizes(w), (std::vector<int>{600, 200}));
    w.ProportionalResize = false;
    w.resize(900, 200);
    // Without proportional resizing, the whole extra 100 goes to the last pane.
    EXPECT_EQ(sizes(w), (std::vector<int>{600, 300}));
}

TEST(SplitterWnd, DraggingABarStopsAtTheNeighboursMinimum)
{
    TSplitterWnd w;
    w.show();
    TPane* a = w.NewPane();
    TPane* b = w.NewPane();
    w.DistributeEvenly(); // bar at 200
    drag(w, QPoint(200, 100), QPoint(260, 100));
    // Both panes stay above their minimum, so the bar follows the mouse exactly to 260; once
    // released, no bar is being dragged.
    EXPECT_EQ(sizes(w), (std::vector<int>{260, 140}));
    EXPECT_EQ(w.DragBarIndex(), -1);

    // Far right: the right pane keeps twice the scroll-bar width, plus the bar itself
    // (the size setter leaves the successor its minimum beyond the bar's thickness).
    const int minDefault = 2 * b->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    drag(w, QPoint(260, 100), QPoint(399, 100));
    EXPECT_EQ(b->PaneSize(), minDefault + w.Thickness());
    a->SetMinPaneSize(100);
    // Pressing at a's size lands on its bar, and the drag toward 5 stops at a's new minimum of
    // 100.
    drag(w, QPoint(a->PaneSize(), 100), QPoint(5, 100));
    EXPECT_EQ(a->PaneSize(), 100);
    // A press away from any bar starts no drag.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(50, 100));
    EXPECT_EQ(w.DragBarIndex(), -1);
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(50, 100));
}

TEST(SplitterWnd, DragFeedbackHandlersMaySuppressOrMoveIt)
{
    TSplitterWnd w;
    w.show();
    w.NewPane();
    w.NewPane();
    w.DistributeEvenly();
    int draws = 0;
    w.OnDrawDragRect = [&](TSplitterWnd*, QRect&, bool& own) {
        ++draws;
        // Clearing own tells the window not to keep its own feedback, so FeedbackRect stays null;
        // the handler runs once, on the press.
        own = false;
    };
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(w.FeedbackRect().isNull());
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(200, 100));

    // A handler may move the rectangle; the window keeps the moved one as its feedback and clears
    // it on release.
    w.OnDrawDragRect = [&](TSplitterWnd*, QRect& r, bool&) { r.translate(0, 10); };
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_EQ(w.FeedbackRect(), w.BarRect(200).translated(0, 10));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(200, 100));
    EXPECT_TRUE(w.FeedbackRect().isNull());
}

TEST(SplitterWnd, PanesLeaveAndMoveAndZeroSizesDoNotDivideByZero)
{
    TSplitterWnd w;
    w.show();
    TPane* a = w.NewPane("A");
    TPane* b = w.NewPane("B");
    TPane* c = w.NewPane("C");
    // Moving c to index 0 shifts a to index 1.
    c->SetPaneIndex(0);
    EXPECT_EQ(w.Panes(0), c);
    EXPECT_EQ(a->PaneIndex(), 1);
    // Deleting a pane removes it from the window: a keeps index 1, and the two remaining sizes
    // still add up to 400.
    delete b;
    EXPECT_EQ(w.PaneCount(), 2);
    EXPECT_EQ(a->PaneIndex(), 1);
    EXPECT_EQ(a->PaneSize() + c->PaneSize(), 400);

    // Nested: a splitter window inside a pane.
    auto* inner = new TSplitterWnd;
    a->setWidget(inner);
    inner->SetOrientation(swHorizontal);
    inner->NewPane();
    inner->NewPane();
    // Processing events lets the inner window lay out inside its pane.
    QApplication::processEvents();
    EXPECT_EQ(inner->PaneCount(), 2);

    // Every pane at 0 then a rescale: shared evenly, still adding up to the extent.
    TSplitterWnd z;
    z.resize(300, 100);
    TPane* p = z.NewPane();
    TPane* q = z.NewPane();
    z.SetOrientation(swHorizontal);
    // A height of 0 leaves both panes at size 0, so the next resize must share 100 between them
    // without dividing by a zero total.
    z.resize(300, 0);
    z.resize(300, 100);
    EXPECT_EQ(p->PaneSize() + q->PaneSize(), 100);
}

TEST(SplitterWnd, AtMost255PanesAndARefusedPaneIsNotLeftBehind)
{
    TSplitterWnd w;
    // A width of 4000 leaves room for 255 panes.
    w.resize(4000, 100);
    for (int i = 0; i < 255; ++i)
        w.NewPane();
    const int children = static_cast<int>(w.findChildren<TPane*>().size());
    // A 256th pane throws std::length_error and leaves no extra TPane child behind, as the counts
    // before and after show.
    EXPECT_THROW(w.NewPane(), std::length_error);
    EXPECT_EQ(w.PaneCount(), 255);
    EXPECT_EQ(static_cast<int>(w.findChildren<TPane*>().size()), children);
    int sum = 0;
    for (int i = 0; i < w.PaneCount(); ++i)
        sum += w.Panes(i)->PaneSize();
    EXPECT_EQ(sum, 4000);
}
