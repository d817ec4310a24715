/*
 * Exercises the plat file, path and string helpers on real scratch folders made by
 * testsupport::TempDir. Saves go through writeFileAtomic, which writes a temporary file beside the
 * final target and then puts it in place, so each test checks both the content and that no stray
 * entry remains in the folder. Reads go through readFile and readTextFile, which refuse anything
 * that is not a regular file. The path and string tests are pure calls, apart from the
 * case-insensitive lookups, which look at files made in the scratch folder.
 */
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"
#include "platform/core/utf8.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/namedpipe.h"
#include "testsupport/testsupport.h"

namespace fs = std::filesystem;

TEST(Files, AtomicWriteReplacesAndLeavesNoTemporaryFile)
{
    testsupport::TempDir dir;
    fs::path target = dir / "level.map";
    plat::writeFileAtomic(target, std::string("old"));
    plat::writeFileAtomic(target, std::string("new content"));
    EXPECT_EQ(plat::readTextFile(target), "new content");
    int count = 0;
    for (auto& e : fs::directory_iterator(dir.path())) {
        (void)e;
        ++count;
    }
    // Two saves leave exactly one entry, so the first save's content was replaced in place and no
    // temporary file was left behind.
    EXPECT_EQ(count, 1);
}

TEST(Files, FailedWriteKeepsTheOldFile)
{
    testsupport::TempDir dir;
    fs::path target = dir / "keep.txt";
    plat::writeFileAtomic(target, std::string("precious"));
    // A save into a folder that does not exist must throw, not create the folder.
    EXPECT_THROW(plat::writeFileAtomic(dir / "missing-folder" / "x.txt", std::string("x")), plat::FileError);
    // Root ignores folder permissions, so the read-only folder check only runs for other users.
    if (::geteuid() != 0) {
        ::chmod(dir.path().c_str(), 0555);
        EXPECT_THROW(plat::writeFileAtomic(target, std::string("lost?")), plat::FileError);
        ::chmod(dir.path().c_str(), 0755);
    }
    EXPECT_EQ(plat::readTextFile(target), "precious");
    EXPECT_THROW(plat::readFile(dir / "nothing-here"), plat::FileError);
}

TEST(Files, SaveThroughALinkReplacesTheTargetAndKeepsTheLink)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "work");
    const fs::path target = dir / "real" / "e1m1.map";
    testsupport::writeText(target, "old");
    ::chmod(target.c_str(), 0640);
    // A relative link, and a link to that link from another folder.
    fs::create_symlink("../real/e1m1.map", dir / "work" / "e1m1.map");
    fs::create_symlink(dir / "work" / "e1m1.map", dir / "chain.map");

    // The link itself is kept and only the file it points to gets the new content.
    plat::writeFileAtomic(dir / "work" / "e1m1.map", std::string("through one link"));
    EXPECT_TRUE(fs::is_symlink(dir / "work" / "e1m1.map"));
    EXPECT_EQ(plat::readTextFile(target), "through one link");

    plat::writeFileAtomic(dir / "chain.map", std::string("through two links"));
    EXPECT_TRUE(fs::is_symlink(dir / "chain.map"));
    EXPECT_TRUE(fs::is_symlink(dir / "work" / "e1m1.map"));
    EXPECT_EQ(plat::readTextFile(target), "through two links");
    // The replacement keeps the 0640 mode of the file it replaced.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0640));
    // The temporary file lived beside the target: nothing is left in either folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "work"), fs::directory_iterator()), 1);

    // A dangling link names the file to create; the link stays.
    fs::create_symlink("made-by-save.map", dir / "dangling.map");
    // The missing file the dangling link names is created, and the link is not replaced by a plain
    // file.
    plat::writeFileAtomic(dir / "dangling.map", std::string("new"));
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.map"));
    EXPECT_EQ(plat::readTextFile(dir / "made-by-save.map"), "new");

    // Links that loop are refused, and nothing is written.
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    // Two links that point at each other have no final target, so the save throws.
    EXPECT_THROW(plat::writeFileAtomic(dir / "loop-a", std::string("x")), plat::FileError);
    EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));
}

