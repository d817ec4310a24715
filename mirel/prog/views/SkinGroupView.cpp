/*
 * Shows the model's skins as a two-level tree: one top-level node per skin group, titled by its
 * first skin, with the skins as renamable children. The global MDLEditor hub holds the data.
 * Observer callbacks rebuild, retitle or reselect the tree, while selection changes, drops,
 * renames and the context menu call the hub. An update counter keeps the tree's own signals from
 * feeding back during programmatic changes. Shirt and pants buttons choose a number from 0 to 13
 * on the hub. Import and paste first run the import options, read from the options page when no
 * settings object was passed in.
 */
#include "mirel/prog/views/SkinGroupView.h"

#include "mirel/prog/ui/qt/IntervalEdit.h"

#include <QDialog>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cassert>
#include <stdexcept>

#include "orvik/colour/BmpFiler.h"
#include "mirel/prog/views/ModelViewOptions.h"
#include "mirel/prog/views/SkinImportOptionsDialog.h"
#include "orvik/foundation/core/OrvikErrors.h"
#include "orvik/foundation/core/Format.h"

namespace mirel {

using namespace orvik;

// Each constructed viewer sets this, and only the viewer it points to clears it.
TSkinGroupViewer* SkinGroupViewer = nullptr;

namespace {

// The options dialog before importing or pasting a skin picture, preset from the
// settings; they take the three choices only on OK.
bool RunImportOptionsDialog(QWidget* parent, const QString& caption, TSkinImportSettings& s, bool& dontAsk)
{
    TSkinImportOptionsDlg dlg(parent);
    dlg.setWindowTitle(caption);
    // Index 0 of the two radio groups means replace and crop, index 1 insert and stretch.
    dlg.ReplaceInsertGrp->SetItemIndex(s.ReplaceSkins ? 0 : 1);
    dlg.CropStretchGrp->SetItemIndex(s.CropSkins ? 0 : 1);
    dlg.DontAskChk->setChecked(dontAsk);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    s.ReplaceSkins = dlg.ReplaceInsertGrp->ItemIndex() == 0;
    s.CropSkins = dlg.CropStretchGrp->ItemIndex() == 0;
    dontAsk = dlg.DontAskChk->isChecked();
    return true;
}

} // namespace

TSkinTreeView::TSkinTreeView(TSkinGroupViewer* viewer) : QTreeWidget(viewer), viewer_(viewer)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    // InternalMove lets Qt start drags inside the tree; dropEvent intercepts the drop itself.
    setDragDropMode(QAbstractItemView::InternalMove);
}

void TSkinTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    // Only drags from the tree itself.
    if (event->source() == this)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TSkinTreeView::dropEvent(QDropEvent* event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // The hub moves the skins; the tree follows the model, never Qt's own move.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // The node under the cursor is the target, null below the last node; DropOn takes the dragged
    // node from the current item.
    viewer_->DropOn(itemAt(event->position().toPoint()));
}

