/*
 * Tests PakArchive and its helpers against the archive layout: a 12-byte header, then entry data,
 * then 64-byte directory records. rawDirectory and slice read a file without going through the
 * reader, so the tests can compare what PakArchive loads or saves with the bytes on disk. The
 * cases cover opening into a folder tree with lazily loaded data, saving in folder order, and
 * saving over the open file or through a link. They also cover refusing pipes and damaged files,
 * the protected version file of a new archive, the texture folder path, and entry names that point
 * outside the archive.
 */
#include "wal-pak-tool/core/pak.h"

#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "wal-pak-tool/tests/helpers.h"
#include "testsupport/namedpipe.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace pemrose;
using pemrose::test::put32;

namespace {
// The raw bytes of s, with no terminator.
std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// Directory records read from the file with the published layout, independent of our reader.
std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> rawDirectory(const std::vector<std::uint8_t>& f)
{
    // Reads a little-endian int32. The top byte is widened to unsigned before the 24-bit shift.
    auto get = [&](std::size_t at) { return std::int32_t(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | std::uint32_t(f[at + 3]) << 24); };
    std::vector<std::tuple<std::string, std::int32_t, std::int32_t>> out;
    // The header fields at 4 and 8 give the directory offset and its byte length; len / 64 records
    // follow.
    std::int32_t off = get(4), len = get(8);
    for (std::int32_t k = 0; k < len / 64; ++k) {
        const char* n = reinterpret_cast<const char*>(f.data() + off + 64 * k);
        // strnlen stops at 56, so a name that fills its field without a terminator is still read.
        out.emplace_back(std::string(n, strnlen(n, 56)), get(off + 64 * k + 56), get(off + 64 * k + 60));
    }
    return out;
}

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& f, std::int32_t off, std::int32_t len)
{
    // Bytes [off, off + len) of f.
    return {f.begin() + off, f.begin() + off + len};
}

using pemrose::test::makePakFile;
std::vector<std::uint8_t> makePak(const std::vector<std::pair<std::string, std::string>>& files, const char* sig = "PACK")
{
    return makePakFile(files, sig);
}
} // namespace

TEST(Pak, FixtureOpensAsAFolderTree)
{
    auto path = testsupport::fixture("pak/idpak.pak");
    auto raw = testsupport::readBytes(path);
    PakArchive a;
    std::vector<std::string> statuses;
    // The status callback receives progress messages; the first reports 0% and the first entry's
    // name.
    a.open(path, [&](const std::string& s) { statuses.push_back(s); });
    EXPECT_EQ(a.name, "idpak.pak");
    EXPECT_EQ(a.fileCount, 11);
    EXPECT_FALSE(a.isModified());
    EXPECT_EQ(statuses.front(), "Loading 0% done : amnet.cfg");
    PakFolder* root = a.root();
    // The root holds two folders and two files directly.
    ASSERT_EQ(root->children.size(), 2u);
    EXPECT_EQ(root->children[0]->text, "textures");
    EXPECT_EQ(root->children[1]->text, "pics");
    ASSERT_EQ(root->children[0]->children.size(), 3u);
    EXPECT_EQ(root->children[0]->children[0]->text, "e1u3");
    EXPECT_EQ(root->children[0]->children[2]->text, "e1u1");
    ASSERT_EQ(root->entries.size(), 2u);
    EXPECT_EQ(root->entries[0]->shortName, "amnet.cfg");
    EXPECT_EQ(root->entries[1]->fullName, "bear.cfg");
    // lazily loaded data equals the bytes the directory points at
    for (auto& [name, off, len] : rawDirectory(raw)) {
        CPakEntry* e = a.findEntry(name);
        ASSERT_TRUE(e) << name;
        // open leaves entry data unloaded; loadData reads it from the file at the entry's offset.
        EXPECT_FALSE(e->data);
        EXPECT_EQ(a.loadData(*e), slice(raw, off, len)) << name;
    }
}

