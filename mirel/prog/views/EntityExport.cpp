/*
 * Builds the entity template from the last document's name and the model's bounds, and writes it
 * to the file the user picks.
 */
#include "mirel/prog/views/EntityExport.h"

#include "orvik/foundation/core/Format.h"
#include "orvik/foundation/core/NumUtils.h"
#include "orvik/foundation/core/StrUtils.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"

namespace mirel {

using namespace orvik;

std::string ProposedEntityFileName(const std::string& lastDocument)
{
    // For example, "models\ogre.mdl" becomes "models/ogre.mdl", then "ogre", then "ogre.QET". Only
    // the last dot counts, so "a.b.mdl" gives "a.b.QET", and a name with no dot keeps all of
    // itself.
    const std::string path = plat::toSlashes(lastDocument);
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name + ".QET";
}

std::string EntityTemplateText(const std::string& lastDocument, const TMDLFrameList& frames)
{
    const std::string base = ExtractFileBaseName(plat::toSlashes(lastDocument));
    // Each bound is rounded to the nearest whole number, so -23.6 is written as -24.
    auto whole = [](float v) { return long(Round(double(v))); };
    std::string text;
    auto line = [&text](const std::string& s) { text += s + "\r\n"; };
    line(Format("[%s]", {base}));
    line(Format("Description=%s", {base}));
    line(Format("BoundMin=%d %d %d", {whole(frames.ModelMin.x), whole(frames.ModelMin.y), whole(frames.ModelMin.z)}));
    line(Format("BoundMax=%d %d %d", {whole(frames.ModelMax.x), whole(frames.ModelMax.y), whole(frames.ModelMax.z)}));
    line("Attributes=2");
    line("Attr0=origin");
    line("Attr1=angle");
    return text;
}

bool ExportEntityTemplate(plat::UserPrompts& prompts, const std::string& lastDocument, const std::string& initialDir)
{
    auto chosen = prompts.chooseSaveFile("Save Entity File", "Entity (*.qet)|*.qet", initialDir,
                                         ProposedEntityFileName(lastDocument));
    if (!chosen || chosen->empty())
        return false;
    std::string fileName = *chosen;
    // A name that already has any extension, such as "ogre.txt", is kept as typed.
    if (plat::extractFileExt(fileName).empty())
        fileName += ".QET";
    TMDLFrameList& frames = *MDLEditor().Model->Frames;
    // The bounds are recomputed before they are read, so they match the frames as they are now.
    frames.UpdateBounds();
    plat::writeFileAtomic(fileName, EntityTemplateText(lastDocument, frames));
    return true;
}

} // namespace mirel
