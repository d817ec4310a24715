/*
 * Tests the tree view widget and its node API with gtest: where nodes are placed and how they are
 * indexed depth-first, expand and collapse questions and notices, deletion and clearing,
 * selection, sorting, in-place editing, the drag highlight, scrolling while dragging over the
 * scroll bar, hit tests, and the hint tree's tooltips. EventLog hooks the four expand and collapse
 * handlers into a list of lines and can refuse either change. SmallTree builds a fixed seven-node
 * tree. ProbeTree opens the protected drop handler and event filter to the tests, and TallTree
 * builds a 200-row tree that scrolls, with its bar set to mid-range. Each test builds its own
 * tree. Handlers that capture locals declared after the tree are reset to nullptr before those
 * locals go.
 */
#include "level-editor/common/widgets/hinttree.h"
#include "level-editor/common/widgets/tree2view.h"

#include "testsupport/screenshot.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vantor;

namespace {

// Records every expand/collapse question and notice as "<event> <node text>".
struct EventLog {
    // Tests clear this between steps, so each comparison covers only the events of the next call,
    // in the order the handlers fired.
    std::vector<std::string> lines;
    // When true, OnExpanding answers no, so the node must stay collapsed; the question itself is
    // still logged.
    bool refuseExpand = false;
    bool refuseCollapse = false;

    // The handlers capture this, so the log must stay alive for as long as the tree can still fire
    // them.
    void attach(TCustomTree2View& tree)
    {
        tree.OnExpanding = [this](TCustomTree2View*, TTree2Node* n, bool& allow) {
            lines.push_back("expanding " + n->Text());
            // allow is an out-parameter the tree reads after the call; leaving it false refuses
            // the change.
            allow = !refuseExpand;
        };
        tree.OnExpanded = [this](TCustomTree2View*, TTree2Node* n) { lines.push_back("expanded " + n->Text()); };
        tree.OnCollapsing = [this](TCustomTree2View*, TTree2Node* n, bool& allow) {
            lines.push_back("collapsing " + n->Text());
            allow = !refuseCollapse;
        };
        tree.OnCollapsed = [this](TCustomTree2View*, TTree2Node* n) { lines.push_back("collapsed " + n->Text()); };
    }
};

// root
//   a
//     a1
//       a1x
//     a2
//   b
//     b1
struct SmallTree {
    TTree2View tree;
    // These point into the tree's own nodes, so a pointer must not be used once its node has been
    // deleted.
    TTree2Node *root, *a, *a1, *a1x, *a2, *b, *b1;
    SmallTree()
    {
        // A fixed size gives the rows a known layout for the tests that click or probe at
        // visualItemRect positions.
        tree.resize(200, 300);
        auto* items = tree.Items();
        root = items->AddChildObject(nullptr, "root", nullptr);
        a = items->AddChildObject(root, "a", nullptr);
        a1 = items->AddChildObject(a, "a1", nullptr);
        a1x = items->AddChildObject(a1, "a1x", nullptr);
        // AddObject takes a sibling rather than a parent, so a2 gets a1's parent, a, and is placed
        // after a1.
        a2 = items->AddObject(a1, "a2", nullptr); // a sibling of a1
        b = items->AddChildObject(root, "b", nullptr);
        b1 = items->AddChildObject(b, "b1", nullptr);
    }
};

} // namespace

// Checks the parent and sibling links, and that absolute indexes follow depth-first pre-order:
// root, a, a1, a1x, a2, b, b1, then the new top-level node.
TEST(Tree2View, AddObjectAndChildObjectPlaceNodesAndWalkDepthFirst)
{
    SmallTree t;
    EXPECT_EQ(t.a2->GetParent(), t.a);
    EXPECT_EQ(t.a1->GetNextSibling(), t.a2);
    EXPECT_EQ(t.a2->GetPrevSibling(), t.a1);
    EXPECT_EQ(t.a->GetNextChild(t.a1), t.a2);
    // Asking for the child after nullptr gives nullptr, not the first child.
    EXPECT_EQ(t.a->GetNextChild(nullptr), nullptr);
    EXPECT_EQ(t.root->GetFirstChild(), t.a);
    EXPECT_EQ(t.root->GetParent(), nullptr);
    // AddObject with none adds at the top level.
    TTree2Node* top = t.tree.Items()->AddObject(nullptr, "top2", nullptr);
    EXPECT_EQ(top->GetParent(), nullptr);
    // With no anchor, the new top-level node goes after root, so it comes last in the walk, at
    // index 7.
    EXPECT_EQ(t.root->GetNextSibling(), top);

    const std::vector<std::string> order = {"root", "a", "a1", "a1x", "a2", "b", "b1", "top2"};
    // Eight nodes: the seven from SmallTree plus top2.
    ASSERT_EQ(t.tree.Items()->GetCount(), static_cast<int>(order.size()));
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        TTree2Node* n = t.tree.Items()->GetNodeFromIndex(i);
        EXPECT_EQ(n->Text(), order[static_cast<std::size_t>(i)]);
        EXPECT_EQ(n->GetAbsoluteIndex(), i);
    }
}

