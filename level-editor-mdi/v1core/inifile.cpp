/*
 * Adds whole-number vectors, always-written points and vertex-index edges to the common profile
 * file, each stored as one string of blank-separated numbers through writeString and readString.
 */
#include "level-editor-mdi/v1core/inifile.h"

#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/numbers.h"

#include <cmath>
#include <string>

namespace vantor1 {

using namespace vantor;

namespace {

std::string truncated(double v)
{
    const double t = std::trunc(v);
    // NaN and magnitudes of 9.2e18 or more, which are beyond long long, are written as "0"; -3.7
    // gives "-3".
    if (!(std::fabs(t) < 9.2e18))
        return "0";
    return std::to_string(static_cast<long long>(t));
}

} // namespace

void TQIniFile::WriteVectorInt(std::string_view section, std::string_view key, const TVec3& v)
{
    // A zero vector writes nothing, so any entry already under the key is left as it was.
    if (v.x == 0 && v.y == 0 && v.z == 0)
        return;
    writeString(section, key, truncated(v.x) + " " + truncated(v.y) + " " + truncated(v.z));
}

void TQIniFile::WritePoint3D(std::string_view section, std::string_view key, const TVec3& v)
{
    writeString(section, key, VectorToStr(v));
}

void TQIniFile::WriteEdge(std::string_view section, std::string_view key, const TQEdge& edge)
{
    writeString(section, key, std::to_string(edge.v1) + " " + std::to_string(edge.v2));
}

void TQIniFile::ReadPoint3D(std::string_view section, std::string_view key, TVec3& v) const
{
    v = ReadVector(section, key, TVec3{0, 0, 0});
}

bool TQIniFile::ReadEdge(std::string_view section, std::string_view key, TQEdge& edge) const
{
    const std::string s = readString(section, key, "");
    // Splits at the first blank: "3 7" gives 3 and 7, "3 x" gives 3 and 0, and "3" returns false.
    const std::size_t blank = s.find(' ');
    if (blank == std::string::npos)
        return false;
    edge.v1 = StrToIntDef(s.substr(0, blank), 0);
    edge.v2 = StrToIntDef(s.substr(blank + 1), 0);
    return true;
}

} // namespace vantor1
