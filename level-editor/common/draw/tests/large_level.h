/*
 * Builds a test level in code and writes it out as map source text plus a matching texture
 * archive. Writer appends brushes and entities to one string while counting brushes, faces and
 * entities. MakeLevel drives a Writer over a grid of rooms and copies its text and counts into a
 * Level. MakeWad builds the archive on its own, and WriteLevel saves both files next to each
 * other. A fixed-seed generator is the only random source, so the same side always yields
 * byte-identical text.
 */
#pragma once
// A large level made up in code, the same on every run: a grid of rooms joined by corridors,
// with door openings, stairs, ramps, turned pillars, crates and about 350 entities, as map
// source text, and a WAD2 archive of patterned textures for it. Both editions' drawing tests
// and benchmarks read it through the map source import.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace largelevel {

// Whole-number coordinates, so every point is printed with %lld and the map holds no fractions.
struct Point {
    long long x, y, z;
};

// A plane through p with two directions along it; their cross product points out of the brush.
struct PlaneSpec {
    // brush() prints the three points in the order p + a, p, p + b.
    Point p, a, b;
};

// The order matters: MakeWad picks each texture's size by its index here (index 4 is 32 high,
// index 5 is 96 wide). Each name must fit the 16-byte name fields the archive writes.
inline const char* const kTextures[] = {"floor_stone", "wall_brick", "ceil_panel", "metal_rust",
                                        "wood_crate",  "tech_wide",  "trim_gold",  "slime_pit"};
// Must equal the length of kTextures; tex() wraps indices with it and MakeWad makes one entry per
// index.
constexpr int kTextureCount = 8;

// Accumulates map source in text; the counters are read by MakeLevel once all entities are
// written.
class Writer {
public:
    std::string text;
    int brushes = 0;
    int faces = 0;
    int entities = 0;

    // Every beginEntity needs a matching endEntity; any brushes written in between belong to this
    // entity.
    void beginEntity(const std::string& cls)
    {
        text += "{\n\"classname\" \"" + cls + "\"\n";
        ++entities;
    }
    void key(const std::string& k, const std::string& v) { text += "\"" + k + "\" \"" + v + "\"\n"; }
    void endEntity() { text += "}\n"; }

    // Writes one face line per plane, then the texture name and five numbers: offsets, rotation
    // and two scales, all derived from variant. For variant 7 that gives 48, 56, 45, 0.5 and 1, so
    // neighbouring brushes differ in alignment.
    void brush(const std::vector<PlaneSpec>& planes, const char* texture, int variant)
    {
        text += "{\n";
        for (const PlaneSpec& s : planes) {
            const Point p0{s.p.x + s.a.x, s.p.y + s.a.y, s.p.z + s.a.z};
            const Point p2{s.p.x + s.b.x, s.p.y + s.b.y, s.p.z + s.b.z};
            // snprintf cuts a longer line short rather than overrunning the buffer.
            char line[256];
            std::snprintf(line, sizeof line, "( %lld %lld %lld ) ( %lld %lld %lld ) ( %lld %lld %lld ) %s %d %d %d %s %s\n",
                          p0.x, p0.y, p0.z, s.p.x, s.p.y, s.p.z, p2.x, p2.y, p2.z, texture, (variant * 16) % 64,
                          (variant * 8) % 64, (variant % 4) * 15, variant % 3 == 0 ? "1" : "0.5",
                          variant % 5 == 0 ? "2" : "1");
            text += line;
            ++faces;
        }
        text += "}\n";
        ++brushes;
    }

