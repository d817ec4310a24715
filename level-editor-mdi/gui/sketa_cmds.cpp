// The frame's template pages, map-tree dragging and moving, the tree and texture pop-up
// commands, the group library, the texture manager, the links menu and the integrity page.
#include "level-editor-mdi/gui/sketa.h"

#include "level-editor-mdi/gui/v1texviewer.h"
#include "level-editor-mdi/v1core/checker.h"
#include "level-editor-mdi/v1core/map.h"
#include "level-editor-mdi/v1core/tagloaders.h"

#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/core/rastel_binding.h"
#include "level-editor/common/draw/qt/paintpanel.h"
#include "level-editor/common/vcore/internetlinks.h"
#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/textures.h"
#include "level-editor/common/widgets/texmanager.h"
#include "level-editor/common/widgets/tree2view.h"

#include "platform/core/paths.h"
#include "platform/core/profile.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"
#include "platform/qt/desktop.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace fs = std::filesystem;

namespace vantor1 {

namespace {

// Creates objects from brush and entity templates, moves objects within a level's tree, and runs
// the tree and face pop-up commands, group file load and save, the texture manager, the links and
// window menus and the integrity check. Drops from the template trees, the preview panel or the
// active window's map tree all end in addObjectUnder, which hands the new object to the map, an
// entity or a group and adds its node under the matching tree node. A move never relinks an
// object: MoveSelectedTo copies it, places the copy, selects the copy and only then deletes the
// original with its node. Several fields are shared between handlers: dragNode_ and dragTick_
// between the mouse and drag callbacks, moveTarget_ and moveChild_ for the move-to command, and
// integChild_ tying the integrity list to the window it checked. Tree icons follow a fixed index
// layout (0 folder, 1 to 4 objects, 5 to 8 their hidden forms, 9 the level) that CompareTreeNodes
// depends on.
vantor::TQMovable* objectOf(const vantor::TTree2Node* node)
{
    return node ? static_cast<vantor::TQMovable*>(node->Data()) : nullptr;
}

vantor::TTree2Node* nodeOf(const vantor::TQMovable* object)
{
    // The dynamic_cast gives null when the object has no node or its node reference is not a
    // TTree2Node, so callers must check the result.
    return object ? dynamic_cast<vantor::TTree2Node*>(object->TreeNode()) : nullptr;
}

// Takes the object out of its parent's list (or the map's top level); it is not freed.
void detach(TQMap& map, vantor::TQMovable* o)
{
    // Where a node is listed depends on its parent: a group parent holds it in a typed list,
    // otherwise it sits on the map's top level.
    vantor::TQMovable* parent = o->Parent();
    const bool inGroup = parent && KindOf(parent) == vantor::TMovableKind::Group;
    switch (KindOf(o)) {
    case vantor::TMovableKind::Group:
        if (inGroup)
            static_cast<TQGroup*>(parent)->Groups().Remove(static_cast<TQGroup*>(o));
        else
            map.Groups().Remove(static_cast<TQGroup*>(o));
        break;
    case vantor::TMovableKind::Entity:
        if (inGroup)
            static_cast<TQGroup*>(parent)->Entities().Remove(static_cast<TQEntity*>(o));
        else
            map.Entities().Remove(static_cast<TQEntity*>(o));
        break;
    // A brush whose parent is not a group is taken to belong to an entity; a brush with no parent
    // is left where it is.
    case vantor::TMovableKind::Brush:
        if (inGroup)
            static_cast<TQGroup*>(parent)->Brushes().Remove(static_cast<TQBrush*>(o));
        else if (parent)
            static_cast<TQEntity*>(parent)->Brushes().Remove(static_cast<TQBrush*>(o));
        break;
    default:
        break;
    }
}

// A copy of the object of the same class; none for anything else.
vantor::TQMovable* copyOf(vantor::TQMovable* o)
{
    // The new object belongs to the caller; Assign fills entities and groups, CopyBrush builds
    // brushes.
    switch (KindOf(o)) {
    case vantor::TMovableKind::Brush:
        return CopyBrush(*static_cast<TQBrush*>(o));
    case vantor::TMovableKind::Entity: {
        auto* e = new TQEntity;
        e->Assign(*static_cast<TQEntity*>(o));
        return e;
    }
    case vantor::TMovableKind::Group: {
        auto* g = new TQGroup;
        g->Assign(*static_cast<TQGroup*>(o));
        return g;
    }
    default:
        return nullptr;
    }
}

// The level's texture use for the texture manager.
class TMapTextureUse : public vantor::TTextureUseSource {
public:
    explicit TMapTextureUse(TQMap& map) : map_(map) {}
    void CountTextureUse(std::vector<vantor::TTextureUseRow>& rows) override
    {
        vantor::TTextureUsageList list;
        map_.CountTextureUse(list);
        for (const auto& item : list)
            rows.push_back({item.caption, item.size, item.count});
    }
    // Renaming a texture across the map marks it modified so the change is saved.
    void ReplaceTexture(const std::string& oldName, const std::string& newName) override
    {
        map_.ReplaceTexture(oldName, newName);
        map_.SetModified(true);
    }

private:
    TQMap& map_;
};

// Draws a 16 by 16 tree icon; any kind beyond 4 falls to the level mark, which is how
// MakeHiddenImages makes image 9.
QIcon drawnIcon(int kind)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
    case 0: // a folder-like mark for nodes without an object
        p.setBrush(QColor(230, 200, 90));
        p.drawRect(2, 4, 12, 9);
        break;
    case 1: // group
        p.setBrush(QColor(90, 150, 230));
        p.drawRect(1, 1, 8, 8);
        p.drawRect(6, 6, 8, 8);
        break;
    case 2: // entity
        p.setBrush(QColor(230, 120, 60));
        p.drawEllipse(2, 2, 12, 12);
        break;
    case 3: // brush
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(2, 2, 11, 11);
        break;
    case 4: // negative brush
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(200, 40, 40), 2, Qt::DashLine));
        p.drawRect(2, 2, 11, 11);
        break;
    default: // the level
        p.setBrush(QColor(80, 180, 80));
        p.drawRect(1, 3, 14, 10);
        break;
    }
    return QIcon(pm);
}