TEST(Pak, SavedCopyListsTheSameEntriesFoldersFirst)
{
    testsupport::TempDir dir;
    auto raw = testsupport::readBytes(testsupport::fixture("pak/idpak.pak"));
    PakArchive a;
    a.open(testsupport::fixture("pak/idpak.pak"));
    // Saving renames the archive and its root node to the new file and clears the modified flag.
    a.save(dir / "copy.pak");
    EXPECT_EQ(a.name, "copy.pak");
    EXPECT_EQ(a.root()->text, "copy.pak");
    EXPECT_FALSE(a.isModified());

    auto copy = testsupport::readBytes(dir / "copy.pak");
    auto before = rawDirectory(raw), after = rawDirectory(copy);
    ASSERT_EQ(after.size(), before.size());
    std::vector<std::string> order;
    for (auto& [name, off, len] : after)
        order.push_back(name);
    // Entries inside folders come before the root's own files, in the order shown.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "textures/e1u3/strs1_3.wal", "textures/e1u3/stflr1_5.wal", "textures/e1u2/basic1_7.wal",
                         "textures/e1u2/angle1_2.wal", "textures/e1u2/angle1_1.wal", "textures/e1u1/brlava.wal",
                         "textures/e1u1/box1_3.wal", "pics/tag2.pcx", "pics/tag1.pcx", "amnet.cfg", "bear.cfg"}));
    // Every entry's bytes must survive the copy unchanged.
    for (auto& [name, off, len] : before) {
        auto it = std::find_if(after.begin(), after.end(), [&](auto& t) { return std::get<0>(t) == name; });
        EXPECT_EQ(slice(copy, std::get<1>(*it), std::get<2>(*it)), slice(raw, off, len)) << name;
    }
    // entries now point into the new file
    CPakEntry* e = a.findEntry("bear.cfg");
    // The data is still not held in memory after the save.
    EXPECT_FALSE(e->data);
    auto it = std::find_if(before.begin(), before.end(), [](auto& t) { return std::get<0>(t) == "bear.cfg"; });
    EXPECT_EQ(a.loadData(*e), slice(raw, std::get<1>(*it), std::get<2>(*it)));
}

TEST(Pak, FilesAreWrittenFolderByFolderDeepestFirst)
{
    testsupport::TempDir dir;
    // The input order is a.txt, pics/x.pcx, b.txt. The saved copy puts the folder's entry first,
    // at offset 12, right after the header.
    testsupport::writeBytes(dir / "in.pak", makePak({{"a.txt", "A"}, {"pics/x.pcx", "XX"}, {"b.txt", "BBB"}}));
    PakArchive a;
    a.open(dir / "in.pak");
    a.save(dir / "out.pak");
    auto out = rawDirectory(testsupport::readBytes(dir / "out.pak"));
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(std::get<0>(out[0]), "pics/x.pcx");
    EXPECT_EQ(std::get<0>(out[1]), "a.txt");
    EXPECT_EQ(std::get<0>(out[2]), "b.txt");
    EXPECT_EQ(std::get<1>(out[0]), 12);
    // b.txt keeps its 3 bytes and comes last.
    EXPECT_EQ(std::get<2>(out[2]), 3);
}

TEST(Pak, SavingOverTheOpenArchiveReadsTheOldDataFirst)
{
    testsupport::TempDir dir;
    auto path = dir.copyFixture("pak/idpak.pak");
    auto raw = testsupport::readBytes(path);
    PakArchive a;
    a.open(path);
    // The added entry is held in memory, while the 11 old ones are still unread in the very file
    // being replaced.
    a.addFile("textures/new.wal", bytesOf("new"));
    a.save(path);
    PakArchive b;
    b.open(path);
    // The 11 old entries plus the new one.
    EXPECT_EQ(b.fileCount, 12);
    for (auto& [name, off, len] : rawDirectory(raw))
        EXPECT_EQ(b.loadData(*b.findEntry(name)), slice(raw, off, len)) << name;
    EXPECT_EQ(b.loadData(*b.findEntry("textures/new.wal")), bytesOf("new"));
    // nothing but the archive is left in the folder
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Pak, FailedSaveLeavesArchiveAndTargetUntouched)
{
    testsupport::TempDir dir;
    auto path = dir.copyFixture("pak/idpak.pak");
    PakArchive a;
    a.open(path);
    // The added entry has data only in memory, which the failed saves below must not lose.
    a.addFile("x/y.txt", bytesOf("y"));

    // a folder that does not exist
    EXPECT_THROW(a.save(dir / "missing" / "out.pak"), plat::FileError);
    // A failed save keeps the modified flag, the old path and the added entry's data in memory.
    EXPECT_TRUE(a.isModified());
    EXPECT_EQ(a.path, path.string());
    EXPECT_TRUE(a.findEntry("x/y.txt")->data);

    // the archive file lost its data after opening: the old target stays as it was
    testsupport::writeText(dir / "target.pak", "old");
    testsupport::writeText(dir / "target.tmp", "unrelated");
    auto full = testsupport::readBytes(path);
    // Cutting the source to 100 bytes makes the unloaded entries unreadable, so the next save
    // fails partway.
    std::filesystem::resize_file(path, 100);
    EXPECT_THROW(a.save(dir / "target.pak"), std::runtime_error);
    // Neither the target nor a file named like the target with ".tmp" is touched.
    EXPECT_EQ(testsupport::readText(dir / "target.pak"), "old");
    EXPECT_EQ(testsupport::readText(dir / "target.tmp"), "unrelated");
    EXPECT_TRUE(a.isModified());
    CPakEntry* amnet = a.findEntry("amnet.cfg");
    // Entry offsets keep their old values after the failure: amnet.cfg still sits at 12.
    EXPECT_EQ(amnet->offset, 12);
    std::size_t files = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    // The three files are idpak.pak, target.pak and target.tmp.
    EXPECT_EQ(files, 3u);  // no temporary file left behind

    // with the data back, the same archive saves; a target ending in ".tmp" is fine too
    testsupport::writeBytes(path, full);
    // This save overwrites target.tmp, which held unrelated text.
    a.save(dir / "target.tmp");
    PakArchive b;
    b.open(dir / "target.tmp");
    EXPECT_EQ(b.fileCount, 12);
}

