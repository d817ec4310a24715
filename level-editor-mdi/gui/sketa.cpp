/*
 * Runs the editor's main window: a tool row, a left column holding the stack of level trees and
 * the level pages (properties, texture, brush, entity, integrity), an MDI area with one TfMdi per
 * open level, and five status panels. Nearly every command goes through ActiveChild or ActiveMap
 * to reach the level the user is working on, and then calls ShowProperties and RedrawViews so the
 * pages and panes match the map. The constructor only builds widgets. SketaCreate reads the
 * settings file, the palette and the texture archives, and creates the preferences window that
 * Preferences1Click and sbGridClick use. SketaDestroy writes the settings back, and only once,
 * after SketaCreate has set created_. Preferences pass in and out through PrefValues and
 * ApplyPreferences, which copy between settings_, colors_, the grid fields and the texture viewer.
 */
#include "level-editor-mdi/gui/sketa.h"

#include "level-editor-mdi/gui/help.h"
#include "level-editor-mdi/gui/iebutton.h"
#include "level-editor-mdi/gui/splash.h"
#include "level-editor-mdi/gui/planedlg.h"
#include "level-editor-mdi/gui/splitter.h"
#include "level-editor-mdi/gui/v1texviewer.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"
#include "level-editor/common/vcore/levelpath.h"
#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/vcore/mapsourceguard.h"
#include "platform/qt/batch_console.h"
#include "platform/qt/desktop.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor-mdi/v1core/map.h"
#include "level-editor-mdi/v1core/tagloaders.h"
#include "level-editor-mdi/v1core/wadfile.h"
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/fieldvalues.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/numbers.h"
#include "level-editor/common/vcore/vector.h"
#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/widgets/attredit.h"
#include "level-editor/common/widgets/lineprompt.h"
#include "level-editor/common/widgets/menulist.h"
#include "level-editor/common/widgets/tree2view.h"
#include "level-editor/common/draw/qt/paintpanel.h"

#include <QApplication>
#include <QPainter>
#include <QCloseEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QTreeWidgetItemIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace fs = std::filesystem;

namespace vantor1 {

namespace {

// The textured view's pictures come from the texture browser's archives.
class TBrowserPictures : public TTexturePictures {
public:
    // Keeps a reference only, so the viewer must outlive this object; the frame builds it from
    // *texView_, and texView_ is a child widget of the texture page.
    explicit TBrowserPictures(const TQuakeTextureViewer& viewer) : viewer_(viewer) {}
    bool FindPicture(const std::string& name, const std::uint8_t*& texels, std::int32_t& width,
                     std::int32_t& height) const override
    {
        // The size starts at -1 and the pointer at null, so a lookup that fills nothing in fails
        // the checks below.
        int w = -1, h = -1;
        const std::vector<std::uint8_t>* picture = nullptr;
        // The sizes are multiplied as 64-bit values, so large sizes cannot overflow int. A 64 x 64
        // picture needs at least 4096 bytes; a shorter buffer is refused, so a reader of
        // width*height texels stays inside it.
        if (!viewer_.TextureInfo(name, w, h, &picture) || !picture ||
            picture->size() < std::uint64_t(w) * std::uint64_t(h))
            return false;
        // The texels point into the viewer's own vector and stay valid only while the viewer keeps
        // that picture.
        texels = picture->data();
        width = w;
        height = h;
        return true;
    }

private:
    const TQuakeTextureViewer& viewer_;
};

// Passes a map's status text to the frame's first status panel. newChild hands one of these to
// every level, and exportTo makes its own for PrepareWad.
class TStatusTo : public TStatusReport {
public:
    // Holds the frame by reference, so it must not outlive the frame.
    explicit TStatusTo(TSketa& frame) : frame_(frame) {}
    void Status(const std::string& text) override { frame_.SetStatus(text); }

private:
    TSketa& frame_;
};

// Gives the frame the keys back when a dialog or message box closes and no window is active:
// without a window manager nothing activates the window under a closed dialog, and the frame's
// short cuts then went nowhere until the user clicked into it.
class TFocusReturn : public QObject {
public:
    // The frame owns it as a QObject child, so it goes with the frame. It filters every event in
    // the application, which lets it see any dialog being hidden.
    explicit TFocusReturn(QWidget* frame) : QObject(frame), frame_(frame) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Acts only on QDialog objects that are top-level windows, so embedded dialog widgets are
        // ignored.
        if (e->type() == QEvent::Hide && qobject_cast<QDialog*>(o) && static_cast<QWidget*>(o)->isWindow()) {
            // The lambda runs on a later pass of the event loop. By then the frame or the dialog
            // may be gone, and QPointer turns a deleted one into null.
            QPointer<QWidget> frame = frame_;
            QPointer<QWidget> closed = static_cast<QWidget*>(o);
            // The zero-delay timer waits until the hide has finished, so activeWindow and
            // activeModalWidget show the state after the dialog closed.
            QTimer::singleShot(0, frame_, [frame, closed] {
                QWidget* active = QApplication::activeWindow();
                // Does nothing if the frame is gone or hidden, if a modal widget is still up, or
                // if some visible window already has activation.
                if (!frame || !frame->isVisible() || QApplication::activeModalWidget() || (active && active->isVisible()))
                    return;
                // A window of its own that the dialog opened (the build's console) keeps the keys.
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (top != frame && top != closed && !top->parentWidget() && top->isVisible() &&
                        (top->windowType() == Qt::Window || top->windowType() == Qt::Dialog))
                        return;
                // Only reached when no other top-level window claimed the keys.
                frame->activateWindow();
            });
        }
        // Returning false lets every event go on as usual; the filter only watches.
        return false;
    }

private:
    QWidget* frame_;
};

} // namespace

// Builds the widgets only. Settings, palette, archives and the preferences window come later in
// SketaCreate, so prefs_ and ini_ are still null when this returns.
TSketa::TSketa(plat::UserPrompts& prompts, fs::path iniFile, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts), iniFile_(std::move(iniFile)),
      buffer_(std::make_unique<vantor::TFastGraphBuffer>()), templates_(std::make_unique<TTagTemplates>())
{
    setObjectName("Sketa");
    setWindowTitle("Vantor");
    resize(1024, 700);

    auto* central = new QWidget(this);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // buildToolBar creates Panel2, so it has to run before Panel2 is added to the layout.
    buildToolBar();
    outer->addWidget(Panel2);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(row, 1);

    OuterLeftPanel = new QWidget(central);
    OuterLeftPanel->setObjectName("OuterLeftPanel");
    // The fixed width of 310 matches the width the tree panel is given below, so the column does
    // not change size with its pages.
    OuterLeftPanel->setFixedWidth(310);
    auto* left = new TAlignLayout(OuterLeftPanel);
    treepanel = new QWidget(OuterLeftPanel);
    treepanel->setObjectName("treepanel");
    treepanel->resize(310, 200);
    // Holds one tree per level window. ChildActivated adds each level's tree the first time it is
    // activated, then brings it to the front.
    treeStack_ = new QStackedLayout(treepanel);
    JPSplitter1 = new TJPSplitter(OuterLeftPanel);
    JPSplitter1->setObjectName("JPSplitter1");
    // The splitter lies between the tree panel above it and the page control below it.
    JPSplitter1->SetOrientation(TOrientation::soHorizontal);
    JPSplitter1->SetLeftTopControl(treepanel);
    pgLevel = new QTabWidget(OuterLeftPanel);
    pgLevel->setObjectName("pgLevel");
    // All five tabs fit the column without scroll buttons.
    pgLevel->setStyleSheet("QTabBar::tab { padding: 3px 6px; }");
    JPSplitter1->SetRightBottomControl(pgLevel);
    SetAlign(treepanel, TAlign::alTop);
    // Loaded is called once both controls are set, before the page control is aligned to fill the
    // rest.
    JPSplitter1->Loaded();
    SetAlign(pgLevel, TAlign::alClient);
    left->addWidget(treepanel);
    left->addWidget(JPSplitter1);
    left->addWidget(pgLevel);
    row->addWidget(OuterLeftPanel);

    // Creates an empty page, names it and adds it as a tab; the returned widget gets its contents
    // later.
    auto tab = [this](const char* name, const char* caption) {
        auto* w = new QWidget;
        w->setObjectName(name);
        pgLevel->addTab(w, caption);
        return w;
    };
    tsProp = tab("tsProp", "properties");
    tbtex = tab("tbtex", "texture");
    tsBrush = tab("tsBrush", "brush");
    tsEntity = tab("tsEntity", "entity");
    // HelpContextOfFocus reads the helpContext property. HelpRequest then replaces this page's
    // context with the selected entity template's help ID.
    tsEntity->setProperty("helpContext", kEntityHelpContext);
    tsInteg = tab("tsInteg", "integrity");
    // Fills the properties page, so it needs tsProp to exist.
    buildProperties();
    auto* texLayout = new QVBoxLayout(tbtex);
    texLayout->setContentsMargins(0, 0, 0, 0);
    lbPlanes = new QListWidget(tbtex);
    lbPlanes->setObjectName("lbPlanes");
    lbPlanes->setMaximumHeight(130);
    texLayout->addWidget(lbPlanes);
    // The row index is passed on unchanged. lbPlanesClick treats row r as plane r - 1, so row 0 is
    // the line before the planes.
    connect(lbPlanes, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { lbPlanesClick(lbPlanes->row(i)); });
    connect(lbPlanes, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* i) { lbPlanesDblClick(lbPlanes->row(i)); });
    // These function members run the modal dialogs. The defaults call exec; the plane and
    // attribute runners report whether the dialog was accepted.
    ExecPlaneDialog = [](TfPlane& dlg) { return dlg.exec() == QDialog::Accepted; };
    ExecBuildDialog = [](TFBuild& dlg) { dlg.exec(); };
    // The batch runs in a terminal, or in the suite's console window, so its output is seen.
    RunBatch = [this](const fs::path& batrun, const fs::path& batch) {
        const plat::BatchRun run =
            plat::runBatchVisibly(batrun, batch.filename().string(), batch.parent_path(), this);
        // If the run could not start, the error it returned is shown; if that error is empty, a
        // message naming both the runner and the batch file is used instead.
        if (!run.started)
            prompts_.message("Vantor",
                             run.error.empty() ? "Unable to run " + batrun.string() + " " + batch.filename().string()
                                               : run.error,
                             plat::PromptIcon::Error);
    };
    texView_ = new TQuakeTextureViewer(tbtex);
    // pictures_ borrows the viewer; Pictures() gives it to the textured view, which then finds its
    // pictures in the browser's archives.
    pictures_ = std::make_unique<TBrowserPictures>(*texView_);
    // A double click in the browser applies the current texture through TexViewDblClick.
    texView_->OnDblClick = [this](TQuakeTextureViewer*) { TexViewDblClick(); };
    texLayout->addWidget(texView_);
    lbPlanes->setContextMenuPolicy(Qt::CustomContextMenu);
    pmTexture = new QMenu(this);
    pmTexture->setObjectName("pmTexture");
    // Tag 0 copies the current face's texture to all faces and tag 1 to faces with the same
    // texture; pmCopyTexClick makes the choice.
    QAction* allFaces = pmTexture->addAction("copy current to all faces", this, [this] { pmCopyTexClick(0); });
    QAction* likeFaces =
        pmTexture->addAction("copy current to like textured faces", this, [this] { pmCopyTexClick(1); });
    // Checked each time just before the menu shows: both entries are enabled only when the active
    // map has a selected brush and a face is chosen.
    connect(pmTexture, &QMenu::aboutToShow, this, [this, allFaces, likeFaces] {
        TQMap* map = ActiveMap();
        const bool face = map && map->SelectedBrush() && selectedFace_ >= 0;
        allFaces->setEnabled(face);
        likeFaces->setEnabled(face);
    });
    connect(lbPlanes, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmTexture->popup(lbPlanes->viewport()->mapToGlobal(at)); });
    buildTemplatePages();
    buildIntegrityPage();
    // Runs the texture manager modally; it is a member so the runner can be swapped.
    ExecTextureManager = [](QDialog& dlg) { dlg.exec(); };
    statusReport_ = std::make_unique<TStatusTo>(*this);
    // The pages stay hidden until a level window exists. addChild and mNewClick show them;
    // ChildClosing and replaceLoneUntitled hide them when the last level goes.
    pgLevel->hide();

    mdiArea = new QMdiArea(central);
    mdiArea->setObjectName("mdiArea");
    row->addWidget(mdiArea, 1);
    setCentralWidget(central);
    // Sends the area's activations through subWindowActivated, which decides whether they count as
    // the user's choice.
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) { subWindowActivated(sub); });

    // Panel 0 (status text) takes the stretch. Panel 1 holds the file name, panels 2 and 3 the
    // grid and snap state, and panel 4 is the last.
    const int widths[5] = {384, 228, 72, 72, 50};
    for (int i = 0; i < 5; ++i) {
        status_[i] = new QLabel(this);
        status_[i]->setObjectName(QString("sbStat%1").arg(i));
        status_[i]->setMinimumWidth(widths[i]);
        status_[i]->setFrameShape(QFrame::Panel);
        status_[i]->setFrameShadow(QFrame::Sunken);
        statusBar()->addWidget(status_[i], i == 0 ? 1 : 0);
    }
    // Parented to the frame, which is all that keeps it alive; no pointer to it is kept.
    new TFocusReturn(this);
    // The frame also filters every event in the application. eventFilter uses this to notice
    // presses and keys inside the MDI area.
    qApp->installEventFilter(this);
    // A press on the grid or snap panel switches it.
    status_[2]->installEventFilter(this);
    // With the filter on the panel, eventFilter sees the press and toggles snap.
    status_[3]->installEventFilter(this);
    statusBar()->setObjectName("sbStat");
    // buildMenus needs mdiArea to exist, because the Window menu's Tile and Cascade are wired to
    // it.
    buildMenus();
    // Called here and again at the end of SketaCreate.
    MakeHiddenImages();
}

