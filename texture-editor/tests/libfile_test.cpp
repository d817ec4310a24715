/*
 * Exercises the archive layer through TQuickWadFile, plus the owning list TMyList. The archive
 * tests add entries from memory streams and then check several things: id normalization,
 * case-insensitive lookup, rename rules, entry-list copies, the capability set, load errors, and
 * operations that are not offered. MakeArchive builds small archives whose entries are all three
 * bytes long.
 */
#include <gtest/gtest.h>

#include "texture-editor/core/LibWadFileUnit.h"
#include "testsupport/testsupport.h"

using namespace dappen;

namespace {
// An archive with a few entries added from memory.
std::unique_ptr<TQuickWadFile> MakeArchive(std::initializer_list<const char*> ids)
{
    // The returned unique_ptr owns the archive, and each entry owns its three-byte memory stream.
    auto wad = std::make_unique<TQuickWadFile>();
    for (const char* id : ids) {
        std::string s = id;
        // Add takes the id by non-const reference and may rewrite it in place. A copy is passed so
        // the initializer list stays untouched.
        wad->Add(s, etMipTexture, std::make_unique<TMemoryStream>(Bytes{1, 2, 3}));
    }
    return wad;
}
} // namespace

TEST(LibFile, NormalizeId)
{
    // Each case shows one rule. Empty becomes "Unnamed", anything past 16 characters is cut,
    // spaces become underscores, case is kept, and exactly 16 characters pass unchanged.
    const struct {
        std::string in, out;
    } cases[] = {
        {"", "Unnamed"},
        {"abcdefghijklmnopqrst", "abcdefghijklmnop"},
        {"brick wall 2", "brick_wall_2"},
        {"Mixed Case", "Mixed_Case"},
        {"exactly16chars__", "exactly16chars__"},
    };
    for (const auto& c : cases) {
        std::string id = c.in;
        // NormalizeId rewrites the string in place rather than returning a new one.
        TLibInternalDirFile::NormalizeId(id);
        EXPECT_EQ(id, c.out) << c.in;
    }
}

TEST(LibFile, LookupIgnoresCaseButRenameKeepsIt)
{
    TQuickWadFile wad;
    std::string id = "wall1";
    wad.Add(id, etMipTexture, std::make_unique<TMemoryStream>());
    id = "other";
    wad.Add(id, etMipTexture, std::make_unique<TMemoryStream>());

    // Lookups ignore case. A missing id gives -1 from IndexOf and nullptr from GetEntryInfo, not
    // an exception.
    EXPECT_EQ(wad.IndexOf("WALL1"), 0);
    EXPECT_EQ(wad.IndexOf("missing"), -1);
    EXPECT_TRUE(wad.EntryExists("OTHER"));
    EXPECT_EQ(wad.GetEntryInfo("nope"), nullptr);

    // The lookup finds the entry itself, so a change of case alone is refused.
    std::string newId = "WALL1";
    try {
        // Rename checks the new id against every entry, including the one being renamed, so a
        // change of case alone counts as a duplicate.
        wad.Rename("wall1", newId);
        FAIL() << "rename to the same id in other case must fail";
    } catch (const EDappenError& e) {
        EXPECT_STREQ(e.what(), "TLibInternalDirFile.Rename error : File already contain an entry with id : WALL1");
    }

    newId = "new name";
    // The new id is normalized in place ("new name" becomes "new_name"), and the entry keeps its
    // first place in the list.
    wad.Rename("wall1", newId);
    EXPECT_EQ(newId, "new_name");
    EXPECT_EQ(wad.GetIdList(), (std::vector<std::string>{"new_name", "other"}));
    auto info = wad.GetEntryInfo("NEW_NAME");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Id, "new_name");
    EXPECT_EQ(info->TypeCode, etMipTexture);

    std::string x = "y";
    try {
        // A missing source id is refused, and the message quotes the id exactly as passed.
        wad.Rename("ghost", x);
        FAIL();
    } catch (const EDappenError& e) {
        EXPECT_STREQ(e.what(), "TLibInternalDirFile.Rename error : File does not contain an entry with id : ghost");
    }
}

TEST(LibFile, EmptyLibraryAndEntryListCopies)
{
    TQuickWadFile empty;
    EXPECT_TRUE(empty.GetIdList().empty());
    // An empty archive still returns a list object, with Count 0, rather than null.
    EXPECT_EQ(empty.GetEntryList()->Count(), 0);

    auto wad = MakeArchive({"a", "b"});
    auto list = wad->GetEntryList();
    ASSERT_EQ(list->Count(), 2);
    // Items(1) is the second entry added. The dynamic_cast checks that the list holds the
    // archive's own entry-info type.
    auto* copy = dynamic_cast<TQuickWadEntryInfo*>(list->Items(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Id, "b");
    EXPECT_EQ(copy->Size, 3);
    // Copies share the entry's bytes.
    EXPECT_EQ(copy->Stream.get(), wad->GetEntryStream("b"));
}

TEST(LibFile, CapabilitySets)
{
    // The whole bit set is pinned exactly, while the base TLibFile offers none.
    EXPECT_EQ(TQuickWadFile().Capabilities().Bits, 0x01EE);
    EXPECT_EQ(TLibFile().Capabilities().Bits, 0);
    EXPECT_TRUE(TQuickWadFile().Capabilities().Contains(lcRename));
    EXPECT_FALSE(TQuickWadFile().Capabilities().Contains(lcExportEntry));
}

TEST(LibFile, MissingFileNamesItAfterLineBreak)
{
    TQuickWadFile wad;
    try {
        // The message puts the two characters "\n\r" between the text and the path.
        wad.LoadFromFile("/nonexistent/dir/x.wad");
        FAIL();
    } catch (const EDappenError& e) {
        EXPECT_STREQ(e.what(), "TLibInternalDirFile.LoadFromFile error : File not found \n\r/nonexistent/dir/x.wad");
    }
}

TEST(LibFile, UnofferedOperationsFailAsAbstract)
{
    TQuickWadFile wad;
    TMemoryStream s;
    // ExportEntry is outside the capability set checked above. It and WriteFile throw
    // EAbstractError instead of acting.
    EXPECT_THROW(wad.ExportEntry("x", s), EAbstractError);
    EXPECT_THROW(wad.WriteFile("x"), EAbstractError);
}

TEST(MyList, FreesOwnedItemsLastFirst)
{
    // The vector is static because a local struct's destructor cannot capture a local variable.
    static std::vector<int> freed;
    struct Item {
        int n;
        ~Item() { freed.push_back(n); }
    };
    freed.clear();
    {
        TMyList<Item> list;
        list.Add(new Item{1});
        list.Add(new Item{2});
        list.Add(new Item{3});
        // Extract takes item 0 out without destroying it, so the caller now owns it. Deleting it
        // here records 1 first.
        Item* taken = list.Extract(0);
        EXPECT_EQ(list.Count(), 2);
        delete taken;
    }
    // After the manual delete of 1, the list destroys what remains from last to first: 3, then 2.
    EXPECT_EQ(freed, (std::vector<int>{1, 3, 2}));

    freed.clear();
    Item keep{7};
    {
        TMyList<Item> list;
        // With OwnsItems false, the list must not delete the stack object it points at when it
        // goes out of scope.
        list.OwnsItems = false;
        list.Add(&keep);
    }
    EXPECT_TRUE(freed.empty());
}
