#pragma once
// A convex solid: the space behind all of its planes. The shape is kept as planes and as
// vertices with faces; the local vertices fill a unit box, the working copy is carried into
// level coordinates through the brush's and its parents' transforms. Both level editors build
// their brushes on it; each edition adds its own files.
#include "level-editor/common/vcore/lists.h"
#include "level-editor/common/vcore/movable.h"
#include "level-editor/common/vcore/plane.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantor {

class TCamera;
class TFastGraphBuffer;
class TQPolygon;
class TTextureList;
class TIntegrityChecker;

// What a shaded or textured frame hands down to every object.
struct TDrawData {
    TCamera* camera = nullptr;
    const TTextureList* textures = nullptr; // needed by the textured frame only
};

// One line of a face list control: its text and the plane number it stands for (-1: the brush).
struct TFaceListLine {
    std::string text;
    int plane = -1;
};

class TConvexBrush : public TQMovable, public TQPlaneOwner {
public:
    TConvexBrush();
    ~TConvexBrush() override;

    TMovableKind Kind() const override { return TMovableKind::Brush; }

    void Draw(TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer) override;
    void SetOrigin(const TVec3& v) override;
    // Each component below 2 becomes 2.
    void SetScale(const TVec3& v) override;
    void SetRotation(const TVec3& v) override;
    void SetShear(const TVec3& v) override;
    void SetVisible(bool visible) override;
    TTreeNodeRef* AddToTree(TObjectTree& tree, TTreeNodeRef* parentNode, bool sort) override;
    bool CanMoveTo(const TQMovable* target) const override;

    void Assign(const TConvexBrush& other);
    void MakeCube();
    // False (and no vertices) when fewer than four planes survive. Planes are first snapped to
    // whole-number points; map source read from outside keeps its planes (`snapPlanes` false),
    // so that what is written back is what was read.
    bool BuildFromPlanes(bool snapPlanes = true);
    void BuildEdges();
    void ApplyTransforms();
    // Sets plane i through three of its face's working vertices, chosen to keep the plane true.
    void PlaneFromFace(int i);
    // Copies of the planes as map source should give them, each through three corners of its
    // face; a corner within 0.001 of whole numbers (a millionth of the brush's size when that is
    // more, at most 0.01) is taken whole when it stays within 0.01 of the planes of all its
    // faces, so that a level reopened from its file (corners kept to six decimals in the unit
    // box) gives the whole-number planes its first import gave. The working vertices must be
    // current.
    std::vector<TQPlane> PlanesForExport() const;
    // Map source needs a texture name on every face: a face line without one is a line no
    // compiler reads, and it stops the whole build. Raises Exception naming the brush (and its
    // owner) and the face.
    void RefuseFaceWithoutTexture() const;

    int VertexCount() const { return local_.Count(); }
    Vertex GetVertex(int k) const { return local_.GetVertex(k); }
    Vertex GetWorkingVertex(int k) const { return working_.GetVertex(k); }
    void SetLocalVertex(int k, const Vertex& v) { local_.SetVertex(k, v); }
    void SetWorkingVertex(int k, const Vertex& v)
    {
        working_.SetVertex(k, v);
        drawCacheValid_ = false;
    }
    void AddVertex(const Vertex& v);
    bool FindVertex(const TVec3& position, int& k) const;
    int PlaneCount() const { return planes_.Count(); }
    TQPlane* GetPlane(int i) const { return planes_.Get(i); }
    TQPlane* AddPlane(const TQPlane& plane);
    // A new plane without points at the end of the list, owned by this brush (the block
    // readers fill it; its points come from its face in ApplyTransforms).
    TQPlane* AddNewPlane();
    void DeletePlane(int i);
    int FaceCount() const { return faces_.Count(); }
    int FaceVertexCount(int i) const { return faces_.Get(i)->Count(); }
    int FaceVertexIndex(int i, int j) const { return faces_.Get(i)->GetItem(j); }
    Vertex GetFaceVertex(int i, int j) const { return working_.GetVertex(FaceVertexIndex(i, j)); }
    // The list is copied.
    void AddFace(const TIntegerCollection& list);
    void AddEdge(const TQEdge& edge);
    int EdgeCount() const { return edges_.Count(); }
    TQEdge* RefreshEdge(int i);
    void ClearGeometry();
    // As many planes as faces, every face with at least three vertices and every vertex number
    // and edge end in range: what a damaged block or template must be checked against.
    bool GeometryValid() const;
    bool FaceFacesPoint(int i, const TVec3& point) const;
    void FacePolygon(int i, TQPolygon& polygon) const;
    void FacePolygonReversed(int i, TQPolygon& polygon) const;