// Valid indexes run from 0 to GetCount()-1. Any other index, and any index at all on an empty
// tree, throws ETree2ViewError with the text "Invalid index".
TEST(Tree2View, GetNodeFromIndexRefusesIndexesOutsideTheTree)
{
    SmallTree t;
    EXPECT_EQ(t.tree.Items()->GetNodeFromIndex(0), t.root);
    const int count = t.tree.Items()->GetCount();
    // count is one past the last valid index (7 here), count+5 is further past it, and -1 is below
    // the range.
    for (int bad : {count, count + 5, -1}) {
        try {
            t.tree.Items()->GetNodeFromIndex(bad);
            ADD_FAILURE() << "index " << bad << " accepted";
        } catch (const ETree2ViewError& e) {
            EXPECT_STREQ(e.what(), "Invalid index");
        }
    }
    TTree2View empty;
    EXPECT_THROW(empty.Items()->GetNodeFromIndex(0), ETree2ViewError);
}

// Expand and Collapse called from code fire the question and then the notice, once each. A call
// that would change nothing fires neither.
TEST(Tree2View, ProgramExpandAsksAndNotifiesOnceAndNeverTwice)
{
    SmallTree t;
    EventLog log;
    log.attach(t.tree);
    // false means not recursive, so only root changes.
    t.root->Expand(false);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"expanding root", "expanded root"}));
    EXPECT_TRUE(t.root->Expanded());

    log.lines.clear();
    t.root->Expand(false); // already expanded: no handler at all
    // a was never expanded, so this collapse does nothing.
    t.a->Collapse(false);  // already collapsed: none either
    EXPECT_TRUE(log.lines.empty());

    t.root->Collapse(false);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"collapsing root", "collapsed root"}));
}

// A refused change leaves the node as it was. Only the question is logged; no notice follows.
TEST(Tree2View, RefusedExpandOrCollapseLeavesTheNodeAsItWas)
{
    SmallTree t;
    EventLog log;
    log.attach(t.tree);
    log.refuseExpand = true;
    t.a->Expand(false);
    EXPECT_FALSE(t.a->Expanded());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"expanding a"}));

    log.refuseExpand = false;
    // a is expanded with refusal off, so the collapse that follows has something to refuse.
    t.a->Expand(false);
    log.lines.clear();
    log.refuseCollapse = true;
    t.a->Collapse(false);
    EXPECT_TRUE(t.a->Expanded());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"collapsing a"}));
}

// Qt's expandItem and collapseItem go through the same handlers. A refused user expansion is
// undone without firing collapse events.
TEST(Tree2View, UserExpansionThroughTheViewAsksAndNotifiesExactlyOnce)
{
    SmallTree t;
    EventLog log;
    log.attach(t.tree);
    t.tree.expandItem(t.root); // as a click on the button does
    EXPECT_EQ(log.lines, (std::vector<std::string>{"expanding root", "expanded root"}));

    log.lines.clear();
    log.refuseExpand = true;
    t.tree.expandItem(t.a);
    EXPECT_FALSE(t.a->Expanded());
    // The refusal is no collapse the program hears of.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"expanding a"}));

    log.lines.clear();
    t.tree.collapseItem(t.root);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"collapsing root", "collapsed root"}));
}

// Expand(true) walks a's whole subtree in pre-order and asks every node, leaves included. The
// sibling b is left alone.
TEST(Tree2View, RecursiveExpandCoversTheSubtreeOnly)
{
    SmallTree t;
    // root is expanded before the log is attached, so its own events are not recorded.
    t.root->Expand(false);
    EventLog log;
    log.attach(t.tree);
    t.a->Expand(true);
    for (TTree2Node* n : {t.a, t.a1, t.a1x, t.a2})
        EXPECT_TRUE(n->Expanded()) << n->Text();
    EXPECT_FALSE(t.b->Expanded());
    // Nodes without children are walked too; each one asked once.
    EXPECT_EQ(log.lines, (std::vector<std::string>{"expanding a", "expanded a", "expanding a1", "expanded a1",
                                                   "expanding a1x", "expanded a1x", "expanding a2", "expanded a2"}));

    log.lines.clear();
    // A recursive collapse from root. The search for " b" also rules out b1, because both texts
    // begin with b.
    t.root->Collapse(true);
    for (TTree2Node* n : {t.root, t.a, t.a1})
        EXPECT_FALSE(n->Expanded()) << n->Text();
    // b was never expanded: nothing asked for it.
    for (const auto& line : log.lines)
        EXPECT_EQ(line.find(" b"), std::string::npos) << line;
}

// Deleting a node collapses its parent only when it was the last child, with the usual question
// and notice. A parent that keeps other children stays expanded without any event.
TEST(Tree2View, DeletingTheOnlyChildCollapsesTheParentButNotOneOfTwo)
{
    SmallTree t;
    // The whole tree is expanded first, so a and a1 start out expanded.
    t.root->Expand(true);
    EventLog log;
    log.attach(t.tree);

    t.a2->Delete(); // a keeps a1
    EXPECT_TRUE(t.a->Expanded());
    EXPECT_TRUE(log.lines.empty());

    t.a1x->Delete(); // a1 had only a1x
    EXPECT_FALSE(t.a1->Expanded());
    EXPECT_FALSE(t.a1->HasChildren());
    EXPECT_EQ(log.lines, (std::vector<std::string>{"collapsing a1", "collapsed a1"}));
    // Seven nodes minus a2 and a1x leaves five.
    EXPECT_EQ(t.tree.Items()->GetCount(), 5);
}

