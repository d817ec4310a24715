#include "level-editor-mdi/gui/mdi.h"
#include "level-editor-mdi/gui/prefs.h"

#include "platform/core/prompts.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/qt/paintpanel.h"
#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"
#include "level-editor-mdi/v1core/map.h"
#include "level-editor/common/vcore/palette.h"

#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace vantor1;

namespace {

struct Host : TMdiHost {
    vantor::TFastGraphBuffer buffer;
    vantor::TQPalette palette{testsupport::fixture("palette/palette.lmp").string()};
    TColors colors = DefaultColors();
    plat::ScriptedPrompts prompts;
    int saves = 0, closings = 0;
    bool saveResult = true;

    Host()
    {
        // The palette's translation is built before the buffer is given the palette.
        palette.BuildTranslation();
        buffer.SetPalette(&palette);
    }
    vantor::TFastGraphBuffer& WireBuffer() override { return buffer; }
    std::uint32_t Color(int element) const override { return colors[element]; }
    bool GridOn() const override { return false; }
    int LabelMode() const override { return 1; }
    // No texture pictures are supplied, so these tests run without loading any textures.
    const TTexturePictures* Pictures() const override { return nullptr; }
    // Returning saveResult lets a test make the save fail, which the close query treats as a save
    // that did not happen.
    bool SaveChild(TfMdi*) override
    {
        ++saves;
        return saveResult;
    }
    void ChildClosing(TfMdi*) override { ++closings; }
    void ChildActivated(TfMdi*) override {}
    plat::UserPrompts& Prompts() override { return prompts; }
    QWidget* TreePanel() override { return nullptr; }
};

// Compares each coordinate within 1e-6, because camera positions are doubles set and read back
// through the camera.
void expectNear(const TVec3& a, const TVec3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
    EXPECT_NEAR(a.z, b.z, 1e-6);
}

} // namespace

// The walk-through, flat and texture pages share one 3-D viewpoint, while the isometric camera
// stays apart from it.
TEST(MapChildWindow, ThreeDPagesShareOneViewpoint)
{
    Host host;
    TfMdi child(host);
    child.resize(640, 480);
    child.show();
    EXPECT_EQ(child.cPage->currentIndex(), TfMdi::pg2D);
    ASSERT_EQ(child.cPage->count(), 5);
    EXPECT_EQ(child.cPage->tabText(4), "Texture Mapped");
    EXPECT_EQ(child.Flat().Mode(), 1);
    EXPECT_EQ(child.Tex().Mode(), 2);

    // The walk-through camera is moved on its own page, and switching to pgTex must carry it over
    // to both Tex and Flat.
    child.cPage->setCurrentIndex(TfMdi::pgWThru);
    child.WalkThru().Camera().SetPosition({100, 200, 50});
    child.WalkThru().Camera().SetYaw(90);
    child.cPage->setCurrentIndex(TfMdi::pgTex);
    for (TVPic* p : {&child.Tex(), &child.Flat()}) {
        expectNear(p->Camera().Position(), {100, 200, 50});
        EXPECT_EQ(p->Camera().Yaw(), 90);
    }
    // Leaving "Texture Mapped" for "2D" and coming back keeps the last 3-D viewpoint.
    child.Tex().Camera().SetPosition({-300, 0, 10});
    child.cPage->setCurrentIndex(TfMdi::pg2D);
    // This iso move must not reach the shared viewpoint: Flat and WalkThru are later expected at
    // the texture page's (-300, 0, 10), not at (1, 2, 3).
    child.Iso().Camera().SetPosition({1, 2, 3});
    child.cPage->setCurrentIndex(TfMdi::pgIso);
    child.cPage->setCurrentIndex(TfMdi::pgFlat);
    expectNear(child.Flat().Camera().Position(), {-300, 0, 10});
    expectNear(child.WalkThru().Camera().Position(), {-300, 0, 10});
}