// Deletes the level windows itself instead of leaving them to Qt's child deletion, which would
// come later.
TSketa::~TSketa()
{
    // Children first: their panes use the buffer and their trees sit on the tree panel.
    // Closed windows waiting for their deletion count too.
    for (QMdiSubWindow* sub : mdiArea->findChildren<QMdiSubWindow*>())
        delete sub;
    // Writes the settings unless closeEvent already did. SketaDestroy clears created_ when it
    // runs, so it acts only once.
    SketaDestroy();
}

namespace {

// Enter, leaving and the focus of the property fields.
class TFieldWatch : public QObject {
public:
    // Three callbacks: one for gaining focus, one for losing it, and one for Return, Enter or
    // Escape. buildProperties connects them to fieldEntered, fieldLeft and fieldKey.
    TFieldWatch(QObject* parent, std::function<void(QLineEdit*)> entered, std::function<void(QLineEdit*)> left,
                std::function<void(QLineEdit*, int)> key)
        : QObject(parent), entered_(std::move(entered)), left_(std::move(left)), key_(std::move(key))
    {
    }

protected:
    // Acts only on line edits; every other watched object and every other event passes through.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* field = qobject_cast<QLineEdit*>(o);
        if (!field)
            return false;
        if (e->type() == QEvent::FocusIn) {
            entered_(field);
        } else if (e->type() == QEvent::FocusOut) {
            left_(field);
        } else if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            // Accepting the ShortcutOverride keeps a window shortcut from taking these keys, so
            // the KeyPress that follows reaches this filter and key_ runs once.
            if (k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Escape) {
                // Ours, not a shortcut's; handled once, on the press.
                if (e->type() == QEvent::KeyPress)
                    key_(field, k);
                e->accept();
                return true;
            }
        }
        // Events other than focus changes and these three keys reach the field as usual.
        return false;
    }

private:
    std::function<void(QLineEdit*)> entered_, left_;
    std::function<void(QLineEdit*, int)> key_;
};

// Formats a number with vantor::FloatToStr, so the panel shows values the same way as the rest of
// the editor.
QString general(double v)
{
    return QString::fromStdString(vantor::FloatToStr(v));
}

// The three fields of a box, checked as one kind of value; a refusal names the field.
TVec3 vec(const QLineEdit* x, const QLineEdit* y, const QLineEdit* z, vantor::TFieldKind kind, const char* caption)
{
    // Reads the three texts and passes them to FieldVector together with the kind and the caption.
    // ApplyProperties catches vantor::EFieldError around these calls.
    return vantor::FieldVector(x->text().toStdString(), y->text().toStdString(), z->text().toStdString(), kind,
                               caption);
}

} // namespace

