#pragma once
// Shared pieces of the file tests: map source parsed independently of the editor's reader,
// whole-number planes and the absolute corners of a map's brushes.
#include "level-editor/core/map.h"

#include "testsupport/testsupport.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace filestest {

using namespace vantor;

struct SourcePlane {
    std::array<std::array<double, 3>, 3> p;
    std::string texture;
    std::vector<std::string> rest; // offsets, rotation, scales and any further fields
};
struct SourceBrush {
    std::vector<SourcePlane> planes;
};
struct SourceEntity {
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<SourceBrush> brushes;
};

// A plain reading of the standard map source layout: brace depth and "( x y z )" triples.
inline std::vector<SourceEntity> ParseSource(const std::string& text)
{
    std::vector<SourceEntity> out;
    std::istringstream in(text);
    std::string line;
    int depth = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::size_t s = line.find_first_not_of(" \t");
        if (s == std::string::npos)
            continue;
        line = line.substr(s);
        if (line.rfind("//", 0) == 0)
            continue;
        if (line[0] == '{') {
            if (depth == 0)
                out.emplace_back();
            else
                out.back().brushes.emplace_back();
            ++depth;
        } else if (line[0] == '}') {
            --depth;
        } else if (line[0] == '"' && depth == 1) {
            std::size_t a = line.find('"', 1), b = line.find('"', a + 1), c = line.find('"', b + 1);
            out.back().attributes.emplace_back(line.substr(1, a - 1), line.substr(b + 1, c - b - 1));
        } else if (line[0] == '(' && depth == 2) {
            std::istringstream words(line);
            SourcePlane p;
            std::string w;
            for (int i = 0; i < 3; ++i) {
                words >> w >> p.p[i][0] >> p.p[i][1] >> p.p[i][2] >> w;
            }
            words >> p.texture;
            while (words >> w)
                p.rest.push_back(w);
            out.back().brushes.back().planes.push_back(p);
        }
    }
    return out;
}

// The plane of three points as normal . x = d, normal = (p0 - p1) x (p2 - p1), unnormalised.
struct Plane3 {
    double n[3];
    double d;
};
inline Plane3 PlaneOf(const std::array<std::array<double, 3>, 3>& p)
{
    double a[3], b[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = p[0][i] - p[1][i];
        b[i] = p[2][i] - p[1][i];
    }
    Plane3 r;
    r.n[0] = a[1] * b[2] - a[2] * b[1];
    r.n[1] = a[2] * b[0] - a[0] * b[2];
    r.n[2] = a[0] * b[1] - a[1] * b[0];
    r.d = r.n[0] * p[1][0] + r.n[1] * p[1][1] + r.n[2] * p[1][2];
    return r;
}
inline double Length(const double n[3]) { return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]); }

// True when the exported plane is the original one: the same facing and its points on it.
inline bool SamePlane(const Plane3& original, const std::array<std::array<double, 3>, 3>& exported, double tol)
{
    Plane3 e = PlaneOf(exported);
    double lo = Length(original.n), le = Length(e.n);
    if (lo == 0 || le == 0)
        return false;
    double dot = (original.n[0] * e.n[0] + original.n[1] * e.n[1] + original.n[2] * e.n[2]) / (lo * le);
    if (dot < 0.9999)
        return false;
    for (const auto& q : exported) {
        double dist = (original.n[0] * q[0] + original.n[1] * q[1] + original.n[2] * q[2] - original.d) / lo;
        if (std::fabs(dist) > tol)
            return false;
    }
    return true;
}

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
