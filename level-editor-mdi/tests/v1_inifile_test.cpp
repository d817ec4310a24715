// The profile file's whole-number vectors, points and edges.
#include "level-editor-mdi/v1core/inifile.h"

#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

using namespace vantor1;
using vantor::TVec3;

// Writes vectors, points and edges through TQIniFile and reads them back as text and as values,
// then reads a hand-written file whose values are short, bad or missing. Worked from the first
// test: WriteVectorInt turns 1.9 and -1.9 into 1 and -1, and a zero vector writes no key at all.
// WritePoint3D writes a zero point and keeps 0.5 and 1e20 exactly. In the second test, a point of
// two numbers reads as all zero, an edge with no blank in it fails and keeps its old value, and a
// word reads 0 beside the number after it.
TEST(Vantor1IniFile, WritesWholeVectorsPointsAndEdges)
{
    testsupport::TempDir dir;
    TQIniFile ini(dir / "t.qbt");
    ini.WriteVectorInt("s", "a", {1.9, -1.9, 0});
    ini.WriteVectorInt("s", "zero", {0, 0, 0});
    ini.WritePoint3D("s", "p", {0, 0, 0});
    ini.WritePoint3D("s", "q", {0.5, -2, 1e20});
    vantor::TQEdge e;
    e.v1 = 5;
    e.v2 = 1234567;
    ini.WriteEdge("s", "e", e);
    EXPECT_EQ(ini.readString("s", "a", "?"), "1 -1 0");
    EXPECT_FALSE(ini.valueExists("s", "zero"));
    EXPECT_EQ(ini.readString("s", "p", "?"), "0 0 0");
    EXPECT_EQ(ini.readString("s", "e", "?"), "5 1234567");
    vantor::TQEdge back;
    ASSERT_TRUE(ini.ReadEdge("s", "e", back));
    EXPECT_EQ(back.v1, 5);
    EXPECT_EQ(back.v2, 1234567);
    TVec3 q;
    ini.ReadPoint3D("s", "q", q);
    EXPECT_EQ(q.x, 0.5);
    EXPECT_EQ(q.z, 1e20);
}

TEST(Vantor1IniFile, ReadsBadPointsAndEdgesWithoutFailing)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "t.qbt", "[s]\r\nshort=1 2\r\nedge=5 123\r\nnoblank=7\r\nbad=x 9\r\n");
    TQIniFile ini(dir / "t.qbt");
    TVec3 v{9, 9, 9};
    ini.ReadPoint3D("s", "short", v);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 0);
    vantor::TQEdge e;
    ASSERT_TRUE(ini.ReadEdge("s", "edge", e));
    EXPECT_EQ(e.v1, 5);
    EXPECT_EQ(e.v2, 123);
    e.v1 = 1;
    e.v2 = 2;
    EXPECT_FALSE(ini.ReadEdge("s", "noblank", e));
    EXPECT_EQ(e.v1, 1);
    EXPECT_EQ(e.v2, 2);
    ASSERT_TRUE(ini.ReadEdge("s", "bad", e));
    EXPECT_EQ(e.v1, 0);
    EXPECT_EQ(e.v2, 9);
}
