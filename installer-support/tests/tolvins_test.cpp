/*
 * Tests the installer library's two exports against a temporary home folder and installation
 * folder. TolvIns_SetINI asks about each game through scripted prompts, makes game folders and
 * writes the settings file; TolvIns_DelFiles removes old programs. The fixture routes the
 * library's prompts to the scripted ones before each test and clears them after. It also points
 * HOME at the temporary home, so default game paths such as "c:\quake\quake.exe" land inside it.
 * Helpers build each game's expected keys in write order so whole sections can be compared, and a
 * last test loads the shared library by name as an installer would.
 */
#include "installer-support/tolvins.h"

#include "platform/core/profile.h"
#include "platform/core/prompts.h"

#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/testsupport.h"

namespace fs = std::filesystem;
using plat::PromptAnswer;
using KeyValues = std::vector<std::pair<std::string, std::string>>;

namespace {

// A private home folder (where "c:\quake\quake.exe" and kin land) and installation folder.
class TolvInsTest : public ::testing::Test {
protected:
    // The installation folder exists before each test. The library's prompts are pointed at
    // prompts_, so every question and file choice is recorded and answered from its lists.
    void SetUp() override
    {
        fs::create_directories(install());
        TolvIns_SetPrompts(&prompts_);
    }
    void TearDown() override
    {
        // Clears the library's global prompt pointer, so it never points at prompts_ once the
        // fixture is gone.
        TolvIns_SetPrompts(nullptr);
    }
    fs::path home() const { return root_ / "home"; }
    fs::path install() const { return root_ / "Vantor Suite"; }
    std::string homeStr(const std::string& rest) const { return home().string() + rest; }
    std::string installStr(const std::string& rest) const { return install().string() + rest; }
    // Calls the export as an installer does, with only the folder argument set; it returns 1 when
    // every settings write succeeded and 0 otherwise.
    std::uint8_t setIni(const std::string& folder)
    {
        return TolvIns_SetINI(nullptr, nullptr, nullptr, folder.c_str(), nullptr);
    }
    // Opens the settings file under its upper-case name; tests that place the file in another
    // spelling open it by that name instead.
    plat::ProfileFile ini() const { return plat::ProfileFile(install() / "VANTOR.INI"); }
    // An existing game program, as the file dialog would return it.
    std::string makeProgram(const std::string& relative)
    {
        // The file is left empty because only its existence matters: the library accepts only a
        // chosen path that is a regular file, and it makes game folders beside it.
        fs::path p = home() / relative;
        fs::create_directories(p.parent_path());
        testsupport::writeText(p, "");
        return p.string();
    }

    testsupport::TempDir root_;
    // Records every question, message, beep, file filter and chooser caption, and answers from its
    // answers and files lists or from defaultAnswer.
    plat::ScriptedPrompts prompts_;
    // Declared after root_ so that root_ is built first, because home() reads it while this member
    // is initialised.
    testsupport::ScopedEnv homeEnv_{"HOME", home().string()};
    // Tests that point the program folder elsewhere change it through this guard.
    testsupport::ScopedEnv programEnv_{"SUITE_PROGRAM_DIR"};
};

// The game section keys in write order, from the installer's tables.
KeyValues gameKeys(const std::string& name, const std::string& exe, const std::string& tolvExe,
                   const std::string& mapDir, const std::string& entDir, const std::string& grpDir,
                   const std::string& walDir, const std::string& walFormat, const std::string& palette,
                   const std::optional<std::string>& wad)
{
    // Mirrors the writer's order: eleven fixed keys, then wadfile0 only for games with a WAD, then
    // tolvbuild last. The comparison is order-sensitive, so a key moved in the writer fails here.
    KeyValues kv{{"name", name},         {"EXE", exe},         {"TOLVEXE", tolvExe},     {"MapDir", mapDir},
                 {"EntDir", entDir},     {"GrpDir", grpDir},   {"WalDir", walDir},       {"smalltex", "0"},
                 {"visonlyexport", "0"}, {"walformat", walFormat}, {"palette", palette}};
    if (wad)
        kv.emplace_back("wadfile0", *wad);
    kv.emplace_back("tolvbuild", "1");
    return kv;
}

KeyValues buildLines(std::vector<std::string> lines)
{
    KeyValues kv;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Keys take two digits below ten: index 3 gives "line03" and index 11 gives "line11".
        std::string key = (i < 10 ? "line0" : "line") + std::to_string(i);
        kv.emplace_back(key, lines[i]);
    }
    return kv;
}

