#pragma once
// Breeze Designer scenes: triangle objects read from a scene; one frame written as a
// scene with a camera, two lights and one triangle object.
#include "orvik/mesh/core/MeshFiler.h"

namespace orvik {

class TCADFormat final : public TMeshImpExpFormat {
public:
    explicit TCADFormat(TMeshFiler& filer) : TMeshImpExpFormat(filer) { Register(); }
    bool CanImport() override { return true; }
    bool CanExport() override { return true; }
    void GetDescription(std::string& text) override { text = "Breeze Designer"; }
    void GetExtension(std::string& text) override { text = "cad"; }
    void ImportFromStream(TStream& stream) override;
    void ExportToStream(TStream& stream) override;
};

} // namespace orvik
