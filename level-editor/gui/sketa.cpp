/*
 * The level editor's main window: it builds the splitter layout (map tree, the properties,
 * texture, integrity and template tabs, four view panes, a four-part status bar), the menus and
 * the tool bars, and it ties the map tree's events to the TQMap it owns. The constructor reads the
 * settings from the profile file through ReadSketaSettings and applies them, and SketaDestroy
 * writes them back once, guarded by destroyed_. File commands that replace the level ask
 * askSaveChanges first, and savedName_ records the name last saved or opened, so a save to any
 * other name asks about replacing that file. Tree edits keep the object graph and the tree in
 * step: the object is detached from its parent, its node is dropped, and it is added again through
 * AddToTree while change events are off. Template libraries (brush, entity, group) each pair a
 * loader with a TTemplateTreeAdapter, and wireTemplateTree gives each tree the same drag and
 * change handlers.
 */
#include "level-editor/gui/sketa.h"

#include "level-editor/common/widgets/lineprompt.h"

#include "platform/core/profile.h"
#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"
#include "level-editor/core/mapsource.h"
#include "platform/qt/desktop.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/core/rastel_binding.h"
#include "level-editor/gui/firststart.h"
#include "level-editor/gui/internetmenu.h"
#include "level-editor/gui/splash.h"
#include "level-editor/common/vcore/fieldvalues.h"
#include "level-editor/common/vcore/mapsourceguard.h"
#include "level-editor/common/vcore/numbers.h"
#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/levelpath.h"
#include "level-editor/common/vcore/textures.h"
#include "level-editor/common/widgets/hinttree.h"
#include "level-editor/common/widgets/menulist.h"
#include "level-editor/common/widgets/texviewer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QDateTime>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <charconv>
#include <cmath>
#include <filesystem>

namespace vantor {

namespace {

// File-dialog filters take the "description|pattern" form that prompts_.chooseOpenFile and
// chooseSaveFile receive. Open and Save As use this one for project files.
const char* const kProjectFilter = "Vantor Files (*.Vantor)|*.Vantor";
// The one spelling of a project file's extension, whatever names it.
const char* const kProjectExtension = ".Vantor";
// Used by Import MAP and by Export As, which both work on map source files.
const char* const kMapFilter = "MAP Files (*.MAP)|*.MAP";

// Each map-tree node carries its map object as Data. The level's root node carries none, so a null
// result marks the root. A null node also gives null.
TQMovable* objectOf(const TTree2Node* node) { return node ? static_cast<TQMovable*>(node->Data()) : nullptr; }

// Siblings sort by kind (hidden images count as shown ones), then by text.
int nodeKind(const TTree2Node* node)
{
    // Images 5 to 8 are the hidden forms of 1 to 4, in the order that treeImages draws them.
    // Subtracting 4 maps a hidden brush (7) to brush (3), so hiding an object does not move it
    // among its siblings. Folders (9, 10) and the root (0) keep their own index.
    int image = node->ImageIndex();
    return (image >= 5 && image <= 8) ? image - 4 : image;
}

// Installed as tvMap's OnCompare for the stData sort. The third argument is not used. Kinds order
// first, so groups (1) come before entities (2) and brushes (3) whatever their names.
int compareNodes(TTree2Node* a, TTree2Node* b, long)
{
    const int ka = nodeKind(a), kb = nodeKind(b);
    if (ka != kb)
        return ka < kb ? -1 : 1;
    // Within one kind the texts are compared by the user's locale rather than by byte value.
    return QString::localeAwareCompare(QString::fromStdString(a->Text()), QString::fromStdString(b->Text()));
}

// Yields def unless the whole trimmed text is one finite number. For example " 3.5 " gives 3.5,
// while "12abc" (not fully consumed), "" and "inf" (not finite) all give def.
double parseDouble(const std::string& text, double def)
{
    const std::string t = plat::trim(text);
    double v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (t.empty() || ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v))
        return def;
    return v;
}

// The tree images in their fixed order: root, group, entity, brush, negative brush, the four
// hidden forms, closed and open folder. Drawn here: hidden ones are the shown ones faded.
std::vector<QIcon> treeImages()
{
    // Index i in this table is tree image i, so the order must match nodeKind and the image
    // indexes the tree nodes use.
    struct Shape {
        QColor colour;
        char kind; // r root, g group, e entity, b brush, f folder
    } const shapes[11] = {
        {QColor(0, 0, 128), 'r'},   {QColor(0, 128, 0), 'g'},   {QColor(192, 0, 0), 'e'},
        {QColor(0, 0, 192), 'b'},   {QColor(96, 96, 96), 'b'},  {QColor(0, 128, 0), 'g'},
        {QColor(192, 0, 0), 'e'},   {QColor(0, 0, 192), 'b'},   {QColor(96, 96, 96), 'b'},
        {QColor(192, 160, 0), 'f'}, {QColor(224, 192, 32), 'f'},
    };
    std::vector<QIcon> icons;
    for (int i = 0; i < 11; ++i) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        QColor c = shapes[i].colour;
        // The four hidden forms share their shown form's colour and shape, drawn faded with alpha
        // 90.
        if (i >= 5 && i <= 8)
            c.setAlpha(90);
        // The outline is the fill colour darkened, so light fills keep a visible edge.
        p.setPen(c.darker(150));
        p.setBrush(c);
        switch (shapes[i].kind) {
        case 'r': p.drawRect(2, 2, 11, 11); break;
        case 'g': p.drawRect(1, 4, 6, 6); p.drawRect(8, 4, 6, 6); break;
        case 'e': p.drawEllipse(3, 3, 10, 10); break;
        case 'b': p.drawPolygon(QPolygon({QPoint(2, 5), QPoint(9, 2), QPoint(14, 6), QPoint(7, 13)})); break;
        // The two folder entries (closed and open) fall here and differ only in colour.
        default: p.drawRect(1, 4, 14, 10); break;
        }
        p.end();
        icons.emplace_back(pm);
    }
    return icons;
}

// The faces of the mode buttons, by their resource names: "BSCALE" a box growing from a
// corner, "BROT" a turning arrow, "BSHEAR" a box leaning over, "BXLATE" arrows in four
// directions.
QIcon modeImage(const std::string& name)
{
    // Each face is a 20 by 20 transparent pixmap, drawn antialiased in one ink colour.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0, 0, 128);
    p.setPen(QPen(ink, 1.5));
    // Draws a filled triangle at tip, pointing away from from. Its base is 4 px back along the
    // unit direction u and 2.5 px to each side along the normal n. For tip (16,4) and from (8,12):
    // d is (8,-8), len is about 11.31 and u is about (0.707,-0.707). A zero length returns at
    // once, which avoids a division by zero.
    auto arrowHead = [&](QPointF tip, QPointF from) {
        const QPointF d = tip - from;
        const double len = std::hypot(d.x(), d.y());
        if (len == 0)
            return;
        const QPointF u(d.x() / len, d.y() / len), n(-u.y(), u.x());
        p.setBrush(ink);
        p.drawPolygon(QPolygonF({tip, tip - u * 4 + n * 2.5, tip - u * 4 - n * 2.5}));
        p.setBrush(Qt::NoBrush);
    };
    if (name == "BSCALE") {
        p.drawRect(QRectF(2, 11, 7, 7));
        p.setPen(QPen(ink, 1, Qt::DashLine));
        p.drawRect(QRectF(2, 2, 16, 16));
        p.setPen(QPen(ink, 1.5));
        p.drawLine(QPointF(8, 12), QPointF(15, 5));
        arrowHead(QPointF(16, 4), QPointF(8, 12));
    } else if (name == "BROT") {
        // Qt arc angles are in sixteenths of a degree: the arc starts at 90° (the top) and runs
        // 270° counter-clockwise, leaving a quarter open for the arrow head.
        p.drawArc(QRectF(3, 3, 14, 14), 90 * 16, 270 * 16);
        arrowHead(QPointF(10, 3), QPointF(5, 3.5));
    } else if (name == "BSHEAR") {
        p.setPen(QPen(ink, 1, Qt::DashLine));
        p.drawRect(QRectF(3, 4, 10, 12));
        p.setPen(QPen(ink, 1.5));
        p.drawPolygon(QPolygonF({QPointF(7, 4), QPointF(17, 4), QPointF(13, 16), QPointF(3, 16)}));
    } else {
        // Every name other than the three above, BXLATE included, draws the four-way cross.
        p.drawLine(QPointF(10, 3), QPointF(10, 17));
        p.drawLine(QPointF(3, 10), QPointF(17, 10));
        arrowHead(QPointF(10, 1.5), QPointF(10, 10));
        arrowHead(QPointF(10, 18.5), QPointF(10, 10));
        arrowHead(QPointF(1.5, 10), QPointF(10, 10));
        arrowHead(QPointF(18.5, 10), QPointF(10, 10));
    }
    p.end();
    return QIcon(pm);
}

// Shows the texture list again with a current texture: the one wanted when the list holds it and
// it is ordinary, else the list's first ordinary one. Showing the list starts at its first
// texture, a special one ("*slime0") in most archives, so the choice comes after.
void showTextures(TQuakeTextureViewer& view, const TTextureList& list, const std::string& wanted)
{
    // Refresh comes before the choice, as the comment above explains. Only after it does
    // SetCurrentPic decide which picture is shown as current.
    view.Refresh();
    // An empty wanted name or one the list lacks falls through to the first ordinary texture. If
    // there is none either, the view keeps whatever Refresh made current.
    if (list.Contains(wanted) && TTextureList::IsNormalTexture(wanted))
        view.SetCurrentPic(wanted);
    else if (const std::string first = list.FirstNormalTexture(); !first.empty())
        view.SetCurrentPic(first);
}

} // namespace

TMapTreeView::TMapTreeView(QWidget* parent) : TTree2View(parent) {}

// A reference that is not a TTree2Node casts to null, and the tree's selection is then cleared.
void TMapTreeView::SelectNode(TTreeNodeRef* node)
{
    SetSelection(dynamic_cast<TTree2Node*>(node));
}

