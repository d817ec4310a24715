/*
 * Implements the generic container on top of the item primitives GetItem, PutItem, InsertItem and
 * DeleteItem, which TCollection implements with a vector of item pointers. Add and InsertAt apply
 * the duplicate mode first and then, in a sorted container, place the item by its key. Search is
 * linear when the container is unsorted and binary when it is sorted. Each change calls Changed,
 * but BeginUpdate and EndUpdate nest a counter, so OnChange fires only when the outermost update
 * ends. UpdateScope pairs those calls so a batch ends its update even on an exception, and Load
 * and Store stream four flag bytes, a 32-bit count and the items.
 */
#include "orvik/foundation/core/Containr.h"

#include <algorithm>

namespace orvik {

namespace {
// Runs a batch of changes as one update, also when it fails.
class UpdateScope {
public:
    explicit UpdateScope(TContainer& c) : c_(c) { c_.BeginUpdate(); }
    ~UpdateScope() noexcept(false)
    {
        // When the scope is left by a new exception, an exception from EndUpdate is swallowed so
        // it cannot replace the pending one; on a normal exit it propagates.
        if (std::uncaught_exceptions() > pending_) {
            try {
                c_.EndUpdate();
            } catch (...) {
            }
        } else {
            c_.EndUpdate();
        }
    }

private:
    TContainer& c_;
    // The number of exceptions in flight at construction, so a scope created during unwinding can
    // tell a new exception from the one already active.
    int pending_ = std::uncaught_exceptions();
};
} // namespace

const TStreamableClass& TContainer::StaticClass()
{
    // The loader throws, so a stream can never create a bare TContainer.
    static const TStreamableClass cls{"TContainer", &TStreamable::StaticClass(), [](TFilter&) -> TStreamable* {
                                          throw EStreamableException("TContainer is abstract and cannot be loaded");
                                      }};
    return cls;
}

const TStreamableClass& TCollection::StaticClass()
{
    static const TStreamableClass cls = MakeStreamableClass<TCollection>("TCollection", &TContainer::StaticClass());
    return cls;
}

void TContainer::ContainerError(int code) { throw EContainerError("Container error: " + std::to_string(code)); }

void TContainer::BeginUpdate()
{
    // Only the outer BeginUpdate changes state; nested calls only raise the counter.
    if (updateCount_ == 0)
        SetUpdateState(true);
    ++updateCount_;
}

void TContainer::EndUpdate()
{
    // An unmatched EndUpdate is ignored, so the counter never goes below zero.
    if (updateCount_ <= 0)
        return;
    if (--updateCount_ == 0)
        SetUpdateState(false);
}

void TContainer::SetUpdateState(bool updating)
{
    // Leaving the update state sends the one Changed that the batch held back; the counter is
    // already 0 here, so OnChange fires.
    if (!updating)
        Changed();
}

void TContainer::Changed()
{
    // Held back while updateCount_ > 0; SetUpdateState sends a single one at the end.
    if (OnChange && updateCount_ == 0)
        OnChange(this);
}

void TContainer::StateChanged()
{
    if (OnStateChange && updateCount_ == 0)
        OnStateChange(this);
}

void TContainer::SetSortable(bool flag)
{
    sortable_ = flag;
    // A container that cannot be sorted cannot stay marked as sorted either.
    if (!flag)
        SetSorted(false);
}

void TContainer::SetDuplicates(TDuplicates mode)
{
    if (mode == duplicates_)
        return;
    if (duplicates_ == dupAccept) {
        duplicates_ = mode; // the removal below must not count equal keys as accepted
        RemoveDuplicates();
    }
    duplicates_ = mode;
    StateChanged();
}

void TContainer::SetSorted(bool flag)
{
    if (flag == sorted_)
        return;
    // Sort runs while sorted_ is still false, because Sort returns at once on a container already
    // marked sorted.
    if (flag && sortable_) {
        Sort();
        sorted_ = true;
    } else {
        sorted_ = false;
    }
    StateChanged();
}

bool TContainer::CanChangeKey(const void* oldKey, const void* newKey)
{
    // Equal keys, or accepted duplicates, mean the change cannot cause a clash; otherwise the new
    // key must not be present yet.
    if (duplicates_ == dupAccept || Compare(oldKey, newKey) == 0)
        return true;
    int index;
    return !Search(newKey, index);
}

// Default key comparison: keys are equal only when they are the same pointer, otherwise the result
// is -1, so it gives no order.
int TContainer::Compare(const void* key1, const void* key2) const { return key1 == key2 ? 0 : -1; }

void TContainer::FreeItem(TItem item) { delete static_cast<TObject*>(item); }

void TContainer::DisposeItems()
{
    if (ownsItems_)
        FreeAll();
    else
        RemoveAll();
}

void TContainer::DuplicateError(TItem item)
{
    FreeItem(item);
    // The item is freed before the error is raised, so the caller must not use it afterwards.
    ContainerError(0);
}

TContainer::TItem TContainer::ReadItem(TFilter& filter)
{
    return static_cast<TObject*>(filter.ReadObject());
}

std::string TContainer::GetString(int) const { throw EContainerError("Container error: GetString not supported"); }

void TContainer::Replace(int index, TItem item)
{
    // Removal and insertion run as one update, so OnChange fires once; in a sorted container
    // InsertAt places the item by key rather than at index.
    UpdateScope u(*this);
    RemoveAt(index);
    InsertAt(index, item);
}

void TContainer::WriteItem(TItem item, TFilter& filter)
{
    auto* s = dynamic_cast<TStreamable*>(static_cast<TObject*>(item));
    if (!s)
        throw EContainerError("Container error: item is not streamable");
    filter.WriteObject(*s);
}

bool TContainer::passesDuplicateCheck(TItem item)
{
    if (duplicates_ == dupAccept)
        return true;
    // With dupFreeAndError the item is freed and an error thrown, and with dupError only the error
    // is thrown; any other mode rejects the duplicate quietly by returning false.
    int index;
    if (!SearchItem(item, index))
        return true;
    if (duplicates_ == dupFreeAndError)
        DuplicateError(item);
    if (duplicates_ == dupError)
        ContainerError(0);
    return false;
}

int TContainer::Add(TItem item)
{
    // A rejected duplicate gives -1 and is not added.
    if (!passesDuplicateCheck(item))
        return -1;
    int index = GetCount();
    // Unsorted items go to the end; sorted ones go to the position Search reports, which with
    // accepted duplicates is before the first equal key.
    if (sorted_)
        SearchItem(item, index);
    InsertItem(index, item);
    Changed();
    return index;
}

int TContainer::InsertAt(int index, TItem item)
{
    if (!passesDuplicateCheck(item))
        return -1;
    // In a sorted container the given index is replaced by the key's position.
    if (sorted_)
        SearchItem(item, index);
    InsertItem(index, item);
    Changed();
    return index;
}

void TContainer::FreeAll()
{
    UpdateScope u(*this);
    int i = GetCount() - 1;
    while (i >= 0) {
        FreeAt(i);
        // Freeing an item may shrink the container by more than one, so the next index is clamped
        // to the new count.
        i = std::min(i - 1, GetCount() - 1);
    }
}

void TContainer::FreeAt(int index)
{
    TItem item = GetItem(index);
    DeleteItem(index);
    // The item is deleted only when the container owns it, and only after it has left the
    // container.
    if (ownsItems_)
        FreeItem(item);
    Changed();
}

void TContainer::RemoveItem(TItem item)
{
    int index;
    if (SearchItem(item, index))
        FreeAt(index);
}

void TContainer::Exchange(int i, int j)
{
    TItem a = GetItem(i), b = GetItem(j);
    PutItem(i, b);
    PutItem(j, a);
    Changed();
}

bool TContainer::SearchItem(TItem item, int& index) { return Search(KeyOf(item), index); }

bool TContainer::Search(const void* key, int& index)
{
    const int count = GetCount();
    if (!sorted_) {
        for (int i = 0; i < count; ++i)
            if (Compare(KeyOf(GetItem(i)), key) == 0) {
                index = i;
                return true;
            }
        // Not found: index is the end, where Add would append.
        index = count;
        return false;
    }
    int low = 0, high = count - 1;
    bool found = false;
    while (low <= high) {
        int middle = (low + high) >> 1;
        int c = Compare(KeyOf(GetItem(middle)), key);
        // An equal key moves high down. With duplicates accepted the search keeps going left and
        // ends on the first equal key; otherwise low jumps to the match and the loop ends with
        // index on it.
        if (c >= 0) {
            high = middle - 1;
            if (c == 0) {
                found = true;
                if (duplicates_ != dupAccept)
                    low = middle;
            }
        } else {
            low = middle + 1;
        }
    }
    // When not found, low is the insertion point that keeps the order; key 5 in 2, 4, 7 gives
    // index 2.
    index = low;
    return found;
}

int TContainer::IndexOf(TItem item)
{
    int index;
    return SearchItem(item, index) ? index : -1;
}

void TContainer::Move(int from, int to)
{
    if (from == to)
        return;
    UpdateScope u(*this);
    // In a sorted container the item is reinserted at its key's position, not at to.
    TItem item = GetItem(from);
    RemoveAt(from);
    InsertAt(to, item);
}

void TContainer::RemoveAt(int index)
{
    // Removes the item without freeing it, even when the container owns its items.
    DeleteItem(index);
    Changed();
}

void TContainer::RemoveAll()
{
    UpdateScope u(*this);
    // Works from the end so that the indexes still to be visited stay valid.
    for (int i = GetCount() - 1; i >= 0; --i)
        RemoveAt(i);
}

void TContainer::quickSort(int low, int high)
{
    int i = low, j = high;
    // The middle element's key is the pivot of a Hoare-style partition; the Changed calls from
    // Exchange are held back by Sort's update scope.
    const void* pivot = KeyOf(GetItem((low + high) >> 1));
    while (i <= j) {
        while (Compare(KeyOf(GetItem(i)), pivot) < 0)
            ++i;
        while (Compare(KeyOf(GetItem(j)), pivot) > 0)
            --j;
        if (i <= j) {
            Exchange(i, j);
            ++i;
            --j;
        }
    }
    if (low < j)
        quickSort(low, j);
    if (i < high)
        quickSort(i, high);
}

void TContainer::Sort()
{
    if (sorted_ || !sortable_ || GetCount() < 2)
        return;
    UpdateScope u(*this);
    quickSort(0, GetCount() - 1);
}

void TContainer::RemoveDuplicates()
{
    if (GetCount() < 2)
        return;
    UpdateScope u(*this);
    if (sorted_) {
        // In a sorted container equal keys are adjacent, and each run, taken from the end, is cut
        // down to its first item; keys 1, 3, 3, 3 keep the 3 at index 1.
        int i = GetCount() - 1;
        while (i > 0) {
            int j = i;
            while (j > 0 && Compare(KeyOf(GetItem(j - 1)), KeyOf(GetItem(i))) == 0)
                --j;
            for (int k = i; k > j; --k)
                FreeAt(k);
            i = j - 1;
        }
    } else {
        // Unsorted: for each item, later items with an equal key are freed, working from the end
        // so j stays valid, and the count is reread on each pass.
        for (int i = 0; i < GetCount(); ++i)
            for (int j = GetCount() - 1; j > i; --j)
                if (Compare(KeyOf(GetItem(j)), KeyOf(GetItem(i))) == 0)
                    FreeAt(j);
    }
}

void TContainer::Assign(const TContainer& source)
{
    if (&source == this)
        return;
    UpdateScope u(*this);
    FreeAll();
    // When both containers own the items, this one stops owning them, so the same objects are not
    // deleted twice.
    if (ownsItems_ && source.ownsItems_)
        SetOwnsItems(false);
    // The items stay the source's: a duplicate raises without freeing one of them.
    const TDuplicates mode = duplicates_;
    if (mode == dupFreeAndError)
        duplicates_ = dupError;
    try {
        for (int i = 0; i < source.GetCount(); ++i)
            Add(source.GetItem(i));
    } catch (...) {
        // The caller's duplicate mode is restored whether the copy completes or throws.
        duplicates_ = mode;
        throw;
    }
    duplicates_ = mode;
}

void TContainer::Load(TFilter& filter)
{
    TStreamable::Load(filter);
    UpdateScope u(*this);
    std::uint8_t flags[4];
    filter.ReadBuffer(flags, 4);
    // The flag bytes are read in Store's order: sortable, duplicates (low two bits), owns items,
    // sorted. Sorted is kept only when the container is sortable.
    sortable_ = flags[0] != 0;
    duplicates_ = TDuplicates(flags[1] & 3);
    ownsItems_ = flags[2] != 0;
    sorted_ = flags[3] != 0 && sortable_;
    std::uint32_t count = filter.ReadU32();
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each item is added as soon as it is read, so the loaded ordering and duplicate rules
        // apply as the items arrive.
        TItem item = ReadItem(filter);
        // An item the container does not keep must not leak: nobody else holds it.
        int index;
        try {
            index = Add(item);
        } catch (const EContainerError&) {
            // With dupFreeAndError, DuplicateError has already freed the item; with dupError it is
            // freed here before the error goes on.
            if (duplicates_ == dupError)
                FreeItem(item);
            throw;
        }
        if (index < 0)
            FreeItem(item);
    }
}