// Builds two panels on the properties page: one for brushes and groups (name, class, size, rotate,
// translate, shear) and one for entities (name, attributes, translate). All line edits share one
// TFieldWatch. The tags used by the clear buttons are 0 for size, 1 for rotate, 2 for translate in
// the brush panel, 3 for translate in the entity panel and 4 for shear.
void TSketa::buildProperties()
{
    auto* layout = new QVBoxLayout(tsProp);
    // A single watcher, owned by the frame, serves every field; its callbacks go to fieldEntered,
    // fieldLeft and fieldKey.
    auto* watch = new TFieldWatch(
        this, [this](QLineEdit* f) { fieldEntered(f); }, [this](QLineEdit* f) { fieldLeft(f); },
        [this](QLineEdit* f, int key) { fieldKey(f, key); });
    auto edit = [watch](QWidget* parent, const char* name) {
        auto* e = new QLineEdit(parent);
        e->setObjectName(name);
        e->installEventFilter(watch);
        return e;
    };
    // Adds a group box with three fields and a clear button, stores each field through the pointer
    // it was given, and returns the box so a caller can keep it.
    auto row = [&](QWidget* panel, QVBoxLayout* l, const char* caption, std::array<QLineEdit**, 3> fields,
                   std::array<const char*, 3> names, int tag) {
        auto* box = new QGroupBox(caption, panel);
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(4, 2, 4, 2);
        h->setSpacing(2);
        for (int i = 0; i < 3; ++i) {
            *fields[i] = edit(box, names[i]);
            (*fields[i])->setMinimumWidth((*fields[i])->fontMetrics().horizontalAdvance("-00000.0") + 8);
            h->addWidget(*fields[i]);
        }
        auto* clear = new QPushButton("clear", box);
        clear->setObjectName(QString("cbClear%1").arg(tag));
        clear->setProperty("tag", tag);
        // The button must leave the fields room for values such as "-2528".
        clear->setFixedWidth(clear->fontMetrics().horizontalAdvance("clear") + 12);
        // Acts on the active map's selected object when the button is pressed, not when it is
        // built. It does nothing if nothing is selected.
        connect(clear, &QPushButton::clicked, this, [this, tag] {
            TQMap* map = ActiveMap();
            vantor::TQMovable* o = map ? map->SelectedObject() : nullptr;
            if (!o)
                return;
            const bool brush = KindOf(o) == vantor::TMovableKind::Brush;
            // Size goes back to 1,1,1 for a brush and to 64,64,64 for any other object.
            // ShowProperties shows a group's size divided by 64, so the cleared group reads 1.000.
            if (tag == 0)
                o->SetScale(brush ? TVec3{1, 1, 1} : TVec3{64, 64, 64});
            else if (tag == 1)
                o->SetRotation({0, 0, 0});
            else if (tag == 2 || tag == 3)
                o->SetOrigin({0, 0, 0});
            else if (tag == 4 && brush)
                o->SetShear({0, 0, 0});
            // Any press marks the map as modified and refills the panel, even for tag 4 on an
            // object that is not a brush, which changes nothing.
            map->SetModified(true);
            ShowProperties(true, false);
            RedrawViews();
        });
        h->addWidget(clear);
        l->addWidget(box);
        return box;
    };
    brPropPanel = new QWidget(tsProp);
    brPropPanel->setObjectName("brPropPanel");
    auto* bl = new QVBoxLayout(brPropPanel);
    auto* nameBox = new QGroupBox("name", brPropPanel);
    (new QHBoxLayout(nameBox))->addWidget(tbBName = edit(nameBox, "tbBName"));
    bl->addWidget(nameBox);
    auto* classBox = new QGroupBox("class", brPropPanel);
    lbBrushClass = new QLabel(classBox);
    lbBrushClass->setObjectName("lbBrushClass");
    (new QHBoxLayout(classBox))->addWidget(lbBrushClass);
    bl->addWidget(classBox);
    row(brPropPanel, bl, "size <x,y,z>", {&tbsx, &tbsy, &tbsz}, {"tbsx", "tbsy", "tbsz"}, 0);
    row(brPropPanel, bl, "rotate <x,y,z>", {&tbrx, &tbry, &tbrz}, {"tbrx", "tbry", "tbrz"}, 1);
    row(brPropPanel, bl, "translate <x,y,z>", {&tbtx, &tbty, &tbtz}, {"tbtx", "tbty", "tbtz"}, 2);
    // shearRow is kept so ShowProperties can hide the whole shear box for objects that are not
    // brushes.
    shearRow = row(brPropPanel, bl, "shear <x,y,z>", {&tbhx, &tbhy, &tbhz}, {"tbhx", "tbhy", "tbhz"}, 4);
    bl->addStretch();

    enPropPanel = new QWidget(tsProp);
    enPropPanel->setObjectName("enPropPanel");
    auto* el = new QVBoxLayout(enPropPanel);
    auto* eName = new QGroupBox("name", enPropPanel);
    (new QHBoxLayout(eName))->addWidget(tbEName = edit(eName, "tbEName"));
    el->addWidget(eName);
    auto* attrBox = new QGroupBox("attributes", enPropPanel);
    auto* al = new QVBoxLayout(attrBox);
    lbAttributes = new QListWidget(attrBox);
    lbAttributes->setObjectName("lbAttributes");
    // SetUpAttributeList prepares the list. ShowProperties fills it with lines made by
    // AttributeListLine, in attribute order.
    vantor::SetUpAttributeList(lbAttributes);
    al->addWidget(lbAttributes);
    auto* attrButtons = new QHBoxLayout;
    auto* cbENew = new QPushButton("new", attrBox);
    cbENew->setObjectName("cbENew");
    auto* cbEDel = new QPushButton("del", attrBox);
    cbEDel->setObjectName("cbEDel");
    attrButtons->addWidget(cbENew);
    attrButtons->addWidget(cbEDel);
    al->addLayout(attrButtons);
    connect(cbENew, &QPushButton::clicked, this, [this] { cbENewClick(); });
    connect(cbEDel, &QPushButton::clicked, this, [this] { cbEDelClick(); });
    connect(lbAttributes, &QListWidget::itemDoubleClicked, this, [this] { lbDblClick(); });
    // Runs the attribute dialog modally and reports whether it was accepted; lbDblClick and
    // cbENewClick use it.
    ExecAttrDialog = [](vantor::TfAttrEdit& dlg) { return dlg.exec() == QDialog::Accepted; };
    el->addWidget(attrBox);
    row(enPropPanel, el, "translate <x,y,z>", {&tbEtx, &tbEty, &tbEtz}, {"tbEtx", "tbEty", "tbEtz"}, 3);
    el->addStretch();
    // The two panels share one place; at most one shows.
    layout->addWidget(brPropPanel);
    layout->addWidget(enPropPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    // Both panels start hidden. ShowProperties shows the one that fits the selection.
    brPropPanel->hide();
    enPropPanel->hide();
}

// Stores the text at the moment of entry. fieldLeft and fieldKey compare against it so an
// unchanged field is not applied, and Escape restores it.
void TSketa::fieldEntered(QLineEdit* field)
{
    editing_ = true;
    editText_ = field->text();
}

// Applies only when the text has changed since entry. A refused value is put back by
// ApplyProperties, which returns false, so the map is not marked as modified.
void TSketa::fieldLeft(QLineEdit* field)
{
    editing_ = false;
    if (ActiveMap() && field->text() != editText_ && ApplyProperties())
        ActiveMap()->SetModified(true);
}

// Escape restores the text the field had on entry and applies nothing.
void TSketa::fieldKey(QLineEdit* field, int key)
{
    if (key == Qt::Key_Escape) {
        field->setText(editText_);
        return;
    }
    // Enter applies at once; the field shows the value as the object took it and the focus
    // moves on.
    if (!ActiveMap())
        return;
    // On a refusal, ApplyProperties has already refilled the panel from the unchanged object.
    // Storing that text means leaving the field afterwards does not apply it again.
    if (field->text() != editText_ && !ApplyProperties()) {
        editText_ = field->text(); // the shown value, put back
        return;
    }
    ActiveMap()->SetModified(true);
    editText_ = field->text();
    // Walks the focus chain to the next widget that accepts Tab focus and is visible and enabled.
    // If the walk comes back to the field, the focus stays where it is.
    QWidget* next = field->nextInFocusChain();
    while (next && next != field &&
           !((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()))
        next = next->nextInFocusChain();
    if (next && next != field)
        next->setFocus(Qt::TabFocusReason);
}

// Called when the tree selection changes. The node's data is the movable object or null; null
// clears the map's selection and both panels.
void TSketa::TreeChange(vantor::TTree2Node* node)
{
    TQMap* map = ActiveMap();
    if (!node || !map)
        return;
    auto* object = static_cast<vantor::TQMovable*>(node->Data());
    // The face index is reset because it referred to a plane of the previously selected brush.
    selectedFace_ = -1;
    if (!object) {
        lbPlanes->clear();
        brPropPanel->hide();
        enPropPanel->hide();
        map->ClearSelection();
    } else {
        switch (KindOf(object)) {
        case vantor::TMovableKind::Entity:
            map->SelectEntity(static_cast<TQEntity*>(object));
            break;
        case vantor::TMovableKind::Group:
            map->SelectGroup(static_cast<TQGroup*>(object));
            break;
        case vantor::TMovableKind::Brush:
            map->SelectBrush(static_cast<TQBrush*>(object));
            break;
        default:
            break;
        }
        // The new selection's sizing handle takes the mode chosen on the toolbar (0 scale, 1
        // rotate, 2 shear).
        map->SizingHandle().SetMode(std::uint8_t(settings_.mode));
        ShowProperties(true, false);
    }
    // Saving to the library is offered only when the selected object is the selected group itself,
    // not something inside it.
    mGroupSave->setEnabled(map->SelectedGroup() != nullptr && map->SelectedObject() == map->SelectedGroup());
    RedrawViews();
}

// Fills the page for the active map's selection. refill also rebuilds the attribute and plane
// lists. fromHandle reads size, rotation and position from the sizing handle instead of the
// object.
void TSketa::ShowProperties(bool refill, bool fromHandle)
{
    TQMap* map = ActiveMap();
    vantor::TQMovable* o = map ? map->SelectedObject() : nullptr;
    if (!o) {
        brPropPanel->hide();
        enPropPanel->hide();
        return;
    }
    // Both objects are read through the TQMovable interface, so the same set3 calls serve either
    // source.
    const vantor::TQMovable& values = fromHandle ? static_cast<vantor::TQMovable&>(map->SizingHandle()) : *o;
    auto set3 = [](QLineEdit* x, QLineEdit* y, QLineEdit* z, const TVec3& v, const std::function<QString(double)>& f) {
        x->setText(f(v.x));
        y->setText(f(v.y));
        z->setText(f(v.z));
    };
    const vantor::TMovableKind kind = KindOf(o);
    if (kind == vantor::TMovableKind::Entity) {
        brPropPanel->hide();
        enPropPanel->show();
        if (refill)
            lbPlanes->clear();
        auto* entity = static_cast<TQEntity*>(o);
        // For an entity, the handle reading is the handle's origin minus the entity's box centre.
        // For example, a handle at (100,0,0) and a centre at (36,0,0) show 64,0,0.
        TVec3 t = entity->Origin();
        if (fromHandle) {
            const TVec3 h = map->SizingHandle().Origin(), c = entity->BoxCentre();
            t = {h.x - c.x, h.y - c.y, h.z - c.z};
        }
        set3(tbEtx, tbEty, tbEtz, t, general);
        tbEName->setText(QString::fromStdString(entity->Name()));
        if (refill) {
            lbAttributes->clear();
            // Rows follow attribute indices. lbDblClick and cbEDelClick rely on this when they
            // read the current row as an attribute index.
            for (int i = 0; i < entity->AttributeCount(); ++i) {
                const TQAttribute* a = entity->Attribute(i);
                lbAttributes->addItem(QString::fromStdString(vantor::AttributeListLine(a->key, a->value)));
            }
        }
        // Entities stop here; they have no size, rotation or shear fields.
        return;
    }
    enPropPanel->hide();
    brPropPanel->show();
    const bool brush = kind == vantor::TMovableKind::Brush;
    shearRow->setVisible(brush);
    tbBName->setText(QString::fromStdString(o->Name()));
    lbBrushClass->setText(QString::fromStdString(o->ClassName()));
    // A brush's size is shown as it is stored. Other objects show their scale divided by 64 with
    // three decimals: 128 shows as 2.000. ApplyProperties multiplies by 64 again.
    if (brush)
        set3(tbsx, tbsy, tbsz, values.Scale(), general);
    else
        set3(tbsx, tbsy, tbsz, values.Scale(), [](double v) { return QString::number(v / 64.0, 'f', 3); });
    set3(tbrx, tbry, tbrz, values.Rotation(), general);
    set3(tbtx, tbty, tbtz, values.Origin(), general);
    // Shear is always shown with three decimals; its row is hidden for objects that are not
    // brushes.
    set3(tbhx, tbhy, tbhz, values.Shear(), [](double v) { return QString::number(v, 'f', 3); });
    if (refill)
        ShowPlanes();
}

// Takes the panel's fields into the selected object. Returns true when they were taken and false
// when nothing is selected or a value was refused.
bool TSketa::ApplyProperties()
{
    TQMap* map = ActiveMap();
    vantor::TQMovable* o = map ? map->SelectedObject() : nullptr;
    if (!o)
        return false;
    using vantor::TFieldKind;
    const vantor::TMovableKind kind = KindOf(o);
    // Every number is read before anything changes: a refused one leaves the object as it was,
    // and the panel shows it again. So does a change that would carry something out of the world.
    const std::string oldName = o->Name();
    // Snapshots of the old state, used to undo the change if it would move the object out of the
    // world.
    const TVec3 oldScale = o->Scale(), oldRotation = o->Rotation(), oldOrigin = o->Origin(), oldShear = o->Shear();
    // What lay outside already (an imported level) may still be changed.
    const bool wasInside = LeavesWorld(*o).empty();
    try {
        if (kind == vantor::TMovableKind::Entity) {
            const TVec3 origin = vec(tbEtx, tbEty, tbEtz, TFieldKind::Coordinate, "translate");
            o->SetName(tbEName->text().toStdString());
            o->SetOrigin(origin);
        } else {
            const bool group = kind == vantor::TMovableKind::Group;
            // A group's size is read as a GroupSize field and multiplied by 64, so a typed 1.5
            // becomes 96.
            TVec3 scale = vec(tbsx, tbsy, tbsz, group ? TFieldKind::GroupSize : TFieldKind::Size, "size");
            if (group)
                scale = {scale.x * 64, scale.y * 64, scale.z * 64};
            const TVec3 rotation = vec(tbrx, tbry, tbrz, TFieldKind::Angle, "rotate");
            const TVec3 origin = vec(tbtx, tbty, tbtz, TFieldKind::Coordinate, "translate");
            const bool brush = kind == vantor::TMovableKind::Brush;
            // Shear is read only for brushes; the zero vector used for other objects is never
            // applied.
            const TVec3 shear = brush ? vec(tbhx, tbhy, tbhz, TFieldKind::Shear, "shear") : TVec3{};
            // The setters run only after every field has been read, so a refused field leaves the
            // object unchanged.
            o->SetName(tbBName->text().toStdString());
            o->SetScale(scale);
            o->SetRotation(rotation);
            o->SetOrigin(origin);
            if (brush)
                o->SetShear(shear);
        }
        // The bound is checked only for an object that was inside before. If it fails, the old
        // values are restored and the same catch handles it as a refused field.
        if (const std::string where = wasInside ? LeavesWorld(*o) : std::string(); !where.empty()) {
            o->SetName(oldName);
            o->SetOrigin(oldOrigin);
            if (kind != vantor::TMovableKind::Entity) {
                o->SetScale(oldScale);
                o->SetRotation(oldRotation);
                if (kind == vantor::TMovableKind::Brush)
                    o->SetShear(oldShear);
            }
            throw vantor::EFieldError("Refused: " + where + ", outside the world (-4096 to 4096 on each axis).");
        }
    } catch (const vantor::EFieldError& e) {
        // The refusal text goes to the status bar, and the panel is refilled from the object as it
        // now is, which replaces the rejected text.
        SetStatus(e.what());
        ShowProperties(false, false);
        return false;
    }
    // A value taken ends what an earlier refusal said.
    SetStatus("");
    if (vantor::TTreeNodeRef* node = o->TreeNode()) {
        // The node shows the name, or the class name when the name is empty.
        node->SetText(o->Name().empty() ? o->ClassName() : o->Name());
        // The renamed node takes its place among its siblings.
        if (auto* n = dynamic_cast<vantor::TTree2Node*>(node); n && ActiveChild())
            ActiveChild()->Tree()->SortChildren(n->GetParent());
    }
    // A full refill shows the values as the object took them.
    ShowProperties(true, false);
    RedrawViews();
    return true;
}

// Switches the handle mode in every level window that has a selection, not only the active one,
// and records the mode through setMode.
void TSketa::sbModeClick(int mode)
{
    setMode(mode);
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (auto* child = qobject_cast<TfMdi*>(sub->widget()))
            if (child->Map().SelectedObject())
                child->Map().SizingHandle().SetMode(std::uint8_t(mode));
    RedrawViews();
}

// Removes the selected object from the list that holds it, deletes its tree node and deletes the
// object. The worldspawn entity is refused.
void TSketa::DeleteSelection()
{
    TQMap* map = ActiveMap();
    vantor::TQMovable* o = map ? map->SelectedObject() : nullptr;
    if (!o)
        return;
    const vantor::TMovableKind kind = KindOf(o);
    if (kind == vantor::TMovableKind::Entity && o->IsWorldspawn()) {
        SetStatus("cannot delete worldspawn entity");
        return;
    }
    vantor::TQMovable* parent = o->Parent();
    // A group parent owns its objects in its own lists. Otherwise groups and entities live in the
    // map's lists, and brushes in their entity's list.
    const bool inGroup = parent && KindOf(parent) == vantor::TMovableKind::Group;
    if (kind == vantor::TMovableKind::Group) {
        if (inGroup)
            static_cast<TQGroup*>(parent)->Groups().Remove(static_cast<TQGroup*>(o));
        else
            map->Groups().Remove(static_cast<TQGroup*>(o));
    } else if (kind == vantor::TMovableKind::Entity) {
        if (inGroup)
            static_cast<TQGroup*>(parent)->Entities().Remove(static_cast<TQEntity*>(o));
        else
            map->Entities().Remove(static_cast<TQEntity*>(o));
    } else if (kind == vantor::TMovableKind::Brush) {
        if (inGroup)
            static_cast<TQGroup*>(parent)->Brushes().Remove(static_cast<TQBrush*>(o));
        else if (parent)
            static_cast<TQEntity*>(parent)->Brushes().Remove(static_cast<TQBrush*>(o));
    } else {
        return;
    }
    // The selection is cleared before the object is deleted, so the map never points to a freed
    // object.
    map->ClearSelection();
    // The tree node is removed before the object is deleted.
    if (auto* node = dynamic_cast<vantor::TTree2Node*>(o->TreeNode()))
        node->Delete();
    delete o;
    // If the move target was this object or something inside it, the map no longer contains it and
    // the target is cleared.
    if (moveTarget_ && !map->Contains(moveTarget_))
        ClearMoveTarget(ActiveChild());
    map->SetModified(true);
    // The tree has selected the next node: the map's selection and the property page follow it.
    vantor::TTree2Node* next = ActiveChild() && ActiveChild()->Tree() ? ActiveChild()->Tree()->Selected() : nullptr;
    if (next) {
        TreeChange(next);
        return;
    }
    ShowProperties(true, false);
    RedrawViews();
}

// Tag 0 copies and tag 1 cuts, which is a copy followed by DeleteSelection. The worldspawn entity
// can be neither.
void TSketa::mCutClick(int tag)
{
    TQMap* map = ActiveMap();
    vantor::TQMovable* o = map ? map->SelectedObject() : nullptr;
    if (!o)
        return;
    if (o->IsWorldspawn()) {
        SetStatus("cannot cut/copy worldspawn entity");
        return;
    }
    clipboard_.Copy(*o);
    if (tag == 1)
        DeleteSelection();
    RedrawViews();
}

// Each paste takes the current paste settings from the preferences (offset, additive, renaming of
// targets) and then pastes into the active map. A refusal reported by the clipboard goes to the
// status bar.
void TSketa::Paste1Click()
{
    TQMap* map = ActiveMap();
    if (!map || clipboard_.Empty())
        return;
    clipboard_.SetPasteOffset(settings_.pasteOffset);
    clipboard_.additive = settings_.pasteAdditive;
    clipboard_.renameTargets = settings_.pasteTarget;
    clipboard_.Paste(*map);
    if (!clipboard_.Refusal().empty())
        SetStatus(clipboard_.Refusal());
    RedrawViews();
}

// Adds an empty group to the active level and puts it under the tree's first top-level node. The
// new node is opened for editing so the user can type its name.
void TSketa::mNewBrushGroupClick()
{
    TfMdi* child = ActiveChild();
    if (!child)
        return;
    auto* group = new TQGroup;
    group->SetName("<new group>");
    child->Map().AddGroup(group);
    child->Map().SetModified(true);
    vantor::TTree2View* tree = child->Tree();
    // The root is null if the tree has no top-level item; AddToTree is then given a null parent.
    auto* root = tree && tree->topLevelItemCount() > 0 ? dynamic_cast<vantor::TTree2Node*>(tree->topLevelItem(0)) : nullptr;
    if (tree) {
        auto* node = dynamic_cast<vantor::TTree2Node*>(group->AddToTree(*tree, root, true));
        if (node) {
            tree->setCurrentItem(node);
            tree->setFocus();
            tree->editItem(node);
        }
    }
    child->Map().SelectGroup(group);
    ShowProperties(true, false);
    RedrawViews();
}

namespace {

// Gives every brush under a group the texture: the group's own brushes, the brushes of its
// entities, and then each subgroup in turn by recursion.
void textureGroup(TQGroup& g, const std::string& name)
{
    g.Brushes().SetAllTextures(name);
    for (TQEntity* e : g.Entities())
        e->Brushes().SetAllTextures(name);
    for (TQGroup* sub : g.Groups())
        textureGroup(*sub, name);
}

} // namespace

namespace {

// A key compared without case takes the value; another key is added.
void setEntityAttribute(TQEntity& e, const std::string& key, const std::string& value)
{
    // IndexOfKey finds the key. ApplySpecialKey runs only when an existing value changes, and a
    // key not found is appended with AddAttribute.
    const int i = e.IndexOfKey(key);
    if (i >= 0) {
        TQAttribute* a = e.Attribute(i);
        a->value = value;
        e.ApplySpecialKey(*a);
    } else {
        e.AddAttribute(key, value);
    }
}

} // namespace

// Edits the attribute on the current row. Rows match attribute indices because ShowProperties
// fills the list in attribute order.
void TSketa::lbDblClick()
{
    TQMap* map = ActiveMap();
    TQEntity* e = map ? map->SelectedEntity() : nullptr;
    const int row = lbAttributes->currentRow();
    if (!e || row < 0 || row >= e->AttributeCount())
        return;
    vantor::TfAttrEdit dlg(this);
    dlg.SetAttribute(e->Attribute(row)->key, e->Attribute(row)->value);
    dlg.PlaceAt(enPropPanel->mapToGlobal(QPoint(enPropPanel->width(), 0)));
    if (!ExecAttrDialog(dlg))
        return;
    // Only the trimmed key is tested for blankness; the key is stored as the dialog returned it.
    const std::string key = plat::trim(dlg.Key());
    if (key.empty()) {
        SetStatus("entity attribute cannot have blank entries");
        return;
    }
    // AttributeTextFault checks the key and value text; a non-empty result is shown and nothing is
    // changed.
    if (const std::string fault = vantor::AttributeTextFault(dlg.Key(), dlg.Value()); !fault.empty()) {
        SetStatus(fault);
        return;
    }
    setEntityAttribute(*e, dlg.Key(), dlg.Value());
    // A new class name changes the entity's name in the tree.
    if (plat::sameText(key, "classname") && e->TreeNode())
        e->TreeNode()->SetText(e->DisplayName());
    map->SetModified(true);
    ShowProperties(true, false);
    // The row is kept and clamped to the list: with 3 rows, row 2 stays 2, and an empty list gives
    // -1.
    lbAttributes->setCurrentRow(std::min(row, lbAttributes->count() - 1));
    RedrawViews();
}

void TSketa::cbENewClick()
{
    TQMap* map = ActiveMap();
    TQEntity* e = map ? map->SelectedEntity() : nullptr;
    if (!e)
        return;
    vantor::TfAttrEdit dlg(this);
    dlg.SetAttribute("<new attribute>", "<new value>");
    dlg.PlaceAt(enPropPanel->mapToGlobal(QPoint(enPropPanel->width(), 0)));
    if (!ExecAttrDialog(dlg))
        return;
    // A blank key or a blank value drops the new attribute without any message.
    if (plat::trim(dlg.Key()).empty() || plat::trim(dlg.Value()).empty())
        return;
    if (const std::string fault = vantor::AttributeTextFault(dlg.Key(), dlg.Value()); !fault.empty()) {
        SetStatus(fault);
        return;
    }
    setEntityAttribute(*e, dlg.Key(), dlg.Value());
    map->SetModified(true);
    ShowProperties(true, false);
    // Selects the list's last row after the refill.
    lbAttributes->setCurrentRow(lbAttributes->count() - 1);
    RedrawViews();
}

void TSketa::cbEDelClick()
{
    TQMap* map = ActiveMap();
    TQEntity* e = map ? map->SelectedEntity() : nullptr;
    const int row = lbAttributes->currentRow();
    if (!e || row < 0 || row >= e->AttributeCount())
        return;
    // The class name attribute can never be deleted; the comparison ignores case.
    if (plat::sameText(e->Attribute(row)->key, "classname")) {
        SetStatus("Cannot Delete <classname> attribute");
        return;
    }
    e->DeleteAttribute(row);
    map->SetModified(true);
    ShowProperties(true, false);
    // Deleting row 2 of 3 leaves 2 rows, and the selection moves to row 1.
    lbAttributes->setCurrentRow(std::min(row, lbAttributes->count() - 1));
}

// Searches the tree in the iterator's order, starting after the current item, for a node whose
// text begins with the given text, ignoring case. For example "lig" matches "Light". The current
// item is never matched, and the search does not wrap to the top.
void TSketa::FindInTree(const std::string& text)
{
    TfMdi* child = ActiveChild();
    if (!child || text.empty())
        return;
    vantor::TTree2View* tree = child->Tree();
    const std::string wanted = plat::lowerCase(text);
    QTreeWidgetItem* selected = tree->currentItem();
    // With no current item, the search starts at the first node.
    bool passed = selected == nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if (!passed) {
            passed = *it == selected;
            continue;
        }
        auto* node = dynamic_cast<vantor::TTree2Node*>(*it);
        if (node && plat::lowerCase(node->Text()).rfind(wanted, 0) == 0) {
            tree->setCurrentItem(node);
            return;
        }
    }
    SetStatus("\"" + text + "\" not found");
}

// The dialog is built only on the first call. Later calls show it again, raise it and select the
// previous text.
void TSketa::Find1Click()
{
    // The find dialog stays open for the next search until the user closes it.
    if (!findDialog) {
        findDialog = new QDialog(this);
        findDialog->setObjectName("FindDialog1");
        findDialog->setWindowTitle("Find");
        auto* l = new QHBoxLayout(findDialog);
        l->addWidget(new QLabel("Find what:", findDialog));
        findText = new QLineEdit(findDialog);
        findText->setObjectName("FindText");
        l->addWidget(findText, 1);
        auto* next = new QPushButton("Find Next", findDialog);
        next->setObjectName("FindNext");
        next->setDefault(true);
        auto* cancel = new QPushButton("Cancel", findDialog);
        l->addWidget(next);
        l->addWidget(cancel);
        connect(next, &QPushButton::clicked, this, [this] { FindInTree(findText->text().toStdString()); });
        connect(cancel, &QPushButton::clicked, findDialog, &QDialog::close);
    }
    findDialog->show();
    findDialog->raise();
    findDialog->activateWindow();
    findText->setFocus();
    findText->selectAll();
}

// Parses a point such as "100 200 300" and selects the entity PickNearest returns. A parse failure
// goes to the status bar.
void TSketa::FindEntityAt(const std::string& text)
{
    TfMdi* child = ActiveChild();
    if (!child || plat::trim(text).empty())
        return;
    TQEntity* e = nullptr;
    try {
        e = child->Map().PickNearest(vantor::StrToVector(text));
    } catch (const std::exception& ex) {
        SetStatus(ex.what());
        return;
    }
    // If nothing is found, the tree is left as it was; the panes are still redrawn.
    if (e) {
        if (auto* node = dynamic_cast<vantor::TTree2Node*>(e->TreeNode()))
            child->Tree()->setCurrentItem(node);
        ShowProperties(true, false);
    }
    RedrawViews();
}

// With a selection, shows or hides that object. Without one, it does the same to every top-level
// entity and group of the map.
void TSketa::pmhideClick(bool show)
{
    TQMap* map = ActiveMap();
    if (!map)
        return;
    if (vantor::TQMovable* o = map->SelectedObject()) {
        o->SetVisible(show);
    } else {
        for (TQEntity* e : map->Entities())
            e->SetVisible(show);
        for (TQGroup* g : map->Groups())
            g->SetVisible(show);
    }
    // The level file keeps what is hidden.
    map->SetModified(true);
    if (TfMdi* child = ActiveChild())
        child->Tree()->viewport()->update();
    RedrawViews();
}

void TSketa::pmCenterViewClick()
{
    TfMdi* child = ActiveChild();
    if (!child || !child->Map().SelectedObject())
        return;
    child->CenterOn(child->Map().SelectedObject());
    RedrawViews();
}

// Lists the selected brush's faces. Row r stands for plane r - 1, so a chosen face is selected
// again at row selectedFace_ + 1.
void TSketa::ShowPlanes()
{
    lbPlanes->clear();
    TQMap* map = ActiveMap();
    TQBrush* brush = map ? map->SelectedBrush() : nullptr;
    if (!brush)
        return;
    for (const vantor::TFaceListLine& line : brush->FillFaceList())
        lbPlanes->addItem(QString::fromStdString(line.text));
    if (selectedFace_ >= 0 && selectedFace_ + 1 < lbPlanes->count())
        lbPlanes->setCurrentRow(selectedFace_ + 1);
}

void TSketa::lbPlanesClick(int item)
{
    TQMap* map = ActiveMap();
    TQBrush* brush = map ? map->SelectedBrush() : nullptr;
    if (!brush)
        return;
    // Row 0, or a row beyond the planes, clears the face choice so the whole brush is meant. Row 3
    // chooses plane 2 and shows its texture in the browser.
    if (item <= 0 || item - 1 >= brush->PlaneCount()) {
        selectedFace_ = -1;
    } else {
        selectedFace_ = item - 1;
        texView_->SetCurrentPic(brush->GetPlane(selectedFace_)->Texture());
    }
    RedrawViews();
}

// Opens the plane dialog on a face. The face choice is kept even if the dialog is cancelled.
void TSketa::lbPlanesDblClick(int item)
{
    TQMap* map = ActiveMap();
    TQBrush* brush = map ? map->SelectedBrush() : nullptr;
    if (!brush || item <= 0 || item - 1 >= brush->PlaneCount())
        return;
    selectedFace_ = item - 1;
    vantor::TQPlane* plane = brush->GetPlane(selectedFace_);
    TfPlane dlg(this, &prompts_);
    // Over the property area.
    dlg.move(mapToGlobal(QPoint(OuterLeftPanel->x() + 8, OuterLeftPanel->y() + pgLevel->y() + 16)));
    dlg.SetPlane(*plane);
    if (!ExecPlaneDialog(dlg))
        return;
    // The plane changes only when the dialog is accepted.
    dlg.ApplyTo(*plane);
    map->SetModified(true);
    ShowProperties(true, false);
    RedrawViews();
}

// Applies the browser's current texture to the selection: the chosen face, or the whole brush when
// no face is chosen, an entity's brushes, or every brush under a group.
void TSketa::TexViewDblClick()
{
    TfMdi* child = ActiveChild();
    TQMap* map = child ? &child->Map() : nullptr;
    vantor::TQMovable* o = map ? map->SelectedObject() : nullptr;
    if (!o) {
        SetStatus("cannot add texture to this object");
        return;
    }
    const std::string t = texView_->CurrentPic();
    // The map is marked modified before the kind is checked.
    map->SetModified(true);
    switch (KindOf(o)) {
    case vantor::TMovableKind::Brush: {
        auto* brush = static_cast<TQBrush*>(o);
        if (selectedFace_ >= 0 && selectedFace_ < brush->PlaneCount()) {
            vantor::TQPlane* plane = brush->GetPlane(selectedFace_);
            plane->SetTexture(t);
            SetStatus("texture " + t + " applied to brush \"" + o->Name() + "\", Plane " + plane->Name());
        } else {
            brush->SetAllTextures(t);
            SetStatus("texture " + t + " applied to brush \"" + o->Name() + "\"");
        }
        ShowPlanes();
        break;
    }
    case vantor::TMovableKind::Entity: {
        auto* e = static_cast<TQEntity*>(o);
        e->Brushes().SetAllTextures(t);
        SetStatus("texture " + t + " applied to all brushes of entity \"" + e->DisplayName() + "\"");
        break;
    }
    case vantor::TMovableKind::Group:
        textureGroup(*static_cast<TQGroup*>(o), t);
        SetStatus("texture " + t + " applied to all brushes under group \"" + o->Name() + "\"");
        break;
    default:
        break;
    }
    // The panes are redrawn only while the level shows its textured page.
    if (child->cPage->currentIndex() == TfMdi::pgTex)
        RedrawViews();
}

namespace {

// The tool buttons' pictures, drawn in code: 16 x 16 on magenta, the colour the lower-left
// pixel gives as transparent.
QImage toolGlyph(const QString& name)
{
    // Each picture is 16 x 16, filled with magenta first so that anything not drawn shows as
    // transparent.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter p(&image);
    const QColor ink(0, 0, 0), paper(255, 255, 255), blue(40, 80, 200), yellow(230, 190, 60), green(30, 150, 40),
        red(200, 40, 40), brown(150, 100, 40), grey(120, 120, 120);
    // The line pictures are drawn dark: at rest a button shows its picture in grey, where light
    // colours all become the button's highlight and vanish.
    const QColor darkBlue(20, 40, 150), darkRed(150, 30, 30), darkGrey(60, 60, 60);
    p.setPen(ink);
    // Draws a white rectangle with a black outline, used for the sheet-of-paper shapes.
    auto page = [&](int x, int y, int w, int h) {
        p.setBrush(paper);
        p.drawRect(x, y, w, h);
    };
    // Each tool name draws its own picture; a name not listed here gives a plain magenta image.
    if (name == "sbNew") {
        page(3, 1, 9, 13);
        p.drawLine(9, 1, 12, 4);
    } else if (name == "sbOpen") {
        p.setBrush(yellow);
        p.drawRect(1, 4, 13, 9);
        p.drawLine(1, 4, 4, 2);
        p.drawLine(4, 2, 7, 4);
    } else if (name == "sbSave") {
        p.setBrush(blue);
        p.drawRect(1, 1, 13, 13);
        page(4, 2, 7, 5);
        p.fillRect(5, 10, 6, 4, grey);
    } else if (name == "sbExprot") {
        page(1, 1, 8, 12);
        p.setPen(QPen(green, 2));
        p.drawLine(6, 8, 14, 8);
        p.drawLine(11, 5, 14, 8);
        p.drawLine(11, 11, 14, 8);
    } else if (name == "sbBuild") {
        p.setBrush(brown);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 2; ++col)
                p.drawRect(1 + col * 7 - (row % 2) * 3, 2 + row * 4, 6, 3);
        // The leftmost column is set back to magenta after the bricks are drawn.
        p.fillRect(0, 0, 1, 16, QColor(255, 0, 255));
    } else if (name == "sbCut") {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(red, 1));
        p.drawEllipse(2, 10, 4, 4);
        p.drawEllipse(9, 10, 4, 4);
        p.setPen(ink);
        p.drawLine(5, 10, 11, 1);
        p.drawLine(10, 10, 4, 1);
    } else if (name == "sbCopy") {
        page(1, 1, 8, 10);
        page(6, 4, 8, 10);
    } else if (name == "sbPaste") {
        p.setBrush(brown);
        p.drawRect(2, 2, 11, 13);
        page(5, 5, 8, 9);
        p.fillRect(5, 1, 5, 3, grey);
    } else if (name == "sbGrpAdd") {
        p.setBrush(blue);
        p.drawRect(1, 5, 6, 6);
        p.drawRect(5, 9, 6, 6);
        p.setPen(QPen(green, 2));
        p.drawLine(12, 1, 12, 7);
        p.drawLine(9, 4, 15, 4);
    } else if (name == "sbGrid") {
        p.setPen(darkGrey);
        for (int i = 2; i <= 14; i += 4) {
            p.drawLine(i, 1, i, 14);
            p.drawLine(1, i, 14, i);
        }
    } else if (name == "sbScale") {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(darkBlue, 2));
        p.drawRect(2, 5, 8, 8);
        p.setPen(QPen(darkRed, 2));
        p.drawLine(8, 7, 14, 1);
        p.drawLine(10, 1, 14, 1);
        p.drawLine(14, 1, 14, 5);
    } else if (name == "sbRot") {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(darkBlue, 2));
        p.drawArc(2, 2, 11, 11, 30 * 16, 270 * 16);
        p.setPen(QPen(darkRed, 2));
        p.drawLine(12, 1, 12, 6);
        p.drawLine(12, 6, 7, 6);
    } else if (name == "sbShear") {
        p.setBrush(QColor(120, 170, 230));
        p.setPen(QPen(darkBlue, 2));
        const QPoint corners[4] = {QPoint(1, 13), QPoint(9, 13), QPoint(14, 3), QPoint(6, 3)};
        p.drawPolygon(corners, 4);
    }
    p.end();
    // The lower-left pixel is forced to magenta, so it gives the transparent colour even if a
    // picture drew over it.
    image.setPixel(0, 15, qRgb(255, 0, 255));
    return image;
}

} // namespace

