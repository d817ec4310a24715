/*
 * Most tests run batch text through BatchInterpreter directly. runBatch writes the text to
 * TEST.BAT, points standard input, output and error at files, and returns the exit code, both
 * outputs, the final current folder and whether the batch ended in a pause. Shell scripts written
 * by writeStub play the programs a batch names, and the logging stub records how lookup and
 * argument splitting reached them. RecordingActions takes over process starts, copies and deletes
 * to show what a batch asks for without doing it. The last tests start the built batrun program as
 * a child process to check its exit status and the --hold prompt.
 */
#include "platform/batch/batch.h"
#include "platform/core/paths.h"
#include "platform/core/process.h"

#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/testsupport.h"

namespace fs = std::filesystem;
using plat::BatchInterpreter;

namespace {

// code starts at -1 and runBatch always overwrites it with what runFile returned.
struct Result {
    int code = -1;
    std::string out, err;
    fs::path dir; // the current folder at the end
    bool endedInPause = false;
};

// Runs batch text in `dir` with `input` on standard input; output and errors go to files so
// that the programs the batch starts write into the same place.
Result runBatch(const fs::path& dir, const std::string& text, const std::vector<std::string>& args = {},
                const std::string& input = "")
{
    // The input and output files live in their own temporary folder, apart from dir, where the
    // batch's wildcards, del and "if exist" look.
    testsupport::TempDir io;
    testsupport::writeText(io / "in", input);
    int in = ::open((io / "in").c_str(), O_RDONLY);
    int out = ::open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The file is written as TEST.BAT but run as "test.bat", so every test also relies on the file
    // name being found whatever its case.
    testsupport::writeText(dir / "TEST.BAT", text);
    // The three descriptors are the batch's standard input, output and error; programs the batch
    // starts write into the same files, so r.out holds both kinds of output in order.
    BatchInterpreter b(dir, {in, out, err});
    Result r;
    r.code = b.runFile("test.bat", args);
    r.dir = b.currentDir();
    r.endedInPause = b.endedInPause();
    ::close(in);
    ::close(out);
    ::close(err);
    r.out = testsupport::readText(io / "out");
    r.err = testsupport::readText(io / "err");
    return r;
}

// Unlike the console test's helper, this one ends the body with a newline; mode 0755 lets program
// lookup count the file as runnable.
void writeStub(const fs::path& path, const std::string& body)
{
    testsupport::writeText(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
}

// A stub that logs each argument in brackets to args.log in the current folder, then exits
// with the status named in its first argument when that is "exit=N".
void writeLoggingStub(const fs::path& path)
{
    // The stub logs basename "$0", its file's own name, so the log shows which file lookup chose:
    // QBSP.EXE logs "qbsp". Each argument then goes on its own line in brackets, so blanks inside
    // one argument stay visible. An "exit=N" first argument ends the stub with status N; anything
    // else ends with 0.
    writeStub(path, "echo \"$(basename \"$0\")\" >> args.log\n"
                    "for a in \"$@\"; do echo \"[$a]\" >> args.log; done\n"
                    "case \"$1\" in exit=*) exit \"${1#exit=}\";; esac\n"
                    "exit 0");
}

} // namespace

TEST(Batch, ErrorlevelAndGotoFollowTheBuildBatch)
{
    testsupport::TempDir dir;
    writeLoggingStub(dir / "qbsp");
    writeLoggingStub(dir / "Light");
    // The shape of the build tool's batch: a tool, its error check, the error exit.
    auto r = runBatch(dir.path(), "@Echo tolvbuild map  \r\n"
                                  "@Prompt $g\r\n"
                                  "@echo off\r\n"
                                  "QBSP.EXE \"my map\" sub\\x exit=0\r\n"
                                  "if errorlevel 1 goto ErrorExit\r\n"
                                  "light.exe exit=3\r\n"
                                  "if errorlevel 4 echo too high\r\n"
                                  "if not errorlevel 3 echo too low\r\n"
                                  "if errorlevel 3 goto errorexit\r\n"
                                  "echo not reached\r\n"
                                  "exit\r\n"
                                  ":ErrorExit\r\n"
                                  "@echo ERROR DETECTED. Review the log above then hit enter.\r\n");
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, "tolvbuild map  \nERROR DETECTED. Review the log above then hit enter.\n");
    EXPECT_EQ(testsupport::readText(dir / "args.log"), "qbsp\n[my map]\n[sub/x]\n[exit=0]\nLight\n[exit=3]\n");