KeyValues q1Build(const std::string& line01, const std::string& line11)
{
    // The twelve Quake build lines; the caller supplies the second (index 1, the cd) and the last
    // (index 11, the run command) for each game.
    return buildLines({"<qDrive>", line01, "qbsp <file>", "light -extra <file>", "vis -level 4 <file>",
                       "copy <file>.bsp <compiledir>", "copy <file>.pts <compiledir>", "del <file>.h?", "pause",
                       "<gdrive>", "cd <gdir>", line11});
}

} // namespace

TEST_F(TolvInsTest, AllNoWritesEveryGameWithItsDefaults)
{
    // Every question is answered No, so each game keeps its default program.
    prompts_.defaultAnswer = PromptAnswer::No;
    ASSERT_EQ(setIni(install().string()), 1);

    // One question per game with a question, each with its caption, text, buttons and icon.
    ASSERT_EQ(prompts_.asked.size(), 3u);
    // X-Men has no question, so four games give three questions, with one beep per question.
    const char* names[] = {"Original Quake", "Hexen 2", "Quake 2"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(prompts_.asked[i].caption, "3D Game Location");
        EXPECT_EQ(prompts_.asked[i].text, std::string("Do you have the ") + names[i] + " game installed?\n");
        EXPECT_EQ(prompts_.asked[i].buttons, plat::PromptButtons::YesNo);
        EXPECT_EQ(prompts_.asked[i].icon, plat::PromptIcon::Question);
    }
    EXPECT_EQ(prompts_.beeps, 3);
    // No file chooser was opened, since a No answer returns before the chooser.
    EXPECT_TRUE(prompts_.chooserCaptions.empty());

    auto f = ini();
    // Sections follow the table order. game3 (X-Men) comes right after Quake because its row
    // follows Quake's, and game2surface comes after Quake 2's build section.
    EXPECT_EQ(f.sections(), (std::vector<std::string>{"game0", "game0build", "game3", "game3build", "game1",
                                                      "game1build", "game2", "game2build", "game2surface"}));
    // The Windows default "c:\quake\quake.exe" becomes a path under HOME.
    std::string quake = homeStr("/quake/quake.exe");
    EXPECT_EQ(f.sectionValues("game0"),
              gameKeys("Quake", quake, installStr("/tolvq.exe"), homeStr("/quake/id1/maps"),
                       installStr("/quake/entity"), installStr("/group"), "", "0", installStr("/quake/qpal.lmp"),
                       installStr("/quake/vantorsampq.wad")));
    // X-Men reuses the Quake program path, both for EXE and as the folder its MapDir is built
    // from.
    EXPECT_EQ(f.sectionValues("game3"),
              gameKeys("X-Men", quake, installStr("/tolvq.exe"), homeStr("/quake/xmen/maps"),
                       installStr("/xmen/Entity"), installStr("/group"), "", "0", installStr("/xmen/xpal.lmp"),
                       installStr("/quake/vantorsampq.wad")));
    EXPECT_EQ(f.sectionValues("game1"),
              gameKeys("Hexen II", homeStr("/hexen ii/h2.exe"), installStr("/tolvh2.exe"),
                       homeStr("/hexen ii/data1/maps"), installStr("/hexen2/entity"), installStr("/group"), "", "0",
                       installStr("/hexen2/h2pal.lmp"), installStr("/hexen2/vantorsamph.wad")));
    // Quake 2 alone has a WalDir under its game folder, walformat 1 and no WAD key.
    EXPECT_EQ(f.sectionValues("game2"),
              gameKeys("Quake2", homeStr("/quake2/quake2.exe"), installStr("/tolvq2.exe"),
                       homeStr("/quake2/baseq2/maps"), installStr("/quake2/entity"), installStr("/group"),
                       homeStr("/quake2/baseq2/textures/vantor"), "1", installStr("/quake2/q2pal.lmp"),
                       std::nullopt));

    EXPECT_EQ(f.sectionValues("game0build"), q1Build("cd <qDir>\\Quake", "<gEXE> +map <map>"));
    EXPECT_EQ(f.sectionValues("game3build"), q1Build("cd <qDir>\\Quake", "<gEXE> -game xmen +map <map>"));
    EXPECT_EQ(f.sectionValues("game1build"), q1Build("cd <qDir>\\Hexen2", "<gEXE> +map <map>"));
    EXPECT_EQ(f.sectionValues("game2build"),
              buildLines({"copy <file>.map <compiledir>\\<file>.map", "<qDrive>", "cd <qDir>\\Quake2",
                          "qbsp3 <compiledir>\\<map>", "qvis3 -level 4 <compiledir>\\<map>",
                          "qrad3 -extra <compiledir>\\<map>", "copy <compiledir>\\<map>.lin <qdir>\\<file>.lin",
                          "del <compiledir>\\<map>.h?", "pause", "<gdrive>", "cd <gdir>", "<gEXE> +map <map>"}));
    KeyValues surface{{"f0", "Light"},          {"f1", "Slick"},        {"f2", "Sky"},
                      {"f3", "Warp"},           {"f4", "Trans33"},      {"f5", "Trans66"},
                      {"f6", "Flowing"},        {"f7", "NoDraw"},       {"c0", "Solid"},
                      {"c1", "Window"},         {"c2", "Aux"},          {"c3", "Lava"},
                      {"c4", "Slime"},          {"c5", "Water"},        {"c6", "Mist"},
                      {"c16", "PlayerClip"},    {"c17", "MonsterClip"}, {"c18", "Current0"},
                      {"c19", "Current90"},     {"c20", "Current180"},  {"c21", "Current270"},
                      {"c22", "CurrentUp"},     {"c23", "CurrentDown"}, {"c24", "Origin"},
                      {"c25", "Monster"},       {"c26", "DeadMonster"}, {"c27", "Detail"},
                      {"c28", "Translucent"},   {"c29", "Ladder"}};
    EXPECT_EQ(f.sectionValues("game2surface"), surface);
    // No game was chosen, so LastGame was never written and no setup section exists.
    EXPECT_FALSE(f.sectionExists("setup"));

    // The file itself: CR LF lines, the one-blank WalDir kept as written.
    std::string text = testsupport::readText(install() / "VANTOR.INI");
    EXPECT_NE(text.find("[game0]\r\nname=Quake\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nWalDir= \r\n"), std::string::npos);

    // The default Quake folder does not exist, so no folder was made anywhere.
    EXPECT_FALSE(fs::exists(home() / "quake"));
    // HOME may not even exist. X-Men always tries to make quake/xmen, but that mkdir fails
    // silently when quake itself is missing, because folders are made one level at a time.
    EXPECT_TRUE(!fs::exists(home()) || fs::is_empty(home()));
}