    // An axis-aligned box.
    void box(long long x0, long long y0, long long z0, long long x1, long long y1, long long z1, const char* texture,
             int variant)
    {
        // Only the direction of each pair matters. For the x1 face, (0, L, 0) × (0, 0, L) = (L²,
        // 0, 0) points out along +x; the x0 face swaps the pair to get -x.
        const long long L = 64;
        brush({{{x1, y0, z0}, {0, L, 0}, {0, 0, L}},
               {{x0, y0, z0}, {0, 0, L}, {0, L, 0}},
               {{x0, y1, z0}, {0, 0, L}, {L, 0, 0}},
               {{x0, y0, z0}, {L, 0, 0}, {0, 0, L}},
               {{x0, y0, z1}, {L, 0, 0}, {0, L, 0}},
               {{x0, y0, z0}, {0, L, 0}, {L, 0, 0}}},
              texture, variant);
    }

    // A ramp rising along x from z0 at x0 to z1 at x1.
    void ramp(long long x0, long long y0, long long z0, long long x1, long long y1, long long z1, const char* texture,
              int variant)
    {
        const long long L = 64;
        // A wedge with no face at x0: the sloped top and the floor meet there. The slope pair (x1
        // - x0, 0, z1 - z0) × (0, L, 0) gives (-(z1 - z0) L, 0, (x1 - x0) L), which points up and
        // back, out of the brush.
        brush({{{x1, y0, z0}, {0, L, 0}, {0, 0, L}},
               {{x0, y1, z0}, {0, 0, L}, {L, 0, 0}},
               {{x0, y0, z0}, {L, 0, 0}, {0, 0, L}},
               {{x0, y0, z0}, {x1 - x0, 0, z1 - z0}, {0, L, 0}},
               {{x0, y0, z0}, {0, L, 0}, {L, 0, 0}}},
              texture, variant);
    }

    // A pillar of `sides` faces around (cx, cy), turned by `turn` degrees, on whole-number points.
    void pillar(long long cx, long long cy, long long z0, long long z1, double radius, int sides, double turn,
                const char* texture, int variant)
    {
        const long long L = 64;
        std::vector<PlaneSpec> planes;
        for (int i = 0; i < sides; ++i) {
            // The angle of face i's outward normal, in radians.
            const double a = (turn + 360.0 * i / sides) * 3.14159265358979323846 / 180.0;
            const double nx = std::cos(a), ny = std::sin(a);
            // The face passes through the normal's tip at radius, rounded to whole units, so face
            // distances can be off by up to half a unit.
            const Point p{cx + std::llround(nx * radius), cy + std::llround(ny * radius), z0};
            // Along the face: the normal turned a quarter to the left, so that (along x up) is outward.
            const Point along{std::llround(-ny * 128), std::llround(nx * 128), 0};
            planes.push_back({p, along, {0, 0, L}});
        }
        // Top cap: (L, 0, 0) × (0, L, 0) points up; the bottom cap swaps the pair to point down.
        planes.push_back({{cx, cy, z1}, {L, 0, 0}, {0, L, 0}});
        planes.push_back({{cx, cy, z0}, {0, L, 0}, {L, 0, 0}});
        brush(planes, texture, variant);
    }
};

// The result of MakeLevel: the map text, the counts copied from the Writer, and where the player
// start was put.
struct Level {
    std::string mapSource;
    int brushes = 0;
    int faces = 0;
    int entities = 0;
    Point playerStart{0, 0, 0};
};

