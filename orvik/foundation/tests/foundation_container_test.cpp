/*
 * Tests the sorted collection container against a plain vector model. It covers duplicate handling
 * in each mode, ordered insertion, sorting and search, change notifications, copying between
 * collections, and streaming a collection out and back. TNum objects count themselves in gAlive,
 * so each test can check that owned items are freed exactly once and unowned ones are left alone.
 * TNumCollection orders items by value through Compare and exposes their values and pointers as
 * vectors, so they can be compared with expected lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "orvik/foundation/core/Containr.h"

using namespace orvik;

namespace {

// Number of TNum objects constructed and not yet destroyed; the ownership checks compare it before
// and after a call.
int gAlive = 0;

// Streamable item carrying one int. Every constructor increments gAlive and the destructor
// decrements it.
class TNum : public TStreamable {
public:
    TNum() { ++gAlive; }
    explicit TNum(int v) : value(v) { ++gAlive; }
    ~TNum() override { --gAlive; }
    static const TStreamableClass& StaticClass()
    {
        static const TStreamableClass cls = MakeStreamableClass<TNum>("TNum", &TStreamable::StaticClass());
        return cls;
    }
    const TStreamableClass& ClassType() const override { return StaticClass(); }
    void Load(TFilter& f) override
    {
        TStreamable::Load(f);
        value = f.ReadI32();
    }
    void Store(TFilter& f) override { f.WriteI32(value); }
    int value = 0;
};

// Ordered by value.
class TNumCollection : public TCollection {
public:
    // The tests expect DisposeItems to free owned items here and to leave unowned ones, such as
    // stack objects, untouched.
    ~TNumCollection() override { DisposeItems(); }
    // Three-way comparison of the two values, giving -1, 0 or 1; equal values count as duplicates.
    int Compare(const void* a, const void* b) const override
    {
        int x = static_cast<const TNum*>(a)->value, y = static_cast<const TNum*>(b)->value;
        return x < y ? -1 : x > y ? 1 : 0;
    }
    std::vector<int> values() const
    {
        std::vector<int> v;
        for (int i = 0; i < Count(); ++i)
            v.push_back(static_cast<TNum*>(At(i))->value);
        return v;
    }
    std::vector<TNum*> items() const
    {
        std::vector<TNum*> v;
        for (int i = 0; i < Count(); ++i)
            v.push_back(static_cast<TNum*>(At(i)));
        return v;
    }
};

} // namespace

TEST(Container, DefaultCompareKeepsOneEntryPerObject)
{
    TCollection c;
    TNum n(1);
    EXPECT_EQ(c.Add(&n), 0);
    EXPECT_EQ(c.Add(&n), -1);
    EXPECT_EQ(c.Count(), 1);
}

// Adds 200 random values under each combination of sorted flag and duplicate mode. ref mirrors the
// expected outcome, so the final contents and the live-object count can be checked against a
// vector.
TEST(Container, DuplicateModesAgainstReference)
{
    for (bool sorted : {true, false})
        for (TDuplicates mode : {dupIgnore, dupAccept, dupFreeAndError, dupError}) {
            SCOPED_TRACE(std::to_string(sorted) + " mode " + std::to_string(int(mode)));
            // The seed depends on mode and sorted flag, giving each combination its own repeatable
            // sequence.
            std::mt19937 rng(unsigned(mode) * 7 + sorted);
            {
                TNumCollection c;
                c.SetOwnsItems(true);
                c.SetSortable(true);
                c.SetSorted(sorted);
                c.SetDuplicates(mode);
                std::vector<int> ref; // insertion order, with the mode applied
                for (int k = 0; k < 200; ++k) {
                    // Only 40 distinct values over 200 adds, so duplicates occur often.
                    int v = int(rng() % 40);
                    bool present = std::find(ref.begin(), ref.end(), v) != ref.end();
                    auto* item = new TNum(v);
                    // Both error modes throw on a duplicate; they differ only in who frees the
                    // rejected item.
                    if (present && (mode == dupFreeAndError || mode == dupError)) {
                        int before = gAlive;
                        EXPECT_THROW(c.Add(item), EContainerError);
                        if (mode == dupFreeAndError)
                            EXPECT_EQ(gAlive, before - 1); // freed by the container
                        else
                            delete item; // still the caller's
                        continue;
                    }
                    int r = c.Add(item);
                    // dupIgnore rejects with -1 and leaves the item with the caller.
                    if (present && mode == dupIgnore) {
                        EXPECT_EQ(r, -1);
                        delete item;
                        continue;
                    }
                    ASSERT_GE(r, 0);
                    // The returned index must point at the item just added, in the sorted and
                    // unsorted layouts alike.
                    EXPECT_EQ(c.At(r), item);
                    ref.push_back(v);
                }
                // A sorted container holds ascending values; an unsorted one keeps insertion
                // order, as ref already does.
                if (sorted)
                    std::stable_sort(ref.begin(), ref.end());
                EXPECT_EQ(c.values(), ref);
                EXPECT_EQ(gAlive, int(ref.size()));
            }
            // Leaving the block destroys the owning container, which must free every stored item.
            EXPECT_EQ(gAlive, 0);
        }
}

TEST(Container, AcceptedDuplicatesGoFirstAndAreRemovedOnModeChange)
{
    TNumCollection c;
    c.SetSortable(true);
    c.SetSorted(true);
    c.SetDuplicates(dupAccept);
    TNum a(5), b(3), d(5);
    c.Add(&a);
    c.Add(&b);
    // b (3) sits at index 0 and a (5) at index 1, so the new 5 goes in at index 1, ahead of the
    // equal value already present.
    EXPECT_EQ(c.Add(&d), 1); // before the first 5
    EXPECT_EQ(c.items(), (std::vector<TNum*>{&b, &d, &a}));

    for (bool owns : {false, true}) {
        TNumCollection x;
        x.SetOwnsItems(owns);
        x.SetDuplicates(dupAccept);
        std::vector<TNum*> made;
        for (int v : {3, 5, 5, 5})
            x.Add(made.emplace_back(new TNum(v)));
        int before = gAlive;
        // Switching to dupIgnore drops the later equal items made[2] and made[3]; they are freed
        // only when the collection owns its items.
        x.SetDuplicates(dupIgnore);
        EXPECT_EQ(x.values(), (std::vector<int>{3, 5}));
        EXPECT_EQ(x.At(1), made[1]); // the first occurrence stays
        EXPECT_EQ(gAlive, owns ? before - 2 : before);
        if (!owns) {
            delete made[2];
            delete made[3];
        }
        // Owning what remains lets the destructor free made[0] and made[1].
        x.SetOwnsItems(true);
    }
    // Only the stack objects a, b and d are still alive.
    EXPECT_EQ(gAlive, 3);
}

TEST(Container, SortingFlagsAndNotifications)
{
    TNumCollection c;
    c.SetOwnsItems(true);
    int changes = 0;
    c.OnChange = [&](TContainer*) { ++changes; };
    // Between BeginUpdate and EndUpdate the ten Adds produce a single OnChange call.
    c.BeginUpdate();
    for (int v : {9, 2, 7, 4, 1, 8, 3, 6, 5, 10})
        c.Add(new TNum(v));
    c.EndUpdate();
    EXPECT_EQ(changes, 1);
    // Outside an update each change notifies at once. Index 9 holds the 10.
    c.FreeAt(9);
    EXPECT_EQ(changes, 2);

    c.SetSorted(true); // not sortable: nothing happens
    EXPECT_FALSE(c.Sorted());
    EXPECT_EQ(c.values(), (std::vector<int>{9, 2, 7, 4, 1, 8, 3, 6, 5}));
    c.SetSortable(true);
    changes = 0;
    c.SetSorted(true);
    EXPECT_TRUE(c.Sorted());
    EXPECT_EQ(changes, 1); // the whole sort is one update
    EXPECT_EQ(c.values(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    TNum key(6);
    int index = -1;
    // In the sorted list 1..9 the value 6 sits at index 5.
    EXPECT_TRUE(c.Search(&key, index));
    EXPECT_EQ(index, 5);
    key.value = 0;
    // When the key is not found, index is set to where it would go, which is 0 for a value below
    // all items.
    EXPECT_FALSE(c.Search(&key, index));
    EXPECT_EQ(index, 0);
    // Clearing sortable also clears the sorted flag.
    c.SetSortable(false);
    EXPECT_FALSE(c.Sorted());

    // Move and Replace keep the items; FreeAt frees an owned one.
    c.Move(0, 8);
    // Move(0, 8) takes the 1 from the front to the last of the nine positions.
    EXPECT_EQ(c.values().back(), 1);
    int alive = gAlive;
    c.FreeAt(0);
    EXPECT_EQ(gAlive, alive - 1);
    TNum* keep = static_cast<TNum*>(c.At(0));
    // RemoveAt takes the item out without freeing it, so the test deletes it.
    c.RemoveAt(0);
    EXPECT_EQ(gAlive, alive - 1);
    delete keep;
}

TEST(Container, AssignKeepsOwnershipSound)
{
    // Resets the shared counter so the final check counts only objects made in this test.
    gAlive = 0;
    {
        TNumCollection a, b;
        a.SetOwnsItems(true);
        b.SetOwnsItems(true);
        for (int v : {1, 2, 3})
            a.Add(new TNum(v));
        b.Add(new TNum(99));
        b.Assign(a); // b's own item is freed; a's items are shared, owned by a alone
        EXPECT_EQ(b.values(), (std::vector<int>{1, 2, 3}));
        EXPECT_FALSE(b.OwnsItems());
        // The 99 is gone, and the three items exist once, shared by a and b.
        EXPECT_EQ(gAlive, 3);
        a.Assign(a); // to itself: unchanged
        EXPECT_EQ(a.values(), (std::vector<int>{1, 2, 3}));

        TNumCollection sortedCopy;
        sortedCopy.SetSortable(true);
        sortedCopy.SetSorted(true);
        TNumCollection src;
        for (int v : {5, 1, 4})
            src.Add(new TNum(v));
        sortedCopy.Assign(src); // general path: items added in Compare order
        EXPECT_EQ(sortedCopy.values(), (std::vector<int>{1, 4, 5}));
        // src takes ownership after the copy, so it alone frees 5, 1 and 4 at the end of the
        // block.
        src.SetOwnsItems(true);

        // A duplicate among the source's items is refused without freeing it.
        TNumCollection strict, dupSource;
        strict.SetDuplicates(dupFreeAndError);
        dupSource.SetOwnsItems(true);
        dupSource.SetDuplicates(dupAccept);
        dupSource.Add(new TNum(8));
        dupSource.Add(new TNum(8));
        const int alive = gAlive;
        // The second 8 is a duplicate for strict. The throw frees nothing, the mode reads back as
        // before, and the source keeps both items.
        EXPECT_THROW(strict.Assign(dupSource), EContainerError);
        EXPECT_EQ(gAlive, alive);
        EXPECT_EQ(strict.Duplicates(), dupFreeAndError);
        EXPECT_EQ(dupSource.Count(), 2);
    } // every item freed exactly once (a sanitizer or the count would show a double free)
    EXPECT_EQ(gAlive, 0);
}

TEST(Container, StoreAndLoad)
{
    // Both classes must be registered before ReadObject can find them by name.
    RegisterStreamable(TCollection::StaticClass());
    RegisterStreamable(TNum::StaticClass());
    TMemoryStream mem;
    {
        TCollection c;
        c.SetOwnsItems(true);
        // dupAccept lets both 4s be stored and read back.
        c.SetDuplicates(dupAccept);
        for (int v : {4, 4, 1})
            c.Add(new TNum(v));
        TFilter f(&mem);
        f.WriteObject(c);
    }
    mem.SetPosition(0);
    TFilter f(&mem);
    std::unique_ptr<TStreamable> obj(f.ReadObject());
    auto* c = dynamic_cast<TCollection*>(obj.get());
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->OwnsItems());
    EXPECT_EQ(c->Duplicates(), dupAccept);
    EXPECT_FALSE(c->Sortable());
    ASSERT_EQ(c->Count(), 3);
    // The stored order 4, 4, 1 survives the round trip.
    EXPECT_EQ(static_cast<TNum*>(c->At(0))->value, 4);
    EXPECT_EQ(static_cast<TNum*>(c->At(2))->value, 1);
    // The loaded collection owns its items, so destroying it frees all three TNum objects.
    obj.reset();
    EXPECT_EQ(gAlive, 0);

    // A count larger than the data: a read error, nothing leaks.
    TMemoryStream cut(std::vector<std::uint8_t>(mem.Data().begin(), mem.Data().end() - 3));
    TFilter fc(&cut);
    // Wrapping the call in delete means a successful read would not leak; here it must throw, and
    // gAlive shows that nothing read before the failure survives.
    EXPECT_THROW(delete fc.ReadObject(), EReadError);
    EXPECT_EQ(gAlive, 0);
}

TEST(Container, ErrorsNameTheCode)
{
    TCollection c;
    c.SetDuplicates(dupError);
    TNum n(1);
    c.Add(&n);
    try {
        c.Add(&n);
        FAIL();
    } catch (const EContainerError& e) {
        // The message gives the numeric error code after a fixed prefix.
        EXPECT_STREQ(e.what(), "Container error: 0");
    }
    EXPECT_EQ(c.Count(), 1);
    // An out-of-range index throws EListError, a type distinct from EContainerError.
    EXPECT_THROW(c.At(5), EListError);
}