// Builds the tool row. Each button calls the same handler as the matching menu command; the three
// mode buttons call sbModeClick with 0, 1 and 2.
void TSketa::buildToolBar()
{
    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    auto* l = new QHBoxLayout(Panel2);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(1);
    // Every button is 40 x 28, has no visible caption and shows the picture drawn for its object
    // name; the tooltip holds the hint.
    auto button = [this, l](const char* name, const char* hint, const char* caption, std::function<void()> click) {
        auto* b = new TIEButton(Panel2);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->SetCaption(caption);
        // A picture, grey until the pointer is over it; the hint names the command.
        b->SetGlyph(toolGlyph(name));
        b->SetCaptionPosition(TCaptionPosition::cpCaptionNone);
        b->setFixedSize(40, 28);
        b->OnClick = std::move(click);
        l->addWidget(b);
        return b;
    };
    sbNew = button("sbNew", "new", "New", [this] { mNewClick(); });
    sbOpen = button("sbOpen", "open", "Open", [this] { mOpenClick(); });
    sbSave = button("sbSave", "save", "Save", [this] { sbSaveClick(); });
    sbExprot = button("sbExprot", "export", "Exp", [this] { mExportClick(); });
    sbBuild = button("sbBuild", "build", "Build", [this] { mBuildClick(); });
    sbCut = button("sbCut", "cut", "Cut", [this] { mCutClick(1); });
    sbCopy = button("sbCopy", "copy", "Copy", [this] { mCutClick(0); });
    sbPaste = button("sbPaste", "paste", "Paste", [this] { Paste1Click(); });
    sbGrpAdd = button("sbGrpAdd", "new group", "Grp", [this] { mNewBrushGroupClick(); });
    sbGrid = button("sbGrid", "grid options", "Grid", [this] { sbGridClick(); });
    sbScale = button("sbScale", "scale mode", "Scl", [this] { sbModeClick(0); });
    sbRot = button("sbRot", "rotate mode", "Rot", [this] { sbModeClick(1); });
    sbShear = button("sbShear", "shear mode", "Shr", [this] { sbModeClick(2); });
    l->addStretch();
}