// Example: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF; the top byte is ignored.
QColor colourOf(std::uint32_t windowsColour)
{
    // Windows layout: red in the low byte.
    return QColor(int(windowsColour & 0xFF), int((windowsColour >> 8) & 0xFF), int((windowsColour >> 16) & 0xFF));
}

} // namespace

// ---- templates ----

void TSketa::buildTemplatePages()
{
    // The brush page stacks the template tree above its preview in a vertical splitter, so either
    // can be dragged in the splitter.
    auto* bl = new QHBoxLayout(tsBrush);
    bl->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, tsBrush);
    twBrushLoader = new vantor::TTree2View(split);
    twBrushLoader->setObjectName("twBrushLoader");
    twBrushLoader->SetReadOnly(true);
    twBrushLoader->SetSortType(vantor::stText);
    // Auto-drag makes the tree and the preview drag sources; drop handlers recognise them through
    // IsTemplateSource.
    twBrushLoader->SetAutoDrag(true);
    twBrushLoader->OnChange = [this](vantor::TCustomTree2View*, vantor::TTree2Node* node) { twBrushLoaderChange(node); };
    pbBrushLoader = new vantor::TPaintPanel(split);
    pbBrushLoader->setObjectName("pbBrushLoader");
    pbBrushLoader->setMinimumHeight(120);
    pbBrushLoader->SetAutoDrag(true);
    pbBrushLoader->OnPaint = [this](vantor::TPaintPanel*, QPainter& canvas) { drawBrushPreview(canvas); };
    split->addWidget(twBrushLoader);
    split->addWidget(pbBrushLoader);
    bl->addWidget(split);

    auto* el = new QVBoxLayout(tsEntity);
    el->setContentsMargins(0, 0, 0, 0);
    tvEntity = new vantor::TTree2View(tsEntity);
    tvEntity->setObjectName("tvEntity");
    tvEntity->SetReadOnly(true);
    tvEntity->SetAutoDrag(true);
    // Mouse tracking is needed for itemEntered to fire while no button is held.
    tvEntity->setMouseTracking(true);
    // The hint of a template is its description.
    connect(tvEntity, &QTreeWidget::itemEntered, this, [this](QTreeWidgetItem* item) {
        auto* node = dynamic_cast<vantor::TTree2Node*>(item);
        // Only level-1 nodes are templates; level-0 nodes are categories and get no hint.
        if (node && node->Level() == 1)
            item->setToolTip(0, QString::fromStdString(templates_->entities.Hint(node->Text())));
    });
    el->addWidget(tvEntity);
}

void TSketa::LoadTemplateLibraries()
{
    // Both libraries are reloaded from the configured folders before the trees are refilled, so
    // the trees always mirror the libraries.
    templates_->brushes.LoadTemplates(settings_.brushDir);
    templates_->entities.LoadTemplates(settings_.entityDir);
    // Each category becomes a top-level node with its items as children; the Level() == 1 tests
    // elsewhere rely on this two-level shape.
    auto fill = [](vantor::TTree2View* tree, const std::vector<TTemplateCategory>& categories) {
        tree->Items()->BeginUpdate();
        tree->Items()->Clear();
        for (const TTemplateCategory& c : categories) {
            vantor::TTree2Node* parent = tree->Items()->Add(nullptr, c.name);
            for (const std::string& item : c.items)
                tree->Items()->AddChild(parent, item);
        }
        tree->Items()->EndUpdate();
        // Sorting and collapsing follow EndUpdate so they act on the complete list.
        tree->sortItems(0, Qt::AscendingOrder);
        tree->collapseAll();
    };
    fill(twBrushLoader, templates_->brushes.Categories());
    fill(tvEntity, templates_->entities.Categories());
}

void TSketa::twBrushLoaderChange(vantor::TTree2Node* node)
{
    // A damaged template is named when it is chosen; the preview then stays empty.
    if (node && node->Level() == 1) {
        try {
            // The lookup result is discarded; the call only surfaces a load error as a message.
            templates_->brushes.FindByName(node->Text());
        } catch (const std::exception& e) {
            prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
        }
    }
    // The repaint runs drawBrushPreview, which looks the template up again.
    pbBrushLoader->update();
}

void TSketa::drawBrushPreview(QPainter& canvas)
{
    vantor::TTree2Node* node = twBrushLoader->Selected();
    const TQBrush* brush = nullptr;
    try {
        brush = node && node->Level() == 1 ? templates_->brushes.FindByName(node->Text()) : nullptr;
    } catch (const std::exception&) {
        // Named to the user when it was chosen; nothing to draw.
    }
    const int w = pbBrushLoader->width(), h = pbBrushLoader->height();
    // The background is filled first, so a missing or damaged template leaves a plain panel.
    canvas.fillRect(0, 0, w, h, colourOf(colors_[ciMapBackGround]));
    // Panels under 2 pixels in either direction are left blank rather than drawn through a
    // degenerate camera.
    if (!brush || w < 2 || h < 2)
        return;
    vantor::TCamera camera;
    camera.SetPerspective(true);
    camera.SetWidth(w);
    camera.SetHeight(h);
    // The camera sits 72 units out on each axis, looking at the origin from one corner and above,
    // where a template is built around.
    camera.SetPosition({-72, -72, 72});
    camera.LookAt({0, 0, 0});
    camera.Update();
    vantor::TFastGraphBuffer& buffer = *buffer_;
    // The shared raster buffer is reset only when it is smaller than the panel, so it grows but
    // never shrinks.
    if (buffer.Width() < w || buffer.Height() < h) {
        vantor::RastelNotePaneSize(w, h);
        vantor::RastelInitBuffer(buffer);
        vantor::SetRastelInitialised(true);
    }
    buffer.Clear();
    TQBrush shown;
    shown.Assign(*brush);
    shown.Draw(camera, 255, buffer);
    // Axes of length 64 are drawn over the brush in the configured axis colours.
    camera.DrawAxes(buffer, 64, colors_[ciXAxis], colors_[ciYAxis], colors_[ciZAxis]);
    vantor::CopyToCanvas(buffer, canvas);
}

