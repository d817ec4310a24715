// The surface widget, its containers, the tree-view state and ticks on the main thread.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>
#include <thread>

#include "orvik/mesh/qt/CtrlsExQt.h"
#include "testsupport/screenshot.h"
#include "orvik/mesh/qt/WinGSurf.h"

using namespace orvik;

namespace {

void sendMouse(QWidget& w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(p), w.mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

} // namespace

// The control is 203 x 100 and the picture asks for 130 x 40. With the default fitting, the width
// comes back as 128 and the height is kept. Growing takes the control's size, with its width
// brought down from 203 to 200.
TEST(WinGSurface, PictureSizeFollowsTheFittingMode)
{
    TWinGSurface s;
    s.resize(203, 100);
    s.SetBitmapWidth(130);
    s.SetBitmapHeight(40);
    s.UpdateBitmapSize();
    EXPECT_EQ(s.Bitmap().Width(), 128);
    EXPECT_EQ(s.Bitmap().Height(), 40);
    s.SetBitmapFitting(bfGrow);
    s.UpdateBitmapSize();
    EXPECT_EQ(s.Bitmap().Width(), 200);
    EXPECT_EQ(s.Bitmap().Height(), 100);
}

// A 2^30 x 2^30 picture cannot be held, so the surface is expected to keep a zero-width bitmap and
// paint the whole control black. grab() forces the paint that this depends on.
TEST(WinGSurface, APictureTooLargeToHoldPaintsBlack)
{
    TWinGSurface s;
    s.resize(20, 20);
    s.SetBitmapWidth(1 << 30);
    s.SetBitmapHeight(1 << 30);
    const QImage img = s.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(10, 10)), QColor(0, 0, 0));
    EXPECT_EQ(s.Bitmap().Width(), 0);
}

// SetBounds places the control at (5, 6). Once AutoSize is on, the size becomes the picture at the
// zoom percentage: 64 x 32 at 200% gives 128 x 64, and the position is kept. A later zoom change
// resizes at once: 64 x 32 at 50% gives 32 x 16.
TEST(WinGSurface, AutoSizeTakesTheZoomedPictureSize)
{
    QWidget parent;
    TWinGSurface* s = new TWinGSurface(&parent);
    s->SetBounds(5, 6, 10, 10);
    s->SetBitmapWidth(64);
    s->SetBitmapHeight(32);
    s->SetAutoSizeZoomPctg(200);
    EXPECT_EQ(s->size(), QSize(10, 10)); // AutoSize still off
    s->SetAutoSize(true);
    EXPECT_EQ(s->geometry(), QRect(5, 6, 128, 64));
    s->SetAutoSizeZoomPctg(50);
    EXPECT_EQ(s->size(), QSize(32, 16));
}

