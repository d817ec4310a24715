#pragma once
// The earlier edition's profile file with vectors: the level editor's, plus whole-number
// vectors, points written even when zero, and edges.
#include "level-editor/common/vcore/inifile.h"
#include "level-editor/common/vcore/lists.h"

#include <string_view>

namespace vantor1 {

class TQIniFile : public vantor::TQIniFile {
public:
    using vantor::TQIniFile::TQIniFile;

    // Nothing for (0, 0, 0); otherwise the components truncated toward zero.
    void WriteVectorInt(std::string_view section, std::string_view key, const vantor::TVec3& v);
    void WritePoint3D(std::string_view section, std::string_view key, const vantor::TVec3& v);
    void WriteEdge(std::string_view section, std::string_view key, const vantor::TQEdge& edge);
    // (0, 0, 0) unless all three numbers were read.
    void ReadPoint3D(std::string_view section, std::string_view key, vantor::TVec3& v) const;
    // False (edge unchanged) when the value holds no blank; a part that is no number gives 0.
    bool ReadEdge(std::string_view section, std::string_view key, vantor::TQEdge& edge) const;
};

} // namespace vantor1
