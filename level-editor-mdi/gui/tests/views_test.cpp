// The view panes and the build console of the real frame, driven as a user drives them on a
// desktop whose window manager takes Alt+drag: the middle button and the wheel, the centre
// handle of the selection box, an unchanged view drawn again, and closing the frame while a
// build runs.
#include "level-editor-mdi/gui/fbuild.h"
#include "level-editor-mdi/gui/mdi.h"
#include "level-editor-mdi/gui/sketa.h"
#include "level-editor-mdi/gui/vpic.h"

#include "level-editor-mdi/v1core/map.h"
#include "level-editor/common/draw/qt/paintpanel.h"
#include "level-editor/common/widgets/tree2view.h"
#include "platform/core/prompts.h"
#include "platform/qt/batch_console.h"
#include "level-editor-mdi/gui/tests/frame_support.h"
#include "testsupport/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>

using namespace vantor1;
namespace fs = std::filesystem;

namespace {

void paneMouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, buttons, keys);
    QApplication::sendEvent(w, &e);
}

void paneDrag(QWidget* w, Qt::MouseButton button, Qt::KeyboardModifiers keys, QPoint from, QPoint by)
{
    paneMouse(w, QEvent::MouseButtonPress, from, button, button, keys);
    paneMouse(w, QEvent::MouseMove, from + by, Qt::NoButton, button, keys);
    paneMouse(w, QEvent::MouseButtonRelease, from + by, button, Qt::NoButton, keys);
}