// Records the mode, marks its button and repaints. A mode outside 0..2 leaves all three buttons
// unmarked.
void TSketa::setMode(int mode)
{
    settings_.mode = mode;
    // The three mode buttons act as one group: the chosen one stays coloured.
    TIEButton* buttons[3] = {sbScale, sbRot, sbShear};
    // The chosen button gets the coloured style with a light grey colour; the other buttons go
    // back to the palette's button colour.
    for (int i = 0; i < 3; ++i)
        buttons[i]->SetStyle(i == mode ? bsUnfocusedColoured : 0), buttons[i]->SetColor(i == mode ? QColor(200, 200, 200) : palette().color(QPalette::Button));
    RedrawViews();
}

void TSketa::buildMenus()
{
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction("&New", QKeySequence("Ctrl+N"), this, [this] { mNewClick(); });
    file->addAction("&Open...", QKeySequence("Ctrl+O"), this, [this] { mOpenClick(); });
    mReopen = file->addMenu("Reopen");
    // The recent-file list keeps up to 8 names and adds them on its own. A chosen name opens only
    // if it is still a regular file; otherwise nothing happens.
    mHist = new vantor::TMenuList(this);
    mHist->SetNumItems(8);
    mHist->SetAutoAdd(true);
    mHist->SetParentMenu(mReopen);
    mHist->OnItemClick = [this](vantor::TMenuList*, const std::string& name) {
        std::error_code ec;
        if (fs::is_regular_file(name, ec))
            OpenFile(name);
    };
    file->addAction("&Save...", QKeySequence("Ctrl+S"), this, [this] { sbSaveClick(); });
    file->addAction("Save &As...", this, [this] { mSaveAsClick(); });
    file->addAction("Re&vert", this, [this] { mRevertClick(); });
    file->addAction("&Close", this, [this] { mCloseClick(); });
    file->addSeparator();
    file->addAction("Import &MAP...", this, [this] { mImportMAPClick(); });
    file->addAction("&Export...", this, [this] { mExportClick(); });
    file->addAction("Export As...", this, [this] { mExportAsClick(); });
    file->addAction("Build Level...", QKeySequence("F9"), this, [this] { mBuildClick(); });
    file->addSeparator();
    mInternet = file->addMenu("&Internet");
    mInternet->setObjectName("mInternet");
    // The Internet menu starts hidden. SketaCreate calls BuildInternetMenu afterwards.
    mInternet->menuAction()->setVisible(false);
    file->addSeparator();
    file->addAction("E&xit", this, [this] { close(); });
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction("Cu&t", QKeySequence("Ctrl+X"), this, [this] { mCutClick(1); });
    edit->addAction("&Copy", QKeySequence("Ctrl+C"), this, [this] { mCutClick(0); });
    edit->addAction("&Paste", QKeySequence("Ctrl+V"), this, [this] { Paste1Click(); });
    edit->addAction("&Delete", QKeySequence("Ctrl+Del"), this, [this] { DeleteSelection(); });
    edit->addAction("&Find...", QKeySequence("Ctrl+F"), this, [this] { Find1Click(); });
    edit->addAction("Find Entity At...", this, [this] {
        if (const auto text = vantor::AskLine(this, "Find Entity Closest To", "Ex: 100 200 300", FillLinePrompt))
            FindEntityAt(text->toStdString());
    });
    edit->addAction("Texture Manager...", this, [this] { mTexManClick(); });
    edit->addSeparator();
    edit->addAction("Preferences...", this, [this] { Preferences1Click(); });
    QMenu* group = menuBar()->addMenu("G&roup");
    group->addAction("New &Group", this, [this] { mNewBrushGroupClick(); });
    group->addAction("&Load From Library", this, [this] { mGroupLoadClick(); });
    mGroupSave = group->addAction("&Save Current to Library", this, [this] { mGroupSaveClick(); });
    mGroupSave->setEnabled(false);
    // The tree pop-up's short cuts work wherever the frame has the focus.
    auto* moveTo = new QAction("move to...", this);
    moveTo->setObjectName("pmMoveTo");
    moveTo->setShortcut(QKeySequence("F3"));
    connect(moveTo, &QAction::triggered, this, [this] { pmMoveToClick(); });
    addAction(moveTo);
    auto* rename = new QAction("rename", this);
    rename->setObjectName("pmrename");
    rename->setShortcut(QKeySequence("F2"));
    connect(rename, &QAction::triggered, this, [this] {
        TfMdi* child = ActiveChild();
        if (child && child->Tree()->currentItem())
            child->Tree()->editItem(child->Tree()->currentItem());
    });
    addAction(rename);
    QMenu* grid = menuBar()->addMenu("&Grid");
    // Ctrl+G toggles the grid through SetGrid, which also updates the check mark and the status
    // panel.
    mGridOn = grid->addAction("Grid On", QKeySequence("Ctrl+G"), this, [this] { SetGrid(!gridOn_); });
    mGridOn->setCheckable(true);
    mSnap = grid->addAction("Snap To Grid", this, [this] { SetSnap(!snapOn_); });
    mSnap->setCheckable(true);
    // Larger and smaller go through SketaKeyPress, so the menu and the keys double or halve the
    // grid in the same way.
    grid->addAction("Grid Bigger", this, [this] { SketaKeyPress('+'); });
    grid->addAction("Grid Smaller", this, [this] { SketaKeyPress('-'); });
    mWindow = menuBar()->addMenu("&Window");
    mWindow->addAction("&Tile", mdiArea, &QMdiArea::tileSubWindows);
    mWindow->addAction("&Cascade", mdiArea, &QMdiArea::cascadeSubWindows);
    mWindow->addSeparator();
    // The list of windows is rebuilt each time the menu is about to show.
    connect(mWindow, &QMenu::aboutToShow, this, [this] { RefreshWindowMenu(); });
    QMenu* help = menuBar()->addMenu("&Help");
    help->addAction("&About", this, [this] { mAboutClick(); });
    help->addAction("Context Sensitive", QKeySequence("F1"), this, [this] { mContextHelpClick(); });
    help->addAction("Topics", this, [this] { ShowHelp(&prompts_, "Vantor"); });
    help->addAction("&Tutorial", this, [this] { ShowHelp(&prompts_, "Vantor", "Tutor.Hlp"); });
    help->addAction("Primer", this, [this] { ShowHelp(&prompts_, "Vantor", "primer.hlp"); });
}

// Works out the help context for the focus: the nearest widget, going up through the parents, with
// a non-zero helpContext property. Otherwise it is the active level page's own context, or 0.
int TSketa::HelpContextOfFocus() const
{
    QWidget* w = QApplication::focusWidget();
    // The page control's tabs stand for the active page.
    const bool onPages = w && (w == pgLevel || w == pgLevel->tabBar());
    // Focus on the page control or its tab bar counts as focus on the current page.
    if (onPages)
        w = pgLevel->currentWidget();
    // A control without a context of its own takes the nearest one of the controls around it.
    for (; w; w = w->parentWidget())
        if (const int context = w->property("helpContext").toInt())
            return context;
    // Else the page the active level shows.
    const TfMdi* child = ActiveChild();
    // When the focus was on the tabs and no page gave a context, the answer is 0, not the level
    // page's context.
    return child && !onPages ? child->ActivePageHelpContext() : 0;
}