// The construction order matters. The first-start questions write the settings before the profile
// is opened. Layout, menus and tool bars come before anything that refers to their widgets. The
// map and the panes come last, so every step before must cope with map_ being null.
TSketa::TSketa(const std::filesystem::path& iniPath, plat::UserPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), prompts_(prompts)
{
    setObjectName("Sketa");
    setWindowTitle("Vantor");
    // A fresh installation has no settings: the installer's questions are asked here.
    {
        // The error_code overload does not throw. On an error exists reports false, and the
        // first-start questions are asked.
        std::error_code ec;
        if (!std::filesystem::exists(iniPath, ec))
            RunFirstStart(iniPath, prompts_);
    }
    // Opened only after RunFirstStart, so it reads what the first start wrote.
    ini_ = std::make_unique<plat::ProfileFile>(iniPath);
    buffer_ = std::make_unique<TFastGraphBuffer>();
    buffer_->EnsureSize(512, 512);
    buffer_->CreateBuffer();
    // The first texture list has no palette. LoadGamePalette replaces it with one built for the
    // game's palette.
    textures_ = std::make_unique<TTextureList>(nullptr);
    SetCurrentTextureLookup(textures_.get());

    // buildToolBars uses pmMode, pmAdd and mGrid, which buildMenus creates, and both use widgets
    // from buildLayout. The order must stay.
    buildLayout();
    buildMenus();
    buildToolBars();

    // The reopen history holds eight names, adds opened files itself, stores in the same profile
    // file, and fills the Reopen submenu made by buildMenus.
    mHist_ = new TMenuList(this);
    mHist_->SetNumItems(8);
    mHist_->SetAutoAdd(true);
    mHist_->SetIniFile(iniPath.string());
    mHist_->SetParentMenu(mReOpen);
    // Reopen replaces the level as Open does, so it asks about unsaved changes first.
    mHist_->OnItemClick = [this](TMenuList*, const std::string& name) {
        // A history entry whose file is gone does nothing.
        if (std::filesystem::exists(name) && askSaveChanges())
            OpenFile(name);
    };

    // Optional hook: the window works without it, and only then are the extra dialogs installed.
    if (InstallVantorDialogs)
        InstallVantorDialogs(*this);

    // The tool bars' places from their own sections.
    for (QToolBar* bar : {Toolbar97, tb97Paste}) {
        const std::string section = bar->objectName().toStdString();
        const int area = ini_->readInteger(section, "Area", int(Qt::TopToolBarArea));
        if (area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea || area == Qt::BottomToolBarArea)
            addToolBar(Qt::ToolBarArea(area), bar);
    }

    // Without a primary screen the settings are sized for 1024 by 768.
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize(1024, 768);
    settings_ = ReadSketaSettings(*ini_, screen.width(), screen.height());

    // The radios go into lvPropPanel, which buildLayout made. Suspend keeps the viewer from
    // drawing until showTextures refreshes it.
    BuildGameRadios();
    TexView->Suspend();
    TexView->SetTextureList(textures_.get());

    const std::string programDir = plat::includeTrailingSlash(plat::programDir().string());
    brushLoader_ = std::make_unique<TBrushLoader>();
    // The adapter's constructor registers itself with the loader through SetTree and turns on
    // dragging from its tree.
    brushTree_ = std::make_unique<TTemplateTreeAdapter>(twBrushLoader, *brushLoader_);
    brushLoader_->SetExtension("qbt");
    brushLoader_->SetRootDir(plat::fixedFileIn(programDir, "brush").string() + "/");
    entityLoader_ = std::make_unique<TEntityLoader>();
    entityTree_ = std::make_unique<TTemplateTreeAdapter>(tvEntity, *entityLoader_);
    entityLoader_->SetExtension("qet");
    // The hint is empty for a node without a template, or when GetHint throws: Guarded then shows
    // the error in a message box.
    tvEntity->OnGetHint = [this](TTree2Node* node) {
        std::string hint;
        if (TTemplateNode* t = TTemplateTreeAdapter::NodeOf(node))
            Guarded([&] { entityLoader_->GetHint(*t, hint); });
        return hint;
    };
    SetEntityClassSource(entityLoader_.get());
    // A worldspawn template is never dragged: the press on a node decides whether a drag starts.
    tvEntity->SetAutoDrag(false);
    // Each left press decides afresh: dragging is on only when the loader's TreeMouseDown says so.
    // A press on no template node, or one whose handler throws, turns it off.
    tvEntity->OnMouseDown = [this](TCustomTree2View* v, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        if (b != Qt::LeftButton)
            return;
        bool drag = false;
        if (TTemplateNode* t = TTemplateTreeAdapter::NodeOf(v->GetNodeAt(x, y)))
            Guarded([&] { drag = entityLoader_->TreeMouseDown(*t, this); });
        v->SetAutoDrag(drag);
    };
    // A change in the brush library repaints the preview panel.
    brushLoader_->OnChange = [this](TQMoveableLoader&) { pbBrushLoader->update(); };
    pbBrushLoader->OnPaint = [this](TPaintPanel* panel, QPainter& canvas) {
        // The preview has its own picture: the panes' shared one keeps their frames.
        if (!previewBuffer_) {
            previewBuffer_ = std::make_unique<TFastGraphBuffer>();
            previewBuffer_->CreateBuffer();
        }
        previewBuffer_->EnsureSize(panel->width(), panel->height());
        TCamera& camera = brushLoader_->Camera();
        camera.SetWidth(panel->width());
        camera.SetHeight(panel->height());
        // The projection follows the panel's size only once the camera is updated.
        camera.Update();
        // Adapts the loader's frame output to this paint event's painter. It lives only for this
        // call.
        struct Sink : TFrameSink {
            QPainter& c;
            explicit Sink(QPainter& p) : c(p) {}
            void CopyFrame(const TFastGraphBuffer& b) override { CopyToCanvas(b, c); }
        } sink(canvas);
        Guarded([&] { brushLoader_->DrawPreview(*previewBuffer_, &sink); });
    };
    groupLoader_ = std::make_unique<TGroupLoader>();
    groupTree_ = std::make_unique<TTemplateTreeAdapter>(twGroupLoader, *groupLoader_);
    groupLoader_->SetExtension("qgp");
    // The adapters above must exist first: wireTemplateTree's handlers call the adapters' NodeOf
    // on nodes the adapters added.
    wireTemplateTree(twBrushLoader, *brushLoader_);
    wireTemplateTree(tvEntity, *entityLoader_);
    wireTemplateTree(twGroupLoader, *groupLoader_);
    {
        // Blanks and control characters around the setting do not count.
        std::string dir = ini_->readString("setup", "GroupDir", ".\\Group\\");
        auto junk = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
        while (!dir.empty() && junk(dir.front()))
            dir.erase(dir.begin());
        while (!dir.empty() && junk(dir.back()))
            dir.pop_back();
        dir = plat::toSlashes(dir);
        if (dir.rfind("./", 0) == 0)
            dir.erase(0, 2);
        groupLoader_->SetRootDir(
            plat::resolveCaseInsensitive(plat::isAbsolutePath(dir) ? dir : programDir + dir).string());
    }
    // SelectGame is a hook that may be unset. CheckGameRadio still marks whichever radio matches
    // currentGame.
    if (SelectGame)
        SelectGame(settings_.LastGame);
    CheckGameRadio();
    showTextures(*TexView, *textures_, settings_.LastTex);

    // The clipboard's values are set before SetPasteMode, which copies the current mode's vector
    // into the three paste boxes.
    clipboard_.SetPasteScale(settings_.pasteScale);
    clipboard_.SetPasteRotation(settings_.pasteRotate);
    clipboard_.SetPasteOffset(settings_.pasteOffset);
    clipboard_.additive = settings_.pasteAdditive;
    clipboard_.renameTargets = settings_.pasteTarget;
    // map_ does not exist yet. SetEditMode and SetGridSize (through updateGridPanels) both check
    // it for null.
    SetEditMode(settings_.mode);
    SetPasteMode(settings_.pasteMode);

    // Project folder: as given, under the program folder, or the program folder itself.
    const std::string initial = plat::toSlashes(settings_.InitialDir);
    // The absolute case also needs the folder to exist. A relative setting is tried under the
    // program folder, and anything else, an empty setting included, falls back to the program
    // folder.
    if (!initial.empty() && plat::isAbsolutePath(initial) && std::filesystem::is_directory(initial))
        projectFolder_ = initial;
    else if (std::filesystem::is_directory(programDir + initial))
        projectFolder_ = programDir + initial;
    else
        projectFolder_ = programDir;

    gridOn_ = settings_.Grid;
    snapOn_ = settings_.Snap;
    // The menu checks follow the flags without triggering them, so the toggling handlers do not
    // run here.
    aGridOn->setChecked(gridOn_);
    aSnap->setChecked(snapOn_);
    SetGridSize(settings_.GridSize);
    DrawSettings().DrawGrid = settings_.DrawGrid;
    DrawSettings().colors = settings_.colors;

    // Clears the move target and hides the "move to" item until a move makes a target.
    SetMoveTarget(nullptr);
    internet_ = new TInternetMenu(mInternet, this);
    internet_->BuildInternetMenu();
    buffer_->SetBackColor(settings_.colors.MapBackGround);

    // The first start writes RunOnce; the primer help exists only as the Help menu's document.
    if (!settings_.RunOnce) {
        try {
            // A failed write is only reported on the status bar: starting goes on.
            ini_->writeBool("setup", "RunOnce", true);
        } catch (const std::exception& e) {
            SetStatus(e.what());
        }
        // The primer once, when it is installed beside the program.
        const auto primer = plat::findCaseInsensitive(plat::programDir(), "primer.hlp");
        if (primer)
            plat::openDocument(primer->string());
    }

    // The map comes last: each pane is built on it. Pane i draws in panel i in the mode listed for
    // it.
    map_ = std::make_unique<TQMap>();
    map_->SetTree(tvMap);
    map_->SetProjectWindow(this);
    map_->OnFileNameShown = [this](const std::string& name) { statusPanels_[1]->setText(QString::fromStdString(name)); };
    const std::uint8_t modes[4] = {0, 1, 2, 4}; // upper-left top, upper-right front, lower-left side, lower-right walk
    for (int i = 0; i < 4; ++i) {
        panes_[i] = std::make_unique<TVPic>(*map_);
        panes_[i]->SetHost(this);
        panes_[i]->SetPanel(panels_[i]);
        panes_[i]->SetMode(modes[i]);
    }
}

// The teardown order matters. Handlers are cut off and focus is dropped first, then the settings
// are written while the widgets still hold their state, then the tree is emptied once its
// callbacks are gone, and last the map leaves the tree.
TSketa::~TSketa()
{
    // From here on no handler of this window may run: a focused field reports its editing
    // finished while the children are taken down, after this object has stopped being one.
    for (QObject* child : findChildren<QObject*>()) {
        // Disconnects every signal of every child that reaches this window, and removes this
        // window as their event filter.
        QObject::disconnect(child, nullptr, this, nullptr);
        child->removeEventFilter(this);
    }
    // The focus leaves now, while the window is whole, so that what a field does on losing it
    // (the property pages apply their fields) does not happen amid the teardown.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
        focused->clearFocus();
    // The same call may have run already. destroyed_ makes the second one return at once.
    SketaDestroy();
    // The tree's nodes point at the map's objects: an open in-place editor must not hand its
    // text to an object that is freed with the map.
    tvMap->OnEdited = nullptr;
    tvMap->OnEditing = nullptr;
    tvMap->OnChange = nullptr;
    tvMap->OnDragDrop = nullptr;
    tvMap->SetChangeEventEnabled(false);
    // Cleared after the callbacks are nulled and change events are off, so emptying the tree runs
    // none of the window's handlers.
    tvMap->Items()->Clear();
    if (map_)
        map_->SetTree(nullptr);
    // The global class source is cleared only while it still points at this window's loader.
    if (EntityClassSource() == entityLoader_.get())
        SetEntityClassSource(nullptr);
}