// Without settings passed in, the viewer keeps its own and askOptions fills them from the options
// page.
TSkinGroupViewer::TSkinGroupViewer(QWidget* parent, TSkinImportSettings* importSettings)
    : QWidget(parent), importSettings_(importSettings ? importSettings : &ownSettings_)
{
    setObjectName("SkinGroupViewer");
    setWindowTitle("Skin Group Editor");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QWidget(this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(2, 2, 2, 2);
    SpeedButton1 = new QToolButton(top);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setToolTip("Delete");
    SpeedButton1->setText("Delete");
    connect(SpeedButton1, &QToolButton::clicked, this, &TSkinGroupViewer::SpeedButton1Click);
    // The player colour buttons drop their menus below themselves and mark the hub's value.
    auto colorButton = [&](const char* name, const char* hint, const char* caption, QMenu* menu, int TMDLEditor::*value,
                           void (TMDLEditor::*set)(int)) {
        auto* b = new TSpeedBtnMenu(top);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setText(caption);
        b->setFixedHeight(23);
        b->SetMenu(menu);
        // Ticks the item whose caption, read as a number, equals the hub's current value; a click
        // sets the hub's value from the caption. Both act on the global MDLEditor.
        b->OnCheckItem = [value](QAction*, const QString& itemCaption, bool& checked) {
            checked = itemCaption.toInt() == MDLEditor().*value;
        };
        b->OnItemClick = [set](QAction*, const QString& itemCaption) { (MDLEditor().*set)(itemCaption.toInt()); };
        return b;
    };
    ShirtMenu = colorMenu("ShirtMenu");
    ShirtCmdBtn = colorButton("ShirtCmdBtn", "Select player shirt color", "Shirt", ShirtMenu, &TMDLEditor::ShirtColor,
                              &TMDLEditor::SetShirtColor);
    PantsMenu = colorMenu("PantsMenu");
    PantsCmdBtn = colorButton("PantsCmdBtn", "Select player pants color", "Pants", PantsMenu, &TMDLEditor::PantsColor,
                              &TMDLEditor::SetPantsColor);
    topLayout->addWidget(SpeedButton1);
    topLayout->addWidget(ShirtCmdBtn);
    topLayout->addWidget(PantsCmdBtn);
    topLayout->addStretch(1);
    layout->addWidget(top);

    TreeView = new TSkinTreeView(this);
    TreeView->setObjectName("TreeView");
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(19);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(TreeView, 1);

    SkinMenu = new QMenu(this);
    SkinMenu->setObjectName("SkinMenu");
    auto add = [this](QMenu* menu, const QString& caption, int tag) {
        QAction* a = menu->addAction(caption);
        a->setData(tag);
        return a;
    };
    QMenu* dup = SkinMenu->addMenu("Duplicate");
    dup->menuAction()->setData(-1);
    for (int n : {1, 2, 3, 4, 5, 10, 20})
        add(dup, QString("Duplicate %1x").arg(n), -n);
    add(SkinMenu, "New Skin", 0);
    add(SkinMenu, "Cut Skin", 1);
    add(SkinMenu, "Copy Skin", 2);
    add(SkinMenu, "Paste Skin", 3);
    QAction* del = add(SkinMenu, "Delete", 4);
    // Only Delete has a shortcut; it is added to the tree so the key works while the tree has
    // focus.
    del->setShortcut(QKeySequence::Delete);
    del->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    TreeView->addAction(del);
    SkinMenu->addSeparator();
    add(SkinMenu, "Import Skin...", 5);
    add(SkinMenu, "Export Skin...", 6);
    SkinMenu->addSeparator();
    add(SkinMenu, "Rename Skin", 18);
    add(SkinMenu, "Split Skingroup at Skin", 8);
    add(SkinMenu, "Append Skingroup to Previous Skingroup", 9);
    add(SkinMenu, "Edit duration of Skins for Skingroup", 10);
    connect(SkinMenu, &QMenu::aboutToShow, this, &TSkinGroupViewer::SkinMenuPopup);
    connect(SkinMenu, &QMenu::triggered, this, &TSkinGroupViewer::SkinMenuClick);
    EnablePopupTimer.SetInterval(500);
    // After a rename starts, checks every 500 ms and lets the context menu back once the tree is
    // no longer editing.
    EnablePopupTimer.OnTimer = [this](TTimerPoolComponent*) {
        if (!editing()) {
            EnablePopupTimer.SetEnabled(false);
            popupRemoved_ = false;
        }
    };
    connect(TreeView, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // While a name is edited the menu stays away, so its Del does not reach "Delete".
        if (popupRemoved_)
            return;
        // A right click first selects the node under it, so SkinMenuPopup and the chosen command
        // act on that node.
        if (QTreeWidgetItem* item = TreeView->itemAt(p))
            TreeView->setCurrentItem(item);
        SkinMenu->popup(TreeView->viewport()->mapToGlobal(p));
    });

    SkinDialogs = new TFileDialogs(this);
    SkinDialogs->AutoSaveKey = "Skin Files";
    SkinDialogs->AutoSaveName = "\\Software\\Ondrel\\Mirel\\3.10";
    SkinDialogs->SetDescription("Skin");
    SkinDialogs->SetExtension("bmp");
    SkinOpenDialog = new TFileDialog(this);
    SkinOpenDialog->DefaultExt = "bmp";
    SkinOpenDialog->Filter = "Skin Files|*.bmp";
    SkinOpenDialog->Title = "Open Skin";
    SkinSaveDialog = new TFileDialog(this);
    SkinSaveDialog->Title = "Save Skin";
    SkinDialogs->SetOpenDialog(SkinOpenDialog);
    SkinDialogs->SetSaveDialog(SkinSaveDialog);
    SkinDialogs->OnLoad = [this](QObject*, const std::string& f) { SkinDialogsLoad(f); };
    SkinDialogs->OnStore = [this](QObject*, const std::string& f) { SkinDialogsStore(f); };
    SkinDialogs->Loaded();

    // Both function objects can be replaced; the defaults run the modal dialogs.
    AskOptions = [this](const QString& caption, TSkinImportSettings& s, bool& dontAsk) {
        return RunImportOptionsDialog(this, caption, s, dontAsk);
    };
    // Converts the lines to a QStringList and back; lines changes only when the form is accepted.
    EditDurations = [this](const QString& caption, std::vector<std::string>& lines) {
        QStringList durations;
        for (const std::string& l : lines)
            durations << QString::fromStdString(l);
        TDurationEditForm form(this);
        form.setWindowTitle(caption);
        if (!form.Execute(durations))
            return false;
        lines.clear();
        for (const QString& d : durations)
            lines.push_back(d.toStdString());
        return true;
    };

    connect(TreeView, &QTreeWidget::currentItemChanged, this, &TSkinGroupViewer::TreeViewChange);
    connect(TreeView, &QTreeWidget::itemExpanded, this, &TSkinGroupViewer::TreeViewExpandedCollapsed);
    connect(TreeView, &QTreeWidget::itemCollapsed, this, &TSkinGroupViewer::TreeViewExpandedCollapsed);
    connect(TreeView, &QTreeWidget::itemChanged, this, &TSkinGroupViewer::TreeViewEdited);

    MDLObserver.Owner = this;
    // Count or model changes rebuild, a skin rename retitles, and a current-skin change only
    // reselects; the destructor only disables the observer.
    MDLObserver.OnMDLChange = [this](TMDLObserver*) { Rebuild(); };
    MDLObserver.OnSkinCountChange = [this](TMDLObserver*) { Rebuild(); };
    MDLObserver.OnCurrentSkinNameChange = [this](TMDLObserver*) { Refresh(); };
    MDLObserver.OnCurrentSkinChange = [this](TMDLObserver*) { Reselect(); };
    MDLObserver.Attach();
    MDLObserver.Enabled = true;

    Rebuild();
    SkinGroupViewer = this;
}

