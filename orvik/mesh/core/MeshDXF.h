#pragma once
// AutoCAD DXF meshes: polyface meshes (POLYLINE with flag 64 and its VERTEX entities)
// and 3DFACE entities. The buffer's x is the file's Y and its y the file's X.
#include "orvik/mesh/core/MeshFiler.h"

namespace orvik {

class TDXFFormat final : public TMeshImpExpFormat {
public:
    explicit TDXFFormat(TMeshFiler& filer) : TMeshImpExpFormat(filer) { Register(); }
    bool CanImport() override { return true; }
    bool CanExport() override { return true; }
    void GetDescription(std::string& text) override { text = "AutoCAD"; }
    void GetExtension(std::string& text) override { text = "dxf"; }
    void ImportFromStream(TStream& stream) override;
    void ExportToStream(TStream& stream) override;

    // Off: one polyface-mesh POLYLINE ("3D Polyface mesh"); on: one 3DFACE per triangle ("3D Faces").
    bool FaceFormat = false;
};

} // namespace orvik