void TSketa::buildLayout()
{
    auto* outer = new QSplitter(Qt::Horizontal, this);
    outer_ = outer;
    setCentralWidget(outer);

    auto* OuterLeftPanel = new QSplitter(Qt::Vertical, outer);
    OuterLeftPanel->setObjectName("OuterLeftPanel");
    tvMap = new TMapTreeView(OuterLeftPanel);
    tvMap->setObjectName("tvMap");
    tvMap->setHeaderHidden(true);
    // stData sorting orders siblings through OnCompare, that is, compareNodes.
    tvMap->SetSortType(stData);
    tvMap->SetImages(treeImages());
    tvMap->OnCompare = compareNodes;
    // Moves, rebuilds and teardown turn change events off, so TreeChange does not run while nodes
    // are deleted and added again.
    tvMap->OnChange = [this](TCustomTree2View* v, TTree2Node* node) {
        if (static_cast<TMapTreeView*>(v)->ChangeEventEnabled())
            TreeChange(node);
    };
    // The root node carries no object, so it cannot be renamed in place.
    tvMap->OnEditing = [](TCustomTree2View*, TTree2Node* node, bool& allow) { allow = objectOf(node) != nullptr; };
    tvMap->OnEdited = [this](TCustomTree2View*, TTree2Node* node, std::string& text) {
        // A box confirmed with the text it showed (an entity without a name shows its class)
        // renames nothing.
        if (TQMovable* o = objectOf(node); o && text != node->Text()) {
            o->SetName(text);
            map_->SetModified(true);
            FillProperties();
        }
    };
    tvMap->OnKeyPress = [this](TCustomTree2View*, const QString& text) { GridKey(text); };
    // A left press remembers the drag source for OnDragDrop. The worldspawn entity cannot be
    // dragged. Edge scrolling is held off for 100 ms, so a drag that begins near an edge does not
    // jump at once.
    tvMap->OnMouseDown = [this](TCustomTree2View* v, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        TTree2Node* node = v->GetNodeAt(x, y);
        if (b == Qt::LeftButton) {
            dragSource_ = node;
            TQMovable* o = objectOf(node);
            v->SetAutoDrag(o && !o->IsWorldspawn());
            dragScrollDeadline_ = QDateTime::currentMSecsSinceEpoch() + 100;
        } else if (b == Qt::RightButton && node) {
            v->SetSelection(node);
        }
    };
    // The drop highlight follows a click: no other row keeps it.
    tvMap->OnMouseUp = [](TCustomTree2View* v, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        if (b == Qt::LeftButton)
            v->SetDropTarget(v->Selected());
    };
    tvMap->OnDragOver = [this](TCustomTree2View* v, QObject* source, int, int y) {
        // Near the top or bottom edge the tree scrolls one item at a time, every 100 ms.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const int height = v->viewport()->height();
        if ((y <= 3 || y >= height - 3) && now >= dragScrollDeadline_) {
            QScrollBar* bar = v->verticalScrollBar();
            // The step is one scroll-bar single step, up at the top edge and down at the bottom
            // edge, clamped to the bar's range.
            const int step = y <= 3 ? -bar->singleStep() : bar->singleStep();
            bar->setValue(std::clamp(bar->value() + step, bar->minimum(), bar->maximum()));
            dragScrollDeadline_ = now + 100;
        }
        // The drop is accepted from this tree itself and from the three template sources, brush
        // preview included.
        return source == v || TemplateSource(source) != TemplateKind::None;
    };
    tvMap->OnDragDrop = [this](TCustomTree2View* v, QObject* source, int x, int y) {
        TTree2Node* target = v->GetNodeAt(x, y);
        if (!target)
            return;
        // An internal drag moves the pressed node's object. Template drops go to TreeTemplateDrop,
        // with errors shown by Guarded.
        if (source == v) {
            MoveObjectTo(dragSource_, target);
            dragSource_ = nullptr;
            return;
        }
        Guarded([&] { TreeTemplateDrop(target, TemplateSource(source)); });
    };
    // The release that ends a drag is the click's release too: the highlight follows the selection.
    tvMap->OnEndDrag = [this](TCustomTree2View* v) {
        dragSource_ = nullptr;
        v->SetDropTarget(v->Selected());
    };
    tvMap->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tvMap, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // pmTreePopup sets the items' texts and states for the selected node before the menu
        // opens.
        pmTreePopup();
        pmTree->popup(tvMap->viewport()->mapToGlobal(p));
    });

    pgLevel = new QTabWidget(OuterLeftPanel);
    pgLevel->setObjectName("pgLevel");
    tsProp = new QWidget;
    tsProp->setObjectName("tsProp");
    auto* propLayout = new QVBoxLayout(tsProp);
    brPropPanel = new QGroupBox(tsProp);
    brPropPanel->setObjectName("brPropPanel");
    enPropPanel = new QGroupBox(tsProp);
    enPropPanel->setObjectName("enPropPanel");
    // The level panel holds one radio per game (see BuildGameRadios). It shows only when the root
    // node is selected.
    lvPropPanel = new QGroupBox("game", tsProp);
    lvPropPanel->setObjectName("lvPropPanel");
    for (QGroupBox* b : {brPropPanel, enPropPanel, lvPropPanel}) {
        new QVBoxLayout(b);
        propLayout->addWidget(b);
    }
    enPropPanel->hide();
    lvPropPanel->hide();
    // Whatever a panel gains or shows, the page is measured again (see evenPropertyPanels).
    tsProp->installEventFilter(this);
    for (QGroupBox* b : {brPropPanel, enPropPanel, lvPropPanel})
        b->installEventFilter(this);
    pgLevel->addTab(tsProp, "properties");

    tbtex = new QWidget;
    tbtex->setObjectName("tbtex");
    auto* texLayout = new QVBoxLayout(tbtex);
    TexView = new TQuakeTextureViewer(tbtex);
    TexView->setObjectName("TexView");
    lbPlanes = new QListWidget(tbtex);
    lbPlanes->setObjectName("lbPlanes");
    // Filtered so that +, = and - change the grid size while the face list has the focus.
    lbPlanes->installEventFilter(this);
    // The viewer gets three parts of the page's height for every one part the face list gets.
    texLayout->addWidget(TexView, 3);
    texLayout->addWidget(lbPlanes, 1);
    pgLevel->addTab(tbtex, "texture");

    tsInteg = new QWidget;
    tsInteg->setObjectName("tsInteg");
    auto* integLayout = new QVBoxLayout(tsInteg);
    auto* go = new QPushButton("go", tsInteg);
    go->setObjectName("btnGo");
    connect(go, &QPushButton::clicked, this, [this] {
        if (IntegrityGoClick)
            IntegrityGoClick();
    });
    integLayout->addWidget(go);
    auto* visibleOnly = new QCheckBox("check visible only", tsInteg);
    visibleOnly->setObjectName("cbVisibleOnly");
    integLayout->addWidget(visibleOnly);
    auto* lbInteg = new QListWidget(tsInteg);
    lbInteg->setObjectName("lbInteg");
    integLayout->addWidget(lbInteg);
    pgLevel->addTab(tsInteg, "integrity");

    // Builds one template tab: a page with a single hint tree that uses the same images as the map
    // tree, added under caption.
    auto treeTab = [&](const char* tabName, const char* caption, THintTree*& tree, const char* treeName) {
        auto* page = new QWidget;
        page->setObjectName(tabName);
        auto* l = new QVBoxLayout(page);
        tree = new THintTree(page);
        tree->setObjectName(treeName);
        tree->setHeaderHidden(true);
        tree->SetImages(treeImages());
        l->addWidget(tree);
        pgLevel->addTab(page, caption);
        return page;
    };
    tsGroup = treeTab("tsGroup", "group", twGroupLoader, "twGroupLoader");
    tsEntity = treeTab("tsEntity", "entity", tvEntity, "tvEntity");
    tsBrush = treeTab("tsBrush", "brush", twBrushLoader, "twBrushLoader");
    // The preview sits below the brush templates on the same tab.
    pbBrushLoader = new TPaintPanel(tsBrush);
    pbBrushLoader->setObjectName("pbBrushLoader");
    pbBrushLoader->setMinimumHeight(96);
    // The shape in the preview is dragged into the views like the tree's node.
    pbBrushLoader->SetAutoDrag(true);
    tsBrush->layout()->addWidget(pbBrushLoader);

    auto* pnBehindMaps = new QSplitter(Qt::Vertical, outer);
    pnBehindMaps->setObjectName("pnBehindMaps");
    auto* upper = new QSplitter(Qt::Horizontal, pnBehindMaps);
    auto* pnLowerBehind = new QSplitter(Qt::Horizontal, pnBehindMaps);
    views_ = pnBehindMaps;
    upper_ = upper;
    lower_ = pnLowerBehind;
    pnLowerBehind->setObjectName("pnLowerBehind");
    const char* names[4] = {"ppUpperLeft", "ppUpperRight", "ppLowerLeft", "ppLowerRight"};
    for (int i = 0; i < 4; ++i) {
        // Panels 0 and 1 go in the upper row and 2 and 3 in the lower one. This index order is the
        // one the panes, the modes and the project layout use.
        panels_[i] = new TPaintPanel(i < 2 ? upper : pnLowerBehind);
        panels_[i]->setObjectName(names[i]);
        panels_[i]->setMinimumSize(40, 40);
    }
    // A wider window gives all its extra width to the panes, not to the left column.
    outer->setStretchFactor(0, 0);
    outer->setStretchFactor(1, 1);
    // No fixed minimum: the column is never narrower than its pages need, so no field or button
    // of the property panels is cut off in a small window.
    layoutPanes();
    for (QSplitter* sp : {outer, pnBehindMaps, upper, pnLowerBehind})
        connect(sp, &QSplitter::splitterMoved, this, [this] { panesPlaced_ = true; });

    const char* statusNames[4] = {"sbStat0", "sbStat1", "sbStat2", "sbStat3"};
    for (int i = 0; i < 4; ++i) {
        // Panel 0 shows messages and gets stretch 3. Panel 1 shows the file name, and panels 2 and
        // 3 show grid and snap, which eventFilter toggles on a click.
        statusPanels_[i] = new QLabel(this);
        statusPanels_[i]->setObjectName(statusNames[i]);
        statusPanels_[i]->installEventFilter(this);
        statusBar()->addWidget(statusPanels_[i], i == 0 ? 3 : 1);
    }
    statusBar()->setObjectName("sbStat");
}

void TSketa::buildMenus()
{
    // Every menu command is made here, so each one clears the status message before its own slot
    // runs.
    auto item = [this](QMenu* menu, const char* caption, auto slot, QKeySequence key = {}) {
        QAction* a = menu->addAction(caption);
        if (!key.isEmpty())
            a->setShortcut(key);
        // A command's own message replaces the last one's; a command that says nothing leaves
        // no earlier refusal standing.
        connect(a, &QAction::triggered, this, [this] { SetStatus(""); });
        // Qt calls slots in the order they were connected, so the clearing connected above runs
        // first.
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    mFile = menuBar()->addMenu("&File");
    item(mFile, "&New", [this] { mNewClick(); }, QKeySequence("Ctrl+N"));
    item(mFile, "&Open...", [this] { mOpenClick(); }, QKeySequence("Ctrl+O"));
    // Filled and kept up to date by mHist_.
    mReOpen = mFile->addMenu("Reopen");
    item(mFile, "Re&vert", [this] { mRevertClick(); });
    item(mFile, "&Save...", [this] { sbSaveClick(); }, QKeySequence("Ctrl+S"));
    item(mFile, "Save &As...", [this] { mSaveAsClick(); });
    mFile->addSeparator();
    item(mFile, "Import &MAP...", [this] { mImportMAPClick(); });
    mFile->addSeparator();
    item(mFile, "&Export...", [this] { mExportClick(); });
    item(mFile, "Export As...", [this] { mExportAsClick(); });
    mFile->addSeparator();
    // The build command and several others below call hooks that may be unset. Then the item does
    // nothing beyond clearing the status.
    item(mFile, "Build Level...", [this] {
        if (mBuildClick)
            mBuildClick();
    }, QKeySequence("F9"));
    mInternet = mFile->addMenu("&Internet");
    mFile->addSeparator();
    item(mFile, "E&xit", [this] { close(); });

    mEdit = menuBar()->addMenu("&Edit");
    item(mEdit, "Cu&t", [this] { sbCutClick(true); }, QKeySequence("Ctrl+X"));
    item(mEdit, "&Copy", [this] { sbCutClick(false); }, QKeySequence("Ctrl+C"));
    item(mEdit, "&Paste", [this] { sbPasteClick(); }, QKeySequence("Ctrl+V"));
    item(mEdit, "&Delete", [this] { mDeleteClick(); }, QKeySequence("Ctrl+Del"));
    mEdit->addSeparator();
    item(mEdit, "&Find...", [this] {
        bool ok = false;
        const QString text = QInputDialog::getText(this, "Find", "", QLineEdit::Normal, {}, &ok);
        if (ok)
            fDialogFind(text.toStdString());
    }, QKeySequence("Ctrl+F"));
    item(mEdit, "Find Entity At...", [this] {
        if (const auto text = AskLine(this, "Find Entity Closest To", "Ex: 100 200 300", FillLinePrompt))
            mFindEntityAtClick(text->toStdString());
    });
    item(mEdit, "Texture Manager...", [this] {
        if (mTexManClick)
            mTexManClick();
    });
    mEdit->addSeparator();
    item(mEdit, "Preferences...", [this] {
        if (Preferences1Click)
            Preferences1Click();
    });
    item(mEdit, "Game Setup...", [this] {
        if (mGameSetupClick)
            mGameSetupClick();
    });

    mGrid = menuBar()->addMenu("G&rid");
    aGridOn = item(mGrid, "Grid On", [this] { mGridOnClick(); }, QKeySequence("Ctrl+G"));
    aGridOn->setCheckable(true);
    aSnap = item(mGrid, "Snap To Grid", [this] { mSnapClick(); });
    aSnap->setCheckable(true);
    item(mGrid, "Grid Bigger", [this] { mGridbigClick(); });
    item(mGrid, "Grid Smaller", [this] { mGridSmallClick(); });

    mHelp = menuBar()->addMenu("&Help");
    item(mHelp, "&About", [this] { mAboutClick(); });
    const std::string programDir = plat::includeTrailingSlash(plat::programDir().string());
    auto help = [this, programDir](const char* file) {
        // A file that is there but finds no program to open it is not called missing.
        if (const std::optional<std::string> failure = plat::openHelpFile(programDir + file))
            SetStatus(*failure);
    };
    item(mHelp, "Context Sensitive", [help] { help("vantor.hlp"); }, QKeySequence("F1"));
    item(mHelp, "Topics", [help] { help("vantor.hlp"); });
    item(mHelp, "&Tutorial", [help] { help("Tutor.Hlp"); });
    item(mHelp, "Primer", [help] { help("primer.hlp"); });

    // Tree pop-up.
    pmTree = new QMenu(this);
    pmTree->setObjectName("pmTree");
    // The text decides the action: "show" and "show all" start with 's' and show, while "hide"
    // does not and hides. pmTreePopup sets the text.
    pmShow = item(pmTree, "show", [this] { pmShowHideClick(pmShow->text().startsWith('s')); });
    // "hide all" does not start with 's', so this item always hides. It shows only for the root
    // node, where it acts on the whole map.
    pmhideall = item(pmTree, "hide all", [this] { pmShowHideClick(pmhideall->text().startsWith('s')); });
    item(pmTree, "center view on", [this] { pmCenterViewClick(); });
    pmDelete = item(pmTree, "delete", [this] { mDeleteClick(); });
    pmTree->addSeparator();
    QMenu* pmNew = pmTree->addMenu("new");
    pmEmptyGroupItem = item(pmNew, "empty group", [this] { pmEmptyGroupClick(true); });
    pmNew->addSeparator();
    pmGroupItem = item(pmNew, "group", [this] { pmEmptyGroupClick(false); });
    // A new entity needs a current entity template. Without one the entity is freed and nothing
    // changes. It lands in the selected group, or otherwise at the map's top level.
    pmEntityItem = item(pmNew, "entity", [this] {
        auto* e = new TQEntity();
        if (!AssignEntityTemplate(*e)) {
            delete e;
            return;
        }
        TTree2Node* node = tvMap->Selected();
        TQMovable* o = objectOf(node);
        e->SetOrigin({0, 0, 0});
        if (o && o->Kind() == TMovableKind::Group)
            static_cast<TQGroup*>(o)->AddEntity(e);
        else
            map_->AddEntity(e);
        map_->SetModified(true);
        AddObjectNode(e, o && o->Kind() == TMovableKind::Group ? o : nullptr);
    });
    pmBrushItem = item(pmNew, "brush", [this] {
        TQMovable* o = objectOf(tvMap->Selected());
        // Needs a brush template and a selected object that is not a brush: brushes cannot hold
        // brushes, and the root node has no object to hold one.
        if (!CurrentBrushTemplate() || !o || o->Kind() == TMovableKind::Brush)
            return;
        TQBrush* b = NewTemplateBrush();
        attachToParent(b, o);
        b->SetOrigin({0, 0, 0});
        map_->SetModified(true);
        AddObjectNode(b, o);
    });
    pmCut = item(pmTree, "cut", [this] { sbCutClick(true); });
    pmCopy = item(pmTree, "copy", [this] { sbCutClick(false); });
    pmPaste = item(pmTree, "paste", [this] { sbPasteClick(); });
    pmPasteHere = item(pmTree, "paste here...", [this] { mpastehereClick(); });
    pmMoveTo = item(pmTree, "move to...", [this] { pmMoveToClick(); }, QKeySequence("F3"));
    pmRename = item(pmTree, "rename", [this] {
        if (TTree2Node* n = tvMap->Selected(); n && objectOf(n))
            n->EditText();
    }, QKeySequence("F2"));
    pmTree->addSeparator();
    QAction* expand = item(pmTree, "expand", [] {});
    expand->setObjectName("pmExpand");
    // Removes both connections item made, the status clearing included, before connecting the real
    // handler.
    expand->disconnect();
    connect(expand, &QAction::triggered, this, [this, expand] {
        // Expands the selected node and all below it. With nothing selected it does nothing.
        if (TTree2Node* n = tvMap->Selected()) {
            if (expand->text().startsWith('e'))
                n->Expand(true);
        }
    });
    QAction* collapse = item(pmTree, "collapse", [this] {
        if (TTree2Node* n = tvMap->Selected())
            n->Collapse(true);
    });
    collapse->setObjectName("pmCollapse");
    pmTree->addSeparator();
    pmNormalize = item(pmTree, "normalize brush", [this] { pmNormalizeBrushClick(); });
    pmNegBrush = item(pmTree, "negative brush", [this] { pmNegBrushClick(); });
    // F2 and F3 work in the window, not only while the menu is open.
    for (QAction* a : {pmMoveTo, pmRename})
        addAction(a);

    pmMode = new QMenu(this);
    const char* modeNames[3] = {"Scale", "Rotate", "Shear"};
    for (int i = 0; i < 3; ++i) {
        // The menu index is the edit mode: 0 scale, 1 rotate, 2 shear.
        modeItems[i] = item(pmMode, modeNames[i], [this, i] { SetEditMode(std::uint8_t(i)); });
        modeItems[i]->setCheckable(true);
    }
    pmAdd = new QMenu(this);
    const char* pasteNames[3] = {"Scale", "Rotate", "Translate"};
    // Translate carries mode 3, not 2. SetPasteMode turns every mode other than 1 and 3 into 0.
    const std::uint8_t pasteTags[3] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        const std::uint8_t tag = pasteTags[i];
        pasteItems[i] = item(pmAdd, pasteNames[i], [this, tag] { SetPasteMode(tag); });
        pasteItems[i]->setCheckable(true);
    }
    pmViewOpt = new QMenu(this);
    pmViewOpt->setObjectName("pmViewOpt");
    const char* viewNames[7] = {"top", "front", "side", "iso", "walkthru", "flat", "texture"};
    // The item index is the pane mode, 0 to 6, which ShowPanePopup checks and SetPaneMode applies.
    // The separator sits before "iso".
    for (int i = 0; i < 7; ++i) {
        if (i == 3)
            pmViewOpt->addSeparator();
        viewItems[i] = item(pmViewOpt, viewNames[i], [this, i] {
            if (popupPane_)
                SetPaneMode(popupPane_, std::uint8_t(i));
        });
        viewItems[i]->setCheckable(true);
    }
}

