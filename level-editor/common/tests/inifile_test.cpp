/*
 * Checks how TQIniFile writes and reads the vector, vertex and index-list values of a brush file.
 * Each test writes the file text through the Ini helper and opens a TQIniFile on that path. It
 * then calls the Write and Read methods and compares the stored text, the defaults returned and
 * the exceptions thrown.
 */
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/inifile.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

using namespace vantor;

namespace {

struct Ini {
    // Declared before path so that it is constructed first, because path's initializer uses it.
    testsupport::TempDir dir;
    std::filesystem::path path = dir / "brush.qbt";
    Ini(const std::string& text) { testsupport::writeText(path, text); }
};

} // namespace

TEST(QIniFile, WriteVector)
{
    Ini ini("[vertices]\r\nv0=9 9 9\r\n");
    TQIniFile f(ini.path);
    f.WriteVector("vertices", "v1", {1, -2.5, 1000000.25});
    // Each component is written with four decimals and at most seven significant digits, so
    // 1000000.25 loses its fraction. These texts match what FormatFixedSignificant(v, 7, 4) gives
    // for the same numbers.
    EXPECT_EQ(f.readString("vertices", "v1", ""), "1.0000 -2.5000 1000000.0000");
    f.WriteVector("vertices", "v0", {0, 0, 0}); // nothing written, the old value stays
    EXPECT_EQ(f.readString("vertices", "v0", ""), "9 9 9");
    // A zero vector is never written, so a key that was never stored reads back as the given
    // default.
    f.WriteVector("vertices", "v2", {0, 0, 0});
    EXPECT_FALSE(f.valueExists("vertices", "v2"));
    const TVec3 def{7, 8, 9};
    TVec3 r = f.ReadVector("vertices", "v2", def);
    EXPECT_EQ(r.x, 7);
    r = f.ReadVector("vertices", "v1", def);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, -2.5);
    EXPECT_EQ(r.z, 1000000);
}

TEST(QIniFile, ReadVectorAndVertex)
{
    Ini ini("[s]\r\ntwo=1 2\r\nthree=1 2 3\r\ndouble=1  2 3\r\nbad=1 x 3\r\nfour=1 2 3 4\r\n"
            "spaced=  1   2    3  \r\n");
    TQIniFile f(ini.path);
    const TVec3 def{-1, -1, -1};
    struct Case {
        const char* key;
        double x, y, z;   // ReadVector
        bool vertexOk;    // ReadVertex
    } cases[] = {
        {"two", -1, -1, -1, false},  {"three", 1, 2, 3, true}, {"double", -1, -1, -1, true},
        {"bad", -1, -1, -1, false},  {"four", -1, -1, -1, false}, {"spaced", -1, -1, -1, true},
        {"missing", -1, -1, -1, false},
    };
    for (const Case& c : cases) {
        // ReadVector falls back to the default unless the value is three numbers separated by
        // single spaces. ReadVertex also accepts doubled and surrounding blanks. Both reject two
        // or four fields, a non-number and a missing key.
        TVec3 v = f.ReadVector("s", c.key, def);
        EXPECT_EQ(v.x, c.x) << c.key;
        EXPECT_EQ(v.y, c.y) << c.key;
        EXPECT_EQ(v.z, c.z) << c.key;
        Vertex vx;
        EXPECT_EQ(f.ReadVertex("s", c.key, vx), c.vertexOk) << c.key;
        if (c.vertexOk) {
            TVec3 p = VertexPosition(vx);
            EXPECT_EQ(p.x, 1);
            EXPECT_EQ(p.y, 2);
            EXPECT_EQ(p.z, 3);
        }
    }
}

TEST(QIniFile, ReadPolygonList)
{
    Ini ini("[face0]\r\nVList=0 1 2 3 \r\nbad=4 5 x 6\r\n");
    TQIniFile f(ini.path);
    TIntegerCollection list;
    list.Add(99);
    // The list is replaced rather than appended to: the 99 put in beforehand is gone, and the
    // space after the last index is ignored.
    f.ReadPolygonList("face0", "VList", list);
    ASSERT_EQ(list.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.GetItem(i), i);
    // A missing key leaves the list empty.
    f.ReadPolygonList("face0", "none", list);
    EXPECT_EQ(list.Count(), 0);
    try {
        f.ReadPolygonList("face0", "bad", list);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x' is not a valid integer value");
    }
    // The conversion error comes after the list was already refilled with the two indices before
    // "x", so a failed read leaves a partial list.
    EXPECT_EQ(list.Count(), 2);
}
