#pragma once
// LightWave objects (big-endian IFF, FORM type LWOB): points and polygons are read;
// one frame is written as a minimal object with one surface.
#include "orvik/mesh/core/MeshFiler.h"

namespace orvik {

class TLWOFormat final : public TMeshImpExpFormat {
public:
    explicit TLWOFormat(TMeshFiler& filer) : TMeshImpExpFormat(filer) { Register(); }
    bool CanImport() override { return true; }
    bool CanExport() override { return true; }
    void GetDescription(std::string& text) override { text = "LightWave"; }
    void GetExtension(std::string& text) override { text = "lwo"; }
    void ImportFromStream(TStream& stream) override;
    void ExportToStream(TStream& stream) override;

    // "Mirror X": the file's X axis taken the other way, corner order reversed.
    bool MirrorX = false;
};

} // namespace orvik