    // Success runs through to "exit", which keeps the errorlevel.
    r = runBatch(dir.path(), "@echo off\nqbsp exit=0\nif errorlevel 1 goto ErrorExit\nexit\n:ErrorExit\necho bad\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
}

TEST(Batch, ExitCodesAndLabels)
{
    testsupport::TempDir dir;
    writeLoggingStub(dir / "tool");
    // Each case gives batch text, the exit code, the exact standard output and a piece that must
    // appear in standard error. An empty piece always passes, because find("") returns 0. "goto
    // :b" reaching ":B extra words" shows that labels compare without case and that words after a
    // label are ignored.
    struct Case {
        const char* text;
        int code;
        const char* out;
        const char* errPart;
    } cases[] = {
        {"@echo off\nexit 5\necho no\n", 5, "", ""},
        {"@echo off\nexit /b 6\n", 6, "", ""},
        {"@echo off\ntool exit=2\n", 2, "", ""},                    // the last errorlevel
        {"@echo off\ntool exit=2\nexit\n", 2, "", ""},
        {"@echo off\ngoto nowhere\necho no\n", 1, "", "The system cannot find the batch label specified - nowhere"},
        {"@echo off\ngoto :EOF\necho no\n", 0, "", ""},
        {"@echo off\ngoto :b\n:a\necho a\n:B extra words\necho b\n", 0, "b\n", ""},
        {"@echo off\nif errorlevel x goto a\necho no\n", 1, "", "The syntax of the command is incorrect."},
        {"", 0, "", ""},
    };
    for (const Case& c : cases) {
        auto r = runBatch(dir.path(), c.text);
        EXPECT_EQ(r.code, c.code) << c.text;
        EXPECT_EQ(r.out, c.out) << c.text;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << c.text << " / " << r.err;
    }
}

TEST(Batch, EchoStatesAndPrompt)
{
    testsupport::TempDir dir;
    // Echo is on at the start, so each line without "@" is shown as a blank line, then the prompt
    // and the command. Before "prompt $g" the prompt is the current folder and ">"; after it, only
    // ">". "%1" comes out as "first arg" with its quotes, and "%%" comes out as "%". "rem", "C:"
    // and the blank line print nothing.
    auto r = runBatch(dir.path(), "prompt $g\n"
                                  "echo hi  there \n"
                                  "@echo.\n"
                                  "@echo\n"
                                  "echo off\n"
                                  "echo\n"
                                  "echo %1 and %2 100%%\n"
                                  "rem nothing\n"
                                  "C:\n"
                                  "  \n",
                      {"first arg", "x"});
    // The expected output opens with the blank line and the folder path that make up the first
    // echoed command.
    std::string expected = dir.path().string();
    expected.insert(0, 1, '\n');
    EXPECT_EQ(r.out, expected + ">prompt $g\n"
                     "\n>echo hi  there \nhi  there \n"
                     "\n"
                     "ECHO is on.\n"
                     "\n>echo off\n"
                     "ECHO is off.\n"
                     "\"first arg\" and x 100%\n");
    EXPECT_EQ(r.code, 0);
}

TEST(Batch, CopyFilesFoldersAndOntoItself)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "Maps");
    testsupport::writeText(dir / "level.bsp", "BSP");
    testsupport::writeText(dir / "level.pts", "PTS");
    testsupport::writeText(dir / "Maps" / "level.bsp", "old");

    // Names in any case, "\" separators, into a folder, onto a named file.
    auto r = runBatch(dir.path(), "@echo off\n"
                                  "copy LEVEL.BSP maps\n"
                                  "if errorlevel 1 goto bad\n"
                                  "copy level.pts maps\\renamed.pts\n"
                                  "if errorlevel 1 goto bad\n"
                                  "copy /y level.* maps\\sub\n"
                                  "exit\n:bad\necho bad\n");
    EXPECT_EQ(r.code, 1); // the last copy names a missing folder
    EXPECT_EQ(testsupport::readText(dir / "Maps" / "level.bsp"), "BSP");
    EXPECT_EQ(testsupport::readText(dir / "Maps" / "renamed.pts"), "PTS");
    EXPECT_NE(r.err.find("Cannot copy several files onto one file"), std::string::npos) << r.err;

    // Copying a file onto itself keeps it whole and counts as success.
    r = runBatch(dir.path(), "@echo off\ncopy maps\\level.bsp " + (dir / "Maps").string() +
                                 "/LEVEL.bsp\nif errorlevel 1 goto bad\ncopy level.bsp .\nexit\n:bad\necho bad\n");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out.find("bad"), std::string::npos);
    EXPECT_EQ(testsupport::readText(dir / "Maps" / "level.bsp"), "BSP");
    EXPECT_EQ(testsupport::readText(dir / "level.bsp"), "BSP");

    // A missing source sets errorlevel 1 and leaves the target alone.
    r = runBatch(dir.path(), "@echo off\ncopy nothing.bsp maps\\level.bsp\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("The system cannot find the file specified."), std::string::npos);
    EXPECT_EQ(testsupport::readText(dir / "Maps" / "level.bsp"), "BSP");
}

