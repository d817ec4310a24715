/*
 * Builds the child window of one level: a tab widget whose 2D page is split by two splitters into
 * top, front and side panes, plus four pages that hold one pane each. One TVPic is made per paint
 * panel; all of them share this window's map and report to the host, and each camera gets its
 * starting placement here. Leaving a walk-through, flat-shaded or texture-mapped page copies that
 * page's camera to the other two. Closing goes through mdiCloseQuery unless the frame has already
 * asked. Destruction unhooks the tree's handlers, frees the panes before the map, and then frees
 * the tree.
 */
#include "level-editor-mdi/gui/mdi.h"

#include "level-editor-mdi/gui/splitter.h"
#include "level-editor-mdi/v1core/map.h"

#include "platform/core/prompts.h"
#include "level-editor/common/draw/qt/paintpanel.h"
#include "level-editor/common/widgets/tree2view.h"

#include <QCloseEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vantor1 {

namespace {

// Makes a paint panel owned by `parent`, carrying the object name that lookups by name rely on.
vantor::TPaintPanel* panel(QWidget* parent, const char* name)
{
    auto* p = new vantor::TPaintPanel(parent);
    p->setObjectName(name);
    return p;
}

// Returns a parentless page whose margin-less layout holds one panel; the panel comes back through
// `pane`, so the caller gets both from one call. addTab later takes ownership of the page.
QWidget* page(const char* name, vantor::TPaintPanel*& pane, const char* paneName)
{
    auto* w = new QWidget;
    w->setObjectName(name);
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    pane = panel(w, paneName);
    l->addWidget(pane);
    return w;
}

} // namespace

