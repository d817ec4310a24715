#pragma once
// An ordered list of point records: a face on its way from the camera's clipping to the
// rasteriser. The records lie one after another, so the rasteriser takes them as its array.
#include "level-editor/common/vcore/lists.h"

namespace vantor {

class TQPolygon {
public:
    TQPolygon() = default;
    TQPolygon(const TQPolygon&) = delete;
    TQPolygon& operator=(const TQPolygon&) = delete;

    // Drops a point equal (within 0.001 per component) to the last one: returns the last
    // index then; otherwise appends and returns the new index.
    int AddVertex(const Vertex& v);
    Vertex GetVertex(int index) const { return vertices_.GetVertex(index); }
    void SetVertex(int index, const Vertex& v) { vertices_.SetVertex(index, v); }
    int Count() const { return vertices_.Count(); }
    // Keeps the memory: a polygon is refilled face after face.
    void Clear() { vertices_.Reset(); }
    // Clears, then adds each vertex of the other polygon through AddVertex.
    void Assign(const TQPolygon& other);
    Vertex* VertexData() { return vertices_.Data(); }
    const Vertex* VertexData() const { return vertices_.Data(); }

private:
    TVertexCollection vertices_;
};

} // namespace vantor