TEST(Batch, DelWithWildcards)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "maps");
    for (const char* n : {"x.h1", "X.H2", "x.h", "x.hxx", "x.bsp", "xy.h1"})
        testsupport::writeText(dir / "maps" / n, "d");
    // "x.h?" removes x.h1, X.H2 and x.h: a "?" at the end of a name may match nothing, and case is
    // ignored. It keeps x.hxx (two characters after "h") and xy.h1. Deleting gone.txt only
    // complains, and the errorlevel stays 0.
    auto r = runBatch(dir.path(), "@echo off\ndel maps\\x.h?\ndel maps\\gone.txt\n");
    std::vector<std::string> left;
    for (auto& e : fs::directory_iterator(dir / "maps"))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"x.bsp", "x.hxx", "xy.h1"}));
    EXPECT_NE(r.err.find("Could Not Find"), std::string::npos);
    EXPECT_EQ(r.code, 0);

    testsupport::writeText(dir / "maps" / "noext", "d");
    // "*.*" also takes noext, a name without an extension, and "MAPS" finds maps; TEST.BAT one
    // folder up stays.
    r = runBatch(dir.path(), "@echo off\ndel MAPS\\*.*\n");
    EXPECT_TRUE(fs::is_empty(dir / "maps"));
    EXPECT_TRUE(fs::exists(dir / "TEST.BAT"));
}

TEST(Batch, WildcardMatchingAsDosReadsIt)
{
    // Through "if exist", which uses the same matching as del and copy.
    testsupport::TempDir dir;
    testsupport::writeText(dir / "Map.H1", "");
    testsupport::writeText(dir / "a.b", "");
    testsupport::writeText(dir / "README", "");
    testsupport::writeText(dir / std::string(40, 'a'), "");
    struct Case {
        const char* pattern;
        bool match;
    } cases[] = {{"map.h?", true}, {"MAP.*", true},  {"*.h1", true},  {"m?p.h1", true}, {"map.h??", true},
                 {"map.?", false}, {"map.h", false}, {"ma.h1", false}, {"a?b", true},    {"*", true},
                 {"readme.*", true}, {"re*.?", true}, {"readme.t?", false}, {"r*.", true},
                 // many stars: tried position by position this takes longer than anyone waits
                 {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", false},
                 {"*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a?*", true}};
    for (const Case& c : cases) {
        auto r = runBatch(dir.path(), std::string("@echo off\nif exist ") + c.pattern + " echo yes\n");
        EXPECT_EQ(r.out == "yes\n", c.match) << c.pattern;
    }
}

TEST(Batch, CdAndDriveLines)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "Quake 2" / "Maps");
    writeStub(dir / "whereami", "pwd");
    // "c:" does nothing. "cd quake 2\maps" takes the rest of the line, blank included, without
    // quotes, and ignores case. whereami prints the folder the stub starts in, spelled as on disk
    // ("Quake 2/Maps"). A bare "cd" prints the current folder, and "cd nowhere" fails with
    // errorlevel 1, leaving the folder at "Quake 2".
    auto r = runBatch(dir.path(), "@echo off\n"
                                  "c:\n"
                                  "cd quake 2\\maps\n"
                                  + (dir / "whereami").string() + "\n"
                                  "cd ..\n"
                                  "cd\n"
                                  "cd /d \"" + (dir / "Quake 2").string() + "\"\n"
                                  "cd nowhere\n");
    EXPECT_EQ(r.out, (dir / "Quake 2" / "Maps").string() + "\n" + (dir / "Quake 2").string() + "\n");
    EXPECT_NE(r.err.find("The system cannot find the path specified."), std::string::npos);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.dir, dir / "Quake 2");
}