// Each 2-D view centres on the two axes of its own plane: Side on y and z, Front on x and z, Top
// on x and y.
TEST(MapChildWindow, CenterOnMovesTheVisiblePagesCameras)
{
    Host host;
    TfMdi child(host);
    child.Map().NewMap("a", "b", "c");
    vantor::TQMovable* object = child.Map().Worldspawn();
    ASSERT_NE(object, nullptr);
    object->SetOrigin({64, 128, 32});
    object->CalcAbsoluteOrigin();
    const TVec3 o = object->GetAbsoluteOrigin();

    child.CenterOn(object);
    EXPECT_DOUBLE_EQ(child.Side().Camera().Position().y, o.y);
    EXPECT_DOUBLE_EQ(child.Side().Camera().Position().z, o.z);
    EXPECT_DOUBLE_EQ(child.Front().Camera().Position().x, o.x);
    EXPECT_DOUBLE_EQ(child.Front().Camera().Position().z, o.z);
    EXPECT_DOUBLE_EQ(child.Top().Camera().Position().x, o.x);
    EXPECT_DOUBLE_EQ(child.Top().Camera().Position().y, o.y);

    // On the iso page, CenterOn aims the iso camera's target point at the object and leaves the
    // walk-through and top cameras where they were.
    child.cPage->setCurrentIndex(TfMdi::pgIso);
    const TVec3 walkBefore = child.WalkThru().Camera().Position();
    const TVec3 topBefore = child.Top().Camera().Position();
    child.CenterOn(object);
    TVec3 target;
    child.Iso().Camera().TargetPoint(target);
    EXPECT_NEAR(target.x, o.x, 1e-6);
    EXPECT_NEAR(target.y, o.y, 1e-6);
    EXPECT_NEAR(target.z, o.z, 1e-6);
    expectNear(child.WalkThru().Camera().Position(), walkBefore);
    expectNear(child.Top().Camera().Position(), topBefore);
}

// The child is allocated with new because a successful close frees it, which the QPointer later
// confirms.
TEST(MapChildWindow, CloseQueryOnAModifiedLevel)
{
    Host host;
    auto* child = new TfMdi(host);
    child->Map().NewMap("a", "b", "c");
    child->Map().SetFileName("untitled.vantor");
    child->show();
    EXPECT_TRUE(child->mdiCloseQuery()) << "an unmodified level closes without a question";
    EXPECT_TRUE(host.prompts.asked.empty());

    child->Map().SetModified(true);
    // One answer is used per close: Cancel keeps the window, Yes calls SaveChild, which fails
    // here, and No closes without saving.
    host.prompts.answers = {plat::PromptAnswer::Cancel, plat::PromptAnswer::Yes, plat::PromptAnswer::No};
    EXPECT_FALSE(child->close());
    EXPECT_EQ(host.prompts.asked.back().text, "Save changes to untitled.vantor?");
    EXPECT_EQ(host.prompts.asked.back().buttons, plat::PromptButtons::YesNoCancel);
    host.saveResult = false;  // a save that does not happen keeps the window
    EXPECT_FALSE(child->close());
    EXPECT_EQ(host.saves, 1);
    EXPECT_EQ(host.closings, 0);
    QPointer<TfMdi> watch(child);
    EXPECT_TRUE(child->close());
    EXPECT_EQ(host.closings, 1);
    // The window is deleted through a deferred delete, so the posted events are flushed before
    // checking the pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull()) << "the window is freed when it closes";
}

TEST(MapChildWindow, NewLevelIsDrawnInTheTwoDViews)
{
    Host host;
    TfMdi child(host);
    child.Map().NewMap("a", "b", "c");
    child.resize(640, 480);
    child.show();
    QApplication::processEvents();
    const QImage top = child.dpTop->grab().toImage();
    ASSERT_FALSE(top.isNull());
    // The bottom-right pixel is taken as the background, and any pixel that differs from it counts
    // as drawn.
    const QRgb background = top.pixel(top.width() - 1, top.height() - 1);
    int drawn = 0;
    for (int y = 0; y < top.height(); ++y)
        for (int x = 0; x < top.width(); ++x)
            drawn += top.pixel(x, y) != background;
    EXPECT_GT(drawn, 50) << "the start room's walls show in the top view";
    EXPECT_TRUE(testsupport::saveScreenshot(&child, testsupport::screenshotDir() + "/vantor1_child_2d.png"));
}