// Deleting a subtree fires OnDeletion for each of its nodes, the subtree root first and then
// pre-order, and fires no collapse events.
TEST(Tree2View, DeletingASubtreeReportsEveryNodeAndTouchesNoOtherParent)
{
    SmallTree t;
    t.root->Expand(true);
    std::vector<std::string> deleted;
    t.tree.OnDeletion = [&](TCustomTree2View*, TTree2Node* n) { deleted.push_back(n->Text()); };
    EventLog log;
    log.attach(t.tree);
    t.a->Delete();
    EXPECT_EQ(deleted, (std::vector<std::string>{"a", "a1", "a1x", "a2"}));
    // root still has b, and the nodes inside a are not collapsed one by one.
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(t.root->Expanded());
    // root, b and b1 remain: 7 - 4 = 3.
    EXPECT_EQ(t.tree.Items()->GetCount(), 3);
    t.tree.OnDeletion = nullptr; // `deleted` goes before the tree
}

// Clear on a 4051-node tree fires OnDeletion once per node, fires no collapse events, and leaves
// Clearing() false once it returns.
TEST(Tree2View, ClearingALargeTreeCollapsesNoParent)
{
    TTree2View tree;
    auto* items = tree.Items();
    // BeginUpdate and EndUpdate are paired around the bulk add.
    items->BeginUpdate();
    TTree2Node* root = items->AddChildObject(nullptr, "root", nullptr);
    for (int g = 0; g < 50; ++g) {
        TTree2Node* group = items->AddChildObject(root, "group" + std::to_string(g), nullptr);
        for (int b = 0; b < 80; ++b)
            items->AddChildObject(group, "brush" + std::to_string(b), nullptr);
    }
    items->EndUpdate();
    root->Expand(true);
    // 1 root + 50 groups + 50 * 80 brushes = 4051 nodes.
    ASSERT_EQ(items->GetCount(), 1 + 50 + 50 * 80);

    EventLog log;
    log.attach(tree);
    int deletions = 0;
    tree.OnDeletion = [&](TCustomTree2View*, TTree2Node*) { ++deletions; };
    items->Clear();
    EXPECT_EQ(items->GetCount(), 0);
    EXPECT_EQ(deletions, 1 + 50 + 50 * 80);
    EXPECT_TRUE(log.lines.empty());
    EXPECT_FALSE(items->Clearing());
    tree.OnDeletion = nullptr;
}

// SetSelection expands every ancestor through the asking path, marks the node as selected and as
// drop target, and fires OnChange.
TEST(Tree2View, SelectingRevealsTheNodeAndDropHighlightsIt)
{
    SmallTree t;
    t.tree.show();
    std::vector<TTree2Node*> changes;
    t.tree.OnChange = [&](TCustomTree2View*, TTree2Node* n) { changes.push_back(n); };
    EventLog log;
    log.attach(t.tree);

    t.tree.SetSelection(t.a1x);
    EXPECT_TRUE(t.root->Expanded());
    EXPECT_TRUE(t.a->Expanded());
    EXPECT_TRUE(t.a1->Expanded());
    EXPECT_EQ(t.tree.GetSelection(), t.a1x);
    // Selecting also moves the drop highlight to the node.
    EXPECT_EQ(t.tree.DropTarget(), t.a1x);
    EXPECT_TRUE(t.a1x->Selected());
    EXPECT_TRUE(t.a1x->DropTarget());
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), t.a1x);
    // The revealing expansions were asked like a user's.
    EXPECT_EQ(log.lines.front(), "expanding root");

    // Clearing the selection fires OnChange with nullptr but leaves the drop target where it was.
    t.tree.SetSelection(nullptr);
    EXPECT_EQ(t.tree.GetSelection(), nullptr);
    EXPECT_EQ(t.tree.DropTarget(), t.a1x);
    EXPECT_EQ(changes.back(), nullptr);

    // A deleted drop target is forgotten, not left dangling.
    t.a1x->Delete();
    EXPECT_EQ(t.tree.DropTarget(), nullptr);
}

// When the selected node is deleted, the view selects some other node and reports it through
// OnChange. The test does not pin down which node.
TEST(Tree2View, DeletingTheSelectedNodeMovesTheSelectionOn)
{
    SmallTree t;
    t.tree.show();
    t.root->Expand(true);
    std::vector<TTree2Node*> changes;
    t.tree.OnChange = [&](TCustomTree2View*, TTree2Node* n) { changes.push_back(n); };
    t.tree.SetSelection(t.a);
    t.a->Delete();
    ASSERT_NE(t.tree.GetSelection(), nullptr);
    EXPECT_EQ(changes.back(), t.tree.GetSelection());
    EXPECT_EQ(t.tree.Items()->GetCount(), 3);
    // changes is declared after the tree, so the handler is removed before the vector is
    // destroyed.
    t.tree.OnChange = nullptr;
}

