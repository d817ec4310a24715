/*
 * Exercises the editor's container types: the vertex and integer collections, the owning pointer
 * list and the edge record. errorOf turns an out-of-range access into its message text so each
 * test can compare the exact wording. Tracked objects log their id into a shared vector when
 * destroyed, which makes the order in which TMyList frees its items observable.
 */
#include "level-editor/common/vcore/lists.h"
#include <cstring>
#include <functional>

#include <gtest/gtest.h>
#include <vector>

using namespace vantor;

namespace {

std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        // Only Exception and types derived from it are caught; any other exception escapes and
        // fails the test.
        return e.what();
    }
    return "no error";
}

struct Tracked {
    std::vector<int>* freed;
    int id;
    ~Tracked() { freed->push_back(id); }
};

Vertex at(double x, double y, double z)
{
    return MakeVertex({x, y, z});
}

} // namespace

TEST(Lists, VertexRecordLayout)
{
    // Contiguous 36-byte records: the rasteriser reads them as an array.
    TVertexCollection c;
    c.Add(at(1, 2, 3));
    c.Add(at(4, 5, 6));
    // memcpy reads the bytes without casting the buffer to a double pointer. Skipping 36 bytes
    // passes the first record, and 12 more land on the second record's x coordinate, which must be
    // 4.
    const unsigned char* base = reinterpret_cast<const unsigned char*>(c.Data());
    double p0;
    std::memcpy(&p0, base + 36 + 12, sizeof p0);
    EXPECT_EQ(p0, 4);
}

TEST(Lists, VertexCollection)
{
    TVertexCollection c;
    // Add returns the index of the new item, counting from 0.
    EXPECT_EQ(c.Add(at(0, 0, 0)), 0);
    for (int i = 1; i < 5; ++i)
        c.Add(at(i, 0, 0));
    EXPECT_EQ(c.Add(at(5, 0, 0)), 5);
    EXPECT_EQ(VertexPosition(c.GetVertex(3)).x, 3);
    Vertex v = at(7, 8, 9);
    v.x = 11;
    v.tag = 1;
    // SetVertex stores the whole record, so both the x field changed after MakeVertex and the
    // position's z come back from GetVertex.
    c.SetVertex(2, v);
    EXPECT_EQ(c.GetVertex(2).x, 11);
    EXPECT_EQ(VertexPosition(c.GetVertex(2)).z, 9);
    c.Clear();
    EXPECT_EQ(c.Count(), 0);

    TVertexCollection three;
    for (int i = 0; i < 3; ++i)
        three.Add(at(i, i, i));
    // Read errors name the index and the count; the write error names neither.
    EXPECT_EQ(errorOf([&] { three.GetVertex(3); }), "Vertex Array out of bounds: read, 3 out of 3");
    EXPECT_EQ(errorOf([&] { three.GetVertex(-1); }), "Vertex Array out of bounds: read, -1 out of 3");
    EXPECT_EQ(errorOf([&] { three.SetVertex(3, v); }), "Vertex Array out of bounds: write");
    EXPECT_EQ(three.Count(), 3); // unchanged by the failures
}

TEST(Lists, IntegerCollection)
{
    TIntegerCollection c;
    EXPECT_FALSE(c.Contains(0));
    EXPECT_EQ(errorOf([&] { c.GetItem(-1); }), "Int Array out of bounds: read");
    EXPECT_EQ(errorOf([&] { c.GetItem(0); }), "Int Array out of bounds: read");
    EXPECT_EQ(errorOf([&] { c.SetItem(0, 1); }), "Int Array out of bounds: write");
    c.Add(4);
    c.Add(-2);
    EXPECT_TRUE(c.Contains(-2));
    EXPECT_EQ(c.GetItem(1), -2);
    c.SetCapacity(1); // smaller: nothing changes
    EXPECT_EQ(c.Count(), 2);
    // Growing the capacity also raises Count to 5, keeping the first two items and opening slots 2
    // to 4 for SetItem.
    c.SetCapacity(5);
    EXPECT_EQ(c.Count(), 5);
    c.SetItem(4, 9);
    EXPECT_EQ(c.GetItem(4), 9);
    EXPECT_EQ(c.GetItem(0), 4);
    c.Clear();
    EXPECT_EQ(c.Count(), 0);
}

TEST(Lists, OwningListFreesLastFirst)
{
    std::vector<int> freed;
    {
        TMyList<Tracked> list;
        for (int i = 1; i <= 3; ++i)
            list.Add(new Tracked{&freed, i});
        // Clear deletes the items starting with the last one added.
        list.Clear();
        EXPECT_EQ(freed, (std::vector<int>{3, 2, 1}));
        EXPECT_EQ(list.Count(), 0);
        list.Add(new Tracked{&freed, 4}); // can be filled again
        Tracked* kept = new Tracked{&freed, 5};
        list.Add(kept);
        // Remove returns the index the item had and does not delete it, so the test must delete
        // kept itself.
        EXPECT_EQ(list.Remove(kept), 1); // removing does not free
        EXPECT_EQ(freed.size(), 3u);
        delete kept;
        // After the removal only one item is left, so index 1 is out of range.
        EXPECT_EQ(errorOf([&] { list.Get(1); }), "List index out of bounds (1)");
    }
    // The 5 comes from the manual delete and the 4 from the list's destructor freeing what was
    // still in it.
    EXPECT_EQ(freed, (std::vector<int>{3, 2, 1, 5, 4}));
}

TEST(Lists, Edge)
{
    TQEdge e;
    // A new edge has both vertex indices at -1 and zeroed vertices; Assign copies the indices and
    // the vertices.
    EXPECT_EQ(e.v1, -1);
    EXPECT_EQ(e.v2, -1);
    EXPECT_EQ(VertexPosition(e.vertex1).x, 0);
    TQEdge f;
    f.v1 = 2;
    f.v2 = 7;
    f.vertex2 = at(1, 2, 3);
    e.Assign(f);
    EXPECT_EQ(e.v1, 2);
    EXPECT_EQ(e.v2, 7);
    EXPECT_EQ(VertexPosition(e.vertex2).z, 3);
}