// The map is made in the initializer list because every pane made in the body keeps a reference to
// `*map_`.
TfMdi::TfMdi(TMdiHost& host, QWidget* parent) : QWidget(parent), host_(host), map_(std::make_unique<TQMap>())
{
    setObjectName("fMdi");
    setAttribute(Qt::WA_DeleteOnClose);

    // The map's tree lives on the frame's tree panel.
    tree_ = new vantor::TTree2View(host_.TreePanel());
    // The tree's parent is the frame's panel, not this window, so it is not deleted with this
    // window's children; the destructor deletes it. It has no parent when TreePanel returns null.
    tree_->setObjectName("MapTree");
    map_->SetTree(tree_);

    cPage = new QTabWidget(this);
    cPage->setObjectName("cPage");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(cPage);

    // On the 2D page, pnDummy holds dpTop and dpFront side by side across JPSplitV. JPSplitH then
    // splits pnDummy from dpSide below it.
    ts2D = new QWidget;
    ts2D->setObjectName("ts2D");
    auto* layout2D = new TAlignLayout(ts2D);
    pnDummy = new QWidget(ts2D);
    pnDummy->setObjectName("pnDummy");
    pnDummy->resize(400, 242);
    auto* dummyLayout = new TAlignLayout(pnDummy);
    dpTop = panel(pnDummy, "dpTop");
    dpTop->resize(299, 242);
    JPSplitV = new TJPSplitter(pnDummy);
    JPSplitV->setObjectName("JPSplitV");
    JPSplitV->SetOrientation(TOrientation::soVertical);
    JPSplitV->SetLeftTopControl(dpTop);
    dpFront = panel(pnDummy, "dpFront");
    JPSplitV->SetRightBottomControl(dpFront);
    SetAlign(dpTop, TAlign::alLeft);
    JPSplitV->Loaded();
    SetAlign(dpFront, TAlign::alClient);
    dummyLayout->addWidget(dpTop);
    dummyLayout->addWidget(JPSplitV);
    dummyLayout->addWidget(dpFront);

    JPSplitH = new TJPSplitter(ts2D);
    JPSplitH->setObjectName("JPSplitH");
    JPSplitH->SetOrientation(TOrientation::soHorizontal);
    JPSplitH->SetLeftTopControl(pnDummy);
    dpSide = panel(ts2D, "dpSide");
    JPSplitH->SetRightBottomControl(dpSide);
    SetAlign(pnDummy, TAlign::alTop);
    JPSplitH->Loaded();
    SetAlign(dpSide, TAlign::alClient);
    layout2D->addWidget(pnDummy);
    layout2D->addWidget(JPSplitH);
    layout2D->addWidget(dpSide);
    for (TJPSplitter* s : {JPSplitV, JPSplitH})
        s->setFrameShadow(QFrame::Raised), s->setFrameShape(QFrame::Panel);

    cPage->addTab(ts2D, "2D");
    cPage->addTab(tsIso = page("tsIso", dpIso, "dpIso"), "Iso");
    cPage->addTab(tsWThru = page("tsWThru", dpWThru, "dpWThru"), "WalkThru");
    cPage->addTab(tsFlat = page("tsFlat", dpFlat, "dpFlat"), "Flat-Shaded");
    cPage->addTab(tsTex = page("tsTex", dpTex, "dpTex"), "Texture Mapped");
    // The help topics of the pages: the plan views, and the one of the 3-D views.
    ts2D->setProperty("helpContext", 91);
    for (QWidget* p : {tsIso, tsWThru, tsFlat, tsTex})
        p->setProperty("helpContext", 92);

    // Every pane shares this window's map and the host, and is told this window is its child
    // window.
    auto make = [this](vantor::TPaintPanel* p) {
        auto pane = std::make_unique<TVPic>(*map_, p, &host_);
        pane->SetChildWindow(this);
        return pane;
    };
    // Plan view from above: an orthographic camera at height 32768 looking at the origin, turned
    // 180 degrees. CenterOn repeats the same turn after each LookAt.
    top_ = make(dpTop);
    top_->name = "top";
    top_->axisPair = 0;
    top_->kind = 0;
    top_->viewAxis = 3;
    {
        vantor::TCamera& c = top_->Camera();
        c.SetDivisor(10.0);
        c.SetPerspective(false);
        c.SetPosition({0, 0, 32768});
        c.LookAt({0, 0, 0});
        c.SetParallelScale(0.3);
        c.Turn(180);
    }
    // Side view: orthographic, from 32768 along negative x.
    side_ = make(dpSide);
    side_->name = "side";
    side_->axisPair = 2;
    side_->viewAxis = 1;
    {
        vantor::TCamera& c = side_->Camera();
        c.SetDivisor(10.0);
        c.SetPerspective(false);
        c.SetPosition({-32768, 0, 0});
        c.LookAt({0, 0, 0});
        c.SetParallelScale(0.5);
    }
    // Front view: orthographic, from negative y. Eye and target sit at height 128, so the view is
    // level.
    front_ = make(dpFront);
    front_->name = "front";
    front_->axisPair = 1;
    front_->viewAxis = 2;
    {
        vantor::TCamera& c = front_->Camera();
        c.SetDivisor(10.0);
        c.SetPerspective(false);
        c.SetPosition({0, -32768, 128});
        c.LookAt({0, 0, 128});
        c.SetParallelScale(0.5);
    }
    // Iso view: perspective, from (-512,-512,1024) toward (0,0,512), so it looks down and inward.
    iso_ = make(dpIso);
    iso_->kind = 1;
    iso_->Camera().SetPerspective(true);
    iso_->Camera().SetPosition({-512, -512, 1024});
    iso_->Camera().LookAt({0, 0, 512});
    wThru_ = make(dpWThru);
    flat_ = make(dpFlat);
    tex_ = make(dpTex);
    // The three walk panes share kind, perspective and look distance. Flat and texture differ from
    // walk-through only by the modes set below.
    for (TVPic* p : {wThru_.get(), flat_.get(), tex_.get()}) {
        p->kind = 2;
        p->Camera().SetPerspective(true);
        p->Camera().SetLookDistance(512);
    }
    flat_->SetMode(1);
    tex_->SetMode(2);

    // The start page is chosen before the signal is connected, so no hand-over runs for it;
    // currentPage_ already starts as pg2D.
    cPage->setCurrentIndex(pg2D);
    // currentChanged arrives after the switch, so the page being left is taken from currentPage_
    // before it is updated. Example: WalkThru to Flat calls cPageChanging(pgWThru), which copies
    // the walk-through camera to the flat and texture panes.
    connect(cPage, &QTabWidget::currentChanged, this, [this](int now) {
        cPageChanging(currentPage_);
        currentPage_ = now;
    });
}

TfMdi::~TfMdi()
{
    // The tree's handlers go first, so that freeing it (or an open in-place editor) raises no
    // frame event about objects already gone.
    if (vantor::TTree2View* tree = tree_.data()) {
        tree->OnChange = nullptr;
        tree->OnChanging = nullptr;
        tree->OnMouseDown = nullptr;
        tree->OnMouseMove = nullptr;
        tree->OnMouseUp = nullptr;
        tree->OnDragOver = nullptr;
        tree->OnDragDrop = nullptr;
        tree->OnEditing = nullptr;
        tree->OnEdited = nullptr;
        tree->OnKeyPress = nullptr;
        tree->OnDeletion = nullptr;
    }
    // The panes go before the map; the tree goes with the window.
    side_.reset();
    front_.reset();
    top_.reset();
    wThru_.reset();
    flat_.reset();
    iso_.reset();
    tex_.reset();
    // The tree is detached before the map goes, so the map does not touch it while being
    // destroyed.
    map_->SetTree(nullptr);
    map_.reset();
    // The QPointer yields null if the frame's panel already deleted the tree, and deleting null
    // does nothing.
    delete tree_.data();
}