// OnChanging is asked for every attempt, whether it comes from SetSelection, a mouse click or a
// key press. Answering false keeps the old selection.
TEST(Tree2View, ChangingCanRefuseANewSelection)
{
    SmallTree t;
    t.tree.show();
    t.root->Expand(false);
    t.tree.SetSelection(t.root);
    std::vector<std::string> asked;
    bool allow = false;
    t.tree.OnChanging = [&](TCustomTree2View*, TTree2Node* n, bool& ok) {
        asked.push_back(n->Text());
        ok = allow;
    };
    t.tree.SetSelection(t.b);
    EXPECT_EQ(t.tree.GetSelection(), t.root);
    // a's rectangle is taken while root is expanded and used again for the second click.
    QRect r = t.tree.visualItemRect(t.a);
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(t.tree.GetSelection(), t.root);
    t.tree.setFocus();
    QTest::keyClick(t.tree.viewport(), Qt::Key_Down);
    EXPECT_EQ(t.tree.GetSelection(), t.root);
    // Three questions: b from SetSelection, a from the click, and a again from the Down key, which
    // would move from root to a.
    EXPECT_EQ(asked, (std::vector<std::string>{"b", "a", "a"}));

    allow = true;
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(t.tree.GetSelection(), t.a);
}

// OnMouseDown and OnMouseUp receive the button. Each click must give its down before its up, for
// the right button as for the left.
TEST(Tree2View, MouseButtonsReachTheProgram)
{
    SmallTree t;
    t.tree.show();
    std::vector<std::string> seen;
    t.tree.OnMouseDown = [&](TCustomTree2View*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        seen.push_back(b == Qt::RightButton ? "down right" : "down left");
    };
    t.tree.OnMouseUp = [&](TCustomTree2View*, Qt::MouseButton b, Qt::KeyboardModifiers, int, int) {
        seen.push_back(b == Qt::RightButton ? "up right" : "up left");
    };
    QRect r = t.tree.visualItemRect(t.root);
    // The right-button release arrives as it does for the left one.
    QTest::mouseClick(t.tree.viewport(), Qt::RightButton, {}, r.center());
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(seen, (std::vector<std::string>{"down right", "up right", "down left", "up left"}));
}

// With an image list set, icon(0) shows ImageIndex normally and SelectedIndex while the node is
// selected. Here red is index 0 and blue is index 1.
TEST(Tree2View, SelectedNodeShowsItsSelectedImage)
{
    SmallTree t;
    QPixmap red(8, 8), blue(8, 8);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    t.tree.SetImages({QIcon(red), QIcon(blue)});
    t.b->SetImageIndex(0);
    t.b->SetSelectedIndex(1);
    // Samples the centre pixel of the icon drawn at 8x8.
    auto colourOf = [](const QIcon& icon) { return icon.pixmap(8, 8).toImage().pixelColor(4, 4); };
    EXPECT_EQ(colourOf(t.b->icon(0)), QColor(Qt::red));
    t.tree.SetSelection(t.b);
    EXPECT_EQ(colourOf(t.b->icon(0)), QColor(Qt::blue));
    // Moving the selection away gives b its normal image again.
    t.tree.SetSelection(t.root);
    EXPECT_EQ(colourOf(t.b->icon(0)), QColor(Qt::red));
    // An index outside the image list shows no image.
    t.b->SetImageIndex(7);
    EXPECT_TRUE(t.b->icon(0).isNull());
}

// Tree-wide CustomSort with a compare function reorders the siblings at every level and keeps
// expansion. A node's CustomSort(nullptr, user) uses OnCompare, passes it the user value, and
// reorders only that node's children.
TEST(Tree2View, CustomSortOrdersEveryLevelAndKeepsExpansion)
{
    TTree2View tree;
    auto* items = tree.Items();
    TTree2Node* root = items->AddChildObject(nullptr, "root", nullptr);
    // Images as kinds: groups (1) before entities (2) before brushes (3), then by text.
    struct Node { const char* text; int image; };
    for (Node s : {Node{"zeta", 2}, Node{"beta", 3}, Node{"alpha", 2}, Node{"gamma", 1}}) {
        TTree2Node* n = items->AddChildObject(root, s.text, nullptr);
        n->SetImageIndex(s.image);
    }
    // The children are in insertion order (zeta, beta, alpha, gamma), so gamma is fourth.
    TTree2Node* gamma = root->GetFirstChild()->GetNextSibling()->GetNextSibling()->GetNextSibling();
    ASSERT_EQ(gamma->Text(), "gamma");
    for (const char* c : {"c3", "c1", "c2"})
        items->AddChildObject(gamma, c, nullptr);
    root->Expand(true);

    // Returns negative, zero or positive: the image index difference first, then locale-aware
    // text. For example, gamma (1) against alpha (2) gives -1, so gamma comes first; alpha against
    // zeta, both 2, is decided by text.
    TTree2Node::TCompare byKind = [](TTree2Node* a, TTree2Node* b, long) {
        if (a->ImageIndex() != b->ImageIndex())
            return a->ImageIndex() - b->ImageIndex();
        return QString::localeAwareCompare(QString::fromStdString(a->Text()), QString::fromStdString(b->Text()));
    };
    EXPECT_TRUE(tree.CustomSort(byKind, 0));
    std::vector<std::string> order;
    for (int i = 0; i < items->GetCount(); ++i)
        order.push_back(items->GetNodeFromIndex(i)->Text());
    // gamma comes first with its children sorted c1, c2, c3, then alpha and zeta (image 2), then
    // beta (image 3).
    EXPECT_EQ(order, (std::vector<std::string>{"root", "gamma", "c1", "c2", "c3", "alpha", "zeta", "beta"}));
    EXPECT_TRUE(gamma->Expanded());

    // Without a function the OnCompare handler decides; it gets the user value.
    long seenUser = 0;
    tree.OnCompare = [&](TTree2Node* a, TTree2Node* b, long user) {
        seenUser = user;
        // The negated compare gives descending text, so c3 comes first.
        return -QString::localeAwareCompare(QString::fromStdString(a->Text()), QString::fromStdString(b->Text()));
    };
    EXPECT_TRUE(gamma->CustomSort(nullptr, 42));
    EXPECT_EQ(seenUser, 42);
    EXPECT_EQ(gamma->GetFirstChild()->Text(), "c3");
    // The root's children were not touched by the node sort.
    EXPECT_EQ(root->GetFirstChild(), gamma);
}

