/*
 * Reads and writes blank-separated number values on top of the inherited readString and
 * writeString. Vectors go out in fixed notation and come back through StrToDouble. ReadVector and
 * ReadVertex turn an EConvertError into the default or false, while ReadPolygonList lets it pass
 * to the caller.
 */
#include "level-editor/common/vcore/inifile.h"

#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/numbers.h"

namespace vantor {

void TQIniFile::WriteVector(std::string_view section, std::string_view key, const TVec3& v)
{
    // Nothing is written, so a key not yet in the file reads back as the caller's default, and an
    // older value under the key stays as it was.
    if (v.x == 0 && v.y == 0 && v.z == 0)
        return;
    writeString(section, key,
                FormatFixedSignificant(v.x, 7, 4) + " " + FormatFixedSignificant(v.y, 7, 4) + " " +
                    FormatFixedSignificant(v.z, 7, 4));
}

TVec3 TQIniFile::ReadVector(std::string_view section, std::string_view key, const TVec3& def) const
{
    std::string s = readString(section, key, "");
    try {
        // Exactly one blank must separate the numbers: in "1  2 3" y comes from an empty part,
        // StrToDouble raises EConvertError and the default is returned.
        std::size_t p = s.find(' ');
        if (p == std::string::npos)
            return def;
        double x = StrToDouble(std::string_view(s).substr(0, p));
        s = s.substr(p + 1);
        p = s.find(' ');
        if (p == std::string::npos)
            return def;
        double y = StrToDouble(std::string_view(s).substr(0, p));
        // z takes all the rest, so "1 2 3 4" fails here and also gives the default.
        double z = StrToDouble(std::string_view(s).substr(p + 1));
        return {x, y, z};
    } catch (const EConvertError&) {
        return def;
    }
}

bool TQIniFile::ReadVertex(std::string_view section, std::string_view key, Vertex& vertex) const
{
    std::string s = Trim(readString(section, key, ""));
    try {
        std::size_t p = s.find(' ');
        if (p == std::string::npos)
            return false;
        vertex.p0 = StrToDouble(std::string_view(s).substr(0, p));
        s = Trim(std::string_view(s).substr(p + 1));
        p = s.find(' ');
        if (p == std::string::npos)
            return false;
        vertex.p1 = StrToDouble(std::string_view(s).substr(0, p));
        s = Trim(std::string_view(s).substr(p + 1));
        vertex.p2 = StrToDouble(s);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

void TQIniFile::ReadPolygonList(std::string_view section, std::string_view key, TIntegerCollection& list) const
{
    list.Clear();
    std::string s = Trim(readString(section, key, ""));
    while (!s.empty()) {
        std::size_t p = s.find(' ');
        std::string part = p == std::string::npos ? s : s.substr(0, p);
        list.Add(StrToInt(part));
        s = p == std::string::npos ? std::string() : Trim(std::string_view(s).substr(p + 1));
    }
}

} // namespace vantor