TEST(Batch, PauseTakesOneLineFromStandardInput)
{
    testsupport::TempDir dir;
    writeStub(dir / "reader", "read line; echo \"got [$line]\"");
    // Each pause reads exactly one line: the first pause takes "first", so reader gets "second".
    // The prompt is followed by a newline in the output.
    auto r = runBatch(dir.path(), "@echo off\npause\nreader\npause\necho end\n", {}, "first\nsecond\n");
    EXPECT_EQ(r.out, "Press any key to continue . . . \ngot [second]\nPress any key to continue . . . \nend\n");
    EXPECT_EQ(r.code, 0);
}

TEST(Batch, MissingOrUnrunnableProgram)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "notexec", "#!/bin/sh\nexit 0\n"); // no execute bit
    testsupport::writeText(dir / "badformat", "not a program");
    ::chmod((dir / "badformat").c_str(), 0755);
    // A missing name, a file without the execute bit and a file that cannot be run all set
    // errorlevel 9009. 9009 is also the batch's exit code, because nothing runs after the last
    // check.
    auto r = runBatch(dir.path(), "@echo off\n"
                                  "nosuchprogram a b\n"
                                  "if errorlevel 9009 echo missing\n"
                                  "notexec\n"
                                  "if errorlevel 9009 echo missing too\n"
                                  "badformat\n"
                                  "if errorlevel 9009 echo cannot run\n");
    EXPECT_EQ(r.out, "missing\nmissing too\ncannot run\n");
    EXPECT_NE(r.err.find("'nosuchprogram' is not recognized as an internal or external command,\n"
                         "operable program or batch file."),
              std::string::npos);
    EXPECT_NE(r.err.find("Cannot run"), std::string::npos) << r.err;
    EXPECT_EQ(r.code, 9009);
}

TEST(Batch, ProgramLookup)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "work");
    writeStub(dir / "work" / "qbsp", "exit 0");
    writeStub(dir / "work" / "VIS.EXE", "exit 0");
    writeStub(dir / "bin" / "qbsp", "exit 0");
    writeStub(dir / "bin" / "qrad3", "exit 0");
    writeStub(dir / "bin" / "light.com", "exit 0");
    testsupport::writeText(dir / "work" / "qvis3", "not executable");
    writeStub(dir / "bin" / "qvis3", "exit 0");

    // PATH is set to bin, then the system folders. The interpreter is given only a folder, because
    // findProgram starts nothing.
    testsupport::ScopedEnv path("PATH", (dir / "bin").string() + ":/usr/bin:/bin");
    BatchInterpreter b(dir / "work");
    struct Case {
        const char* name;
        fs::path expected;
    } cases[] = {
        {"qbsp", dir / "work" / "qbsp"},         // the current folder before PATH
        {"QBSP.EXE", dir / "work" / "qbsp"},     // ".exe" dropped when no such file exists
        {"vis", dir / "work" / "VIS.EXE"},       // a bare name finds its ".exe"
        {"Vis.Exe", dir / "work" / "VIS.EXE"},
        {"qrad3.exe", dir / "bin" / "qrad3"},    // then along PATH
        {"LIGHT", dir / "bin" / "light.com"},
        {"qvis3", dir / "bin" / "qvis3"},        // not executable: passed over
        {"..\\bin\\QRAD3", dir / "bin" / "qrad3"},
        {"nothing", {}},
    };
    // "..\bin\QRAD3" shows that a relative path with "\" and other case is resolved too. For
    // "nothing", findProgram returns no value, and value_or turns that into the empty path the
    // case expects.
    for (const Case& c : cases) {
        auto found = b.findProgram(c.name);
        EXPECT_EQ(found.value_or(fs::path()), c.expected) << c.name;
    }
}