// A grid of `side` x `side` rooms far apart, joined by long corridors, each room with trims,
// stairs, a ramp, turned pillars, crates and lamps: most faces small, as in a real level.
// 5 gives 1,395 brushes, 8,445 faces and 337 entities.
inline Level MakeLevel(int side = 5)
{
    // Rooms are 384 square, start 1024 apart, and have 16-thick walls. origin centres the grid:
    // side 5 gives -2560, so rooms span x from -2560 to 1920.
    const long long room = 384, pitch = 1024, wall = 16;
    const long long origin = -pitch * side / 2;
    Writer w;
    // A linear congruential generator; next(n) returns (seed >> 16) % n. Every later value depends
    // on how many calls came before, so adding or moving a call changes the rest of the level.
    unsigned seed = 12345;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    auto tex = [](int i) { return kTextures[i % kTextureCount]; };
    // Floors step through 0, 32 and 64; for example (2, 0) gives 64 and (1, 1) gives 0.
    auto floorOf = [](int gx, int gy) { return static_cast<long long>((gx + 2 * gy) % 3) * 32; };
    // 192 high, or 256 when gx * gy is odd.
    auto heightOf = [](int gx, int gy) { return 192 + static_cast<long long>((gx * gy) % 2) * 64; };
    const long long door = 96, doorHeight = 128;

    w.beginEntity("worldspawn");
    w.key("wad", "large_level.wad");
    w.key("message", "made-up walk-through level");
    // Rises by one per room and is offset per wall, step and corridor part, so texture alignment
    // varies from brush to brush.
    int variant = 0;
    for (int gy = 0; gy < side; ++gy)
        for (int gx = 0; gx < side; ++gx) {
            const long long x0 = origin + gx * pitch, y0 = origin + gy * pitch;
            const long long x1 = x0 + room, y1 = y0 + room;
            const long long z0 = floorOf(gx, gy), z1 = z0 + heightOf(gx, gy);
            const long long mx = (x0 + x1) / 2, my = (y0 + y1) / 2;
            ++variant;
            w.box(x0, y0, z0 - wall, x1, y1, z0, tex(0), variant);
            w.box(x0, y0, z1, x1, y1, z1 + wall, tex(2), variant);
            // Walls, with a door opening towards every neighbour.
            const bool open[4] = {gx > 0, gx + 1 < side, gy > 0, gy + 1 < side};
            for (int sideIndex = 0; sideIndex < 4; ++sideIndex) {
                const bool alongY = sideIndex < 2; // the west and east walls run along y
                // The walls sit outside the room box: west spans x0 - 16 to x0, east x1 to x1 +
                // 16, and south and north likewise on y.
                const long long a0 = sideIndex == 0 ? x0 - wall : sideIndex == 1 ? x1 : x0;
                const long long a1 = sideIndex == 0 ? x0 : sideIndex == 1 ? x1 + wall : x1;
                const long long b0 = sideIndex == 2 ? y0 - wall : sideIndex == 3 ? y1 : y0;
                const long long b1 = sideIndex == 2 ? y0 : sideIndex == 3 ? y1 + wall : y1;
                const int v = variant + sideIndex;
                if (!open[sideIndex]) {
                    w.box(a0, b0, z0, a1, b1, z1, tex(1), v);
                } else if (alongY) {
                    // An open wall becomes two pieces on either side of a 96-wide gap centred on
                    // the room's middle, plus a trim-textured lintel from z0 + 128 up to the
                    // ceiling.
                    w.box(a0, b0, z0, a1, my - door / 2, z1, tex(1), v);
                    w.box(a0, my + door / 2, z0, a1, b1, z1, tex(1), v);
                    w.box(a0, my - door / 2, z0 + doorHeight, a1, my + door / 2, z1, tex(6), v);
                } else {
                    w.box(a0, b0, z0, mx - door / 2, b1, z1, tex(1), v);
                    w.box(mx + door / 2, b0, z0, a1, b1, z1, tex(1), v);
                    w.box(mx - door / 2, b0, z0 + doorHeight, mx + door / 2, b1, z1, tex(6), v);
                }
            }
            // Trims along the top of the walls.
            w.box(x0, y0, z1 - 16, x0 + 8, y1, z1, tex(6), variant);
            w.box(x1 - 8, y0, z1 - 16, x1, y1, z1, tex(6), variant);
            w.box(x0 + 8, y0, z1 - 16, x1 - 8, y0 + 8, z1, tex(6), variant);
            w.box(x0 + 8, y1 - 8, z1 - 16, x1 - 8, y1, z1, tex(6), variant);
            // Stairs up to a ledge along the north wall, a ramp in the south-east corner.
            for (int s = 0; s < 8; ++s)
                w.box(x0 + 16 + s * 16, y1 - 96, z0, x0 + 32 + s * 16, y1 - 16, z0 + 12 * (s + 1), tex(3 + s % 2),
                      variant + s);
            // The eighth step ends at x0 + 144 and z0 + 96, which is exactly where this ledge
            // starts and how high it is.
            w.box(x0 + 144, y1 - 96, z0, x0 + 240, y1 - 16, z0 + 96, tex(3), variant);
            // Its top rises 32, 48 or 64 above the floor, depending on gx % 3.
            w.ramp(x1 - 144, y0 + 16, z0, x1 - 32, y0 + 96, z0 + 32 + 16 * (gx % 3), tex(7), variant);
            // Turned pillars, crates and lamps under the ceiling.
            w.pillar(mx - 64, my, z0, z1, 16 + next(12), 4, next(90), tex(6), variant);
            w.pillar(mx + 64, my + 24, z0, z1, 20, 8, 22.5 + next(10), tex(5), variant);
            for (int c = 0; c < 4; ++c) {
                // Each crate is 24, 32 or 40 on a side, placed at random inside the room.
                const long long cx = x0 + 48 + next(240), cy = y0 + 112 + next(120), size = 24 + next(3) * 8;
                w.box(cx, cy, z0, cx + size, cy + size, z0 + size, tex(4), variant + c);
            }
            for (int l = 0; l < 4; ++l) {
                const long long lx = x0 + 80 + (l % 2) * 208, ly = y0 + 80 + (l / 2) * 208;
                w.box(lx, ly, z1 - 8, lx + 24, ly + 24, z1, tex(2), variant);
            }
            // Corridors to the east and north neighbours, in three stretches, each with floor,
            // ceiling and two walls, at the lower of the two rooms' floors.
            for (int dir = 0; dir < 2; ++dir) {
                // Only east (dir 0) and north (dir 1) neighbours are joined, so each pair of rooms
                // gets exactly one corridor.
                const int nx = gx + (dir == 0), ny = gy + (dir == 1);
                if (nx >= side || ny >= side)
                    continue;
                // For gx 0 with side 5, the corridor runs from -2160 to -1552. That is 608 long,
                // so each third is 202 and the last part takes the leftover 2.
                const long long start = (dir == 0 ? x1 : y1) + wall;
                const long long end = (dir == 0 ? origin + nx * pitch : origin + ny * pitch) - wall;
                const long long third = (end - start) / 3;
                const long long zFloor = std::min(z0, floorOf(nx, ny));
                // The corridor is 128 clear above the higher of the two floors. With floors 0 and
                // 32, zFloor is 0 and zTop is 160.
                const long long zTop = zFloor + doorHeight + std::max(z0, floorOf(nx, ny)) - zFloor;
                const long long c = dir == 0 ? my : mx;
                for (int part = 0; part < 3; ++part) {
                    const long long p0 = start + part * third, p1 = part == 2 ? end : p0 + third;
                    // North corridors use the same parts with x and y swapped.
                    auto along = [&](long long a0, long long a1, long long b0, long long b1, long long lo,
                                     long long hi, const char* t) {
                        if (dir == 0)
                            w.box(a0, b0, lo, a1, b1, hi, t, variant + part);
                        else
                            w.box(b0, a0, lo, b1, a1, hi, t, variant + part);
                    };
                    along(p0, p1, c - door / 2, c + door / 2, zFloor - wall, zFloor, tex(3));
                    along(p0, p1, c - door / 2, c + door / 2, zTop, zTop + wall, tex(3));
                    along(p0, p1, c - door / 2 - wall, c - door / 2, zFloor - wall, zTop + wall, tex(1));
                    along(p0, p1, c + door / 2, c + door / 2 + wall, zFloor - wall, zTop + wall, tex(1));
                }
            }
        }
    w.endEntity();

    char buf[128];
    auto originKey = [&](long long x, long long y, long long z) {
        std::snprintf(buf, sizeof buf, "%lld %lld %lld", x, y, z);
        return std::string(buf);
    };
    // The player start in the middle room, facing east.
    const int mid = side / 2;
    // Placed 96 and 160 in from the middle room's corner and 24 above its floor.
    const long long sx = origin + mid * pitch + 96, sy = origin + mid * pitch + 160, sz = floorOf(mid, mid) + 24;
    Level level;
    level.playerStart = {sx, sy, sz};
    w.beginEntity("info_player_start");
    w.key("origin", originKey(sx, sy, sz));
    w.key("angle", "0");
    w.endEntity();
    static const char* const monsters[] = {"monster_army", "monster_dog", "monster_ogre", "monster_knight"};
    static const char* const items[] = {"item_health", "item_shells", "weapon_nailgun", "item_armor1"};
    for (int gy = 0; gy < side; ++gy)
        for (int gx = 0; gx < side; ++gx) {
            const long long x0 = origin + gx * pitch, y0 = origin + gy * pitch;
            const long long z0 = floorOf(gx, gy), z1 = z0 + heightOf(gx, gy);
            for (int l = 0; l < 4; ++l) {
                w.beginEntity("light");
                w.key("origin", originKey(x0 + 92 + (l % 2) * 208, y0 + 92 + (l / 2) * 208, z1 - 24));
                w.key("light", std::to_string(200 + 50 * (l % 2)));
                w.endEntity();
            }
            for (int m = 0; m < 3; ++m) {
                // Each monster and item uses several next() calls, so entity placement also
                // depends on the geometry written earlier.
                w.beginEntity(monsters[next(4)]);
                w.key("origin", originKey(x0 + 200 + next(120), y0 + 120 + 80 * m + next(40), z0 + 24));
                w.key("angle", std::to_string(next(8) * 45));
                w.endEntity();
                w.beginEntity(items[next(4)]);
                w.key("origin", originKey(x0 + 48 + next(280), y0 + 200 + 40 * m, z0 + 16));
                w.endEntity();
            }
            // Lamps along the corridors.
            for (int dir = 0; dir < 2; ++dir) {
                if ((dir == 0 ? gx : gy) + 1 >= side)
                    continue;
                for (int l = 0; l < 2; ++l) {
                    // Lamps sit 600 and 800 from the room's corner, both inside the corridor,
                    // which spans roughly 400 to 1008.
                    const long long along = room + wall + 200 + 200 * l;
                    w.beginEntity("light");
                    w.key("origin", dir == 0 ? originKey(x0 + along, y0 + room / 2, z0 + 96)
                                             : originKey(x0 + room / 2, y0 + along, z0 + 96));
                    w.endEntity();
                }
            }
            // The door brush is written between beginEntity and endEntity, so it belongs to
            // func_door and not to worldspawn. It fills the east opening up to doorHeight and lies
            // inside the 16-thick wall line.
            if ((gx * 3 + gy) % 4 == 0 && gx + 1 < side) {
                // A door of its own entity in the east opening.
                w.beginEntity("func_door");
                w.key("angle", "90");
                const long long x1 = x0 + room, my = y0 + room / 2;
                w.box(x1 + 2, my - door / 2, z0, x1 + 14, my + door / 2, z0 + doorHeight, tex(3), gx + gy);
                w.endEntity();
            }
        }
    // The generated text starts with a comment line.
    w.text.insert(0, "// generated walk-through level\n");
    level.mapSource = std::move(w.text);
    level.brushes = w.brushes;
    level.faces = w.faces;
    level.entities = w.entities;
    return level;
}

