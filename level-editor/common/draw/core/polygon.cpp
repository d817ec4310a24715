#include "level-editor/common/draw/core/polygon.h"

#include <vector>

namespace vantor {

int TQPolygon::AddVertex(const Vertex& v)
{
    int n = vertices_.Count();
    if (n > 0 && VectorsEqual(VertexPosition(vertices_.Data()[n - 1]), VertexPosition(v)))
        return n - 1;
    return vertices_.Add(v);
}

void TQPolygon::Assign(const TQPolygon& other)
{
    if (&other == this) {
        // A copy first, so that assigning a polygon to itself drops its duplicates too.
        std::vector<Vertex> source(other.VertexData(), other.VertexData() + other.Count());
        Clear();
        for (const Vertex& v : source)
            AddVertex(v);
        return;
    }
    Clear();
    const Vertex* source = other.VertexData();
    for (int i = 0, n = other.Count(); i < n; ++i)
        AddVertex(source[i]);
}

} // namespace vantor