TSkinGroupViewer::~TSkinGroupViewer()
{
    MDLObserver.Enabled = false;
    if (SkinGroupViewer == this)
        SkinGroupViewer = nullptr;
}

QMenu* TSkinGroupViewer::colorMenu(const QString& name)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(name);
    // Fourteen checkable items captioned 0 to 13; the colour buttons parse these captions.
    for (int i = 0; i <= 13; ++i)
        menu->addAction(QString::number(i))->setCheckable(true);
    return menu;
}

QAction* TSkinGroupViewer::MenuItem(int tag) const
{
    // The first pass matches any top-level action, so tag -1 returns the Duplicate submenu's
    // action.
    for (QAction* a : SkinMenu->actions())
        if (!a->isSeparator() && a->data().toInt() == tag)
            return a;
    // Only tags below -1 search the submenu, which the constructor adds first; MenuItem(-5) finds
    // "Duplicate 5x".
    if (tag < -1)
        for (QAction* a : SkinMenu->actions()[0]->menu()->actions())
            if (a->data().toInt() == tag)
                return a;
    return nullptr;
}

bool TSkinGroupViewer::usable() const { return MDLEditor().ModelUsable(); }

bool TSkinGroupViewer::editing() const { return TreeView->Editing(); }

// Level 1 in NodeLevelRole marks a skin and groups hold 0; a null item is not a skin.
bool TSkinGroupViewer::isSkin(const QTreeWidgetItem* item) { return item && item->data(0, NodeLevelRole).toInt() == 1; }

TMDLBitmap* TSkinGroupViewer::skinOf(const QTreeWidgetItem* item) const
{
    if (!isSkin(item))
        return nullptr;
    // Only skin nodes are decoded, so a group node's stored group pointer is never returned as a
    // skin.
    return reinterpret_cast<TMDLBitmap*>(item->data(0, NodeDataRole).value<quintptr>());
}

int TSkinGroupViewer::groupIndexOf(const QTreeWidgetItem* item) const
{
    if (!item)
        return -1;
    // A skin node counts as its group, so both levels give the group's row; a null item gives -1.
    if (item->parent())
        item = item->parent();
    return TreeView->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
}

