/*
 * Tests plat::ProfileFile, which reads and writes INI-style files by Windows profile rules.
 * Section and key names match without regard to case or surrounding blanks, values are trimmed,
 * and one pair of enclosing quotes is removed. Only the first copy of a section is read. A write
 * reads the file again, changes or adds one line, keeps all other lines, and writes every line
 * back with CR LF, so two objects on the same path each keep the other's changes. An object can
 * also hold text that it read once, and a later write refreshes that held text.
 */
#include "platform/core/files.h"
#include "platform/core/profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/testsupport.h"

namespace fs = std::filesystem;
using plat::ProfileFile;

namespace {

// Reads the raw file so that tests can compare exact bytes, line ends included.
std::string bytes(const fs::path& p)
{
    return testsupport::readText(p);
}

} // namespace

TEST(Profile, ReadsWithWindowsRules)
{
    testsupport::TempDir dir;
    // Mixed line ends, blanks around names and values, comments, a repeated key and section,
    // keys before any section, quotes, an 8-bit byte, a last line without terminator.
    testsupport::writeText(dir / "a.ini",
                           "orphan=1\r\n"
                           "; comment=ignored\r\n"
                           "  [ Game0 ]  \n"
                           "  Name  =  Quake  \r"
                           "EXE=c:\\quake\\quake.exe=x\r\n"
                           "name=second\n"
                           "Quoted=\"  spaced  \"\n"
                           "Half=\"open\n"
                           "Blank=\n"
                           "Eight=caf\xe9\n"
                           ";hidden=1\n"
                           "noequals line\n"
                           "[game0]\n"
                           "late=1\n"
                           "[setup]\n"
                           "LastGame=2");
    ProfileFile ini(dir / "a.ini");
    // A lone CR ends a line, and blanks inside the brackets and around the name and value are
    // dropped.
    EXPECT_EQ(ini.readString("GAME0", "NAME", "def"), "Quake");
    // Only the first equals sign splits name from value, so the rest stays in the value.
    EXPECT_EQ(ini.readString("game0", "exe", "def"), "c:\\quake\\quake.exe=x");
    EXPECT_EQ(ini.readString("game0", "Quoted", "def"), "  spaced  ");
    // A quote without its closing partner is kept as text.
    EXPECT_EQ(ini.readString("game0", "Half", "def"), "\"open");
    EXPECT_EQ(ini.readString("game0", "Blank", "def"), "");
    EXPECT_EQ(ini.readString("game0", "Eight", "def"), "caf\xe9");
    // A line starting with a semicolon is a comment, even when it looks like a key.
    EXPECT_EQ(ini.readString("game0", "hidden", "def"), "def");
    EXPECT_EQ(ini.readString("game0", "; comment", "def"), "def");
    EXPECT_EQ(ini.readString("game0", "late", "def"), "def"); // the first copy of a section wins
    // Keys above the first section header belong to no section.
    EXPECT_EQ(ini.readString("game0", "orphan", "def"), "def");
    EXPECT_EQ(ini.readString("SETUP", "lastgame", "def"), "2");
    EXPECT_EQ(ini.readString("nosuch", "name", "def"), "def");

    // A repeated section is listed once, spelt as it first appeared.
    EXPECT_EQ(ini.sections(), (std::vector<std::string>{"Game0", "setup"}));
    // The line without an equals sign is not a key, and the keys of the later copy of game0 are
    // not listed.
    EXPECT_EQ(ini.keys("game0"),
              (std::vector<std::string>{"Name", "EXE", "Quoted", "Half", "Blank", "Eight"}));
    EXPECT_TRUE(ini.sectionExists("SETUP"));
    EXPECT_FALSE(ini.sectionExists("game1"));
    EXPECT_TRUE(ini.valueExists("game0", "blank"));
    EXPECT_FALSE(ini.valueExists("game0", "hidden"));

    // A missing file reads as empty and is never created by reading.
    ProfileFile missing(dir / "none.ini");
    EXPECT_EQ(missing.readString("a", "b", "fallback"), "fallback");
    EXPECT_TRUE(missing.sections().empty());
    EXPECT_FALSE(fs::exists(dir / "none.ini"));
}

TEST(Profile, IntegersAndBooleans)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "n.ini", "[n]\n"
                                          "dec=42\nneg=-7\nhex=$1F\nhex2=0x10\nfull=$FFFFFFFF\n"
                                          "text=abc\ntrail=12x\nbig=99999999999\nempty=\nzero=0\n");
    ProfileFile ini(dir / "n.ini");
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"dec", 42},   {"neg", -7},  {"hex", 31},   {"hex2", 16}, {"full", -1}, {"text", 5},
                 {"trail", 5}, {"big", 5},   {"empty", 5},  {"zero", 0},  {"absent", 5}};
    for (const Case& c : cases)
        EXPECT_EQ(ini.readInteger("n", c.key, 5), c.expected) << c.key;
    EXPECT_TRUE(ini.readBool("n", "dec", false));
    EXPECT_FALSE(ini.readBool("n", "zero", true));
    // With a default of true, a value that is not a number reads as true.
    EXPECT_TRUE(ini.readBool("n", "text", true));
    EXPECT_FALSE(ini.readBool("n", "absent", false));

    ini.writeInteger("n", "new", -123);
    ini.writeBool("n", "flag", true);
    EXPECT_EQ(ini.readString("n", "new", ""), "-123");
    // A true bool is stored as the text 1.
    EXPECT_EQ(ini.readString("n", "flag", ""), "1");
}