TEST_F(TolvInsTest, XMenFoldersGoUnderAnExistingDefaultQuakeFolder)
{
    // With the default quake folder present, X-Men's quake/xmen and quake/xmen/maps can be made
    // even though Quake was answered No; Quake's own id1 is made only on Yes.
    fs::create_directories(home() / "quake");
    prompts_.defaultAnswer = PromptAnswer::No;
    ASSERT_EQ(setIni(install().string()), 1);
    EXPECT_TRUE(fs::is_directory(home() / "quake" / "xmen" / "maps"));
    EXPECT_FALSE(fs::exists(home() / "quake" / "id1"));
}

TEST_F(TolvInsTest, YesForQuakeAndHexenMakesTheirFoldersAndLastGameIsTheLastChosen)
{
    // An upper-case path checks that EXE keeps the chosen spelling and that the game folders are
    // made beside it in the same case.
    std::string quake = makeProgram("GAMES/Q1/WINQUAKE.EXE");
    std::string hexen = makeProgram("games/hexen2/h2");
    // Something of the level editor's own in the file already.
    testsupport::writeText(install() / "vantor.ini", "[setup]\r\nWindow=max\r\n[game0]\r\nold=1\r\n");

    // Yes for Quake and Hexen 2, No for Quake 2; the two files go to the two choosers in order.
    prompts_.answers = {PromptAnswer::Yes, PromptAnswer::Yes, PromptAnswer::No};
    prompts_.files = {quake, hexen};
    // The library drops a trailing separator before it joins paths.
    ASSERT_EQ(setIni(install().string() + "/"), 1);
    EXPECT_EQ(prompts_.chooserCaptions, (std::vector<std::string>{"Find 3D Game Engine", "Find 3D Game Engine"}));

    // Each game's folder list is made beside its program, and X-Men's goes under the Quake program
    // chosen here.
    for (const char* d : {"GAMES/Q1/id1", "GAMES/Q1/id1/maps", "GAMES/Q1/xmen", "GAMES/Q1/xmen/maps",
                          "games/hexen2/data1", "games/hexen2/data1/maps"})
        EXPECT_TRUE(fs::is_directory(home() / d)) << d;
    EXPECT_FALSE(fs::exists(home() / "quake2"));

    // The existing file was found in its own spelling and kept its other keys.
    std::vector<std::string> files;
    // Only one settings file exists afterwards: the library wrote to the lower-case file and made
    // no new VANTOR.INI beside it.
    for (auto& e : fs::directory_iterator(install()))
        files.push_back(e.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"vantor.ini"});
    plat::ProfileFile f(install() / "vantor.ini");
    // LastGame is written on each usable Yes. Hexen 2 (lastGame "1") is chosen after Quake ("0"),
    // so "1" remains.
    EXPECT_EQ(f.readString("setup", "LastGame", ""), "1");
    EXPECT_EQ(f.readString("setup", "Window", ""), "max");
    // Each game section is erased before it is written, so the old key is gone, while the setup
    // section keeps Window.
    EXPECT_FALSE(f.valueExists("game0", "old"));
    EXPECT_EQ(f.readString("game0", "EXE", ""), quake);
    EXPECT_EQ(f.readString("game3", "EXE", ""), quake);
    EXPECT_EQ(f.readString("game0", "MapDir", ""), homeStr("/GAMES/Q1/id1/maps"));
    EXPECT_EQ(f.readString("game3", "MapDir", ""), homeStr("/GAMES/Q1/xmen/maps"));
    EXPECT_EQ(f.readString("game1", "MapDir", ""), homeStr("/games/hexen2/data1/maps"));
    EXPECT_EQ(f.readString("game2", "EXE", ""), homeStr("/quake2/quake2.exe"));
    // The trailing separator made no difference to the paths written.
    EXPECT_EQ(f.readString("game0", "TOLVEXE", ""), installStr("/tolvq.exe"));

    // A second call leaves exactly one set of keys per game.
    prompts_.answers = {PromptAnswer::No, PromptAnswer::No, PromptAnswer::No};
    // A second call with all No erases and rewrites the sections rather than appending to them.
    ASSERT_EQ(setIni(install().string()), 1);
    // Ten sections: setup, four game sections, four build sections and game2surface.
    EXPECT_EQ(f.sections().size(), 10u);
    // Thirteen keys: the eleven fixed ones, wadfile0 and tolvbuild.
    EXPECT_EQ(f.keys("game0").size(), 13u);
    // After No, EXE falls back to the default program and replaces the one chosen on the first
    // call.
    EXPECT_EQ(f.readString("game0", "EXE", ""), homeStr("/quake/quake.exe"));
}