void TSkinGroupViewer::BeginTreeUpdate() { ++updateCount_; }

void TSkinGroupViewer::EndTreeUpdate()
{
    --updateCount_;
    // An unbalanced call asserts in debug builds, then resets the count to 0 and throws.
    assert(updateCount_ >= 0 && "Unbalanced enable/disable of treeview");
    if (updateCount_ < 0) {
        updateCount_ = 0;
        throw std::logic_error("Unbalanced enable/disable of treeview");
    }
}

namespace {
// The update counter brought back whatever happens.
struct TreeUpdate {
    explicit TreeUpdate(TSkinGroupViewer* v) : v_(v) { v_->BeginTreeUpdate(); }
    ~TreeUpdate() { v_->EndTreeUpdate(); }
    TSkinGroupViewer* v_;
};
// The form's observer off while it changes the hub itself.
struct ObserverOff {
    // Restores the earlier value, so nested switches leave the outer state intact.
    explicit ObserverOff(TMDLObserver& o) : o_(o), was_(o.Enabled) { o_.Enabled = false; }
    ~ObserverOff() { o_.Enabled = was_; }
    TMDLObserver& o_;
    bool was_;
};
} // namespace

// Searches every skin node for the hub's current skin pointer; null when there is no current skin
// or no node holds it.
QTreeWidgetItem* TSkinGroupViewer::nodeOfCurrentSkin() const
{
    TMDLBitmap* current = MDLEditor().GetCurrentSkin();
    if (!current)
        return nullptr;
    for (int g = 0; g < TreeView->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = TreeView->topLevelItem(g);
        for (int k = 0; k < group->childCount(); ++k)
            if (skinOf(group->child(k)) == current)
                return group->child(k);
    }
    return nullptr;
}

void TSkinGroupViewer::selectNode(QTreeWidgetItem* item)
{
    // A null item leaves the selection as it is.
    if (!item)
        return;
    // A skin in a collapsed group shows as its group.
    if (item->parent() && !item->parent()->isExpanded())
        item = item->parent();
    TreeView->setCurrentItem(item);
}

void TSkinGroupViewer::Rebuild()
{
    TreeUpdate bracket(this);
    // Expanded groups are remembered by their first skin, the selection by its data.
    std::vector<TMDLBitmap*> expanded;
    for (int g = 0; g < TreeView->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = TreeView->topLevelItem(g);
        if (group->isExpanded() && group->childCount() > 0)
            expanded.push_back(skinOf(group->child(0)));
    }
    QTreeWidgetItem* sel = TreeView->currentItem();
    // A selected group is remembered by its first skin; an empty group or no selection gives null.
    TMDLBitmap* selectedSkin = sel ? (isSkin(sel) ? skinOf(sel) : (sel->childCount() ? skinOf(sel->child(0)) : nullptr))
                                   : nullptr;
    const bool selectedWasSkin = isSkin(sel);
    // itemAt(0, 0) may be a skin node or null, and then the row is -1 and the view is not
    // scrolled.
    const int topRow = TreeView->topLevelItemCount() ? TreeView->indexOfTopLevelItem(TreeView->itemAt(0, 0)) : -1;

    const QSignalBlocker block(TreeView);
    TreeView->clear();
    QTreeWidgetItem* currentNode = nullptr;
    // An unusable model leaves the tree empty after the clear.
    if (usable()) {
        TMDLEditor& hub = MDLEditor();
        TMDLBitmapList& skins = *hub.Model->Skins;
        TMDLBitmap* current = hub.GetCurrentSkin();
        for (int g = 0; g < skins.GroupCount(); ++g) {
            TMDLBitmapGroup* group = skins.Groups(g);
            // The caption "groupN" remains only on an empty group, such as "group2"; otherwise the
            // group is retitled with its first skin's name below.
            auto* node = new QTreeWidgetItem(TreeView, QStringList(QString("group%1").arg(g)));
            node->setData(0, NodeLevelRole, 0);
            node->setData(0, NodeDataRole, quintptr(group));
            // Group titles cannot be edited; skin names can.
            node->setFlags(node->flags() & ~Qt::ItemIsEditable);
            for (int k = 0; k < group->Count(); ++k) {
                TMDLBitmap* skin = group->Bitmaps(k);
                auto* child = new QTreeWidgetItem(node, QStringList(QString::fromStdString(skin->Name)));
                child->setData(0, NodeLevelRole, 1);
                child->setData(0, NodeDataRole, quintptr(skin));
                child->setFlags(child->flags() | Qt::ItemIsEditable);
                if (skin == current)
                    currentNode = child;
            }
            if (node->childCount() > 0)
                node->setText(0, node->child(0)->text(0));
            for (TMDLBitmap* e : expanded)
                if (node->childCount() > 0 && skinOf(node->child(0)) == e)
                    node->setExpanded(true);
        }
        if (topRow >= 0 && topRow < TreeView->topLevelItemCount())
            TreeView->scrollToItem(TreeView->topLevelItem(topRow), QAbstractItemView::PositionAtTop);
        // A selected skin stays selected when it is still current, even inside a collapsed group.
        // Otherwise selectNode shows the current skin or its collapsed group, and with no current
        // skin nothing is selected.
        if (selectedWasSkin && selectedSkin == current && currentNode)
            TreeView->setCurrentItem(currentNode);
        else
            selectNode(currentNode);
    }
}

