#pragma once
// 3D Studio meshes (import only): the triangle objects of a 3DS chunk file.
#include "orvik/mesh/core/MeshFiler.h"

namespace orvik {

class T3DSFormat final : public TMeshImpExpFormat {
public:
    explicit T3DSFormat(TMeshFiler& filer) : TMeshImpExpFormat(filer) { Register(); }
    bool CanImport() override { return true; }
    bool CanExport() override { return false; }
    void GetDescription(std::string& text) override { text = "3D Studio"; }
    void GetExtension(std::string& text) override { text = "3ds"; }
    void ImportFromStream(TStream& stream) override;
};

} // namespace orvik