// Only nodes at Level() 1 name entity templates; any other node, or no selection, gives null.
const TTagEntityTemplate* TSketa::SelectedEntityTemplate() const
{
    vantor::TTree2Node* node = tvEntity->Selected();
    return node && node->Level() == 1 ? templates_->entities.Find(node->Text()) : nullptr;
}

void TSketa::mContextHelpClick()
{
    HelpRequest(HelpContextOfFocus());
}

// Opens the help file and names the topic in the status bar; nothing is named when the file did
// not open or the context is 0.
void TSketa::HelpRequest(int context)
{
    // The entity page's context asks for the help topic of the selected entity template.
    if (context == kEntityHelpContext && pgLevel->isVisible() && pgLevel->currentWidget() == tsEntity) {
        if (const TTagEntityTemplate* t = SelectedEntityTemplate())
            context = t->helpID;
    }
    // The desktop's opener takes no topic: the help file opens and the status bar names the topic.
    const bool opened = OpenHelpFile ? OpenHelpFile() : ShowHelp(&prompts_, "Vantor");
    if (opened && context != 0)
        SetStatus("help topic " + std::to_string(context));
}

// Opens the build dialog only when a level is open.
void TSketa::mBuildClick()
{
    if (!ActiveChild())
        return;
    TFBuild dlg(*this, this);
    ExecBuildDialog(dlg);
}

// Returns the map-source name the build uses. A relative name goes under the writable program
// folder, so "x.map" becomes that folder / x.map. With no level it returns an empty string.
std::string TSketa::BuildExportName() const
{
    TfMdi* child = ActiveChild();
    if (!child)
        return {};
    // An untitled level's map source has no folder of its own: it goes beside the program.
    const std::string name = child->Map().MapFileName();
    if (plat::isAbsolutePath(plat::toSlashes(name)))
        return name;
    return (plat::writableProgramDir() / plat::toSlashes(name)).string();
}

// Exports the active level to BuildExportName; it returns false with no level or when exportTo
// fails.
bool TSketa::ExportForBuild(bool visibleOnly)
{
    TfMdi* child = ActiveChild();
    return child && exportTo(child, BuildExportName(), " exported.", visibleOnly);
}

std::filesystem::path TSketa::BuildFolder() const
{
    return plat::writableProgramDir();
}

void TSketa::RunBuildBatch(const std::filesystem::path& batch)
{
    // The batch runner file comes from the program folder and the batch itself from the caller;
    // RunBatch starts them.
    RunBatch(plat::programDir() / "batrun", batch);
}

const TTexturePictures* TSketa::Pictures() const
{
    return pictures_.get();
}

// Copies the frame's colours and grid values into the drawing settings shared by the whole
// program. Eleven of the twelve colours are copied; the invisible-slash colour stays only in
// colors_.
void TSketa::shareDrawSettings()
{
    // The map objects draw with the program's one set of drawing settings.
    vantor::TDrawSettings& d = vantor::DrawSettings();
    d.colors.MapBackGround = colors_[ciMapBackGround];
    d.colors.xAxis = colors_[ciXAxis];
    d.colors.yAxis = colors_[ciYAxis];
    d.colors.zAxis = colors_[ciZAxis];
    d.colors.SelectedObject = colors_[ciSelectedObject];
    d.colors.SelectedPlane = colors_[ciSelectedPlane];
    d.colors.SizingBox = colors_[ciSizingBox];
    d.colors.Grid = colors_[ciGrid];
    d.colors.UnselectedBrush = colors_[ciUnselectedBrush];
    d.colors.NegativeBrush = colors_[ciNegativeBrush];
    d.colors.UnselectedEntity = colors_[ciUnselectedEntity];
    d.DrawGrid = settings_.drawGrid;
    d.GridSize = gridSize_;
}

// Gets every event in the application, because the constructor installed it on qApp.
bool TSketa::eventFilter(QObject* o, QEvent* e)
{
    // A press or a key inside the level windows: an activation it brings is the user's.
    if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) &&
        o->isWidgetType() && mdiArea->isAncestorOf(static_cast<QWidget*>(o))) {
        // userInArea_ stays true until the event loop's next pass. That covers the
        // subWindowActivated call caused by this same press or key.
        if (!userInArea_) {
            userInArea_ = true;
            QTimer::singleShot(0, this, [this] { userInArea_ = false; });
        }
        // A press into another level's window (its panes take no focus, so the area would not
        // switch) makes that level the active one before the press acts on it.
        if (e->type() == QEvent::MouseButtonPress)
            for (QWidget* w = static_cast<QWidget*>(o); w && w != mdiArea; w = w->parentWidget())
                if (auto* child = qobject_cast<TfMdi*>(w)) {
                    // Walks up from the pressed widget to its level window and activates it if it
                    // is not already active. The press itself still goes on to the pane.
                    if (child != active_)
                        SetActiveChild(child);
                    break;
                }
    }
    if (e->type() == QEvent::MouseButtonPress) {
        // A press on the grid or snap panel toggles it and is consumed.
        if (o == status_[2]) {
            SetGrid(!gridOn_);
            return true;
        }
        if (o == status_[3]) {
            SetSnap(!snapOn_);
            return true;
        }
    }
    return QMainWindow::eventFilter(o, e);
}

// Reads the settings and sets up everything that depends on them. It returns false, leaving the
// rest undone, when no game program can be found.
bool TSketa::SketaCreate()
{
    const fs::path programDir = plat::programDir();
    ini_ = std::make_unique<plat::ProfileFile>(iniFile_);
    mHist->SetIniFile(iniFile_.string());
    mHist->Load();
    settings_.Read(*ini_, programDir);
    // The game program; the user may pick it once, else the program cannot run.
    if (ExistingGameProgram(settings_.quakeLocation).empty()) {
        const auto chosen = prompts_.chooseOpenFile("Please Locate QUAKE.EXE...", "All files|*.*|EXE files|*.EXE",
                                                   programDir.string());
        if (chosen && !ExistingGameProgram(*chosen).empty()) {
            settings_.quakeLocation = *chosen;
            // Written at once, not left for SketaDestroy.
            ini_->writeString("setup", "QuakeLocation", *chosen);
        }
    }
    const std::string exe = ExistingGameProgram(settings_.quakeLocation);
    if (exe.empty())
        return false;
    try {
        // A plat::FileError from preparing the maps folder is ignored.
        EnsureGameMapsFolder(exe);
    } catch (const plat::FileError&) {
        // The build reports a maps folder it cannot fill; the editor itself runs without one.
    }

    try {
        // A palette that cannot be read only causes a warning; the buffer and the browser then get
        // no palette here.
        palette_ = std::make_unique<vantor::TQPalette>(
            plat::resolveCaseInsensitive(programDir / plat::toSlashes(settings_.palette)).string());
        palette_->BuildTranslation();
        buffer_->SetPalette(palette_.get());
        texView_->SetPalette(palette_.get());
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Warning);
    }
    // Large pictures are 64 pixels with a gap of 2; small ones are 32 pixels with a gap of 12.
    // SketaDestroy reads the size back to store bigSize.
    texView_->PicProperties().SetSize(settings_.bigSize ? 64 : 32);
    texView_->PicProperties().SetGapx(settings_.bigSize ? 2 : 12);
    texView_->SetWadFiles(settings_.wadFiles);
    // Each archive that failed to open gets its own warning.
    for (const std::string& error : texView_->OpenErrors())
        prompts_.message("Vantor", error, plat::PromptIcon::Warning);
    // The texture last used when the archives hold it, else their first ordinary one: most
    // archives begin with a liquid ("*slime0"), and the browser starts at its first texture.
    if (texView_->ArchiveOf(settings_.lastTex) && IsNormalTexture(settings_.lastTex))
        texView_->SetCurrentPic(settings_.lastTex);
    else
        texView_->SetCurrentPic(texView_->FirstNormalTexture());
    for (int i = 0; i < ciColorCount; ++i)
        colors_[i] = settings_.colors[i];
    buffer_->SetBackColor(colors_[ciMapBackGround]);
    shareDrawSettings();
    gridOn_ = settings_.grid;
    snapOn_ = settings_.snap;
    // The size is set before the grid and snap flags, so the status panels show the final values.
    SetGridSize(settings_.gridSize);
    SetGrid(gridOn_);
    SetSnap(snapOn_);
    setMode(settings_.mode);
    // The preferences window exists only from here on. Preferences1Click and sbGridClick
    // dereference prefs_.
    prefs_ = std::make_unique<TfPreferences>(*this, prompts_, this);
    try {
        LoadTemplateLibraries();
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Warning);
    }
    // Starts with no move target.
    ClearMoveTarget(nullptr);
    BuildInternetMenu();
    MakeHiddenImages();
    // From here SketaDestroy will write the settings back.
    created_ = true;
    return true;
}

// Only the first call does anything. With an argument it opens that level, and if the file is
// missing it starts a new level instead.
void TSketa::SketaShow(const std::string& argument)
{
    if (shown_)
        return;
    shown_ = true;
    // The keys go to the frame from the start, also where no window manager activates it.
    activateWindow();
    pgLevel->setCurrentWidget(tsProp);
    if (argument.empty())
        return;
    // Paths keep their case here; the extension is compared without it.
    std::string name = argument;
    // A name that does not end in ".vantor" in any case gets ".Vantor" added: "castle" becomes
    // "castle.Vantor", while "castle.VANTOR" stays as it is.
    if (name.size() < 7 || !plat::sameText(name.substr(name.size() - 7), ".vantor"))
        name += ".Vantor";
    // A relative name is looked up in the program folder.
    if (!plat::isAbsolutePath(plat::toSlashes(name)))
        name = (plat::programDir() / plat::toSlashes(name)).string();
    // A step back is taken, so the status line and the recent files name the file one way.
    const fs::path found = plat::resolveCaseInsensitive(vantor::WithoutDotSteps(name));
    std::error_code ec;
    if (fs::is_regular_file(found, ec))
        OpenFile(found.string());
    else
        mNewClick();
}

// Collects the grid, texture-browser, last-texture and colour state into settings_ and writes it
// with the recent-file list. It runs only once.
void TSketa::SketaDestroy()
{
    if (!created_ || !ini_)
        return;
    // Cleared before anything is written, so a second call (from the destructor after closeEvent)
    // returns at once, even if this write failed.
    created_ = false;
    settings_.grid = gridOn_;
    settings_.snap = snapOn_;
    settings_.gridSize = gridSize_;
    settings_.bigSize = texView_->PicProperties().Size() == 64;
    settings_.wadFiles = texView_->WadFiles();
    settings_.lastTex = texView_->CurrentPic();
    for (int i = 0; i < ciColorCount; ++i)
        settings_.colors[i] = colors_[i];
    try {
        mHist->Store();
        // Whether the last texture is an ordinary one is passed to the writer along with the
        // settings.
        settings_.Write(*ini_, IsNormalTexture(settings_.lastTex));
    } catch (const std::exception& e) {
        prompts_.message("Vantor", std::string("The settings could not be written: ") + e.what(),
                         plat::PromptIcon::Error);
    }
}

// Asks every level before any of them closes. If one answer cancels, the levels already asked are
// reset and the whole close is ignored.
void TSketa::closeEvent(QCloseEvent* e)
{
    // Every level is asked before any closes (the active one first), so Cancel in a later
    // question leaves all of them open as they were.
    QList<QMdiSubWindow*> subs = mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    // The activation-history list runs from oldest to newest, so reversing it asks the most
    // recently active level first.
    std::reverse(subs.begin(), subs.end());
    QList<TfMdi*> answered;
    for (QMdiSubWindow* sub : subs) {
        auto* child = qobject_cast<TfMdi*>(sub->widget());
        if (!child)
            continue;
        if (!child->mdiCloseQuery()) {
            for (TfMdi* c : answered)
                c->SetCloseAnswered(false);
            e->ignore();
            return;
        }
        // Marks the level as answered. If a later level cancels, the loop above takes back the
        // marks of those already asked.
        child->SetCloseAnswered(true);
        answered.append(child);
    }
    mdiArea->closeAllSubWindows();
    // If any window is still open after the close, the frame stays open and the settings are not
    // written.
    if (!mdiArea->subWindowList().isEmpty()) {
        e->ignore();
        return;
    }
    SketaDestroy();
    e->accept();
}