// A 4 x 2 picture is stretched over a 40 x 20 control, so each picture pixel covers 10 x 10 client
// pixels. Client (2, 2) falls in picture (0, 0), (38, 18) falls in picture (3, 1), and (20, 5)
// falls in picture (2, 0). The handler leaves that last pixel at index 0, and the table maps index
// 0 to 0.
TEST(WinGSurface, PaintsThePictureScaledAndTimesIt)
{
    TWinGSurface s;
    s.resize(40, 20);
    s.SetBitmapWidth(4);
    s.SetBitmapHeight(2);
    // Every one of the 256 palette entries is zero except indices 1 and 2.
    std::array<std::uint32_t, 256> colours{};
    colours[1] = RGBQuadColor(255, 0, 0);
    colours[2] = RGBQuadColor(0, 0, 255);
    s.Bitmap().SetColorTable(colours);
    int paints = 0, adornments = 0;
    s.OnPaintSurface = [&](QObject*, TWinGBitmap& b) {
        ++paints;
        b.Rows(0)[0] = 1; // the top-left picture pixel
        b.Rows(1)[3] = 2; // the bottom-right one
    };
    s.OnPaintAdornments = [&](QObject*, TWinGBitmap&) { ++adornments; };
    // One grab runs one paint, so each handler is expected to run exactly once.
    const QImage img = s.grab().toImage();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(adornments, 1);
    EXPECT_EQ(QColor(img.pixel(2, 2)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(img.pixel(38, 18)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(img.pixel(20, 5)), QColor(0, 0, 0)); // background colour 0 is black
    EXPECT_GE(s.PaintTime(), 0.0);
    EXPECT_TRUE(testsupport::saveScreenshot(&s, testsupport::screenshotDir() + "/orvik_wingsurface.png"));
}

// The expected union is of the last two rectangles added. After SetBounds the last one is the
// whole control, so the first union is still 0,0,50,50. The second union is (10,10,20,20) with
// (30,30,35,35), which gives 10,10,35,35.
TEST(WinGSurface, DirtyRectanglesJoinTheLastTwo)
{
    TWinGSurface s;
    s.SetBounds(0, 0, 50, 50);
    s.AddDirtyRect(Rect(10, 10, 20, 20));
    // The first joins the whole control (the last rectangle after sizing).
    EXPECT_EQ(s.DirtyRect(), Rect(0, 0, 50, 50));
    s.AddDirtyRect(Rect(30, 30, 35, 35));
    EXPECT_EQ(s.DirtyRect(), Rect(10, 10, 35, 35));
    EXPECT_FALSE(s.DirtyPending);
}

// The control is twice the picture's size in each direction, so client points halve and truncate
// into picture coordinates. For example, (21, 11) becomes (10, 5) and (41, 31) becomes (20, 15).
// The release point (199, 99) is not converted; the release is reported at the last moving point,
// 20,15.
TEST(WinGSurface, MouseHitsInPictureCoordinates)
{
    TWinGSurface s;
    s.resize(200, 100);
    s.SetBitmapWidth(100);
    s.SetBitmapHeight(50);
    s.UpdateBitmapSize();
    std::vector<std::string> log;
    bool capture = false;
    s.OnHitSurface = [&](QObject*, TShiftState sh, int x, int y, bool& c) {
        log.push_back("hit " + std::to_string(x) + "," + std::to_string(y) + ((sh & ssLeft) ? " L" : ""));
        c = capture;
    };
    s.OnHitMove = [&](QObject*, TShiftState, int x1, int y1, int x2, int y2, bool&) {
        log.push_back("move " + std::to_string(x1) + "," + std::to_string(y1) + ">" + std::to_string(x2) + "," +
                      std::to_string(y2));
    };
    s.OnHitRelease = [&](QObject*, TShiftState, int x, int y) {
        log.push_back("release " + std::to_string(x) + "," + std::to_string(y));
    };
    // This press is not captured, so the move and release that follow are expected to produce
    // nothing.
    sendMouse(s, QEvent::MouseButtonPress, {21, 11}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(s, QEvent::MouseMove, {41, 31}, Qt::NoButton, Qt::LeftButton);
    sendMouse(s, QEvent::MouseButtonRelease, {41, 31}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(log, (std::vector<std::string>{"hit 10,5 L"}));

    log.clear();
    capture = true;
    sendMouse(s, QEvent::MouseButtonPress, {21, 11}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(s, QEvent::MouseMove, {41, 31}, Qt::NoButton, Qt::LeftButton);
    sendMouse(s, QEvent::MouseButtonRelease, {199, 99}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(log, (std::vector<std::string>{"hit 10,5 L", "move 10,5>20,15", "release 20,15"}));
}

// With widgetResizable off, the 30 x 30 white child keeps its size at the top-left of the box.
// Pixel (10, 10) therefore lands on the child, and (80, 80) lands on the green fill.
TEST(WinGScrollBox, FillsOnlyWhatItsChildrenLeaveUncovered)
{
    TWinGScrollBox box;
    box.Color = RGB(0, 128, 0);
    box.resize(120, 120);
    auto* child = new QLabel;
    child->setAutoFillBackground(true);
    QPalette pal = child->palette();
    pal.setColor(QPalette::Window, Qt::white);
    child->setPalette(pal);
    child->setFixedSize(30, 30);
    box.setWidget(child);
    box.setWidgetResizable(false);
    box.show();
    const QImage img = box.grab().toImage();
    EXPECT_EQ(QColor(img.pixel(10, 10)), QColor(Qt::white));
    EXPECT_EQ(QColor(img.pixel(80, 80)), QColor(0, 128, 0));
    TWinGBackPanel panel;
    EXPECT_TRUE(panel.testAttribute(Qt::WA_OpaquePaintEvent));
}

namespace {
// When parent is null the item is created at the top level of tree; otherwise it is created under
// parent and tree is ignored. SetNodeData attaches the integer key that find() and TTreeViewState
// match on.
QTreeWidgetItem* node(QTreeWidgetItem* parent, QTreeWidget* tree, const char* text, int data)
{
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, text);
    SetNodeData(item, data);
    return item;
}

// root 1 { a 10 { a1 11 }, b 20 { b1 21 { b11 22 } } }, other 2 { c 30 }
void build(QTreeWidget& t)
{
    // Clearing deletes every item, so each build leaves only new item pointers. A state restored
    // after a rebuild therefore has to work from data values.
    t.clear();
    auto* root = node(nullptr, &t, "root", 1);
    auto* a = node(root, nullptr, "a", 10);
    node(a, nullptr, "a1", 11);
    auto* b = node(root, nullptr, "b", 20);
    auto* b1 = node(b, nullptr, "b1", 21);
    node(b1, nullptr, "b11", 22);
    auto* other = node(nullptr, &t, "other", 2);
    node(other, nullptr, "c", 30);
}

// The iterator visits every item depth-first, whether or not its parent is expanded. The first
// item with a matching data value is returned, or nullptr if none matches.
QTreeWidgetItem* find(QTreeWidget& t, int data)
{
    QTreeWidgetItemIterator it(&t);
    for (; *it; ++it)
        if (NodeData(*it) == data)
            return *it;
    return nullptr;
}
} // namespace

TEST(TreeViewState, SurvivesARebuildByDataValues)
{
    QTreeWidget t;
    t.resize(200, 300);
    build(t);
    find(t, 1)->setExpanded(true);
    find(t, 20)->setExpanded(true);
    find(t, 21)->setExpanded(true);
    find(t, 30)->setExpanded(false);
    t.setCurrentItem(find(t, 22));
    TTreeViewState state;
    state.Save(t);
    EXPECT_EQ(state.SelectedData, 22);
    EXPECT_EQ(state.TopData, 1);
    // The three expanded nodes carry data 1, 20 and 21. Node 30 was explicitly collapsed, so it is
    // not counted.
    EXPECT_EQ(state.Expanded().size(), 3u);

    build(t);
    EXPECT_FALSE(find(t, 20)->isExpanded());
    // Restore matches saved data values against the rebuilt items. It also points SelectedNode and
    // TopNode at the new items, as the checks below show.
    state.Restore(t);
    EXPECT_TRUE(find(t, 1)->isExpanded());
    EXPECT_TRUE(find(t, 20)->isExpanded());
    EXPECT_TRUE(find(t, 21)->isExpanded());
    EXPECT_FALSE(find(t, 10)->isExpanded());
    EXPECT_FALSE(find(t, 2)->isExpanded());
    EXPECT_EQ(t.currentItem(), find(t, 22));
    EXPECT_EQ(state.SelectedNode, find(t, 22));
    EXPECT_EQ(state.TopNode, find(t, 1));

    // A data value that now belongs to another node expands that node.
    t.clear();
    // Data 20 now sits on a different item, at the top level; it has a child so that its expansion
    // can be seen.
    auto* moved = node(nullptr, &t, "renamed", 20);
    node(moved, nullptr, "child", 99);
    state.Restore(t);
    EXPECT_TRUE(moved->isExpanded());
}

// Each tick is posted through MainThreadPost(), and the test expects it to run on the thread that
// created the timer. qWaitFor processes events while it waits.
TEST(AnimationTimerQt, TicksRunOnTheMainThread)
{
    const auto mainId = std::this_thread::get_id();
    int ticks = 0;
    bool onMain = true;
    {
        TAnimationTimerThread thread(MainThreadPost());
        thread.TargetInterval = 10;
        thread.SetOnTick([&](TAnimationTimerThread* sender) {
            EXPECT_EQ(sender, &thread);
            onMain = onMain && std::this_thread::get_id() == mainId;
            ++ticks;
        });
        thread.SetEnabled(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, 5000));
        // Destroyed with a tick possibly waiting in the event queue.
    }
    const int after = ticks;
    // qWait processes any tick still queued at destruction. The count must not change, so such a
    // tick never reaches the handler.
    QTest::qWait(30);
    EXPECT_EQ(ticks, after);
    EXPECT_TRUE(onMain);
}
