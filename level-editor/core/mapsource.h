#pragma once
// Map source: the text the games' map compilers read. The export writes a level for one game;
// the import reads any map source of the standard layout into the map.
#include <string>

namespace vantor {

class TTextureList;

// The game a map source file is written for.
struct TMapSourceGame {
    // The game's name as in its settings; one beginning with "hex" (any case) writes Hexen II faces.
    std::string name;
    // Quake II: faces whose surface fields differ from their texture's carry them.
    bool walTextures = false;
    const TTextureList* textures = nullptr;
};

// " ( x y z ) " three times, the texture and its alignment, and the game's extra fields.
class TQPlane;
std::string MapFaceLine(const TQPlane& plane, const TMapSourceGame& game);

} // namespace vantor