TEST_F(TolvInsTest, CancelledOrMissingChoiceCountsAsNo)
{
    prompts_.answers = {PromptAnswer::Yes, PromptAnswer::Yes, PromptAnswer::No};
    // Quake's chooser is cancelled, and Hexen 2's returns a path that does not exist; both count
    // as No.
    prompts_.files = {std::nullopt, homeStr("/no/such/h2")};
    ASSERT_EQ(setIni(install().string()), 1);
    auto f = ini();
    // LastGame is written only after a usable choice, so neither Yes leaves it.
    EXPECT_FALSE(f.valueExists("setup", "LastGame"));
    EXPECT_EQ(f.readString("game0", "EXE", ""), homeStr("/quake/quake.exe"));
    EXPECT_EQ(f.readString("game1", "EXE", ""), homeStr("/hexen ii/h2.exe"));
    // Each time the user is told what the cancel meant; every file was offered first.
    std::vector<std::string> told;
    // The explanation goes through message, which the scripted prompts record among asked.
    for (const auto& a : prompts_.asked)
        if (a.text.rfind("No program was chosen", 0) == 0)
            told.push_back(a.text);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].find("Original Quake is not set up now"), std::string::npos) << told[0];
    EXPECT_NE(told[1].find("Hexen 2 is not set up now"), std::string::npos) << told[1];
    // A chooser was opened for each Yes, even the cancelled one, and its filter lists all files
    // first.
    ASSERT_EQ(prompts_.openFilters.size(), 2u);
    EXPECT_EQ(prompts_.openFilters[0].rfind("ALL Files (*.*)|*.*|", 0), 0u);
}

