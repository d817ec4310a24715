#include "level-editor/core/brush.h"

#include "level-editor/core/entity.h"
#include "level-editor/common/vcore/numbers.h"
#include "platform/core/files.h"

#include <memory>

namespace vantor {

TQBrush* CopyBrush(const TQBrush& brush)
{
    auto* copy = new TQBrush;
    try {
        copy->Assign(brush);
    } catch (...) {
        delete copy;
        throw;
    }
    return copy;
}

void TQBrush::SaveTemplate(const std::string& fileName) const
{
    // The whole file is made first and then put in place in one step: writing key by key
    // would rewrite the file once per key.
    auto vector = [](const TVec3& v) {
        return FormatFixedSignificant(v.x, 7, 4) + " " + FormatFixedSignificant(v.y, 7, 4) + " " +
               FormatFixedSignificant(v.z, 7, 4);
    };
    std::string name = name_;
    for (char& c : name)
        if (c == '\r' || c == '\n')
            c = ' ';
    std::string text = "[BrushDef]\r\nName=" + name + "\r\nVertices=" + std::to_string(VertexCount()) +
                       "\r\nFaces=" + std::to_string(FaceCount()) + "\r\nScale=" + vector(scale_) +
                       "\r\n[vertices]\r\n";
    for (int k = 0; k < VertexCount(); ++k) {
        // A vertex at the centre is written too: a missing key would lose the vertex.
        text += "v";
        text += std::to_string(k);
        text += "=" + vector(VertexPosition(local_.GetVertex(k))) + "\r\n";
    }
    for (int i = 0; i < FaceCount(); ++i) {
        text += "[face";
        text += std::to_string(i);
        text += "]\r\nVList=";
        for (int j = 0; j < FaceVertexCount(i); ++j)
            text += std::to_string(FaceVertexIndex(i, j)) + " ";
        text += "\r\n";
    }
    plat::writeFileAtomic(fileName, text);
}

void TQBrush::Subtract(const TQBrush& cutter, std::vector<TQBrush*>& output) const
{
    std::vector<std::unique_ptr<TQBrush>> pieces;
    bool overlaps = Intersects(cutter);
    if (overlaps) {
        std::unique_ptr<TQBrush> rest(CopyBrush(*this));
        TQBrush fragment;
        for (int j = 0; j < cutter.PlaneCount() && rest->VertexCount() > 0; ++j) {
            if (rest->SplitByPlane(*cutter.GetPlane(j), fragment) && fragment.VertexCount() > 0)
                pieces.emplace_back(CopyBrush(fragment));
        }
        // What is left lies inside the cutter. With nothing of volume left the cutter only
        // touched the brush, which then stays whole instead of in pieces.
        overlaps = rest->VertexCount() > 0;
    }
    if (!overlaps) {
        output.push_back(CopyBrush(*this));
        return;
    }
    for (auto& piece : pieces)
        output.push_back(piece.release());
}

TVec3 TQBrush::EntityBoxCentre(const TQMovable& entity) const
{
    // Another edition's entity may report the same kind: only ours has a box centre.
    if (auto* e = dynamic_cast<const TQEntity*>(&entity))
        return e->BoxCentre();
    return {0, 0, 0};
}

} // namespace vantor