TEST(Batch, ProgramPathWithBlanks)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "hexen ii" / "data1");
    writeLoggingStub(dir / "hexen ii" / "h2");
    fs::create_directories(dir / "hexen ii x");
    std::string game = (dir / "hexen ii" / "H2.EXE").string();
    // The program's full path holds a blank and is not quoted, yet only "+map" and "start" reach
    // the stub as arguments. args.log appears in "hexen ii" because the stub runs in the folder
    // the cd chose.
    auto r = runBatch(dir.path(), "@echo off\ncd " + (dir / "hexen ii").string() + "\n" + game + " +map start\n");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(testsupport::readText(dir / "hexen ii" / "args.log"), "h2\n[+map]\n[start]\n");

    // The exit status still comes through, and a path that names nothing is still reported.
    r = runBatch(dir.path(), "@echo off\n" + game + " exit=3\n");
    EXPECT_EQ(r.code, 3);
    // "hexen ii x" exists as a folder but holds no h2, so the line is reported as not found with
    // 9009.
    r = runBatch(dir.path(), "@echo off\n" + (dir / "hexen ii x" / "h2.exe").string() + " +map start\n");
    EXPECT_EQ(r.code, 9009);
    EXPECT_NE(r.err.find("is not recognized"), std::string::npos);
}

TEST(Batch, AnotherBatchTakesOver)
{
    testsupport::TempDir dir;
    testsupport::writeText(dir / "inner.bat", "@echo off\r\necho inner %1\r\nexit 4\r\n");
    testsupport::writeText(dir / "loop.bat", "@loop\r\n");
    // inner.bat is named without "call", so it replaces the running batch: "not after" never
    // prints, and inner's "exit 4" becomes the result. loop.bat names itself on every level until
    // the nesting is refused with a "too deeply" message.
    auto r = runBatch(dir.path(), "@echo off\ninner arg\necho not after\n");
    EXPECT_EQ(r.out, "inner arg\n");
    EXPECT_EQ(r.code, 4);
    r = runBatch(dir.path(), "@echo off\nloop\n");
    EXPECT_NE(r.err.find("too deeply"), std::string::npos);
}

TEST(Batch, ProgramRunsInTheCurrentFolderWithTheBatchExitCode)
{
    std::string batrun = std::string(SUITE_BIN_DIR) + "/batrun";
    testsupport::TempDir dir;
    testsupport::writeText(dir / "Run.Bat", "@echo off\r\necho %1|%2\r\nexit 7\r\n");
    std::string out;
    // runProgram keeps the test's current folder, so give the batch by its full path.
    int code = testsupport::runProgram({batrun, (dir / "RUN.BAT").string(), "a b", "c"}, &out);
    EXPECT_EQ(code, 7);
    EXPECT_EQ(out, "\"a b\"|c\n");
    EXPECT_EQ(testsupport::runProgram({batrun, (dir / "missing.bat").string()}, &out), 1);
    // Only 8 bits leave the process: a failing errorlevel never comes out as 0.
    testsupport::writeText(dir / "big.bat", "@exit 512\r\n");
    // 512 is 2 × 256, so its low 8 bits are 0; batrun reports 1 instead.
    EXPECT_EQ(testsupport::runProgram({batrun, (dir / "big.bat").string()}, &out), 1);
    // A program the batch names that is not there ends it as the shells' "not found", not as
    // what the Windows errorlevel 9009 leaves in 8 bits (49).
    testsupport::writeText(dir / "nothere.bat", "@no-such-program-here\r\n");
    EXPECT_EQ(testsupport::runProgram({batrun, (dir / "nothere.bat").string()}, &out), plat::kBatrunNotFound);
    // Run with no batch file at all, batrun ends with 1.
    EXPECT_EQ(testsupport::runProgram({batrun}, &out), 1);
}

// Records what a batch asks for instead of doing it.
struct RecordingActions : plat::BatchActions {
    std::vector<std::string> calls;
    // runProgram returns status as the program's exit code, so a batch sees errorlevel 3 after
    // each program it names.
    int status = 3;
    // The call is logged with the program's file name, the last part of the folder it would run
    // in, and each argument in brackets; the last parameter is left untouched.
    int runProgram(const fs::path& exe, const std::vector<std::string>& argv, const fs::path& dir, const plat::BatchIo&,
                   int&) override
    {
        std::string call = "run " + exe.filename().string() + " in " + dir.filename().string() + ":";
        for (const auto& a : argv)
            call += " [" + a + "]";
        calls.push_back(call);
        return status;
    }
    void copyFile(const fs::path& from, const fs::path& to) override
    {
        calls.push_back("copy " + from.filename().string() + " " + to.filename().string());
    }
    int removeFile(const fs::path& file) override
    {
        calls.push_back("del " + file.filename().string());
        return 0;
    }
};