void TSkinGroupViewer::Refresh()
{
    if (!usable())
        return;
    TreeUpdate bracket(this);
    const QSignalBlocker block(TreeView);
    // Skins are retitled from their model objects, then each group from its first child.
    for (int g = 0; g < TreeView->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = TreeView->topLevelItem(g);
        for (int k = 0; k < group->childCount(); ++k)
            if (TMDLBitmap* s = skinOf(group->child(k)))
                group->child(k)->setText(0, QString::fromStdString(s->Name));
        if (group->childCount() > 0)
            group->setText(0, group->child(0)->text(0));
    }
    QTreeWidgetItem* node = nodeOfCurrentSkin();
    // A collapsed group that already holds the selection for the current skin is left as it is.
    if (node && node->parent() && !node->parent()->isExpanded() && TreeView->currentItem() == node->parent())
        return;
    selectNode(node);
}

void TSkinGroupViewer::Reselect()
{
    if (!usable())
        return;
    // The bracket keeps the selection change from going back to the hub as a user choice.
    TreeUpdate bracket(this);
    selectNode(nodeOfCurrentSkin());
}

void TSkinGroupViewer::TreeViewChange()
{
    // Only user selections reach the hub; the viewer's own changes happen with the counter raised.
    if (updateCount_ == 0)
        SelectCurrentSkin();
}

void TSkinGroupViewer::TreeViewExpandedCollapsed()
{
    // Expanding or collapsing changes whether the skin or its group should be selected.
    if (updateCount_ == 0)
        Reselect();
}

void TSkinGroupViewer::SelectCurrentSkin()
{
    if (!usable())
        return;
    TMDLEditor& hub = MDLEditor();
    // With the observer off, the hub's notification does not come back as Reselect.
    ObserverOff off(MDLObserver);
    QTreeWidgetItem* node = TreeView->currentItem();
    if (!node) {
        // No selection makes skin 0 current.
        hub.SetCurrentSkin(0);
        return;
    }
    // A group stands for its first skin; an empty group changes nothing.
    TMDLBitmap* skin = isSkin(node) ? skinOf(node) : (node->childCount() ? skinOf(node->child(0)) : nullptr);
    if (!skin)
        return;
    const int index = hub.IndexOfSkin(skin);
    if (index >= 0 && index != hub.CurrentSkinIndex)
        hub.SetCurrentSkin(index);
}

void TSkinGroupViewer::DropOn(QTreeWidgetItem* target)
{
    if (!usable())
        return;
    // The dragged node is taken from the current item; a drop on itself does nothing.
    QTreeWidgetItem* source = TreeView->currentItem();
    if (!source || source == target)
        return;
    TMDLEditor& hub = MDLEditor();
    bool moved = false;
    {
        TreeUpdate bracket(this);
        // A group dropped below the last node goes to GroupCount, so group 1 of 4 gives
        // MoveSkinGroup(1, 4); a skin dropped there does nothing. A skin on a group moves into it,
        // a skin on a skin moves to the target's skin index, and a group on a group moves to the
        // target's row.
        if (!target) {
            if (!isSkin(source))
                moved = hub.MoveSkinGroup(groupIndexOf(source), hub.Model->Skins->GroupCount());
        } else if (!isSkin(target) && isSkin(source)) {
            moved = hub.MoveSkinToGroup(hub.IndexOfSkin(skinOf(source)), groupIndexOf(target));
        } else if (isSkin(target) && isSkin(source)) {
            moved = hub.MoveSkin(hub.IndexOfSkin(skinOf(source)), hub.IndexOfSkin(skinOf(target)));
        } else if (!isSkin(target) && !isSkin(source)) {
            moved = hub.MoveSkinGroup(groupIndexOf(source), groupIndexOf(target));
        }
    }
    // The tree shows the model's order again.
    if (moved)
        Rebuild();
}

