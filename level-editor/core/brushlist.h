#pragma once
// The brushes of an entity or a group, and the cutting of its negative brushes out of its
// positive ones.
#include "level-editor/core/brush.h"
#include "level-editor/common/vcore/textureuse.h"

#include <string>
#include <vector>

namespace vantor {

class TTextFile;
struct TMapSourceGame;

class TQBrushList {
public:
    TQBrushList() = default;
    TQBrushList(const TQBrushList&) = delete;
    TQBrushList& operator=(const TQBrushList&) = delete;
    ~TQBrushList() = default;

    int Count() const { return brushes_.Count(); }
    int ResultCount() const { return results_.Count(); }
    // After TQBrush.ApplyTransforms when the brush is marked changed.
    TQBrush* GetBrush(int i) const;
    TQBrush* GetResultBrush(int i) const;
    // The list owns what it is given.
    void Add(TQBrush* brush) { brushes_.Add(brush); }
    // Out of the list, not freed.
    void Remove(const TQBrush* brush) { brushes_.Remove(brush); }
    void Exchange(int i, int j) { brushes_.Exchange(i, j); }
    int IndexOf(const TQBrush* brush) const { return brushes_.IndexOf(brush); }
    void Clear() { brushes_.Clear(); }
    void CountBrushes(bool visibleOnly, int& positive, int& negative, int& visible) const;
    bool AllNegative() const;
    void ComputeSubtraction(bool visibleOnly);
    void ApplySubtraction();
    void FillTextureUsage(TTextureUsageList& list) const;
    // `oldName` is given in lower case.
    void ReplaceTexture(const std::string& oldName, const std::string& newName);

    // The brushes as they go to map source: the fragments when the list holds a negative brush,
    // otherwise the list itself; nothing when only hidden brushes are left with `visibleOnly`.
    // The pointers stay valid until the next change of the list.
    std::vector<TQBrush*> ExportBrushes(bool visibleOnly);
    // The brushes as map source, after subtraction; the level is not changed.
    void ExportMap(std::vector<std::string>& lines, bool visibleOnly, const TMapSourceGame& game);

    typename std::vector<TQBrush*>::const_iterator begin() const { return brushes_.begin(); }
    typename std::vector<TQBrush*>::const_iterator end() const { return brushes_.end(); }

private:
    TMyList<TQBrush> brushes_;
    TMyList<TQBrush> results_;
};

} // namespace vantor