TQBrush* TSketa::NewTemplateBrush()
{
    vantor::TTree2Node* node = twBrushLoader->Selected();
    const TQBrush* tmpl = nullptr;
    try {
        tmpl = node && node->Level() == 1 ? templates_->brushes.FindByName(node->Text()) : nullptr;
    } catch (const std::exception& e) {
        // A damaged template is never placed as something else.
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
        return nullptr;
    }
    if (!tmpl)
        return nullptr;
    // The returned copy belongs to the caller; it takes the texture picked in the texture viewer
    // and starts at the origin, so callers place it afterwards.
    TQBrush* b = CopyBrush(*tmpl);
    b->SetAllTextures(texView_->CurrentPic());
    b->SetOrigin({0, 0, 0});
    return b;
}

TQEntity* TSketa::NewTemplateEntity()
{
    vantor::TTree2Node* node = tvEntity->Selected();
    // Find guards ApplyTo; a category node or an unknown name yields null.
    if (!node || node->Level() != 1 || !templates_->entities.Find(node->Text()))
        return nullptr;
    auto* e = new TQEntity;
    templates_->entities.ApplyTo(node->Text(), *e);
    e->SetOrigin({0, 0, 0});
    return e;
}

bool TSketa::IsTemplateSource(QObject* source) const
{
    return source && (source == twBrushLoader || source == pbBrushLoader || source == tvEntity);
}

// Takes ownership of object. A brush needs an entity or group to hold it; otherwise it is deleted
// and null returned, so callers must not touch it then.
vantor::TQMovable* TSketa::addObjectUnder(TfMdi* child, vantor::TQMovable* object, vantor::TQMovable* into)
{
    TQMap& map = child->Map();
    const vantor::TMovableKind into_kind = KindOf(into);
    switch (KindOf(object)) {
    case vantor::TMovableKind::Brush: {
        auto* b = static_cast<TQBrush*>(object);
        if (into_kind == vantor::TMovableKind::Entity)
            static_cast<TQEntity*>(into)->AddBrush(b);
        else if (into_kind == vantor::TMovableKind::Group)
            static_cast<TQGroup*>(into)->AddBrush(b);
        else {
            delete b;
            return nullptr;
        }
        break;
    }
    case vantor::TMovableKind::Entity:
        if (into_kind == vantor::TMovableKind::Group)
            static_cast<TQGroup*>(into)->AddEntity(static_cast<TQEntity*>(object));
        else {
            map.AddEntity(static_cast<TQEntity*>(object));
            // Entities and groups not placed in a group go on the map's top level; clearing into
            // makes the tree node go under the first top-level node.
            into = nullptr;
        }
        break;
    case vantor::TMovableKind::Group:
        if (into_kind == vantor::TMovableKind::Group)
            static_cast<TQGroup*>(into)->AddGroup(static_cast<TQGroup*>(object));
        else {
            map.AddGroup(static_cast<TQGroup*>(object));
            into = nullptr;
        }
        break;
    default:
        return nullptr;
    }
    map.SetModified(true);
    vantor::TTree2View* tree = child->Tree();
    vantor::TTreeNodeRef* parentNode = into ? into->TreeNode() : nullptr;
    // The first top-level node is taken as the level's root node for objects on the map's top
    // level.
    if (!parentNode && tree->topLevelItemCount() > 0)
        parentNode = dynamic_cast<vantor::TTree2Node*>(tree->topLevelItem(0));
    // The object's tree part is built under parentNode and, when it has a node, that node is made
    // current so the new object is selected.
    object->AddToTree(*tree, parentNode, true);
    if (auto* node = nodeOf(object))
        tree->setCurrentItem(node);
    return object;
}

// A template that would land outside the world where the view looks is not placed; the status
// bar says why, as for a typed value out of the world.
bool TSketa::refusedOutside(vantor::TQMovable& placed)
{
    // LeavesWorld yields an empty string when the object stays inside the world, otherwise text
    // naming where it leaves.
    const std::string where = LeavesWorld(placed);
    if (where.empty())
        return false;
    SetStatus("Refused: " + where + ", outside the world (-4096 to 4096 on each axis).");
    return true;
}