void TSkinGroupViewer::TreeViewEdited(QTreeWidgetItem* item, int)
{
    // Only the user's edits of skin names count; renames the viewer makes itself are bracketed or
    // happen with signals blocked.
    if (updateCount_ > 0 || !isSkin(item))
        return;
    TMDLEditor& hub = MDLEditor();
    TMDLBitmap* skin = skinOf(item);
    // The hub renames only the current skin, so an edit of any other skin is dropped.
    if (hub.IndexOfSkin(skin) != hub.CurrentSkinIndex)
        return;
    {
        ObserverOff off(MDLObserver);
        hub.SetCurrentSkinName(item->text(0).toStdString());
    }
    TreeUpdate bracket(this);
    const QSignalBlocker block(TreeView);
    // The node shows the name the hub stored, and Refresh then retitles the group from its first
    // skin.
    item->setText(0, QString::fromStdString(hub.GetCurrentSkinName()));
    Refresh();
}

void TSkinGroupViewer::SkinMenuPopup()
{
    QTreeWidgetItem* node = TreeView->currentItem();
    const bool any = usable() && node;
    TMDLBitmapList* skins = any ? MDLEditor().Model->Skins.get() : nullptr;
    for (QAction* a : SkinMenu->actions()) {
        // Separators are skipped here, while every other action is disabled without a usable model
        // and a selected node.
        if (a->isSeparator())
            continue;
        if (!any) {
            a->setEnabled(false);
            continue;
        }
        const int group = groupIndexOf(node);
        switch (a->data().toInt()) {
        case 5:
        case 6: a->setEnabled(true); break;
        // Splitting needs a skin that is not first in its group; the second skin, child index 1,
        // enables it.
        case 8: a->setEnabled(isSkin(node) && node->parent()->indexOfChild(node) > 0); break;
        // Appending needs a group after the first one.
        case 9: a->setEnabled(group > 0); break;
        // Editing durations needs a group with more than one skin.
        case 10: a->setEnabled(group >= 0 && skins->Groups(group)->Count() > 1); break;
        case 18: a->setEnabled(isSkin(node)); break;
        default: a->setEnabled(true); break;
        }
    }
    TSkinClipboard* clip = MDLEditor().SkinClipboard();
    // Runs after the loop and overrides its setting: Paste is enabled only with a bitmap on the
    // skin clipboard.
    MenuItem(3)->setEnabled(any && clip && clip->HasBitmap());
}

void TSkinGroupViewer::SkinMenuClick(QAction* item)
{
    if (!item || !usable())
        return;
    TMDLEditor& hub = MDLEditor();
    QTreeWidgetItem* node = TreeView->currentItem();
    const int tag = item->data().toInt();
    TreeUpdate bracket(this);
    // Negative tags are duplicate counts: with a group selected, the group is duplicated -tag
    // times; otherwise the current skin is.
    if (tag < 0) {
        if (node && !isSkin(node))
            hub.DuplicateSkinGroup(-tag);
        else
            hub.DuplicateSkin(-tag);
        return;
    }
    switch (tag) {
    case 0: hub.AddSkin(); break;
    case 1:
        // Cut is skipped when fewer than two skins exist.
        if (hub.SkinCount() >= 2)
            hub.CutSkin();
        break;
    case 2: hub.CopySkin(); break;
    case 3: PasteSkin(); break;
    case 4:
        // Delete is refused while a name is being edited, and it needs a selected node.
        if (!editing() && node) {
            if (isSkin(node))
                hub.DeleteSkin();
            else
                hub.DeleteSkinGroup();
        }
        break;
    case 5: ImportSkin(); break;
    case 6: ExportSkin(); break;
    case 8: hub.SplitSkinGroupAtSkin(); break;
    case 9: hub.AppendSkinGroupToPrevious(); break;
    case 10: {
        std::vector<std::string> lines = hub.GetCurrentSkinGroupIntervals();
        // With no EditDurations set nothing happens; the caption is the current skin's name.
        if (EditDurations && EditDurations(QString::fromStdString(hub.GetCurrentSkinName()), lines))
            hub.SetCurrentSkinGroupIntervals(lines);
        break;
    }
    case 18:
        if (isSkin(node)) {
            // popupRemoved_ keeps the menu from opening until the timer sees the edit end.
            popupRemoved_ = true;
            EnablePopupTimer.SetEnabled(true);
            TreeView->editItem(node, 0);
        }
        break;
    default:
        // Tags without a case throw an Exception naming the item.
        throw Exception(Format("Menu item '%s' not supported", {item->text().toStdString()}));
    }
}

