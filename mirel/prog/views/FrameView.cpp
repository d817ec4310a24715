/*
 * Runs the frame editor window: a tool bar over a splitter that holds one to four paint boxes, one
 * per pane. The current pane takes every tool-bar command except the render options, which go to
 * all panes. SetLayout tears down and rebuilds the panes for one of thirteen layouts. The vertex,
 * triangle and object menus are built once; UpdatePanePopups hands the current tool's menu to the
 * panes and installs only that menu's short cuts on the window. Settings move between the
 * registry, the panes and the shared options page through LoadSettings and SaveSettings, and an
 * MDL observer keeps the caption and menus in step with the hub.
 */
#include "mirel/prog/views/FrameView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "mirel/prog/ui/model/JointsEditDialog.h"
#include "mirel/prog/ui/qt/AppWrap.h"
#include "mirel/prog/ui/qt/LayoutModeSelect.h"
#include "mirel/prog/ui/qt/RenderPrefSelect.h"
#include "mirel/prog/views/FrameToolPictures.h"
#include "mirel/prog/views/FrameViewOptions.h"
#include "orvik/foundation/core/Streams.h"
#include "platform/core/paths.h"
#include "platform/core/registry.h"

namespace mirel {

using namespace orvik;

// Set only by the first viewer constructed while it is null, and cleared only by that viewer's
// destructor.
TFrameViewer* FrameViewer = nullptr;

namespace {

// The layout and the current pane's display switches are read and written under this registry key.
const char* const SettingsKey = "Software\\Ondrel\\Mirel\\3.10\\Frame Editor";

QToolButton* toolButton(TToolBarEx* bar, const char* name, const QString& hint, bool checkable = false)
{
    // The icon is looked up by the object name, so the name must be one that drawPicture knows. A
    // hint without '|' gives the same text to the tooltip and the status tip. NoFocus keeps clicks
    // on the bar from taking the keyboard focus away from the window.
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setIcon(QIcon(FrameToolPicture(name)));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The short hint before the bar, the long one after it.
    b->setText(hint.section('|', 0, 0));
    b->setToolTip(hint.section('|', 0, 0));
    b->setStatusTip(hint.section('|', -1));
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    b->setMinimumSize(25, 24);
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
    return b;
}

QAction* item(QMenu* menu, const QString& caption, int tag, const QKeySequence& key = {})
{
    QAction* a = menu->addAction(caption);
    // The tag in the action's data drives enabling in VtxTriObjMenuPopup: -1 is always enabled, 0
    // needs a selection, and 4 and 5 mark the two object-delete items.
    a->setData(tag);
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // Live only in the window that holds the current tool's menu, so the same key in
        // the scene and object viewers is never ambiguous.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    return a;
}

// "100 %" and "100%     320 x 200" both read as 100; anything else as `def`.
int leadingNumber(const QString& caption, int def)
{
    // Only the first ten characters are read, and the digits must start at the very beginning.
    // "1000 %" gives 1000, while " 5" or "x" has no leading digits, fails toInt and gives def.
    const QString t = caption.left(10);
    int i = 0;
    while (i < t.size() && t[i].isDigit())
        ++i;
    bool ok = false;
    const int v = t.left(i).toInt(&ok);
    return ok ? v : def;
}

} // namespace

// A null hub falls back to the global MDLEditor. The tool bar and menus are built before the
// observer and LoadSettings, because LoadSettings rebuilds the layout and calls UpdatePanePopups
// and SetPaintMode, and those use the menus and buttons.
TFrameViewer::TFrameViewer(QWidget* parent, TMDLEditor* hub) : TFormEx(parent), hub_(hub ? hub : &MDLEditor())
{
    setObjectName("FrameViewer");
    setWindowTitle("Frame");
    resize(640, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ToolBarEx1 = new TToolBarEx(this);
    ToolBarEx1->setObjectName("ToolBarEx1");
    // The icon size matches the 18-pixel size FrameToolPicture draws by default.
    ToolBarEx1->setIconSize(QSize(18, 18));
    layout->addWidget(ToolBarEx1);
    SplitterWnd = new TSplitterWnd(this);
    SplitterWnd->setObjectName("SplitterWnd");
    SplitterWnd->SetOrientation(swVertical);
    SplitterWnd->SetThickness(2);
    SplitterWnd->BarStyle = sbCheckered;
    SplitterWnd->EraseBkgnd = false;
    SplitterWnd->SetCursorHorz(Qt::SplitVCursor);
    SplitterWnd->SetCursorVert(Qt::SplitHCursor);
    layout->addWidget(SplitterWnd, 1);

    // Outside the visible area: it only takes the focus and the tool menu's short cuts.
    FocusBtn = new QPushButton("Focus", this);
    FocusBtn->setObjectName("FocusBtn");
    FocusBtn->setDefault(true);
    FocusBtn->setGeometry(-100, 0, 75, 25);

    SnapshotSaveDialog = new TFileDialog(this);
    SnapshotSaveDialog->DefaultExt = "BMP";
    SnapshotSaveDialog->Filter = "Bitmap Files|*.BMP";
    SnapshotSaveDialog->Title = "Save Snapshot";
    SnapShotDialogs = new TFileDialogs(this);
    SnapShotDialogs->AutoSaveName = "\\Software\\Ondrel\\Mirel\\3.10";
    SnapShotDialogs->AutoSaveKey = "SnapShot Files";
    SnapShotDialogs->SubmenuName = "Reopen";
    SnapShotDialogs->CreateBreak = false;
    SnapShotDialogs->SetSaveDialog(SnapshotSaveDialog);
    // When a save dialog is confirmed, OnStore is handed the file name and the current pane writes
    // it.
    SnapShotDialogs->OnStore = [this](QObject*, const std::string& fileName) { SnapShotDialogsStore(fileName); };
    SnapShotDialogs->Loaded();

    buildToolBar();
    buildMenus();

    MDLObserver.Owner = this;
    // Enabled before it is added to the hub, so it receives notifications from the start.
    MDLObserver.Enabled = true;
    // A model change can alter both the frame name and the tool, so it refreshes the caption and
    // the menus. The other changes refresh the caption only, and a tool change refreshes the menus
    // only.
    MDLObserver.OnMDLChange = [this](TMDLObserver*) {
        UpdateCaption();
        UpdatePanePopups();
    };
    auto change = [this](TMDLObserver*) { UpdateCaption(); };
    MDLObserver.OnCurrentFrameChange = change;
    MDLObserver.OnCurrentSceneChange = change;
    MDLObserver.OnModifyChange = change;
    MDLObserver.OnSceneCountChange = change;
    MDLObserver.OnCurrentToolChange = [this](TMDLObserver*) { UpdatePanePopups(); };
    hub_->AddObserver(&MDLObserver);

    // A quarter of a second after construction the paint-mode buttons are synced once with the
    // current pane.
    StartupTimer.setInterval(250);
    StartupTimer.setSingleShot(true);
    connect(&StartupTimer, &QTimer::timeout, this, [this] { startupTimerTimer(); });
    StartupTimer.start();

    SetShowHint(MainFormShowHint());
    LoadSettings();
    UpdateCaption();
    UpdatePanePopups();
    // A second viewer leaves the global pointing at the first one.
    if (!FrameViewer)
        FrameViewer = this;
}

TFrameViewer::~TFrameViewer()
{
    // The panes stop playing before the observer leaves the hub.
    StopAllPanes();
    hub_->RemoveObserver(&MDLObserver);
    if (FrameViewer == this)
        FrameViewer = nullptr;
}

void TFrameViewer::guarded(const std::function<void()>& action)
{
    // Only std::exception is reported to the application's handler; any other exception still
    // propagates.
    try {
        action();
    } catch (const std::exception& e) {
        Application().HandleException(this, e);
    }
}

// ---- building

void TFrameViewer::buildToolBar()
{
    TToolBarEx* bar = ToolBarEx1;
    StopBtn = toolButton(bar, "StopBtn", "Stop playing");
    connect(StopBtn, &QToolButton::clicked, this, [this] { StopBtnClick(); });
    PlayBtn = toolButton(bar, "PlayBtn", "play");
    connect(PlayBtn, &QToolButton::clicked, this, [this] { PlayBtnClick(); });
    bar->addSeparator();
    struct Side {
        QToolButton** button;
        const char* name;
        const char* hint;
        int tag;
    };
    // The tags go to ViewMenuClick. Tag 7 has no button and is reached only through Ctrl+P.
    const Side sides[] = {
        {&ToolButton1, "ToolButton1", "View Front - YZ (ctrl+F)", 1},
        {&ToolButton2, "ToolButton2", "View Back - YZ (ctrl+B)", 2},
        {&ToolButton3, "ToolButton3", "View Top - XY (ctrl+T)", 3},
        {&ToolButton4, "ToolButton4", "View Bottom - XY (ctrl+U)", 4},
        {&ToolButton5, "ToolButton5", "View Right - XZ (ctrl+R)", 5},
        {&ToolButton6, "ToolButton6", "View Left - XZ (ctrl+L)", 6},
        {&ViewWeaponBtn, "ViewWeaponBtn", "View Player Weapon - YZ (ctrl+W)", 8},
    };
    for (const Side& s : sides) {
        *s.button = toolButton(bar, s.name, s.hint);
        const int tag = s.tag;
        // The tag is copied into the lambda, since the loop variable goes out of scope before any
        // click.
        connect(*s.button, &QToolButton::clicked, this, [this, tag] { ViewMenuClick(tag); });
    }
    SpeedButton7 = toolButton(bar, "SpeedButton7", "Calculate and select optimal viewing distance");
    connect(SpeedButton7, &QToolButton::clicked, this, [this] { CalcDistanceClick(); });
    LookAtBtn = toolButton(bar, "LookAtBtn", "Look at current object, triangle or vertex (ctrl+A)");
    connect(LookAtBtn, &QToolButton::clicked, this, [this] { LookAtBtnClick(); });
    bar->addSeparator();
    const char* modeHints[4] = {"Transparent", "Solid", "Textured", "Textured skin recording"};
    QToolButton** modeButtons[4] = {&Btn0, &Btn1, &Btn2, &Btn3};
    for (int m = 0; m < 4; ++m) {
        *modeButtons[m] = toolButton(bar, QString("Btn%1").arg(m).toLatin1().constData(), modeHints[m], true);
        // Paint-mode clicks go through guarded, because entering or leaving skin recording works
        // with the model's skins and may throw.
        connect(*modeButtons[m], &QToolButton::clicked, this, [this, m] { guarded([this, m] { ViewModeClick(m); }); });
    }
    bar->addSeparator();
    LightingEnableBtn = toolButton(bar, "LightingEnableBtn", "Enable Lighting", true);
    connect(LightingEnableBtn, &QToolButton::clicked, this, [this] { LightingEnableBtnClick(); });
    SnapLightBtn = toolButton(bar, "SnapLightBtn", "Snap spotlight to camera", true);
    // Snapping the light only makes sense with lighting on; SetPaintMode and
    // LightingEnableBtnClick enable it.
    SnapLightBtn->setEnabled(false);
    connect(SnapLightBtn, &QToolButton::clicked, this, [this] { SnapLightBtnClick(); });
    ShowWireFrameBtn = toolButton(bar, "ShowWireFrameBtn", "Wireframe", true);
    connect(ShowWireFrameBtn, &QToolButton::clicked, this, [this] { ShowWireFrameBtnClick(); });
    ShowBonesBtn = toolButton(bar, "ShowBonesBtn", "Bones", true);
    connect(ShowBonesBtn, &QToolButton::clicked, this, [this] { ShowBonesBtnClick(); });
    bar->addSeparator();
    ToolButton23 = toolButton(bar, "ToolButton23", "Select render options");
    connect(ToolButton23, &QToolButton::clicked, this, [this] { guarded([this] { SwitchViewsBtnClick(); }); });
    ToolButton24 = toolButton(bar, "ToolButton24", "Select pane layout");
    connect(ToolButton24, &QToolButton::clicked, this, [this] { guarded([this] { SwitchLayoutBtnClick(); }); });
    // These three buttons get no click handler; buildMenus attaches their drop-down menus.
    ToolButton19 = toolButton(bar, "ToolButton19", "Select Zoom (ctrl+I and ctrl+O)|Change the zoom factor");
    ToolButton20 = toolButton(bar, "ToolButton20", "Select Resolution|Change the view resolution");
    ToolButton21 = toolButton(bar, "ToolButton21", "Take snapshots or record animations");
}

void TFrameViewer::buildMenus()
{
    SnapShotMenu = new QMenu(this);
    SnapShotMenu->setObjectName("SnapShotMenu");
    connect(SnapShotMenu->addAction("Snapshot to Clipboard"), &QAction::triggered, this,
            [this] { guarded([this] { SnapshotToClipboard(); }); });
    connect(SnapShotMenu->addAction("Snapshot to File..."), &QAction::triggered, this,
            [this] { guarded([this] { SnapshotToFile(); }); });
    connect(SnapShotMenu->addAction("Record Animation to File..."), &QAction::triggered, this,
            [this] { guarded([this] { RecordAnimationToFile(); }); });
    // The background-image item is created but hidden and has no handler.
    SnapShotMenu->addAction("Load Background Image...")->setVisible(false);
    ToolButton21->setMenu(SnapShotMenu);
    // InstantPopup opens the menu on a plain click.
    ToolButton21->setPopupMode(QToolButton::InstantPopup);

    ZoomMenu = new QMenu(this);
    ZoomMenu->setObjectName("ZoomMenu");
    // Ten items from 100 % to 1000 %, carrying no data; leadingNumber reads the value back from
    // the text.
    for (int z = 100; z <= 1000; z += 100) {
        QAction* a = ZoomMenu->addAction(QString("%1 %").arg(z));
        a->setCheckable(true);
    }
    connect(ZoomMenu, &QMenu::aboutToShow, this, [this] { ZoomCmdBtnCheckItem(); });
    connect(ZoomMenu, &QMenu::triggered, this, [this](QAction* a) { ZoomCmdBtnItemClick(a); });
    ToolButton19->setMenu(ZoomMenu);
    ToolButton19->setPopupMode(QToolButton::InstantPopup);

    ResolutionMenu = new QMenu(this);
    ResolutionMenu->setObjectName("ResolutionMenu");
    QAction* full = ResolutionMenu->addAction("100%");
    // Data -1 marks the full-resolution item; the others carry their percentage, 90 down to 10.
    // ResolutionCmdBtnCheckItem rewrites every caption each time the menu opens.
    full->setData(-1);
    full->setCheckable(true);
    for (int r = 90; r >= 10; r -= 10) {
        QAction* a = ResolutionMenu->addAction(QString("%1%").arg(r));
        a->setData(r);
        a->setCheckable(true);
    }
    connect(ResolutionMenu, &QMenu::aboutToShow, this, [this] { ResolutionCmdBtnCheckItem(); });
    connect(ResolutionMenu, &QMenu::triggered, this, [this](QAction* a) { ResolutionCmdBtnItemClick(a); });
    ToolButton20->setMenu(ResolutionMenu);
    ToolButton20->setPopupMode(QToolButton::InstantPopup);

    // Every menu action runs through guarded, so a failing command is reported rather than
    // escaping the event loop.
    auto run = [this](QAction* a, std::function<void()> f) {
        connect(a, &QAction::triggered, this, [this, f] { guarded(f); });
    };
    // The tool is read when an action fires, not when the menu is built.
    auto tool = [this] { return hub_->CurrentTool; };

    TriangleMenu = new QMenu(this);
    TriangleMenu->setObjectName("TriangleMenu");
    run(item(TriangleMenu, "Vertex Tool", -1, QKeySequence("Ctrl+Q")), [this] { hub_->SetCurrentTool(ToolVertex); });
    run(item(TriangleMenu, "Look at Current Triangle", -1, QKeySequence("Ctrl+A")), [this] { LookAtBtnClick(); });
    // The triangle commands act only while the triangle tool is current, even when their short cut
    // fires.
    run(item(TriangleMenu, "Flip Triangles", 0, QKeySequence("Ctrl+F")), [this, tool] {
        if (tool() == ToolTriangle)
            hub_->FlipSelectedTriangles();
    });
    run(item(TriangleMenu, "Flood Align Triangles", 0, QKeySequence("Ctrl+L")), [this, tool] {
        if (tool() == ToolTriangle)
            hub_->FloodAlignFromCurrentTriangle();
    });
    run(item(TriangleMenu, "Delete Triangles", 0, QKeySequence(Qt::Key_Delete)), [this, tool] {
        if (tool() == ToolTriangle)
            hub_->DeleteSelectedTriangles();
    });
    run(item(TriangleMenu, "Assign Triangle Vertices to New Object", 0), [this] { NewObjectFromSelection(); });
    // The submenu's own action carries tag 0, so it is enabled with the other selection commands,
    // and its list of objects is filled on each opening.
    TriangleMenu->addMenu("Assign Triangle Vertices to Object")->menuAction()->setData(0);

    VertexMenu = new QMenu(this);
    VertexMenu->setObjectName("VertexMenu");
    run(item(VertexMenu, "Triangle Tool", -1, QKeySequence("Ctrl+Q")), [this] { hub_->SetCurrentTool(ToolTriangle); });
    run(item(VertexMenu, "Look at Current Vertex", -1, QKeySequence("Ctrl+A")), [this] { LookAtBtnClick(); });
    run(item(VertexMenu, "New Vertex", -1, QKeySequence(Qt::Key_Insert)), [this] {
        if (CurrentPane())
            CurrentPane()->NewVertexAtCursor();
    });
    run(item(VertexMenu, "Split Vertices", 0, QKeySequence("Ctrl+S")), [this] { hub_->SplitSelectedVertices(); });
    run(item(VertexMenu, "Merge Vertices", 0, QKeySequence("Ctrl+M")), [this] { hub_->MergeSelectedVertices(); });
    run(item(VertexMenu, "Make Triangle", 0, QKeySequence("Ctrl+T")), [this] { MakeTriangle(); });
    run(item(VertexMenu, "Delete Vertices", 0, QKeySequence(Qt::Key_Delete)), [this] { hub_->DeleteSelectedVertices(); });
    run(item(VertexMenu, "Assign Vertices to New Object", 0), [this] { NewObjectFromSelection(); });
    VertexMenu->addMenu("Assign Vertices to Object")->menuAction()->setData(0);

    ObjectMenu = new QMenu(this);
    ObjectMenu->setObjectName("ObjectMenu");
    const char* toolNames[3] = {"Move Tool", "Rotate Tool", "Scale Tool"};
    const char* toolKeys[3] = {"Ctrl+M", "Ctrl+R", "Ctrl+S"};
    // ToolMoveObject + i gives the move, rotate and scale tools in order, which is the same order
    // Next Tool steps through.
    for (int i = 0; i < 3; ++i)
        run(item(ObjectMenu, toolNames[i], -1, QKeySequence(toolKeys[i])),
            [this, i] { hub_->SetCurrentTool(std::uint8_t(ToolMoveObject + i)); });
    // Cycles move, rotate, scale and back to move. Any other tool, the IK move included, stays as
    // it is.
    run(item(ObjectMenu, "Next Tool", -1, QKeySequence("Ctrl+Q")), [this, tool] {
        const std::uint8_t t = tool();
        if (t == ToolMoveObject || t == ToolRotateObject)
            hub_->SetCurrentTool(std::uint8_t(t + 1));
        else if (t == ToolScaleObject)
            hub_->SetCurrentTool(ToolMoveObject);
    });
    run(item(ObjectMenu, "Look at Current Object", -1, QKeySequence("Ctrl+A")), [this] { LookAtBtnClick(); });
    // The same tool range that UpdatePanePopups uses to pick the object menu.
    auto objectTool = [tool] { return tool() >= ToolMoveObject && tool() <= ToolIKMoveObject; };
    run(item(ObjectMenu, "New Object", -1, QKeySequence(Qt::Key_Insert)), [this, objectTool] {
        if (objectTool() && CurrentPane())
            CurrentPane()->NewObjectAtCursor();
    });
    run(item(ObjectMenu, "Delete Object", 4, QKeySequence(Qt::Key_Delete)), [this, objectTool] {
        // Object index 0 is never deleted.
        if (objectTool() && hub_->CurrentObjectIndex > 0)
            hub_->DeleteObject();
    });
    run(item(ObjectMenu, "Delete Object and Children", 5, QKeySequence("Ctrl+Del")), [this, objectTool] {
        if (objectTool() && hub_->CurrentObjectIndex > 0)
            hub_->DeleteObjectAndChildren();
    });
    run(item(ObjectMenu, "Edit Object Joints", -1, QKeySequence("Ctrl+J")), [this] { EditObjectJoints(); });
    // This item is added without any handler.
    item(ObjectMenu, "Reset Object Pivots in All Frames", -1);
    ObjectMenu->addMenu("Assign Object Vertices to Object")->menuAction()->setData(0);

    // Each tool menu updates its enabled items and its object list every time it opens.
    for (QMenu* m : {TriangleMenu, VertexMenu, ObjectMenu})
        connect(m, &QMenu::aboutToShow, this, [this, m] { VtxTriObjMenuPopup(m); });
}

// ---- layouts

TMDLFramePaintBox* TFrameViewer::addPane(TPane* pane)
{
    pane->setFrameShape(QFrame::Box);
    pane->setLineWidth(1);
    // Boxes are numbered in the order they are added, which is not always the order the panes
    // appear in the splitter. PaneCount goes up last, so Panes[0] to Panes[PaneCount - 1] always
    // hold finished boxes. The event filter turns a mouse press into a pane selection.
    auto* box = new TMDLFramePaintBox(pane, hub_);
    box->setObjectName(QString("FramePaintBox%1").arg(PaneCount));
    Panes[PaneCount] = box;
    box->PaneNumber = PaneCount;
    pane->setWidget(box);
    box->BackgroundColor = RGB(0, 0, 0);
    box->SetAutoSize(false);
    box->SetAutoSizeZoomPctg(100);
    box->SetBitmapFitting(bfNone);
    box->SetResolution(100);
    box->installEventFilter(this);
    box->OnFrameChange = [this, box] {
        if (OnFrameChange)
            OnFrameChange(box);
    };
    ++PaneCount;
    return box;
}

TSplitterWnd* TFrameViewer::addSubSplitter(TPane* pane, TOrientation orientation)
{
    // A pane that hosts a nested splitter gets no frame; only the panes that hold paint boxes are
    // boxed.
    pane->setFrameShape(QFrame::NoFrame);
    auto* sub = new TSplitterWnd(pane);
    pane->setWidget(sub);
    sub->SetOrientation(orientation);
    return sub;
}

void TFrameViewer::SetLayout(int layout)
{
    // A damaged setting builds the single pane rather than none.
    if (layout < 0 || layout > 12)
        layout = 0;
    Layout = layout;
    // The old boxes stop before their panes are deleted, and the array is cleared so nothing
    // points at a freed box.
    StopAllPanes();
    CurrentPaneIndex = 0;
    PaneCount = 0;
    for (TMDLFramePaintBox*& p : Panes)
        p = nullptr;
    // Each delete has to drop the pane from the splitter's count, or this loop never ends; the
    // paint box inside a pane goes with it as a Qt child.
    while (SplitterWnd->PaneCount() > 0)
        delete SplitterWnd->Panes(0);
    // The splitter stays hidden and inactive while it is rebuilt, and it is shown again on success
    // and on failure alike.
    SplitterWnd->hide();
    SplitterWnd->SetActive(false);
    try {
        TSplitterWnd* top = SplitterWnd;
        static const TOrientation topOrientation[13] = {swVertical,   swVertical,   swHorizontal, swVertical, swVertical,
                                                        swHorizontal, swHorizontal, swVertical,   swHorizontal, swVertical,
                                                        swVertical,   swHorizontal, swHorizontal};
        top->SetOrientation(topOrientation[layout]);
        // Creates count panes, 2 or 3 here, in a nested splitter, shares the space evenly and then
        // puts a paint box in each one.
        auto threeIn = [this](TPane* host, TOrientation o, int count) {
            TSplitterWnd* sub = addSubSplitter(host, o);
            std::vector<TPane*> panes;
            for (int i = 0; i < count; ++i)
                panes.push_back(sub->NewPane());
            sub->DistributeEvenly();
            for (TPane* p : panes)
                addPane(p);
        };
        switch (layout) {
        case 0:
            addPane(top->NewPane());
            top->DistributeEvenly();
            break;
        case 1:
        case 2: {
            TPane* a = top->NewPane();
            TPane* b = top->NewPane();
            top->DistributeEvenly();
            addPane(a);
            addPane(b);
            break;
        }
        case 3:
        case 6: {
            TPane* a = top->NewPane();
            TPane* b = top->NewPane();
            top->DistributeEvenly();
            addPane(a);
            // Layouts 3 and 6: the first pane gets box 0, and the second pane splits into boxes 1
            // and 2.
            threeIn(b, layout == 3 ? swHorizontal : swVertical, 2);
            break;
        }
        case 4:
        case 5: {
            TPane* a = top->NewPane();
            TPane* b = top->NewPane();
            top->DistributeEvenly();
            addPane(b);
            // Layouts 4 and 5: the second pane gets box 0, and the first pane splits into boxes 1
            // and 2.
            threeIn(a, layout == 4 ? swHorizontal : swVertical, 2);
            break;
        }
        case 7:
        case 8: {
            TPane* p[3] = {top->NewPane(), top->NewPane(), top->NewPane()};
            top->DistributeEvenly();
            for (TPane* x : p)
                addPane(x);
            break;
        }
        default: { // 9 to 12: one large view and a row or column of three
            TPane* a = top->NewPane();
            TPane* b = top->NewPane();
            top->DistributeEvenly();
            const bool singleFirst = layout == 9 || layout == 12;
            // If the even split gives each half 300, layouts 9 and 12 make the single pane 400,
            // while layouts 10 and 11 make the first half, which holds the row of three, 200. The
            // single view is always box 0 and the three are boxes 1 to 3.
            a->SetPaneSize(singleFirst ? a->PaneSize() * 4 / 3 : a->PaneSize() * 2 / 3);
            addPane(singleFirst ? a : b);
            threeIn(singleFirst ? b : a, layout == 9 || layout == 10 ? swHorizontal : swVertical, 3);
            break;
        }
        }
        // Loaded runs only once every pane of the layout exists.
        for (int i = 0; i < PaneCount; ++i)
            Panes[i]->Loaded();
        UpdatePanePopups();
    } catch (...) {
        SplitterWnd->SetActive(true);
        SplitterWnd->show();
        throw;
    }
    SplitterWnd->SetActive(true);
    SplitterWnd->show();
}

void TFrameViewer::FitPanes()
{
    // The layout is activated first so the panes have their final sizes when ResetView reads them.
    if (auto* l = this->layout())
        l->activate();
    for (int i = 0; i < PaneCount; ++i) {
        TMDLFramePaintBox* p = Panes[i];
        p->ResetView();
        p->update();
    }
}

void TFrameViewer::showEvent(QShowEvent* event)
{
    TFormEx::showEvent(event);
    if (!shownOnce_) {
        // Only the first show fits the panes; later shows keep the user's views.
        shownOnce_ = true;
        // After Qt has given the panes their sizes.
        QTimer::singleShot(0, this, [this] { FitPanes(); });
    }
}

void TFrameViewer::StopAllPanes()
{
    for (int i = 0; i < PaneCount; ++i)
        Panes[i]->Stop();
}

void TFrameViewer::UpdatePanePopups()
{
    QMenu* menu = nullptr;
    // Any tool other than vertex, triangle or the object tools gets no menu, and then all tool
    // short cuts are removed.
    const std::uint8_t tool = hub_->CurrentTool;
    if (tool == ToolVertex)
        menu = VertexMenu;
    else if (tool == ToolTriangle)
        menu = TriangleMenu;
    else if (tool >= ToolMoveObject && tool <= ToolIKMoveObject)
        menu = ObjectMenu;
    for (int i = 0; i < PaneCount; ++i)
        Panes[i]->PopupMenu = menu;
    // Only the current tool's short cuts are live in the window.
    for (QMenu* m : {TriangleMenu, VertexMenu, ObjectMenu})
        for (QAction* a : m->actions())
            removeAction(a);
    if (menu)
        for (QAction* a : menu->actions())
            if (!a->shortcut().isEmpty())
                addAction(a);
    // The menu's object name is kept as a property, and left empty when no menu applies.
    setProperty("popupMenu", menu ? menu->objectName() : QString());
}

void TFrameViewer::UpdateCaption()
{
    QString caption = "Frame";
    if (hub_->ModelUsable())
        if (TMDLFrame* f = hub_->GetCurrentFrame())
            caption = "Frame - " + QString::fromStdString(f->GetName());
    setWindowTitle(caption);
}

void TFrameViewer::startupTimerTimer()
{
    // Syncs the tool-bar buttons with the current pane's paint mode.
    StartupTimer.stop();
    if (CurrentPane())
        SetPaintMode(CurrentPane()->PaintMode);
}

void TFrameViewer::SelectPane(int index)
{
    TMDLFramePaintBox* cur = CurrentPane();
    // An index out of range selects pane 0. Re-selecting the focused current pane does nothing.
    // Otherwise the old pane loses focus, and the new one gains it and sets the tool bar to its
    // paint mode.
    if (index < 0 || index >= PaneCount)
        index = 0;
    if (cur && index == CurrentPaneIndex && cur->Focused)
        return;
    if (cur && cur->Focused)
        cur->SetFocused(false);
    CurrentPaneIndex = index;
    if (TMDLFramePaintBox* p = CurrentPane()) {
        p->SetFocused(true);
        SetPaintMode(p->PaintMode);
    }
}

void TFrameViewer::frameEditMouseDown(TMDLFramePaintBox* pane)
{
    // A box not found among the panes counts as pane 0.
    int index = 0;
    for (int i = 0; i < PaneCount; ++i)
        if (Panes[i] == pane)
            index = i;
    SelectPane(index);
    // Focus goes to the hidden button so it stays inside this window, where the current tool's
    // short cuts are live.
    if (QApplication::focusWidget() != FocusBtn)
        FocusBtn->setFocus(Qt::MouseFocusReason);
}

bool TFrameViewer::eventFilter(QObject* watched, QEvent* event)
{
    // Presses are only observed, never consumed, so the pane still gets its own mouse handling.
    if (event->type() == QEvent::MouseButtonPress)
        for (int i = 0; i < PaneCount; ++i)
            if (watched == Panes[i])
                frameEditMouseDown(Panes[i]);
    return TFormEx::eventFilter(watched, event);
}

// ---- paint modes and switches

void TFrameViewer::SetPaintMode(int mode)
{
    TMDLFramePaintBox* p = CurrentPane();
    if (!p)
        return;
    // An out-of-range mode is pulled into 0 to 3, so 7 becomes 3. Mode 0 disables the lighting
    // buttons without changing the pane's Lighting flag, so the pane keeps its setting for a later
    // mode.
    mode = std::clamp(mode, 0, 3);
    if (mode == 0) {
        SnapLightBtn->setChecked(false);
        SnapLightBtn->setEnabled(false);
        LightingEnableBtn->setChecked(false);
        LightingEnableBtn->setEnabled(false);
    } else {
        LightingEnableBtn->setEnabled(true);
        LightingEnableBtn->setChecked(p->Lighting);
        SnapLightBtn->setEnabled(p->Lighting);
        if (p->Lighting)
            SnapLightBtn->setChecked(p->LightFollowsCamera);
    }
    ShowWireFrameBtn->setChecked(p->WireFrame);
    ShowBonesBtn->setChecked(p->Skeleton);
    p->PaintMode = std::uint8_t(mode);
    p->update();
    QToolButton* buttons[4] = {Btn0, Btn1, Btn2, Btn3};
    // The four mode buttons act as one group only through this loop.
    for (int m = 0; m < 4; ++m)
        buttons[m]->setChecked(m == mode);
}

void TFrameViewer::ViewModeClick(int mode)
{
    TMDLFramePaintBox* p = CurrentPane();
    if (!p)
        return;
    const int old = p->PaintMode;
    // Moving into mode 3 starts recording into a fresh bitmap, and moving out of it asks what to
    // do with the result; choosing mode 3 again does neither. SetPaintMode still runs for a
    // repeated click, which re-checks the checkable button that the click has just unchecked.
    if (old != mode) {
        if (mode == 3)
            StartSkinRecording();
        else if (old == 3)
            FinishSkinRecording();
    }
    SetPaintMode(mode);
}

void TFrameViewer::StartSkinRecording()
{
    TMDLFramePaintBox* p = CurrentPane();
    if (!p)
        return;
    // Without a skin the pane still gets a 1-by-1 bitmap to draw into.
    if (TMDLBitmap* skin = hub_->GetCurrentSkin(); skin && hub_->ModelUsable())
        p->RecordBitmap.SetSize(skin->Width(), skin->Height()); // cleared to colour index 0
    else
        p->RecordBitmap.SetSize(1, 1);
}

void TFrameViewer::FinishSkinRecording()
{
    TMDLFramePaintBox* p = CurrentPane();
    if (!p)
        return;
    TRenderedSkinChoice choice = rsDiscard;
    // An AskRenderedSkin hook replaces the message box. Closing the box without pressing a button
    // counts as Discard.
    if (AskRenderedSkin) {
        choice = AskRenderedSkin();
    } else {
        QMessageBox box(this);
        box.setWindowTitle("Rendered Skin");
        box.setText("Where should the rendered skin go?");
        QAbstractButton* insert = box.addButton("Insert New", QMessageBox::AcceptRole);
        QAbstractButton* replace = box.addButton("Replace Current", QMessageBox::AcceptRole);
        box.addButton("Discard", QMessageBox::RejectRole);
        box.exec();
        choice = box.clickedButton() == insert ? rsInsertNew : box.clickedButton() == replace ? rsReplaceCurrent : rsDiscard;
    }
    if (choice == rsDiscard || !hub_->ModelUsable())
        return;
    TMDLBitmap* source = hub_->GetCurrentSkin();
    if (!source)
        return;
    TMDLBitmap* target = source;
    if (choice == rsInsertNew) {
        const int index = hub_->AddSkinCopy();
        if (index < 0)
            return; // no skin was added: nothing to draw into
        target = hub_->Model->Skins->Skins(index);
        if (!target)
            return;
    }
    // Only the texels the renderer reached (not colour index 0) replace the skin's own.
    const TWinGBitmap& rec = p->RecordBitmap;
    TWinGBitmap& dst = *target->Bitmap;
    // Nearest-neighbour scaling allows for the skin's size changing since recording started. A
    // 1-by-1 recording spread over a 64-wide skin reads texel 0 for every x. The products are
    // 64-bit so large skins cannot overflow them.
    if (rec.Width() > 0 && rec.Height() > 0)
        for (int y = 0; y < dst.Height(); ++y) {
            const std::uint8_t* src = rec.Rows(int((long long)y * rec.Height() / dst.Height()));
            std::uint8_t* row = dst.Rows(y);
            for (int x = 0; x < dst.Width(); ++x)
                if (const std::uint8_t c = src[(long long)x * rec.Width() / dst.Width()])
                    row[x] = c;
        }
    // The target's usage is recounted for its new pixels, and an inserted copy becomes the current
    // skin.
    target->CountColorUsage();
    if (choice == rsInsertNew)
        hub_->SetCurrentSkin(hub_->IndexOfSkin(target));
    hub_->SetModified(true);
    hub_->NotifyCurrentSkinChange();
}

void TFrameViewer::ViewMenuClick(int tag)
{
    TMDLFramePaintBox* p = CurrentPane();
    if (!p)
        return;
    // Maps a button tag to the pane's side number: tag 1 gives 0, 2 gives 1, 3 gives 2, 4 gives 5,
    // 5 gives 6, 6 gives 3, 7 gives 4 and 8 gives 7. Tag 0 and tags outside 1 to 8 are ignored.
    static const int sides[9] = {0, 1, 2, 5, 6, 3, 4, 0, 7};
    if (tag < 1 || tag > 8)
        return;
    p->SetShowSide(sides[tag]);
    p->update();
}

void TFrameViewer::PlayBtnClick()
{
    // Every pane stops first, so only the current pane plays.
    StopAllPanes();
    if (CurrentPane())
        CurrentPane()->Play();
}

void TFrameViewer::StopBtnClick() { StopAllPanes(); }

void TFrameViewer::CalcDistanceClick()
{
    if (CurrentPane())
        CurrentPane()->CalcViewingDistance();
}

void TFrameViewer::LookAtBtnClick()
{
    TMDLFramePaintBox* p = CurrentPane();
    if (!p || !hub_->ModelUsable())
        return;
    TMDLFrame* frame = hub_->GetCurrentFrame();
    if (!frame)
        return;
    // The target starts at the origin and is replaced by column 4 of the current mesh's transform
    // when there is a mesh. With the vertex or triangle tool, the current vertex, or the first
    // corner of the current triangle, replaces it in turn, but only if its index is in range.
    float pt[3] = {0, 0, 0};
    if (TMDLMesh* mesh = hub_->GetCurrentMesh()) {
        TVector4 c;
        MatrixGetColumn(mesh->Transform, 4, c);
        pt[0] = c.x, pt[1] = c.y, pt[2] = c.z;
    }
    const int vertexCount = frame->VertexCount();
    if (hub_->CurrentTool == ToolVertex && hub_->CurrentVertexIndex >= 0 && hub_->CurrentVertexIndex < vertexCount) {
        const TMDLFrameVertex& v = frame->Vertex(hub_->CurrentVertexIndex);
        pt[0] = v.x, pt[1] = v.y, pt[2] = v.z;
    } else if (hub_->CurrentTool == ToolTriangle && hub_->CurrentTriangleIndex >= 0 &&
               hub_->CurrentTriangleIndex < hub_->Model->Triangles->Count()) {
        const int vi = int((*hub_->Model->Triangles)[hub_->CurrentTriangleIndex].Vertices[0]);
        if (vi >= 0 && vi < vertexCount) {
            const TMDLFrameVertex& v = frame->Vertex(vi);
            pt[0] = v.x, pt[1] = v.y, pt[2] = v.z;
        }
    }
    p->LookAt(pt[0], pt[1], pt[2]);
}

void TFrameViewer::LightingEnableBtnClick()
{
    TMDLFramePaintBox* p = CurrentPane();
    if (!p)
        return;
    if (LightingEnableBtn->isChecked()) {
        p->Lighting = true;
        SnapLightBtn->setEnabled(true);
        SnapLightBtn->setChecked(p->LightFollowsCamera);
    } else {
        p->Lighting = false;
        // Turning lighting off unticks the snap button but keeps the pane's LightFollowsCamera, so
        // the tick comes back when lighting is turned on again.
        SnapLightBtn->setChecked(false);
        SnapLightBtn->setEnabled(false);
    }
    p->update();
}

void TFrameViewer::SnapLightBtnClick()
{
    TMDLFramePaintBox* p = CurrentPane();
    if (!p)
        return;
    p->LightFollowsCamera = SnapLightBtn->isChecked();
    p->SnapLightToCamera();
    p->update();
}

void TFrameViewer::ShowWireFrameBtnClick()
{
    if (TMDLFramePaintBox* p = CurrentPane()) {
        p->WireFrame = ShowWireFrameBtn->isChecked();
        p->update();
    }
}

void TFrameViewer::ShowBonesBtnClick()
{
    if (TMDLFramePaintBox* p = CurrentPane()) {
        p->Skeleton = ShowBonesBtn->isChecked();
        p->update();
    }
}

std::uint8_t TFrameViewer::RenderOptionBits() const
{
    const TMDLFramePaintBox* p = CurrentPane();
    if (!p)
        return 0;
    // Bit 1 is orthographic, 2 triangle backs, 4 bounding box, 8 ground plane, 16 world origin and
    // 32 view description, so 9 means orthographic with a ground plane. Without a pane the value
    // is 0. RenderPrefsChosen reads the same bits back.
    return std::uint8_t((p->Orthographic ? 1 : 0) | (p->TriangleBack ? 2 : 0) | (p->BoundingBox ? 4 : 0) |
                        (p->GroundPlane ? 8 : 0) | (p->WorldOrigin ? 16 : 0) | (p->ViewDescr ? 32 : 0));
}

void TFrameViewer::SwitchViewsBtnClick()
{
    // The drop-down is created once and then reused. It opens with the current pane's switches,
    // and its choice is applied to every pane.
    if (!RenderPrefSelectForm)
        new TRenderPrefSelectForm(this);
    ShowRenderPrefSelect(ToolButton23, RenderOptionBits(), [this](QObject*) { RenderPrefsChosen(RenderPrefs()); });
}

void TFrameViewer::RenderPrefsChosen(std::uint8_t bits)
{
    for (int i = 0; i < PaneCount; ++i) {
        TMDLFramePaintBox* p = Panes[i];
        p->SetOrthographic(bits & 1);
        p->TriangleBack = bits & 2;
        p->BoundingBox = bits & 4;
        p->GroundPlane = bits & 8;
        p->WorldOrigin = bits & 16;
        p->ViewDescr = bits & 32;
        p->update();
    }
}

void TFrameViewer::SwitchLayoutBtnClick()
{
    // Panes stop before the choice, since choosing a layout deletes them.
    StopAllPanes();
    if (!LayoutModeSelectForm)
        new TLayoutModeSelectForm(this);
    ShowLayoutModeSelect(ToolButton24, Layout, [this](QObject*) {
        const int chosen = SelectedLayout();
        // Rebuilding inside the drop-down's own click would free nothing of it, but the
        // panes it reports on: do it once the click is over.
        QTimer::singleShot(0, this, [this, chosen] { guarded([this, chosen] { LayoutChosen(chosen); }); });
    });
}

void TFrameViewer::LayoutChosen(int layout)
{
    // The same layout again, or a number outside 0 to 12, changes nothing.
    if (layout == Layout || layout < 0 || layout > 12)
        return;
    // Each pane number keeps its own settings across the change.
    SaveSettings();
    Layout = layout;
    // SaveSettings has just written the old layout, so the new one is written over it before
    // LoadSettings reads it back and rebuilds the panes.
    plat::RegistryKey(SettingsKey).writeInteger("Layout", Layout);
    LoadSettings();
    FitPanes();
}

// ---- zoom and resolution

void TFrameViewer::ZoomCmdBtnCheckItem()
{
    TMDLFramePaintBox* p = CurrentPane();
    for (QAction* a : ZoomMenu->actions()) {
        const int v = leadingNumber(a->text(), 100);
        // Zoom and field of view are tied by zoom = (105 - FOV) x 10: FOV 95 is 100 %, 55 is 500 %
        // and 5 is 1000 %. An item is ticked when it lies within 1 of that value.
        a->setChecked(p && std::abs(v - (105 - p->FieldOfView()) * 10) < 2);
    }
}

void TFrameViewer::ZoomCmdBtnItemClick(QAction* item)
{
    TMDLFramePaintBox* p = CurrentPane();
    if (!p || !item)
        return;
    const int v = leadingNumber(item->text(), 100);
    // The reverse of the check above: 300 % gives a field of view of round(105 - 30) = 75.
    p->UpdatePerspectiveScale(std::round(105 - v * 0.1));
    p->update();
}

void TFrameViewer::ResolutionCmdBtnCheckItem()
{
    TMDLFramePaintBox* p = CurrentPane();
    if (!p)
        return;
    for (QAction* a : ResolutionMenu->actions()) {
        const int tag = a->data().toInt();
        if (tag >= 0) {
            // A percentage item is ticked only when it equals the pane's resolution and the pane
            // is not marked full. Each caption shows the pixels that result; for example, a 400 x
            // 300 pane at 50 reads "50%     200 x 150".
            a->setChecked(tag == p->Resolution && !FullResolution[CurrentPaneIndex]);
            a->setText(QString("%1%     %2 x %3").arg(tag).arg(tag * p->width() / 100).arg(tag * p->height() / 100));
        } else {
            a->setChecked(FullResolution[CurrentPaneIndex]);
            a->setText(QString("100%   %1 x %2").arg(p->width()).arg(p->height()));
        }
    }
}

void TFrameViewer::ResolutionCmdBtnItemClick(QAction* item)
{
    TMDLFramePaintBox* p = CurrentPane();
    if (!p || !item)
        return;
    const int tag = item->data().toInt();
    // A chosen percentage clears the pane's full flag and is kept between 10 and 100. The full
    // item sets the flag and a resolution of 100.
    if (tag >= 0) {
        FullResolution[CurrentPaneIndex] = false;
        p->SetResolution(std::clamp(tag, 10, 100));
    } else {
        FullResolution[CurrentPaneIndex] = true;
        p->SetResolution(100);
    }
    p->update();
}

// ---- snapshots

void TFrameViewer::SnapshotToClipboard()
{
    TMDLFramePaintBox* p = CurrentPane();
    if (!p || !hub_->ModelUsable())
        return;
    TMemoryStream stream;
    // The pane writes its snapshot as BMP bytes into memory, and QImage reads them back before
    // they go to the clipboard. A failed read throws, and guarded reports it.
    p->SaveSnapshotToStream(stream);
    const QByteArray bytes(reinterpret_cast<const char*>(stream.Data().data()), qsizetype(stream.Data().size()));
    QImage image;
    if (!image.loadFromData(bytes, "BMP"))
        throw std::runtime_error("The snapshot could not be put on the clipboard");
    QApplication::clipboard()->setImage(image);
}

void TFrameViewer::SnapshotToFile()
{
    // Snapshots and animations share one save dialog, so each command sets its extension, title
    // and filter before opening it; SnapShotDialogsStore then decides from the chosen name.
    SnapShotDialogs->SetExtension("BMP");
    SnapshotSaveDialog->Title = "Save Snapshot";
    SnapshotSaveDialog->Filter = "Windows Bitmap Files (*.bmp)|*.BMP";
    SnapshotSaveDialog->DefaultExt = "BMP";
    SnapShotDialogs->SaveAs();
}

void TFrameViewer::RecordAnimationToFile()
{
    SnapShotDialogs->SetExtension("GIF");
    SnapshotSaveDialog->Title = "Save Animation";
    SnapshotSaveDialog->Filter = "CompuServe Image Files (*.gif)|*.GIF";
    SnapshotSaveDialog->DefaultExt = "GIF";
    SnapShotDialogs->SaveAs();
}

void TFrameViewer::SnapShotDialogsStore(const std::string& fileName)
{
    TMDLFramePaintBox* p = CurrentPane();
    if (!p)
        return;
    // "anim.gif" is as much an animation as "ANIM.GIF".
    std::string ext = plat::extractFileExt(fileName);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    // Accepted with or without the dot, so the test holds either way extractFileExt returns the
    // extension.
    if (ext == ".GIF" || ext == "GIF")
        p->RecordAnimation(fileName);
    else
        p->SaveSnapshot(fileName);
}

// ---- tool menus

void TFrameViewer::fillObjectList(QMenu* submenu)
{
    // The list is rebuilt on every opening, so it shows the objects as they are now; each entry
    // passes its index to AssignToObjectClick.
    submenu->clear();
    const int count = hub_->ModelUsable() ? hub_->ObjectCount() : 0;
    for (int i = 0; i < count; ++i) {
        QAction* a = submenu->addAction(QString::fromStdString(hub_->GetObjectName(i)));
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, i] { guarded([this, i] { AssignToObjectClick(i); }); });
    }
}