void TSketa::DropTemplateOnView(QObject* source, TVPic& pane)
{
    // Only drops from a template source into an open window are handled.
    TfMdi* child = ActiveChild();
    if (!child || !IsTemplateSource(source))
        return;
    TQMap& map = child->Map();
    vantor::TQMovable* selected = map.SelectedObject();
    if (source == tvEntity) {
        TQEntity* e = NewTemplateEntity();
        if (!e)
            return;
        // Without a selection it lands where a brush would: where the view looks.
        if (!selected) {
            TVec3 t;
            pane.Camera().TargetPoint(t);
            e->SetOrigin(t);
            if (refusedOutside(*e)) {
                delete e;
                return;
            }
        }
        // The nearest group from the selection upwards.
        vantor::TQMovable* group = selected;
        // Walks up from the selection; with no group above it the entity goes on the map's top
        // level.
        while (group && KindOf(group) != vantor::TMovableKind::Group)
            group = group->Parent();
        addObjectUnder(child, e, group);
    } else {
        TQBrush* b = NewTemplateBrush();
        if (!b)
            return;
        vantor::TQMovable* into = selected;
        // Dropping on a selected brush puts the new brush beside it in the brush's parent.
        if (into && KindOf(into) == vantor::TMovableKind::Brush)
            into = into->Parent();
        // A selected entity or group takes the brush at the origin; otherwise the brush is placed
        // at the view's target point and refused when that is outside the world.
        if (!into || (KindOf(into) != vantor::TMovableKind::Entity && KindOf(into) != vantor::TMovableKind::Group)) {
            // Without a selection the brush goes into worldspawn where the view looks.
            into = map.Worldspawn();
            TVec3 t;
            pane.Camera().TargetPoint(t);
            b->SetOrigin(t);
            if (refusedOutside(*b)) {
                delete b;
                return;
            }
        }
        // A map without worldspawn has nowhere to hold a loose brush, so the brush is freed.
        if (!into) {
            delete b;
            return;
        }
        addObjectUnder(child, b, into);
    }
    RedrawViews();
}

// ---- the map tree ----

void TSketa::hookTree(vantor::TTree2View* tree)
{
    tree->SetImages(treeImages_);
    tree->setIndentation(8);
    // Sorting goes through CompareTreeNodes so objects of one kind stay together.
    tree->OnCompare = [](vantor::TTree2Node* a, vantor::TTree2Node* b, long) { return CompareTreeNodes(a, b); };
    tree->OnChange = [this](vantor::TCustomTree2View*, vantor::TTree2Node* node) { TreeChange(node); };
    tree->OnMouseDown = [this](vantor::TCustomTree2View* t, Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
        TreeMouseDown(t, b, x, y);
    };
    tree->OnMouseMove = [this](vantor::TCustomTree2View* t, Qt::KeyboardModifiers, int, int) {
        // Dragging starts only while the left button is held, once 100 ms have passed since the
        // press set dragTick_; a plain click never starts one.
        if (dragNode_ && (QApplication::mouseButtons() & Qt::LeftButton) &&
            QDateTime::currentMSecsSinceEpoch() >= dragTick_) {
            // Pushing the tick on keeps BeginDrag from repeating on each mouse move.
            dragTick_ = QDateTime::currentMSecsSinceEpoch() + 100;
            t->BeginDrag();
        }
    };
    tree->OnMouseUp = [this](vantor::TCustomTree2View* t, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        TreeMouseUp(t, b);
    };
    tree->OnDragOver = [this](vantor::TCustomTree2View* t, QObject* source, int x, int y) {
        return TreeDragOver(t, source, x, y);
    };
    tree->OnDragDrop = [this](vantor::TCustomTree2View* t, QObject* source, int x, int y) {
        TreeDragDrop(t, source, x, y);
    };
    tree->OnEditing = [](vantor::TCustomTree2View*, vantor::TTree2Node* node, bool& allow) {
        // Nodes without an object, such as the level root, cannot be renamed.
        allow = objectOf(node) != nullptr;
    };
    tree->OnEdited = [this](vantor::TCustomTree2View*, vantor::TTree2Node* node, std::string& text) {
        vantor::TQMovable* o = objectOf(node);
        // An edit that ends with the text it showed (a click on the selected node starts one;
        // an entity without a name shows its class) changes nothing: no modified mark, no new order.
        if (o && text != node->Text()) {
            o->SetName(text);
            node->SetText(text);
            if (TfMdi* child = ActiveChild())
                child->Tree()->SortChildren(node->GetParent());
            if (TQMap* map = ActiveMap())
                map->SetModified(true);
            ShowProperties(true, false);
        }
    };
    tree->OnKeyPress = [this](vantor::TCustomTree2View*, const QString& text) {
        // Only the first character of the typed text is passed on as a key press.
        if (!text.isEmpty())
            SketaKeyPress(text.at(0));
    };
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The pop-up is built at request time so it reflects the current selection and clipboard.
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) { pmTreePopup(at); });
}

void TSketa::TreeMouseDown(vantor::TCustomTree2View* tree, Qt::MouseButton button, int x, int y)
{
    vantor::TTree2Node* node = tree->GetNodeAt(x, y);
    if (button == Qt::LeftButton) {
        // Each left press forgets an earlier drag candidate first.
        dragNode_ = nullptr;
        vantor::TQMovable* o = objectOf(node);
        // Worldspawn is never a drag candidate; the press starts the 100 ms delay read by
        // OnMouseMove.
        if (o && !o->IsWorldspawn()) {
            dragNode_ = node;
            dragTick_ = QDateTime::currentMSecsSinceEpoch() + 100;
        }
    } else if (button == Qt::RightButton && node) {
        // A right click selects the node so the pop-up acts on what was clicked.
        tree->setCurrentItem(node);
    }
}

void TSketa::TreeMouseUp(vantor::TCustomTree2View* tree, Qt::MouseButton button)
{
    if (button == Qt::LeftButton) {
        dragNode_ = nullptr;
        // Releasing the button ends a drag and resets the drop mark to the selected node.
        tree->SetDropTarget(tree->Selected());
    }
}