// SetSortType(stText) sorts the existing siblings at once. After that it keeps added and renamed
// nodes in text order at each level.
TEST(Tree2View, TextSortOrderKeepsSiblingsSortedAsTheyComeAndChange)
{
    TTree2View tree;
    auto* items = tree.Items();
    TTree2Node* late = items->AddChildObject(nullptr, "walls", nullptr);
    items->AddChildObject(nullptr, "arches", nullptr);
    tree.SetSortType(stText); // sorts what is there
    EXPECT_EQ(items->GetFirstNode()->Text(), "arches");
    TTree2Node* doors = items->AddChildObject(nullptr, "doors", nullptr);
    for (const char* name : {"z", "m", "a", "m"})
        items->AddChildObject(doors, name, nullptr);
    std::vector<std::string> order;
    for (int i = 0; i < items->GetCount(); ++i)
        order.push_back(items->GetNodeFromIndex(i)->Text());
    // The duplicate "m" is kept, so doors' children come out as a, m, m, z.
    EXPECT_EQ(order, (std::vector<std::string>{"arches", "doors", "a", "m", "m", "z", "walls"}));
    // Renaming walls to bridges moves it to between arches and doors.
    late->SetText("bridges");
    EXPECT_EQ(items->GetFirstNode()->GetNextSibling(), late);
}

// Through the TObjectTree base, nodes come back as TTreeNodeRef. SortChildren orders root's
// children by text, so func_door comes before light. Text set through the interface shows as Qt's
// column 0 text.
TEST(Tree2View, ObjectTreeInterfaceAddsAndSortsForTheMap)
{
    TTree2View tree;
    TObjectTree& objects = tree;
    TTreeNodeRef* root = objects.AddChildObject(nullptr, "level", nullptr);
    objects.AddChildObject(root, "light", nullptr);
    TTreeNodeRef* door = objects.AddChildObject(root, "func_door", nullptr);
    door->SetImageIndex(2);
    objects.SortChildren(root);
    // The ref returned by the interface must be a TTree2Node.
    auto* rootNode = dynamic_cast<TTree2Node*>(root);
    ASSERT_NE(rootNode, nullptr);
    EXPECT_EQ(rootNode->GetFirstChild()->Text(), "func_door");
    EXPECT_EQ(rootNode->GetFirstChild()->ImageIndex(), 2);
    door->SetText("a_door");
    EXPECT_EQ(rootNode->GetFirstChild()->text(0).toStdString(), "a_door");
}

// EditText returns false when the tree is read-only or OnEditing refuses, and otherwise opens a
// QLineEdit in the viewport. On commit, OnEdited gets the text by reference, and whatever the
// handler leaves there becomes the node's text.
TEST(Tree2View, InPlaceEditingAsksFirstAndHandsTheTextToOnEdited)
{
    SmallTree t;
    t.tree.show();
    t.tree.SetReadOnly(true);
    EXPECT_FALSE(t.b->EditText());

    t.tree.SetReadOnly(false);
    t.tree.OnEditing = [&](TCustomTree2View*, TTree2Node* n, bool& allow) { allow = n != t.root; };
    EXPECT_FALSE(t.root->EditText());

    std::string edited;
    t.tree.OnEdited = [&](TCustomTree2View*, TTree2Node*, std::string& text) {
        edited = text;
        // The handler changes the stored text, so "renamed" is saved as "renamed!".
        text += "!";
    };
    ASSERT_TRUE(t.b->EditText());
    auto* editor = t.tree.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("renamed");
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents(); // the editor commits through a queued call
    EXPECT_EQ(edited, "renamed");
    EXPECT_EQ(t.b->Text(), "renamed!");
}