void TSketa::buildToolBars()
{
    Toolbar97 = addToolBar("tools");
    Toolbar97->setObjectName("Toolbar97");
    // The same pattern as the menu items: the status is cleared first, then the command runs.
    auto button = [this](const char* hint, auto slot) {
        QAction* a = Toolbar97->addAction(hint);
        a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [this] { SetStatus(""); });
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    button("save", [this] { sbSaveClick(); });
    button("open", [this] { mOpenClick(); });
    button("new", [this] { mNewClick(); });
    Toolbar97->addSeparator();
    button("build", [this] {
        if (mBuildClick)
            mBuildClick();
    });
    button("export", [this] { mExportClick(); });
    Toolbar97->addSeparator();
    button("paste", [this] { sbPasteClick(); });
    button("copy", [this] { sbCutClick(false); });
    button("cut", [this] { sbCutClick(true); });
    Toolbar97->addSeparator();
    sbMode = new QToolButton(Toolbar97);
    sbMode->setObjectName("sbMode");
    sbMode->setMenu(pmMode);
    sbMode->setPopupMode(QToolButton::MenuButtonPopup);
    // A click on the button's face cycles the mode, while its arrow opens pmMode to pick one.
    connect(sbMode, &QToolButton::clicked, this, [this] { CycleEditMode(); });
    Toolbar97->addWidget(sbMode);
    Toolbar97->addSeparator();
    button("load/clear pointfile", [this] { LoadClearPointFile(); });
    button("new group", [this] { pmEmptyGroupClick(true); });
    QAction* gridOptions = button("grid options", [this] {
        if (sbGridClick)
            sbGridClick();
    });
    // Shares the Grid menu, so its checks stay in step with the menu bar.
    gridOptions->setMenu(mGrid);
    Toolbar97->addSeparator();

    tb97Paste = addToolBar("paste offsets");
    tb97Paste->setObjectName("tb97Paste");
    sbPasteMode = new QToolButton(tb97Paste);
    sbPasteMode->setObjectName("sbPasteMode");
    sbPasteMode->setMenu(pmAdd);
    sbPasteMode->setPopupMode(QToolButton::MenuButtonPopup);
    connect(sbPasteMode, &QToolButton::clicked, this, [this] { CyclePasteMode(); });
    tb97Paste->addWidget(sbPasteMode);
    tb97Paste->addSeparator();
    // The boxes are added z, y, x from left to right.
    QLineEdit** boxes[3] = {&tb97sz, &tb97sy, &tb97sx};
    const char* names[3] = {"tb97sz", "tb97sy", "tb97sx"};
    for (int i = 0; i < 3; ++i) {
        auto* e = new QLineEdit(tb97Paste);
        e->setObjectName(names[i]);
        e->setMaximumWidth(60);
        e->installEventFilter(this);
        // Finishing an edit stores all three boxes at once for the current paste mode.
        connect(e, &QLineEdit::editingFinished, this, [this] { StorePasteBoxes(); });
        tb97Paste->addWidget(e);
        *boxes[i] = e;
    }
}

void TSketa::evenPropertyPanels()
{
    // Every panel is as wide as the widest needs, counting what each holds while hidden: the
    // column then keeps one width, and the view panes stay put, whether a brush, a group, an
    // entity or the level is selected. Never narrower than before, so nothing is cut off.
    const std::array<QGroupBox*, 3> boxes{brPropPanel, enPropPanel, lvPropPanel};
    // For example, if the brush panel needs 240 px and the entity panel 260 px, then all three
    // panels get a minimum width of 260.
    int need = 0;
    for (QGroupBox* box : boxes) {
        int inner = 0;
        // Only direct children count, and child windows such as dialogs parented to a panel are
        // left out.
        for (QWidget* c : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!c->isWindow())
                inner = std::max(inner, c->minimumSizeHint().width());
        // Both the box's own margins and its layout's margins add to the width the children need.
        QMargins m = box->contentsMargins();
        if (box->layout())
            m += box->layout()->contentsMargins();
        need = std::max({need, box->minimumWidth(), box->minimumSizeHint().width(), inner + m.left() + m.right()});
    }
    for (QGroupBox* box : boxes)
        box->setMinimumWidth(need);
}

bool TSketa::eventFilter(QObject* watched, QEvent* event)
{
    // evenPropertyPanels sets minimum widths, which can post a further LayoutRequest. It never
    // lowers a minimum, so the width stops growing once every panel reaches the widest need.
    if (event->type() == QEvent::LayoutRequest &&
        (watched == tsProp || watched == brPropPanel || watched == enPropPanel || watched == lvPropPanel))
        evenPropertyPanels();
    if (event->type() == QEvent::MouseButtonRelease) {
        // Clicks on the grid and snap panels toggle them, as their menu items do, and the event is
        // consumed.
        if (watched == statusPanels_[2]) {
            mGridOnClick();
            return true;
        }
        if (watched == statusPanels_[3]) {
            mSnapClick();
            return true;
        }
    }
    // Only the grid keys are taken. Every other key reaches the face list.
    if (watched == lbPlanes && event->type() == QEvent::KeyPress &&
        GridKey(static_cast<QKeyEvent*>(event)->text()))
        return true;
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && (edit == tb97sx || edit == tb97sy || edit == tb97sz)) {
        // The text on entering a box is kept, so Escape can put it back.
        if (event->type() == QEvent::FocusIn) {
            pasteBoxText_ = edit->text().toStdString();
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                edit->setText(QString::fromStdString(pasteBoxText_));
                return true;
            }
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                // Enter stores the boxes and moves the focus on, and the key is consumed so the
                // box does not also handle it.
                StorePasteBoxes();
                edit->nextInFocusChain()->setFocus();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- services

void TSketa::SetStatus(const std::string& text)
{
    // The tooltip shows the whole message when the label is too narrow for it.
    statusPanels_[0]->setText(QString::fromStdString(text));
    statusBar()->setToolTip(QString::fromStdString(text));
}

std::string TSketa::StatusText(int panel) const
{
    // No range check: the panel must be 0 to 3.
    return statusPanels_[static_cast<std::size_t>(panel)]->text().toStdString();
}

void TSketa::RedrawViews()
{
    // Each panel is repainted at once rather than scheduled, so the wait cursor covers the
    // drawing.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (TPaintPanel* p : panels_)
        if (p)
            p->repaint();
    QApplication::restoreOverrideCursor();
}

void TSketa::ResetViews()
{
    // Gives each existing pane its current mode again.
    for (auto& pane : panes_)
        if (pane)
            pane->SetMode(pane->Mode());
}

TFastGraphBuffer& TSketa::WireBuffer() { return *buffer_; }
const TTextureList* TSketa::Textures() const { return textures_.get(); }

TVPicHost::TemplateKind TSketa::TemplateSource(QObject* source) const
{
    if (!source)
        return TemplateKind::None;
    // The preview panel counts as a brush source, since its shape is dragged like the tree node.
    if (source == twBrushLoader || source == pbBrushLoader)
        return TemplateKind::Brush;
    if (source == tvEntity)
        return TemplateKind::Entity;
    if (source == twGroupLoader)
        return TemplateKind::Group;
    return TemplateKind::None;
}

const TQBrush* TSketa::CurrentBrushTemplate() const { return brushLoader_ ? brushLoader_->CurrentBrush() : nullptr; }

bool TSketa::AssignEntityTemplate(TQEntity& entity) const
{
    // False when there is no loader or no current template, and then the entity is left as it was.
    const TEntityTemplate* t = entityLoader_ ? entityLoader_->CurrentTemplate() : nullptr;
    if (!t)
        return false;
    entityLoader_->AssignClass(entity, t->className);
    return true;
}

const TQGroup* TSketa::CurrentGroupTemplate() const { return groupLoader_ ? groupLoader_->CurrentGroup() : nullptr; }

// If the palette file cannot be read, the error goes to the status bar and the texture list is
// still rebuilt, with a null palette.
void TSketa::LoadGamePalette(const std::string& fileName)
{
    std::unique_ptr<TQPalette> palette;
    try {
        palette = std::make_unique<TQPalette>(fileName);
    } catch (const std::exception& e) {
        SetStatus(e.what());
    }
    TexView->Suspend();
    // The texture list translates through the palette: it is made again for the new one, and
    // nothing keeps pointing at the old palette once it goes.
    auto textures = std::make_unique<TTextureList>(palette.get());
    // The viewer, the view buffer and the lookup are moved to the new list and palette before the
    // old ones are freed by the assignments below.
    TexView->SetTextureList(textures.get());
    TexView->SetPalette(palette.get());
    buffer_->SetPalette(palette.get());
    textures_ = std::move(textures);
    // Faces take their Quake II surface values from the game's own textures, whichever way a
    // texture reaches them (import, a drop, the dialogs, a new brush).
    SetCurrentTextureLookup(textures_.get());
    palette_ = std::move(palette);
    // The renderer's buffer is set up again only once it has been initialised.
    if (RastelInitialised())
        RastelInitBuffer(*buffer_);
    TexView->Refresh();
}

void TSketa::SetEntityFolder(const std::string& folder)
{
    entityLoader_->SetRootDir(folder);
    // Reading the templates again can throw, and Guarded shows the error.
    Guarded([&] { entityLoader_->ReloadTemplates(); });
}

void TSketa::TexturesLoaded()
{
    TexView->Suspend();
    TexView->SetTextureList(textures_.get());
    // After a load the viewer makes the first ordinary texture current, since no name is wanted.
    showTextures(*TexView, *textures_, {});
}

const TQBrush* TSketa::TemplateBrush(const std::string& name) { return brushLoader_->TemplateBrush(name); }

std::string TSketa::FirstNormalTexture() { return textures_->FirstNormalTexture(); }

void TSketa::StoreLayout(TProjectLayout& layout)
{
    // With no game (negative) the layout stores game 0.
    layout.game = currentGame < 0 ? 0 : currentGame;
    // The panes are kept in the project file's order: upper-left, upper-right, lower-left,
    // lower-right.
    for (int i = 0; i < 4; ++i)
        layout.display[i] = panes_[i] ? panes_[i]->Mode() : i;
    // window[0] is the height of the lower row, stored only while the lower-left pane has any
    // width, and 0 otherwise. window[1] and window[2] are the widths of the left panes of the
    // upper and lower rows.
    layout.window[0] = lower_->sizes().value(0) > 0 ? views_->sizes().value(1) : 0;
    layout.window[1] = upper_->sizes().value(0);
    layout.window[2] = lower_->sizes().value(0);
}

void TSketa::BuildGameRadios()
{
    // Old radios are deleted first, so rebuilding after a game setup leaves no stale ones.
    for (QRadioButton* rb : gameRadios_)
        delete rb;
    gameRadios_.clear();
    lastGameRadio_ = nullptr;
    // One per configured game, in index order, until a section has no name.
    for (int i = 0;; ++i) {
        // "xxx" is the default for a missing Name. With game0 and game1 set and no game2, two
        // radios are made. A game actually named "xxx" also ends the list.
        const std::string name = ini_->readString("game" + std::to_string(i), "Name", "xxx");
        if (name == "xxx")
            break;
        auto* rb = new QRadioButton(QString::fromStdString(name), lvPropPanel);
        rb->setObjectName(QString("rbgame%1").arg(i));
        // The tag holds the game index that NewGameRadioClick passes to SelectGame.
        rb->setProperty("tag", i);
        connect(rb, &QRadioButton::clicked, this, [this, rb] { NewGameRadioClick(rb); });
        lvPropPanel->layout()->addWidget(rb);
        gameRadios_.push_back(rb);
    }
    lvPropPanel->layout()->setAlignment(Qt::AlignTop);
}

void TSketa::NewGameRadioClick(QRadioButton* radio)
{
    lastGameRadio_ = radio;
    const int game = radio->property("tag").toInt();
    // The game is compared before and after, so clicking the current game's radio does not mark
    // the level changed.
    const int before = currentGame;
    if (SelectGame)
        SelectGame(game);
    // The level is saved with its game.
    if (currentGame != before)
        map_->SetModified(true);
    CheckGameRadio();
}

void TSketa::CheckGameRadio()
{
    // Radios are found by object name, compared case-insensitively.
    const QString name = QString("rbgame%1").arg(currentGame);
    QRadioButton* current = nullptr;
    for (QRadioButton* rb : gameRadios_)
        if (rb->objectName().compare(name, Qt::CaseInsensitive) == 0)
            current = rb;
    if (current) {
        // Checked without its click handler: the game is already current.
        current->setChecked(true);
        lastGameRadio_ = current;
        return;
    }
    // With no matching radio (for example no game selected, currentGame -1) every radio is
    // unchecked. Exclusivity is turned off around each one, because a checked auto-exclusive radio
    // cannot otherwise be unchecked.
    for (QRadioButton* rb : gameRadios_) {
        rb->setAutoExclusive(false);
        rb->setChecked(false);
        rb->setAutoExclusive(true);
    }
}

void TSketa::ApplyLayout(const TProjectLayout& layout)
{
    if (SelectGame && layout.game != currentGame) {
        SelectGame(layout.game);
        CheckGameRadio();
    }
    // Modes outside 0 to 6 leave that pane's mode as it was.
    for (int i = 0; i < 4; ++i)
        if (panes_[i] && layout.display[i] >= 0 && layout.display[i] <= 6)
            panes_[i]->SetMode(static_cast<std::uint8_t>(layout.display[i]));
    // The room the panes share leaves out the splitters' handles: a stored size given back
    // with the handle counted in would shrink by the handle's width on every Open.
    auto room = [](const QSplitter* s) {
        const QList<int> sizes = s->sizes();
        return std::accumulate(sizes.begin(), sizes.end(), 0);
    };
    // A stored size is applied only when it fits the current room. For example, with 600 px of
    // room and window[0] 400, the rows become 200 above and 400 below. A window[0] of 700 is
    // ignored.
    const int total = room(views_);
    if (layout.window[0] > 0 && layout.window[0] < total)
        views_->setSizes({total - layout.window[0], layout.window[0]});
    const int upper = room(upper_);
    if (layout.window[1] > 0 && layout.window[1] < upper)
        upper_->setSizes({layout.window[1], upper - layout.window[1]});
    const int lower = room(lower_);
    if (layout.window[2] > 0 && layout.window[2] < lower)
        lower_->setSizes({layout.window[2], lower - layout.window[2]});
}

TTemplateTreeAdapter::TTemplateTreeAdapter(THintTree* view, TQMoveableLoader& loader) : view_(view), loader_(loader)
{
    // From here on the loader reports its rebuilt and added nodes to this adapter.
    loader_.SetTree(this);
    view_->SetAutoDrag(true);
}

// Runs an action and turns any std::exception into an error message box. The result tells whether
// the action completed.
bool TSketa::Guarded(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
    }
    return false;
}