bool TSketa::TreeDragOver(vantor::TCustomTree2View* tree, QObject* source, int x, int y)
{
    TfMdi* child = ActiveChild();
    // Near the top or bottom edge the tree scrolls by one node, at most every 100 ms.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Example: a viewport 300 pixels high scrolls up for y below 3 and down for y above 297;
    // dragTick_ is shared with the drag delay.
    if ((y < 3 || y > tree->viewport()->height() - 3) && now >= dragTick_) {
        dragTick_ = now + 100;
        if (vantor::TTree2Node* top = tree->GetTopItem()) {
            QTreeWidgetItem* next = y < 3 ? tree->itemAbove(top) : tree->itemBelow(top);
            if (auto* n = dynamic_cast<vantor::TTree2Node*>(next))
                tree->SetTopItem(n);
        }
    }
    // Drops are accepted only over a node, and only from the active window's own tree or a
    // template source.
    if (!child || !tree->GetNodeAt(x, y))
        return false;
    return source == child->Tree() || IsTemplateSource(source);
}

void TSketa::TreeDragDrop(vantor::TCustomTree2View* tree, QObject* source, int x, int y)
{
    TfMdi* child = ActiveChild();
    vantor::TTree2Node* node = tree->GetNodeAt(x, y);
    // Drops onto another window's tree are ignored.
    if (!child || !node || tree != child->Tree())
        return;
    vantor::TQMovable* target = objectOf(node);
    if (source == twBrushLoader || source == pbBrushLoader) {
        TQBrush* b = NewTemplateBrush();
        if (!b)
            return;
        vantor::TQMovable* into = target;
        // A brush dropped on a brush joins that brush's parent; a node without an object, such as
        // the root, sends it to worldspawn.
        if (KindOf(into) == vantor::TMovableKind::Brush)
            into = into->Parent();
        if (!into)
            into = child->Map().Worldspawn();
        addObjectUnder(child, b, into);
    } else if (source == tvEntity) {
        TQEntity* e = NewTemplateEntity();
        if (!e)
            return;
        // An entity goes into a group it is dropped on, otherwise onto the map's top level.
        addObjectUnder(child, e, KindOf(target) == vantor::TMovableKind::Group ? target : nullptr);
    } else if (source == child->Tree()) {
        // The node from the press is used when known; otherwise the selection is taken.
        vantor::TTree2Node* dragged = dragNode_ ? dragNode_ : child->Tree()->Selected();
        dragNode_ = nullptr;
        if (!objectOf(dragged) || dragged == node)
            return;
        // MoveSelectedTo moves the map's selected object, so the dragged node is made current
        // first.
        child->Tree()->setCurrentItem(dragged);
        MoveSelectedTo(target, node);
        // MoveSelectedTo redraws the views itself.
        return;
    } else {
        return;
    }
    RedrawViews();
}

int TSketa::CompareTreeNodes(vantor::TTree2Node* a, vantor::TTree2Node* b)
{
    // Hidden images 5 to 8 count as their visible forms 1 to 4, and image 9 as 5. Example: a
    // hidden entity (6) and a visible entity (2) both give 2 and are ordered by text.
    auto kind = [](const vantor::TTree2Node* n) { return n->ImageIndex() > 4 ? n->ImageIndex() - 4 : n->ImageIndex(); };
    const int ka = kind(a), kb = kind(b);
    if (ka != kb)
        return ka < kb ? -1 : 1;
    // Equal kinds are ordered by name through the locale-aware comparison.
    return QString::fromStdString(a->Text()).localeAwareCompare(QString::fromStdString(b->Text()));
}

void TSketa::MakeHiddenImages()
{
    // The list is cut back to its first five images, so repeated calls rebuild the hidden forms
    // rather than adding more.
    if (treeImages_.size() > 5)
        treeImages_.resize(5);
    while (treeImages_.size() < 5)
        treeImages_.push_back(drawnIcon(int(treeImages_.size())));
    // Image i + 4 is the hidden form of image i: struck through in the InvisibleSlash colour.
    for (int i = 1; i <= 4; ++i) {
        QPixmap pm = treeImages_[std::size_t(i)].pixmap(16, 16);
        QPainter p(&pm);
        p.setPen(QPen(colourOf(colors_[ciInvisibleSlash]), 2));
        // The stroke runs from the top-right corner to the bottom-left.
        p.drawLine(pm.width() - 1, 0, 0, pm.height() - 1);
        p.end();
        treeImages_.push_back(QIcon(pm));
    }
    treeImages_.push_back(drawnIcon(9));
    // Every open window's tree gets the new list and is repainted, so a colour change shows at
    // once.
    for (QMdiSubWindow* sub : mdiArea->subWindowList())
        if (auto* child = qobject_cast<TfMdi*>(sub->widget()))
            if (child->Tree()) {
                child->Tree()->SetImages(treeImages_);
                child->Tree()->viewport()->update();
            }
}

// ---- moving ----

void TSketa::SetMoveTarget(vantor::TTree2Node* node)
{
    // The window is remembered only when the node carries an object.
    moveTarget_ = objectOf(node);
    moveChild_ = moveTarget_ ? ActiveChild() : nullptr;
}

vantor::TQMovable* TSketa::MoveTarget() const
{
    // Only within the window it was chosen in, and only while its map still holds it.
    TfMdi* child = ActiveChild();
    if (!moveTarget_ || !moveChild_ || moveChild_ != child || !child->Map().Contains(moveTarget_))
        return nullptr;
    return moveTarget_;
}

void TSketa::ClearMoveTarget(const QObject* child)
{
    // A null argument clears the target whatever window it belongs to; otherwise only that
    // window's target is cleared.
    if (!child || moveChild_ == child) {
        moveTarget_ = nullptr;
        moveChild_ = nullptr;
    }
}

