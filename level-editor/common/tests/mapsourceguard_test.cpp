/*
 * Follows PrepareMapSourceExport and TMapSourceRecord through the steps of overwriting a map
 * source file. Before replacing a file the record does not know, the guard asks once through the
 * scripted prompts. On a yes it copies the file aside and reports that copy's path in kept.
 * exportOver then writes the new text and notes the file in the record. After that, the later
 * exports checked here pass without a question. Each test gives the record its own file inside its
 * temporary folder.
 */
#include "level-editor/common/vcore/mapsourceguard.h"

#include "platform/core/files.h"
#include "platform/core/prompts.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace vantor;

namespace {
// What an export does to the file once the guard let it through.
void exportOver(const TMapSourceRecord& record, const fs::path& file, const std::string& text)
{
    // The file is noted only after the write, so the record describes the file as the export left
    // it.
    plat::writeFileAtomic(file, text);
    record.Note(file.string());
}
} // namespace

TEST(MapSourceGuard, AForeignMapIsKeptOnceAndTheEditorsOwnExportsAreNotAskedAbout)
{
    testsupport::TempDir dir;
    const fs::path map = dir.copyFixture("map/q1_sealing.map");
    const auto original = testsupport::readBytes(map);
    TMapSourceRecord record(dir / "record.lst");
    std::string kept;

    // Declined: nothing is touched.
    plat::ScriptedPrompts no;
    no.answers = {plat::PromptAnswer::No};
    // A No answer makes the guard return false and leaves kept empty, the file unchanged and no
    // copy made.
    EXPECT_FALSE(PrepareMapSourceExport(map.string(), "Vantor", no, record, kept));
    ASSERT_EQ(no.asked.size(), 1u);
    // The question names both the map and the path its copy would take, which is the stem with
    // ".orig" placed before the extension.
    EXPECT_NE(no.asked[0].text.find(map.string()), std::string::npos);
    EXPECT_NE(no.asked[0].text.find((dir / "q1_sealing.orig.map").string()), std::string::npos);
    EXPECT_TRUE(kept.empty());
    EXPECT_FALSE(fs::exists(dir / "q1_sealing.orig.map"));
    EXPECT_EQ(testsupport::readBytes(map), original);

    // Accepted: the original is copied aside before the export replaces it.
    plat::ScriptedPrompts yes;
    yes.answers = {plat::PromptAnswer::Yes};
    ASSERT_TRUE(PrepareMapSourceExport(map.string(), "Vantor", yes, record, kept));
    EXPECT_EQ(kept, (dir / "q1_sealing.orig.map").string());
    // The copy holds the bytes as they were before any export.
    EXPECT_EQ(testsupport::readBytes(kept), original);
    exportOver(record, map, "first export\r\n");

    // The editors' own export: no question, nothing more kept (the ".~ma" rule covers it).
    for (int round = 0; round < 2; ++round) {
        plat::ScriptedPrompts silent;
        // With the file as exportOver left it and noted, the guard asks nothing and keeps nothing
        // in both rounds, so a ScriptedPrompts without answers is enough.
        ASSERT_TRUE(PrepareMapSourceExport(map.string(), "Vantor1", silent, record, kept));
        EXPECT_TRUE(silent.asked.empty());
        EXPECT_TRUE(kept.empty());
        exportOver(record, map, "export " + std::to_string(round) + "\r\n");
    }
    EXPECT_EQ(testsupport::readBytes(dir / "q1_sealing.orig.map"), original);

    // Edited by hand since: the user's version is kept too, beside the first original.
    testsupport::writeText(map, "hand edit\r\n");
    plat::ScriptedPrompts again;
    again.answers = {plat::PromptAnswer::Yes};
    // A hand edit after the last noted export makes the guard ask again. It keeps a second copy
    // named ".orig2" rather than overwriting the first.
    ASSERT_TRUE(PrepareMapSourceExport(map.string(), "Vantor", again, record, kept));
    EXPECT_EQ(again.asked.size(), 1u);
    EXPECT_EQ(kept, (dir / "q1_sealing.orig2.map").string());
    EXPECT_EQ(testsupport::readText(kept), "hand edit\r\n");
    EXPECT_EQ(testsupport::readBytes(dir / "q1_sealing.orig.map"), original);
}

TEST(MapSourceGuard, NoFileNoQuestionAndTheRecordKnowsAFileByAnyName)
{
    testsupport::TempDir dir;
    TMapSourceRecord record(dir / "record.lst");
    std::string kept;
    plat::ScriptedPrompts silent;
    // A target that does not exist yet has nothing to keep, so the guard returns true without
    // asking.
    EXPECT_TRUE(PrepareMapSourceExport((dir / "new.map").string(), "Vantor", silent, record, kept));
    EXPECT_TRUE(silent.asked.empty());

    fs::create_directories(dir / "maps");
    exportOver(record, dir / "maps" / "e1m1.map", "written\r\n");
    fs::create_symlink(dir / "maps" / "e1m1.map", dir / "link.map");
    // The record recognises the file, not the spelling of its path: a symlink to it and a path
    // through ".." both match.
    EXPECT_TRUE(record.WroteItself((dir / "link.map").string()));
    EXPECT_TRUE(record.WroteItself((dir / "maps" / ".." / "maps" / "e1m1.map").string()));
    EXPECT_FALSE(record.WroteItself((dir / "new.map").string()));
    // Another file with the same text is still not one the editors wrote.
    testsupport::writeText(dir / "copy.map", "written\r\n");
    EXPECT_FALSE(record.WroteItself((dir / "copy.map").string()));

    // A damaged or missing record only means more questions.
    testsupport::writeText(dir / "record.lst", "garbage\n\t\nonly-digest\t\n");
    EXPECT_FALSE(record.WroteItself((dir / "maps" / "e1m1.map").string()));
    TMapSourceRecord nowhere(dir / "no-folder" / "record.lst");
    // Noting into a record whose folder does not exist does not throw, and the file is afterwards
    // not recognised.
    nowhere.Note((dir / "maps" / "e1m1.map").string());
    EXPECT_FALSE(nowhere.WroteItself((dir / "maps" / "e1m1.map").string()));
}

TEST(MapSourceGuard, APipeIsRefusedBeforeAnythingReadsFromIt)
{
    testsupport::TempDir dir;
    // mkfifo returns 0 on success; mode 0644 gives the owner read and write access.
    ASSERT_EQ(::mkfifo((dir / "pipe.map").c_str(), 0644), 0);
    TMapSourceRecord record(dir / "record.lst");
    plat::ScriptedPrompts prompts;
    std::string kept;
    // Opening a FIFO for reading blocks until a writer appears. The guard must therefore refuse it
    // with plat::FileError before prompting or reading, or the test would hang.
    EXPECT_THROW(PrepareMapSourceExport((dir / "pipe.map").string(), "Vantor", prompts, record, kept),
                 plat::FileError);
    EXPECT_TRUE(prompts.asked.empty());
    // The pipe itself is left in place.
    EXPECT_TRUE(fs::is_fifo(dir / "pipe.map"));
}