void TSketa::wireTemplateTree(THintTree* tree, TQMoveableLoader& loader)
{
    // A node's text is its file's name: an edited text would name a file that is not there, and
    // a second click on the selected template would open an editor instead of starting a drag.
    tree->SetReadOnly(true);
    // The loader is held by reference. The loaders live in this window's unique_ptr members, so
    // they outlast the trees' handlers.
    tree->OnChange = [this, &loader](TCustomTree2View*, TTree2Node* node) {
        Guarded([&] { loader.TreeChange(TTemplateTreeAdapter::NodeOf(node)); });
        // A template that could not be read leaves none: the preview shows that too.
        if (&loader == brushLoader_.get())
            pbBrushLoader->update();
    };
    // Only an object dragged from the map tree is saved: its selection is what the drop saves.
    // Beside the nodes (an empty library has none) the drop goes to the library's own folder.
    tree->OnDragOver = [this, &loader](TCustomTree2View* v, QObject* source, int x, int y) {
        TTemplateNode* node = TTemplateTreeAdapter::NodeOf(v->GetNodeAt(x, y));
        bool accept = false;
        // Drags from any other source, template trees included, are refused.
        if (source == tvMap)
            Guarded([&] { accept = loader.TreeDragOver(map_->SelectedObject(), node); });
        return accept;
    };
    tree->OnDragDrop = [this, &loader](TCustomTree2View* v, QObject* source, int x, int y) {
        TTemplateNode* node = TTemplateTreeAdapter::NodeOf(v->GetNodeAt(x, y));
        TQMovable* selected = map_->SelectedObject();
        // The checks are made again at the drop, since the selection or the target may have
        // changed since the last drag-over.
        if (source != tvMap || !selected || !loader.TreeDragOver(selected, node))
            return;
        Guarded([&] { loader.TreeDragDrop(*selected, node, prompts_); });
    };
}

TTree2Node* TTemplateTreeAdapter::add(TTree2Node* parent, TTemplateNode& node)
{
    // Each tree node carries its template node as data. The images come from the template node and
    // the loader's file image.
    TTree2Node* n = view_->Items()->AddChildObject(parent, node.text, &node);
    n->SetImageIndex(node.ImageIndex(loader_.FileImage()));
    n->SetSelectedIndex(node.SelectedIndex(loader_.FileImage()));
    // Children are added depth-first under the node just made, so the tree mirrors the loader's
    // hierarchy.
    for (auto& child : node.children)
        add(n, *child);
    return n;
}

void TTemplateTreeAdapter::TemplatesRebuilt(TQMoveableLoader& loader)
{
    // Rebuilding selects nothing and so reads no template: the new tree starts without one.
    auto onChange = std::move(view_->OnChange);
    view_->OnChange = nullptr;
    view_->Items()->BeginUpdate();
    view_->Items()->Clear();
    for (auto& node : loader.Nodes())
        add(nullptr, *node);
    view_->Items()->EndUpdate();
    view_->setCurrentItem(nullptr);
    view_->OnChange = std::move(onChange);
}

void TTemplateTreeAdapter::TemplateNodeAdded(TQMoveableLoader&, TTemplateNode& node)
{
    TTree2Node* parent = nullptr;
    if (node.parent) {
        // A linear search over every node for the one holding the parent template. If none is
        // found the node is added at the top level.
        for (TTree2Node* n = view_->Items()->GetFirstNode(); n; n = n->GetNext())
            if (NodeOf(n) == node.parent) {
                parent = n;
                break;
            }
    }
    add(parent, node);
}

std::string TSketa::CurrentTexture() const { return TexView->CurrentPic(); }

TTree2Node* TSketa::nodeOf(const TQMovable* object) const
{
    // A tree reference of another type casts to null.
    return object ? dynamic_cast<TTree2Node*>(object->TreeNode()) : nullptr;
}

void TSketa::AddObjectNode(TQMovable* object, TQMovable* container)
{
    // With no container the node goes under the first node, the level's root. Selecting it runs
    // TreeChange through OnChange, provided change events are on.
    TTreeNodeRef* parentNode = container ? container->TreeNode() : tvMap->FirstNode();
    TTreeNodeRef* node = object->AddToTree(static_cast<TMapTree&>(*tvMap), parentNode, true);
    if (node)
        tvMap->SelectNode(node);
}

void TSketa::FillProperties()
{
    // The property pages' fill is a hook, and nothing happens while it is unset.
    if (OnFillProperties)
        OnFillProperties();
}

// ---------------------------------------------------------------- start and end

void TSketa::layoutPanes()
{
    // For a 1000 px wide window with a 600 px high pane area: left is clamp(250, 200, 320) = 250,
    // and the rows are 200 above and 400 below, since 600 / 3 * 2 = 400. Each row is split into
    // 375 and 375.
    const int w = std::max(width(), 400);
    const int left = std::clamp(w / 4, 200, 320);
    outer_->setSizes({left, w - left});
    const int h = std::max(views_->height(), 300);
    // The lower row of panes gets two thirds of the height.
    views_->setSizes({h - h / 3 * 2, h / 3 * 2});
    const int half = (w - left) / 2;
    upper_->setSizes({half, half});
    lower_->setSizes({half, half});
}

void TSketa::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // Only until the user moves a splitter. After that, resizing keeps the user's proportions to
    // Qt.
    if (!panesPlaced_)
        layoutPanes();
}

void TSketa::SketaActivate()
{
    try {
        // Sets RunReadMe the first time the window becomes active. A write error only goes to the
        // status bar.
        if (!ini_->readBool("setup", "RunReadMe", false))
            ini_->writeBool("setup", "RunReadMe", true);
    } catch (const std::exception& e) {
        SetStatus(e.what());
    }
}

void TSketa::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // destroyed_ stops this from writing to the profile once SketaDestroy has run.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !destroyed_)
        SketaActivate();
}

void TSketa::SaveGroupLibrary()
{
    TQMovable* o = map_->SelectedObject();
    // Only a selected group can be saved as a group library file.
    if (!o || o->Kind() != TMovableKind::Group)
        return;
    std::string folder = groupLoader_->RootDir();
    // A library folder that does not exist sends the dialog to the program folder.
    if (!std::filesystem::is_directory(folder))
        folder = plat::programDir().string();
    auto name = prompts_.chooseSaveFile("Save Group File As...", "Vantor Group Files (*qGP)|*.qGP", folder, o->Name());
    if (!name)
        return;
    std::string file = *name;
    // A name typed without an extension gets ".QGP".
    if (plat::extractFileExt(file).empty())
        file += ".QGP";
    try {
        static_cast<TQGroup*>(o)->SaveToFile(file);
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
    }
}

void TSketa::LoadGroupLibrary()
{
    auto name = prompts_.chooseOpenFile("Load Group...", "Vantor Group Files (*qGP)|*.qGP", groupLoader_->RootDir());
    if (!name)
        return;
    // The unique_ptr frees the group if loading throws. Only a loaded group is released to the
    // map, which then holds it.
    auto group = std::make_unique<TQGroup>();
    try {
        group->LoadFromFile(*name, this);
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
        return;
    }
    TQGroup* g = group.release();
    map_->AddGroup(g);
    map_->SetModified(true);
    AddObjectNode(g, nullptr);
    RedrawViews();
}

void TSketa::SketaShow(const std::string& commandLineFile)
{
    // Runs once, even if called again.
    if (shown_)
        return;
    shown_ = true;
    pgLevel->setCurrentWidget(tsProp);
    // winstate 0 restores the saved position and size, 1 minimizes, and any other value maximizes.
    if (settings_.winstate == 0)
        setGeometry(settings_.left, settings_.top, settings_.width, settings_.height);
    else if (settings_.winstate == 1)
        setWindowState(Qt::WindowMinimized);
    else
        setWindowState(Qt::WindowMaximized);
    // The panes are laid out again for the size just set.
    layoutPanes();
    // On a low screen the brush templates get no more room than the face list.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && screen->size().height() < 601)
        twBrushLoader->setMaximumHeight(lbPlanes->height());
    // A name typed in a shell counts from the folder the program was started in.
    std::error_code ec;
    const std::string startDir = plat::includeTrailingSlash(std::filesystem::current_path(ec).string());
    // A map source file named on the command line is imported.
    const std::string asGiven = plat::toSlashes(commandLineFile);
    // The extension test ignores case, so "LEVEL.MAP" is imported too. A new untitled level is
    // made first, so a failed import still leaves a level open.
    if (plat::sameText(plat::extractFileExt(asGiven), ".map")) {
        const std::string source = WithoutDotSteps(plat::isAbsolutePath(asGiven) ? asGiven : startDir + asGiven);
        mNewClick();
        if (std::filesystem::is_regular_file(source, ec))
            ImportMapFile(source);
        else
            prompts_.message("Vantor", source + " not found", plat::PromptIcon::Error);
        return;
    }
    // OpenFile names a file that is not there; the untitled level follows.
    const std::string file = CommandLineProject(commandLineFile, startDir);
    // An empty name, or an OpenFile that fails (after its own message), falls through to a new
    // level.
    if (!file.empty() && OpenFile(file))
        return;
    mNewClick();
}

bool TSketa::SketaCloseQuery() { return askSaveChanges(); }