// Returns the level chosen through SetActiveChild while its window still exists. Otherwise it
// returns the top visible level in stacking order, or null.
TfMdi* TSketa::ActiveChild() const
{
    if (active_ && subWindowOf(active_))
        return active_;
    // None chosen yet, or it has just closed: the level on top.
    const QList<QMdiSubWindow*> stack = mdiArea->subWindowList(QMdiArea::StackingOrder);
    // Stacking order lists the topmost window last, so the walk goes backwards.
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (auto* child = qobject_cast<TfMdi*>((*it)->widget()); child && !(*it)->isHidden())
            return child;
    return nullptr;
}

QMdiSubWindow* TSketa::subWindowOf(const TfMdi* child) const
{
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (sub->widget() == child)
            return sub;
    return nullptr;
}

// Makes the level active, raises it and selects its sub-window. mdiActivate runs only when the
// shown level actually changes, so activating it again does not refill the pages.
void TSketa::SetActiveChild(TfMdi* child)
{
    QMdiSubWindow* sub = child ? subWindowOf(child) : nullptr;
    if (!sub)
        return;
    active_ = child;
    sub->raise();
    if (mdiArea->activeSubWindow() != sub)
        mdiArea->setActiveSubWindow(sub);
    if (shownChild_ != child) {
        shownChild_ = child;
        child->mdiActivate();
    }
}

// Accepts an activation from the area only when the user caused it or no level is active yet.
void TSketa::subWindowActivated(QMdiSubWindow* sub)
{
    auto* child = sub ? qobject_cast<TfMdi*>(sub->widget()) : nullptr;
    // None: the frame lost the focus, and the level shown stays the active one.
    if (!child || child == active_)
        return;
    // The user's choice: a click or Ctrl+Tab in the area (the Window menu sets it itself), or the
    // area's pick after the active level has closed.
    if (userInArea_ || !active_) {
        SetActiveChild(child);
        return;
    }
    // The area on its own going back to a level it had activated before (the frame activated
    // again after a dialog or a file chooser): the level shown stays the active one.
    QPointer<TfMdi> keep = active_.data();
    // The area's own choice is undone on the next pass of the event loop by activating the kept
    // level again, unless the active level changed in the meantime.
    QTimer::singleShot(0, this, [this, keep] {
        if (keep && keep == active_.data())
            SetActiveChild(keep);
    });
}

TQMap* TSketa::ActiveMap() const
{
    TfMdi* child = ActiveChild();
    return child ? &child->Map() : nullptr;
}

int TSketa::ChildCount() const
{
    return int(mdiArea->subWindowList().size());
}

void TSketa::SetStatus(const std::string& text)
{
    status_[0]->setText(QString::fromStdString(text));
}

// Panels 0 to 4; any other index gives an empty string.
std::string TSketa::StatusText(int panel) const
{
    return panel >= 0 && panel < 5 ? status_[panel]->text().toStdString() : std::string();
}

// Schedules a repaint of the active level and its seven panes under a wait cursor; update only
// queues the paints.
void TSketa::RedrawViews()
{
    TfMdi* child = ActiveChild();
    if (!child)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    child->update();
    for (vantor::TPaintPanel* p : {child->dpSide, child->dpFront, child->dpTop, child->dpIso, child->dpWThru,
                                   child->dpFlat, child->dpTex})
        reinterpret_cast<QWidget*>(p)->update();
    QApplication::restoreOverrideCursor();
}

// Each new level gets the shared templates and a status report object pointing at this frame, and
// uses the frame's prompts.
TfMdi* TSketa::newChild()
{
    auto* child = new TfMdi(*this);
    child->Map().SetContext({templates_.get(), statusReport_.get()});
    child->Map().SetPrompts(&prompts_);
    // A move target or an integrity line of a closed window must not be followed.
    connect(child, &QObject::destroyed, this, [this](QObject* gone) { ClearMoveTarget(gone); });
    return child;
}

// With allLevels the first top-level node is expanded with everything under it; otherwise only
// that node opens.
void TSketa::expandFirstNode(TfMdi* child, bool allLevels)
{
    vantor::TTree2View* tree = child->Tree();
    if (!tree || tree->topLevelItemCount() == 0)
        return;
    auto* first = dynamic_cast<vantor::TTree2Node*>(tree->topLevelItem(0));
    if (!first)
        return;
    if (allLevels)
        first->Expand(true);
    else
        first->setExpanded(true);
}

// Opens a new untitled level in a maximized window, with a starting room whose ceiling, floor and
// wall textures come from the settings, and makes it active.
TfMdi* TSketa::mNewClick()
{
    auto* child = newChild();
    QMdiSubWindow* sub = mdiArea->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle("untitled.vantor");
    pgLevel->show();
    std::array<std::string, 3> rooms;
    // With no archives the user is warned. The three textures are then read from the
    // startroomtexture section under the keys exactly as written, with "*" as the default.
    if (texView_->WadFiles().empty()) {
        WarnNoTextures();
        rooms = {ini_ ? ini_->readString("startroomtexture", "ceiling", "*") : "*",
                 ini_ ? ini_->readString("startroomtexture", "floor  ", "*") : "*",
                 ini_ ? ini_->readString("startroomtexture", "wall   ", "*") : "*"};
    } else {
        // With archives, GetStartRoomTextures is given a test for whether a name is in an archive,
        // and the first ordinary texture as a fallback.
        rooms = GetStartRoomTextures(
            *ini_, [this](const std::string& name) { return texView_->ArchiveOf(name) != nullptr; },
            texView_->FirstNormalTexture());
    }
    // The textures are passed in the order ceiling, floor, wall.
    child->Map().NewMap(rooms[0], rooms[1], rooms[2]);
    child->Map().FillTree(*child->Tree());
    expandFirstNode(child, true);
    child->PlaceWalkCameras();
    sub->showMaximized();
    SetActiveChild(child);
    RedrawViews();
    return child;
}

void TSketa::WarnNoTextures()
{
    prompts_.message("Vantor",
                     "Warning: you currently have no textures available.\rYour level will not build correctly. "
                     "To make textures\ravailable, select \"Texture Wads\" from the Preferences menu.",
                     plat::PromptIcon::Warning);
}

// Removes the only window if it holds an untitled, unmodified level, so an opened or imported
// level takes its place. It is deleted directly, without a close question.
void TSketa::replaceLoneUntitled()
{
    const auto subs = mdiArea->subWindowList();
    if (subs.size() != 1)
        return;
    auto* lone = qobject_cast<TfMdi*>(subs.first()->widget());
    if (lone && plat::sameText(plat::extractFileName(lone->Map().FileName()), "untitled.vantor") &&
        !lone->Map().Modified()) {
        delete subs.first();
        if (mdiArea->subWindowList().isEmpty())
            pgLevel->hide();
    }
}

// Adds the level in a window that deletes itself on close, titled with the file name, and shows
// the pages.
QMdiSubWindow* TSketa::addChild(TfMdi* child, const std::string& title)
{
    QMdiSubWindow* sub = mdiArea->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(QString::fromStdString(title));
    pgLevel->show();
    return sub;
}

// Opens a saved level in a new window. The lone untitled level is removed before reading, so it is
// gone even if the read fails.
bool TSketa::OpenFile(const std::string& fileName)
{
    replaceLoneUntitled();
    auto* child = newChild();
    bool read = false;
    try {
        read = child->Map().LoadFromFile(fileName);
        if (!read)
            prompts_.message("Vantor", "Cannot find " + fileName, plat::PromptIcon::Error);
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
    }
    // A failed read deletes the level, which never got a window.
    if (!read) {
        delete child;
        return false;
    }
    QMdiSubWindow* sub = addChild(child, plat::extractFileName(fileName));
    // The next file chooser starts in this file's folder.
    settings_.initialDir = plat::extractFilePath(fileName);
    child->PlaceWalkCameras();
    child->Map().SetFileName(fileName);
    // The saved name is what SaveChild compares against to decide whether saving needs a replace
    // check.
    child->SetSavedName(fileName);
    child->Map().FillTree(*child->Tree());
    expandFirstNode(child, false);
    sub->showMaximized();
    SetActiveChild(child);
    status_[1]->setText(QString::fromStdString(fileName));
    mHist->Add(fileName);
    RedrawViews();
    return true;
}

// Reads a map source into a new level named after it. A refused import deletes the level and
// leaves the window list unchanged.
bool TSketa::ImportMap(const std::string& fileName)
{
    auto* child = newChild();
    try {
        std::error_code ec;
        if (!fs::is_regular_file(fileName, ec))
            throw vantor::Exception("Cannot find " + fileName);
        child->Map().ImportMap(fileName);
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
        delete child;
        return false;
    }
    // The empty level gives way only to a level that was read: a refused import leaves it.
    replaceLoneUntitled();
    // The level keeps the source's name with a new extension: "E1M1.MAP" becomes "E1M1.VANTOR".
    const std::string levelName = plat::changeFileExt(fileName, ".VANTOR");
    // Save As starts beside the map source, where the level is named.
    settings_.initialDir = plat::extractFilePath(fileName);
    QMdiSubWindow* sub = addChild(child, plat::extractFileName(levelName));
    child->PlaceWalkCameras();
    child->Map().SetFileName(levelName);
    child->Map().FillTree(*child->Tree());
    expandFirstNode(child, false);
    sub->showMaximized();
    SetActiveChild(child);
    RedrawViews();
    return true;
}

void TSketa::mImportMAPClick()
{
    if (const auto chosen = prompts_.chooseOpenFile("Import Level...", "MAP Files (*.MAP)|*.MAP", settings_.initialDir))
        ImportMap(*chosen);
}

// Writes the level's map source. PrepareMapSourceExport may decline, and PrepareWad runs before
// the map is written. Returns true only when the export completed; the pages are refilled in every
// case.
bool TSketa::exportTo(TfMdi* child, const std::string& fileName, const std::string& suffix, bool visibleOnly)
{
    SetStatus("");
    TStatusTo status(*this);
    std::vector<const TQWadFile*> archives;
    // The archive pointers are borrowed from the browser for this call only.
    for (const auto& a : texView_->Archives())
        archives.push_back(a.get());
    bool done = false;
    try {
        const vantor::TMapSourceRecord record;
        std::string kept;
        if (!vantor::PrepareMapSourceExport(fileName, "Vantor", prompts_, record, kept)) {
            SetStatus("export cancelled: " + fileName + " is as it was");
            ShowProperties(true, false);
            return false;
        }
        PrepareWad(child->Map(), archives, plat::writableProgramDir(), &status);
        child->Map().ExportMap(fileName, visibleOnly);
        // The record is told about the file only after the export succeeded.
        record.Note(fileName);
        // The name as it is: on this system case tells files apart.
        SetStatus(fileName + suffix + (kept.empty() ? "" : " The original is kept as " + kept + "."));
        // A level exported with no archives is still written; the warning follows the success
        // message.
        if (archives.empty())
            WarnNoTextures();
        done = true;
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
    }
    ShowProperties(true, false);
    return done;
}

// Exports to the level's own map-source name; a "*" name or an untitled level goes to Export As
// instead.
bool TSketa::mExportClick()
{
    TfMdi* child = ActiveChild();
    if (!child)
        return false;
    // An untitled level has no place of its own: its map source goes where the user says.
    const std::string name = child->Map().MapFileName();
    if (name == "*" || plat::sameText(plat::extractFileName(child->Map().FileName()), "untitled.vantor"))
        return mExportAsClick();
    return exportTo(child, name, " exported.", settings_.build.visOnlyExport);
}

// Asks for a file name, starting in the last folder used and offering the level's map-source file
// name.
bool TSketa::mExportAsClick()
{
    TfMdi* child = ActiveChild();
    if (!child)
        return false;
    const auto chosen = prompts_.chooseSaveFile("Export As...", "MAP Files (*.MAP)|*.MAP", settings_.initialDir,
                                                plat::extractFileName(child->Map().MapFileName()));
    if (!chosen)
        return false;
    return exportTo(child, *chosen, " exported", settings_.build.visOnlyExport);
}

// Reloads the level from its file after asking. A level with no file on disk is left alone without
// a question.
void TSketa::mRevertClick()
{
    TfMdi* child = ActiveChild();
    if (!child)
        return;
    const std::string name = child->Map().FileName();
    std::error_code ec;
    if (!fs::is_regular_file(name, ec))
        return;
    if (prompts_.ask("Vantor", "Revert to previous saved version?", plat::PromptButtons::OkCancel,
                     plat::PromptIcon::Question) != plat::PromptAnswer::Ok)
        return;
    // A file that cannot be read leaves the tree, the selection and the pages as they were.
    try {
        // The clearing of the move target, selection and tree is handed to LoadFromFile as a
        // callback instead of being done beforehand.
        const bool read = child->Map().LoadFromFile(name, [&] {
            ClearMoveTarget(child);
            child->Map().ClearSelection();
            child->Tree()->clear();
        });
        if (!read)
            return;
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
        return;
    }
    // The old nodes went with the tree's clearing: the new root comes before the name.
    child->Map().FillTree(*child->Tree());
    child->Map().SetFileName(name);
    expandFirstNode(child, false);
    child->PlaceWalkCameras();
    ShowProperties(true, false);
    RedrawViews();
}