void TContainer::Store(TFilter& filter)
{
    TStreamable::Store(filter);
    std::uint8_t flags[4] = {std::uint8_t(sortable_), std::uint8_t(duplicates_), std::uint8_t(ownsItems_),
                             std::uint8_t(sorted_)};
    filter.WriteBuffer(flags, 4);
    // A 32-bit count comes first, then each item through WriteItem, which throws for an item that
    // is not streamable.
    filter.WriteU32(std::uint32_t(GetCount()));
    for (int i = 0; i < GetCount(); ++i)
        WriteItem(GetItem(i), filter);
}

// ---- TCollection

void TCollection::check(int index, int limit) const
{
    // Valid indexes run from 0 to limit: GetItem, PutItem and DeleteItem pass count - 1, and
    // InsertItem passes count so that appending is allowed.
    if (index < 0 || index > limit)
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

TContainer::TItem TCollection::GetItem(int index) const
{
    check(index, GetCount() - 1);
    return items_[std::size_t(index)];
}

void TCollection::InsertItem(int index, TItem item)
{
    check(index, GetCount());
    items_.insert(items_.begin() + index, item);
}

void TCollection::PutItem(int index, TItem item)
{
    check(index, GetCount() - 1);
    items_[std::size_t(index)] = item;
}

void TCollection::DeleteItem(int index)
{
    check(index, GetCount() - 1);
    items_.erase(items_.begin() + index);
}

void TCollection::RemoveAll()
{
    UpdateScope u(*this);
    // Clears the vector at once, without freeing items or calling Changed for each one; the scope
    // sends one Changed at the end.
    items_.clear();
}

void TCollection::Assign(const TContainer& source)
{
    if (&source == this)
        return;
    // The item-by-item Assign is used when the source may hold keys this container rejects, or
    // when this container must keep key order; otherwise the vector is copied whole.
    if ((source.Duplicates() == dupAccept && Duplicates() != dupAccept) || Sorted()) {
        TContainer::Assign(source);
        return;
    }
    UpdateScope u(*this);
    FreeAll();
    // As in TContainer::Assign, shared items stop being owned here so they are not freed twice.
    if (OwnsItems() && source.OwnsItems())
        SetOwnsItems(false);
    std::vector<TItem> copy;
    copy.reserve(std::size_t(source.GetCount()));
    for (int i = 0; i < source.GetCount(); ++i)
        copy.push_back(source.GetItem(i));
    // The copied pointers replace the vector, and OnChange fires once when the scope ends.
    items_ = std::move(copy);
}

} // namespace orvik