void TSketa::closeEvent(QCloseEvent* event)
{
    // The window closes only if the unsaved-changes question lets it.
    if (SketaCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TSketa::SketaDestroy()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    // Copies every setting the window changed back into settings_ before one write.
    settings_.Grid = gridOn_;
    settings_.Snap = snapOn_;
    settings_.GridSize = gridSize_;
    settings_.LastGame = currentGame < 0 ? 0 : currentGame;
    settings_.DrawGrid = DrawSettings().DrawGrid;
    settings_.mode = editMode_;
    settings_.pasteMode = pasteMode_;
    settings_.InitialDir = projectFolder_;
    settings_.colors = DrawSettings().colors;
    settings_.pasteScale = clipboard_.PasteScale();
    settings_.pasteRotate = clipboard_.PasteRotation();
    settings_.pasteOffset = clipboard_.PasteOffset();
    settings_.pasteAdditive = clipboard_.additive;
    settings_.pasteTarget = clipboard_.renameTargets;
    // Maximized wins over minimized, and any other state is stored as 0, a normal window.
    settings_.winstate = (windowState() & Qt::WindowMaximized) ? 2 : (windowState() & Qt::WindowMinimized) ? 1 : 0;
    const QRect g = geometry();
    settings_.left = g.left();
    settings_.top = g.top();
    settings_.width = g.width();
    settings_.height = g.height();
    const std::string tex = TexView->CurrentPic();
    try {
        // Only an ordinary texture is saved as the last one. Otherwise an empty name is saved.
        WriteSketaSettings(*ini_, settings_, TTextureList::IsNormalTexture(tex) ? tex : std::string());
        // Tool bar places: one section per bar.
        for (QToolBar* bar : {Toolbar97, tb97Paste}) {
            const std::string section = bar->objectName().toStdString();
            ini_->writeInteger(section, "Area", static_cast<int>(toolBarArea(bar)));
            ini_->writeBool(section, "Floating", bar->isFloating());
        }
        mHist_->Store();
    } catch (const std::exception& e) {
        // The settings cannot be kept; the level itself was already saved or given up.
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
    }
    // The panes go before the map leaves the tree. The map itself stays alive in map_.
    for (auto& pane : panes_)
        pane.reset();
    if (map_)
        map_->SetTree(nullptr);
}

// ---------------------------------------------------------------- file commands

bool TSketa::askSaveChanges()
{
    // A file dialog opened next would end the rename (and mark the level) after this answer.
    if (tvMap)
        tvMap->EndEdit();
    // With no map, or no changes, there is nothing to ask.
    if (!map_ || !map_->Modified())
        return true;
    switch (prompts_.ask("Vantor", "Save changes to " + map_->FileName() + "?", plat::PromptButtons::YesNoCancel,
                         plat::PromptIcon::Question)) {
    case plat::PromptAnswer::Yes:
        // A save that was cancelled or failed keeps the level: going on would lose it.
        return sbSaveClick();
    case plat::PromptAnswer::No:
        return true;
    // Cancel, or any other answer, stops the command that asked.
    default:
        return false;
    }
}

void TSketa::readStartRoomTextures(std::string& ceiling, std::string& floor, std::string& wall)
{
    std::string* names[3] = {&ceiling, &floor, &wall};
    const char* keys[3] = {"ceiling", "floor", "wall"};
    for (int i = 0; i < 3; ++i) {
        *names[i] = ini_->readString("startroomtexture", keys[i], "*");
        if (textures_->TextureCount() > 0 && !textures_->Contains(*names[i])) {
            *names[i] = textures_->FirstNormalTexture();
            try {
                ini_->writeString("startroomtexture", keys[i], *names[i]);
            } catch (const std::exception& e) {
                SetStatus(e.what());
            }
        }
    }
}

void TSketa::RefillTree()
{
    map_->FillTree(*tvMap);
}

void TSketa::mNewClick()
{
    if (!askSaveChanges())
        return;
    std::string ceiling, floor, wall;
    // Read before NewMap, which builds the start room from these three textures.
    readStartRoomTextures(ceiling, floor, wall);
    // The old target belongs to the level that is going away.
    SetMoveTarget(nullptr);
    map_->NewMap(ceiling, floor, wall);
    // A cleared saved name makes the first save of the new level ask about replacing.
    savedName_.clear();
    RefillTree();
    // The root is expanded with all its descendants here, while afterLoad and mRevertClick expand
    // only the root.
    if (TTree2Node* root = tvMap->Items()->GetFirstNode())
        root->Expand(true);
    ResetViews();
    RedrawViews();
}

void TSketa::mOpenClick()
{
    if (!askSaveChanges())
        return;
    auto name = prompts_.chooseOpenFile("Open Vantor file...", kProjectFilter, projectFolder_);
    if (name)
        OpenFile(*name);
}

bool TSketa::OpenFile(const std::string& fileName)
{
    try {
        SetMoveTarget(nullptr);
        // LoadFromFile returning false is reported as the file not being found. Throws are
        // reported with their own message. Either way the history is left untouched.
        if (!map_->LoadFromFile(fileName)) {
            prompts_.message("Vantor", fileName + " not found", plat::PromptIcon::Error);
            return false;
        }
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
        return false;
    }
    afterLoad(fileName);
    mHist_->Add(fileName);
    RedrawViews();
    return true;
}

void TSketa::afterLoad(const std::string& fileName)
{
    // The project folder becomes the file's folder, so the next Open or Save As dialog starts
    // there.
    statusPanels_[1]->setText(QString::fromStdString(fileName));
    projectFolder_ = plat::extractFilePath(fileName);
    ResetViews();
    map_->SetFileName(fileName);
    savedName_ = fileName;
    RefillTree();
    if (TTree2Node* root = tvMap->Items()->GetFirstNode())
        root->SetExpanded(true);
}

void TSketa::mRevertClick()
{
    const std::string file = map_->FileName();
    // A level never saved under its name (for example untitled.vantor) has nothing to revert to.
    if (!std::filesystem::exists(file))
        return;
    if (prompts_.ask("Vantor", "Revert to previous saved version?", plat::PromptButtons::OkCancel,
                     plat::PromptIcon::Question) != plat::PromptAnswer::Ok)
        return;
    // A file that cannot be read leaves the level, its tree and the move-to target as they were.
    try {
        // A false result returns without any message and without changing the tree.
        if (!map_->LoadFromFile(file))
            return;
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
        return;
    }
    SetMoveTarget(nullptr);
    ResetViews();
    RefillTree();
    if (TTree2Node* root = tvMap->Items()->GetFirstNode())
        root->SetExpanded(true);
    RedrawViews();
}

bool TSketa::mayReplace(std::string& file)
{
    // The check may change file, which callers take as the name to save under.
    if (vantor::MayReplaceLevelFile(file, "Vantor", prompts_))
        return true;
    SetStatus("save cancelled: " + file + " is as it was");
    return false;
}

bool TSketa::sbSaveClick()
{
    // The compare ignores case. An untitled level always goes to Save As.
    if (plat::lowerCase(plat::extractFileName(map_->FileName())) == "untitled.vantor")
        return mSaveAsClick();
    // An imported level is named beside its map source, where another level may already be.
    if (map_->FileName() != savedName_) {
        std::string target = map_->FileName();
        if (!mayReplace(target))
            return false;
        if (target != map_->FileName())
            map_->SetFileName(target);
    }
    try {
        map_->SaveToFile(map_->FileName());
    } catch (const std::exception& e) {
        // The status bar must not go on saying an earlier save's " saved.".
        SetStatus(e.what());
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
        return false;
    }
    savedName_ = map_->FileName();
    projectFolder_ = plat::extractFilePath(map_->FileName());
    SetStatus(map_->FileName() + " saved.");
    mHist_->Add(map_->FileName());
    return true;
}

bool TSketa::mSaveAsClick()
{
    auto name = prompts_.chooseSaveFile("Save As...", kProjectFilter, projectFolder_,
                                        plat::extractFileName(map_->FileName()));
    if (!name)
        return false;
    std::string file = *name;
    // The dialog asked about the name as typed, not the one with the extension added, nor
    // about a file whose name differs only in case.
    std::error_code ec;
    // A name typed without an extension gets ".Vantor" and is checked again, because the dialog
    // only confirmed the typed name. A name with an extension is checked only when no file of that
    // exact name exists, which covers a file whose name differs in case.
    if (plat::extractFileExt(file).empty()) {
        file += kProjectExtension;
        if (!mayReplace(file))
            return false;
    } else if (!std::filesystem::exists(file, ec) && !mayReplace(file)) {
        return false;
    }
    const std::string oldName = map_->FileName();
    // The map takes the new name before saving. If the save throws, the old name is put back, so
    // later saves do not go to a name that was never written.
    map_->SetFileName(file);
    try {
        map_->SaveToFile(file);
    } catch (const std::exception& e) {
        map_->SetFileName(oldName);
        SetStatus(e.what());
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
        return false;
    }
    savedName_ = file;
    projectFolder_ = plat::extractFilePath(file);
    SetStatus(file + " saved.");
    mHist_->Add(file);
    return true;
}

void TSketa::mImportMAPClick()
{
    if (!askSaveChanges())
        return;
    auto name = prompts_.chooseOpenFile("Import Level...", kMapFilter, projectFolder_);
    if (!name)
        return;
    ImportMapFile(*name);
}

bool TSketa::ImportMapFile(const std::string& name)
{
    try {
        SetMoveTarget(nullptr);
        // The import can ask questions through prompts_.
        map_->ImportMap(name, &prompts_);
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
        // On failure the tree is filled again from whatever the map now holds.
        RefillTree();
        return false;
    }
    ResetViews();
    // The level is named after the map source with ".Vantor". Clearing savedName_ makes the first
    // save ask, as the comment in sbSaveClick explains.
    map_->SetFileName(plat::changeFileExt(name, kProjectExtension));
    // Save As starts beside the map source, where the level is named.
    projectFolder_ = plat::extractFilePath(name);
    savedName_.clear();
    RefillTree();
    RedrawViews();
    return true;
}

bool TSketa::exportTo(const std::string& fileName, bool fullStop)
{
    SetStatus("");
    std::string kept;
    try {
        // The record is made before the export and notes the file only after a successful one.
        const TMapSourceRecord record;
        // kept receives the name under which an existing file was kept. It stays empty when
        // nothing was kept.
        if (!PrepareMapSourceExport(fileName, "Vantor", prompts_, record, kept)) {
            SetStatus("export cancelled: " + fileName + " is as it was");
            return false;
        }
        // The export reads the game's settings from the "gameN" section. A negative game uses
        // game0.
        const std::string section = "game" + std::to_string(currentGame < 0 ? 0 : currentGame);
        const bool wal = ini_->readBool(section, "WalFormat", false);
        map_->PrepareWad(*textures_, wal, this);
        const bool visibleOnly = ini_->readBool(section, "visonlyexport", false);
        TMapSourceGame game;
        game.name = ini_->readString(section, "Name", "");
        game.walTextures = wal;
        game.textures = textures_.get();
        // A false result from ExportMap ends the export without a status message.
        if (!map_->ExportMap(fileName, visibleOnly, game))
            return false;
        record.Note(fileName);
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
        return false;
    }
    // The name as it is on disk: on this system a lower-cased path may name no file at all.
    SetStatus(fileName + (fullStop ? " exported." : " exported") +
              (kept.empty() ? "" : " The original is kept as " + kept + "."));
    FillProperties();
    return true;
}

std::string TSketa::ExportFileName() const
{
    const std::string name = plat::toSlashes(map_->MapFileName());
    // "*" stands for no export name yet. Empty, "*" and absolute names are returned as they are,
    // and relative ones are placed under the writable program folder.
    if (name.empty() || name == "*" || plat::isAbsolutePath(name))
        return name;
    return (plat::writableProgramDir() / name).string();
}

void TSketa::mExportClick()
{
    // With no export name set yet, Export becomes Export As.
    if (map_->MapFileName() == "*") {
        mExportAsClick();
        return;
    }
    exportTo(ExportFileName(), true);
}

void TSketa::mExportAsClick()
{
    auto name = prompts_.chooseSaveFile("Save As...", kMapFilter, projectFolder_,
                                        plat::extractFileName(map_->MapFileName()));
    if (!name)
        return;
    std::string file = *name;
    // A name without an extension gets ".map", in lower case, unlike the group library's ".QGP".
    if (plat::extractFileExt(file).empty())
        file += ".map";
    exportTo(file, false);
}

void TSketa::mAboutClick()
{
    TqSplash about(this);
    about.ShowAbout();
}

// ---------------------------------------------------------------- grid and modes

void TSketa::updateGridPanels()
{
    statusPanels_[2]->setText(gridOn_ ? QString("grid: %1").arg(gridSize_) : QString("grid: off"));
    statusPanels_[3]->setText(snapOn_ ? "snap: on" : "snap: off");
    // The sizing handle snaps only when both snap and the grid are on.
    map_ ? map_->SizingHandle().SetSnap(snapOn_ && gridOn_, gridSize_) : void();
}

void TSketa::mGridOnClick()
{
    gridOn_ = !gridOn_;
    aGridOn->setChecked(gridOn_);
    updateGridPanels();
    RedrawViews();
}

void TSketa::mSnapClick()
{
    snapOn_ = !snapOn_;
    aSnap->setChecked(snapOn_);
    updateGridPanels();
}

void TSketa::SetGridSize(std::int64_t size)
{
    // The size is clamped by ClampGridSize before it is narrowed to 16 bits.
    gridSize_ = static_cast<std::uint16_t>(ClampGridSize(size));
    DrawSettings().GridSize = gridSize_;
    updateGridPanels();
}

void TSketa::mGridbigClick()
{
    const std::int32_t next = GridBigger(gridSize_);
    // At the largest or smallest size the next size is the same one, and then nothing is redrawn.
    if (next != gridSize_) {
        SetGridSize(next);
        RedrawViews();
    }
}

void TSketa::mGridSmallClick()
{
    const std::int32_t next = GridSmaller(gridSize_);
    if (next != gridSize_) {
        SetGridSize(next);
        RedrawViews();
    }
}

bool TSketa::GridKey(const QString& text)
{
    // While a property field is being edited the keys belong to the field.
    if (textEditing_)
        return false;
    // "=" shares the plus key unshifted, so both make the grid bigger.
    if (text == "+" || text == "=") {
        mGridbigClick();
        return true;
    }
    if (text == "-") {
        mGridSmallClick();
        return true;
    }
    return false;
}

void TSketa::keyPressEvent(QKeyEvent* event)
{
    if (GridKey(event->text()))
        return;
    QMainWindow::keyPressEvent(event);
}

void TSketa::SetEditMode(std::uint8_t mode)
{
    // Any mode above 2 becomes scale (0).
    if (mode > 2)
        mode = 0;
    editMode_ = mode;
    static const char* const hints[3] = {"scale mode", "rotate mode", "shear mode"};
    static const char* const images[3] = {"BSCALE", "BROT", "BSHEAR"};
    for (int i = 0; i < 3; ++i)
        modeItems[i]->setChecked(i == mode);
    sbMode->setIcon(modeImage(images[mode]));
    sbMode->setProperty("image", images[mode]);
    sbMode->setText(hints[mode]);
    sbMode->setToolTip(hints[mode]);
    // The sizing handle takes the mode only while it holds an object. TreeChange sets it again
    // when a new object is selected.
    if (map_ && map_->SizingHandle().Object())
        map_->SizingHandle().SetMode(mode);
    RedrawViews();
}

void TSketa::CycleEditMode() { SetEditMode(static_cast<std::uint8_t>((editMode_ + 1) % 3)); }

void TSketa::SetPasteMode(std::uint8_t mode)
{
    // Only 1 (rotate) and 3 (translate) are kept. Every other value becomes 0 (scale).
    if (mode != 1 && mode != 3)
        mode = 0;
    pasteMode_ = mode;
    // Mode 3 uses entry 2 of the three-entry tables, while modes 0 and 1 index directly.
    const int index = mode == 3 ? 2 : mode;
    static const char* const hints[3] = {"additive paste scale", "additive paste rotate", "additive paste translate"};
    static const char* const images[3] = {"BSCALE", "BROT", "BXLATE"};
    for (int i = 0; i < 3; ++i)
        pasteItems[i]->setChecked(i == index);
    sbPasteMode->setIcon(modeImage(images[index]));
    sbPasteMode->setProperty("image", images[index]);
    sbPasteMode->setText(hints[index]);
    sbPasteMode->setToolTip(hints[index]);
    // The boxes show the vector kept for the current mode. Mode 3 falls to the offset.
    const TVec3 v = mode == 0 ? clipboard_.PasteScale() : mode == 1 ? clipboard_.PasteRotation() : clipboard_.PasteOffset();
    tb97sx->setText(QString::fromStdString(FloatToStr(v.x)));
    tb97sy->setText(QString::fromStdString(FloatToStr(v.y)));
    tb97sz->setText(QString::fromStdString(FloatToStr(v.z)));
}

// The cycle runs 0, 1, 3, then back to 0.
void TSketa::CyclePasteMode() { SetPasteMode(pasteMode_ == 0 ? 1 : pasteMode_ == 1 ? 3 : 0); }

void TSketa::StorePasteBoxes()
{
    const std::string x = tb97sx->text().toStdString();
    const std::string y = tb97sy->text().toStdString();
    const std::string z = tb97sz->text().toStdString();
    // Each mode reads its numbers as its own kind of field (scale, whole angle, whole offset).
    // FieldVector throws EFieldError for any value it refuses.
    const TFieldKind kind = pasteMode_ == 0   ? TFieldKind::Scale
                            : pasteMode_ == 1 ? TFieldKind::WholeAngle
                                              : TFieldKind::WholeOffset;
    const char* caption = pasteMode_ == 0 ? "paste scale" : pasteMode_ == 1 ? "paste rotate" : "paste translate";
    try {
        const TVec3 v = FieldVector(x, y, z, kind, caption);
        if (pasteMode_ == 0)
            clipboard_.SetPasteScale(v);
        else if (pasteMode_ == 1)
            clipboard_.SetPasteRotation(v);
        else
            clipboard_.SetPasteOffset(v);
    } catch (const EFieldError& e) {
        SetStatus(e.what());
        // After a refusal the boxes show the kept values again, so a refused value never stays on
        // view.
        SetPasteMode(pasteMode_); // the boxes show the values kept
    }
}

void TSketa::mFindEntityAtClick(const std::string& answer)
{
    if (answer.empty())
        return;
    // Blank-separated; missing or unreadable parts are 0.
    double v[3] = {0, 0, 0};
    // Extra blanks give empty parts, which are skipped. Parts after the third are ignored. For
    // example "100  200" gives (100, 200, 0), and "x 5 6 7" gives (0, 5, 6).
    const auto parts = plat::split(plat::trim(answer), ' ');
    int k = 0;
    for (const std::string& p : parts) {
        if (p.empty())
            continue;
        if (k == 3)
            break;
        v[k++] = parseDouble(p, 0);
    }
    map_->PickNearest({v[0], v[1], v[2]});
    RedrawViews();
}

void TSketa::LoadClearPointFile()
{
    // The same button loads a point file when none is loaded, and clears it when one is.
    if (map_->HasPointFile()) {
        map_->ClearPointFile();
    } else {
        try {
            map_->LoadPointFile();
        } catch (const std::exception& e) {
            prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
        }
    }
    RedrawViews();
}

// ---------------------------------------------------------------- view-pane pop-up

void TSketa::ShowPanePopup(TVPic* pane, const QPoint& globalPos)
{
    popupPane_ = pane;
    // Panes in modes 4 to 6 are told to keep their camera before the menu opens.
    if (pane->Mode() >= 4 && pane->Mode() <= 6)
        pane->SetKeepCamera(true);
    // The checked item is the pane's current mode, since item indexes match pane modes.
    for (int i = 0; i < 7; ++i)
        viewItems[i]->setChecked(i == pane->Mode());
    pmViewOpt->popup(globalPos);
}

void TSketa::SetPaneMode(TVPic* pane, std::uint8_t mode)
{
    pane->SetMode(mode);
    RedrawViews();
}

// ---------------------------------------------------------------- map tree

void TSketa::TreeChange(TTree2Node* node)
{
    TQMovable* object = objectOf(node);
    // The root node has no object and cannot be renamed. The face list is emptied before each
    // selection and filled again only for a brush.
    pmRename->setEnabled(object != nullptr);
    lbPlanes->clear();
    if (!object) {
        // The root node shows the level panel with its game radios and clears the map's selection.
        lvPropPanel->show();
        brPropPanel->hide();
        enPropPanel->hide();
        map_->ClearSelection();
    } else {
        switch (object->Kind()) {
        case TMovableKind::Entity:
            map_->SetSelectedEntity(static_cast<TQEntity*>(object));
            break;
        case TMovableKind::Group:
            map_->SetSelectedGroup(static_cast<TQGroup*>(object));
            break;
        case TMovableKind::Brush:
            map_->SetSelectedBrush(static_cast<TQBrush*>(object));
            for (const TFaceListLine& line : static_cast<TQBrush*>(object)->FillFaceList())
                lbPlanes->addItem(QString::fromStdString(line.text));
            break;
        default:
            break;
        }
        // A new selection drops any selected face, whatever the object's kind.
        map_->SetSelectedPlane(nullptr);
        map_->SetSelectedObject(object);
        lvPropPanel->hide();
        enPropPanel->setVisible(object->Kind() == TMovableKind::Entity);
        // Groups and brushes share the brush panel, and only entities use the entity panel.
        brPropPanel->setVisible(object->Kind() != TMovableKind::Entity);
    }
    // Only a selected object gets the sizing handle, in the current edit mode, and a filled
    // property panel.
    if (map_->SelectedObject()) {
        map_->SizingHandle().SetObject(map_->SelectedObject());
        map_->SizingHandle().SetMode(editMode_);
        FillProperties();
    }
    RedrawViews();
}

void TSketa::removeFromParent(TQMovable* object)
{
    TQMovable* parent = object->Parent();
    // Each kind is taken from the container that holds it. A brush is removed only from an entity
    // or group parent. The object's parent link is cleared in every case.
    switch (object->Kind()) {
    case TMovableKind::Brush:
        if (parent && parent->Kind() == TMovableKind::Entity)
            static_cast<TQEntity*>(parent)->RemoveBrush(static_cast<TQBrush*>(object));
        else if (parent && parent->Kind() == TMovableKind::Group)
            static_cast<TQGroup*>(parent)->RemoveBrush(static_cast<TQBrush*>(object));
        break;
    case TMovableKind::Entity:
        if (parent && parent->Kind() == TMovableKind::Group)
            static_cast<TQGroup*>(parent)->RemoveEntity(static_cast<TQEntity*>(object));
        else
            map_->RemoveEntity(static_cast<TQEntity*>(object));
        break;
    case TMovableKind::Group:
        if (parent && parent->Kind() == TMovableKind::Group)
            static_cast<TQGroup*>(parent)->RemoveGroup(static_cast<TQGroup*>(object));
        else
            map_->RemoveGroup(static_cast<TQGroup*>(object));
        break;
    default:
        break;
    }
    object->SetParent(nullptr);
}

void TSketa::attachToParent(TQMovable* object, TQMovable* parent)
{
    // A brush is attached only to a group or an entity. Entities and groups with no group parent
    // go to the map's top level.
    switch (object->Kind()) {
    case TMovableKind::Brush:
        if (parent && parent->Kind() == TMovableKind::Group)
            static_cast<TQGroup*>(parent)->AddBrush(static_cast<TQBrush*>(object));
        else if (parent && parent->Kind() == TMovableKind::Entity)
            static_cast<TQEntity*>(parent)->AddBrush(static_cast<TQBrush*>(object));
        break;
    case TMovableKind::Entity:
        if (parent && parent->Kind() == TMovableKind::Group)
            static_cast<TQGroup*>(parent)->AddEntity(static_cast<TQEntity*>(object));
        else
            map_->AddEntity(static_cast<TQEntity*>(object));
        break;
    case TMovableKind::Group:
        if (parent && parent->Kind() == TMovableKind::Group)
            static_cast<TQGroup*>(parent)->AddGroup(static_cast<TQGroup*>(object));
        else
            map_->AddGroup(static_cast<TQGroup*>(object));
        break;
    default:
        break;
    }
}

TQGroup* TSketa::enclosingGroup(TQMovable* object) const
{
    // The walk starts at the object itself, so a group is its own enclosing group.
    for (TQMovable* o = object; o; o = o->Parent())
        if (o->Kind() == TMovableKind::Group)
            return static_cast<TQGroup*>(o);
    return nullptr;
}

void TSketa::deleteSelected()
{
    TTree2Node* node = tvMap->Selected();
    TQMovable* object = objectOf(node);
    if (!object)
        return;
    // The worldspawn entity cannot be deleted.
    if (object->IsWorldspawn()) {
        SetStatus("cannot delete worldspawn entity");
        return;
    }
    if (moveTarget_ && (moveTarget_ == object || object->IsAncestorOf(moveTarget_)))
        SetMoveTarget(nullptr);
    // The next selection is the next sibling, then for a brush the previous sibling, and last the
    // parent.
    TTree2Node* next = node->GetNextSibling();
    if (!next && object->Kind() == TMovableKind::Brush)
        next = node->GetPrevSibling();
    if (!next)
        next = node->GetParent();
    // The selection leaves the object before it goes.
    map_->ClearSelection();
    // The object leaves its parent before the new selection is set, so TreeChange for the new node
    // does not see it in the map.
    removeFromParent(object);
    tvMap->SetSelection(next);
    map_->SetModified(true);
    // The object's link to its node is cleared before the node is deleted, and the node goes
    // before the object is freed.
    object->SetTreeNode(nullptr);
    node->Delete();
    delete object;
    RedrawViews();
}

void TSketa::mDeleteClick()
{
    // Delete waits while a text field is being edited, so the key keeps to the field.
    if (textEditing_)
        return;
    deleteSelected();
}

void TSketa::sbCutClick(bool cut)
{
    TQMovable* object = objectOf(tvMap->Selected());
    if (!object)
        return;
    if (object->IsWorldspawn()) {
        SetStatus("cannot cut/copy worldspawn entity");
        return;
    }
    // The clipboard takes its copy before a cut deletes the object.
    clipboard_.Copy(*object);
    if (cut) {
        deleteSelected();
        map_->SetModified(true);
    }
}

void TSketa::sbPasteClick()
{
    // A refused paste shows the clipboard's reason, if it gave one.
    if (clipboard_.Paste(*map_))
        map_->SetModified(true);
    else if (!clipboard_.Refusal().empty())
        SetStatus(clipboard_.Refusal());
    RedrawViews();
}

void TSketa::mpastehereClick()
{
    TQMovable* target = objectOf(tvMap->Selected());
    if (clipboard_.PasteInto(*map_, target))
        map_->SetModified(true);
    else if (!clipboard_.Refusal().empty())
        SetStatus(clipboard_.Refusal());
    RedrawViews();
}

void TSketa::pmShowHideClick(bool show)
{
    TQMovable* object = objectOf(tvMap->Selected());
    // With the root selected the whole map is shown or hidden.
    if (object)
        object->SetVisible(show);
    else
        map_->SetAllVisible(show);
    // The level file keeps what is hidden.
    map_->SetModified(true);
    tvMap->viewport()->update();
    RedrawViews();
}

void TSketa::pmEmptyGroupClick(bool empty)
{
    TQMovable* selected = map_->SelectedObject();
    if (selected && selected->Kind() == TMovableKind::Entity) {
        prompts_.message("Vantor", "cannot add a group to an entity", plat::PromptIcon::Error);
        return;
    }
    if (selected && selected->Kind() == TMovableKind::Brush) {
        prompts_.message("Vantor", "cannot add a group to a brush", plat::PromptIcon::Error);
        return;
    }
    auto* group = new TQGroup();
    // An empty group is named "<new group>" and opened for renaming at once. A templated group
    // copies the current group template, and without one nothing is made.
    if (empty) {
        group->SetName("<new group>");
    } else {
        const TQGroup* t = CurrentGroupTemplate();
        if (!t) {
            delete group;
            return;
        }
        group->Assign(*t);
    }
    // The selected object, if any, is taken as the parent group. With nothing selected the group
    // goes to the map's top level.
    TQGroup* parent = selected ? static_cast<TQGroup*>(selected) : nullptr;
    attachToParent(group, parent);
    map_->SetModified(true);
    AddObjectNode(group, parent);
    if (empty)
        if (TTree2Node* n = nodeOf(group))
            n->EditText();
}

void TSketa::pmCenterViewClick()
{
    TQMovable* object = objectOf(tvMap->Selected());
    if (!object)
        return;
    // The absolute origin is calculated first, then all four panes centre on it.
    object->CalcAbsoluteOrigin();
    const TVec3 o = object->GetAbsoluteOrigin();
    for (auto& pane : panes_) // upper-left, upper-right, lower-left, lower-right
        pane->CenterOn(o);
    RedrawViews();
}

void TSketa::pmNormalizeBrushClick()
{
    TQMovable* object = objectOf(tvMap->Selected());
    if (!object || object->Kind() != TMovableKind::Brush)
        return;
    // Bake is applied to the selected brush. The property panel is then filled again from the
    // brush.
    static_cast<TQBrush*>(object)->Bake();
    map_->SetModified(true);
    FillProperties();
    RedrawViews();
}

void TSketa::pmNegBrushClick()
{
    TTree2Node* node = tvMap->Selected();
    TQMovable* object = objectOf(node);
    if (!object)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (object->Kind() == TMovableKind::Brush) {
        auto* brush = static_cast<TQBrush*>(object);
        // Only a brush with more than three faces changes sign, and the tree is repainted to show
        // its image.
        if (brush->FaceCount() > 3)
            brush->SetNegative(!brush->Negative());
        tvMap->viewport()->update();
    } else {
        // For an entity or group the brushes are subtracted. Its node is then rebuilt under the
        // same parent, with change events off, and selecting the new node runs TreeChange.
        if (object->Kind() == TMovableKind::Entity)
            static_cast<TQEntity*>(object)->SubtractBrushes();
        else if (object->Kind() == TMovableKind::Group)
            static_cast<TQGroup*>(object)->SubtractBrushes();
        TTree2Node* parentNode = node->GetParent();
        tvMap->SetChangeEventEnabled(false);
        object->SetTreeNode(nullptr);
        node->Delete();
        TTreeNodeRef* fresh = object->AddToTree(static_cast<TMapTree&>(*tvMap), parentNode, true);
        tvMap->SetChangeEventEnabled(true);
        tvMap->SelectNode(fresh);
    }
    map_->SetModified(true);
    QApplication::restoreOverrideCursor();
    RedrawViews();
}

void TSketa::SetMoveTarget(TQMovable* object)
{
    moveTarget_ = object;
    // The menu item may not exist yet. Then only the target is stored.
    if (!pmMoveTo)
        return;
    pmMoveTo->setVisible(object != nullptr);
    if (object)
        pmMoveTo->setText(QString::fromStdString("move to \"" + object->Name() + "\""));
}

void TSketa::MoveObjectTo(TTree2Node* source, TTree2Node* target)
{
    if (!source || !target || source == target)
        return;
    TQMovable* object = objectOf(source);
    TQMovable* dest = objectOf(target);
    if (!object)
        return;
    if (dest == object) {
        SetStatus("cannot move to self!");
        return;
    }
    if (dest && object->IsAncestorOf(dest)) {
        SetStatus("cannot move to own child!");
        return;
    }
    // The rules: a brush moves into a non-brush target. An entity moves into a target group, into
    // the group enclosing the target, or else to the top level. A group moves into a group, or to
    // the top level when dropped on the root node. For example, an entity dropped on a brush
    // inside group G goes into G.
    TQMovable* newParent = nullptr; // none: the map's top level
    bool becomesTarget = false;
    switch (object->Kind()) {
    case TMovableKind::Brush:
        if (!dest || dest->Kind() == TMovableKind::Brush)
            return;
        newParent = dest;
        becomesTarget = true;
        break;
    case TMovableKind::Entity:
        if (object->IsWorldspawn()) {
            SetStatus("cannot move worldspawn entity");
            return;
        }
        if (dest && dest->Kind() == TMovableKind::Group) {
            newParent = dest;
            becomesTarget = true;
        } else if (dest) {
            newParent = enclosingGroup(dest);
            becomesTarget = newParent != nullptr;
        }
        break;
    case TMovableKind::Group:
        if (dest && dest->Kind() != TMovableKind::Group)
            return;
        newParent = dest;
        becomesTarget = dest != nullptr;
        break;
    default:
        return;
    }
    // The object itself moves: its children, links and selection stay valid.
    map_->ClearSelection();
    // A target that is itself moving stops being the target, because its node is about to be
    // rebuilt.
    if (moveTarget_ == object)
        SetMoveTarget(nullptr);
    // Change events stay off while the old node is deleted and the new one is added, so TreeChange
    // never sees a half-moved object.
    tvMap->SetChangeEventEnabled(false);
    removeFromParent(object);
    attachToParent(object, newParent);
    object->SetTreeNode(nullptr);
    source->Delete();
    TTreeNodeRef* parentNode = newParent ? newParent->TreeNode() : tvMap->FirstNode();
    TTreeNodeRef* node = object->AddToTree(static_cast<TMapTree&>(*tvMap), parentNode, true);
    tvMap->SetChangeEventEnabled(true);
    // The new parent becomes the move target, so F3 can send more objects to the same place.
    if (becomesTarget)
        SetMoveTarget(newParent);
    map_->SetModified(true);
    tvMap->SelectNode(node);
    RedrawViews();
}

void TSketa::pmMoveToClick()
{
    // A target that is no longer in the map (deleted since) is ignored.
    if (!moveTarget_ || !map_->Contains(moveTarget_))
        return;
    TTree2Node* node = tvMap->Selected();
    TQMovable* object = objectOf(node);
    if (!object)
        return;
    if (object == moveTarget_) {
        SetStatus("cannot move to self!");
        return;
    }
    if (object->IsAncestorOf(moveTarget_)) {
        SetStatus("cannot move to own child!");
        return;
    }
    // The following sibling is selected after the move, so pressing F3 again moves the next
    // object.
    TTree2Node* following = node->GetNextSibling();
    MoveObjectTo(node, nodeOf(moveTarget_));
    if (following)
        tvMap->SetSelection(following);
}

void TSketa::TreeTemplateDrop(TTree2Node* target, TemplateKind kind)
{
    TQMovable* o = objectOf(target);
    switch (kind) {
    case TemplateKind::Brush: {
        const TQBrush* t = CurrentBrushTemplate();
        if (!t)
            return;
        // A brush dropped on the root goes into the map's first entity, if there is one. Dropped
        // on a brush it joins that brush's parent, and dropped on a group or entity it goes into
        // that object.
        TQMovable* parent = !o ? (map_->EntityCount() ? map_->GetEntity(0) : nullptr)
                               : o->Kind() == TMovableKind::Brush ? o->Parent() : o;
        if (!parent)
            return;
        TQBrush* b = NewTemplateBrush();
        attachToParent(b, parent);
        b->SetOrigin({0, 0, 0});
        map_->SetModified(true);
        map_->SetSelectedBrush(b);
        AddObjectNode(b, parent);
        break;
    }
    case TemplateKind::Entity: {
        auto made = std::make_unique<TQEntity>();
        if (!AssignEntityTemplate(*made))
            return;
        TQEntity* e = made.release();
        // Entities and groups from templates go into the group enclosing the drop target, or to
        // the top level.
        TQGroup* group = o ? enclosingGroup(o) : nullptr;
        attachToParent(e, group);
        e->SetOrigin({0, 0, 0});
        map_->SetModified(true);
        AddObjectNode(e, group);
        break;
    }
    case TemplateKind::Group: {
        const TQGroup* t = CurrentGroupTemplate();
        if (!t)
            return;
        auto* g = new TQGroup();
        g->Assign(*t);
        TQGroup* group = o ? enclosingGroup(o) : nullptr;
        attachToParent(g, group);
        g->SetOrigin({0, 0, 0});
        map_->SetModified(true);
        AddObjectNode(g, group);
        break;
    }
    case TemplateKind::None:
        return;
    }
    RedrawViews();
}

void TSketa::pmTreePopup()
{
    TTree2Node* node = tvMap->Selected();
    TQMovable* o = objectOf(node);
    // The clipboard content decides the "paste here" rules below.
    const TMovableKind clip = clipboard_.ContentClass();
    pmPaste->setEnabled(!clipboard_.Empty());
    auto templated = [](QAction* a, const char* word, const std::string& name, bool enabled) {
        a->setEnabled(enabled);
        // The template's name in quotes, a blank, then the word with its own blank before it.
        a->setText(enabled ? QString::fromStdString("\"" + name + "\" " + word) : QString(word).trimmed());
    };
    TTree2Node* gt = twGroupLoader->Selected();
    TTree2Node* et = tvEntity->Selected();
    TTree2Node* bt = twBrushLoader->Selected();
    const bool haveGroup = CurrentGroupTemplate() != nullptr;
    // An entity template counts only when its node is a leaf: a node with children is a folder.
    const bool haveEntity = et && !et->HasChildren();
    const bool haveBrush = CurrentBrushTemplate() != nullptr;
    // The level's own node carries no object: nothing to delete, cut, copy, rename or turn.
    for (QAction* a : {pmDelete, pmCut, pmCopy, pmRename, pmNormalize, pmNegBrush})
        a->setEnabled(o != nullptr);
    if (o) {
        pmhideall->setVisible(false);
        pmShow->setText(o->Visible() ? "hide" : "show");
        // "move to" needs a target still in the map that this object may move to.
        pmMoveTo->setEnabled(moveTarget_ && map_->Contains(moveTarget_) && o->CanMoveTo(moveTarget_));
        // A group takes anything on the clipboard, an entity takes only a brush, and a brush takes
        // nothing.
        pmPasteHere->setEnabled(o->Kind() == TMovableKind::Group ? !clipboard_.Empty()
                                : o->Kind() == TMovableKind::Entity ? clip == TMovableKind::Brush
                                                                    : false);
        if (o->Kind() == TMovableKind::Brush) {
            auto* b = static_cast<TQBrush*>(o);
            pmNormalize->setVisible(true);
            pmNegBrush->setText(b->Negative() ? "positive brush" : "negative brush");
            pmNegBrush->setEnabled(b->FaceCount() > 3);
            pmEmptyGroupItem->setEnabled(false);
            pmGroupItem->setEnabled(false);
            pmEntityItem->setEnabled(false);
            pmBrushItem->setEnabled(false);
        } else {
            pmNormalize->setVisible(false);
            pmNegBrush->setText("subtract brushes");
            pmNegBrush->setEnabled(true);
            const bool group = o->Kind() == TMovableKind::Group;
            pmEmptyGroupItem->setEnabled(group);
            templated(pmGroupItem, " group", gt ? gt->Text() : "", group && haveGroup);
            templated(pmEntityItem, " entity", et ? et->Text() : "", group && haveEntity);
            templated(pmBrushItem, " brush", bt ? bt->Text() : "", haveBrush);
        }
    } else {
        // On the root only entities and groups can be pasted here.
        pmPasteHere->setEnabled(clip == TMovableKind::Entity || clip == TMovableKind::Group);
        pmhideall->setVisible(true);
        pmShow->setText("show all");
        pmEmptyGroupItem->setEnabled(true);
        pmBrushItem->setEnabled(false);
        pmBrushItem->setText("brush");
        templated(pmGroupItem, " group", gt ? gt->Text() : "", haveGroup);
        templated(pmEntityItem, " entity", et ? et->Text() : "", haveEntity);
    }
    for (QAction* a : pmTree->actions()) {
        // The two tree items are found by object name. On the root they act on everything.
        if (a->objectName() == "pmExpand")
            a->setText(o ? "expand" : "expand all");
        if (a->objectName() == "pmCollapse")
            a->setText(o ? "collapse" : "collapse all");
    }
}

bool TSketa::fDialogFind(const std::string& text)
{
    const std::string wanted = plat::lowerCase(text);
    TTree2Node* start = tvMap->Selected();
    TTree2Node* node = start ? start->GetNext() : tvMap->Items()->GetFirstNode();
    for (; node; node = node->GetNext()) {
        // A match is a case-insensitive prefix of a node's text. The search starts after the
        // selected node, or at the first node, and does not wrap around. An empty text matches the
        // next node.
        if (plat::lowerCase(node->Text()).compare(0, wanted.size(), wanted) == 0) {
            tvMap->SetSelection(node);
            SetStatus("");
            return true;
        }
    }
    SetStatus("\"" + text + "\"  not found");
    return false;
}

} // namespace vantor
