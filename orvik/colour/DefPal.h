#pragma once
// The model editor's one global colour map: palette and light rows from the game files
// "palette.lmp" and "colormap.lmp" when found, else the built-in copies.
#include <filesystem>

#include "orvik/colour/WinGPal.h"

namespace orvik {

// The global colour map; made and loaded from the program folder on first use.
TWinGColorMap& DefaultColorMap();

// Fills palette and light rows of the global colour map: "palette.lmp" from the folder,
// else from the program folder, else the built-in palette; "colormap.lmp" only from the
// folder whose palette was taken, else calculated from that palette.
void LoadDefaultPalette(const std::filesystem::path& folder);
inline void LoadFolderPalette(const std::filesystem::path& folder) { LoadDefaultPalette(folder); }

} // namespace orvik
