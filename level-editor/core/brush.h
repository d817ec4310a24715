#pragma once
// The level editor's brush: the common convex brush with this edition's files (the brush
// block of a level project, map source, the brush template) and its subtraction.
#include "level-editor/common/brush/convexbrush.h"

#include <string>
#include <vector>

namespace vantor {

class TTextFile;
class TLevelReader;
struct TMapSourceGame;

class TQBrush : public TConvexBrush {
public:
    TQBrush() = default;

    // The brush template file: written beside the target first, then moved over it.
    void SaveTemplate(const std::string& fileName) const;

    // The brush block of a level project (the class becomes "custom" first) and its readers:
    // the current layout and the earlier one.
    void WriteBlock(TTextFile& file);
    void ReadBlock(TLevelReader& reader);
    void ReadOldBlock(TLevelReader& reader);
    // One brush of map source: nothing when `visibleOnly` and hidden.
    void ExportMap(std::vector<std::string>& lines, bool visibleOnly, const TMapSourceGame& game);

    // Appends new brushes that together make up this brush minus the cutter; the caller owns them.
    void Subtract(const TQBrush& cutter, std::vector<TQBrush*>& output) const;

protected:
    TVec3 EntityBoxCentre(const TQMovable& entity) const override;
};

// A new brush that copies the given one (TQBrush.Assign).
TQBrush* CopyBrush(const TQBrush& brush);

} // namespace vantor
