// The main window and its view panes driven as a user drives them: mouse drags in the panes,
// the tree's commands, grid and paste-offset controls, closing, and a picture of the window.
#include "level-editor/gui/sketa.h"

#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/core/profile.h"
#include "platform/core/strings.h"
#include "testsupport/screenshot.h"
#include "testsupport/testsupport.h"
#include "level-editor/gui/internetmenu.h"
#include "level-editor/common/vcore/textures.h"
#include "level-editor/common/widgets/hinttree.h"
#include "level-editor/common/widgets/lineprompt.h"
#include "level-editor/common/widgets/menulist.h"

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace vantor;

namespace {

void send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
          Qt::KeyboardModifiers keys)
{
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, keys);
    QApplication::sendEvent(w, &e);
}

// Vertical wheel only: the angle delta is (0, delta), the pixel delta is empty, no button is held
// and the direction is not inverted. Callers pass 120 or -120, which Qt counts as one notch of a
// standard wheel.
void wheel(QWidget* w, QPoint p, int delta)
{
    QWheelEvent e(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// Fixture for one test: a temporary folder holding the INI file, scripted prompts that stand in
// for every question and file chooser, and a shown main window built from both.
struct Window {
    // Holds VANTOR.INI and any level, map or backup a test writes; tests also check its contents
    // directly.
    testsupport::TempDir dir;
    // Tests fill answers and files before a command, then read asked, chooserCaptions and
    // chooserFolders to see what the window asked and how.
    plat::ScriptedPrompts prompts;
    // Held by pointer so a test can reset it and destroy the window while the folder and prompts
    // still exist.
    std::unique_ptr<TSketa> sketa;

    // The default INI sets RunOnce=1; the first-start test passes an empty text to see RunOnce
    // written.
    explicit Window(const std::string& ini = "[setup]\nRunOnce=1\n")
    {
        // The INI must exist before the window is built, since the constructor takes its path.
        testsupport::writeText(dir / "VANTOR.INI", ini);
        sketa = std::make_unique<TSketa>(dir / "VANTOR.INI", prompts);
        sketa->resize(1400, 1000);
        sketa->show();
        sketa->SketaShow("");
        // The size is set again after SketaShow and clearing the window state, so the panes are
        // laid out for 1400 by 1000 whatever those calls did to the geometry.
        sketa->setWindowState(Qt::WindowNoState);
        sketa->resize(1400, 1000);
        // Lets the layout and resize events reach the pane panels, so each camera already matches
        // its panel when a test starts.
        QApplication::processEvents();
    }
    // Clearing the modified flag first means destroying the window does not reach the
    // unsaved-changes question, for which no answer is scripted.
    ~Window()
    {
        // Null after a test has reset the window itself.
        if (sketa)
            sketa->Map().SetModified(false);
    }
    // Panes are numbered 0 to 3; the start-up test shows top, front, side and walkthru in that
    // order.
    TVPic& pane(int i) { return *sketa->Pane(i); }
    // In the panel's own coordinates, the same ones send and drag use.
    QPoint centre(int i) { return sketa->PanePanel(i)->rect().center(); }
    // A press at the centre, one move by (dx, dy), a release.
    void drag(int i, Qt::MouseButton button, Qt::KeyboardModifiers keys, int dx, int dy)
    {
        QWidget* w = sketa->PanePanel(i);
        const QPoint c = centre(i);
        // The press carries the button in both the changed button and the held set; the move
        // carries it only in the held set, which is how the pane sees a drag in progress.
        send(w, QEvent::MouseButtonPress, c, button, button, keys);
        send(w, QEvent::MouseMove, c + QPoint(dx, dy), Qt::NoButton, button, keys);
        // The release names the button as changed but holds none, so the pane can clear its
        // button-down state.
        send(w, QEvent::MouseButtonRelease, c + QPoint(dx, dy), button, Qt::NoButton, keys);
    }
    // The File menu's item of that text, as the user picks it.
    QAction* fileItem(const QString& text)
    {
        // The compared text keeps its '&' mnemonic, so callers must spell items as "&New" or "Save
        // &As...".
        for (QAction* a : sketa->mFile->actions())
            if (a->text() == text)
                return a;
        // A non-fatal failure names the missing text; the test goes on with a null action.
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }
    TTree2Node* findNode(const std::string& text)
    {
        // Walks the whole tree in GetNext order from the first node and returns the first node
        // whose text matches, or null. After a copy and paste two nodes can share a name, and the
        // earlier one in that order wins.
        for (TTree2Node* n = sketa->tvMap->Items()->GetFirstNode(); n; n = n->GetNext())
            if (n->Text() == text)
                return n;
        return nullptr;
    }
};

} // namespace

TEST(VantorWindow, StartsWithANewLevelInFourPanes)
{
    Window w;
    TSketa& s = *w.sketa;
    // The bare window title shows no file name, though the level is called untitled.vantor.
    EXPECT_EQ(s.windowTitle(), "Vantor");
    EXPECT_EQ(w.pane(0).Name(), "top");
    EXPECT_EQ(w.pane(1).Name(), "front");
    EXPECT_EQ(w.pane(2).Name(), "side");
    EXPECT_EQ(w.pane(3).Name(), "walkthru");
    EXPECT_EQ(s.Map().FileName(), "untitled.vantor");
    // Element 0 must always be worldspawn; other tests rely on it to check refusals and to see a
    // rejected open leave the level alone.
    EXPECT_GE(s.Map().EntityCount(), 1);
    EXPECT_EQ(s.Map().GetEntity(0)->ClassName(), "worldspawn");
    // The tree's root node carries the level's file name, the same text status field 1 shows.
    TTree2Node* root = s.tvMap->Items()->GetFirstNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Text(), "untitled.vantor");
    // The default new level holds a "start room" group; later tests take its floor, ceiling, west
    // wall and info_player_start from it.
    EXPECT_NE(w.findNode("start room"), nullptr);
    EXPECT_EQ(s.StatusText(1), "untitled.vantor");
    // With this INI both grid and snap start off; GridAndSnapControls turns them on.
    EXPECT_EQ(s.StatusText(2), "grid: off");
    EXPECT_EQ(s.StatusText(3), "snap: off");
    // Each pane's camera is the size of its panel.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.pane(i).Camera().Width(), s.PanePanel(i)->width()) << i;
        EXPECT_EQ(w.pane(i).Camera().Height(), s.PanePanel(i)->height()) << i;
    }
    // The walk-through starts at the player start.
    EXPECT_EQ(w.pane(3).Camera().Pitch(), 0);
}

TEST(VantorWindow, ModePresets)
{
    Window w;
    TVPic& p = w.pane(0);
    // One row per preset mode: its name, axis pair, kind, camera yaw and pitch, projection type
    // and parallel scale.
    struct Case {
        int mode;
        const char* name;
        int axisPair, kind, yaw, pitch;
        bool perspective;
        double scale;
    } const cases[] = {
        {0, "top", 0, 0, 90, 90, false, 0.3},  {1, "front", 1, 0, 90, 0, false, 0.5},
        {2, "side", 2, 0, 0, 0, false, 0.5},   {3, "iso", 0, 1, 45, 35, true, 1.0},
    };
    // All four presets are applied in turn to the same pane, so each row also shows that a preset
    // overwrites every value the one before set.
    for (const Case& c : cases) {
        p.SetMode(std::uint8_t(c.mode));
        EXPECT_EQ(p.Name(), c.name);
        EXPECT_EQ(p.AxisPair(), c.axisPair) << c.name;
        EXPECT_EQ(p.Kind(), c.kind) << c.name;
        EXPECT_EQ(p.Camera().Yaw(), c.yaw) << c.name;
        EXPECT_EQ(p.Camera().Pitch(), c.pitch) << c.name;
        EXPECT_EQ(p.Camera().Perspective(), c.perspective) << c.name;
        EXPECT_DOUBLE_EQ(p.Camera().ParallelScale(), c.scale) << c.name;
    }
    // A mode of 7 or more changes nothing but the mode itself.
    p.SetMode(9);
    // The name stays "iso" because mode 3 was the last preset applied before mode 9.
    EXPECT_EQ(p.Name(), "iso");
    EXPECT_EQ(p.Mode(), 9);
}

TEST(VantorPane, AltDragZoomsAndStopsAtItsLimits)
{
    Window w;
    TVPic& p = w.pane(0);
    // A 50-pixel step must stay below a quarter of the panel's height, so the panel's size is
    // checked before the drags rely on it.
    ASSERT_GT(w.sketa->PanePanel(0)->height() / 4, 50);
    w.drag(0, Qt::LeftButton, Qt::AltModifier, 0, 50);
    // One 50-pixel drag down with Alt multiplies the scale by 1.5: 0.3 becomes 0.45.
    EXPECT_NEAR(p.Camera().ParallelScale(), 0.3 * 1.5, 1e-12);
    // The release must end the drag; otherwise later drags would continue this one.
    EXPECT_FALSE(p.ButtonDown());
    // Thirty more factors of 1.5 would carry 0.45 far past 10, so an exact 10 shows the upper
    // clamp.
    for (int i = 0; i < 30; ++i)
        w.drag(0, Qt::LeftButton, Qt::AltModifier, 0, 50);
    EXPECT_DOUBLE_EQ(p.Camera().ParallelScale(), 10.0);
    // Thirty drags up end exactly at 0.005, the lower clamp.
    for (int i = 0; i < 30; ++i)
        w.drag(0, Qt::LeftButton, Qt::AltModifier, 0, -50);
    EXPECT_DOUBLE_EQ(p.Camera().ParallelScale(), 0.005);
}

TEST(VantorPane, CtrlDragPansByTheInverseScale)
{
    Window w;
    TVPic& p = w.pane(0);
    // Copied by value, so the comparison is with the position before the pan.
    const TVec3 before = p.Camera().Position();
    w.drag(0, Qt::LeftButton, Qt::ControlModifier, 10, 0);
    const TVec3 after = p.Camera().Position();
    // round(1 / 0.3) = 3 world units per pixel, across the screen (x in the plan view).
    EXPECT_NEAR(std::abs(after.x - before.x) + std::abs(after.y - before.y), 30.0, 1e-6);
    // Panning in the plan view keeps the camera's height.
    EXPECT_NEAR(after.z, before.z, 1e-6);
}

TEST(VantorPane, OrbitKeepsThePitchWithinRange)
{
    Window w;
    TVPic& p = w.pane(1);
    // Mode 3 is the perspective iso preset (yaw 45, pitch 35), where an Alt drag orbits instead of
    // zooming.
    p.SetMode(3);
    // Each 60-pixel step must stay below a quarter of the panel's height.
    ASSERT_GT(w.sketa->PanePanel(1)->height() / 4, 60);
    // Twenty drags down are more than enough to go from 35 degrees to the lower limit, so exactly
    // 0 shows the clamp.
    for (int i = 0; i < 20; ++i)
        w.drag(1, Qt::LeftButton, Qt::AltModifier, 0, 60);
    EXPECT_EQ(p.Camera().Pitch(), 0);
    // Twenty drags up must stop at exactly 90 degrees, looking straight down.
    for (int i = 0; i < 20; ++i)
        w.drag(1, Qt::LeftButton, Qt::AltModifier, 0, -60);
    EXPECT_EQ(p.Camera().Pitch(), 90);
    // The camera circles its target at the same height.
    const double z = p.Camera().Position().z;
    // A sideways drag changes only the heading of the orbit, which is why the height must come out
    // bit for bit equal.
    w.drag(1, Qt::LeftButton, Qt::AltModifier, 50, 0);
    EXPECT_DOUBLE_EQ(p.Camera().Position().z, z);
}