    bool Negative() const { return negative_; }
    void SetNegative(bool negative);
    std::int32_t Colour() const { return colour_; }
    void SetColour(std::int32_t colour) { colour_ = colour; }
    TQMovable* Follower() const { return follower_; }
    // The follower takes the brush's scale, rotation, origin and shear and then repeats every
    // change of them; none detaches it.
    void SetFollower(TQMovable* follower);
    void RefreshTreeImage();

    void SetAllTextures(const std::string& name);
    std::string GetPlaneTexture(int i) const { return planes_.Get(i)->Texture(); }
    std::string CommonTexture() const;
    std::vector<TFaceListLine> FillFaceList() const;
    void CheckTextures(TIntegrityChecker& checker, bool visibleOnly);
    void PickNearest(TCamera& camera, double& bestDistance, TQMovable*& bestObject, std::int32_t x, std::int32_t y);
    bool IsObject(const TQMovable* object) const { return object == this; }
    void Bake();

    // Face outline of the selected plane.
    void DrawFace(int faceIndex, TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer) override;
    void DrawShaded(const TDrawData& data);
    void DrawTextured(const TDrawData& data);
    // False when every working vertex lies outside one of the camera's side planes: then no
    // face or edge of the brush can show, and drawing passes the brush by.
    bool MayBeInView(const TCamera& camera);
    // FacePolygon or FacePolygonReversed of a sound face (at least three vertex numbers, each
    // in range), without a check per vertex.
    void FillFacePolygon(int i, bool reversed, TQPolygon& polygon) const;

    bool Intersects(const TConvexBrush& other) const;
    // Where the working vertices lie against a plane: behind it or on it, in front of it or on
    // it, or on both sides (some more than the plane's tolerance behind and some in front).
    enum class TPlaneSide { Behind, Front, Across };
    TPlaneSide SideOfPlane(const TQPlane& plane) const;
    // True when the two brushes share a volume; brushes that only touch (a face on a face, an
    // edge on a face) do not. The working vertices and planes of both must be current.
    bool OverlapsWithVolume(const TConvexBrush& other) const;
    // This brush keeps the part behind the plane, the fragment gets the part in front; true when
    // the fragment is a brush. A plane that only touches the brush cuts nothing: with the brush
    // behind it, the fragment is false and this brush stays whole; with the brush in front of
    // it, the fragment is the whole brush and this brush is left empty.
    bool SplitByPlane(const TQPlane& plane, TConvexBrush& fragment);

protected:
    // Where an entity parent's box centre lies; the brush is carried by it. An edition whose
    // entities have a box centre answers for them.
    virtual TVec3 EntityBoxCentre(const TQMovable& entity) const;

    void normalise();
    void orderFace(int i);
    void drawFaces(const TDrawData& data, bool textured);
    bool faceValid(int i) const;

    TVertexCollection working_;
    TVertexCollection local_;
    TMyList<TQPlane> planes_;
    TMyList<TQEdge> edges_;
    TMyList<TIntegerCollection> faces_;
    TQMovable* follower_ = nullptr;
    bool negative_ = false;
    std::int32_t colour_ = 0;

private:
    // Kept between frames until a working vertex or a face changes: the working vertices'
    // bounding box (not usable when a coordinate is not finite) and whether every face is
    // sound.
    void refreshDrawCache();
    bool drawCacheValid_ = false;
    bool boundsUsable_ = false;
    bool facesSound_ = false;
    TVec3 boundsLo_{0, 0, 0};
    TVec3 boundsHi_{0, 0, 0};
};

} // namespace vantor