void paneWheel(QWidget* w, QPoint p, int delta)
{
    QWheelEvent e(QPointF(p), QPointF(w->mapToGlobal(p)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

bool waitUntil(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(5);
    return done();
}

void stub(const fs::path& path, const std::string& body)
{
    testsupport::writeText(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
}

// A frame with Quake's program, the palette and one texture archive, as a user has set it up.
struct ViewsFrame : ::testing::Test {
    testsupport::TempDir dir;
    testsupport::ScopedEnv programDir{"SUITE_PROGRAM_DIR", dir.path().string()};
    plat::ScriptedPrompts prompts;
    std::unique_ptr<TSketa> frame;

    void SetUp() override
    {
        fs::create_directories(dir / "quake" / "id1" / "maps");
        const fs::path wad = dir.copyFixture("wad/cr8_czg.wad");
        WriteFoundGame(dir, "[wad]\r\nnum=1\r\nfile0=" + wad.string() + "\r\n");
        frame = std::make_unique<TSketa>(prompts, dir / "vantor1.INI");
        ASSERT_TRUE(frame->SketaCreate());
        frame->resize(1000, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    }
    void TearDown() override
    {
        if (frame)
            for (QMdiSubWindow* sub : frame->findChildren<QMdiSubWindow*>())
                if (auto* child = qobject_cast<TfMdi*>(sub->widget()))
                    child->Map().SetModified(false);
        frame.reset();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<plat::BatchConsole*>(top))
                top->close();
    }
    TfMdi* newLevel()
    {
        TfMdi* child = frame->mNewClick();
        if (child) {
            child->parentWidget()->showMaximized();
            QApplication::processEvents();
        }
        return child;
    }
    // The new level's west wall, chosen in the map tree.
    vantor::TQMovable* selectWestWall(TfMdi* child)
    {
        vantor::TQMovable* wall = nullptr;
        TQGroup* room = child->Map().Groups()[0];
        for (int i = 0; i < room->Brushes().Count(); ++i)
            if (room->Brushes().GetBrush(i)->Name() == "west wall")
                wall = room->Brushes().GetBrush(i);
        if (wall) {
            child->Tree()->setCurrentItem(dynamic_cast<vantor::TTree2Node*>(wall->TreeNode()));
            QApplication::processEvents();
        }
        return wall;
    }
};

QPoint middleOf(QWidget* w) { return w->rect().center(); }

} // namespace

// Window managers take Alt+drag: the middle button does what Alt and the left button do, and the
// wheel zooms the plan views about the pointer and walks the walk-through.
TEST_F(ViewsFrame, MiddleButtonStandsForAltAndTheWheelZoomsAndWalks)
{
    TfMdi* child = newLevel();
    ASSERT_NE(child, nullptr);
    vantor::TCamera& plan = child->Top().Camera();
    plan.SetParallelScale(0.3);
    ASSERT_GT(child->dpTop->height() / 4, 40);
    paneDrag(child->dpTop, Qt::MiddleButton, Qt::NoModifier, middleOf(child->dpTop), {0, 40});
    EXPECT_NEAR(plan.ParallelScale(), 0.3 * 1.4, 1e-12);
    EXPECT_FALSE(child->Top().ButtonDown());

    child->cPage->setCurrentWidget(child->tsIso);
    QApplication::processEvents();
    const int yaw = child->Iso().Camera().Yaw();
    paneDrag(child->dpIso, Qt::MiddleButton, Qt::NoModifier, middleOf(child->dpIso), {50, 0});
    EXPECT_EQ(child->Iso().Camera().Yaw(), (yaw + 10) % 360);

    child->cPage->setCurrentWidget(child->tsWThru);
    QApplication::processEvents();
    vantor::TCamera& walk = child->WalkThru().Camera();
    const int heading = walk.Yaw();
    const TVec3 start = walk.Position();
    paneDrag(child->dpWThru, Qt::MiddleButton, Qt::NoModifier, middleOf(child->dpWThru), {0, -40});
    EXPECT_EQ(walk.Yaw(), heading);
    EXPECT_NEAR(std::hypot(walk.Position().x - start.x, walk.Position().y - start.y), 40.0, 1e-9);

    // The wheel walks 32 units a notch, ahead and back.
    const TVec3 before = walk.Position();
    paneWheel(child->dpWThru, middleOf(child->dpWThru), 120);
    EXPECT_NEAR(walk.Position().x - before.x, 32 * vantor::CosDeg(walk.Yaw()), 1e-9);
    EXPECT_NEAR(walk.Position().y - before.y, 32 * vantor::SinDeg(walk.Yaw()), 1e-9);
    paneWheel(child->dpWThru, middleOf(child->dpWThru), -120);
    EXPECT_NEAR(walk.Position().x, before.x, 1e-9);
    EXPECT_NEAR(walk.Position().y, before.y, 1e-9);

    // In the plan view a notch zooms in by a quarter about the pointer, up to the drag's limit.
    child->cPage->setCurrentWidget(child->ts2D);
    QApplication::processEvents();
    plan.SetParallelScale(0.3);
    plan.Update();
    const QPoint at = middleOf(child->dpTop) + QPoint(60, 30);
    const double across = (at.x() - plan.CentreX()) / 0.3, up = (plan.Height() - at.y() - plan.CentreY()) / 0.3;
    const TVec3 under = vantor::VectorAdd(plan.Position(), vantor::VectorAdd(vantor::ScaleVector(plan.RightVector(), across),
                                                                             vantor::ScaleVector(plan.UpVector(), up)));
    paneWheel(child->dpTop, at, 120);
    EXPECT_NEAR(plan.ParallelScale(), 0.375, 1e-12);
    Vertex v = vantor::MakeVertex(under);
    plan.Update();
    plan.Project(v);
    EXPECT_EQ(QPoint(v.x, v.y), at);
    for (int i = 0; i < 40; ++i)
        paneWheel(child->dpTop, at, 120);
    EXPECT_DOUBLE_EQ(plan.ParallelScale(), 5.0);
}

// The centre of an unrotated wall's box, dragged in the top view, moves the wall by the
// pointer's steps; the z axis tip lies on the centre there.
TEST_F(ViewsFrame, TheCentreHandleMovesAnUnrotatedObject)
{
    TfMdi* child = newLevel();
    ASSERT_NE(child, nullptr);
    vantor::TQMovable* wall = selectWestWall(child);
    ASSERT_NE(wall, nullptr);
    child->dpTop->repaint();
    ASSERT_EQ(child->Map().SelectedObject(), wall);
    ASSERT_TRUE(vantor::IsNullVector(wall->Rotation()));
    Vertex centre = child->Map().SizingHandle().WorldPoint(0);
    child->Top().Camera().Update();
    child->Top().Camera().Project(centre);
    const TVec3 before = wall->Origin();
    paneDrag(child->dpTop, Qt::LeftButton, Qt::NoModifier, QPoint(centre.x, centre.y), {12, 7});
    EXPECT_EQ(child->Map().SizingHandle().ActiveHandle(), 0);
    EXPECT_DOUBLE_EQ(wall->Origin().x - before.x, 12);
    EXPECT_DOUBLE_EQ(wall->Origin().y - before.y, -7);
    EXPECT_DOUBLE_EQ(wall->Origin().z, before.z);
}

// A drag of the centre handle that would carry the wall out of the world is refused as a typed
// value is: the wall stays where it was, the level stays unmodified and the status bar names
// where it would have gone.
TEST_F(ViewsFrame, ADragOutOfTheWorldIsRefused)
{
    TfMdi* child = newLevel();
    ASSERT_NE(child, nullptr);
    vantor::TQMovable* wall = selectWestWall(child);
    ASSERT_NE(wall, nullptr);
    child->dpTop->repaint();
    ASSERT_EQ(child->Map().SelectedObject(), wall);
    child->Map().SetModified(false);
    Vertex centre = child->Map().SizingHandle().WorldPoint(0);
    child->Top().Camera().Update();
    child->Top().Camera().Project(centre);
    const TVec3 before = wall->Origin();
    QWidget* panel = child->dpTop;
    const int step = panel->width() / 4 - 10;
    const QPoint c = panel->rect().center(), far(panel->width() - 2, c.y());
    paneMouse(panel, QEvent::MouseButtonPress, QPoint(centre.x, centre.y), Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(child->Map().SizingHandle().ActiveHandle(), 0);
    // The pointer goes back to the pane's centre between steps, as the pane puts it there.
    paneMouse(panel, QEvent::MouseMove, far, Qt::NoButton, Qt::LeftButton);
    for (int i = 0; i * step < 9000; ++i) {
        paneMouse(panel, QEvent::MouseMove, c + QPoint(step, 0), Qt::NoButton, Qt::LeftButton);
        paneMouse(panel, QEvent::MouseMove, far, Qt::NoButton, Qt::LeftButton);
    }
    paneMouse(panel, QEvent::MouseMove, c + QPoint(step, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_GT(child->Map().SizingHandle().Origin().x, 4096) << "the box went beyond the world";
    paneMouse(panel, QEvent::MouseButtonRelease, c + QPoint(step, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(vantor::VectorsEqual(wall->Origin(), before));
    EXPECT_FALSE(child->Map().Modified());
    EXPECT_EQ(frame->StatusText(0).rfind("Refused: the brush \"west wall\" reaches x = ", 0), 0u)
        << frame->StatusText(0);
    EXPECT_TRUE(vantor::VectorsEqual(child->Map().SizingHandle().Origin(), wall->Origin())) << "the box is back";
}

namespace {

// Counts the paints a widget gets.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// Grid on, snap on, grid 64 from the Grid menu: dragging the centre handle or a corner handle
// in a plan pane lands on the grid, as in the level editor, and after the drag the other two
// plan panes are drawn again with the object where it went.
TEST_F(ViewsFrame, SnapToGridSnapsHandleDragsAndTheOtherPanesFollow)
{
    TfMdi* child = newLevel();
    ASSERT_NE(child, nullptr);
    QAction* gridOn = MenuAction(*frame, "Grid/Grid On");
    QAction* snap = MenuAction(*frame, "Grid/Snap To Grid");
    ASSERT_TRUE(gridOn && snap);
    if (!frame->GridIsOn())
        gridOn->trigger();
    if (!frame->SnapOn())
        snap->trigger();
    frame->SetGridSize(64);
    ASSERT_EQ(frame->StatusText(2), "grid: 64");
    ASSERT_EQ(frame->StatusText(3), "snap: on");

    vantor::TQMovable* wall = selectWestWall(child);
    ASSERT_NE(wall, nullptr);
    // The wall in the middle of the top pane, small enough for its corners to be near it.
    child->CenterOn(wall);
    child->Top().Camera().SetParallelScale(0.1);
    child->dpTop->repaint();
    ASSERT_EQ(child->Map().SelectedObject(), wall);
    auto handleAt = [&](int i) {
        Vertex v = child->Map().SizingHandle().WorldPoint(i);
        child->Top().Camera().Update();
        child->Top().Camera().Project(v);
        return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
    };
    auto onGrid = [](double v) { return std::fmod(std::abs(v), 64.0) == 0; };

    PaintCount front, side;
    child->dpFront->installEventFilter(&front);
    child->dpSide->installEventFilter(&side);
    // The centre handle, 40 pixels to the right: 40 units unsnapped, onto the grid snapped.
    const TVec3 before = wall->Origin();
    const QPoint centre = handleAt(0);
    paneMouse(child->dpTop, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    paneMouse(child->dpTop, QEvent::MouseMove, centre + QPoint(40, 0), Qt::NoButton, Qt::LeftButton);
    QApplication::processEvents();
    front.paints = side.paints = 0;
    paneMouse(child->dpTop, QEvent::MouseButtonRelease, centre + QPoint(40, 0), Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    EXPECT_EQ(child->Map().SizingHandle().ActiveHandle(), 0);
    EXPECT_TRUE(onGrid(wall->Origin().x)) << wall->Origin().x;
    EXPECT_TRUE(onGrid(wall->Origin().y)) << wall->Origin().y;
    EXPECT_LE(std::abs(wall->Origin().x - (before.x + 40)), 32);
    EXPECT_DOUBLE_EQ(wall->Origin().z, before.z) << "the top pane leaves the height alone";
    EXPECT_GT(front.paints, 0) << "the front pane shows the moved wall";
    EXPECT_GT(side.paints, 0) << "the side pane shows the moved wall";

    // A handle on the box's edge, dragged outwards, scales onto the grid as well.
    child->dpTop->repaint();
    const TVec3 scale = wall->Scale();
    const QPoint corner = handleAt(5);
    paneDrag(child->dpTop, Qt::LeftButton, Qt::NoModifier, corner, {corner.x() > handleAt(0).x() ? 40 : -40, 0});
    EXPECT_GE(child->Map().SizingHandle().ActiveHandle(), 5) << "a handle on the box's edge";
    EXPECT_GT(wall->Scale().x, scale.x);
    // The face that was dragged lands on a grid line; the other stays where it was.
    const double low = wall->Origin().x - wall->Scale().x / 2, high = wall->Origin().x + wall->Scale().x / 2;
    EXPECT_TRUE(onGrid(low) || onGrid(high)) << "faces at " << low << " and " << high;

    // Snap off: the same drag moves exactly as far as the pointer.
    snap->trigger();
    ASSERT_EQ(frame->StatusText(3), "snap: off");
    child->dpTop->repaint();
    const TVec3 unsnapped = wall->Origin();
    paneDrag(child->dpTop, Qt::LeftButton, Qt::NoModifier, handleAt(0), {40, 0});
    EXPECT_DOUBLE_EQ(wall->Origin().x - unsnapped.x, 40);
}

// The texture-mapped page drawn again without a change (an expose, a dialog closing over it)
// shows the same pixels each time.
TEST_F(ViewsFrame, AnUnchangedTexturedViewDrawnAgainShowsTheSamePixels)
{
    TfMdi* child = newLevel();
    ASSERT_NE(child, nullptr);
    child->cPage->setCurrentWidget(child->tsTex);
    QApplication::processEvents();
    const QImage first = child->dpTex->grab().toImage();
    int drawn = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            drawn += first.pixel(x, y) != first.pixel(0, first.height() - 1);
    ASSERT_GT(drawn, first.width() * first.height() / 4) << "the start room's walls fill the view";
    for (int i = 1; i < 6; ++i) {
        const QImage again = child->dpTex->grab().toImage();
        int changed = 0;
        for (int y = 0; y < first.height(); ++y)
            for (int x = 0; x < first.width(); ++x)
                changed += again.pixel(x, y) != first.pixel(x, y);
        EXPECT_EQ(changed, 0) << "draw " << i;
    }
}

// The frame closed while the build runs in the console: the program goes on until the console
// is closed too, the build finishes and the level is copied into the game's maps folder. The
// console opens over the middle of the frame and closes with Escape or its Close button once the
// batch has ended, not before.
TEST_F(ViewsFrame, ClosingTheFrameDuringABuildLetsTheBuildFinish)
{
    const fs::path bin = dir / "bin";
    const fs::path gate = dir / "frame closed";
    fs::create_directories(bin);
    // Compilers as strict as the real ones: each opens exactly the file it is given (".map" or
    // ".bsp" added to a bare name) and fails without it; qbsp waits until the frame has closed.
    for (const auto& [tool, ext] : {std::pair{"qbsp", ".map"}, std::pair{"light", ".bsp"}, std::pair{"vis", ".bsp"}})
        stub(bin / tool,
             std::string(tool == std::string("qbsp")
                             ? "echo \"qbsp waits\"\nwhile [ ! -f \"" + gate.string() + "\" ]; do sleep 0.02; done\n"
                             : "") +
                 "f=\"$1" + ext + "\"\n"
                 "if [ ! -f \"$f\" ]; then echo \"" + tool + ": cannot open $f\"; exit 1; fi\n"
                 "case \"$f\" in *.map) echo \"bsp of $f\" > \"${f%.map}.bsp\";; esac\n"
                 "echo \"" + tool + " read $f\"\n");
    testsupport::ScopedEnv path("PATH", bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
    testsupport::ScopedEnv terminal("SUITE_TERMINAL", "none");
    fs::create_symlink(fs::path(SUITE_BIN_DIR) / "batrun", dir / "batrun");

    ASSERT_NE(newLevel(), nullptr);
    const fs::path level = dir / "maps" / "Room.Vantor";
    fs::create_directories(level.parent_path());
    prompts.files = {level.string()};
    ASSERT_TRUE(frame->sbSaveClick());
    frame->ExecBuildDialog = [](TFBuild& dlg) {
        dlg.rbVis0->setChecked(true);
        dlg.cbRunQuake->setChecked(false);
        QTest::mouseClick(dlg.cbok, Qt::LeftButton);
    };
    QTest::keyClick(frame.get(), Qt::Key_F9);
    QPointer<plat::BatchConsole> console;
    ASSERT_TRUE(waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<plat::BatchConsole*>(top); c && c->isVisible())
                console = c;
        return console && console->transcript().contains("qbsp waits");
    }));
    EXPECT_LE((console->frameGeometry().center() - frame->frameGeometry().center()).manhattanLength(), 2)
        << "centred on the frame";
    // In front of the frame and kept there: transient for the frame as a dialog-type window (on
    // X11 the window manager learns the transient parent only of such a window), and active
    // once the build dialog has gone.
    EXPECT_EQ(console->windowType(), Qt::Dialog);
    ASSERT_NE(console->windowHandle(), nullptr);
    EXPECT_EQ(console->windowHandle()->transientParent(), frame->windowHandle());
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == console.data(); }, 2000))
        << "the console has the keys";
    // While the batch runs, Escape leaves the console open and Close is not offered.
    QTest::keyClick(console, Qt::Key_Escape);
    EXPECT_TRUE(console->isVisible());
    EXPECT_TRUE(console->isRunning());
    EXPECT_FALSE(console->closeButton->isEnabled());

    // The program's own loop, which runs until its last window has closed: the user closes the
    // frame, answers the batch's "pause" and presses Escape once the batch has ended.
    std::string transcript;
    bool answered = false, closeOffered = false;
    QTimer::singleShot(0, [&] {
        frame->close();
        testsupport::writeText(gate, "");
    });
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!console)
            return;
        if (!answered && console->transcript().contains("Press any key")) {
            answered = true;
            QTest::keyClick(console->input, Qt::Key_Return);
        }
        if (console->exitCode()) {
            transcript = console->transcript().toStdString();
            closeOffered = console->closeButton->isEnabled();
            QTest::keyClick(console, Qt::Key_Escape);
        }
    });
    watch.start(5);
    // Only a build that never ends stops the loop from here.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(1); });
    guard.start(60000);
    QApplication::exec();
    guard.stop();
    watch.stop();
    // After its loop the program takes its frame down.
    frame.reset();
    EXPECT_NE(transcript.find("qbsp read " + (dir / "maps" / "Room.map").string()), std::string::npos) << transcript;
    // The level has no leak, so no point file: the build ends well.
    EXPECT_NE(transcript.find("The batch ended with exit code 0."), std::string::npos) << transcript;
    EXPECT_EQ(transcript.find("cannot find"), std::string::npos) << transcript;
    EXPECT_TRUE(closeOffered);
    EXPECT_TRUE(console.isNull()) << "Escape closed the console";
    EXPECT_TRUE(fs::exists(dir / "quake" / "id1" / "maps" / "Room.bsp")) << transcript;
}
