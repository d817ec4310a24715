#pragma once
// The library's container of untyped items: insertion or Compare order, four duplicate
// modes, owning or not, batched change notification and stream storage. TCollection
// keeps the items in a list of pointers.
//
// Items are pointers; FreeItem deletes them as TObject, so a container that owns
// other records overrides FreeItem. A descendant that overrides FreeItem or the storage
// calls DisposeItems() in its own destructor (C++ runs no overrides from a base destructor).
#include <cstdint>
#include <functional>
#include <vector>

#include "orvik/foundation/core/Filters.h"

namespace orvik {

class EContainerError : public Exception {
public:
    using Exception::Exception;
};

enum TDuplicates : std::uint8_t { dupIgnore = 0, dupAccept = 1, dupFreeAndError = 2, dupError = 3 };

class TContainer : public TStreamable {
public:
    using TItem = void*;
    using TNotifyEvent = std::function<void(TContainer* sender)>;

    TContainer() = default;
    ~TContainer() override = default;
    TContainer(const TContainer&) = delete;
    TContainer& operator=(const TContainer&) = delete;

    static const TStreamableClass& StaticClass();
    const TStreamableClass& ClassType() const override { return StaticClass(); }

    // Empties this container, then adds the source's items in order. A container assigned
    // to itself is unchanged; when both own their items, this one stops owning them, so
    // every item is freed exactly once (by the source).
    virtual void Assign(const TContainer& source);
    void Load(TFilter& filter) override;
    void Store(TFilter& filter) override;
    virtual void Changed();
    virtual bool CanChangeKey(const void* oldKey, const void* newKey);
    virtual int Compare(const void* key1, const void* key2) const;
    virtual void FreeItem(TItem item);
    virtual void DisposeItems();
    [[noreturn]] virtual void DuplicateError(TItem item);
    virtual TItem GetItem(int index) const = 0;
    virtual int GetCount() const = 0;
    virtual TItem ReadItem(TFilter& filter);
    virtual std::string GetString(int index) const;
    virtual const void* KeyOf(TItem item) const { return item; }
    virtual void InsertItem(int index, TItem item) = 0;
    virtual void PutItem(int index, TItem item) = 0;
    virtual void DeleteItem(int index) = 0;
    virtual void Replace(int index, TItem item);
    virtual void WriteItem(TItem item, TFilter& filter);
    virtual void SetOwnsItems(bool flag) { ownsItems_ = flag; }
    virtual void SetUpdateState(bool updating);
    virtual int Add(TItem item);
    virtual void FreeAll();
    virtual void FreeAt(int index);
    virtual void RemoveItem(TItem item);
    virtual void Exchange(int i, int j);
    virtual bool SearchItem(TItem item, int& index);
    virtual bool Search(const void* key, int& index);
    virtual int IndexOf(TItem item);
    virtual int InsertAt(int index, TItem item);
    virtual void Move(int from, int to);
    virtual void RemoveAt(int index);
    virtual void RemoveAll();
    virtual void Sort();
    // Removes every item, freeing them when the container owns them.
    virtual void Clear() { DisposeItems(); }

    int Insert(TItem item) { return Add(item); }
    TItem At(int index) const { return GetItem(index); }
    int Count() const { return GetCount(); }

    void BeginUpdate();
    void EndUpdate();
    void SetSortable(bool flag);
    void SetDuplicates(TDuplicates mode);
    void SetSorted(bool flag);
    bool Sortable() const { return sortable_; }
    TDuplicates Duplicates() const { return duplicates_; }
    bool OwnsItems() const { return ownsItems_; }
    bool Sorted() const { return sorted_; }
    int UpdateCount() const { return updateCount_; }
    [[noreturn]] static void ContainerError(int code);

    TNotifyEvent OnChange;
    // Sent when the sorted state or the duplicates mode changes.
    TNotifyEvent OnStateChange;

protected:
    void RemoveDuplicates();
    void StateChanged();

private:
    // 1: the item may be inserted; 0: dropped (mode ignore).
    bool passesDuplicateCheck(TItem item);
    void quickSort(int low, int high);

    bool sortable_ = false;
    TDuplicates duplicates_ = dupIgnore;
    bool ownsItems_ = false;
    bool sorted_ = false;
    int updateCount_ = 0;
};

class TCollection : public TContainer {
public:
    TCollection() = default;
    ~TCollection() override { DisposeItems(); }

    static const TStreamableClass& StaticClass();
    const TStreamableClass& ClassType() const override { return StaticClass(); }

    void Assign(const TContainer& source) override;
    TItem GetItem(int index) const override;
    int GetCount() const override { return int(items_.size()); }
    void InsertItem(int index, TItem item) override;
    void PutItem(int index, TItem item) override;
    void DeleteItem(int index) override;
    void RemoveAll() override;

private:
    void check(int index, int limit) const;
    std::vector<TItem> items_;
};

} // namespace orvik