TEST_F(TolvInsTest, GameFoldersInAnotherCaseAreUsed)
{
    // The program is in lower case while the game's folders exist as ID1/MAPS; the library must
    // use the existing folders instead of making id1.
    std::string quake = makeProgram("games/q1/quake");
    fs::create_directories(home() / "games/q1/ID1/MAPS");
    prompts_.answers = {PromptAnswer::Yes, PromptAnswer::No, PromptAnswer::No};
    prompts_.files = {quake};
    ASSERT_EQ(setIni(install().string()), 1);
    EXPECT_EQ(ini().readString("game0", "MapDir", ""), homeStr("/games/q1/ID1/MAPS"));
    EXPECT_FALSE(fs::exists(home() / "games/q1/id1")) << "no second folder beside the game's own";
}

TEST_F(TolvInsTest, QuakeTwoGetsItsFoldersColormapAndTextures)
{
    // Prepares a mixed-case Quake2/Textures in the installation with a subfolder and two files,
    // plus an older alphamask.wal at the target that must be replaced.
    std::string q2 = makeProgram("quake2/quake2");
    fs::create_directories(install() / "Quake2" / "Textures" / "sub");
    fs::copy_file(testsupport::fixture("picture/q2_colormap.pcx"), install() / "Quake2" / "Textures" / "colormap.pcx");
    fs::copy_file(testsupport::fixture("wal/alphamask.wal"), install() / "Quake2" / "Textures" / "alphamask.wal");
    fs::create_directories(home() / "quake2" / "baseq2" / "textures" / "vantor");
    testsupport::writeText(home() / "quake2" / "baseq2" / "textures" / "vantor" / "alphamask.wal", "old");

    prompts_.answers = {PromptAnswer::No, PromptAnswer::No, PromptAnswer::Yes};
    prompts_.files = {q2};
    ASSERT_EQ(setIni(install().string()), 1);
    fs::path base = home() / "quake2" / "baseq2";
    // All five Quake 2 folders are made, each parent before its child, since folders are made one
    // level at a time.
    for (const char* d : {"pics", "maps", "textures", "textures/vantor"})
        EXPECT_TRUE(fs::is_directory(base / d)) << d;
    EXPECT_EQ(testsupport::readBytes(base / "pics" / "colormap.pcx"),
              testsupport::readBytes(testsupport::fixture("picture/q2_colormap.pcx")));
    EXPECT_EQ(testsupport::readBytes(base / "textures" / "vantor" / "alphamask.wal"),
              testsupport::readBytes(testsupport::fixture("wal/alphamask.wal")));
    // colormap.pcx is copied twice: into pics, and into textures/vantor as an ordinary file of
    // Textures.
    EXPECT_TRUE(fs::exists(base / "textures" / "vantor" / "colormap.pcx"));
    // Subfolders of Textures are not copied; only regular files are.
    EXPECT_FALSE(fs::exists(base / "textures" / "vantor" / "sub"));
    auto f = ini();
    EXPECT_EQ(f.readString("setup", "LastGame", ""), "2");
    EXPECT_EQ(f.readString("game2", "WalDir", ""), base.string() + "/textures/vantor");
}

TEST_F(TolvInsTest, UnwritableSettingsFileIsReportedAndReturnsZero)
{
    // A folder where the settings file should be: no write can succeed, whoever runs the test.
    fs::create_directories(install() / "Vantor.ini");
    prompts_.defaultAnswer = PromptAnswer::No;
    EXPECT_EQ(setIni(install().string()), 0);
    ASSERT_EQ(prompts_.asked.size(), 4u); // three questions, then one error box
    EXPECT_EQ(prompts_.asked[3].caption, "Installation Error Detected.");
    EXPECT_EQ(prompts_.asked[3].text, "There was an error updating the VANTOR.INI file.\n"
                                      "Please check your Vantor Preferences and Game Settings carefully.\n"
                                      "Improper settings can prevent Vantor normal operation.");
    EXPECT_EQ(prompts_.asked[3].icon, plat::PromptIcon::Warning);
    EXPECT_EQ(prompts_.asked[3].buttons, plat::PromptButtons::Ok);
    // One beep for each of the three questions and one for the error box.
    EXPECT_EQ(prompts_.beeps, 4);
    // The folder in the way is left as it was.
    EXPECT_TRUE(fs::is_directory(install() / "Vantor.ini"));
}