void TSkinGroupViewer::SpeedButton1Click()
{
    // Runs the menu's Delete command, with the same editing and selection checks.
    if (!editing() && TreeView->currentItem())
        SkinMenuClick(MenuItem(4));
}

void TSkinGroupViewer::ShirtCmdBtnCheckItem() { ShirtCmdBtn->UpdateItems(); }

void TSkinGroupViewer::PantsCmdBtnCheckItem() { PantsCmdBtn->UpdateItems(); }

bool TSkinGroupViewer::askOptions(const QString& caption)
{
    TSkinImportSettings& s = *importSettings_;
    // Without settings of its own the viewer uses the "Import/Export" options page.
    TImportExportOptions* page = importSettings_ == &ownSettings_ ? ImportExportOptions : nullptr;
    if (page) {
        s.AskImportOptions = page->AskImportOptions();
        s.ReplaceSkins = page->ReplaceSkins();
        s.CropSkins = page->CropSkins();
    }
    // Without asking, the stored replace and crop choices are used as they are.
    if (!s.AskImportOptions)
        return true;
    // The dialog works on a copy, so cancelling leaves the settings unchanged and returns false,
    // which stops the import or paste.
    TSkinImportSettings chosen = s;
    // Always false here, since AskImportOptions is true at this point.
    bool dontAsk = !s.AskImportOptions;
    if (!AskOptions || !AskOptions(caption, chosen, dontAsk))
        return false;
    s.ReplaceSkins = chosen.ReplaceSkins;
    s.CropSkins = chosen.CropSkins;
    // Ticking don't-ask turns asking off for later imports, and the options page is updated when
    // it is the source.
    s.AskImportOptions = !dontAsk;
    if (page) {
        page->SetReplaceSkins(s.ReplaceSkins);
        page->SetCropSkins(s.CropSkins);
        page->SetAskImportOptions(s.AskImportOptions);
    }
    return true;
}

void TSkinGroupViewer::ImportSkin()
{
    SkinOpenDialog->Title = "Import Skin";
    SkinOpenDialog->Filter = TBitmapFiler::Instance()->ImportFilter();
    SkinDialogs->Open();
}

void TSkinGroupViewer::SkinDialogsLoad(const std::string& fileName)
{
    if (!askOptions("Import Options"))
        return;
    // Crop and stretch are opposites: CropSkins false means the picture is stretched.
    const bool stretch = !importSettings_->CropSkins;
    // Replace imports over the skins through ImportSkinReplace; otherwise ImportSkinInsert adds
    // the picture.
    if (importSettings_->ReplaceSkins)
        MDLEditor().ImportSkinReplace(fileName, stretch);
    else
        MDLEditor().ImportSkinInsert(fileName, stretch);
}

void TSkinGroupViewer::PasteSkin()
{
    if (!askOptions("Paste Options"))
        return;
    const bool stretch = !importSettings_->CropSkins;
    // Replace pastes with PasteSkin; otherwise PasteSkinAsNew adds the picture as a new skin.
    if (importSettings_->ReplaceSkins)
        MDLEditor().PasteSkin(stretch);
    else
        MDLEditor().PasteSkinAsNew(stretch);
}

void TSkinGroupViewer::ExportSkin()
{
    SkinSaveDialog->Title = "Export Skin";
    // The save dialog's filter is replaced with the bitmap filer's export formats each time.
    SkinSaveDialog->Filter = TBitmapFiler::Instance()->ExportFilter();
    SkinDialogs->SaveAs();
}

void TSkinGroupViewer::SkinDialogsStore(const std::string& fileName) { MDLEditor().ExportSkin(fileName); }

} // namespace mirel