TEST(Pak, SaveThroughALinkKeepsTheLinkAndRefusesAPipe)
{
    testsupport::TempDir dir;
    auto real = dir.copyFixture("pak/idpak.pak");
    std::filesystem::create_directories(dir / "work");
    // work/game.pak is a link to the real archive in the parent folder.
    std::filesystem::create_symlink(real, dir / "work" / "game.pak");
    PakArchive a;
    a.open(dir / "work" / "game.pak");
    a.addFile("x/y.txt", bytesOf("y"));
    // The save writes through the link into the real file: the link stays, the path stays the
    // link's, and work holds nothing else.
    a.save(dir / "work" / "game.pak");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "work" / "game.pak"));
    EXPECT_EQ(a.path, (dir / "work" / "game.pak").string());
    PakArchive b;
    b.open(real);
    ASSERT_NE(b.findEntry("x/y.txt"), nullptr);
    EXPECT_EQ(b.loadData(*b.findEntry("x/y.txt")), bytesOf("y"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "work"), {}), 1);

    // With a named pipe as the target, save fails with FileError, leaves the pipe in place and
    // keeps the archive modified.
    ASSERT_EQ(::mkfifo((dir / "pipe.pak").c_str(), 0644), 0);
    a.addFile("x/z.txt", bytesOf("z"));
    EXPECT_THROW(a.save(dir / "pipe.pak"), plat::FileError);
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.pak"));
    EXPECT_TRUE(a.isModified());
}

TEST(Pak, PipeIsRefusedAsAnArchiveWithoutWaiting)
{
    // A writer would feed a valid archive through the pipe; the open refuses it unread.
    testsupport::TempDir dir;
    auto good = makePak({{"a.txt", "AAAA"}});
    // A writer stands ready with a valid archive, so the refusal must come from the file type, not
    // the content.
    testsupport::NamedPipe pipe(dir / "game.pak", std::string(good.begin(), good.end()));
    PakArchive a;
    a.open(testsupport::fixture("pak/idpak.pak"));
    try {
        a.open(pipe.path());
        ADD_FAILURE() << "a named pipe opened as an archive";
    } catch (const plat::FileError& e) {
        EXPECT_NE(std::string(e.what()).find("it is not a regular file"), std::string::npos) << e.what();
    }
    // readPakDirectory refuses it the same way, and the archive already open keeps its name and
    // count.
    EXPECT_THROW(readPakDirectory(pipe.path()), plat::FileError);
    EXPECT_EQ(a.name, "idpak.pak");
    EXPECT_EQ(a.fileCount, 11);
}