bool TSketa::MoveSelectedTo(vantor::TQMovable* target, vantor::TTree2Node* targetNode)
{
    TfMdi* child = ActiveChild();
    if (!child)
        return false;
    TQMap& map = child->Map();
    vantor::TQMovable* o = map.SelectedObject();
    // A target outside the map, the selection itself, or a target the object cannot move into is
    // refused; a null target means the map's top level.
    if (!o || o == target || (target && !map.Contains(target)) || !o->CanMoveTo(target))
        return false;
    if (!targetNode)
        targetNode = nodeOf(target);
    // The object is moved as a copy; kinds copyOf cannot copy are not moved.
    vantor::TQMovable* copy = copyOf(o);
    if (!copy)
        return false;
    vantor::TTree2Node* oldNode = nodeOf(o);
    // The original leaves its list before the copy is added, so the two are never listed together.
    detach(map, o);
    addObjectUnder(child, copy, target);
    // The copy is selected before the old object goes: nothing may point at freed memory.
    if (auto* node = nodeOf(copy))
        child->Tree()->setCurrentItem(node);
    // When making the node current did not select the copy, it is selected in the map by kind.
    if (map.SelectedObject() != copy) {
        if (KindOf(copy) == vantor::TMovableKind::Brush)
            map.SelectBrush(static_cast<TQBrush*>(copy));
        else if (KindOf(copy) == vantor::TMovableKind::Entity)
            map.SelectEntity(static_cast<TQEntity*>(copy));
        else
            map.SelectGroup(static_cast<TQGroup*>(copy));
    }
    // The old node is removed and the object's link to it cleared before the object is freed.
    if (oldNode)
        oldNode->Delete();
    o->SetTreeNode(nullptr);
    delete o;
    // A move target inside the moved object is freed with it and is dropped here.
    if (moveTarget_ && !map.Contains(moveTarget_))
        ClearMoveTarget(child);
    // The target stays the move target so the move-to command can repeat it; with no target, a
    // node without an object gives no move target.
    if (target)
        SetMoveTarget(nodeOf(target));
    else
        SetMoveTarget(targetNode && !objectOf(targetNode) ? nullptr : targetNode);
    ShowProperties(true, false);
    RedrawViews();
    return true;
}

void TSketa::pmMoveToClick()
{
    // The move target is checked again through MoveTarget, so a stale one does nothing.
    if (vantor::TQMovable* target = MoveTarget())
        MoveSelectedTo(target, nodeOf(target));
}

// ---- pop-up commands ----

void TSketa::pmNegBrushClick()
{
    TfMdi* child = ActiveChild();
    vantor::TQMovable* o = child ? child->Map().SelectedObject() : nullptr;
    if (!o)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TQMap& map = child->Map();
    const vantor::TMovableKind kind = KindOf(o);
    // A brush only toggles between positive and negative; its node is repainted to show the
    // change.
    if (kind == vantor::TMovableKind::Brush) {
        auto* b = static_cast<TQBrush*>(o);
        b->SetNegative(!b->Negative());
        map.SetModified(true);
        child->Tree()->viewport()->update();
    } else if (kind == vantor::TMovableKind::Entity || kind == vantor::TMovableKind::Group) {
        TQBrushList& brushes = kind == vantor::TMovableKind::Entity ? static_cast<TQEntity*>(o)->Brushes()
                                                                     : static_cast<TQGroup*>(o)->Brushes();
        int positive = 0, negative = 0, visible = 0;
        brushes.CountBrushes(false, positive, negative, visible);
        // Subtraction runs only when the entity or group holds at least one negative brush.
        if (negative > 0) {
            // The object's nodes go before its brushes are replaced: no node may carry a freed
            // brush. Its tree part is then built again under the same parent.
            vantor::TTree2Node* old = nodeOf(o);
            vantor::TTree2Node* parent = old ? old->GetParent() : nullptr;
            map.ClearSelection();
            if (old)
                old->Delete();
            // A failed subtraction is reported, but the tree part is still rebuilt so the object
            // keeps a node.
            try {
                if (kind == vantor::TMovableKind::Entity)
                    static_cast<TQEntity*>(o)->SubtractBrushes();
                else
                    static_cast<TQGroup*>(o)->SubtractBrushes();
                map.SetModified(true);
            } catch (const std::exception& e) {
                prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
            }
            o->AddToTree(*child->Tree(), parent, true);
            if (auto* node = nodeOf(o))
                child->Tree()->setCurrentItem(node);
            // Brushes replaced by the subtraction may have held the move target, which is then
            // dropped.
            if (moveTarget_ && !map.Contains(moveTarget_))
                ClearMoveTarget(child);
        }
    }
    QApplication::restoreOverrideCursor();
    RedrawViews();
}

void TSketa::mpastehereClick()
{
    TQMap* map = ActiveMap();
    if (!map || clipboard_.Empty())
        return;
    // The current paste settings are copied into the clipboard on each paste, so changes to them
    // apply at once.
    clipboard_.SetPasteOffset(settings_.pasteOffset);
    clipboard_.additive = settings_.pasteAdditive;
    clipboard_.renameTargets = settings_.pasteTarget;
    clipboard_.PasteInto(*map, map->SelectedObject());
    // A paste the clipboard refused leaves its reason in the status bar.
    if (!clipboard_.Refusal().empty())
        SetStatus(clipboard_.Refusal());
    RedrawViews();
}

void TSketa::pmCopyTexClick(int tag)
{
    TQMap* map = ActiveMap();
    TQBrush* brush = map ? map->SelectedBrush() : nullptr;
    // A face must be chosen and within the brush's plane count.
    if (!brush || selectedFace_ < 0 || selectedFace_ >= brush->PlaneCount())
        return;
    const vantor::TQPlane* from = brush->GetPlane(selectedFace_);
    for (int i = 0; i < brush->PlaneCount(); ++i) {
        vantor::TQPlane* p = brush->GetPlane(i);
        // Tag 0 copies to every other face; tag 1 only to faces whose texture matches the source
        // face by plat::sameText.
        if (p == from || (tag == 1 && !plat::sameText(p->Texture(), from->Texture())))
            continue;
        // Offsets, rotation and scales are copied; each face keeps its own texture.
        p->xOffset = from->xOffset;
        p->yOffset = from->yOffset;
        p->rotation = from->rotation;
        p->SetXScale(from->XScale());
        p->SetYScale(from->YScale());
    }
    brush->SetChanged(true);
    map->SetModified(true);
    ShowPlanes();
    RedrawViews();
}

