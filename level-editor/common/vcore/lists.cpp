/*
 * Out-of-line members of the vertex and integer collections, each a bounds-checked wrapper over a
 * std::vector, and the index error raised by TMyList.
 */
#include "level-editor/common/vcore/lists.h"

#include <algorithm>

namespace vantor {

// Raised by TMyList's Insert and check, with the bad index in the message.
void ListIndexError(std::ptrdiff_t index)
{
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

int TVertexCollection::Add(const Vertex& v)
{
    items_.push_back(v);
    return Count() - 1;
}

Vertex TVertexCollection::GetVertex(int k) const
{
    // k > Count() - 1 is the same bound as k >= Count(): an empty list refuses every k.
    if (k < 0 || k > Count() - 1)
        throw Exception("Vertex Array out of bounds: read, " + std::to_string(k) + " out of " +
                        std::to_string(Count()));
    return items_[static_cast<std::size_t>(k)];
}

void TVertexCollection::SetVertex(int k, const Vertex& v)
{
    if (k < 0 || k > Count() - 1)
        throw Exception("Vertex Array out of bounds: write");
    items_[static_cast<std::size_t>(k)] = v;
}

void TVertexCollection::Clear()
{
    items_.clear();
    // shrink_to_fit asks the vector to release its storage, which Reset keeps for refilling.
    items_.shrink_to_fit();
}

void TIntegerCollection::Add(std::int32_t value) { items_.push_back(value); }

std::int32_t TIntegerCollection::GetItem(int i) const
{
    if (i < 0 || i > Count() - 1)
        throw Exception("Int Array out of bounds: read");
    return items_[static_cast<std::size_t>(i)];
}

void TIntegerCollection::SetItem(int i, std::int32_t value)
{
    if (i < 0 || i > Count() - 1)
        throw Exception("Int Array out of bounds: write");
    items_[static_cast<std::size_t>(i)] = value;
}

bool TIntegerCollection::Contains(std::int32_t value) const
{
    return std::find(items_.begin(), items_.end(), value) != items_.end();
}

void TIntegerCollection::SetCapacity(int n)
{
    // Only grows: on a five-entry list SetCapacity(2) does nothing and SetCapacity(8) appends
    // three zeros.
    if (n > Count())
        items_.resize(static_cast<std::size_t>(n), 0);
}

void TIntegerCollection::Clear()
{
    items_.clear();
    items_.shrink_to_fit();
}

} // namespace vantor