TEST_F(TolvInsTest, EmptyFolderMeansTheProgramFolderAndLongPathsWork)
{
    // Points the program folder at the installation, so an empty or null folder argument resolves
    // there.
    programEnv_.set(install().string());
    prompts_.defaultAnswer = PromptAnswer::No;
    EXPECT_EQ(TolvIns_SetINI(nullptr, nullptr, nullptr, "", nullptr), 1);
    EXPECT_EQ(ini().readString("game0", "TOLVEXE", ""), installStr("/tolvq.exe"));
    fs::remove(install() / "VANTOR.INI");
    // A null folder is treated like an empty one.
    EXPECT_EQ(TolvIns_SetINI(nullptr, nullptr, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(fs::exists(install() / "VANTOR.INI"));

    // Far beyond the old 300-character buffers.
    fs::path deep = install();
    // Twelve components of 40 characters plus separators add 492 characters to the installation
    // path.
    for (int i = 0; i < 12; ++i)
        deep /= std::string(40, static_cast<char>('a' + i));
    fs::create_directories(deep);
    EXPECT_EQ(setIni(deep.string()), 1);
    EXPECT_EQ(plat::ProfileFile(deep / "VANTOR.INI").readString("game1", "palette", ""),
              deep.string() + "/hexen2/h2pal.lmp");
}

TEST_F(TolvInsTest, DelFilesRemovesOnlyTheTwoOldPrograms)
{
    // The library matches MORVESS.EXE and KALTRIN.EXE in any case; VANTOR.EXE is not on its list.
    for (const char* n : {"MORVESS.EXE", "kaltrin.exe", "VANTOR.EXE"})
        testsupport::writeText(install() / n, "x");
    EXPECT_EQ(TolvIns_DelFiles(nullptr, nullptr, nullptr, (install().string() + "/").c_str(), nullptr), 1);
    EXPECT_FALSE(fs::exists(install() / "MORVESS.EXE"));
    EXPECT_FALSE(fs::exists(install() / "kaltrin.exe"));
    EXPECT_TRUE(fs::exists(install() / "VANTOR.EXE"));
    // Nothing left to delete: still 1, nothing changed.
    EXPECT_EQ(TolvIns_DelFiles(nullptr, nullptr, nullptr, install().c_str(), nullptr), 1);
    EXPECT_TRUE(fs::exists(install() / "VANTOR.EXE"));
}

TEST_F(TolvInsTest, ExportsAreReachableByNameWithCLinkage)
{
    // As an installer finds them: by plain name in the shared library beside the programs.
    void* h = ::dlopen((std::string(SUITE_BIN_DIR) + "/libtolvins.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    // A null handle fails the test and prints dlerror's reason.
    ASSERT_NE(h, nullptr) << ::dlerror();
    using Export = std::uint8_t (*)(void*, void*, void*, const char*, void*);
    auto setIniFn = reinterpret_cast<Export>(::dlsym(h, "TolvIns_SetINI"));
    auto delFilesFn = reinterpret_cast<Export>(::dlsym(h, "TolvIns_DelFiles"));
    ASSERT_NE(setIniFn, nullptr);
    ASSERT_NE(delFilesFn, nullptr);
    EXPECT_NE(::dlsym(h, "TolvIns_SetPrompts"), nullptr);
    // The platform code inside stays private.
    EXPECT_EQ(::dlsym(h, "_ZN4plat11ProfileFileC1ENSt10filesystem7__cxx114pathE"), nullptr);
    // The function found by name works on its own: with nothing to delete it still returns 1.
    EXPECT_EQ(delFilesFn(nullptr, nullptr, nullptr, install().c_str(), nullptr), 1);
    ::dlclose(h);
}