TEST(Pak, ArchiveWithTheLongestNameIsSavedOver)
{
    testsupport::TempDir dir;
    const std::string name = std::string(251, 'p') + ".pak";  // 255 bytes, the longest name allowed
    auto path = dir.copyFixture("pak/idpak.pak", name);
    PakArchive a;
    a.open(path);
    a.addFile("x/y.txt", bytesOf("y"));
    // Saving over a file whose name is already at the length limit must still succeed and leave
    // only that file in the folder.
    a.save(path);
    EXPECT_FALSE(a.isModified());
    PakArchive b;
    b.open(path);
    EXPECT_EQ(b.fileCount, 12);
    EXPECT_EQ(b.loadData(*b.findEntry("x/y.txt")), bytesOf("y"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(Pak, DamagedArchivesAreRefused)
{
    testsupport::TempDir dir;
    // Layout of good: header at 0 to 11, "AAAA" at 12, "CC" at 16, then the directory at 18 with
    // two 64-byte records, 146 bytes in all.
    auto good = makePak({{"a.txt", "AAAA"}, {"b/c.txt", "CC"}});
    // Returns a copy of good with bytes overwritten starting at `at`.
    auto with = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
        auto b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
        return b;
    };
    // dirAt + 56 and dirAt + 60 are the first record's offset and length; dirAt + 64 + 60 is the
    // second record's length.
    std::size_t dirAt = 18;
    // 0xF0 = 240 is past the end of the 146-byte file. 0xFFFFFFC0 = -64 is a whole number of
    // records, so only its sign fails it. 100 is not a multiple of 64. Offset 0x1000 = 4096 and
    // length 0xFFFF = 65535 both reach past the end. The second record's length is -1.
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"too short", {'P', 'A', 'C', 'K', 0}},
        {"signature", with(0, {'W', 'A', 'D', '2'})},
        {"directory beyond the end", with(4, {0xF0, 0, 0, 0})},
        {"negative directory offset", with(4, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"negative directory length", with(8, {0xC0, 0xFF, 0xFF, 0xFF})},
        {"directory length not whole records", with(8, {100, 0, 0, 0})},
        {"entry beyond the end", with(dirAt + 56, {0x00, 0x10, 0, 0})},
        {"entry too long", with(dirAt + 60, {0xFF, 0xFF, 0, 0})},
        {"negative entry", with(dirAt + 64 + 60, {0xFF, 0xFF, 0xFF, 0xFF})},
    };
    PakArchive a;
    a.open(testsupport::fixture("pak/idpak.pak"));
    for (auto& c : cases) {
        testsupport::writeBytes(dir / "bad.pak", c.bytes);
        // Each damaged file is refused with FormatError; the missing file below gives FileError
        // instead.
        EXPECT_THROW(a.open(dir / "bad.pak"), plat::FormatError) << c.what;
    }
    EXPECT_THROW(a.open(testsupport::fixture("pak/corrupt_pak0.pak")), plat::FormatError);
    EXPECT_THROW(a.open(dir / "none.pak"), plat::FileError);
    // the open archive is unchanged by every refusal
    EXPECT_EQ(a.name, "idpak.pak");
    EXPECT_EQ(a.fileCount, 11);
    testsupport::writeBytes(dir / "good.pak", good);
    // good itself opens, so each failure above comes from its one changed field.
    EXPECT_NO_THROW(a.open(dir / "good.pak"));
}

TEST(Pak, NewArchiveAndItsProtectedVersionFile)
{
    PakArchive a;
    // A new archive starts unsaved and modified, holding only the version file.
    a.makeNew();
    EXPECT_EQ(a.name, "Unnamed.pak");
    EXPECT_TRUE(a.isModified());
    EXPECT_EQ(a.fileCount, 1);
    CPakEntry* v = a.findEntry("Version/Version.txt");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->length, 36);
    EXPECT_EQ(*v->data, bytesOf("Created with Thimbrel's Pemrose 1.0\n"));
    // The version file, its folder and the root cannot be deleted; each call returns false.
    EXPECT_FALSE(a.deleteFile(v));
    EXPECT_FALSE(a.deleteFolder(a.root()->children[0].get()));  // "Version"
    EXPECT_FALSE(a.deleteFolder(a.root()));

    // a lower-case version file is an ordinary file
    a.addFile("version/version.txt", bytesOf("v"));
    // Folder names are compared case-sensitively.
    EXPECT_EQ(a.root()->children.size(), 2u);  // "Version" and "version" are two folders
    EXPECT_TRUE(a.deleteFile(a.findEntry("version/version.txt")));

    // adding twice keeps both
    a.addFile("textures/wall.wal", bytesOf("1"));
    // A backslash separates folders like a slash, so both files land in textures, which is root
    // child 2 after Version and version.
    a.addFile("textures\\wall.wal", bytesOf("2"));
    EXPECT_EQ(a.fileCount, 3);
    PakFolder* textures = a.root()->children[2].get();
    EXPECT_EQ(textures->entries.size(), 2u);
    // Deleting the folder removes both of its entries, leaving the version file alone.
    EXPECT_TRUE(a.deleteFolder(textures));
    EXPECT_EQ(a.fileCount, 1);
    // 57 bytes exceed the 56-byte name field.
    EXPECT_THROW(a.addFile(std::string(57, 'n'), {}), plat::FormatError);
}

