#pragma once
// The level editor's own clipboard: a deep copy of one brush, entity or group, pasted as new
// copies, optionally stepped by a fixed scale, rotation and offset per paste and with the
// copy's inner trigger links renamed.
#include "level-editor/core/map.h"

#include <memory>
#include <string>
#include <vector>

namespace vantor {

class TQClipBoard {
public:
    TQClipBoard() = default;
    TQClipBoard(const TQClipBoard&) = delete;
    TQClipBoard& operator=(const TQClipBoard&) = delete;

    // The kind of the content; Other when empty.
    TMovableKind ContentClass() const { return content_ ? content_->Kind() : TMovableKind::Other; }
    bool Empty() const { return !content_; }
    const TQMovable* Content() const { return content_.get(); }
    int PasteCount() const { return pasteCount_; }

    // Every component not above 0 becomes 1.
    void SetPasteScale(const TVec3& v);
    void SetPasteRotation(const TVec3& v) { pasteRotation_ = v; }
    void SetPasteOffset(const TVec3& v) { pasteOffset_ = v; }
    const TVec3& PasteScale() const { return pasteScale_; }
    const TVec3& PasteRotation() const { return pasteRotation_; }
    const TVec3& PasteOffset() const { return pasteOffset_; }
    bool additive = false;
    bool renameTargets = false;

    void Copy(const TQMovable& object);
    // The new object, or none when nothing was pasted.
    TQMovable* Paste(TQMap& map);
    TQMovable* PasteInto(TQMap& map, TQMovable* target);
    // Why the last paste gave nothing when its copy would have left the world, else empty.
    const std::string& Refusal() const { return refusal_; }

    const std::vector<std::string>& LinkNames() const { return linkNames_; }
    const std::vector<std::string>& NewNames() const { return newNames_; }
    void BuildRenameMap(const TQMap& map);

private:
    void keepInnerLinks();
    void nextTransform();
    void transform(TQMovable& object) const;
    std::unique_ptr<TQMovable> makeCopy(const TQMap& map);
    void place(TQMap& map, TQMovable* object, TTreeNodeRef* parentNode);
    bool takeBackOutside(TQMap& map, TQMovable* object, bool wasModified);

    std::unique_ptr<TQMovable> content_;
    // The copied object's parent when it was copied. It may have been freed since: it is only
    // compared with the objects of the map, never followed.
    const TQMovable* sourceParent_ = nullptr;
    int pasteCount_ = 0;
    TVec3 pasteScale_{0, 0, 0};
    TVec3 pasteRotation_{0, 0, 0};
    TVec3 pasteOffset_{0, 0, 0};
    std::vector<std::string> linkNames_;
    std::vector<std::string> definedNames_;
    std::string refusal_;
    std::vector<std::string> newNames_;
    TVec3 s_{1, 1, 1}, r_{0, 0, 0}, t_{0, 0, 0};
};

} // namespace vantor
