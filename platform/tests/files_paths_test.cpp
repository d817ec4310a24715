#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
    EXPECT_EQ(count, 1);
}

TEST(Files, FailedWriteKeepsTheOldFile)
{
    testsupport::TempDir dir;
    fs::path target = dir / "keep.txt";
    plat::writeFileAtomic(target, std::string("precious"));
    EXPECT_THROW(plat::writeFileAtomic(dir / "missing-folder" / "x.txt", std::string("x")), plat::FileError);
    if (::geteuid() != 0) {
        ::chmod(dir.path().c_str(), 0555);
        EXPECT_THROW(plat::writeFileAtomic(target, std::string("lost?")), plat::FileError);
        ::chmod(dir.path().c_str(), 0755);
    }
    EXPECT_EQ(plat::readTextFile(target), "precious");
    EXPECT_THROW(plat::readFile(dir / "nothing-here"), plat::FileError);
}

TEST(Paths, WindowsPathsAndNameHelpers)
{
    EXPECT_EQ(plat::toSlashes("maps\\e1m1.map"), "maps/e1m1.map");
    EXPECT_EQ(plat::fromWindowsPath("c:\\quake\\quake.exe"), (plat::homeDir() / "quake/quake.exe").string());
    EXPECT_EQ(plat::fromWindowsPath("/opt/Quake/id1"), "/opt/Quake/id1");
    EXPECT_EQ(plat::extractFileName("/a/b/Map.MAP"), "Map.MAP");
    EXPECT_EQ(plat::extractFilePath("/a/b/Map.MAP"), "/a/b/");
    EXPECT_EQ(plat::extractFileExt("/a.b/Map"), "");
    EXPECT_EQ(plat::changeFileExt("/a/b/Map.MAP", ".~ma"), "/a/b/Map.~ma");
    EXPECT_EQ(plat::changeFileExt("noext", ".bsp"), "noext.bsp");
}

TEST(Paths, FixedNamesAreFoundInAnyCaseAndCreatedAsSpelt)
{
    testsupport::TempDir dir;
    EXPECT_EQ(plat::fixedFileIn(dir.path(), "VANTOR.INI"), dir.path() / "VANTOR.INI");
    testsupport::writeText(dir / "Vantor.ini", "[setup]\r\n");
    EXPECT_EQ(plat::fixedFileIn(dir.path(), "VANTOR.INI"), dir.path() / "Vantor.ini");
}

TEST(Strings, CaseFoldingKeepsEightBitBytes)
{
    EXPECT_TRUE(plat::sameText("WAD2", "wad2"));
    EXPECT_FALSE(plat::sameText("\xc4", "\xe4"));
    EXPECT_EQ(plat::trim(" \t x y \r\n"), "x y");
    EXPECT_EQ(plat::replaceAll("<FILE> <file>", "<file>", "e1m1", true), "e1m1 e1m1");
    EXPECT_EQ(plat::split("a||b", '|').size(), 3u);
}

TEST(Paths, ResolveCaseInsensitiveMatchesEachMissingPart)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "Quake2" / "Textures");
    testsupport::writeText(dir / "Quake2" / "Textures" / "ColorMap.PCX", "x");
    fs::path base = dir.path();
    EXPECT_EQ(plat::resolveCaseInsensitive(base / "quake2/textures/colormap.pcx"),
              base / "Quake2" / "Textures" / "ColorMap.PCX");
    EXPECT_EQ(plat::resolveCaseInsensitive(base / "QUAKE2/./x/../Textures/new.txt"),
              base / "Quake2" / "Textures" / "new.txt");
    EXPECT_EQ(plat::resolveCaseInsensitive(base / "none/Quake2"), base / "none" / "Quake2");
    EXPECT_EQ(plat::resolveCaseInsensitive("../a/b"), fs::path("../a/b"));
}