// Every change of the nodes ends an open edit without its text: the node, or what it stands
// for, may not outlive the change. The user's own click on another node still takes the text.
TEST(Tree2View, AnOpenEditEndsBeforeTheNodesChange)
{
    // Each case pairs a name for SCOPED_TRACE with an action that runs while an edit is open on
    // a1.
    struct Change {
        const char* what;
        std::function<void(SmallTree&)> make;
    } const changes[] = {
        {"the edited node deleted", [](SmallTree& t) { t.a1->Delete(); }},
        {"its parent deleted", [](SmallTree& t) { t.a->Delete(); }},
        {"another node deleted", [](SmallTree& t) { t.b1->Delete(); }},
        {"a node added", [](SmallTree& t) { t.tree.Items()->AddChildObject(t.b, "b2", nullptr); }},
        {"siblings sorted", [](SmallTree& t) { t.a->CustomSort(nullptr, 0); }},
        {"the tree sorted", [](SmallTree& t) { t.tree.CustomSort(nullptr, 0); }},
        {"the tree cleared", [](SmallTree& t) { t.tree.Items()->Clear(); }},
        {"another node selected", [](SmallTree& t) { t.tree.SetSelection(t.b1); }},
        {"selection moved by Qt", [](SmallTree& t) { t.tree.setCurrentItem(t.b); }},
    };
    // Each case gets a fresh tree, so one case cannot affect the next.
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        SmallTree t;
        t.tree.show();
        int edits = 0;
        t.tree.OnEdited = [&](TCustomTree2View*, TTree2Node*, std::string&) { ++edits; };
        t.tree.SetSelection(t.a1);
        ASSERT_TRUE(t.a1->EditText());
        auto* editor = t.tree.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText("typed");
        // The editor holds uncommitted text when the change is made.
        c.make(t);
        QApplication::processEvents();
        // OnEdited must not have run, and no editor may still be visible.
        EXPECT_EQ(edits, 0);
        for (QLineEdit* e : t.tree.viewport()->findChildren<QLineEdit*>())
            EXPECT_FALSE(e->isVisible()) << "the edit is still open";
    }
    // A click on another node is the user's own end of the edit: the text is taken.
    SmallTree t;
    t.tree.show();
    // GetFirstNode is root. Expanding everything gives b a visible rectangle to click.
    t.tree.Items()->GetFirstNode()->Expand(true);
    std::string edited;
    t.tree.OnEdited = [&](TCustomTree2View*, TTree2Node*, std::string& text) { edited = text; };
    t.tree.SetSelection(t.a1);
    ASSERT_TRUE(t.a1->EditText());
    auto* editor = t.tree.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("typed");
    // Clicking b ends the edit from outside the editor. OnEdited receives "typed", and a1 keeps
    // it.
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, t.tree.visualItemRect(t.b).center());
    QApplication::processEvents();
    EXPECT_EQ(edited, "typed");
    EXPECT_EQ(t.a1->Text(), "typed");
}