std::unique_ptr<QMenu> TSketa::MakeTreeMenu()
{
    // The menu belongs to the caller; with no open window it comes back empty.
    auto menu = std::make_unique<QMenu>(this);
    menu->setObjectName("pmTree");
    TfMdi* child = ActiveChild();
    if (!child)
        return menu;
    vantor::TTree2View* tree = child->Tree();
    vantor::TQMovable* o = objectOf(tree->Selected());
    const vantor::TMovableKind clip = clipboard_.ContentClass();
    if (o) {
        menu->addAction("hide", this, [this] { pmhideClick(false); })->setEnabled(o->Visible());
        menu->addAction("show", this, [this] { pmhideClick(true); })->setEnabled(!o->Visible());
        menu->addAction("center view on", this, [this] { pmCenterViewClick(); });
        menu->addAction("expand", this, [tree] {
            if (auto* n = tree->Selected())
                n->Expand(true);
        });
        menu->addAction("collapse", this, [tree] {
            if (auto* n = tree->Selected())
                n->Collapse(true);
        });
        const bool brush = KindOf(o) == vantor::TMovableKind::Brush;
        const char* neg = brush ? (static_cast<TQBrush*>(o)->Negative() ? "positive brush" : "negative brush")
                                : "subtract brushes";
        menu->addAction(neg, this, [this] { pmNegBrushClick(); });
        menu->addSeparator();
        menu->addAction("cut", this, [this] { mCutClick(1); });
        menu->addAction("copy", this, [this] { mCutClick(0); });
        menu->addAction("paste", this, [this] { Paste1Click(); })->setEnabled(!clipboard_.Empty());
        // Pasting into the selection is offered when a brush is on the clipboard and an entity is
        // selected, or when a group is selected.
        const bool pasteHere = !clipboard_.Empty() &&
                               ((KindOf(o) == vantor::TMovableKind::Entity && clip == vantor::TMovableKind::Brush) ||
                                KindOf(o) == vantor::TMovableKind::Group);
        menu->addAction("paste here...", this, [this] { mpastehereClick(); })->setEnabled(pasteHere);
        menu->addAction("delete", this, [this] { DeleteSelection(); });
        menu->addAction("rename", QKeySequence("F2"), this, [tree] {
            if (tree->currentItem())
                tree->editItem(tree->currentItem());
        });
        // The move item appears only while a move target is valid in this window, and is disabled
        // when the selection cannot go there.
        if (vantor::TQMovable* target = MoveTarget()) {
            QAction* move = menu->addAction(QString::fromStdString("move to \"" + target->Name() + "\""),
                                            QKeySequence("F3"), this, [this] { pmMoveToClick(); });
            move->setEnabled(o->CanMoveTo(target) && o != target);
        }
    } else {
        menu->addAction("hide all", this, [this] { pmhideClick(false); });
        menu->addAction("show all", this, [this] { pmhideClick(true); });
        menu->addAction("expand all", tree, &QTreeWidget::expandAll);
        menu->addAction("collapse all", tree, &QTreeWidget::collapseAll);
        menu->addAction("paste", this, [this] { Paste1Click(); })->setEnabled(!clipboard_.Empty());
        // On empty space only entities and groups can be pasted in place.
        menu->addAction("paste here...", this, [this] { mpastehereClick(); })
            ->setEnabled(clip == vantor::TMovableKind::Entity || clip == vantor::TMovableKind::Group);
    }
    return menu;
}

void TSketa::pmTreePopup(const QPoint& at)
{
    TfMdi* child = ActiveChild();
    if (!child)
        return;
    vantor::TTree2View* tree = child->Tree();
    // MakeTreeMenu reads the selection, so the item under the cursor is made current first.
    if (QTreeWidgetItem* item = tree->itemAt(at))
        tree->setCurrentItem(item);
    std::unique_ptr<QMenu> menu = MakeTreeMenu();
    // The menu runs modally and is freed when the unique_ptr goes out of scope.
    menu->exec(tree->viewport()->mapToGlobal(at));
}

// ---- group library, texture manager, links ----

void TSketa::mGroupLoadClick()
{
    TfMdi* child = ActiveChild();
    if (!child)
        return;
    std::string folder = ReadGroupDir(*ini_, plat::programDir());
    std::error_code ec;
    // A missing group folder falls back to the initial folder.
    if (!fs::is_directory(folder, ec))
        folder = settings_.initialDir;
    const auto chosen = prompts_.chooseOpenFile("Load Group...", "Vantor Group Files (*qGP)|*.qGP", folder);
    if (!chosen)
        return;
    auto group = std::make_unique<TQGroup>();
    // On a load error the unique_ptr frees the half-loaded group.
    try {
        group->LoadFromFile(*chosen, child->Map().Context());
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
        return;
    }
    // Ownership passes to addObjectUnder; a group with no target goes on the map's top level.
    addObjectUnder(child, group.release(), nullptr);
    ShowProperties(true, false);
    RedrawViews();
}

void TSketa::mGroupSaveClick()
{
    TQMap* map = ActiveMap();
    TQGroup* group = map ? map->SelectedGroup() : nullptr;
    if (!group)
        return;
    std::string folder = ReadGroupDir(*ini_, plat::programDir());
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        folder = settings_.initialDir;
    const auto chosen =
        prompts_.chooseSaveFile("Save Group File As...", "Vantor Group Files (*qGP)|*.qGP", folder, group->Name());
    if (!chosen)
        return;
    std::string name = *chosen;
    // An extension is added only when none was given: "room" becomes "room.qGP", while "room.bak"
    // stays as typed.
    if (plat::extractFileExt(name).empty())
        name += ".qGP";
    try {
        group->SaveToFile(name);
        SetStatus(name + " saved.");
    } catch (const std::exception& e) {
        prompts_.message("Vantor", e.what(), plat::PromptIcon::Error);
    }
}

