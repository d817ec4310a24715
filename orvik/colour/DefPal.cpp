#include "orvik/colour/DefPal.h"

#include <memory>

#include "platform/core/paths.h"

namespace orvik {

namespace {

std::unique_ptr<TWinGColorMap>& instance()
{
    static std::unique_ptr<TWinGColorMap> map;
    return map;
}

// Loads from a folder holding "palette.lmp"; false when it holds none.
bool loadFromFolder(TWinGColorMap& map, const std::filesystem::path& folder)
{
    if (folder.empty())
        return false;
    auto palette = plat::findCaseInsensitive(folder, "palette.lmp");
    if (!palette || !std::filesystem::is_regular_file(*palette))
        return false;
    // Both files are read into a copy first: a damaged colour map beside a good palette
    // must not leave the global map with light rows that belong to another palette.
    TWinGColorMap loaded;
    loaded.Assign(&map);
    loaded.Palette().LoadFromFile(*palette);
    auto colormap = plat::findCaseInsensitive(folder, "colormap.lmp");
    if (colormap && std::filesystem::is_regular_file(*colormap))
        loaded.LoadFromFile(*colormap);
    else
        loaded.Calculate();
    map.Assign(&loaded);
    return true;
}

} // namespace

TWinGColorMap& DefaultColorMap()
{
    auto& map = instance();
    if (!map) {
        map = std::make_unique<TWinGColorMap>();
        try {
            LoadDefaultPalette(plat::programDir());
        } catch (const std::exception&) {
            // A damaged game palette beside the program must not leave the editor without
            // colours; the hub's next load reports it.
            map->Palette().LoadFromResource("PALETTE");
            map->LoadFromResource("COLORMAP");
        }
    }
    return *map;
}

void LoadDefaultPalette(const std::filesystem::path& folder)
{
    auto& holder = instance();
    if (!holder)
        holder = std::make_unique<TWinGColorMap>();
    TWinGColorMap& map = *holder;
    if (loadFromFolder(map, folder))
        return;
    if (loadFromFolder(map, plat::programDir()))
        return;
    map.Palette().LoadFromResource("PALETTE");
    map.LoadFromResource("COLORMAP");
}

} // namespace orvik