// A Ctrl drag gives DragOperation 5 and pans 10 units for a 10-pixel move at both scale 0.3 and
// 2.0. Twenty Alt drags of 40 pixels are enough to pin the scale at each limit.
TEST(ViewPane, CameraDragsByModifier)
{
    Host host;
    TfMdi child(host);
    child.resize(640, 480);
    child.show();
    QApplication::processEvents();
    TVPic& top = child.Top();
    const int cx = child.dpTop->width() / 2, cy = child.dpTop->height() / 2;

    // Ctrl pans one unit per pointer pixel, whatever the zoom.
    for (double scale : {0.3, 2.0}) {
        top.Camera().SetParallelScale(scale);
        const TVec3 before = top.Camera().Position();
        top.vPicMouseDown(0, vantor::ssCtrl, cx, cy);
        EXPECT_EQ(top.DragOperation(), 5);
        top.vPicMouseMove(vantor::ssCtrl, cx + 10, cy);
        top.vPicMouseUp(0, 0, cx + 10, cy);
        const TVec3 after = top.Camera().Position();
        EXPECT_NEAR(std::hypot(after.x - before.x, after.y - before.y, after.z - before.z), 10.0, 1e-6) << scale;
        EXPECT_FALSE(top.ButtonDown());
    }

    // Alt zooms a plan view between 0.05 and 5.0.
    top.Camera().SetParallelScale(0.3);
    for (int i = 0; i < 20; ++i) {
        top.vPicMouseDown(0, vantor::ssAlt, cx, cy);
        top.vPicMouseMove(vantor::ssAlt, cx, cy + 40);
        top.vPicMouseUp(0, 0, cx, cy + 40);
    }
    EXPECT_DOUBLE_EQ(top.Camera().ParallelScale(), 5.0);
    for (int i = 0; i < 20; ++i) {
        top.vPicMouseDown(0, vantor::ssAlt, cx, cy);
        top.vPicMouseMove(vantor::ssAlt, cx, cy - 40);
        top.vPicMouseUp(0, 0, cx, cy - 40);
    }
    EXPECT_DOUBLE_EQ(top.Camera().ParallelScale(), 0.05);
}

// A press with no modifier depends on the selection. With nothing selected it does nothing. On
// worldspawn it hides the sizing box and drags nothing. On a group it starts the box drag, and the
// release marks the map modified even though the pointer never moved.
TEST(ViewPane, PressWithoutModifierFollowsTheSelection)
{
    Host host;
    TfMdi child(host);
    child.Map().NewMap("a", "b", "c");
    child.resize(640, 480);
    child.show();
    QApplication::processEvents();
    TVPic& top = child.Top();

    // No selection: nothing is dragged and the button counts as up.
    child.Map().ClearSelection();
    top.vPicMouseDown(1, 0, 50, 50);
    EXPECT_FALSE(top.ButtonDown());
    EXPECT_EQ(top.DragOperation(), 0);

    // worldspawn: the box is switched off, the button stays down without a drag.
    child.Map().SelectEntity(child.Map().Worldspawn());
    child.Map().SizingHandle().SetShown(true);
    top.vPicMouseDown(0, 0, 50, 50);
    EXPECT_TRUE(top.ButtonDown());
    EXPECT_EQ(top.DragOperation(), 0);
    EXPECT_FALSE(child.Map().SizingHandle().Shown());
    top.vPicMouseUp(0, 0, 50, 50);
    EXPECT_FALSE(child.Map().Modified());

    // Any other object: the selection box.
    ASSERT_FALSE(child.Map().Groups().Count() == 0);
    child.Map().SelectGroup(child.Map().Groups()[0]);
    top.vPicMouseDown(0, 0, 50, 50);
    EXPECT_EQ(top.DragOperation(), 1);
    EXPECT_TRUE(child.Map().SizingHandle().Shown());
    top.vPicMouseUp(0, 0, 50, 50);
    EXPECT_TRUE(child.Map().Modified());
}