TEST(Batch, ExpandedLinesLongerThanTheShellTakesEndTheBatch)
{
    // Each level hands its arguments on four times over: without a limit the lines grow
    // fourfold for every one of the sixteen levels a batch may call down.
    testsupport::TempDir dir;
    // "self 0123456789" gives %* ten characters. Each level then hands on four copies joined by
    // blanks: 43, 175, 703, then 2815 characters. So the fifth SELF.BAT expands its line to more
    // than 11000 characters, and the batch ends there before any echo runs.
    testsupport::writeText(dir / "SELF.BAT", "@echo off\r\nself %* %* %* %*\r\necho not reached\r\n");
    auto r = runBatch(dir.path(), "@echo off\nself 0123456789\n");
    EXPECT_EQ(r.err, "The input line is too long.\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.code, 1);
    // A line at the limit still runs.
    r = runBatch(dir.path(), "@echo off\necho " + std::string(8191 - 5, 'x') + "\n");
    EXPECT_EQ(r.out, std::string(8191 - 5, 'x') + "\n");
}

TEST(Batch, GivenActionsRunAndChangeNothing)
{
    testsupport::TempDir dir;
    fs::create_directories(dir / "maps");
    writeStub(dir / "qbsp", "touch ran");
    testsupport::writeText(dir / "maps" / "e1m1.map", "m");
    testsupport::writeText(dir / "maps" / "e1m1.h1", "h");
    int devnull = ::open("/dev/null", O_RDWR);
    RecordingActions actions;
    BatchInterpreter b(dir.path(), {devnull, devnull, devnull}, &actions);
    // After "cd maps", "..\qbsp" is recorded as argv[0] "../qbsp", run in maps, and %1 becomes
    // "arg". The recorded status 3 makes "if errorlevel 3" true. "*.h?" then matches e1m1.h1 but
    // not e1m1.map. The batch ends with 0, not the program's 3. The real stub would have touched
    // "ran", so its absence shows nothing was started.
    int code = b.runText("@echo off\ncd maps\n..\\qbsp \"e1m1 x\" %1\nif errorlevel 3 del *.h?\ncopy e1m1.map out.map\n",
                         "build.bat", {"arg"});
    ::close(devnull);
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"run qbsp in maps: [../qbsp] [e1m1 x] [arg]", "del e1m1.h1",
                                                        "copy e1m1.map out.map"}));
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(fs::exists(dir / "maps" / "ran"));
    EXPECT_TRUE(fs::exists(dir / "maps" / "e1m1.h1"));
    EXPECT_FALSE(fs::exists(dir / "maps" / "out.map"));
}

TEST(Batch, LineLimitEndsAnEndlessLoop)
{
    testsupport::TempDir dir;
    int devnull = ::open("/dev/null", O_RDWR);
    int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    BatchInterpreter b(dir.path(), {devnull, devnull, err});
    // Each line the interpreter carries out counts, labels and gotos included, so the endless loop
    // stops after 100 with exit code 1.
    b.setLineLimit(100);
    int code = b.runText(":top\necho round\ngoto top\n", "loop.bat", {});
    ::close(devnull);
    ::close(err);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(testsupport::readText(dir / "err"), "The batch was stopped after 100 lines.\n");
}

TEST(Batch, EndedInPauseOnlyWhenNothingFollowsThePause)
{
    testsupport::TempDir dir;
    writeStub(dir / "tool", "exit 0");
    struct Case {
        const char* text;
        bool paused;
    } cases[] = {
        {"pause\n", true},
        {"@echo off\npause\nexit\n", true},
        {"pause\nexit 3\n", true},                  // echoed command lines do not count
        {"pause\nrem done\n:end\ngoto :eof\n", true},
        {"pause\nc:\n", true},
        {"echo compiled\n", false},
        {"pause\necho after\n", false},
        {"@echo off\npause\ntool\n", false},         // a program may have written something
        {"@echo off\npause\ncd nowhere\n", false},   // a complaint
        {"@echo off\npause\nif errorlevel 1 echo x\n", true},
        {"", false},
    };
    // Two empty lines on input answer any pause. A pause counts as the end only if nothing after
    // it can print: rem, labels, "goto :eof", drive lines and an "if" whose test fails print
    // nothing.
    for (const Case& c : cases)
        EXPECT_EQ(runBatch(dir.path(), c.text, {}, "\n\n").endedInPause, c.paused) << c.text;
}