// A refused drag brings no leave: the row it passed over loses its highlight at once; a drop
// puts the highlight back where the drag found it before the program hears of the drop.
TEST(Tree2View, ARefusedOrDroppedDragLeavesTheHighlightWhereItWas)
{
    // A refused drag enter is not accepted and sets no drop target. An accepted enter over b makes
    // b the drop target, and the drop puts the target back to a1 before OnDragDrop runs.
    SmallTree t;
    t.tree.show();
    t.tree.Items()->GetFirstNode()->Expand(true);
    QMimeData mime;
    const QPoint overB = t.tree.visualItemRect(t.b).center();
    // Returning false from OnDragOver refuses the drag.
    t.tree.OnDragOver = [](TCustomTree2View*, QObject*, int, int) { return false; };
    QDragEnterEvent refused(overB, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.tree.viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_EQ(t.tree.DropTarget(), nullptr);

    // Selecting a1 also makes it the drop target, and this is the highlight the drop must put
    // back.
    t.tree.SetSelection(t.a1);
    TTree2Node* highlightAtDrop = nullptr;
    t.tree.OnDragOver = [](TCustomTree2View*, QObject*, int, int) { return true; };
    t.tree.OnDragDrop = [&](TCustomTree2View* v, QObject*, int, int) { highlightAtDrop = v->DropTarget(); };
    QDragEnterEvent enter(overB, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.tree.viewport(), &enter);
    ASSERT_EQ(t.tree.DropTarget(), t.b);
    QDropEvent drop(overB, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.tree.viewport(), &drop);
    EXPECT_EQ(highlightAtDrop, t.a1);
    EXPECT_EQ(t.tree.DropTarget(), t.a1);
    // b's row keeps no background colour from the drag highlight.
    EXPECT_FALSE(t.b->data(0, Qt::BackgroundRole).isValid());
}

// GetNodeAt maps viewport points to nodes. GetHitTestInfoAt returns a bit set indexed by the ht
// values. GetTopItem gives the first visible row.
TEST(Tree2View, NodeAtPointAndHitTests)
{
    SmallTree t;
    t.tree.show();
    t.root->Expand(false);
    QRect r = t.tree.visualItemRect(t.a);
    EXPECT_EQ(t.tree.GetNodeAt(r.center().x(), r.center().y()), t.a);
    EXPECT_NE(t.tree.GetHitTestInfoAt(r.left() + 2, r.center().y()) & (1u << htOnItem), 0u);
    // Five pixels left of a's rectangle falls in the indentation, where the expand button of a
    // (which has children) is drawn.
    EXPECT_NE(t.tree.GetHitTestInfoAt(r.left() - 5, r.center().y()) & (1u << htOnButton), 0u);
    const int below = t.tree.viewport()->height() - 2;
    // Only three rows are showing, so the bottom of the 300-pixel view is empty.
    EXPECT_EQ(t.tree.GetNodeAt(10, below), nullptr);
    EXPECT_NE(t.tree.GetHitTestInfoAt(10, below) & (1u << htNowhere), 0u);
    EXPECT_NE(t.tree.GetHitTestInfoAt(t.tree.viewport()->width() + 3, 10) & (1u << htToRight), 0u);
    EXPECT_NE(t.tree.GetHitTestInfoAt(10, -3) & (1u << htAbove), 0u);
    EXPECT_EQ(t.tree.GetTopItem(), t.root);
}

namespace {

// Drag events made by a test never pass the application's dispatch (no drag is running), so
// they are handed to the tree's own handlers.
class ProbeTree : public TTree2View {
public:
    using TCustomTree2View::dropEvent;
    using TCustomTree2View::eventFilter;
};

// A tree tall enough to scroll, its vertical bar in the middle of its range.
struct TallTree {
    // A ProbeTree, so the tests can call eventFilter and dropEvent directly.
    ProbeTree tree;
    TallTree()
    {
        tree.resize(200, 200);
        // 200 rows overflow a 200-pixel widget, so the vertical bar has a range.
        for (int i = 0; i < 200; ++i)
            tree.Items()->AddChildObject(nullptr, "node" + std::to_string(i), nullptr);
        tree.show();
        // Pending events are handled first, so the value below is chosen within the bar's laid-out
        // range.
        QApplication::processEvents();
        QScrollBar* bar = tree.verticalScrollBar();
        // The middle value leaves room to scroll both up and down.
        bar->setValue((bar->minimum() + bar->maximum()) / 2);
    }
    int value() const { return tree.verticalScrollBar()->value(); }
    // Four pixels past the viewport's right edge lands on the vertical scroll bar.
    int x() const { return tree.viewport()->width() + 4; } // over the vertical scroll bar
    int h() const { return tree.viewport()->height(); }
};

} // namespace

// DragOverAt with x over the bar scrolls according to the zone y falls in. Near the top or bottom
// edge it jumps to that end; in the arrow zones it moves one singleStep; elsewhere in the upper or
// lower half it moves one pageStep. With no OnDragOver handler it returns false.
TEST(Tree2View, DraggingOverTheScrollBarScrollsByZone)
{
    struct Zone { const char* name; int y; int expectedDelta; bool toEnd; };
    TallTree probe;
    const int h = probe.h();
    const int page = probe.tree.verticalScrollBar()->pageStep();
    const int line = probe.tree.verticalScrollBar()->singleStep();
    // Sample points are 3 and h-3 for the edges, 10 and h-10 for the arrow zones, and h/2 minus or
    // plus 20 for the halves. Only these points are checked, not the zone boundaries.
    const Zone zones[] = {
        {"top edge", 3, 0, true},           {"bottom edge", h - 3, 0, true},
        {"up arrow zone", 10, -line, false}, {"down arrow zone", h - 10, line, false},
        {"upper half", h / 2 - 20, -page, false}, {"lower half", h / 2 + 20, page, false},
    };
    for (const Zone& z : zones) {
        TallTree t;
        const int before = t.value();
        // A null source, as for a drag from outside the program.
        EXPECT_FALSE(t.tree.DragOverAt(nullptr, t.x(), z.y)) << z.name; // no handler: not accepted
        QScrollBar* bar = t.tree.verticalScrollBar();
        // The top edge goes to the minimum and the bottom edge to the maximum.
        if (z.toEnd)
            EXPECT_EQ(t.value(), z.y < h / 2 ? bar->minimum() : bar->maximum()) << z.name;
        else
            EXPECT_EQ(t.value() - before, z.expectedDelta) << z.name;
    }

    // One page per drag-over message while the pointer rests in the upper half.
    TallTree t;
    const int start = t.value();
    t.tree.DragOverAt(nullptr, t.x(), h / 2 - 20);
    t.tree.DragOverAt(nullptr, t.x(), h / 2 - 20);
    // Two calls in the upper half move two pages up, clamped at the minimum.
    EXPECT_EQ(t.value(), std::max(t.tree.verticalScrollBar()->minimum(), start - 2 * page));

    // Inside the client area nothing scrolls; the node under the pointer is drop-highlighted.
    const int still = t.value();
    // (20, 3) is inside the viewport, on the top visible row.
    TTree2Node* over = t.tree.GetNodeAt(20, 3);
    ASSERT_NE(over, nullptr);
    t.tree.DragOverAt(nullptr, 20, 3);
    EXPECT_EQ(t.value(), still);
    EXPECT_EQ(t.tree.DropTarget(), over);
}

// The filter consumes and accepts a drag move on the bar. y = 3 is in the top edge zone, so the
// bar jumps to its minimum. OnDragOver gets a null source and an x in tree coordinates at or past
// the viewport width.
TEST(Tree2View, DragEventsOnTheScrollBarReachTheTree)
{
    TallTree t;
    QScrollBar* bar = t.tree.verticalScrollBar();
    // A non-null marker lets the test see that the handler really set the source to nullptr; it is
    // never dereferenced.
    QObject* seenSource = reinterpret_cast<QObject*>(1);
    int seenX = 0;
    t.tree.OnDragOver = [&](TCustomTree2View*, QObject* source, int x, int) {
        seenSource = source;
        seenX = x;
        return true;
    };
    QMimeData mime;
    QDragMoveEvent move(QPoint(bar->width() / 2, 3), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(t.tree.eventFilter(bar, &move));
    EXPECT_EQ(t.value(), bar->minimum());
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(seenSource, nullptr);
    EXPECT_GE(seenX, t.tree.viewport()->width());
}

// The enter on the bar is accepted even though OnDragOver refuses, since no node is beside the
// tree, so further moves keep arriving. The enter and the move each scroll one page down, giving
// start + 2 pages, clamped at the maximum.
TEST(Tree2View, ADragOverTheScrollBarKeepsPageScrollingWhereNoNodeTakesIt)
{
    TallTree t;
    QScrollBar* bar = t.tree.verticalScrollBar();
    // As a program whose drops need a node under the pointer: none is beside the tree.
    t.tree.OnDragOver = [](TCustomTree2View* v, QObject*, int x, int y) { return v->GetNodeAt(x, y) != nullptr; };
    QMimeData mime;
    const int start = t.value();
    // Thirty pixels above the bar's bottom lies in the lower half, clear of the edge and arrow
    // zones.
    const QPoint below(bar->width() / 2, bar->height() - 30);
    QDragEnterEvent enter(below, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(t.tree.eventFilter(bar, &enter));
    EXPECT_TRUE(enter.isAccepted()) << "a refused enter brings the bar no further moves";
    QDragMoveEvent move(below, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(t.tree.eventFilter(bar, &move));
    EXPECT_EQ(t.value(), std::min(bar->maximum(), start + 2 * bar->pageStep()));
}

// A drag leave, whether sent to the viewport or passed through eventFilter for the bar, clears
// both the view's drop target and the node's DropTarget flag.
TEST(Tree2View, TheDropHighlightGoesWhenTheDragLeaves)
{
    TallTree t;
    t.tree.OnDragOver = [](TCustomTree2View*, QObject*, int, int) { return true; };
    TTree2Node* over = t.tree.GetNodeAt(20, 3);
    ASSERT_NE(over, nullptr);
    QMimeData mime;
    QDragEnterEvent enter(QPoint(20, 3), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.tree.viewport(), &enter);
    ASSERT_EQ(t.tree.DropTarget(), over);
    QDragLeaveEvent leave;
    QApplication::sendEvent(t.tree.viewport(), &leave);
    EXPECT_EQ(t.tree.DropTarget(), nullptr);
    EXPECT_FALSE(over->DropTarget());
    // Likewise from the scroll bar.
    t.tree.DragOverAt(nullptr, 20, 3);
    ASSERT_EQ(t.tree.DropTarget(), over);
    QDragLeaveEvent leaveBar;
    t.tree.eventFilter(t.tree.verticalScrollBar(), &leaveBar);
    EXPECT_EQ(t.tree.DropTarget(), nullptr);
}

// dropEvent calls OnDragDrop once and never moves Qt items. a and b keep their places even with b
// current and the drop landing on a.
TEST(Tree2View, DropsGoToTheProgramAndNeverMoveItems)
{
    ProbeTree tree;
    tree.show();
    TTree2Node* root = tree.Items()->AddChildObject(nullptr, "root", nullptr);
    TTree2Node* a = tree.Items()->AddChildObject(root, "a", nullptr);
    TTree2Node* b = tree.Items()->AddChildObject(root, "b", nullptr);
    root->Expand(true);
    int drops = 0;
    tree.OnDragOver = [](TCustomTree2View*, QObject*, int, int) { return true; };
    tree.OnDragDrop = [&](TCustomTree2View*, QObject*, int, int) { ++drops; };
    QRect r = tree.visualItemRect(a);
    // Making b current mimics the item Qt's own internal move would take as the drag source.
    tree.setCurrentItem(b);
    QMimeData mime;
    QDropEvent drop(QPointF(r.center()), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    tree.dropEvent(&drop);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(tree.Items()->GetCount(), 3);
    EXPECT_EQ(b->GetParent(), root);
    EXPECT_EQ(a->GetNextSibling(), b);
}

// Writes a picture of the expanded tree with a1 selected; the test only checks that the file was
// saved.
TEST(Tree2View, Screenshot)
{
    SmallTree t;
    QPixmap folder(16, 16);
    folder.fill(QColor(200, 170, 60));
    t.tree.SetImages({QIcon(folder)});
    t.tree.show();
    t.root->Expand(true);
    t.tree.SetSelection(t.a1);
    EXPECT_TRUE(testsupport::saveScreenshot(&t.tree, testsupport::screenshotDir() + "/vwidgets_tree2view.png"));
}

// HintAt returns OnGetHint's text for the node under the point, and an empty string where there is
// no node. The tooltip event shows that text with each \r turned into \n.
TEST(HintTree, HintOfTheNodeUnderTheMouse)
{
    THintTree tree;
    tree.resize(200, 200);
    TTree2Node* arch = tree.Items()->AddChildObject(nullptr, "arch", nullptr);
    tree.Items()->AddChildObject(nullptr, "silent", nullptr);
    tree.OnGetHint = [](TTree2Node* n) { return n->Text() == "arch" ? std::string("a round arch\rtwo lines") : std::string(); };
    tree.show();
    QRect r = tree.visualItemRect(arch);
    EXPECT_EQ(tree.HintAt(r.center().x(), r.center().y()), "a round arch\rtwo lines");
    // Below the two rows there is no node, so the hint is empty.
    EXPECT_EQ(tree.HintAt(10, tree.viewport()->height() - 2), "");

    // A template's line breaks show as lines.
    QHelpEvent help(QEvent::ToolTip, r.center(), tree.viewport()->mapToGlobal(r.center()));
    // Sending the tooltip event to the viewport shows the hint of the node at the event's
    // position.
    QApplication::sendEvent(tree.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), "a round arch\ntwo lines");
}