TEST(Pak, TextureFolderIsThePathBelowTextures)
{
    PakArchive a;
    a.makeNew();
    a.addFile("textures/e1u1/sub/wall.wal", bytesOf("w"));
    a.addFile("pics/x.pcx", bytesOf("p"));
    a.addFile("misc/textures/y.wal", bytesOf("y"));
    // The root's children are Version, textures, pics and misc, in the order they were added.
    PakFolder* textures = a.root()->children[1].get();
    PakFolder* e1u1 = textures->children[0].get();
    PakFolder* sub = e1u1->children[0].get();
    PakFolder* pics = a.root()->children[2].get();
    PakFolder* otherTextures = a.root()->children[3]->children[0].get();
    EXPECT_EQ(a.textureFolderFor(pics), "");
    // The result is the path below the remembered textures folder, with a trailing slash. Folders
    // outside it, and textures itself, give an empty string.
    EXPECT_EQ(a.textureFolderFor(sub), "e1u1/sub/");
    EXPECT_EQ(a.texturesNode(), textures);
    EXPECT_EQ(a.textureFolderFor(e1u1), "e1u1/");
    EXPECT_EQ(a.textureFolderFor(textures), "");
    EXPECT_EQ(a.textureFolderFor(otherTextures), "");  // only the remembered textures folder counts
    EXPECT_EQ(a.textureFolderFor(a.root()), "");
    // deleting the remembered folder forgets it
    EXPECT_TRUE(a.deleteFolder(textures));
    EXPECT_EQ(a.texturesNode(), nullptr);
    EXPECT_EQ(a.textureFolderFor(otherTextures), "");
    // With none remembered, the next lookup takes misc/textures as the textures folder.
    EXPECT_EQ(a.texturesNode(), otherTextures);
}

TEST(Pak, ExtractNamesStayInTheChosenFolder)
{
    // "..", "." and the empty name become "unnamed", and a backslash becomes an underscore.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"wall.wal", "wall.wal"}, {"..", "unnamed"}, {".", "unnamed"}, {"", "unnamed"}, {"a\\b", "a_b"}};
    for (auto& c : cases)
        EXPECT_EQ(safeExtractName(c.in), c.out);
    // an entry whose name ends in ".." (from an archive made elsewhere) gets that as its short name
    PakArchive a;
    // buildTree takes a directory directly: the signature plus one record with its name, offset 12
    // and length 0.
    a.buildTree(PakDirectory{{'P', 'A', 'C', 'K'}, {{"a/..", 12, 0}}});
    EXPECT_EQ(a.findEntry("a/..")->shortName, "..");
}

TEST(Pak, NamesThatPointOutsideTheArchiveAreRefusedAndListed)
{
    // A name is unsafe if it has ".." as a whole component, starts with a slash or backslash,
    // carries a drive prefix, or is empty. ".." inside a longer component is fine.
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {{"textures/e1u1/wall.wal", true}, {"a..b/c..wal", true}, {"..x/y", true}, {".hidden", true},
                 {"../x", false}, {"textures/../../evil.wal", false}, {"a\\..\\b", false}, {"a/..", false},
                 {"..", false}, {"/etc/passwd", false}, {"\\share\\x", false}, {"C:x.wal", false},
                 {"c:/x", false}, {"", false}};
    PakArchive a;
    a.makeNew();
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isSafeEntryName(c.name), c.safe);
        // Safe names are added, and unsafe ones are refused with FormatError.
        if (c.safe)
            EXPECT_NO_THROW(a.addFile(c.name, bytesOf("x")));
        else
            EXPECT_THROW(a.addFile(c.name, bytesOf("x")), plat::FormatError);
    }
    // Nothing unsafe got in, so the list is empty.
    EXPECT_TRUE(a.unsafeNames().empty());

    // An archive made elsewhere that holds such names opens, lists them, and saves them back as
    // they were: nothing of it is lost.
    testsupport::TempDir dir;
    testsupport::writeBytes(dir / "odd.pak", makePak({{"ok.txt", "1"}, {"../up.txt", "2"}, {"/abs.txt", "3"}}));
    PakArchive b;
    b.open(dir / "odd.pak");
    // unsafeNames lists the two unsafe names in directory order.
    EXPECT_EQ(b.unsafeNames(), (std::vector<std::string>{"../up.txt", "/abs.txt"}));
    b.save(dir / "copy.pak");
    auto names = rawDirectory(testsupport::readBytes(dir / "copy.pak"));
    ASSERT_EQ(names.size(), 3u);
    // The copy keeps all three names, with the unsafe "../up.txt" unchanged and first.
    EXPECT_EQ(std::get<0>(names[0]), "../up.txt");
}
