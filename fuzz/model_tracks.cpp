// Motion track files added to a model as a new scene.
#include "fuzz/orvik_model.h"
#include "orvik/model/Tracks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::writeInput(data, size, "motion.jtr");
    fuzz::TModelFiler filer;
    // A "scene" frame and an object "arm" owning one vertex, every channel animatable.
    orvik::TMDL& model = filer.model;
    model.Clear();
    model.Frames->NewScene()->NewFrame()->SetName("scene");
    model.Frames->RebuildIndex();
    model.Frames->AddVertex(orvik::MakeVertex(1, 0, 0), 0);
    const int arm = model.Objects->AddObject(model.Objects->Root());
    model.Frames->VertexInfo(0).Owner = std::uint32_t(arm);
    model.Objects->Objects(arm)->Name = "arm";
    for (int c = 0; c < 9; ++c)
        model.Objects->Objects(arm)->SetAnimatable(c, true);
    try {
        orvik::ImportTrackFile(filer.model, path, &filer.prompts);
    } catch (const orvik::Exception&) {
    } catch (const plat::FileError&) {
    } catch (const plat::FormatError&) {
    }
    fuzz::checkModel(filer.model);
    return 0;
}
