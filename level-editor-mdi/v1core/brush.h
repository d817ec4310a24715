#pragma once
// The earlier edition's brush: the common convex brush, with its own face records
// for the rasteriser, planes built as given (no whole-number snapping) and a subtraction that
// never cuts the brush being split.
#include "level-editor/common/brush/convexbrush.h"
#include "level-editor/common/vcore/lists.h"

#include "rastel/rastel.h"

#include <string>
#include <vector>

namespace vantor {
class TCamera;
}

namespace vantor1 {

using vantor::TVec3;

// Where the textured drawing finds a texture's picture (the texture browser's open archives).
class TTexturePictures {
public:
    virtual ~TTexturePictures() = default;
    // The picture (width x height colour indices) of that name; false when no archive has it.
    virtual bool FindPicture(const std::string& name, const std::uint8_t*& texels, std::int32_t& width,
                             std::int32_t& height) const = 0;
};
using vantor::TQPlane;
using vantor::Vertex;

class TQBrush : public vantor::TConvexBrush {
public:
    TQBrush();

    // Copies geometry, transforms and both face records (so the colour too).
    void Assign(const TQBrush& other);
    // The planes' points are used as they are; false (and no vertices) when fewer than four
    // planes keep a face.
    bool BuildFromPlanes();
    bool SplitByPlane(const TQPlane& plane, TQBrush& fragment) const;
    // Appends the fragments of this brush in front of each cutter plane; the caller owns them.
    void Subtract(const TQBrush& cutter, std::vector<TQBrush*>& output) const;
    // Working vertex j of face i, each coordinate rounded to a whole number (ties to even).
    Vertex GetFaceVertexRounded(int i, int j) const;
    // The brush's part of the map source: "{   // name", one line per face with three distinct
    // points, "}".
    void ExportMap(std::vector<std::string>& lines) const;

    // Each face that shows to the camera (the inner faces of a negative brush) goes through
    // the brush's own records to the rasteriser; a face whose texture is not found is not drawn.
    void DrawShaded(const vantor::TCamera& camera);
    void DrawTextured(const vantor::TCamera& camera, const TTexturePictures& pictures);

    std::int32_t Colour() const { return shaded.baseColour; }
    void SetColour(std::int32_t c) { shaded.baseColour = c; }

    DrawShadedPolygonData shaded{};
    DrawTexturedPolygonData textured{};

private:
    // Visible, sound and possibly in view, with its working vertices brought up to date.
    bool readyToDraw(const vantor::TCamera& camera);
    // True when the face is drawn from the camera's side; its world polygon in drawing order.
    bool faceToDraw(int i, const vantor::TCamera& camera, vantor::TQPolygon& world) const;
    std::vector<Vertex> texturedVertices_;
};

TQBrush* CopyBrush(const TQBrush& brush);

class TQBrushList {
public:
    TQBrushList() = default;
    TQBrushList(const TQBrushList&) = delete;
    TQBrushList& operator=(const TQBrushList&) = delete;

    int Count() const { return brushes_.Count(); }
    // Refreshes the working vertices of a changed brush first.
    TQBrush* GetBrush(int i) const;
    void Add(TQBrush* brush) { brushes_.Add(brush); }
    void Remove(const TQBrush* brush) { brushes_.Remove(brush); }
    int IndexOf(const TQBrush* brush) const { return brushes_.IndexOf(brush); }
    void Clear() { brushes_.Clear(); }
    int ResultCount() const { return results_.Count(); }
    TQBrush* GetResultBrush(int i) const { return results_.Get(i); }
    void CountBrushes(bool visibleOnly, int& positive, int& negative, int& visible) const;
    bool AllNegative() const;
    // Chains the positive brushes through every negative one into the result list.
    void ComputeSubtraction(bool visibleOnly);
    // The brushes are replaced by the fragments of the subtraction over all of them (hidden
    // ones too), each of class "custom"; without a negative brush nothing changes (false).
    bool ApplySubtraction();
    void ReplaceTexture(const std::string& oldName, const std::string& newName);
    void SetAllTextures(const std::string& name);
    void CollectTextures(std::vector<std::string>& names) const;
    // The brushes as map source, negative ones cut out.
    void ExportMap(std::vector<std::string>& lines, bool visibleOnly);

    std::vector<TQBrush*>::const_iterator begin() const { return brushes_.begin(); }
    std::vector<TQBrush*>::const_iterator end() const { return brushes_.end(); }

private:
    vantor::TMyList<TQBrush> brushes_;
    vantor::TMyList<TQBrush> results_;
};

// Adds the name once (names compared without regard to case).
void AddTextureName(std::vector<std::string>& names, const std::string& name);

} // namespace vantor1