void TFrameViewer::VtxTriObjMenuPopup(QMenu* menu)
{
    QMenu* submenu = nullptr;
    // The last action that carries a submenu is the object list to be filled.
    for (QAction* a : menu->actions())
        if (a->menu())
            submenu = a->menu();
    if (menu == TriangleMenu || menu == VertexMenu) {
        const int selected =
            !hub_->ModelUsable() ? 0 : menu == TriangleMenu ? hub_->SelectedTriangleCount() : hub_->SelectedVertexCount();
        // Every item except tag -1, the submenu included, needs at least one selected triangle or
        // vertex.
        for (QAction* a : menu->actions())
            if (a->data().toInt() != -1 && !a->isSeparator())
                a->setEnabled(selected > 0);
    } else if (menu == ObjectMenu) {
        const bool usable = hub_->ModelUsable();
        TMDLObject* current = usable ? hub_->GetCurrentObject() : nullptr;
        for (QAction* a : menu->actions()) {
            if (a->data().toInt() == 4 || a->data().toInt() == 5)
                a->setEnabled(usable && hub_->CurrentObjectIndex > 0);
            // The object list is offered only while the current object has vertices to reassign.
            if (a->menu())
                a->setEnabled(current && current->VertexCount() > 0);
        }
    }
    if (submenu)
        fillObjectList(submenu);
}

