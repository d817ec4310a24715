// Level tree costs at the size of a large level: filling, clearing and sorting a tree of one
// node per brush, and deleting single brushes from a full group.
#include "level-editor/common/widgets/tree2view.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace vantor;

namespace {

// `groups` groups of `brushes` brushes under one root, in reverse name order.
void fill(TTree2View& tree, int groups, int brushes)
{
    auto* items = tree.Items();
    items->BeginUpdate();
    TTree2Node* root = items->AddChildObject(nullptr, "level", nullptr);
    for (int g = groups - 1; g >= 0; --g) {
        TTree2Node* group = items->AddChildObject(root, "group" + std::to_string(g), nullptr);
        for (int b = brushes - 1; b >= 0; --b)
            items->AddChildObject(group, "brush" + std::to_string(b), nullptr);
    }
    items->EndUpdate();
}

} // namespace

static void BM_FillAndClearLevelTree(benchmark::State& state)
{
    TTree2View tree;
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        fill(tree, n, 100);
        tree.Items()->GetFirstNode()->Expand(true);
        tree.Items()->Clear();
    }
    state.SetItemsProcessed(state.iterations() * (1 + n + n * 100));
}
BENCHMARK(BM_FillAndClearLevelTree)->Arg(10)->Arg(100);

static void BM_SortLevelTree(benchmark::State& state)
{
    TTree2View tree;
    fill(tree, 100, 100);
    TTree2Node::TCompare byText = [](TTree2Node* a, TTree2Node* b, long) {
        return a->Text().compare(b->Text());
    };
    bool forward = true;
    TTree2Node::TCompare backwards = [](TTree2Node* a, TTree2Node* b, long) {
        return b->Text().compare(a->Text());
    };
    for (auto _ : state) {
        tree.CustomSort(forward ? byText : backwards, 0);
        forward = !forward;
    }
    state.SetItemsProcessed(state.iterations() * (1 + 100 + 100 * 100));
}
BENCHMARK(BM_SortLevelTree);

static void BM_DeleteBrushFromFullGroup(benchmark::State& state)
{
    TTree2View tree;
    fill(tree, 1, 10000);
    TTree2Node* group = tree.Items()->GetFirstNode()->GetFirstChild();
    group->Expand(false);
    for (auto _ : state) {
        group->GetFirstChild()->Delete();
        state.PauseTiming();
        tree.Items()->AddChildObject(group, "brush", nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DeleteBrushFromFullGroup);