TEST(Profile, WriteKeepsEverythingElseAndWritesCrLf)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "v.ini", "; settings\n"
                                          "[game0]\n"
                                          "name=Quake\n"
                                          "MapDir=old\n"
                                          "\n"
                                          "[setup]\n"
                                          "odd line\n"
                                          "LastGame=0\n");
    ProfileFile ini(dir / "v.ini");
    // The key is matched without regard to case, and the existing spelling MapDir is kept while
    // the value changes.
    ini.writeString("GAME0", "mapdir", "c:\\quake\\id1\\maps");
    // A new key goes after the last key of its section, before the blank line, and the 8-bit byte
    // is written as is.
    ini.writeString("game0", "EntDir", "ent\xfc");
    // A new section is added at the end after a blank line, and every line, including the
    // untouched odd line, comes back with CR LF.
    ini.writeString("game1", "name", "Hexen II");
    EXPECT_EQ(bytes(dir / "v.ini"), "; settings\r\n"
                                    "[game0]\r\n"
                                    "name=Quake\r\n"
                                    "MapDir=c:\\quake\\id1\\maps\r\n"
                                    "EntDir=ent\xfc\r\n"
                                    "\r\n"
                                    "[setup]\r\n"
                                    "odd line\r\n"
                                    "LastGame=0\r\n"
                                    "\r\n"
                                    "[game1]\r\n"
                                    "name=Hexen II\r\n");

    ProfileFile fresh(dir / "new.ini");
    fresh.writeString("setup", "LastGame", "1");
    // A file created by a write has no blank line before its first section.
    EXPECT_EQ(bytes(dir / "new.ini"), "[setup]\r\nLastGame=1\r\n");
}

TEST(Profile, DeleteKeyAndEraseSection)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "d.ini", "[game0build]\r\nline00=a\r\nline01=b\r\n"
                                          "[setup]\r\nLastGame=1\r\nkeep=1\r\n"
                                          "[GAME0BUILD]\r\nline02=c\r\n");
    ProfileFile ini(dir / "d.ini");
    ini.deleteKey("SETUP", "lastgame");
    ini.deleteKey("setup", "absent");
    ini.deleteKey("nosection", "x");
    // Every copy of the section goes, whatever its case.
    ini.eraseSection("game0build");
    ini.eraseSection("absent");
    EXPECT_EQ(bytes(dir / "d.ini"), "[setup]\r\nkeep=1\r\n");
    EXPECT_TRUE(ini.sectionValues("game0build").empty());

    // Erasing then writing leaves exactly one set of keys.
    ini.writeString("game0build", "line00", "x");
    ini.eraseSection("game0build");
    ini.writeString("game0build", "line00", "y");
    // Only one section remains after the erase, so the rewrite leaves a single key.
    EXPECT_EQ(ini.sectionValues("game0build"), (std::vector<std::pair<std::string, std::string>>{{"line00", "y"}}));

    // Deleting from a missing file does not create it.
    ProfileFile none(dir / "none.ini");
    none.deleteKey("a", "b");
    none.eraseSection("a");
    EXPECT_FALSE(fs::exists(dir / "none.ini"));
}

TEST(Profile, TwoWritersOneAfterTheOtherBothKeepTheirChanges)
{
    testsupport::TempDir dir;
    fs::path p = dir / "VANTOR.INI";
    // Each object rereads the file before it writes, so writes made in turn by both, and the edit
    // made by hand, all survive.
    ProfileFile editor(p);
    ProfileFile buildTool(p);
    editor.writeString("setup", "LastGame", "1");
    buildTool.writeString("game1", "MapDir", "/games/hexen2/data1/maps");
    editor.writeString("game1", "name", "Hexen II");
    buildTool.writeString("setup", "LastGame", "2");
    // A third program edits the file by hand between writes.
    std::string text = bytes(p) + "[extra]\r\nkept=yes\r\n";
    testsupport::writeText(p, text);
    editor.writeString("game1", "EXE", "h2");
    EXPECT_EQ(buildTool.readString("game1", "MapDir", ""), "/games/hexen2/data1/maps");
    EXPECT_EQ(buildTool.readString("game1", "name", ""), "Hexen II");
    EXPECT_EQ(buildTool.readString("game1", "EXE", ""), "h2");
    EXPECT_EQ(editor.readString("setup", "LastGame", ""), "2");
    EXPECT_EQ(editor.readString("extra", "kept", ""), "yes");
}

