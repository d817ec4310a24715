/*
 * Keeps the brushes of an entity or group and builds their subtracted form, where each kept
 * positive brush is cut by every negative brush in name order and the fragments go to a second
 * list owned here. GetBrush and GetResultBrush bring pending transforms up to date on read.
 * ComputeSubtraction refills the fragment list, ApplySubtraction turns the fragments into the
 * brushes themselves, and ExportBrushes picks either fragments or plain brushes for map source.
 */
#include "level-editor/core/brushlist.h"

#include "platform/core/strings.h"
#include "level-editor/common/vcore/numbers.h"

#include <memory>

namespace vantor {

namespace {

// Frees the brushes of a work set.
struct BrushSet {
    // Owned pointers: clear() and the destructor free each one, so a brush handed elsewhere must
    // be taken out of items first.
    std::vector<TQBrush*> items;
    BrushSet() = default;
    BrushSet(const BrushSet&) = delete;
    BrushSet& operator=(const BrushSet&) = delete;
    ~BrushSet() { clear(); }
    void clear()
    {
        for (TQBrush* b : items)
            delete b;
        items.clear();
    }
};

} // namespace

TQBrush* TQBrushList::GetBrush(int i) const
{
    TQBrush* b = brushes_.Get(i);
    // Transforms are applied lazily, so a brush marked changed is rebuilt here before anyone reads
    // its geometry.
    if (b->Changed())
        b->ApplyTransforms();
    return b;
}

TQBrush* TQBrushList::GetResultBrush(int i) const
{
    TQBrush* b = results_.Get(i);
    if (b->Changed())
        b->ApplyTransforms();
    return b;
}

void TQBrushList::CountBrushes(bool visibleOnly, int& positive, int& negative, int& visible) const
{
    // visible counts every visible brush, while positive and negative skip hidden brushes only
    // when visibleOnly is set.
    positive = negative = visible = 0;
    for (const TQBrush* b : brushes_) {
        if (b->Visible())
            ++visible;
        if (visibleOnly && !b->Visible())
            continue;
        if (b->Negative())
            ++negative;
        else
            ++positive;
    }
}

bool TQBrushList::AllNegative() const
{
    // An empty list is not all negative, so an entity without brushes gets no such report.
    if (brushes_.Empty())
        return false;
    for (const TQBrush* b : brushes_)
        if (!b->Negative())
            return false;
    return true;
}

void TQBrushList::ComputeSubtraction(bool visibleOnly)
{
    results_.Clear();
    BrushSet negatives, positives, other;
    for (const TQBrush* b : brushes_) {
        if (visibleOnly && !b->Visible())
            continue;
        // Work copies have no parent, so their applied transform is the brush's own, and the cuts
        // never touch the list's brushes.
        std::unique_ptr<TQBrush> copy(CopyBrush(*b));
        copy->SetParent(nullptr);
        copy->ApplyTransforms();
        (copy->Negative() ? negatives : positives).items.push_back(copy.release());
    }
    // Sorted ascending by name, so the cutters apply in the same order on every run.
    auto& neg = negatives.items;
    for (std::size_t i = 0; i < neg.size(); ++i)
        for (std::size_t j = i + 1; j < neg.size(); ++j)
            if (neg[i]->Name() > neg[j]->Name())
                std::swap(neg[i], neg[j]);

    // Two sets take turns: each cutter cuts every piece of the last round into next, whose old
    // pieces are freed first. With no negatives the positives pass through unchanged, and with no
    // positives nothing results.
    BrushSet* current = &positives;
    BrushSet* next = &other;
    for (const TQBrush* cutter : neg) {
        next->clear();
        for (const TQBrush* b : current->items)
            b->Subtract(*cutter, next->items);
        std::swap(current, next);
    }
    if (current->items.empty())
        return;
    // Fragments are reparented to the first brush's parent, which is taken as the owner of the
    // whole list.
    TQMovable* parent = brushes_.Empty() ? nullptr : brushes_.Get(0)->Parent();
    for (const TQBrush* b : current->items) {
        std::unique_ptr<TQBrush> copy(CopyBrush(*b));
        copy->SetParent(parent);
        copy->ApplyTransforms();
        results_.Add(copy.release());
    }
}

void TQBrushList::ApplySubtraction()
{
    int positive = 0, negative = 0, visible = 0;
    CountBrushes(false, positive, negative, visible);
    if (negative == 0)
        return;
    ComputeSubtraction(false);
    // The fragments are copied before the list's brushes are freed: a failing copy leaves the
    // list as it was.
    BrushSet fresh;
    for (const TQBrush* r : results_) {
        fresh.items.push_back(CopyBrush(*r));
        fresh.items.back()->SetClassName("custom");
    }
    brushes_.Clear();
    for (TQBrush* b : fresh.items)
        brushes_.Add(b);
    // The brushes now belong to brushes_, and emptying items keeps the set's destructor from
    // freeing them.
    fresh.items.clear();
    results_.Clear();
}

std::vector<TQBrush*> TQBrushList::ExportBrushes(bool visibleOnly)
{
    std::vector<TQBrush*> out;
    int positive = 0, negative = 0, visible = 0;
    CountBrushes(visibleOnly, positive, negative, visible);
    if (visibleOnly && visible == 0)
        return out;
    // The pointers come from results_ or brushes_ and stay owned by the list.
    if (negative > 0) {
        ComputeSubtraction(visibleOnly);
        for (int i = 0; i < results_.Count(); ++i)
            out.push_back(GetResultBrush(i));
    } else {
        for (int i = 0; i < brushes_.Count(); ++i)
            if (!visibleOnly || brushes_.Get(i)->Visible())
                out.push_back(GetBrush(i));
    }
    return out;
}

void TQBrushList::FillTextureUsage(TTextureUsageList& list) const
{
    for (const TQBrush* b : brushes_)
        for (int i = 0; i < b->PlaneCount(); ++i)
            CountTextureUse(list, b->GetPlane(i)->Texture(), false);
}

// Only the texture's lower-cased name is compared, so any spelling of the old name is replaced by
// newName.
void TQBrushList::ReplaceTexture(const std::string& oldName, const std::string& newName)
{
    for (const TQBrush* b : brushes_)
        for (int i = 0; i < b->PlaneCount(); ++i)
            if (plat::lowerCase(b->GetPlane(i)->Texture()) == oldName)
                b->GetPlane(i)->SetTexture(newName);
}

} // namespace vantor
