#pragma once
// The earlier edition's internal clipboard: a deep copy of one brush, entity or group, pasted
// as new copies that may step by a fixed offset and may get fresh names for their inner links.
#include "level-editor-mdi/v1core/map.h"

#include <memory>
#include <string>
#include <vector>

namespace vantor1 {

class TQClipBoard {
public:
    TQClipBoard() = default;
    TQClipBoard(const TQClipBoard&) = delete;
    TQClipBoard& operator=(const TQClipBoard&) = delete;

    vantor::TMovableKind ContentClass() const { return KindOf(content_.get()); }
    bool Empty() const { return !content_; }
    int PasteCount() const { return pasteCount_; }
    void SetPasteOffset(const TVec3& v) { pasteOffset_ = v; }
    const TVec3& PasteOffset() const { return pasteOffset_; }
    bool additive = false;
    bool renameTargets = false;

    void Copy(const vantor::TQMovable& object);
    // Beside the copied object; the new object, or none.
    vantor::TQMovable* Paste(TQMap& map);
    // Into the chosen entity or group (none: the map's top level); the copy is discarded when
    // the target cannot take it. Does not advance the paste steps.
    vantor::TQMovable* PasteInto(TQMap& map, vantor::TQMovable* target);
    // Why the last paste gave nothing when its copy would have left the world, else empty.
    const std::string& Refusal() const { return refusal_; }

    const std::vector<std::string>& LinkNames() const { return linkNames_; }
    const std::vector<std::string>& NewNames() const { return newNames_; }
    void BuildRenameMap(const TQMap& map);

private:
    void keepInnerLinks();
    TVec3 offsetFor(int n) const;
    std::unique_ptr<vantor::TQMovable> makeCopy(const TQMap& map, const TVec3& t);
    void show(TQMap& map, vantor::TQMovable* object, vantor::TQMovable* parent);
    bool takeBackOutside(TQMap& map, vantor::TQMovable* object);

    std::unique_ptr<vantor::TQMovable> content_;
    // Compared with the map's objects only, never followed: it may have been freed.
    const vantor::TQMovable* sourceParent_ = nullptr;
    int pasteCount_ = 0;
    TVec3 pasteOffset_{0, 0, 0};
    std::vector<std::string> linkNames_;
    std::vector<std::string> definedNames_;
    std::vector<std::string> newNames_;
    std::string refusal_;
};

} // namespace vantor1