void TfMdi::PlaceWalkCameras()
{
    TVec3 start{0, 0, 0};
    // With no player start found, all three walk cameras keep their current placement.
    if (!map_->PlayerStartOrigin(start))
        return;
    wThru_->Camera().SetPosition(start);
    // Flat and texture copy the walk-through's position after it has moved, plus its yaw.
    for (TVPic* p : {flat_.get(), tex_.get()}) {
        p->Camera().SetPosition(wThru_->Camera().Position());
        p->Camera().SetYaw(wThru_->Camera().Yaw());
    }
}

void TfMdi::cPageChanging(int leaving)
{
    // The three 3-D pages keep one viewpoint: the page left hands its camera to the others.
    TVPic* source = leaving == pgFlat ? flat_.get() : leaving == pgWThru ? wThru_.get() : leaving == pgTex ? tex_.get() : nullptr;
    // Leaving the 2D or Iso page hands over nothing.
    if (!source)
        return;
    for (TVPic* p : {wThru_.get(), flat_.get(), tex_.get()})
        if (p != source)
            p->Camera().Assign(source->Camera());
}

void TfMdi::CenterOn(vantor::TQMovable* object)
{
    if (!object)
        return;
    const TVec3 o = object->GetAbsoluteOrigin();
    // On the 2D page, each orthographic camera stays 32768 out along its own axis and takes the
    // object's other two coordinates.
    if (cPage->currentIndex() == pg2D) {
        side_->Camera().SetPosition({-32768, o.y, o.z});
        front_->Camera().SetPosition({o.x, -32768, o.z});
        top_->Camera().SetPosition({o.x, o.y, 32768});
        for (TVPic* p : {side_.get(), front_.get(), top_.get()})
            p->Camera().LookAt(o);
        top_->Camera().Turn(180);
        return;
    }
    TVPic* pane = cPage->currentIndex() == pgIso     ? iso_.get()
                  : cPage->currentIndex() == pgWThru ? wThru_.get()
                  : cPage->currentIndex() == pgFlat  ? flat_.get()
                                                     : tex_.get();
    // The perspective camera is shifted by the object's offset from its target point, which keeps
    // the view direction. Example: position (0,0,100), target (10,0,0), object (20,5,0) gives
    // position (10,5,100).
    vantor::TCamera& c = pane->Camera();
    TVec3 target;
    c.TargetPoint(target);
    const TVec3 p = c.Position();
    c.SetPosition({p.x + o.x - target.x, p.y + o.y - target.y, p.z + o.z - target.z});
}

bool TfMdi::mdiCloseQuery()
{
    // A name being typed is part of the work the question is about.
    if (Tree())
        Tree()->EndEdit();
    if (!map_->Modified())
        return true;
    // Yes returns the save's result, No closes without saving, and any other answer (Cancel) keeps
    // the window.
    switch (host_.Prompts().ask("Vantor", "Save changes to " + map_->FileName() + "?", plat::PromptButtons::YesNoCancel,
                                plat::PromptIcon::Question)) {
    case plat::PromptAnswer::Yes:
        // A save that fails or is cancelled keeps the window and its level.
        return host_.SaveChild(this);
    case plat::PromptAnswer::No:
        return true;
    default:
        return false;
    }
}

void TfMdi::closeEvent(QCloseEvent* e)
{
    // The flag is read and then cleared, so one answer from the frame covers exactly one close;
    // any later close asks again.
    const bool answered = closeAnswered_;
    closeAnswered_ = false;
    if (!answered && !mdiCloseQuery()) {
        e->ignore();
        return;
    }
    // The host is told only when the close will go ahead.
    host_.ChildClosing(this);
    e->accept();
}

void TfMdi::mdiActivate()
{
    // The trees of all levels share the frame's panel; raising this one shows the active level's
    // tree.
    if (tree_)
        tree_->raise();
    host_.ChildActivated(this);
}

void TfMdi::keyPressEvent(QKeyEvent* e)
{
    QWidget::keyPressEvent(e);
}

} // namespace vantor1