// A WAD2 archive with the level's textures: each a pattern of its own over several palette
// ranges, sizes of powers of two and one of 96 x 64 (on the eight-sided pillars only).
inline std::vector<std::uint8_t> MakeWad()
{
    struct Entry {
        std::string name;
        std::vector<std::uint8_t> data;
    };
    std::vector<Entry> entries;
    for (int t = 0; t < kTextureCount; ++t) {
        // Widths and heights: 128 × 64 for even indices, 64 × 64 for odd ones, wood_crate 128 × 32
        // and tech_wide 96 × 64.
        const std::uint32_t width = t == 5 ? 96 : (t % 2 ? 64 : 128), height = t == 4 ? 32 : 64;
        // A 40-byte header: the name in bytes 0 to 15, width and height at 16 and 20, and the four
        // level offsets from 24. Offsets count from the start of the entry, so level 0 begins at
        // 40.
        std::vector<std::uint8_t> d(40);
        std::memcpy(d.data(), kTextures[t], std::strlen(kTextures[t]));
        auto put32 = [&d](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                d[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        put32(16, width);
        put32(20, height);
        for (int level = 0; level < 4; ++level) {
            put32(24 + 4 * level, static_cast<std::uint32_t>(d.size()));
            const std::uint32_t w = width >> level, h = height >> level;
            for (std::uint32_t y = 0; y < h; ++y)
                for (std::uint32_t x = 0; x < w; ++x) {
                    // Mapping back to full-size coordinates keeps the pattern in the same place at
                    // every mip level.
                    const std::uint32_t X = x << level, Y = y << level;
                    // Mortar lines fall every 16 rows and every 32 columns. Each 16-row band is
                    // shifted by 8 × (t % 3) columns, so bricks are staggered for some textures.
                    const bool mortar = (Y % 16 == 0) || ((X + (Y / 16) * 8 * (t % 3)) % 32 == 0);
                    const std::uint32_t shade = (X * 7 + Y * 3 + t * 5) % 15;
                    // Mortar uses index 8 + t. Other pixels use 16 × (t + 1) plus a shade from 0
                    // to 14, a separate run of indices for each texture.
                    d.push_back(static_cast<std::uint8_t>(mortar ? 8 + t : 16 * (t + 1) + shade));
                }
        }
        entries.push_back({kTextures[t], std::move(d)});
    }
    // A 12-byte header: the magic word, then the entry count and the directory offset, filled in
    // by put32at once all entries are in place.
    std::vector<std::uint8_t> wad(12);
    std::memcpy(wad.data(), "WAD2", 4);
    std::vector<std::uint32_t> offsets;
    for (const Entry& e : entries) {
        offsets.push_back(static_cast<std::uint32_t>(wad.size()));
        wad.insert(wad.end(), e.data.begin(), e.data.end());
    }
    auto put32at = [&wad](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wad[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32at(4, static_cast<std::uint32_t>(entries.size()));
    // The directory follows the last entry.
    put32at(8, static_cast<std::uint32_t>(wad.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // A 32-byte directory record: offset, size twice, type 0x44 at byte 12, zero bytes up to
        // 15, and the name at 16.
        std::uint8_t rec[32] = {};
        const std::uint32_t size = static_cast<std::uint32_t>(entries[i].data.size());
        for (int k = 0; k < 4; ++k) {
            rec[k] = static_cast<std::uint8_t>(offsets[i] >> (8 * k));
            rec[4 + k] = static_cast<std::uint8_t>(size >> (8 * k));
            rec[8 + k] = static_cast<std::uint8_t>(size >> (8 * k));
        }
        rec[12] = 0x44; // mip texture
        std::memcpy(rec + 16, entries[i].name.data(), entries[i].name.size());
        wad.insert(wad.end(), rec, rec + 32);
    }
    return wad;
}

// Writes "large_level.map" and "large_level.wad" into the folder; the map's path.
inline std::filesystem::path WriteLevel(const std::filesystem::path& folder, const Level& level)
{
    const std::filesystem::path map = folder / "large_level.map";
    // The archive's file name matches the "wad" key written on worldspawn, so the level finds its
    // textures when loaded from this folder.
    std::ofstream(map, std::ios::binary) << level.mapSource;
    const std::vector<std::uint8_t> wad = MakeWad();
    std::ofstream(folder / "large_level.wad", std::ios::binary)
        .write(reinterpret_cast<const char*>(wad.data()), static_cast<std::streamsize>(wad.size()));
    return map;
}

} // namespace largelevel