void TSketa::mOpenClick()
{
    if (const auto chosen = prompts_.chooseOpenFile("Open Vantor file...", "Vantor Files (*.Vantor)|*.Vantor",
                                                    settings_.initialDir))
        OpenFile(*chosen);
}

// Writes the level. On success it records the saved name and folder, reports in the status bar and
// adds the file to the recent list; on failure it shows the error and returns false.
bool TSketa::saveTo(TfMdi* child, const std::string& fileName)
{
    try {
        child->Map().SaveToFile(fileName);
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
        return false;
    }
    child->SetSavedName(fileName);
    settings_.initialDir = plat::extractFilePath(fileName);
    SetStatus(fileName + " saved.");
    mHist->Add(fileName);
    return true;
}

// MayReplaceLevelFile takes the name by reference and may change it. SaveChild compares the result
// with the level's name and renames the window when it differs.
bool TSketa::mayReplace(std::string& file)
{
    if (vantor::MayReplaceLevelFile(file, "Vantor", prompts_))
        return true;
    SetStatus("save cancelled: " + file + " is as it was");
    return false;
}

// Finds another visible, named window whose file is the same: the same normalized absolute path,
// the same file on disk, or the same folder with a name differing only in case, such as
// "Castle.vantor" and "castle.VANTOR".
TfMdi* TSketa::otherWindowHolding(const TfMdi* child, const std::string& fileName) const
{
    std::error_code ec;
    const fs::path wanted = fs::absolute(fileName, ec).lexically_normal();
    for (QMdiSubWindow* sub : mdiArea->subWindowList()) {
        auto* other = qobject_cast<TfMdi*>(sub->widget());
        if (!other || other == child || sub->isHidden())
            continue;
        const std::string held = other->Map().FileName();
        // Untitled windows are skipped; they have no file that could clash.
        if (plat::sameText(plat::extractFileName(held), "untitled.vantor"))
            continue;
        // A name that differs only in case counts: a save asks to replace such a file.
        const fs::path heldPath = fs::absolute(held, ec).lexically_normal();
        if (heldPath == wanted || fs::equivalent(heldPath, wanted, ec) ||
            (heldPath.parent_path() == wanted.parent_path() &&
             plat::sameText(heldPath.filename().string(), wanted.filename().string())))
            return other;
    }
    return nullptr;
}

// Returns true, after telling the user, when another window holds the file; the caller then gives
// up the save.
bool TSketa::refuseHeldFile(const TfMdi* child, const std::string& fileName)
{
    if (!otherWindowHolding(child, fileName))
        return false;
    // Two windows under one name: the later save would replace the other's level unasked.
    prompts_.message("Vantor",
                     "Cannot save to " + fileName +
                         ": that level is open in another window. Close that window first or save under "
                         "another name.",
                     plat::PromptIcon::Warning);
    SetStatus("save cancelled: " + fileName + " is open in another window");
    return true;
}

// Saves a named level under its name, and an untitled one under a name the user chooses. Returns
// false on any refusal, cancel or write failure.
bool TSketa::SaveChild(TfMdi* child)
{
    if (!child)
        return false;
    const std::string name = child->Map().FileName();
    if (!plat::sameText(plat::extractFileName(name), "untitled.vantor")) {
        // An imported level is named beside its map source, where another level may already be.
        std::string target = name;
        // The held-file and replace checks run only when the name differs from the one last saved,
        // for example after an import.
        if (name != child->SavedName() && (refuseHeldFile(child, target) || !mayReplace(target)))
            return false;
        if (target != name)
            nameChild(child, target);
        return saveTo(child, target);
    }
    const auto chosen = prompts_.chooseSaveFile("Save As...", "Vantor Files (*.Vantor)|*.Vantor", settings_.initialDir,
                                                "untitled.Vantor");
    if (!chosen)
        return false;
    std::string fileName = *chosen;
    // A chosen name without an extension gets ".Vantor": "keep" becomes "keep.Vantor".
    if (plat::extractFileExt(fileName).empty())
        fileName += ".Vantor";
    if (refuseHeldFile(child, fileName))
        return false;
    // The dialog asked about the name as typed, not the one with the extension added, nor
    // about a file whose name differs only in case.
    std::error_code ec;
    // With the extension added, the replace question is always asked. Without it, the question is
    // asked only when no file has that exact name, so a file whose name differs only in case is
    // still caught.
    if (fileName != *chosen) {
        if (!mayReplace(fileName))
            return false;
    } else if (!fs::exists(fileName, ec) && !mayReplace(fileName)) {
        return false;
    }
    nameChild(child, fileName);
    return saveTo(child, fileName);
}

// Renames the level, its window title, and the status panel when it is the active level.
void TSketa::nameChild(TfMdi* child, const std::string& fileName)
{
    child->Map().SetFileName(fileName);
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (sub->widget() == child)
            sub->setWindowTitle(QString::fromStdString(plat::extractFileName(fileName)));
    if (child == ActiveChild())
        status_[1]->setText(QString::fromStdString(fileName));
}

bool TSketa::sbSaveClick()
{
    return SaveChild(ActiveChild());
}

// Sets the name to untitled, which sends SaveChild to the file chooser.
bool TSketa::mSaveAsClick()
{
    TfMdi* child = ActiveChild();
    if (!child)
        return false;
    const std::string keep = child->Map().FileName();
    child->Map().SetFileName("untitled.vantor");
    if (SaveChild(child))
        return true;
    // A cancelled or failed Save As leaves the level under its old name everywhere.
    nameChild(child, keep);
    return false;
}

// Closing goes through the sub-window, so the level's close handling runs.
void TSketa::mCloseClick()
{
    if (QMdiSubWindow* sub = subWindowOf(ActiveChild()))
        sub->close();
}

// Called for a closing level. Fewer than two windows means this is the last one, so the pages are
// hidden.
void TSketa::ChildClosing(TfMdi* child)
{
    if (mdiArea->subWindowList().size() < 2)
        pgLevel->hide();
    if (child != active_)
        return;
    // The level on top becomes the active one once this window has gone, also where the area
    // picks none (the frame inactive).
    active_ = nullptr;
    shownChild_ = nullptr;
    // On the next pass the closed window is gone, and ActiveChild's fallback picks the top one.
    QTimer::singleShot(0, this, [this] {
        if (!active_)
            if (TfMdi* next = ActiveChild())
                SetActiveChild(next);
    });
}

// Shows the level's file name, brings its tree forward, and refills the pages; the face choice is
// reset.
void TSketa::ChildActivated(TfMdi* child)
{
    selectedFace_ = -1;
    status_[1]->setText(QString::fromStdString(child->Map().FileName()));
    if (vantor::TTree2View* tree = child->Tree()) {
        // Each level's tree joins the stack and is hooked only once.
        if (treeStack_->indexOf(tree) < 0) {
            treeStack_->addWidget(tree);
            hookTree(tree);
        }
        treeStack_->setCurrentWidget(tree);
    }
    ShowProperties(true, false);
}

void TSketa::Preferences1Click()
{
    // Redraws whatever the answer, because the preferences apply only on "ok".
    prefs_->Execute(false);
    RedrawViews();
}

void TSketa::sbGridClick()
{
    // Opens on the grid page and redraws only if accepted.
    if (prefs_->Execute(true) == QDialog::Accepted)
        RedrawViews();
}

void TSketa::mAboutClick()
{
    TqSplash about(this);
    about.cbOk->show();
    about.exec();
}

// Turning the grid on or off redraws at once. SetSnap does not redraw, because snapping changes
// nothing that is drawn.
void TSketa::SetGrid(bool on)
{
    gridOn_ = on;
    mGridOn->setChecked(on);
    ShowGridStatus();
    RedrawViews();
}

void TSketa::SetSnap(bool on)
{
    snapOn_ = on;
    mSnap->setChecked(on);
    ShowGridStatus();
}

void TSketa::SetGridSize(int size)
{
    // 0 is taken as 32. Other sizes are clamped to 1..2048, so 5000 becomes 2048 and -3 becomes 1,
    // before being stored in 16 bits.
    if (size == 0)
        size = 32;
    gridSize_ = std::uint16_t(std::clamp(size, 1, 2048));
    shareDrawSettings();
    ShowGridStatus();
}

void TSketa::ShowGridStatus()
{
    status_[2]->setText(gridOn_ ? "grid: " + QString::number(gridSize_) : QString("grid: off"));
    status_[3]->setText(QString("snap: ") + (snapOn_ ? "on" : "off"));
}

// Doubles or halves the grid from the power of two at or below the current size. For 48, n is 5,
// so '+' gives 64 and '-' gives 16. The largest size reached is 2048 and the smallest is 2.
bool TSketa::SketaKeyPress(QChar key)
{
    const int n = int(std::floor(std::log2(double(std::max<int>(1, gridSize_)))));
    // '=' counts as '+', so no Shift is needed.
    if (key == '+' || key == '=') {
        if (n < 11) {
            SetGridSize(1 << (n + 1));
            RedrawViews();
        }
        // These keys are reported as handled even when the size is already at a limit, so they
        // never reach the base class.
        return true;
    }
    if (key == '-') {
        if (n >= 2) {
            SetGridSize(1 << (n - 1));
            RedrawViews();
        }
        return true;
    }
    return false;
}

void TSketa::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // Back from a dialog: the area takes the active level as its own again.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && active_) {
        QPointer<TfMdi> keep = active_.data();
        QTimer::singleShot(0, this, [this, keep] {
            if (keep && keep == active_.data() && mdiArea->activeSubWindow() != subWindowOf(keep))
                SetActiveChild(keep);
        });
    }
}

void TSketa::keyPressEvent(QKeyEvent* e)
{
    // Only the first character of the key's text is tried; keys SketaKeyPress does not handle go
    // to QMainWindow.
    if (!e->text().isEmpty() && SketaKeyPress(e->text().at(0)))
        return;
    QMainWindow::keyPressEvent(e);
}

// Collects what the preferences window shows, from colors_, the browser, settings_ and the grid
// fields.
TPrefValues TSketa::PrefValues() const
{
    TPrefValues v;
    v.colors = colors_;
    v.wadFiles = texView_->WadFiles();
    // The picture size stands for the big-size choice: 64 pixels means big.
    v.bigSize = texView_->PicProperties().Size() == 64;
    v.pasteX = settings_.pasteOffset.x;
    v.pasteY = settings_.pasteOffset.y;
    v.pasteZ = settings_.pasteOffset.z;
    v.pasteAdditive = settings_.pasteAdditive;
    v.pasteTarget = settings_.pasteTarget;
    v.labels = settings_.labels;
    v.quakeLocation = settings_.quakeLocation;
    v.quakeCmdLine = settings_.quakeCmdLine;
    v.visOnlyExport = settings_.build.visOnlyExport;
    v.grid = gridOn_;
    v.snap = snapOn_;
    v.drawGrid = settings_.drawGrid;
    v.gridSize = gridSize_;
    return v;
}

// Takes confirmed preferences. Colours and archives change only when their flags are set;
// everything else is copied every time.
void TSketa::ApplyPreferences(const TPrefValues& v, bool colorsChanged, bool wadsChanged)
{
    if (colorsChanged) {
        colors_ = v.colors;
        buffer_->SetBackColor(colors_[ciMapBackGround]);
    }
    if (wadsChanged) {
        // The browser is suspended while its size, gap and archives change, and resumed after.
        // Archives that fail to open are reported one by one.
        texView_->Suspend();
        texView_->PicProperties().SetSize(v.bigSize ? 64 : 32);
        texView_->PicProperties().SetGapx(v.bigSize ? 2 : 12);
        texView_->SetWadFiles(v.wadFiles);
        texView_->Resume();
        for (const std::string& error : texView_->OpenErrors())
            prompts_.message("Vantor", error, plat::PromptIcon::Warning);
    }
    settings_.pasteOffset = {v.pasteX, v.pasteY, v.pasteZ};
    settings_.pasteAdditive = v.pasteAdditive;
    settings_.pasteTarget = v.pasteTarget;
    settings_.labels = v.labels;
    settings_.quakeLocation = v.quakeLocation;
    settings_.quakeCmdLine = v.quakeCmdLine;
    settings_.build.visOnlyExport = v.visOnlyExport;
    settings_.drawGrid = v.drawGrid;
    // Passes the colours and the grid drawing flag on to the shared drawing settings before the
    // grid setters run.
    shareDrawSettings();
    SetGrid(v.grid);
    SetSnap(v.snap);
    // SetGridSize applies its 0 → 32 and 1..2048 rules to the value from the preferences.
    SetGridSize(v.gridSize);
}

} // namespace vantor1
