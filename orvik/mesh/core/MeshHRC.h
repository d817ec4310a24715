#pragma once
// Softimage 4D hierarchy files: one triangle mesh in a model block.
#include "orvik/mesh/core/MeshFiler.h"

namespace orvik {

class THRCFormat final : public TMeshImpExpFormat {
public:
    explicit THRCFormat(TMeshFiler& filer) : TMeshImpExpFormat(filer) { Register(); }
    bool CanImport() override { return true; }
    bool CanExport() override { return true; }
    void GetDescription(std::string& text) override { text = "Softimage 4D"; }
    void GetExtension(std::string& text) override { text = "hrc"; }
    void ImportFromStream(TStream& stream) override;
    void ExportToStream(TStream& stream) override;
};

} // namespace orvik