TEST(VantorPane, PlainPressWithoutSelectionHidesThePointerUntilRelease)
{
    Window w;
    // Selecting the root node leaves no object selected, which the next assertion confirms.
    w.sketa->tvMap->SetSelection(w.sketa->tvMap->Items()->GetFirstNode());
    ASSERT_EQ(w.sketa->Map().SelectedObject(), nullptr);
    TPaintPanel* panel = w.sketa->PanePanel(0);
    const TVec3 before = w.pane(0).Camera().Position();
    // A plain left press with nothing selected holds the button and starts no drag operation, but
    // hides the pointer.
    send(panel, QEvent::MouseButtonPress, w.centre(0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(w.pane(0).ButtonDown());
    EXPECT_EQ(w.pane(0).DragOperation(), TVPic::doNone);
    EXPECT_EQ(panel->cursor().shape(), Qt::BlankCursor);
    // Moving while the button is held must not pan: the x and y checks after the release show the
    // camera stayed put.
    send(panel, QEvent::MouseMove, w.centre(0) + QPoint(20, 20), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    send(panel, QEvent::MouseButtonRelease, w.centre(0), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    EXPECT_FALSE(w.pane(0).ButtonDown());
    // The release gives the pointer back its shape.
    EXPECT_NE(panel->cursor().shape(), Qt::BlankCursor);
    EXPECT_DOUBLE_EQ(w.pane(0).Camera().Position().x, before.x);
    EXPECT_DOUBLE_EQ(w.pane(0).Camera().Position().y, before.y);
}

TEST(VantorPane, BoxDragTurnsTheSelectedBrushInRotateMode)
{
    Window w;
    // Edit mode 1 is rotate, as the mode button's tooltip shows in EditModeCycles.
    w.sketa->SetEditMode(1);
    TTree2Node* floor = w.findNode("floor");
    ASSERT_NE(floor, nullptr);
    w.sketa->tvMap->SetSelection(floor);
    TQMovable* brush = w.sketa->Map().SelectedObject();
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(brush->Kind(), TMovableKind::Brush);
    // Cleared here so the Modified check after the release shows the drag itself changed the
    // level.
    w.sketa->Map().SetModified(false);
    // Away from every handle of the box (the floor is 512 units wide, 154 pixels at 0.3).
    TPaintPanel* panel = w.sketa->PanePanel(0);
    // The offset of (120, 70) from the centre must fall inside the panel.
    ASSERT_GT(panel->width() / 4, 130);
    ASSERT_GT(panel->height() / 4, 70);
    const QPoint at = w.centre(0) + QPoint(120, 70);
    send(panel, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A press on the box but away from its handles starts a box drag and activates no sizing
    // handle.
    EXPECT_EQ(w.pane(0).DragOperation(), TVPic::doBox);
    EXPECT_FALSE(w.sketa->Map().SizingHandle().HasActiveHandle());
    send(panel, QEvent::MouseMove, at + QPoint(10, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // While dragging only the box moves; the object follows at the release.
    send(panel, QEvent::MouseButtonRelease, at + QPoint(10, 0), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // At the release the rotation is applied to the brush, marking the level modified and leaving
    // a non-zero rotation.
    EXPECT_TRUE(w.sketa->Map().Modified());
    EXPECT_FALSE(IsNullVector(brush->Rotation()));
    // The drag operation returns to none after the release.
    EXPECT_EQ(w.pane(0).DragOperation(), TVPic::doNone);
}

TEST(VantorPane, BoxDragInScaleModeWithoutAHandleChangesNothing)
{
    Window w;
    // Without SetEditMode the window stays in edit mode 0, the scale mode of this test's name.
    w.sketa->tvMap->SetSelection(w.findNode("floor"));
    TQMovable* brush = w.sketa->Map().SelectedObject();
    ASSERT_NE(brush, nullptr);
    const TVec3 scale = brush->Scale(), origin = brush->Origin();
    // A press and release at the centre with no movement come before the box drag; neither may
    // change the brush, as the checks after both show.
    w.drag(0, Qt::LeftButton, Qt::NoModifier, 0, 0);
    const QPoint at = w.centre(0) + QPoint(120, 70);
    TPaintPanel* panel = w.sketa->PanePanel(0);
    send(panel, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    send(panel, QEvent::MouseMove, at + QPoint(10, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    send(panel, QEvent::MouseButtonRelease, at + QPoint(10, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // With no handle under the pointer a box drag in scale mode moves and resizes nothing.
    EXPECT_TRUE(VectorsEqual(brush->Scale(), scale));
    EXPECT_TRUE(VectorsEqual(brush->Origin(), origin));
}

// The centre of an unrotated wall's box, dragged in the top and the side pane, moves the wall
// by the pointer's steps along the pane and leaves the axis the pane looks along alone. The
// axis tip along the view direction lies on the centre there.
TEST(VantorPane, TheCentreHandleMovesAnUnrotatedObject)
{
    Window w;
    // Each row gives a pane and the world step expected for the pointer moving 12 pixels right and
    // 7 down.
    struct Case {
        int pane;
        TVec3 step; // for a pointer step of (12, 7): right and down
    } const cases[] = {{0, {12, -7, 0}}, {2, {0, -12, -7}}};
    for (const Case& c : cases) {
        // The wall is moved in both rows, so each row reads its own starting origin.
        SCOPED_TRACE(c.pane);
        w.sketa->tvMap->SetSelection(w.findNode("west wall"));
        // Lets the selection reach the sizing box before the origin is projected and pressed.
        QApplication::processEvents();
        TQMovable* wall = w.sketa->Map().SelectedObject();
        ASSERT_NE(wall, nullptr);
        ASSERT_TRUE(IsNullVector(wall->Rotation()));
        const TVec3 before = wall->Origin();
        Vertex v = MakeVertex(before);
        // Update rebuilds the camera's projection from its current state so Project places the
        // origin on the screen as drawn.
        w.pane(c.pane).Camera().Update();
        w.pane(c.pane).Camera().Project(v);
        TPaintPanel* panel = w.sketa->PanePanel(c.pane);
        // The press must land on the wall's centre as drawn, so the centre has to lie inside the
        // panel.
        ASSERT_TRUE(panel->rect().contains(v.x, v.y));
        send(panel, QEvent::MouseButtonPress, QPoint(v.x, v.y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // Handle 0 is the centre handle, the one that moves the object.
        EXPECT_EQ(w.sketa->Map().SizingHandle().ActiveHandle(), 0);
        send(panel, QEvent::MouseMove, QPoint(v.x + 12, v.y + 7), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        send(panel, QEvent::MouseButtonRelease, QPoint(v.x + 12, v.y + 7), Qt::LeftButton, Qt::NoButton,
             Qt::NoModifier);
        const TVec3 after = wall->Origin();
        // The expected steps equal the pixel counts in both panes, although their scales differ
        // (0.3 and 0.5 by the mode presets).
        EXPECT_DOUBLE_EQ(after.x - before.x, c.step.x);
        EXPECT_DOUBLE_EQ(after.y - before.y, c.step.y);
        EXPECT_DOUBLE_EQ(after.z - before.z, c.step.z);
    }
}

// A drag of the centre handle that would carry the wall out of the world is refused as a typed
// value is: the wall stays where it was, the level stays unmodified and the status bar names
// where it would have gone.
TEST(VantorPane, ADragOutOfTheWorldIsRefused)
{
    Window w;
    w.sketa->tvMap->SetSelection(w.findNode("west wall"));
    QApplication::processEvents();
    TQMovable* wall = w.sketa->Map().SelectedObject();
    ASSERT_NE(wall, nullptr);
    // Cleared so the final check shows the refused drag left the level unmodified.
    w.sketa->Map().SetModified(false);
    const TVec3 before = wall->Origin();
    Vertex v = MakeVertex(before);
    w.pane(0).Camera().Update();
    w.pane(0).Camera().Project(v);
    TPaintPanel* panel = w.sketa->PanePanel(0);
    const QPoint at(v.x, v.y);
    ASSERT_TRUE(panel->rect().contains(at));
    // Each step is a little less than a quarter of the panel's width.
    const int step = panel->width() / 4 - 10;
    // A point two pixels in from the panel's right edge, level with its centre.
    const QPoint far(panel->width() - 2, panel->rect().center().y());
    send(panel, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    ASSERT_EQ(w.sketa->Map().SizingHandle().ActiveHandle(), 0);
    // The pointer goes back to the pane's centre between steps, as the pane puts it there.
    const QPoint c = panel->rect().center();
    send(panel, QEvent::MouseMove, far, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // Repeats until the requested travel passes 9000 pixels, enough to carry the box past the
    // world's edge.
    for (int i = 0; i * step < 9000; ++i) {
        send(panel, QEvent::MouseMove, c + QPoint(step, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        send(panel, QEvent::MouseMove, far, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    }
    send(panel, QEvent::MouseMove, c + QPoint(step, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // Before the release the box itself has gone beyond x = 4096; only the release is refused.
    EXPECT_GT(w.sketa->Map().SizingHandle().Origin().x, 4096) << "the box went beyond the world";
    send(panel, QEvent::MouseButtonRelease, c + QPoint(step, 0), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // The refusal leaves the wall's origin bit for bit where it was.
    EXPECT_TRUE(VectorsEqual(wall->Origin(), before));
    EXPECT_FALSE(w.sketa->Map().Modified());
    // The status message starts with the refusal and the brush's name; the coordinate that follows
    // is not checked.
    EXPECT_EQ(w.sketa->StatusText(0).rfind("Refused: the brush \"west wall\" reaches x = ", 0), 0u)
        << w.sketa->StatusText(0);
    // After the refusal the sizing box snaps back onto the wall.
    EXPECT_TRUE(VectorsEqual(w.sketa->Map().SizingHandle().Origin(), wall->Origin())) << "the box is back";
}

// Window managers take Alt+drag: the middle button does what Alt and the left button do, and
// the wheel zooms the plan and elevation views about the pointer and walks the walk-through.
TEST(VantorPane, MiddleButtonStandsForAltAndTheWheelZoomsAndWalks)
{
    Window w;
    // Each 50-pixel step must stay below a quarter of the panel's height.
    ASSERT_GT(w.sketa->PanePanel(0)->height() / 4, 50);
    // Zoom in the top view; orbit in the perspective view; walk in the walk-through.
    w.drag(0, Qt::MiddleButton, Qt::NoModifier, 0, 50);
    // A middle-button drag down zooms by 1.5, just as an Alt drag with the left button does.
    EXPECT_NEAR(w.pane(0).Camera().ParallelScale(), 0.3 * 1.5, 1e-12);
    EXPECT_FALSE(w.pane(0).ButtonDown());
    w.pane(1).SetMode(3);
    const int yaw = w.pane(1).Camera().Yaw();
    // In the perspective preset a 50-pixel sideways middle drag turns the yaw by exactly 10
    // degrees.
    w.drag(1, Qt::MiddleButton, Qt::NoModifier, 50, 0);
    EXPECT_EQ(w.pane(1).Camera().Yaw(), yaw + 10);
    TCamera& walk = w.pane(3).Camera();
    // Kind 2 is the walk-through; the mode presets give kind 0 to the plan and elevation views and
    // 1 to iso.
    ASSERT_EQ(w.pane(3).Kind(), 2);
    const int heading = walk.Yaw();
    const TVec3 start = walk.Position();
    // A 40-pixel upward middle drag in the walk-through walks 40 units along the heading, keeping
    // heading and height.
    w.drag(3, Qt::MiddleButton, Qt::NoModifier, 0, -40);
    EXPECT_EQ(walk.Yaw(), heading);
    EXPECT_NEAR(walk.Position().x - start.x, 40 * CosDeg(heading), 1e-9);
    EXPECT_NEAR(walk.Position().y - start.y, 40 * SinDeg(heading), 1e-9);
    EXPECT_DOUBLE_EQ(walk.Position().z, start.z);

    // One notch away from the user zooms in by a quarter; the point under the pointer stays.
    TPaintPanel* top = w.sketa->PanePanel(0);
    const QPoint at = w.centre(0) + QPoint(90, -40);
    TCamera& plan = w.pane(0).Camera();
    // Reset to the top preset's scale of 0.3 so the numbers below are known.
    plan.SetParallelScale(0.3);
    plan.Update();
    // World offsets of the pointer from the camera along its right and up vectors: screen distance
    // from the centre divided by the scale, with screen y flipped against the height.
    const double across = (at.x() - plan.CentreX()) / 0.3, up = (plan.Height() - at.y() - plan.CentreY()) / 0.3;
    // The world point under the pointer before the wheel turns.
    const TVec3 under = VectorAdd(plan.Position(), VectorAdd(ScaleVector(plan.RightVector(), across),
                                                           ScaleVector(plan.UpVector(), up)));
    wheel(top, at, 120);
    // One notch away zooms in by a factor of 1.25: 0.3 becomes 0.375.
    EXPECT_NEAR(plan.ParallelScale(), 0.3 * 1.25, 1e-12);
    Vertex v = MakeVertex(under);
    plan.Update();
    plan.Project(v);
    // That world point projects back to the same pixel, so the zoom keeps it fixed under the
    // pointer.
    EXPECT_EQ(QPoint(v.x, v.y), at);
    wheel(top, at, -120);
    // The notch back divides by 1.25 rather than multiplying by 0.75 (which would give 0.28125),
    // so the scale returns exactly to 0.3.
    EXPECT_NEAR(plan.ParallelScale(), 0.3, 1e-12);
    // Sixty notches of 1.25 would go far past 10, so the wheel stops at the same upper limit as
    // the Alt drag.
    for (int i = 0; i < 60; ++i)
        wheel(top, at, 120);
    EXPECT_DOUBLE_EQ(plan.ParallelScale(), 10.0) << "the Alt drag's limit";

    // In the walk-through a notch walks 32 units ahead, and back.
    const TVec3 before = walk.Position();
    wheel(w.sketa->PanePanel(3), w.centre(3), 120);
    // The walk uses the current yaw, which the earlier middle drag left unchanged.
    EXPECT_NEAR(walk.Position().x - before.x, 32 * CosDeg(walk.Yaw()), 1e-9);
    EXPECT_NEAR(walk.Position().y - before.y, 32 * SinDeg(walk.Yaw()), 1e-9);
    wheel(w.sketa->PanePanel(3), w.centre(3), -120);
    // The notch toward the user walks the same 32 units back.
    EXPECT_NEAR(walk.Position().x, before.x, 1e-9);
    EXPECT_NEAR(walk.Position().y, before.y, 1e-9);
}

// A textured walk-through drawn again and again without a change shows the same pixels each
// time (an expose, a dialog closing over it).
TEST(VantorPane, AnUnchangedTexturedViewDrawnAgainShowsTheSamePixels)
{
    Window w;
    TSketa& s = *w.sketa;
    // Palette and WAD come from test fixtures; TexturesLoaded then tells the window the list is
    // filled.
    s.LoadGamePalette(testsupport::fixture("palette/palette.lmp").string());
    s.TextureList().LoadWad(testsupport::fixture("wad/cr8_czg.wad").string());
    s.TexturesLoaded();
    // The rest of the test means nothing if the WAD gave no textures.
    ASSERT_GT(s.TextureList().TextureCount(), 0);
    // Starts a fresh level now that textures are loaded.
    w.fileItem("&New")->trigger();
    QApplication::processEvents();
    // Mode 6 is the textured walk-through view this test is named for.
    w.pane(3).SetMode(6);
    TPaintPanel* panel = s.PanePanel(3);
    // grab renders the panel into a picture, going through its paint code.
    const QImage first = panel->grab().toImage();
    int drawn = 0;
    // The bottom-left pixel is taken as the background colour; every pixel that differs counts as
    // drawn.
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            drawn += first.pixel(x, y) != first.pixel(0, first.height() - 1);
    // More than a quarter of the view must be drawn, so the repeated grabs compare real pictures
    // and not a blank pane.
    ASSERT_GT(drawn, first.width() * first.height() / 4) << "the start room's walls fill the view";
    // Five more grabs with nothing changed in between must match the first pixel for pixel.
    for (int i = 1; i < 6; ++i) {
        const QImage again = panel->grab().toImage();
        int changed = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                changed += again.pixel(x, y) != first.pixel(x, y);
        EXPECT_EQ(changed, 0) << "draw " << i;
    }
}

TEST(VantorPane, RightPressOpensTheModeMenuAndKeepsTheWalkCamera)
{
    Window w;
    TVPic& p = w.pane(3);
    // A position no preset would give, so a mode change that kept the camera is visible.
    p.Camera().SetPosition({100, 200, 300});
    send(w.sketa->PanePanel(3), QEvent::MouseButtonPress, w.centre(3), Qt::RightButton, Qt::RightButton,
         Qt::NoModifier);
    // A right press opens the view mode menu rather than starting a drag.
    EXPECT_TRUE(w.sketa->pmViewOpt->isVisible());
    w.sketa->pmViewOpt->close();
    // Closing the menu leaves no button held, even though the release never reached the pane.
    EXPECT_FALSE(p.ButtonDown());
    EXPECT_TRUE(p.KeepCamera());
    // The menu items follow the modes by index: the walk-through pane has item 4 checked, and item
    // 5 sets mode 5.
    EXPECT_TRUE(w.sketa->viewItems[4]->isChecked());
    w.sketa->viewItems[5]->trigger();
    EXPECT_EQ(p.Mode(), 5);
    // Since KeepCamera is set, the mode change keeps the walk-through's x and y position.
    EXPECT_DOUBLE_EQ(p.Camera().Position().x, 100);
    EXPECT_DOUBLE_EQ(p.Camera().Position().y, 200);
}

TEST(VantorWindow, GridAndSnapControls)
{
    // The grid size is read from the INI at start-up.
    Window w("[setup]\nRunOnce=1\nGridSize=48\n");
    TSketa& s = *w.sketa;
    EXPECT_EQ(s.GridSize(), 48);
    // Ctrl+G turns the grid on, and status field 2 shows the size.
    QTest::keyClick(&s, Qt::Key_G, Qt::ControlModifier);
    EXPECT_TRUE(s.GridOn());
    EXPECT_EQ(s.StatusText(2), "grid: 48");
    // Clicking status field 2 turns the grid off again, and clicking field 3 turns snap on.
    QTest::mouseClick(s.findChild<QLabel*>("sbStat2"), Qt::LeftButton);
    EXPECT_EQ(s.StatusText(2), "grid: off");
    QTest::mouseClick(s.findChild<QLabel*>("sbStat3"), Qt::LeftButton);
    EXPECT_EQ(s.StatusText(3), "snap: on");
    // From 48 the "+" key gives 128 and the "-" key gives 32, so the steps do not simply double or
    // halve an odd size.
    EXPECT_TRUE(s.GridKey("+"));
    EXPECT_EQ(s.GridSize(), 128);
    s.SetGridSize(48);
    EXPECT_TRUE(s.GridKey("-"));
    EXPECT_EQ(s.GridSize(), 32);
    s.SetGridSize(2048);
    // "=" is handled as well; at 2048 it leaves the size unchanged.
    EXPECT_TRUE(s.GridKey("="));
    EXPECT_EQ(s.GridSize(), 2048);
    // A key that is no grid key returns false and changes nothing.
    EXPECT_FALSE(s.GridKey("x"));
}

TEST(VantorWindow, PasteOffsetBoxes)
{
    Window w;
    TSketa& s = *w.sketa;
    EXPECT_EQ(s.PasteMode(), 0);
    EXPECT_EQ(s.sbPasteMode->toolTip(), "additive paste scale");
    // The cycle goes 0, 1, 3 and back to 0, skipping 2; the tooltip names the mode each time.
    s.CyclePasteMode();
    EXPECT_EQ(s.PasteMode(), 1);
    EXPECT_EQ(s.sbPasteMode->toolTip(), "additive paste rotate");
    s.CyclePasteMode();
    EXPECT_EQ(s.PasteMode(), 3);
    EXPECT_EQ(s.sbPasteMode->toolTip(), "additive paste translate");
    s.tb97sx->setText("16");
    // Unparsable text leaves 0 in an offset box, while in the scale boxes later it leaves 1.
    s.tb97sy->setText("abc");
    s.tb97sz->setText("-8");
    // The text is read from the three boxes and stored into the clipboard only when
    // StorePasteBoxes is called.
    s.StorePasteBoxes();
    EXPECT_DOUBLE_EQ(s.ClipBoard().PasteOffset().x, 16);
    EXPECT_DOUBLE_EQ(s.ClipBoard().PasteOffset().y, 0);
    EXPECT_DOUBLE_EQ(s.ClipBoard().PasteOffset().z, -8);
    // From translate mode the cycle returns to scale, so the boxes now edit the paste scale.
    s.CyclePasteMode();
    EXPECT_EQ(s.PasteMode(), 0);
    s.tb97sx->setText("abc");
    s.tb97sy->setText("2.5");
    s.StorePasteBoxes();
    EXPECT_DOUBLE_EQ(s.ClipBoard().PasteScale().x, 1.0);
    EXPECT_DOUBLE_EQ(s.ClipBoard().PasteScale().y, 2.5);
    // A scale that no text of 15 digits gives back exactly still shows its value.
    s.tb97sz->setText("0.30000000000000004");
    s.StorePasteBoxes();
    // Three steps go round the whole cycle back to scale mode, so the boxes are filled again from
    // the stored values.
    s.CyclePasteMode();
    s.CyclePasteMode();
    s.CyclePasteMode();
    // The stored value comes back as "0.3" and 2.5 as "2.5".
    EXPECT_EQ(s.tb97sz->text(), "0.3");
    EXPECT_EQ(s.tb97sy->text(), "2.5");
    // Escape gives the box back the text it had when it got the focus.
    s.tb97sz->setFocus();
    QApplication::processEvents();
    // A FocusIn event is sent by hand so the box records its text at that moment.
    QFocusEvent in(QEvent::FocusIn);
    QApplication::sendEvent(s.tb97sz, &in);
    const QString kept = s.tb97sz->text();
    s.tb97sz->setText("99");
    // Escape puts back the text recorded at focus, dropping the "99".
    QTest::keyClick(s.tb97sz, Qt::Key_Escape);
    EXPECT_EQ(s.tb97sz->text(), kept);
}

TEST(VantorWindow, EditModeCycles)
{
    // The INI's mode entry sets the edit mode at start-up.
    Window w("[setup]\nRunOnce=1\nmode=1\n");
    TSketa& s = *w.sketa;
    EXPECT_EQ(s.EditMode(), 1);
    EXPECT_EQ(s.sbMode->toolTip(), "rotate mode");
    // From 1 (rotate) the cycle goes to shear and then back to 0, skipping nothing more.
    s.CycleEditMode();
    EXPECT_EQ(s.sbMode->toolTip(), "shear mode");
    s.CycleEditMode();
    EXPECT_EQ(s.EditMode(), 0);
    // The menu's mode items follow the mode: only item 0 is checked afterwards.
    EXPECT_TRUE(s.modeItems[0]->isChecked());
    EXPECT_FALSE(s.modeItems[1]->isChecked());
}

TEST(VantorWindow, ModeButtonsShowTheirFaces)
{
    Window w;
    TSketa& s = *w.sketa;
    // Each mode's face is a picture of its own, not the name of a resource.
    std::vector<QImage> faces;
    // Renders each button's icon at 20 by 20 so faces can be compared pixel for pixel.
    auto face = [](QToolButton* b) { return b->icon().pixmap(20, 20).toImage(); };
    for (int mode = 0; mode < 3; ++mode) {
        s.SetEditMode(std::uint8_t(mode));
        ASSERT_FALSE(s.sbMode->icon().isNull()) << mode;
        // A text starting with "B" would be a resource name such as the "BXLATE" kept in the image
        // property, not a face.
        EXPECT_FALSE(s.sbMode->text().startsWith('B')) << s.sbMode->text().toStdString();
        faces.push_back(face(s.sbMode));
    }
    s.SetPasteMode(3);
    ASSERT_FALSE(s.sbPasteMode->icon().isNull());
    // The paste button keeps its resource name in the "image" property while showing the picture.
    EXPECT_EQ(s.sbPasteMode->property("image").toString(), "BXLATE");
    faces.push_back(face(s.sbPasteMode));
    // Paste mode 1 is rotate, and its face must match the rotate edit mode's face, faces[1].
    s.SetPasteMode(1);
    EXPECT_EQ(face(s.sbPasteMode), faces[1]) << "the paste button shows the same rotate face";
    // The three edit mode faces and the paste translate face must all differ pairwise.
    for (std::size_t i = 0; i < faces.size(); ++i)
        for (std::size_t j = i + 1; j < faces.size(); ++j)
            EXPECT_NE(faces[i], faces[j]) << i << " " << j;
}

TEST(VantorTree, RefusalsGoToTheStatusBar)
{
    Window w;
    TSketa& s = *w.sketa;
    // The worldspawn entity is found by its node text.
    TTree2Node* world = w.findNode("worldspawn");
    ASSERT_NE(world, nullptr);
    s.tvMap->SetSelection(world);
    // Each refused command on worldspawn leaves its own message in status field 0.
    s.mDeleteClick();
    EXPECT_EQ(s.StatusText(0), "cannot delete worldspawn entity");
    s.sbCutClick(false);
    EXPECT_EQ(s.StatusText(0), "cannot cut/copy worldspawn entity");
    // Moving onto the root node is refused as well, and worldspawn stays entity 0.
    s.MoveObjectTo(world, s.tvMap->Items()->GetFirstNode());
    EXPECT_EQ(s.StatusText(0), "cannot move worldspawn entity");
    EXPECT_EQ(s.Map().GetEntity(0)->ClassName(), "worldspawn");

    // A group onto its own sub-group, and a node onto itself.
    TTree2Node* room = w.findNode("start room");
    ASSERT_NE(room, nullptr);
    s.tvMap->SetSelection(room);
    // With the start room selected the new empty group goes into it, named "<new group>".
    s.pmEmptyGroupClick(true);
    TTree2Node* sub = w.findNode("<new group>");
    ASSERT_NE(sub, nullptr);
    // A group cannot move into its own sub-group.
    s.MoveObjectTo(room, sub);
    EXPECT_EQ(s.StatusText(0), "cannot move to own child!");
    // The status is cleared first so the next check shows that moving a node onto itself says
    // nothing.
    s.SetStatus("");
    s.MoveObjectTo(room, room);
    EXPECT_EQ(s.StatusText(0), "");
}

TEST(VantorTree, ARefusalIsClearedByTheNextCommandThatSucceeds)
{
    Window w;
    TSketa& s = *w.sketa;
    // Like fileItem, but over any list of actions, comparing full text with mnemonics.
    auto itemIn = [](const QList<QAction*>& actions, const QString& text) -> QAction* {
        for (QAction* a : actions)
            if (a->text() == text)
                return a;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    };
    // Each case names where a command comes from, the command, and the node to select first; an
    // empty node name means the root.
    struct Case {
        const char* how;
        QAction* command;
        const char* node;
    } cases[] = {
        {"Edit menu", itemIn(s.mEdit->actions(), "&Delete"), "floor"},
        {"tool bar", itemIn(s.Toolbar97->actions(), "new group"), ""},
        {"pop-up", itemIn(s.pmTree->actions(), "center view on"), "ceiling"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_NE(c.command, nullptr);
        s.tvMap->SetSelection(w.findNode("worldspawn"));
        // Cutting worldspawn is refused, which leaves a refusal in field 0 for the command that
        // follows to clear.
        itemIn(s.mEdit->actions(), "Cu&t")->trigger();
        ASSERT_EQ(s.StatusText(0), "cannot cut/copy worldspawn entity");
        s.tvMap->SetSelection(*c.node ? w.findNode(c.node) : s.tvMap->Items()->GetFirstNode());
        c.command->trigger();
        QApplication::processEvents();
        // Each command that succeeds clears field 0, whether it comes from the Edit menu, the tool
        // bar or the pop-up.
        EXPECT_EQ(s.StatusText(0), "");
    }
}

TEST(VantorWindow, FindEntityAtShowsItsWholeTitleAndSelectsTheNearest)
{
    Window w;
    TSketa& s = *w.sketa;
    QString title;
    int width = 0, needed = 0;
    // The hook stands in for the user: it shows the dialog so its real size is known, records
    // title, width and the width the title needs, types a point and accepts.
    s.FillLinePrompt = [&](QInputDialog& dialog) {
        dialog.show();
        QApplication::processEvents();
        title = dialog.windowTitle();
        width = dialog.width();
        needed = LinePromptWidth(dialog, title);
        // The point typed as three numbers, x y z.
        dialog.setTextValue("-200 200 40");
        return true;
    };
    QAction* item = nullptr;
    for (QAction* a : s.mEdit->actions())
        if (a->text() == "Find Entity At...")
            item = a;
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(title, "Find Entity Closest To");
    // The dialog must be wide enough to show its whole title.
    EXPECT_GE(width, needed);
    ASSERT_NE(s.Map().SelectedObject(), nullptr);
    // The entity closest to that point is info_player_start, and it becomes the selection.
    EXPECT_EQ(s.Map().SelectedObject()->Name(), "info_player_start");
}

TEST(VantorTree, DeleteCopyPasteAndFind)
{
    Window w;
    TSketa& s = *w.sketa;
    TTree2Node* floor = w.findNode("floor");
    ASSERT_NE(floor, nullptr);
    // The node's data is a TQMovable, which here is known to be a group.
    auto* room = static_cast<TQGroup*>(static_cast<TQMovable*>(w.findNode("start room")->Data()));
    const int brushes = room->BrushCount();
    s.tvMap->SetSelection(floor);
    // sbCutClick(false) copies rather than cuts: the floor is still found below.
    s.sbCutClick(false);
    s.sbPasteClick();
    // The paste lands in the room, adding one brush, and marks the level modified.
    EXPECT_EQ(room->BrushCount(), brushes + 1);
    EXPECT_TRUE(s.Map().Modified());

    // Two nodes now read "floor"; findNode gives the first one in tree order.
    s.tvMap->SetSelection(w.findNode("floor"));
    TTree2Node* next = w.findNode("floor")->GetNextSibling();
    s.mDeleteClick();
    EXPECT_EQ(room->BrushCount(), brushes);
    ASSERT_NE(next, nullptr);
    // After the delete the selection moves to the node that followed the deleted one.
    EXPECT_EQ(s.tvMap->Selected(), next);

    s.tvMap->SetSelection(s.tvMap->Items()->GetFirstNode());
    // Find ignores case: "WEST" selects "west wall".
    EXPECT_TRUE(s.fDialogFind("WEST"));
    EXPECT_EQ(s.tvMap->Selected()->Text(), "west wall");
    EXPECT_FALSE(s.fDialogFind("zzz"));
    // The message has two blanks between the quoted text and "not found".
    EXPECT_EQ(s.StatusText(0), "\"zzz\"  not found");
}

TEST(VantorTree, MoveToRepeatsOverFollowingSiblings)
{
    Window w;
    TSketa& s = *w.sketa;
    TTree2Node* room = w.findNode("start room");
    s.tvMap->SetSelection(s.tvMap->Items()->GetFirstNode());
    s.pmEmptyGroupClick(true);
    TTree2Node* target = w.findNode("<new group>");
    ASSERT_NE(target, nullptr);
    // The new group's node data is the group that should become the move target.
    auto* group = static_cast<TQGroup*>(static_cast<TQMovable*>(target->Data()));
    // The first brush of the room is dragged into the new group, which becomes the target.
    auto firstBrush = [&] {
        TTree2Node* n = w.findNode("start room")->GetFirstChild();
        // Skips children that are not brushes, so the lambda gives the room's first brush.
        while (n && static_cast<TQMovable*>(n->Data())->Kind() != TMovableKind::Brush)
            n = n->GetNextSibling();
        return n;
    };
    TTree2Node* first = firstBrush();
    ASSERT_NE(first, nullptr);
    (void)room;
    s.MoveObjectTo(first, target);
    EXPECT_EQ(s.MoveTarget(), group);
    EXPECT_EQ(group->BrushCount(), 1);
    // Once a target is set, the "move to" item appears and names it.
    EXPECT_TRUE(s.pmMoveTo->isVisible());
    EXPECT_EQ(s.pmMoveTo->text(), "move to \"<new group>\"");
    // F3 on the next brushes moves them one by one.
    s.tvMap->SetSelection(firstBrush());
    // Each click moves the selected brush and goes on to the one after it, so two clicks add two
    // more brushes.
    s.pmMoveToClick();
    s.pmMoveToClick();
    EXPECT_EQ(group->BrushCount(), 3);
    // Deleting the target clears it; F3 then does nothing.
    s.tvMap->SetSelection(dynamic_cast<TTree2Node*>(group->TreeNode()));
    s.mDeleteClick();
    EXPECT_EQ(s.MoveTarget(), nullptr);
    EXPECT_FALSE(s.pmMoveTo->isVisible());
}

TEST(VantorTree, GroupsCannotGoIntoEntitiesOrBrushes)
{
    Window w;
    TSketa& s = *w.sketa;
    s.tvMap->SetSelection(w.findNode("worldspawn"));
    s.pmEmptyGroupClick(true);
    // Refusals here go through the prompts, not the status bar.
    ASSERT_FALSE(w.prompts.asked.empty());
    EXPECT_EQ(w.prompts.asked.back().text, "cannot add a group to an entity");
    s.tvMap->SetSelection(w.findNode("floor"));
    s.pmEmptyGroupClick(true);
    EXPECT_EQ(w.prompts.asked.back().text, "cannot add a group to a brush");
    // Neither refusal added a group.
    EXPECT_EQ(w.findNode("<new group>"), nullptr);
}

TEST(VantorWindow, CloseAsksAboutUnsavedChanges)
{
    Window w;
    TSketa& s = *w.sketa;
    s.Map().SetModified(true);
    // The scripted answers are used up in order, one per question.
    w.prompts.answers = {plat::PromptAnswer::Cancel};
    // Cancel stops the close: close returns false and the window stays shown.
    EXPECT_FALSE(s.close());
    EXPECT_TRUE(s.isVisible());
    ASSERT_FALSE(w.prompts.asked.empty());
    // The question names the level's file.
    EXPECT_EQ(w.prompts.asked.back().text, "Save changes to untitled.vantor?");
    // Yes on an untitled level asks for a name; cancelling that keeps the program and the level.
    w.prompts.answers = {plat::PromptAnswer::Yes};
    // A null file stands for a chooser the user cancels.
    w.prompts.files = {std::nullopt};
    EXPECT_FALSE(s.close());
    EXPECT_TRUE(s.isVisible());
    // Cancelling the Save As chooser keeps the level modified and the window open.
    EXPECT_TRUE(s.Map().Modified());
    ASSERT_FALSE(w.prompts.chooserCaptions.empty());
    EXPECT_EQ(w.prompts.chooserCaptions.back(), "Save As...");
}

TEST(VantorWindow, AFailedSaveBeforeNewOpenOrExitKeepsTheLevel)
{
    Window w;
    TSketa& s = *w.sketa;
    TTree2Node* floor = w.findNode("floor");
    ASSERT_NE(floor, nullptr);
    s.tvMap->SetSelection(floor);
    s.mDeleteClick();
    // The floor is deleted so it can be seen that the level was not replaced or reloaded.
    ASSERT_EQ(w.findNode("floor"), nullptr);
    ASSERT_TRUE(s.Map().Modified());
    // Yes, then the Save As dialog cancelled: New and Open stop, the level stays as it is.
    for (const QString item : {"&New", "&Open...", "E&xit"}) {
        w.prompts.answers = {plat::PromptAnswer::Yes};
        // Two cancelled choosers are scripted for each item.
        w.prompts.files = {std::nullopt, std::nullopt};
        // Each of New, Open and Exit asks to save first and then opens the Save As chooser.
        w.fileItem(item)->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(s.isVisible()) << item.toStdString();
        EXPECT_TRUE(s.Map().Modified()) << item.toStdString();
        EXPECT_EQ(w.findNode("floor"), nullptr) << item.toStdString();
        ASSERT_FALSE(w.prompts.chooserCaptions.empty());
        EXPECT_EQ(w.prompts.chooserCaptions.back(), "Save As...") << item.toStdString();
    }
    // A save that fails (no folder of that name) likewise keeps the level open and marked.
    w.prompts.answers = {plat::PromptAnswer::Yes};
    // A file in a folder that does not exist, so writing it fails.
    w.prompts.files = {(w.dir / "missing" / "room.Vantor").string()};
    w.fileItem("E&xit")->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(s.isVisible());
    EXPECT_TRUE(s.Map().Modified());
    // The failed save creates no folder.
    EXPECT_FALSE(std::filesystem::exists(w.dir / "missing"));

    // Saved once, then its folder gone: Save says so, and the status bar no longer says " saved.".
    const std::filesystem::path folder = w.dir / "maps";
    std::filesystem::create_directories(folder);
    w.prompts.files = {(folder / "room.Vantor").string()};
    w.fileItem("Save &As...")->trigger();
    // A successful Save As reports the path followed by " saved.".
    ASSERT_EQ(s.StatusText(0), (folder / "room.Vantor").string() + " saved.");
    // The folder is removed after the save, so the next Save to the same path fails.
    std::filesystem::remove_all(folder);
    s.Map().SetModified(true);
    const std::size_t messages = w.prompts.asked.size();
    w.fileItem("&Save...")->trigger();
    // Exactly one new message, shown as an error, and the same text is put in status field 0.
    ASSERT_EQ(w.prompts.asked.size(), messages + 1);
    EXPECT_EQ(w.prompts.asked.back().icon, plat::PromptIcon::Error);
    EXPECT_EQ(s.StatusText(0), w.prompts.asked.back().text);
    EXPECT_TRUE(s.Map().Modified());
}

TEST(VantorWindow, ASaveWhoseBackupCannotBeWrittenSaysTheLevelWasNotSaved)
{
    Window w;
    TSketa& s = *w.sketa;
    // The level is saved once under this name so a plain Save later writes to it.
    const std::filesystem::path level = w.dir / "room.Vantor";
    w.prompts.files = {level.string()};
    w.fileItem("Save &As...")->trigger();
    // The saved text is kept to show later that the failed save left the file alone.
    const std::string saved = testsupport::readText(level);
    // Something that is no file already holds the backup's name.
    std::filesystem::create_directories(w.dir / "room.~va" / "inside");
    s.tvMap->SetSelection(w.findNode("floor"));
    s.mDeleteClick();
    const std::size_t messages = w.prompts.asked.size();
    w.fileItem("&Save...")->trigger();
    ASSERT_EQ(w.prompts.asked.size(), messages + 1);
    const std::string text = w.prompts.asked.back().text;
    // The message starts with the level's path and " was not saved" and names the backup.
    EXPECT_EQ(text.rfind(level.string() + " was not saved", 0), 0u) << text;
    EXPECT_NE(text.find("room.~va"), std::string::npos) << text;
    EXPECT_TRUE(s.Map().Modified());
    // The level's file keeps the contents of the first save.
    EXPECT_EQ(testsupport::readText(level), saved);
}

TEST(VantorWindow, ReopenAsksAboutUnsavedChangesFirst)
{
    Window w;
    TSketa& s = *w.sketa;
    const std::string saved = (w.dir / "other.Vantor").string();
    // SaveToFile writes a second file but leaves the level's own name untitled, as a check below
    // shows.
    s.Map().SaveToFile(saved);
    // Puts the file into the Reopen menu.
    s.RecentFiles().Add(saved);
    TTree2Node* floor = w.findNode("floor");
    ASSERT_NE(floor, nullptr);
    s.tvMap->SetSelection(floor);
    s.mDeleteClick();
    ASSERT_TRUE(s.Map().Modified());
    QAction* reopen = nullptr;
    // Matched by the end of the text, since the item may have more before the path.
    for (QAction* a : s.mReOpen->actions())
        if (a->text().endsWith(QString::fromStdString(saved)))
            reopen = a;
    ASSERT_NE(reopen, nullptr);
    // Cancel keeps the changed level; No opens the file.
    w.prompts.answers = {plat::PromptAnswer::Cancel};
    reopen->trigger();
    // Exactly one question: reopen asks about the unsaved level before anything else.
    ASSERT_EQ(w.prompts.asked.size(), 1u);
    EXPECT_EQ(w.prompts.asked[0].text, "Save changes to untitled.vantor?");
    EXPECT_EQ(s.Map().FileName(), "untitled.vantor");
    EXPECT_TRUE(s.Map().Modified());
    EXPECT_EQ(w.findNode("floor"), nullptr);
    w.prompts.answers = {plat::PromptAnswer::No};
    reopen->trigger();
    // After No the file is opened without saving, and the floor is back since that file was saved
    // before the delete.
    EXPECT_EQ(s.Map().FileName(), saved);
    EXPECT_FALSE(s.Map().Modified());
    EXPECT_NE(w.findNode("floor"), nullptr);
}

TEST(VantorWindow, ExitWritesTheSettingsAndRecentFiles)
{
    // Two recent files are read from the INI, along with the grid size.
    Window w("[setup]\nRunOnce=1\nGridSize=256\n[Recent Files]\nFile0=/x/a.Vantor\nFile1=/x/b.Vantor\n");
    TSketa& s = *w.sketa;
    EXPECT_EQ(s.RecentFiles().Entries().Count(), 2);
    // "/x/B.Vantor" differs from "/x/b.Vantor" only in case; after exit it is first, followed by
    // a, and no third entry is left, so it took b's place.
    s.RecentFiles().Add("/x/B.Vantor");
    // The grid is turned on, and on exit it is written as Grid.
    s.mGridOnClick();
    // SketaDestroy writes the settings to the INI before the file is read back.
    s.SketaDestroy();
    plat::ProfileFile ini(w.dir / "VANTOR.INI");
    EXPECT_EQ(ini.readInteger("setup", "GridSize", 0), 256);
    EXPECT_TRUE(ini.readBool("setup", "Grid", false));
    EXPECT_EQ(ini.readString("Recent Files", "File0", ""), "/x/B.Vantor");
    EXPECT_EQ(ini.readString("Recent Files", "File1", ""), "/x/a.Vantor");
    EXPECT_EQ(ini.readString("Recent Files", "File2", ""), "");
    // A colour setting not in the starting INI is written too.
    EXPECT_EQ(ini.readInteger("colors", "zAxis", 0), 0xFF0000);
}

TEST(VantorWindow, FirstStartWritesRunOnce)
{
    // An INI with no RunOnce stands for the first start, after which RunOnce is written.
    Window w("");
    plat::ProfileFile ini(w.dir / "VANTOR.INI");
    EXPECT_TRUE(ini.readBool("setup", "RunOnce", false));
}

TEST(VantorWindow, Screenshot)
{
    // Grid and labels are on so the picture shows them.
    Window w("[setup]\nRunOnce=1\nGrid=1\nlabels=3\n");
    TSketa& s = *w.sketa;
    s.tvMap->SetSelection(w.findNode("floor"));
    s.Pane(1)->SetMode(3);
    QApplication::processEvents();
    // Draws every view again before the picture is taken.
    s.RedrawViews();
    const QString png = testsupport::screenshotDir() + "/vantor_main_window.png";
    ASSERT_TRUE(testsupport::saveScreenshot(&s, png));
    // A second reader sees a picture of the window's size.
    if (testsupport::readerAvailable("identify")) {
        std::string out;
        ASSERT_EQ(testsupport::runProgram({"identify", "-format", "%w %h", png.toStdString()}, &out), 0);
        // The reader's output must be the window's width and height, separated by a blank.
        EXPECT_EQ(out, std::to_string(s.width()) + " " + std::to_string(s.height()));
    }
}

namespace {

// Counts the brushes of an entity list as a map source reader sees them: "{" lines at depth 1.
int countSourceBrushes(const std::string& text)
{
    // Each '{' raises the depth and counts when it raises it to 2; each '}' lowers it. For "{ { }
    // { } }" the count is 2.
    int depth = 0, brushes = 0;
    for (char c : text) {
        if (c == '{' && ++depth == 2)
            ++brushes;
        if (c == '}')
            --depth;
    }
    return brushes;
}

int countBrushes(TQMap& map)
{
    int n = 0;
    // std::function lets the lambda call itself for nested groups.
    std::function<void(TQGroup*)> group = [&](TQGroup* g) {
        // A group's count is its own brushes, those of its entities, and those of its sub-groups.
        n += g->BrushCount();
        for (int i = 0; i < g->EntityCount(); ++i)
            n += g->GetEntity(i)->BrushCount();
        for (int i = 0; i < g->GroupCount(); ++i)
            group(g->GetGroup(i));
    };
    // At the top level the map's entities and groups are counted.
    for (int i = 0; i < map.EntityCount(); ++i)
        n += map.GetEntity(i)->BrushCount();
    for (int i = 0; i < map.GroupCount(); ++i)
        group(map.GetGroup(i));
    return n;
}

// Points the program folder at a temporary one for the life of the object.
struct ProgramDir : testsupport::ScopedEnv {
    // Sets SUITE_PROGRAM_DIR for the guard's life, so the window finds the program folder's files
    // there.
    explicit ProgramDir(const std::filesystem::path& dir) : testsupport::ScopedEnv("SUITE_PROGRAM_DIR", dir.string()) {}
};

} // namespace

TEST(VantorFiles, SaveAsExportAndReopenFromTheCommandLine)
{
    Window w;
    TSketa& s = *w.sketa;
    // The fixture is copied into the temporary folder so the import's level name falls beside it.
    const std::string source = w.dir.copyFixture("map/cube.map").string();
    const std::string expected = testsupport::readText(source);
    ASSERT_TRUE(s.ImportMapFile(source));
    const int brushes = countBrushes(s.Map());
    // Every brush in the source must come through the import.
    EXPECT_EQ(brushes, countSourceBrushes(expected));
    // The imported level is named after the source with ".Vantor" in place of ".map".
    EXPECT_EQ(s.Map().FileName(), (w.dir / "cube.Vantor").string());

    // Save As names the project; Export then writes beside it without asking.
    const std::string project = (w.dir / "Cube Level.Vantor").string();
    w.prompts.files = {project};
    // Status field 1 then names the project.
    ASSERT_TRUE(s.mSaveAsClick());
    EXPECT_EQ(s.StatusText(0), project + " saved.");
    EXPECT_EQ(s.StatusText(1), project);
    EXPECT_TRUE(std::filesystem::exists(project));
    const std::size_t choosers = w.prompts.chooserCaptions.size();
    // Export writes beside the project without opening a chooser, as the unchanged chooser count
    // shows.
    s.mExportClick();
    EXPECT_EQ(w.prompts.chooserCaptions.size(), choosers);
    // The map source ends in ".map" in lower case, the name the build lines give the compilers.
    const std::string exported = (w.dir / "Cube Level.map").string();
    ASSERT_TRUE(std::filesystem::exists(exported));
    EXPECT_EQ(s.StatusText(0), exported + " exported.");
    EXPECT_EQ(countSourceBrushes(testsupport::readText(exported)), brushes);
    // Export As: no full stop.
    const std::string other = (w.dir / "other.MAP").string();
    w.prompts.files = {other};
    s.mExportAsClick();
    EXPECT_EQ(s.StatusText(0), other + " exported");
    // The project saved by Save As is first among the recent files.
    EXPECT_EQ(s.RecentFiles().Entries()[0], project);
    // The window is destroyed here so the INI holds its settings before a second window reads it.
    w.sketa.reset();

    // A new start with the project on the command line opens it.
    plat::ScriptedPrompts prompts;
    // A second window on the same INI, as if the program were started again.
    TSketa again(w.dir / "VANTOR.INI", prompts);
    // A path given to SketaShow is treated as the command line's file.
    again.SketaShow(project);
    EXPECT_EQ(again.Map().FileName(), project);
    EXPECT_EQ(countBrushes(again.Map()), brushes);
    EXPECT_FALSE(again.Map().Modified());
    // Opening a good project asks nothing.
    EXPECT_TRUE(prompts.asked.empty());
    // Cleared so destroying this window asks nothing.
    again.Map().SetModified(false);
}

TEST(VantorFiles, CommandLineFileThatIsMissingIsNamedAndGivesAnUntitledLevel)
{
    Window w;
    // Relative names in the cases are resolved against this working folder.
    testsupport::ScopedCwd cwd(w.dir.path());
    struct Case {
        // Each case gives the command-line argument and the full name the message should contain.
        std::string arg, named;
    } const cases[] = {
        {(w.dir / "nothing-here").string(), (w.dir / "nothing-here.Vantor").string()},
        {"nothing-here.vantor", (w.dir / "nothing-here.vantor").string()},
        {"gone.map", (w.dir / "gone.map").string()},
    };
    for (const Case& c : cases) {
        plat::ScriptedPrompts prompts;
        TSketa s(w.dir / "VANTOR.INI", prompts);
        s.SketaShow(c.arg);
        EXPECT_EQ(s.Map().FileName(), "untitled.vantor") << c.arg;
        // Each missing file gives exactly one error message and leaves an untitled level.
        ASSERT_EQ(prompts.asked.size(), 1u) << c.arg;
        EXPECT_EQ(prompts.asked[0].text, c.named + " not found");
        EXPECT_EQ(prompts.asked[0].icon, plat::PromptIcon::Error);
    }
}

TEST(VantorFiles, CommandLineMapSourceIsImported)
{
    Window w;
    const std::string source = w.dir.copyFixture("map/stairsteptest.map").string();
    plat::ScriptedPrompts prompts;
    TSketa s(w.dir / "VANTOR.INI", prompts);
    s.SketaShow(source);
    // A map source on the command line is imported, not opened as a project.
    EXPECT_EQ(countBrushes(s.Map()), countSourceBrushes(testsupport::readText(source)));
    EXPECT_GT(countBrushes(s.Map()), 0);
    // The imported level is named beside the source with ".Vantor".
    EXPECT_EQ(s.Map().FileName(), (w.dir / "stairsteptest.Vantor").string());
    s.Map().SetModified(false);
}

TEST(VantorFiles, CommandLineRelativeNamesCountFromTheStartFolder)
{
    // The program folder holds files of the same names: a relative name must not reach them.
    testsupport::TempDir program;
    ProgramDir guard(program.path());
    Window w;
    const std::filesystem::path work = w.dir / "work";
    std::filesystem::create_directories(work / "maps");
    const std::string project = (work / "mylevel.vantor").string();
    // The level is saved into the work folder so it can be found by a relative name.
    w.sketa->Map().SetFileName(project);
    ASSERT_TRUE(w.sketa->sbSaveClick());
    const int brushes = countBrushes(w.sketa->Map());
    // The fixture is copied to work/maps/stairs.map.
    w.dir.copyFixture("map/stairsteptest.map", "work/maps/stairs.map");
    std::filesystem::create_directories(program / "maps");
    // Decoys of the same names in the program folder hold contents that are no level or map, so
    // opening them would fail or ask.
    testsupport::writeText(program / "mylevel.vantor", "not a level\r\n");
    testsupport::writeText(program / "maps" / "stairs.map", "{\r\n");
    // Relative names from here on count from the work folder.
    testsupport::ScopedCwd cwd(work);
    {
        plat::ScriptedPrompts prompts;
        TSketa s(w.dir / "VANTOR.INI", prompts);
        s.SketaShow("mylevel.vantor");
        // The relative name is resolved to the work folder's level with its brushes.
        EXPECT_EQ(s.Map().FileName(), project);
        EXPECT_EQ(countBrushes(s.Map()), brushes);
        EXPECT_TRUE(prompts.asked.empty());
    }
    {
        plat::ScriptedPrompts prompts;
        TSketa s(w.dir / "VANTOR.INI", prompts);
        s.SketaShow("maps/stairs.map");
        // A map source reached by a relative name is imported and named beside it.
        EXPECT_EQ(s.Map().FileName(), (work / "maps" / "stairs.Vantor").string());
        EXPECT_GT(countBrushes(s.Map()), 0);
        EXPECT_TRUE(prompts.asked.empty());
        s.Map().SetModified(false);
    }
    {
        // A step back is taken: the status line and the recent files name the file one way.
        testsupport::ScopedCwd inMaps(work / "maps");
        plat::ScriptedPrompts prompts;
        TSketa s(w.dir / "VANTOR.INI", prompts);
        s.SketaShow("../mylevel.vantor");
        EXPECT_EQ(s.Map().FileName(), project);
        EXPECT_EQ(s.StatusText(1), project);
        // Opening the project by its full path afterwards must add no second spelling of it to the
        // recent files.
        ASSERT_TRUE(s.OpenFile(project));
        const TCaseStringList& recent = s.RecentFiles().Entries();
        ASSERT_GT(recent.Count(), 0);
        EXPECT_EQ(recent[0], project);
        // No entry after the first names mylevel, so the "../" spelling was never listed.
        for (int i = 1; i < recent.Count(); ++i)
            EXPECT_EQ(recent[i].find("mylevel"), std::string::npos) << recent[i];
        EXPECT_TRUE(prompts.asked.empty());
    }
}

TEST(VantorFiles, ADamagedProjectIsReportedAndTheLevelStays)
{
    Window w;
    TSketa& s = *w.sketa;
    const std::string bad = (w.dir / "bad.Vantor").string();
    testsupport::writeText(bad, "this is not a level\r\n{\r\n");
    const int before = countBrushes(s.Map());
    // A damaged project makes OpenFile return false and asks a question.
    EXPECT_FALSE(s.OpenFile(bad));
    EXPECT_FALSE(w.prompts.asked.empty());
    EXPECT_EQ(s.Map().FileName(), "untitled.vantor");
    EXPECT_EQ(countBrushes(s.Map()), before);
    // A file that failed to open is not added to the recent files.
    EXPECT_EQ(s.RecentFiles().Entries().Count(), 0);
}

TEST(VantorFiles, PaneModesKeepTheProjectFilesOrder)
{
    // "display:" lists upper-left, upper-right, lower-left, lower-right.
    Window w;
    TSketa& s = *w.sketa;
    const std::uint8_t modes[4] = {3, 5, 1, 6};
    // Modes set pane by pane, in panel order.
    for (int i = 0; i < 4; ++i)
        s.SetPaneMode(s.Pane(i), modes[i]);
    const std::string project = (w.dir / "order.vantor").string();
    s.Map().SetFileName(project);
    ASSERT_TRUE(s.sbSaveClick());
    // The saved project holds a "display:" line with the four modes in panel order, framed by CR
    // LF.
    EXPECT_NE(testsupport::readText(project).find("\r\ndisplay: 3 5 1 6\r\n"), std::string::npos);

    std::string text = testsupport::readText(project);
    const std::size_t at = text.find("display: 3 5 1 6");
    // Sixteen characters is the length of "display: 3 5 1 6", so only that line's text is
    // replaced.
    text.replace(at, 16, "display: 0 2 4 1");
    testsupport::writeText(project, text);
    ASSERT_TRUE(s.OpenFile(project));
    // The modes 0, 2, 4 and 1 come back as top, side, walkthru and front in panel order.
    EXPECT_EQ(w.pane(0).Name(), "top");
    EXPECT_EQ(w.pane(1).Name(), "side");
    EXPECT_EQ(w.pane(2).Name(), "walkthru");
    EXPECT_EQ(w.pane(3).Name(), "front");
}

// The pane sizes a project stores come back as they were, however often it is opened.
TEST(VantorFiles, PaneSizesStayThroughSaveAndOpen)
{
    Window w;
    TSketa& s = *w.sketa;
    const std::string project = (w.dir / "sizes.vantor").string();
    s.Map().SetFileName(project);
    ASSERT_TRUE(s.sbSaveClick());
    // The panel sizes after the first save, compared after each open.
    QSize before[4];
    for (int i = 0; i < 4; ++i)
        before[i] = s.PanePanel(i)->size();
    // Three opens in a row must not make the sizes drift.
    for (int open = 1; open <= 3; ++open) {
        ASSERT_TRUE(s.OpenFile(project));
        QApplication::processEvents();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s.PanePanel(i)->size(), before[i]) << "pane " << i << " after Open " << open;
    }
}

TEST(VantorFiles, FilesThatAreNoProjectAreRefusedAndNotSavedOver)
{
    Window w;
    TSketa& s = *w.sketa;
    // Four thousand bytes of noise from a fixed seed, so each run writes the same file.
    std::string noise(4000, '\0');
    std::uint32_t seed = 7;
    for (char& c : noise)
        c = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    // A well-formed header followed by an entity count of -1 on its fifth line.
    const std::string negative = "VANTOR LEVEL 1.5\r\ngame: 0\r\ndisplay: 0 1 2 4\r\nwindow: 0 0 0\r\n"
                                 "-1    //#ents\r\n0    //#grps\r\n";
    // Each case gives the file name, its text, and the line the message must name.
    struct Case {
        const char* name;
        std::string text;
        const char* line;
    } const cases[] = {{"noise.vantor", noise, "line 1"},
                       {"empty.vantor", "", "line 1"},
                       {"negative.vantor", negative, "line 5"}};
    for (const Case& c : cases) {
        const std::string path = (w.dir / c.name).string();
        testsupport::writeText(path, c.text);
        const int before = countBrushes(s.Map());
        // Cleared so each case counts its own message.
        w.prompts.asked.clear();
        EXPECT_FALSE(s.OpenFile(path)) << c.name;
        // Exactly one message for each bad file, naming the file and the line.
        ASSERT_EQ(w.prompts.asked.size(), 1u) << c.name;
        EXPECT_NE(w.prompts.asked[0].text.find(c.name), std::string::npos) << w.prompts.asked[0].text;
        EXPECT_NE(w.prompts.asked[0].text.find(c.line), std::string::npos) << w.prompts.asked[0].text;
        // The open level stays as it was: its name, its brush count and worldspawn as entity 0.
        EXPECT_EQ(s.Map().FileName(), "untitled.vantor");
        EXPECT_EQ(countBrushes(s.Map()), before);
        EXPECT_EQ(s.Map().GetEntity(0)->ClassName(), "worldspawn");
        // The refused file is not written over.
        EXPECT_EQ(testsupport::readText(path), c.text) << "the file stays as it was";
    }
}

TEST(VantorFiles, RevertOfANeverSavedLevelDoesNothing)
{
    Window w;
    TSketa& s = *w.sketa;
    s.Map().SetModified(true);
    // With no file to go back to, Revert asks nothing and changes nothing.
    s.mRevertClick();
    EXPECT_TRUE(w.prompts.asked.empty());
    EXPECT_TRUE(s.Map().Modified());
}

TEST(VantorWindow, LinksMenuComesFromInternetIniBesideTheProgram)
{
    testsupport::TempDir program;
    // The window looks for internet.ini in this program folder.
    testsupport::ScopedEnv programDir("SUITE_PROGRAM_DIR", program.path().string());
    {
        plat::ScriptedPrompts prompts;
        TSketa s(program / "VANTOR.INI", prompts);
        // Without internet.ini the Internet menu is hidden.
        EXPECT_FALSE(s.mInternet->menuAction()->isVisible());
    }
    // Entries 0 and 1 are read; entry 3 is not read since there is no entry 2.
    testsupport::writeText(program / "internet.ini",
                           "[Net]\r\nurl0=Home|https://example.org/\r\nurl1=Docs|manual.txt|x\r\nurl3=Late|https://late/\r\n");
    {
        plat::ScriptedPrompts prompts;
        TSketa s(program / "VANTOR.INI", prompts);
        EXPECT_TRUE(s.mInternet->menuAction()->isVisible());
        // Two items, labelled by the text before the first '|'.
        ASSERT_EQ(s.mInternet->actions().size(), 2);
        EXPECT_EQ(s.mInternet->actions()[0]->text(), "Home");
        EXPECT_EQ(s.mInternet->actions()[1]->text(), "Docs");
        ASSERT_EQ(s.InternetMenu().Links().size(), 2u);
        // Only the first '|' separates label from target, so the second '|' stays in the target.
        EXPECT_EQ(s.InternetMenu().Links()[1].target, "manual.txt|x");
    }
}

TEST(VantorFiles, ImportThenExportTwiceKeepsTheOriginalMapSource)
{
    testsupport::TempDir program;
    ProgramDir guard(program.path());
    Window w;
    TSketa& s = *w.sketa;
    // The map is copied under the name Sealing.map, so its export target is this file.
    const std::filesystem::path source = w.dir.copyFixture("map/q1_sealing.map", "Sealing.map");
    const std::string original = testsupport::readText(source);
    // The name the original source is kept under when the mapper agrees.
    const std::filesystem::path kept = w.dir / "Sealing.orig.map";

    // The Import MAP item takes its file from this chooser answer.
    w.prompts.files = {source.string()};
    w.fileItem("Import &MAP...")->trigger();
    ASSERT_GT(countBrushes(s.Map()), 0);

    // The first Export would write over the imported file: the mapper is asked, and No keeps it.
    w.prompts.answers = {plat::PromptAnswer::No};
    // The first Export would write over the imported source, so it asks, naming the file the
    // original would be kept as.
    w.fileItem("&Export...")->trigger();
    ASSERT_FALSE(w.prompts.asked.empty());
    EXPECT_NE(w.prompts.asked.back().text.find(kept.string()), std::string::npos) << w.prompts.asked.back().text;
    // After No the source is untouched, and neither the kept copy nor a ".~ma" backup is made.
    EXPECT_EQ(testsupport::readText(source), original);
    EXPECT_FALSE(std::filesystem::exists(kept));
    EXPECT_FALSE(std::filesystem::exists(w.dir / "Sealing.~ma"));

    // Yes: the original is kept aside and the status line says where.
    w.prompts.answers = {plat::PromptAnswer::Yes};
    w.fileItem("&Export...")->trigger();
    // After Yes the original is copied aside, the status names where, and the source is written
    // with the export.
    EXPECT_EQ(testsupport::readText(kept), original);
    EXPECT_NE(s.StatusText(0).find(kept.string()), std::string::npos) << s.StatusText(0);
    const std::string first = testsupport::readText(source);
    EXPECT_NE(first, original);

    // The second Export is the editor's own file: no question, the ".~ma" backup as always.
    const std::size_t asked = w.prompts.asked.size();
    // The second Export asks nothing and backs up the first export as Sealing.~ma; the kept
    // original stays as it was.
    w.fileItem("&Export...")->trigger();
    EXPECT_EQ(w.prompts.asked.size(), asked);
    EXPECT_EQ(testsupport::readText(w.dir / "Sealing.~ma"), first);
    EXPECT_EQ(testsupport::readText(kept), original);
    EXPECT_EQ(s.StatusText(0), source.string() + " exported.");
}

TEST(VantorFiles, FirstSaveAfterAnImportAsksBeforeReplacingAnotherLevel)
{
    // Another level the mapper made beside the map source: under the name the import gives, and
    // under a name that differs from it only in case (a second file on this system).
    for (const char* spelling : {"cube.Vantor", "CUBE.vantor", "cube.VANTOR"}) {
        // Each spelling runs in a fresh window and folder.
        SCOPED_TRACE(spelling);
        Window w;
        TSketa& s = *w.sketa;
        const std::filesystem::path other = w.dir / spelling;
        s.Map().SetFileName(other.string());
        // The other level is saved under the case's spelling before the import.
        ASSERT_TRUE(s.sbSaveClick());
        const std::string otherLevel = testsupport::readText(other);
        const std::filesystem::path source = w.dir.copyFixture("map/cube.map");
        w.prompts.files = {source.string()};
        w.fileItem("Import &MAP...")->trigger();
        // The import names the level with the extension's one spelling.
        ASSERT_EQ(s.Map().FileName(), (w.dir / "cube.Vantor").string());
        // Marked modified so Save has something to write.
        s.Map().SetModified(true);

        w.prompts.asked.clear();
        w.prompts.answers = {plat::PromptAnswer::No};
        // The first save finds the other file and asks about it by its own spelling.
        w.fileItem("&Save...")->trigger();
        ASSERT_EQ(w.prompts.asked.size(), 1u);
        EXPECT_EQ(w.prompts.asked[0].text, other.string() + " already exists.\nDo you want to replace it?");
        // After No the other file is unchanged, no backup is made, and the level stays modified.
        EXPECT_EQ(testsupport::readText(other), otherLevel);
        EXPECT_FALSE(std::filesystem::exists(w.dir / "cube.~va"));
        EXPECT_TRUE(s.Map().Modified());
        // The status says the save was cancelled and the file is as it was.
        EXPECT_EQ(s.StatusText(0), "save cancelled: " + other.string() + " is as it was");

        // Yes replaces that file, keeps its backup and leaves no second level beside it; the
        // next save is to the level's own file.
        w.prompts.answers = {plat::PromptAnswer::Yes};
        // After Yes the level takes the other file's name, and the status reports it saved.
        w.fileItem("&Save...")->trigger();
        EXPECT_FALSE(s.Map().Modified());
        EXPECT_EQ(s.Map().FileName(), other.string());
        EXPECT_EQ(s.StatusText(0), other.string() + " saved.");
        // Counts extensions ignoring case; one level and one backup holding the other level's old
        // text.
        int levels = 0, backups = 0;
        for (const auto& entry : std::filesystem::directory_iterator(w.dir.path())) {
            const std::string ext = plat::lowerCase(entry.path().extension().string());
            levels += ext == ".vantor";
            backups += ext == ".~va";
            if (ext == ".~va") {
                EXPECT_EQ(testsupport::readText(entry.path()), otherLevel);
            }
        }
        EXPECT_EQ(levels, 1);
        EXPECT_EQ(backups, 1);
        // The file now holds the imported level, not the old one.
        const std::string imported = testsupport::readText(other);
        EXPECT_NE(imported, otherLevel);
        w.prompts.asked.clear();
        s.Map().SetModified(true);
        w.fileItem("&Save...")->trigger();
        // The next save goes to the level's own file and asks nothing.
        EXPECT_TRUE(w.prompts.asked.empty());

        // A level opened from its file saves back without a question too.
        ASSERT_TRUE(s.OpenFile(other.string()));
        s.Map().SetModified(true);
        w.fileItem("&Save...")->trigger();
        EXPECT_TRUE(w.prompts.asked.empty());
    }
}

TEST(VantorFiles, SaveAsAsksAboutTheNameWithTheExtensionAdded)
{
    Window w;
    TSketa& s = *w.sketa;
    const std::filesystem::path there = w.dir / "room.Vantor";
    // A file already under the name the extension will give.
    testsupport::writeText(there, "kept\r\n");
    s.Map().SetModified(true);
    // The chooser returns the name without an extension.
    w.prompts.files = {(w.dir / "room").string()};
    w.prompts.answers = {plat::PromptAnswer::No};
    // ".Vantor" is added before the check, so the question names room.Vantor; after No, Save As
    // returns false and nothing changes.
    EXPECT_FALSE(s.mSaveAsClick());
    ASSERT_EQ(w.prompts.asked.size(), 1u);
    EXPECT_EQ(w.prompts.asked[0].text, there.string() + " already exists.\nDo you want to replace it?");
    EXPECT_EQ(testsupport::readText(there), "kept\r\n");
    EXPECT_EQ(s.Map().FileName(), "untitled.vantor");
    EXPECT_TRUE(s.Map().Modified());

    // The chooser asks only about the name as spelt: a level whose name differs in case is
    // asked about here.
    w.prompts.asked.clear();
    // A name that differs from the existing file only in case.
    w.prompts.files = {(w.dir / "ROOM.vantor").string()};
    w.prompts.answers = {plat::PromptAnswer::No};
    EXPECT_FALSE(s.mSaveAsClick());
    ASSERT_EQ(w.prompts.asked.size(), 1u);
    // The question names the file that exists, in its own spelling, and no second file is created.
    EXPECT_EQ(w.prompts.asked[0].text, there.string() + " already exists.\nDo you want to replace it?");
    EXPECT_FALSE(std::filesystem::exists(w.dir / "ROOM.vantor"));
    EXPECT_EQ(testsupport::readText(there), "kept\r\n");
}

TEST(VantorPane, BrushTemplateDrops)
{
    testsupport::TempDir program;
    ProgramDir guard(program.path());
    std::filesystem::create_directories(program / "brush");
    {
        // A cube brush saved as a template in the program folder's brush folder.
        TQBrush cube;
        cube.MakeCube();
        cube.SaveTemplate((program / "brush" / "block.qbt").string());
    }
    // The INI lies in the program folder, so this window is built by hand at 1200 by 900.
    testsupport::writeText(program / "VANTOR.INI", "[setup]\nRunOnce=1\n");
    plat::ScriptedPrompts prompts;
    TSketa s(program / "VANTOR.INI", prompts);
    s.resize(1200, 900);
    s.show();
    s.SketaShow("");
    QApplication::processEvents();
    // The brush loader lists the template by file name without extension.
    TTree2Node* block = s.twBrushLoader->Items()->GetFirstNode();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Text(), "block");
    s.twBrushLoader->SetSelection(block);
    ASSERT_NE(s.CurrentBrushTemplate(), nullptr);
    TVPic& pane = *s.Pane(0);
    // Drops are accepted from the brush loader but not from the level tree.
    EXPECT_TRUE(pane.vPicDragOver(s.PanePanel(0), s.twBrushLoader, 0, 0));
    EXPECT_FALSE(pane.vPicDragOver(s.PanePanel(0), s.tvMap, 0, 0));

    // Nothing selected: into worldspawn, at the point the camera looks at.
    s.tvMap->SetSelection(s.tvMap->Items()->GetFirstNode());
    TQEntity* world = s.Map().GetEntity(0);
    const int before = world->BrushCount();
    TVec3 ahead;
    // The point the camera looks at, where the brush should land.
    pane.Camera().TargetPoint(ahead);
    pane.vPicDragDrop(s.PanePanel(0), s.twBrushLoader, 0, 0);
    ASSERT_EQ(world->BrushCount(), before + 1);
    // The new brush is the last of worldspawn's brushes.
    TQBrush* dropped = world->GetBrush(before);
    EXPECT_TRUE(VectorsEqual(dropped->Origin(), ahead));
    EXPECT_EQ(s.Map().SelectedBrush(), dropped);
    EXPECT_TRUE(s.Map().Modified());

    // A view that looks beyond the world: the brush is not placed there, and the status bar says why.
    s.tvMap->SetSelection(s.tvMap->Items()->GetFirstNode());
    // Cleared so the refused drop can be seen not to mark the level.
    s.Map().SetModified(false);
    // Moved far sideways so the point the camera looks at is beyond the world.
    pane.Camera().MoveSideways(20000);
    pane.Camera().Update();
    pane.vPicDragDrop(s.PanePanel(0), s.twBrushLoader, 0, 0);
    // The refused drop adds no brush, and the status names the brush.
    EXPECT_EQ(world->BrushCount(), before + 1);
    EXPECT_FALSE(s.Map().Modified());
    EXPECT_EQ(s.StatusText(0).rfind("Refused: the brush ", 0), 0u) << s.StatusText(0);
    // The camera is moved back for the next drop.
    pane.Camera().MoveSideways(-20000);
    pane.Camera().Update();

    // An entity selected: into that entity at its origin.
    TTree2Node* start = nullptr;
    for (TTree2Node* n = s.tvMap->Items()->GetFirstNode(); n; n = n->GetNext())
        if (n->Text() == "info_player_start")
            start = n;
    ASSERT_NE(start, nullptr);
    s.tvMap->SetSelection(start);
    // The node's data is known here to be an entity.
    auto* entity = static_cast<TQEntity*>(static_cast<TQMovable*>(start->Data()));
    pane.vPicDragDrop(s.PanePanel(0), s.twBrushLoader, 0, 0);
    ASSERT_EQ(entity->BrushCount(), 1);
    // The entity had no brushes before; the dropped one lies at the origin.
    EXPECT_TRUE(VectorsEqual(entity->GetBrush(0)->Origin(), {0, 0, 0}));
    // The tree's pop-up names the template, two blanks before the word.
    s.tvMap->SetSelection(start);
    s.pmTreePopup();
    // With a template selected in the loader, the pop-up's brush item is enabled and quotes the
    // template's name.
    EXPECT_TRUE(s.pmBrushItem->isEnabled());
    EXPECT_EQ(s.pmBrushItem->text(), "\"block\"  brush");
    // Cleared so destroying the window asks nothing.
    s.Map().SetModified(false);
}

TEST(VantorFiles, GroupLibraryRoundTrip)
{
    Window w;
    TSketa& s = *w.sketa;
    TTree2Node* room = w.findNode("start room");
    s.tvMap->SetSelection(room);
    auto* group = static_cast<TQGroup*>(static_cast<TQMovable*>(room->Data()));
    // The group saved to the library is the one selected.
    const std::string file = (w.dir / "room.qGP").string();
    w.prompts.files = {file};
    s.SaveGroupLibrary();
    ASSERT_TRUE(std::filesystem::exists(file));
    const int groups = s.Map().GroupCount();
    w.prompts.files = {file};
    // Loading the same file adds a group at the end of the map's groups, with the same counts, and
    // selects it.
    s.LoadGroupLibrary();
    ASSERT_EQ(s.Map().GroupCount(), groups + 1);
    TQGroup* loaded = s.Map().GetGroup(groups);
    EXPECT_EQ(loaded->BrushCount(), group->BrushCount());
    EXPECT_EQ(loaded->EntityCount(), group->EntityCount());
    EXPECT_EQ(s.Map().SelectedObject(), loaded);
    // A damaged file is reported and adds nothing.
    testsupport::writeText(w.dir / "bad.qGP", "nonsense\r\n");
    w.prompts.files = {(w.dir / "bad.qGP").string()};
    const std::size_t asked = w.prompts.asked.size();
    // A damaged file adds no group and gives one message.
    s.LoadGroupLibrary();
    EXPECT_EQ(s.Map().GroupCount(), groups + 1);
    EXPECT_EQ(w.prompts.asked.size(), asked + 1);
}

TEST(VantorWindow, ActivationWritesRunReadMeOnce)
{
    Window w;
    // Activation writes RunReadMe to the INI at once.
    w.sketa->SketaActivate();
    plat::ProfileFile ini(w.dir / "VANTOR.INI");
    EXPECT_TRUE(ini.readBool("setup", "RunReadMe", false));
}

TEST(VantorWindow, GamePaletteColoursThePanes)
{
    Window w;
    TSketa& s = *w.sketa;
    const std::string file = testsupport::fixture("palette/palette.lmp").string();
    const std::vector<std::uint8_t> raw = testsupport::readBytes(file);
    ASSERT_GE(raw.size(), 768u);
    // Loading the palette makes the wire buffer draw with it; no textures come with it.
    s.LoadGamePalette(file);
    ASSERT_NE(s.GamePalette(), nullptr);
    EXPECT_EQ(s.WireBuffer().Palette(), s.GamePalette());
    EXPECT_EQ(s.TextureList().TextureCount(), 0);
    // The shown colours are the palette's (the display translation may move entries; the
    // background colour black is among them).
    const TPaletteColors& colours = s.WireBuffer().Colors();
    bool black = false;
    // Black must be among the shown colours.
    for (const auto& c : colours)
        black = black || (c.r == 0 && c.g == 0 && c.b == 0);
    EXPECT_TRUE(black);
    s.RedrawViews();
    // A missing palette is said on the status bar and leaves the default colours.
    s.LoadGamePalette((w.dir / "none.lmp").string());
    EXPECT_EQ(s.GamePalette(), nullptr);
    EXPECT_NE(s.StatusText(0).find("none.lmp"), std::string::npos);
    s.RedrawViews();
}

TEST(VantorTree, PopupItemsFollowTheSelectedNode)
{
    Window w;
    TSketa& s = *w.sketa;
    // The root node: only the hide-all, show-all and empty-group items apply.
    s.tvMap->SetSelection(s.tvMap->Items()->GetFirstNode());
    s.pmTreePopup();
    EXPECT_EQ(s.pmShow->text(), "show all");
    EXPECT_TRUE(s.pmhideall->isVisible());
    EXPECT_FALSE(s.pmPaste->isEnabled());
    EXPECT_FALSE(s.pmPasteHere->isEnabled());
    EXPECT_TRUE(s.pmEmptyGroupItem->isEnabled());
    EXPECT_FALSE(s.pmBrushItem->isEnabled());
    EXPECT_EQ(s.pmGroupItem->text(), "group");
    // The level's node has nothing to delete, cut, copy, rename or turn.
    for (QAction* a : {s.pmDelete, s.pmCut, s.pmCopy, s.pmRename, s.pmNormalize, s.pmNegBrush})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();

    // A brush enables all the editing items; its show item reads "hide".
    s.tvMap->SetSelection(w.findNode("floor"));
    s.pmTreePopup();
    for (QAction* a : {s.pmDelete, s.pmCut, s.pmCopy, s.pmRename, s.pmNormalize, s.pmNegBrush})
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(s.pmShow->text(), "hide");
    EXPECT_FALSE(s.pmhideall->isVisible());
    EXPECT_TRUE(s.pmNormalize->isVisible());
    EXPECT_EQ(s.pmNegBrush->text(), "negative brush");
    EXPECT_TRUE(s.pmNegBrush->isEnabled());
    EXPECT_FALSE(s.pmPasteHere->isEnabled());
    EXPECT_FALSE(s.pmEmptyGroupItem->isEnabled());
    // Turning the brush negative makes the item offer "positive brush".
    s.pmNegBrushClick();
    s.pmTreePopup();
    EXPECT_EQ(s.pmNegBrush->text(), "positive brush");
    // Copies the floor so the paste items have something to paste for the entity below.
    s.sbCutClick(false);

    s.tvMap->SetSelection(w.findNode("info_player_start"));
    s.pmTreePopup();
    // For an entity the same item reads "subtract brushes", and normalize is hidden.
    EXPECT_EQ(s.pmNegBrush->text(), "subtract brushes");
    EXPECT_FALSE(s.pmNormalize->isVisible());
    EXPECT_TRUE(s.pmPaste->isEnabled());
    EXPECT_TRUE(s.pmPasteHere->isEnabled()); // an entity takes a brush
    EXPECT_FALSE(s.pmEmptyGroupItem->isEnabled());

    s.tvMap->SetSelection(w.findNode("start room"));
    s.pmTreePopup();
    // A group takes a paste here and a new empty group.
    EXPECT_TRUE(s.pmPasteHere->isEnabled());
    EXPECT_TRUE(s.pmEmptyGroupItem->isEnabled());
    // Hiding the group hides it; the item then offers to show it.
    s.pmShowHideClick(false);
    s.pmTreePopup();
    EXPECT_EQ(s.pmShow->text(), "show");
    s.Map().SetModified(false);
}

TEST(VantorPane, ShiftClickPicksAndResizeFollowsThePanel)
{
    Window w;
    TSketa& s = *w.sketa;
    s.tvMap->SetSelection(s.tvMap->Items()->GetFirstNode());
    // The floor's edge in the top view: its corner projected.
    TQMovable* floor = static_cast<TQMovable*>(w.findNode("floor")->Data());
    // One corner of the floor, which is 512 units wide, at x = -256.
    Vertex v{};
    v.p0 = -256;
    v.p1 = 0;
    v.p2 = 0;
    w.pane(0).Camera().Update();
    w.pane(0).Camera().Project(v);
    // A Shift press picks the object under the pointer and holds no button.
    send(s.PanePanel(0), QEvent::MouseButtonPress, QPoint(v.x, v.y), Qt::LeftButton, Qt::LeftButton,
         Qt::ShiftModifier);
    EXPECT_FALSE(w.pane(0).ButtonDown());
    EXPECT_NE(s.Map().SelectedObject(), nullptr);
    (void)floor;

    // After the window shrinks, each camera follows its panel, and the shared wire buffer stays at
    // least as large as every panel.
    s.resize(1000, 700);
    QApplication::processEvents();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.pane(i).Camera().Width(), s.PanePanel(i)->width()) << i;
        EXPECT_EQ(w.pane(i).Camera().Height(), s.PanePanel(i)->height()) << i;
        EXPECT_GE(s.WireBuffer().Width(), s.PanePanel(i)->width());
        EXPECT_GE(s.WireBuffer().Height(), s.PanePanel(i)->height());
    }
}

TEST(VantorFiles, RevertAndRecentFiles)
{
    Window w;
    TSketa& s = *w.sketa;
    const std::string project = (w.dir / "room.Vantor").string();
    w.prompts.files = {project};
    ASSERT_TRUE(s.mSaveAsClick());
    // Counted after the save, to compare after the revert.
    const int brushes = countBrushes(s.Map());
    s.tvMap->SetSelection(w.findNode("floor"));
    s.mDeleteClick();
    ASSERT_EQ(countBrushes(s.Map()), brushes - 1);
    // Cancel keeps the change; OK reads the saved file again.
    w.prompts.answers = {plat::PromptAnswer::Cancel};
    // Cancel keeps the change.
    s.mRevertClick();
    EXPECT_EQ(countBrushes(s.Map()), brushes - 1);
    EXPECT_EQ(w.prompts.asked.back().text, "Revert to previous saved version?");
    w.prompts.answers = {plat::PromptAnswer::Ok};
    // Ok reads the saved file again and clears the modified flag.
    s.mRevertClick();
    EXPECT_EQ(countBrushes(s.Map()), brushes);
    EXPECT_FALSE(s.Map().Modified());

    // A recent file deleted meanwhile stays listed; clicking it opens nothing.
    s.RecentFiles().Add((w.dir / "gone.Vantor").string());
    const std::size_t asked = w.prompts.asked.size();
    // Clicking a file that is not there opens nothing, asks nothing, and leaves it listed first.
    s.RecentFiles().ItemClick(0);
    EXPECT_EQ(s.Map().FileName(), project);
    EXPECT_EQ(w.prompts.asked.size(), asked);
    EXPECT_EQ(s.RecentFiles().Entries()[0], (w.dir / "gone.Vantor").string());
    // Clicking the project reopens it.
    s.RecentFiles().ItemClick(1);
    EXPECT_EQ(s.Map().FileName(), project);
    EXPECT_EQ(s.RecentFiles().Entries()[0], project);
}

TEST(VantorFiles, ARefusedImportLeavesTheOpenLevelAsItWas)
{
    Window w;
    TSketa& s = *w.sketa;
    ASSERT_TRUE(s.ImportMapFile(w.dir.copyFixture("map/testrotators.map").string()));
    const std::string project = (w.dir / "Rotators.vantor").string();
    w.prompts.files = {project};
    ASSERT_TRUE(s.mSaveAsClick());
    const std::string saved = testsupport::readText(project);
    const int brushes = countBrushes(s.Map());
    // The first entity is kept by pointer to show later that the level was not replaced.
    TQEntity* first = s.Map().GetEntity(0);
    const int entities = s.Map().EntityCount();

    // The first part of the same map, cut off inside a block, through File > Import MAP.
    const std::string text = testsupport::readText(testsupport::fixture("map/testrotators.map"));
    // The first two thirds of the map text, cut off part of the way through.
    testsupport::writeText(w.dir / "cut.map", text.substr(0, text.size() * 2 / 3));
    // A real map with one point entity's closing brace (line 89) taken out: it once read with
    // the entities after it merged and a warning about bad brushes.
    const std::string glass = testsupport::readText(testsupport::fixture("map/glasstest.map"));
    std::string::size_type at = glass.find("\"angle\" \"90\"\n}\n// entity 2");
    ASSERT_NE(at, std::string::npos);
    // The "}\n" after the found text; removing those two characters drops the entity's closing
    // brace.
    at = glass.find("}\n", at);
    testsupport::writeText(w.dir / "lost.map", glass.substr(0, at) + glass.substr(at + 2));
    // Each file is tried once with the level saved and once with it modified.
    struct Case {
        const char* file;
        const char* says;
        bool modified;
    } const cases[] = {
        {"cut.map", " is not closed at the end of the file.", false},
        {"cut.map", " is not closed at the end of the file.", true},
        {"lost.map", "\" the entity opened in line 85 is not closed before line 90.", false},
        {"lost.map", "\" the entity opened in line 85 is not closed before line 90.", true},
    };
    for (const Case& c : cases) {
        const bool modified = c.modified;
        SCOPED_TRACE(std::string(c.file) + (modified ? " modified" : " saved"));
        // Set per case so the check after the import shows the flag kept as it was.
        s.Map().SetModified(modified);
        w.prompts.asked.clear();
        w.prompts.answers = {plat::PromptAnswer::No}; // keep the changes unsaved for now
        w.prompts.files = {(w.dir / c.file).string()};
        s.mImportMAPClick();
        ASSERT_FALSE(w.prompts.asked.empty());
        const std::string told = w.prompts.asked.back().text;
        // The message starts with the missing right brace and the file's path, then says where; it
        // must not mention bad brushes.
        EXPECT_EQ(told.rfind("bad map data. missing right brace: in \"" + (w.dir / c.file).string() + "\"", 0), 0u)
            << told;
        EXPECT_NE(told.find(c.says), std::string::npos) << told;
        EXPECT_EQ(told.find("bad brushes"), std::string::npos) << told;
        EXPECT_EQ(s.Map().EntityCount(), entities);
        // The first entity is the same object, so the level was not rebuilt.
        EXPECT_EQ(s.Map().GetEntity(0), first);
        EXPECT_EQ(countBrushes(s.Map()), brushes);
        EXPECT_EQ(s.Map().FileName(), project);
        EXPECT_EQ(s.Map().Modified(), modified);
        // The root node still names the project.
        EXPECT_EQ(s.tvMap->Items()->GetFirstNode()->Text(), project);
    }
    // Saving now writes the level that was open.
    s.Map().SetModified(true);
    ASSERT_TRUE(s.sbSaveClick());
    // Saving writes the same text as before the refused imports.
    EXPECT_EQ(testsupport::readText(project), saved);
}

TEST(VantorFiles, SaveAsAfterAnImportStartsBesideTheMapSource)
{
    Window w;
    std::filesystem::create_directories(w.dir / "maps");
    const std::filesystem::path source = w.dir / "maps" / "cube.map";
    std::filesystem::copy_file(testsupport::fixture("map/cube.map"), source);
    w.prompts.files = {source.string()};
    w.fileItem("Import &MAP...")->trigger();
    ASSERT_EQ(w.sketa->Map().FileName(), (w.dir / "maps" / "cube.Vantor").string());
    // The chooser is cancelled; only its starting folder matters.
    w.prompts.files = {std::nullopt};
    w.fileItem("Save &As...")->trigger();
    ASSERT_FALSE(w.prompts.chooserFolders.empty());
    // Save As after an import starts in the map source's folder, compared without its trailing
    // slash.
    EXPECT_EQ(plat::excludeTrailingSlash(w.prompts.chooserFolders.back()), (w.dir / "maps").string());
}

TEST(VantorWindow, ClosingWithAPasteBoxFocusedRunsNoHandlerOfTheWindow)
{
    Window w;
    TSketa& s = *w.sketa;
    // Text typed into the box while it has the focus is still being edited when the window goes.
    QLineEdit* box = s.tb97sx;
    box->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(box, "12");
    // A child that goes first when the window's children are taken down: by then the window
    // is no TSketa any more, and the box still reports its editing finished.
    auto* probe = new QWidget(&s);
    // lower moves the probe to the bottom of the stacking order, among the first children to be
    // deleted.
    probe->lower();
    bool stillConnected = true;
    // disconnect returns true only if the box's signal was still connected to the window; the
    // signal is then emitted as the box would emit it.
    QObject::connect(probe, &QObject::destroyed, [&stillConnected, box, window = static_cast<QObject*>(&s)] {
        stillConnected = QObject::disconnect(box, SIGNAL(editingFinished()), window, nullptr);
        emit box->editingFinished();
    });
    w.sketa->Map().SetModified(false);
    w.sketa.reset();
    // The window has broken that connection before its children are taken down.
    EXPECT_FALSE(stillConnected);
}

// Help opens its file with the desktop's opener: a file that is there but that no program can
// open is not called missing, and the status bar says which of the two it is.
TEST(VantorWindow, HelpSaysWhyItsFileDidNotOpen)
{
    testsupport::TempDir prog;
    testsupport::ScopedEnv programDir("SUITE_PROGRAM_DIR", prog.path().string());
    // The help file is there but no program can open it.
    testsupport::writeText(prog / "vantor.hlp", "help");
    std::filesystem::create_directories(prog / "no programs");
    // PATH points only at an empty folder, so no opener can be found.
    testsupport::ScopedEnv path("PATH", (prog / "no programs").string());
    Window w;
    // Compares text with '&' removed, unlike fileItem.
    auto helpItem = [&](const QString& text) {
        for (QAction* a : w.sketa->mHelp->actions())
            if (QString(a->text()).remove('&') == text)
                return a;
        ADD_FAILURE() << text.toStdString();
        return static_cast<QAction*>(nullptr);
    };
    helpItem("Topics")->trigger();
    const std::string shown = w.sketa->StatusText(0);
    // The message starts with the file's path, then says no program can open it.
    EXPECT_EQ(shown.rfind("Cannot open the help file " + (prog / "vantor.hlp").string() + ": ", 0), 0u) << shown;
    EXPECT_NE(shown.find("no program to open it"), std::string::npos) << shown;
    helpItem("Tutorial")->trigger();
    // The tutorial's file does not exist, and the message says so instead.
    EXPECT_EQ(w.sketa->StatusText(0),
              "Cannot open the help file " + (prog / "Tutor.Hlp").string() + ": the file does not exist.");
}