TEST(Profile, FailedOrUnsafeWritesLeaveTheFileAlone)
{
    testsupport::TempDir dir;
    fs::path p = dir / "s.ini";
    testsupport::writeText(p, "[a]\r\nk=v\r\n");
    ProfileFile ini(p);
    // Text that would add lines or change what the file means is refused.
    EXPECT_THROW(ini.writeString("a", "k", "v\r\n[evil]\r\nx=1"), plat::FileError);
    EXPECT_THROW(ini.writeString("a", "k=1", "v"), plat::FileError);
    EXPECT_THROW(ini.writeString("a]x", "k", "v"), plat::FileError);
    EXPECT_THROW(ini.writeString("a", "", "v"), plat::FileError);
    EXPECT_EQ(bytes(p), "[a]\r\nk=v\r\n");

    EXPECT_THROW(ProfileFile(dir / "no-folder" / "x.ini").writeString("a", "b", "c"), plat::FileError);
    fs::create_directories(dir / "folder.ini");
    // A folder in place of the file makes writes throw, while reads give the default.
    EXPECT_THROW(ProfileFile(dir / "folder.ini").writeString("a", "b", "c"), plat::FileError);
    EXPECT_EQ(ProfileFile(dir / "folder.ini").readString("a", "b", "def"), "def");
    if (::geteuid() != 0) {
        ::chmod(dir.path().c_str(), 0555);
        // The read-only folder stops the save, and the old file stays.
        EXPECT_THROW(ini.writeString("a", "k", "new"), plat::FileError);
        ::chmod(dir.path().c_str(), 0755);
        // An unreadable file is not rewritten from nothing.
        ::chmod(p.c_str(), 0200);
        EXPECT_THROW(ini.writeString("a", "other", "x"), plat::FileError);
        ::chmod(p.c_str(), 0644);
    }
    EXPECT_EQ(bytes(p), "[a]\r\nk=v\r\n");
}

TEST(Profile, BlanksRoundTheCallersNamesDoNotCount)
{
    testsupport::TempDir dir;
    plat::ProfileFile ini((dir / "colors.ini").string());
    // Blanks around a caller's names are trimmed on every call, so all these names refer to one
    // key.
    ini.writeString("colors", "NegativeBrush ", "255");
    EXPECT_EQ(ini.readString(" colors", "NegativeBrush", "xxx"), "255");
    EXPECT_EQ(ini.readString("colors", " NegativeBrush  ", "xxx"), "255");
    ini.writeString(" colors ", "negativebrush", "128");
    // Writing with other blanks and another case replaced the key and did not add a second one.
    EXPECT_EQ(ini.keys("colors").size(), 1u);
    EXPECT_EQ(ini.readInteger("COLORS", "NegativeBrush ", 0), 128);
    ini.deleteKey("colors ", " NEGATIVEBRUSH");
    EXPECT_FALSE(ini.valueExists("colors", "NegativeBrush"));
}

// A profile read once from its text: the same reading rules as the file, the disk not read
// again, writes going to the file with the held text following them.
TEST(Profile, ReadOnceFromTextHoldsWhatItRead)
{
    testsupport::TempDir dir;
    const std::string text = "[Game0]\r\n  Name = Quake \r\nexe=\"q.exe\"\n[other]\rkey=1";
    testsupport::writeText(dir / "a.ini", text);
    const ProfileFile onDisk(dir / "a.ini");
    // Holds the text passed in, which matches what is on disk at this point.
    const ProfileFile held(dir / "a.ini", text);
    ProfileFile once = ProfileFile::readOnce(dir / "a.ini");
    // All three forms must give the same results from the same text.
    for (const ProfileFile* p : {&onDisk, &held, static_cast<const ProfileFile*>(&once)}) {
        EXPECT_EQ(p->readString("game0", "name", "?"), "Quake");
        EXPECT_EQ(p->readString("GAME0", "EXE", "?"), "q.exe");
        EXPECT_EQ(p->readInteger("other", "key", 0), 1);
        EXPECT_EQ(p->sections(), (std::vector<std::string>{"Game0", "other"}));
        EXPECT_EQ(p->keys("game0"), (std::vector<std::string>{"Name", "exe"}));
    }
    // The file changes on disk: only the form that reads the disk each time sees it.
    testsupport::writeText(dir / "a.ini", "[Game0]\r\nName=Hexen\r\n");
    EXPECT_EQ(onDisk.readString("game0", "name", "?"), "Hexen");
    EXPECT_EQ(held.readString("game0", "name", "?"), "Quake");
    EXPECT_EQ(once.readString("game0", "name", "?"), "Quake");
    // A write goes to the file as ever; the held text becomes what was written.
    once.writeString("game0", "exe", "h2.exe");
    // The write merged into the file as it is now on disk, so Name is Hexen, not the Quake held
    // before.
    EXPECT_EQ(bytes(dir / "a.ini"), "[Game0]\r\nName=Hexen\r\nexe=h2.exe\r\n");
    // After writing, the held text is the file as written, so the new name shows.
    EXPECT_EQ(once.readString("game0", "name", "?"), "Hexen");
    EXPECT_EQ(once.readString("game0", "exe", "?"), "h2.exe");
    // A missing file read once reads as empty, as the other form does.
    const ProfileFile missing = ProfileFile::readOnce(dir / "none.ini");
    EXPECT_EQ(missing.readString("a", "b", "def"), "def");
    EXPECT_TRUE(missing.sections().empty());
}
