#pragma once
// The small containers of the map objects: an owning list of objects, growable arrays of
// vertex records and of 32-bit integers, and an edge between two vertices.
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/vector.h"

#include "rastel/rastel.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantor {

// The level editors' point record is the rasteriser's own (36 bytes, no padding): screen
// column x and row y, a word the rasteriser never reads (`tag`: brushes and the selection box
// keep an inside-the-view flag there), and the position p0, p1, p2.
using Vertex = ::Vertex;
static_assert(sizeof(Vertex) == 36, "Vertex must keep the rasteriser's 36-byte layout");

inline TVec3 VertexPosition(const Vertex& v) { return {v.p0, v.p1, v.p2}; }
inline void SetVertexPosition(Vertex& v, const TVec3& p)
{
    v.p0 = p.x;
    v.p1 = p.y;
    v.p2 = p.z;
}
inline Vertex MakeVertex(const TVec3& p)
{
    Vertex v{};
    SetVertexPosition(v, p);
    return v;
}

[[noreturn]] void ListIndexError(std::ptrdiff_t index);

// A list of objects that it owns: Clear and the destructor free every item, last first;
// Delete, Remove and Extract only take an item out of the list.
template <class T>
class TMyList {
public:
    TMyList() = default;
    TMyList(const TMyList&) = delete;
    TMyList& operator=(const TMyList&) = delete;
    ~TMyList() { Clear(); }

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    int Add(T* item)
    {
        items_.push_back(item);
        return Count() - 1;
    }
    void Insert(int index, T* item)
    {
        if (index < 0 || index > Count())
            ListIndexError(index);
        items_.insert(items_.begin() + index, item);
    }
    T* Get(int index) const
    {
        check(index);
        return items_[static_cast<std::size_t>(index)];
    }
    T* operator[](int index) const { return Get(index); }
    void Put(int index, T* item)
    {
        check(index);
        items_[static_cast<std::size_t>(index)] = item;
    }
    T* First() const { return Get(0); }
    T* Last() const { return Get(Count() - 1); }
    int IndexOf(const T* item) const
    {
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i] == item)
                return static_cast<int>(i);
        return -1;
    }
    // Takes the item out of the list without freeing it.
    void Delete(int index)
    {
        check(index);
        items_.erase(items_.begin() + index);
    }
    // Takes the item out without freeing it; its former index, or -1.
    int Remove(const T* item)
    {
        int i = IndexOf(item);
        if (i >= 0)
            Delete(i);
        return i;
    }
    void Exchange(int a, int b)
    {
        check(a);
        check(b);
        std::swap(items_[static_cast<std::size_t>(a)], items_[static_cast<std::size_t>(b)]);
    }
    // Frees every item, the last first, and leaves the list empty.
    void Clear()
    {
        while (!items_.empty()) {
            T* last = items_.back();
            items_.pop_back();
            delete last;
        }
    }

    typename std::vector<T*>::const_iterator begin() const { return items_.begin(); }
    typename std::vector<T*>::const_iterator end() const { return items_.end(); }

private:
    void check(int index) const
    {
        if (index < 0 || index >= Count())
            ListIndexError(index);
    }
    std::vector<T*> items_;
};

class TVertexCollection {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // Appends a copy; its number (the count before the call).
    int Add(const Vertex& v);
    Vertex GetVertex(int k) const;
    void SetVertex(int k, const Vertex& v);
    // Empties the list and gives its memory back.
    void Clear();
    // Empties the list but keeps its memory: for lists refilled every frame.
    void Reset() { items_.clear(); }
    // The records lie one after another: the rasteriser takes them as a vertex array.
    Vertex* Data() { return items_.data(); }
    const Vertex* Data() const { return items_.data(); }

private:
    std::vector<Vertex> items_;
};

class TIntegerCollection {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    void Add(std::int32_t value);
    std::int32_t GetItem(int i) const;
    void SetItem(int i, std::int32_t value);
    bool Contains(std::int32_t value) const;
    // Grows to n entries (the new ones 0) when n exceeds the count; never shrinks.
    void SetCapacity(int n);
    void Clear();
    void Assign(const TIntegerCollection& other) { items_ = other.items_; }
    const std::int32_t* Data() const { return items_.data(); }

private:
    std::vector<std::int32_t> items_;
};

class TQEdge {
public:
    std::int32_t v1 = -1;
    std::int32_t v2 = -1;
    Vertex vertex1{};
    Vertex vertex2{};

    void Assign(const TQEdge& other)
    {
        v1 = other.v1;
        v2 = other.v2;
        vertex1 = other.vertex1;
        vertex2 = other.vertex2;
    }
};

} // namespace vantor
