#include "level-editor-mdi/gui/splitter.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace vantor1;

namespace {

// A 300 x 400 parent: a 30-pixel panel on top, the first control (200 high), the splitter
// and the second control filling the rest; the same for the vertical splitter across.
struct Form {
    QWidget parent;
    QWidget* header;
    QWidget* first;
    QWidget* second;
    TJPSplitter* splitter;
    int begins = 0, ends = 0;

    explicit Form(TOrientation o)
    {
        parent.resize(o == TOrientation::soHorizontal ? 300 : 400, o == TOrientation::soHorizontal ? 400 : 300);
        auto* layout = new TAlignLayout(&parent);
        const TAlign edge = o == TOrientation::soHorizontal ? TAlign::alTop : TAlign::alLeft;
        header = new QWidget(&parent);
        header->resize(30, 30);
        SetAlign(header, edge);
        first = new QWidget(&parent);
        first->resize(200, 200);
        SetAlign(first, edge);
        splitter = new TJPSplitter(&parent);
        splitter->SetOrientation(o);
        splitter->SetLeftTopControl(first);
        splitter->SetRightBottomControl(second = new QWidget(&parent));
        splitter->Loaded();
        SetAlign(second, TAlign::alClient);
        for (QWidget* w : {header, first, static_cast<QWidget*>(splitter), second})
            layout->addWidget(w);
        splitter->OnBeginSplit = [this] { ++begins; };
        splitter->OnEndSplit = [this] { ++ends; };
        parent.show();
        layout->activate();
    }

    int firstSize() const { return splitter->Orientation() == TOrientation::soHorizontal ? first->height() : first->width(); }

    // Drags the splitter by `delta` along its axis and releases.
    void drag(int delta, bool checkBar = false)
    {
        const QPoint start(2, 2);
        const QPoint end = splitter->Orientation() == TOrientation::soHorizontal ? start + QPoint(0, delta)
                                                                                 : start + QPoint(delta, 0);
        const int before = firstSize();
        QTest::mousePress(splitter, Qt::LeftButton, {}, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(end), QPointF(splitter->mapToGlobal(end)), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(splitter, &move);
        if (checkBar) {
            EXPECT_TRUE(splitter->Splitting());
            EXPECT_EQ(firstSize(), before) << "nothing is resized during the drag";
        }
        QTest::mouseRelease(splitter, Qt::LeftButton, {}, end);
    }
};

} // namespace

TEST(JPSplitter, DragIsClampedToMarginsAndResizesFirstControlOnRelease)
{
    for (TOrientation o : {TOrientation::soHorizontal, TOrientation::soVertical}) {
        SCOPED_TRACE(o == TOrientation::soHorizontal ? "horizontal" : "vertical");
        struct Case {
            int delta, expectedFirst;
        } cases[] = {
            {50, 250},     // free move
            {0, 250},      // release without moving keeps the size
            {-1000, 20},   // stops at the free area's start (30, the header) plus 20, minus the control's start (30)
            {1000, 346},   // 400 - 4 (splitter) - 20 (margin) - 30 (control's start)
        };
        Form f(o);
        for (const Case& c : cases) {
            f.drag(c.delta, true);
            EXPECT_EQ(f.firstSize(), c.expectedFirst) << "delta " << c.delta;
            EXPECT_FALSE(f.splitter->Splitting());
            // The alignment then puts the splitter right behind the first control.
            const int splitterPos = o == TOrientation::soHorizontal ? f.splitter->y() : f.splitter->x();
            EXPECT_EQ(splitterPos, 30 + c.expectedFirst);
        }
        EXPECT_EQ(f.begins, 4);
        EXPECT_EQ(f.ends, 4);
    }
}

TEST(JPSplitter, FreeAreaExcludesAlignedSiblingsOnly)
{
    Form f(TOrientation::soHorizontal);
    f.drag(0);
    EXPECT_EQ(f.splitter->FreeArea().top(), 30);
    // Without the header aligned the area starts at the parent's top.
    SetAlign(f.header, TAlign::alNone);
    f.header->hide();
    f.parent.layout()->activate();
    f.drag(-1000);
    EXPECT_EQ(f.splitter->FreeArea().top(), 0);
    EXPECT_EQ(f.first->y() + f.first->height(), 20);
}

TEST(JPSplitter, ControlSettersRefuseSelfAndDuplicatesAndForgetFreedControls)
{
    Form f(TOrientation::soVertical);
    f.splitter->SetRightBottomControl(f.splitter);
    f.splitter->SetRightBottomControl(f.first);
    EXPECT_EQ(f.splitter->RightBottomControl(), f.second);
    EXPECT_EQ(f.splitter->LeftTopControl(), f.first);
    delete f.second;
    EXPECT_EQ(f.splitter->RightBottomControl(), nullptr);
    EXPECT_EQ(AlignOf(f.first), TAlign::alNone);
    EXPECT_EQ(AlignOf(f.splitter), TAlign::alNone);
    EXPECT_EQ(f.splitter->cursor().shape(), Qt::SplitHCursor);
    f.splitter->SetOrientation(TOrientation::soHorizontal);
    EXPECT_EQ(f.splitter->cursor().shape(), Qt::SplitVCursor);
}

// A splitter dragged far, then a smaller parent: the first control gives way, so the splitter
// and the second control stay within reach; as the parent grows again it takes its size back.
TEST(JPSplitter, AControlDraggedLargeGivesWayWhenTheParentShrinks)
{
    for (TOrientation o : {TOrientation::soHorizontal, TOrientation::soVertical}) {
        SCOPED_TRACE(o == TOrientation::soHorizontal ? "horizontal" : "vertical");
        Form f(o);
        const bool horizontal = o == TOrientation::soHorizontal;
        f.drag(1000);
        ASSERT_EQ(f.firstSize(), 346);
        // 200 along the axis: the header keeps 30, the splitter 4 and the second control 20.
        if (horizontal)
            f.parent.resize(300, 200);
        else
            f.parent.resize(200, 300);
        f.parent.layout()->activate();
        EXPECT_EQ(f.firstSize(), 146);
        const QRect inside = f.parent.rect();
        EXPECT_TRUE(inside.contains(f.splitter->geometry())) << "the splitter can still be reached";
        const int secondSize = horizontal ? f.second->height() : f.second->width();
        EXPECT_EQ(secondSize, TAlignLayout::kClientRoom);
        EXPECT_EQ(horizontal ? f.header->height() : f.header->width(), 30);
        f.drag(-50);
        EXPECT_EQ(f.firstSize(), 96);
        if (horizontal)
            f.parent.resize(300, 400);
        else
            f.parent.resize(400, 300);
        f.parent.layout()->activate();
        EXPECT_EQ(f.firstSize(), 96) << "the size the last drag chose";
        f.drag(1000);
        if (horizontal)
            f.parent.resize(300, 200);
        else
            f.parent.resize(200, 300);
        f.parent.layout()->activate();
        if (horizontal)
            f.parent.resize(300, 400);
        else
            f.parent.resize(400, 300);
        f.parent.layout()->activate();
        EXPECT_EQ(f.firstSize(), 346);
    }
}