TEST(Files, SaveRefusesATargetThatIsNoRegularFile)
{
    testsupport::TempDir dir;
    const fs::path fifo = dir / "pipe.map";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    fs::create_symlink("pipe.map", dir / "to-pipe.map");
    fs::create_directories(dir / "folder.map");
    // A pipe, a link to that pipe, a folder and a character device are each refused, and the
    // message names the path that was given.
    for (const fs::path& p : {fifo, dir / "to-pipe.map", dir / "folder.map", fs::path("/dev/null")}) {
        SCOPED_TRACE(p.string());
        try {
            plat::writeFileAtomic(p, std::string("x"));
            ADD_FAILURE() << "saved over a file that is not a regular file";
        } catch (const plat::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(p.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_symlink(dir / "to-pipe.map"));
    EXPECT_TRUE(fs::is_directory(dir / "folder.map"));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // The folder still holds just the pipe, the link and the subfolder, so no temporary file is
    // left behind from the refused saves.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}

TEST(Files, ReadRefusesWhatIsNoRegularFileWithoutWaiting)
{
    // A pipe that a writer would feed: a read that opens it before looking gets the bytes
    // (or waits for ever); the shared open refuses it at once.
    testsupport::TempDir dir;
    testsupport::NamedPipe pipe(dir / "game.pak", "PACK and more");
    testsupport::NamedPipe linkedPipe(dir / "other.pak", "PACK");
    fs::create_symlink("other.pak", dir / "link-to-pipe.pak");
    fs::create_directories(dir / "folder.pak");
    struct Case {
        fs::path path;
        const char* reason;
    };
    for (const Case& c : {Case{pipe.path(), "it is not a regular file"},
                          Case{dir / "link-to-pipe.pak", "it is not a regular file"},
                          Case{fs::path("/dev/null"), "it is not a regular file"},
                          Case{dir / "folder.pak", "it is a folder"}}) {
        SCOPED_TRACE(c.path.string());
        try {
            auto data = plat::readFile(c.path);
            ADD_FAILURE() << "read " << data.size() << " bytes from a file that is not a regular file";
        } catch (const plat::FileError& e) {
            // The message gives the path as passed in, and names the folder case apart from the
            // other kinds of non-regular file.
            EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + c.path.string() + "\": " + c.reason);
        }
    }
    EXPECT_TRUE(fs::is_fifo(pipe.path()));
    // A regular file through a link still reads.
    testsupport::writeText(dir / "real.txt", "text");
    fs::create_symlink("real.txt", dir / "link.txt");
    EXPECT_EQ(plat::readTextFile(dir / "link.txt"), "text");
}

TEST(Files, LongestNamesCanBeSavedOver)
{
    // 255 bytes is the longest name a Linux file system takes; the temporary file beside it
    // must still have a legal name. Also a name of three-byte characters, which the short head
    // of the temporary name must not cut in the middle.
    testsupport::TempDir dir;
    std::string ascii(251, 'a');
    std::string utf8;
    // Adds euro signs while there is room: 83 of them make 249 bytes, so with the extension the
    // name is 253 bytes.
    while (utf8.size() + 3 <= 251)
        utf8 += "\xe2\x82\xac"; // the euro sign, three bytes
    // Name lengths 255, 253, 252 and 5 bytes: the longest legal name, multibyte characters, a name
    // near the limit and a very short one.
    for (const std::string& stem : {ascii, utf8, std::string(248, 'b'), std::string(1, 'c')}) {
        const fs::path target = dir / (stem + ".map");
        SCOPED_TRACE(target.filename().string().size());
        plat::writeFileAtomic(target, std::string("first"));
        ::chmod(target.c_str(), 0604);
        plat::writeFileAtomic(target, std::string("second"));
        EXPECT_EQ(plat::readTextFile(target), "second");
        // The 0604 mode set between the saves survives the second save.
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms(0604));
        auto temp = plat::createTempBeside(target);
        EXPECT_EQ(temp.path.parent_path(), dir.path());
        // A temporary name is one leading byte, at most kTempNameHead bytes taken from the
        // target's name, then seven more bytes.
        EXPECT_LE(temp.path.filename().string().size(), 1 + plat::kTempNameHead + 7);
        // Strips the leading byte and the seven trailing bytes to get the part copied from the
        // target's name.
        const std::string head = temp.path.filename().string().substr(1, temp.path.filename().string().size() - 8);
        EXPECT_EQ(target.filename().string().rfind(head, 0), 0u) << "the temporary name begins with the target's";
        const std::string name = target.filename().string();
        if (head.size() < name.size()) {
            // A byte of the form 10xxxxxx continues a UTF-8 character, so if the next byte of the
            // name is one, the head cut a character in half.
            EXPECT_NE(static_cast<unsigned char>(name[head.size()]) & 0xC0, 0x80) << "cut inside a character";
        }
        ::close(temp.fd);
        fs::remove(temp.path);
    }
    EXPECT_EQ(fs::path(dir / (ascii + ".map")).filename().string().size(), 255u);
    // Nothing but the targets is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 4);
}

TEST(Paths, WindowsPathsAndNameHelpers)
{
    EXPECT_EQ(plat::toSlashes("maps\\e1m1.map"), "maps/e1m1.map");
    // A drive-letter path is mapped under the home folder, with backslashes turned to slashes.
    EXPECT_EQ(plat::fromWindowsPath("c:\\quake\\quake.exe"), (plat::homeDir() / "quake/quake.exe").string());
    EXPECT_EQ(plat::fromWindowsPath("/opt/Quake/id1"), "/opt/Quake/id1");
    EXPECT_EQ(plat::extractFileName("/a/b/Map.MAP"), "Map.MAP");
    // The folder part keeps its trailing slash.
    EXPECT_EQ(plat::extractFilePath("/a/b/Map.MAP"), "/a/b/");
    // Only the last component counts, so the dot in the folder name a.b is not an extension.
    EXPECT_EQ(plat::extractFileExt("/a.b/Map"), "");
    EXPECT_EQ(plat::changeFileExt("/a/b/Map.MAP", ".~ma"), "/a/b/Map.~ma");
    // A name with no extension gets the new one added.
    EXPECT_EQ(plat::changeFileExt("noext", ".bsp"), "noext.bsp");
}

TEST(Paths, FixedNamesAreFoundInAnyCaseAndCreatedAsSpelt)
{
    testsupport::TempDir dir;
    // With no match on disk, the name is returned as given.
    EXPECT_EQ(plat::fixedFileIn(dir.path(), "VANTOR.INI"), dir.path() / "VANTOR.INI");
    testsupport::writeText(dir / "Vantor.ini", "[setup]\r\n");
    // Once a file exists in another case, its real spelling is returned.
    EXPECT_EQ(plat::fixedFileIn(dir.path(), "VANTOR.INI"), dir.path() / "Vantor.ini");
}

TEST(Strings, CaseFoldingKeepsEightBitBytes)
{
    EXPECT_TRUE(plat::sameText("WAD2", "wad2"));
    // Only ASCII letters are folded, so two bytes above 0x7F that differ only in the 0x20 bit
    // still compare unequal.
    EXPECT_FALSE(plat::sameText("\xc4", "\xe4"));
    EXPECT_EQ(plat::trim(" \t x y \r\n"), "x y");
    // The last argument makes the search ignore case, so both spellings of the tag are replaced.
    EXPECT_EQ(plat::replaceAll("<FILE> <file>", "<file>", "e1m1", true), "e1m1 e1m1");
    // The empty field between two separators is kept, which gives three parts.
    EXPECT_EQ(plat::split("a||b", '|').size(), 3u);
}

TEST(Strings, CutsKeepUtf8CharactersWholeAndOtherBytesAsTheyStand)
{
    struct Case {
        std::string in;
        std::size_t max;
        std::string out;
    };
    // The string is cut to at most max bytes, and a valid UTF-8 character that the cut would split
    // is dropped whole. Bytes that do not form a valid character stay as they are. For example, 15
    // letters then C3 A4 with a limit of 16 keep only the lead byte C3, which is then dropped,
    // giving 15 bytes.
    for (const Case& c : {
             Case{"short", 16, "short"},
             Case{"abcdefghijklmnopq", 16, "abcdefghijklmnop"},
             Case{"abcdefghijklmno\xC3\xA4z", 16, "abcdefghijklmno"},          // a two-byte letter across the cut
             Case{"abcdefghijklmn\xC3\xA4z", 16, "abcdefghijklmn\xC3\xA4"},   // one that ends at it
             Case{"abcdefghijklm\xE2\x82\xACz", 15, "abcdefghijklm"},      // three bytes, cut after the second
             Case{"abcdefghijklm\xF0\x9F\x98\x80", 16, "abcdefghijklm"},   // four bytes
             Case{"abcdefghijklmno\xE4\xB5z", 16, "abcdefghijklmno\xE4"},   // Latin-1: no character to keep whole
             Case{"\xB5\xB5\xB5\xB5\xB5", 2, "\xB5\xB5"},
         }) {
        const std::string got = plat::cutUtf8(c.in, c.max);
        EXPECT_EQ(got, c.out) << c.in;
        EXPECT_LE(got.size(), c.max);
    }
}

TEST(Paths, ResolveCaseInsensitiveMatchesEachMissingPart)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "Quake2" / "Textures");
    testsupport::writeText(dir / "Quake2" / "Textures" / "ColorMap.PCX", "x");
    fs::path base = dir.path();
    // Each part that exists on disk takes its on-disk spelling.
    EXPECT_EQ(plat::resolveCaseInsensitive(base / "quake2/textures/colormap.pcx"),
              base / "Quake2" / "Textures" / "ColorMap.PCX");
    // The dot and the x/.. pair are removed first, and the missing final name keeps the spelling
    // given.
    EXPECT_EQ(plat::resolveCaseInsensitive(base / "QUAKE2/./x/../Textures/new.txt"),
              base / "Quake2" / "Textures" / "new.txt");
    // Once a part is missing, the parts after it keep their spelling, even though a Quake2 folder
    // exists higher up.
    EXPECT_EQ(plat::resolveCaseInsensitive(base / "none/Quake2"), base / "none" / "Quake2");
    // This relative path with a parent step comes back unchanged.
    EXPECT_EQ(plat::resolveCaseInsensitive("../a/b"), fs::path("../a/b"));
}