void TSketa::mTexManClick()
{
    TQMap* map = ActiveMap();
    if (!map)
        return;
    vantor::TTextureList textures(palette_.get());
    for (const std::string& wad : texView_->WadFiles()) {
        try {
            // An unreadable WAD is reported as a warning and the others still load.
            textures.LoadWad(wad);
        } catch (const std::exception& e) {
            prompts_.message("Vantor", e.what(), plat::PromptIcon::Warning);
        }
    }
    // The usage adapter and the texture list are locals that must outlive the modal dialog, which
    // uses them.
    TMapTextureUse use(*map);
    vantor::TfTextureManager dlg(use, prompts_, this);
    dlg.setObjectName("fTextureManager");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    dlg.SetTextures(palette_.get(), &textures);
    dlg.FillList();
    // The wait cursor covers only filling the list, not the user's time in the dialog.
    QApplication::restoreOverrideCursor();
    ExecTextureManager(dlg);
    // The manager may have renamed textures, so properties and views are refreshed.
    ShowProperties(true, false);
    RedrawViews();
}

void TSketa::BuildInternetMenu()
{
    mInternet->clear();
    bool any = false;
    for (const vantor::TInternetLink& link :
         vantor::ReadInternetLinks(plat::fixedFileIn(plat::programDir(), "internet.ini"), &any)) {
        // The address is copied into the handler so the action keeps it after this loop ends.
        const std::string address = link.target;
        QAction* a = mInternet->addAction(QString::fromStdString(link.caption));
        a->setStatusTip(QString::fromStdString(address));
        a->setToolTip(QString::fromStdString(address));
        // The address goes to the desktop's opener, never to a command line.
        connect(a, &QAction::triggered, this, [this, address] {
            if (!plat::openDocument(address))
                prompts_.message("Vantor", "Cannot open " + address, plat::PromptIcon::Warning);
        });
    }
    // The links menu is hidden when ReadInternetLinks reports no links.
    mInternet->menuAction()->setVisible(any);
}

void TSketa::RefreshWindowMenu()
{
    // Only actions marked as window entries are removed; the menu's fixed commands stay.
    for (QAction* a : mWindow->actions())
        if (a->property("childWindow").toBool())
            mWindow->removeAction(a), a->deleteLater();
    int n = 0;
    for (QMdiSubWindow* sub : mdiArea->subWindowList()) {
        // The number prefix gives each entry an accelerator: the third window shows as "&3 " and
        // its title.
        QAction* a = mWindow->addAction(QString("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setProperty("childWindow", true);
        a->setCheckable(true);
        auto* child = qobject_cast<TfMdi*>(sub->widget());
        a->setChecked(child && child == ActiveChild());
        // The QPointer becomes null when the window closes, so a stale entry does nothing.
        QPointer<TfMdi> chosen = child;
        connect(a, &QAction::triggered, this, [this, chosen] {
            if (chosen)
                SetActiveChild(chosen);
        });
    }
}

// ---- integrity ----

void TSketa::buildIntegrityPage()
{
    auto* l = new QVBoxLayout(tsInteg);
    auto* row = new QHBoxLayout;
    cbInteg = new QPushButton("go", tsInteg);
    cbInteg->setObjectName("cbInteg");
    cbIvis = new QCheckBox("check visible only", tsInteg);
    cbIvis->setObjectName("cbIvis");
    row->addWidget(cbInteg);
    row->addWidget(cbIvis, 1);
    l->addLayout(row);
    lbInteg = new QListWidget(tsInteg);
    lbInteg->setObjectName("lbInteg");
    l->addWidget(lbInteg, 1);
    connect(cbInteg, &QPushButton::clicked, this, [this] { cbIntegClick(); });
    // The clicked item is turned into its row for lbIntegClick.
    connect(lbInteg, &QListWidget::itemClicked, this, [this](QListWidgetItem* i) { lbIntegClick(lbInteg->row(i)); });
}

void TSketa::cbIntegClick()
{
    TfMdi* child = ActiveChild();
    if (!child)
        return;
    std::vector<std::string> names;
    // Only the names of the viewer's textures are passed to the checker.
    for (const auto& [name, archive] : texView_->Names())
        names.push_back(name);
    vantor::TCheckReport report;
    TIntegrityChecker checker(names, report, templates_.get());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CheckMap(child->Map(), checker, cbIvis->isChecked());
    QApplication::restoreOverrideCursor();
    lbInteg->clear();
    for (const vantor::TReportLine& line : report) {
        auto* item = new QListWidgetItem(QString::fromStdString(line.text), lbInteg);
        // Each line keeps a raw pointer to the object it names, checked again when clicked.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(line.object)));
    }
    // The list is tied to the checked window; lbIntegClick ignores it in any other window.
    integChild_ = child;
}

void TSketa::lbIntegClick(int row)
{
    TfMdi* child = ActiveChild();
    QListWidgetItem* item = lbInteg->item(row);
    if (!child || !item || integChild_ != child)
        return;
    auto* o = static_cast<vantor::TQMovable*>(item->data(Qt::UserRole).value<void*>());
    // The line may name an object deleted since the check.
    if (!o || !child->Map().Contains(o))
        return;
    // Making the node current selects the named object in the tree.
    if (auto* node = nodeOf(o))
        child->Tree()->setCurrentItem(node);
}

} // namespace vantor1
