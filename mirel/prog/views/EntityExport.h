#pragma once
// "Export Entity": a one-entity template (".qet") for the current model, with the model's
// bounding box and the attributes origin and angle, for the earlier level editor.
#include <string>

#include "orvik/hub/MDLEdit.h"
#include "platform/core/prompts.h"

namespace mirel {

// The file name the save dialog proposes: the last document's name without its folder,
// its extension replaced by ".QET".
std::string ProposedEntityFileName(const std::string& lastDocument);

// The template's seven lines, each ended by CR LF.
std::string EntityTemplateText(const std::string& lastDocument, const orvik::TMDLFrameList& frames);

// Asks for the file and writes the template; false when the user cancels. The file is
// replaced whole or left as it was.
bool ExportEntityTemplate(plat::UserPrompts& prompts, const std::string& lastDocument, const std::string& initialDir);

} // namespace mirel
