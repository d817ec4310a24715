#pragma once
// The model editor opening a file: the filer picks the format by the extension and reads
// the file into the current model. Whatever the outcome, the model must hold together.
#include <string>

#include "fuzz/fuzz_support.h"
#include "orvik/formats/MdlFiler.h"
#include "orvik/foundation/core/OrvikErrors.h"
#include "orvik/model/Mdl.h"
#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "platform/core/prompts.h"

namespace fuzz {

class TModelFiler : public orvik::TMDLFiler {
public:
    TModelFiler() { orvik::RegisterModelFormats(*this); }
    orvik::TMDL& CurrentModel() override { return model; }
    void SetModified(bool) override {}
    plat::UserPrompts* Prompts() override { return &prompts; }
    orvik::TMDL model;
    plat::ScriptedPrompts prompts;
};

inline void checkModel(const orvik::TMDL& m)
{
    for (int t = 0; t < m.Triangles->Count(); ++t)
        for (int k = 0; k < 3; ++k)
            if (m.Triangles->Items(t).Vertices[k] >= std::uint32_t(m.Frames->VertexCount()) ||
                m.Triangles->Items(t).SkinVertices[k] >= std::uint32_t(m.SkinVertices->Count()))
                __builtin_trap();
    for (int i = 0; i < m.Frames->FrameCount; ++i)
        if (m.Frames->Frames(i)->VertexCount() != m.Frames->VertexCount() ||
            m.Frames->Frames(i)->MeshCount() != m.Objects->Count())
            __builtin_trap();
}

inline void importModel(const std::uint8_t* data, std::size_t size, const std::string& ext)
{
    const std::string path = writeInput(data, size, "model." + ext);
    TModelFiler filer;
    try {
        filer.ImportByFileName(path);
    } catch (const orvik::Exception&) {
    } catch (const plat::FileError&) {
    } catch (const plat::FormatError&) {
    }
    checkModel(filer.model);
}

} // namespace fuzz

// The default colour map is worked out once, at the first model made: before the first input,
// so that it does not count against the first input's time.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    orvik::TMDL warmUp;
    return 0;
}