void TFrameViewer::AssignToObjectClick(int object)
{
    if (!hub_->ModelUsable())
        return;
    // The current tool decides what is assigned: selected triangles, selected vertices, or, for
    // any other tool, the current object's vertices.
    if (hub_->CurrentTool == ToolTriangle)
        hub_->AssignSelectedTrianglesToObject(object);
    else if (hub_->CurrentTool == ToolVertex)
        hub_->AssignSelectedVerticesToObject(object);
    else
        hub_->ReassignObjectVertices(object);
}

void TFrameViewer::NewObjectFromSelection()
{
    if (!hub_->ModelUsable())
        return;
    // Every tool other than the triangle tool builds the new object from the selected vertices;
    // the pose is then reset.
    if (hub_->CurrentTool == ToolTriangle)
        hub_->NewObjectFromSelectedTriangles();
    else
        hub_->NewObjectFromSelectedVertices();
    hub_->ResetObjectPose();
}

void TFrameViewer::MakeTriangle()
{
    if (!hub_->ModelUsable())
        return;
    bool shared = false;
    const int index = hub_->AddTriangleFromSelection(shared);
    // A failed add (negative index) or a shared result stops here, and so does having no current
    // pane.
    if (index < 0 || shared || !CurrentPane())
        return;
    // When the new triangle does not face the current pane's viewer, swapping corners 0 and 2,
    // together with their skin vertices, reverses its winding; every pane repaints, since each
    // shows the same triangles.
    if (!CurrentPane()->FacesViewer(index)) {
        TMDLTriangle& t = (*hub_->Model->Triangles)[index];
        std::swap(t.Vertices[0], t.Vertices[2]);
        std::swap(t.SkinVertices[0], t.SkinVertices[2]);
        hub_->SetModified(true);
        for (int i = 0; i < PaneCount; ++i)
            Panes[i]->update();
    }
}

