#pragma once
// A reading of the standard map source layout made for tests of both level editors, apart from
// their own readers: brace depth, quoted attributes and "( x y z )" triples, and what follows
// from the layout's definition (a brush is the space behind all of its planes, each plane's
// normal (p0 - p1) x (p2 - p1) pointing out of it).
#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace testsupport::mapsource {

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

// Signed distance of a point from the plane, positive outside the brush.
inline double Distance(const Plane3& plane, const std::array<double, 3>& x)
{
    const double l = Length(plane.n);
    return l == 0 ? 0 : (plane.n[0] * x[0] + plane.n[1] * x[1] + plane.n[2] * x[2] - plane.d) / l;
}

// True when the point lies behind every plane of the brush by more than `margin`.
inline bool BrushContains(const SourceBrush& brush, const std::array<double, 3>& x, double margin = 1e-3)
{
    if (brush.planes.size() < 4)
        return false;
    for (const SourcePlane& f : brush.planes)
        if (Distance(PlaneOf(f.p), x) > -margin)
            return false;
    return true;
}

// The brushes of every entity of a map, in file order.
inline std::vector<SourceBrush> AllBrushes(const std::vector<SourceEntity>& entities)
{
    std::vector<SourceBrush> out;
    for (const SourceEntity& e : entities)
        out.insert(out.end(), e.brushes.begin(), e.brushes.end());
    return out;
}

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

// A box from lo to hi as six face lines of whole-number points, normals outwards.
inline std::string BoxSource(const std::array<int, 3>& lo, const std::array<int, 3>& hi, const std::string& texture)
{
    auto point = [](int x, int y, int z) {
        return "( " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " ) ";
    };
    const std::string t = texture + " 0 0 0 1 1\n";
    std::string s = "{\n";
    s += point(lo[0], 0, 0) + point(lo[0], 1, 0) + point(lo[0], 0, 1) + t;
    s += point(hi[0], 0, 0) + point(hi[0], 0, 1) + point(hi[0], 1, 0) + t;
    s += point(0, lo[1], 0) + point(0, lo[1], 1) + point(1, lo[1], 0) + t;
    s += point(0, hi[1], 0) + point(1, hi[1], 0) + point(0, hi[1], 1) + t;
    s += point(0, 0, lo[2]) + point(1, 0, lo[2]) + point(0, 1, lo[2]) + t;
    s += point(0, 0, hi[2]) + point(0, 1, hi[2]) + point(1, 0, hi[2]) + t;
    return s + "}\n";
}

// A 512 x 512 x 16 floor below z = 0, a 16-unit wall standing on it to z = 128 and, as the third
// brush, a 48 x 64 x 96 box through the wall whose bottom lies on the floor: made a negative
// brush, it is the wall's door.
inline std::string DoorwaySource()
{
    return "{\n\"classname\" \"worldspawn\"\n" + BoxSource({-256, -256, -16}, {256, 256, 0}, "floor") +
           BoxSource({-8, -256, 0}, {8, 256, 128}, "wall") + BoxSource({-24, -32, 0}, {24, 32, 96}, "cutter") +
           "}\n";
}

// What is wrong with an export of the doorway (empty when nothing), moved by `shiftX` along x:
// every sampled point of the floor and of the wall beside and above the door lies inside an
// exported brush, none of the door does; the floor is one brush still; no brush has two faces
// on one plane.
inline std::vector<std::string> DoorwayFaults(const std::string& exported, double shiftX = 0)
{
    std::vector<std::string> faults;
    const std::vector<SourceBrush> brushes = AllBrushes(ParseSource(exported));
    auto covered = [&](double x, double y, double z) {
        for (const SourceBrush& b : brushes)
            if (BrushContains(b, {x + shiftX, y, z}))
                return true;
        return false;
    };
    auto where = [](double x, double y, double z) {
        std::ostringstream s;
        s << "(" << x << " " << y << " " << z << ")";
        return s.str();
    };
    for (double x = -252; x < 256; x += 12)
        for (double y = -252; y < 256; y += 12)
            for (double z : {-15.5, -8.0, -0.5})
                if (!covered(x, y, z))
                    faults.push_back("floor point " + where(x, y, z) + " is in no brush");
    for (double x : {-7.5, 0.0, 7.5})
        for (double y = -253; y < 256; y += 6)
            for (double z = 0.5; z < 128; z += 7) {
                const bool door = y > -32 && y < 32 && z < 96;
                if (covered(x, y, z) == door)
                    faults.push_back((door ? "door point " : "wall point ") + where(x, y, z) +
                                     (door ? " is in a brush" : " is in no brush"));
            }
    for (const auto& p : std::vector<std::array<double, 3>>{{-20, 0, 48}, {20, 0, 48}, {0, 0, 96.5}, {100, 0, 1}})
        if (covered(p[0], p[1], p[2]) != (p[2] > 96 && p[0] == 0))
            faults.push_back("point " + where(p[0], p[1], p[2]) + " is wrongly covered or open");
    bool wholeFloor = false;
    for (const SourceBrush& b : brushes)
        wholeFloor = wholeFloor || (BrushContains(b, {shiftX - 255, -255, -8}) && BrushContains(b, {shiftX + 255, 255, -8}) &&
                                    BrushContains(b, {shiftX - 255, 255, -8}) && BrushContains(b, {shiftX + 255, -255, -8}));
    if (!wholeFloor)
        faults.push_back("the floor is not one brush any more");
    for (std::size_t i = 0; i < brushes.size(); ++i)
        for (std::size_t a = 0; a < brushes[i].planes.size(); ++a)
            for (std::size_t b = a + 1; b < brushes[i].planes.size(); ++b) {
                const Plane3 pa = PlaneOf(brushes[i].planes[a].p);
                if (SamePlane(pa, brushes[i].planes[b].p, 0.01))
                    faults.push_back("brush " + std::to_string(i) + " has two faces on one plane (" +
                                     brushes[i].planes[a].texture + ", " + brushes[i].planes[b].texture + ")");
            }
    return faults;
}

} // namespace testsupport::mapsource
