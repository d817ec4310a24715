#pragma once
// The profile file of the template files, with vectors, vertices and vertex-number lists
// held as blank-separated numbers in one value.
#include "level-editor/common/vcore/lists.h"
#include "level-editor/common/vcore/vector.h"

#include "platform/core/profile.h"

#include <string_view>
#include <utility>

namespace vantor {

class TQIniFile : public plat::ProfileFile {
public:
    using plat::ProfileFile::ProfileFile;
    explicit TQIniFile(plat::ProfileFile profile) : plat::ProfileFile(std::move(profile)) {}

    // Nothing is written for (0, 0, 0); otherwise "x y z", each rounded to 7 significant
    // digits and written with 4 decimals.
    void WriteVector(std::string_view section, std::string_view key, const TVec3& v);
    // "x y z" read positionally; the default for a missing, short or bad value.
    TVec3 ReadVector(std::string_view section, std::string_view key, const TVec3& def) const;
    // Like ReadVector, but any number of blanks may separate the numbers; true when all three
    // were read (the vertex may hold the numbers read before a failure).
    bool ReadVertex(std::string_view section, std::string_view key, Vertex& vertex) const;
    // The whole numbers of the value; a part that is not one raises EConvertError (the list
    // then holds the numbers before it).
    void ReadPolygonList(std::string_view section, std::string_view key, TIntegerCollection& list) const;
};

} // namespace vantor
