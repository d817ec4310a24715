#pragma once
// Shared pieces of the file tests: map source parsed independently of the editor's reader,
// whole-number planes and the absolute corners of a map's brushes.
#include "level-editor/core/map.h"

#include "testsupport/map_source.h"
#include "testsupport/testsupport.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace filestest {

using namespace vantor;

using testsupport::mapsource::Length;
using testsupport::mapsource::ParseSource;
using testsupport::mapsource::Plane3;
using testsupport::mapsource::PlaneOf;
using testsupport::mapsource::SamePlane;
using testsupport::mapsource::SourceBrush;
using testsupport::mapsource::SourceEntity;
using testsupport::mapsource::SourcePlane;

// The absolute corners of every brush of the map: entities first, then groups, depth first.
inline void CollectCorners(TQBrushList& list, std::vector<std::vector<TVec3>>& out)
{
    for (int i = 0; i < list.Count(); ++i) {
        TQBrush* b = list.GetBrush(i);
        std::vector<TVec3> corners;
        for (int k = 0; k < b->VertexCount(); ++k)
            corners.push_back(VertexPosition(b->GetWorkingVertex(k)));
        out.push_back(corners);
    }
}
inline void CollectCorners(TQGroup& g, std::vector<std::vector<TVec3>>& out)
{
    CollectCorners(g.Brushes(), out);
    for (int i = 0; i < g.EntityCount(); ++i)
        CollectCorners(g.GetEntity(i)->Brushes(), out);
    for (int i = 0; i < g.GroupCount(); ++i)
        CollectCorners(*g.GetGroup(i), out);
}
inline std::vector<std::vector<TVec3>> Corners(TQMap& map)
{
    std::vector<std::vector<TVec3>> out;
    for (int i = 0; i < map.EntityCount(); ++i)
        CollectCorners(map.GetEntity(i)->Brushes(), out);
    for (int i = 0; i < map.GroupCount(); ++i)
        CollectCorners(*map.GetGroup(i), out);
    return out;
}

// Every corner of `a` has one of `b` within the tolerance, and the counts agree.
inline bool SameCorners(const std::vector<TVec3>& a, const std::vector<TVec3>& b, double tol)
{
    if (a.size() != b.size())
        return false;
    for (const TVec3& p : a) {
        bool found = false;
        for (const TVec3& q : b)
            found = found || (std::fabs(p.x - q.x) <= tol && std::fabs(p.y - q.y) <= tol && std::fabs(p.z - q.z) <= tol);
        if (!found)
            return false;
    }
    return true;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
    }
    return out;
}

} // namespace filestest