namespace {

// batrun with pipes: what it has written so far, waiting up to 10 s for `text`.
bool outputHas(plat::ChildProcess& child, std::string& out, const std::string& text)
{
    // At most 200 rounds of waitReady(50), about 10 s. The loop stops early once text appears, or
    // when standard output reaches its end, keeping whatever that last read returned.
    for (int i = 0; i < 200 && out.find(text) == std::string::npos; ++i) {
        child.waitReady(50);
        std::vector<std::uint8_t> bytes;
        if (child.readStdout(bytes) == plat::ChildProcess::ReadResult::End && out.find(text) == std::string::npos) {
            out.append(bytes.begin(), bytes.end());
            break;
        }
        out.append(bytes.begin(), bytes.end());
    }
    return out.find(text) != std::string::npos;
}

// The rest of its output once it has ended.
std::string drained(plat::ChildProcess& child)
{
    std::string out;
    // Reads until standard output ends or fails, keeping the bytes from the last read as well.
    for (;;) {
        child.waitReady(50);
        std::vector<std::uint8_t> bytes;
        const auto r = child.readStdout(bytes);
        out.append(bytes.begin(), bytes.end());
        if (r == plat::ChildProcess::ReadResult::End || r == plat::ChildProcess::ReadResult::Failed)
            return out;
    }
}

} // namespace

TEST(Batch, HoldKeepsTheWindowUntilEnterUnlessTheBatchPausedAtItsEnd)
{
    const std::string batrun = std::string(SUITE_BIN_DIR) + "/batrun";
    const std::string held = "The batch ended with exit code ";
    testsupport::TempDir dir;
    testsupport::writeText(dir / "nopause.bat", "@echo off\r\necho compiled\r\nexit 2\r\n");
    testsupport::writeText(dir / "paused.bat", "@echo off\r\necho compiled\r\npause\r\n");

    // No "pause": the exit code is shown and batrun waits for Enter.
    {
        plat::ChildProcess child;
        // Errors are merged into standard output, so the checks see one stream in the order batrun
        // wrote it.
        child.start({batrun, plat::kBatrunHold, "nopause.bat"}, dir.path().string(),
                    plat::ChildProcess::StderrMode::IntoStdout);
        std::string out;
        ASSERT_TRUE(outputHas(child, out, "Press Enter to close this window.")) << out;
        // The output is exact: a blank line, then the status line with the prompt and no newline
        // after it.
        EXPECT_EQ(out, "compiled\n\nThe batch ended with exit code 2. Press Enter to close this window.");
        // waitForExit(100) returning false means batrun is still running, held for Enter.
        EXPECT_FALSE(child.waitForExit(100)) << "it waits for Enter";
        ASSERT_TRUE(child.writeStdin("\n", 1));
        ASSERT_TRUE(child.waitForExit(10000));
        // After Enter, batrun ends with the batch's own status, 2.
        EXPECT_EQ(child.exitCode(), 2);
    }
    // A batch that ends in "pause" has already waited: batrun ends once that is answered.
    {
        plat::ChildProcess child;
        child.start({batrun, plat::kBatrunHold, "paused.bat"}, dir.path().string(),
                    plat::ChildProcess::StderrMode::IntoStdout);
        std::string out;
        ASSERT_TRUE(outputHas(child, out, "Press any key to continue")) << out;
        ASSERT_TRUE(child.writeStdin("\n", 1));
        ASSERT_TRUE(child.waitForExit(10000));
        EXPECT_EQ(child.exitCode(), 0);
        // Nothing is added after the pause prompt's line: a batch that ended in a pause gets no
        // status line and no second wait.
        EXPECT_EQ(out + drained(child), "compiled\nPress any key to continue . . . \n");
    }
    // A batch that cannot be found is told and held too; without the option nothing waits.
    {
        plat::ChildProcess child;
        child.start({batrun, plat::kBatrunHold, "missing.bat"}, dir.path().string(),
                    plat::ChildProcess::StderrMode::IntoStdout);
        std::string out;
        ASSERT_TRUE(outputHas(child, out, held + "1.")) << out;
        EXPECT_NE(out.find("The batch file cannot be found."), std::string::npos) << out;
        child.closeStdin(); // end of input counts as Enter
        ASSERT_TRUE(child.waitForExit(10000));
        EXPECT_EQ(child.exitCode(), 1);
    }
    std::string out;
    // Without kBatrunHold there is no status line and no wait, only the batch's own output.
    EXPECT_EQ(testsupport::runProgram({batrun, (dir / "nopause.bat").string()}, &out), 2);
    EXPECT_EQ(out, "compiled\n");
}