void TFrameViewer::EditObjectJoints()
{
    if (!hub_->ModelUsable())
        return;
    TMDLObject* object = hub_->GetCurrentObject();
    if (!object)
        return;
    TJointsEditDlg dlg(this);
    // The dialog edits the current object in place while it runs modally.
    dlg.Object = object;
    dlg.exec();
}

QAction* TFrameViewer::MenuItem(QMenu* menu, const QString& caption) const
{
    // Returns the first action whose text matches exactly, or null when none does.
    for (QAction* a : menu->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

// ---- keys

void TFrameViewer::FormKeyDown(int key, Qt::KeyboardModifiers modifiers, bool& handled)
{
    handled = false;
    // Only Ctrl combinations are handled. Anything else is left unhandled for the base class.
    if (!(modifiers & Qt::ControlModifier))
        return;
    TMDLFramePaintBox* p = CurrentPane();
    handled = true;
    switch (key) {
    case Qt::Key_1:
    case Qt::Key_2:
    case Qt::Key_3:
    case Qt::Key_4:
        // Ctrl+1 to Ctrl+4 select a pane, limited to the last one: with two panes Ctrl+4 selects
        // pane 1. With no panes the index is -1, which SelectPane turns into 0.
        SelectPane(std::min(PaneCount - 1, key - Qt::Key_1));
        return;
    case Qt::Key_B: ViewMenuClick(2); return;
    case Qt::Key_F: ViewMenuClick(1); return;
    case Qt::Key_L: ViewMenuClick(6); return;
    case Qt::Key_R: ViewMenuClick(5); return;
    case Qt::Key_T: ViewMenuClick(3); return;
    case Qt::Key_U: ViewMenuClick(4); return;
    // Ctrl+P reaches tag 7, which no tool-bar button uses.
    case Qt::Key_P: ViewMenuClick(7); return;
    case Qt::Key_I:
        if (p) {
            p->DecreaseFieldOfView();
            p->update();
        }
        return;
    case Qt::Key_O:
        if (p) {
            p->IncreaseFieldOfView();
            p->update();
        }
        return;
    default: handled = false;
    }
}

void TFrameViewer::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    FormKeyDown(event->key(), event->modifiers(), handled);
    // Handled keys stop here; the rest go to the base class.
    if (handled)
        event->accept();
    else
        TFormEx::keyPressEvent(event);
}

// ---- settings

void TFrameViewer::ReadSettings()
{
    const plat::RegistryKey key(SettingsKey);
    // The current layout is the default, and an out-of-range stored value builds layout 0.
    const int layout = key.readInteger("Layout", Layout);
    SetLayout(layout >= 0 && layout <= 12 ? layout : 0);
    // Every pane gets the same stored switches, because only one pane's switches are written. The
    // ground plane and view description default to on whatever the pane had. The pane's own
    // LoadSettings runs last and may override them.
    for (int i = 0; i < PaneCount; ++i) {
        TMDLFramePaintBox* p = Panes[i];
        p->GroundPlane = key.readBool("GroundPlane", true);
        p->Skeleton = key.readBool("Skeleton", p->Skeleton);
        p->WireFrame = key.readBool("WireFrame", p->WireFrame);
        p->BoundingBox = key.readBool("BoundingBox", p->BoundingBox);
        p->TriangleBack = key.readBool("TriangleBack", p->TriangleBack);
        p->WorldOrigin = key.readBool("WorldOrigin", p->WorldOrigin);
        p->ViewDescr = key.readBool("ViewDescr", true);
        // The panes' own range: 0 or 180 degrees would divide by zero.
        p->UpdatePerspectiveScale(std::clamp(key.readInteger("FOV", 55), 5, 95));
        p->SetOrthographic(key.readBool("Orthographic", p->Orthographic));
        // A pane counts as full resolution when its bitmap is as wide as the pane itself.
        FullResolution[i] = p->Bitmap().Width() == p->width();
        p->LoadSettings();
    }
}

void TFrameViewer::WriteSettings()
{
    plat::RegistryKey key(SettingsKey);
    key.writeInteger("Layout", Layout);
    // Only the current pane's switches are stored; each pane then saves its own settings.
    if (TMDLFramePaintBox* p = CurrentPane()) {
        key.writeBool("GroundPlane", p->GroundPlane);
        key.writeBool("Skeleton", p->Skeleton);
        key.writeBool("WireFrame", p->WireFrame);
        key.writeBool("BoundingBox", p->BoundingBox);
        key.writeBool("TriangleBack", p->TriangleBack);
        key.writeBool("WorldOrigin", p->WorldOrigin);
        key.writeBool("ViewDescr", p->ViewDescr);
        key.writeInteger("FOV", p->FieldOfView());
        key.writeBool("Orthographic", p->Orthographic);
    }
    for (int i = 0; i < PaneCount; ++i)
        Panes[i]->SaveSettings();
}

void TFrameViewer::LoadSettings()
{
    // The registry values come first and the options page's values go over them.
    ReadSettings();
    ApplyOptions();
    SetShowHint(MainFormShowHint());
}

void TFrameViewer::SaveSettings()
{
    WriteSettings();
    CopyPaneToOptions();
}

void TFrameViewer::ApplyOptions()
{
    // Without the options page the panes keep what they have.
    TFrameViewerOptions* o = FrameViewerOptions;
    if (!o)
        return;
    using R = TFrameViewerOptions;
    for (int i = 0; i < PaneCount; ++i) {
        TMDLFramePaintBox* p = Panes[i];
        p->SetFrameRate(o->FrameRate());
        p->SetGridX(float(o->GridX()));
        p->SetGridY(float(o->GridY()));
        p->SetGridZ(float(o->GridZ()));
        p->SnapToGrid = o->SnapToGrid();
        p->SmallVertices = o->SmallVertices();
        p->BackgroundColor = o->Color(R::crBackground);
        p->GroundPlaneColor = o->Color(R::crGroundPlane);
        p->VertexColor = o->Color(R::crVertex);
        p->EdgeColor = o->Color(R::crLines);
        p->TriangleFrontColor = o->Color(R::crTriangleFront);
        p->TriangleBackColor = o->Color(R::crTriangleBack);
        p->SelectionColor = o->Color(R::crSelection);
        p->BoundingBoxColor = o->Color(R::crBoundingBox);
        p->StickFigureColor = o->Color(R::crSkeleton);
        // The recorder gets at least 1 frame per second and between 2 and 256 colours. The palette
        // is rebuilt after the colours change.
        p->Recorder.FrameRate = std::max(1, o->AnimFrameRate());
        p->Recorder.MaxColors = std::clamp(o->AnimMaxColors(), 2, 256);
        p->Recorder.Transparent = o->AnimTransparent();
        p->Recorder.BackgroundColor = o->Color(R::crAnimBackground);
        p->UpdatePalette();
        p->update();
    }
}

void TFrameViewer::CopyPaneToOptions()
{
    TFrameViewerOptions* o = FrameViewerOptions;
    TMDLFramePaintBox* p = CurrentPane();
    // The options page takes the current pane's values; other panes' differences are not copied.
    if (!o || !p)
        return;
    using R = TFrameViewerOptions;
    o->SetFrameRate(p->FrameRate);
    o->SetGridX(p->GridX);
    o->SetGridY(p->GridY);
    o->SetGridZ(p->GridZ);
    o->SetSnapToGrid(p->SnapToGrid);
    o->SetSmallVertices(p->SmallVertices);
    o->SetColor(R::crBackground, p->BackgroundColor);
    o->SetColor(R::crGroundPlane, p->GroundPlaneColor);
    o->SetColor(R::crVertex, p->VertexColor);
    o->SetColor(R::crLines, p->EdgeColor);
    o->SetColor(R::crTriangleFront, p->TriangleFrontColor);
    o->SetColor(R::crTriangleBack, p->TriangleBackColor);
    o->SetColor(R::crSelection, p->SelectionColor);
    o->SetColor(R::crBoundingBox, p->BoundingBoxColor);
    o->SetColor(R::crSkeleton, p->StickFigureColor);
    o->SetAnimFrameRate(p->Recorder.FrameRate);
    o->SetAnimMaxColors(p->Recorder.MaxColors);
    o->SetAnimTransparent(p->Recorder.Transparent);
    o->SetColor(R::crAnimBackground, p->Recorder.BackgroundColor);
}

// ---- performance

void TFrameViewer::ShowPerformance()
{
    TMDLFramePaintBox* p = CurrentPane();
    if (!p)
        return;
    const bool usable = hub_->ModelUsable();
    // A ShowPerformanceForm hook replaces the message box.
    if (ShowPerformanceForm) {
        ShowPerformanceForm(p->PerformanceInfo, usable);
        return;
    }
    const TPerformanceInfo& i = p->PerformanceInfo;
    QString text = "?";
    if (usable) {
        // A frame change time of 20 gives 1000 / 20 = 50.00 fps, and a time of 0 gives 0 rather
        // than dividing by zero. Without a usable model only "?" is shown.
        const double fps = i.FrameChangeTime > 0 ? 1000.0 / i.FrameChangeTime : 0;
        text = QString("Framerate: %1 fps\nFrameChange: %2\nSurfacePaint: %3\nFramePainting: %4\n"
                       "TrianglePainting: %5\nScanConverting+TextureMapping: %6\nName: %7")
                   .arg(fps, 0, 'f', 2)
                   .arg(i.FrameChangeTime)
                   .arg(i.SurfacePaintTime)
                   .arg(i.FramePaintingTime)
                   .arg(i.TrianglePaintingTime)
                   .arg(i.ScanConvertingTime + i.TextureMappingTime)
                   .arg(QString::fromStdString(i.FrameName));
    }
    QMessageBox::information(this, "Rendering Performance", text);
}

// ---- closing

void TFrameViewer::FormClose()
{
    // Stops the panes and saves the settings; closeEvent runs this before the base class closes
    // the window.
    StopAllPanes();
    SaveSettings();
    // The embedded options page gets no close event of its own.
    if (FrameViewerOptions)
        FrameViewerOptions->FormClose();
}

void TFrameViewer::closeEvent(QCloseEvent* event)
{
    FormClose();
    TFormEx::closeEvent(event);
}

} // namespace mirel
