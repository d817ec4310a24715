/*
 * Tests the line-and-word text adapter over an in-memory byte stream and the file-backed text
 * class. The adapter cases check how CR, LF and CRLF end lines, how spaces and tabs split words,
 * and that writes end each line with CRLF. The file cases check the numeric open modes: 0 reads, 1
 * and 3 write, 4 appends and 2 is refused. They also check that a rewrite goes through a symbolic
 * link, keeps the file's permissions and leaves no second file behind, that named pipes are
 * refused, and that an exception mid-write leaves the old content.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "orvik/foundation/core/TextStrm.h"
#include "testsupport/namedpipe.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {
// Reads the whole text one ReadLine per pass until Eof. When words is given, it appends one list
// per line, filled from Words(1) to Words(WordCount()), so word indices start at 1. The memory
// stream comes from new and is not freed here; the adapter gets true for it, while the writer in
// LinesAndWords passes false for a stream on the stack.
std::vector<std::string> readAll(const std::string& text, std::vector<std::vector<std::string>>* words = nullptr)
{
    auto* m = new TMemoryStream(std::vector<std::uint8_t>(text.begin(), text.end()));
    TTextStreamAdapter a(m, true);
    std::vector<std::string> lines;
    while (!a.Eof()) {
        std::string line;
        a.ReadLine(line);
        lines.push_back(line);
        if (words) {
            words->emplace_back();
            for (int i = 1; i <= a.WordCount(); ++i)
                words->back().push_back(a.Words(i));
        }
    }
    return lines;
}
using Lines = std::vector<std::string>;
} // namespace

TEST(TextStreamAdapter, LinesAndWords)
{
    std::vector<std::vector<std::string>> words;
    // CRLF ends the first line, and the last line is returned without any terminator.
    EXPECT_EQ(readAll("ab cd\r\nef", &words), (Lines{"ab cd", "ef"}));
    EXPECT_EQ(words[0], (Lines{"ab", "cd"}));
    EXPECT_EQ(words[1], (Lines{"ef"}));

    // A doubled CRLF yields an empty middle line. The next two cases pin that a doubled bare LF
    // yields none and that a trailing CR adds no empty last line.
    EXPECT_EQ(readAll("a\r\n\r\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(readAll("a\n\nb"), (Lines{"a", "b"}));
    EXPECT_EQ(readAll("a\rb\r"), (Lines{"a", "b"}));

    words.clear();
    // A tab splits words like a space yet stays in the line text.
    EXPECT_EQ(readAll("x\ty", &words), (Lines{"x\ty"}));
    EXPECT_EQ(words[0], (Lines{"x", "y"}));

    // Far more than 256 words on one line.
    std::string many;
    // Builds "w0 w1 ... w999 ": 1000 words and a trailing space, which must not count as a further
    // word.
    for (int i = 0; i < 1000; ++i) {
        many += 'w';
        many += std::to_string(i);
        many += ' ';
    }
    words.clear();
    readAll(many, &words);
    ASSERT_EQ(words[0].size(), 1000u);
    EXPECT_EQ(words[0][999], "w999");

    TMemoryStream out;
    TTextStreamAdapter w(&out, false);
    w.WriteLine("hi");
    // WriteFmt formats its arguments and, like WriteLine, ends the line with CRLF.
    w.WriteFmt("%d-%s", {3, "x"});
    EXPECT_EQ(std::string(out.Data().begin(), out.Data().end()), "hi\r\n3-x\r\n");
}

// In mode 1 the new content lands in the file the link points to. The link stays a link, and the
// store folder still holds only track.txt. Opening a FIFO throws EInOutError and leaves the FIFO
// in place.
TEST(TextFile, WritingThroughALinkKeepsTheLinkAndAPipeIsRefused)
{
    testsupport::TempDir tmp;
    std::filesystem::create_directories(tmp / "store");
    testsupport::writeText(tmp / "store" / "track.txt", "old");
    std::filesystem::create_symlink("store/track.txt", tmp / "track.txt");
    {
        TTextFile f(tmp / "track.txt", 1);
        f.WriteLine("new");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(tmp / "track.txt"));
    EXPECT_EQ(testsupport::readText(tmp / "store" / "track.txt"), "new\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp / "store"), {}), 1);

    ASSERT_EQ(::mkfifo((tmp / "pipe.txt").c_str(), 0644), 0);
    EXPECT_THROW(TTextFile(tmp / "pipe.txt", 1), EInOutError);
    EXPECT_TRUE(std::filesystem::is_fifo(tmp / "pipe.txt"));
}

// A rewrite must keep the existing file's mode 0604 and leave a single entry in the folder.
TEST(TextFile, LongestNameIsWrittenOverAndKeepsItsPermissions)
{
    testsupport::TempDir tmp;
    // 251 't' plus ".qet" makes 255 bytes; the rewrite must still land on this name.
    const auto target = tmp / (std::string(251, 't') + ".qet");  // 255 bytes, the longest allowed
    testsupport::writeText(target, "old\r\n");
    ::chmod(target.c_str(), 0604);
    {
        TTextFile f(target, 1);
        f.WriteLine("new");
    }
    EXPECT_EQ(testsupport::readText(target), "new\r\n");
    EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all, std::filesystem::perms(0604));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1);

    // A new file gets the permissions of a plain create, not those of a private temporary file.
    const mode_t mask = ::umask(022);
    {
        // Mode 3 creates the file. Under umask 022, the expected 0644 is 0666 with the group and
        // other write bits masked off.
        TTextFile f(tmp / "fresh.txt", 3);
        f.WriteLine("x");
    }
    ::umask(mask);
    EXPECT_EQ(std::filesystem::status(tmp / "fresh.txt").permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));

    // Reading a pipe is refused at once.
    testsupport::NamedPipe pipe(tmp / "pipe.txt", "line\r\n");
    // Mode 0 on a FIFO throws at once, even though the helper has "line\r\n" ready to send.
    EXPECT_THROW(TTextFile(pipe.path(), 0), EInOutError);
}

TEST(TextFile, ModesLinesAndIndent)
{
    testsupport::TempDir tmp;
    try {
        // Mode 2 throws with this exact message and must not create the file.
        TTextFile f(tmp / "x.txt", 2);
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "Illegal Mode for TextFile");
    }
    EXPECT_FALSE(std::filesystem::exists(tmp / "x.txt"));
    EXPECT_THROW(TTextFile(tmp / "missing.txt", 0), EInOutError);

    {
        // The filter prefixes two spaces on write. SetIndent(-4) is clamped to 0, and LineNumber
        // counts the two lines written through it.
        TIndentFilter ind(new TTextFile(tmp / "a.txt", 1), true, 2);
        ind.WriteLine("x");
        ind.SetIndent(-4);
        EXPECT_EQ(ind.Indent(), 0);
        ind.WriteLine("y");
        EXPECT_EQ(ind.LineNumber(), 2);
    }
    EXPECT_EQ(testsupport::readText(tmp / "a.txt"), "  x\r\ny\r\n");
    {
        // Mode 4 appends, and "z\r\n" is checked after the old two lines further down.
        TTextFile app(tmp / "a.txt", 4);
        app.WriteLine("z");
    }
    // Mixed CRLF, LF, CR and a missing final terminator still give four lines. Reset rewinds and
    // sets LineNumber back to 0.
    testsupport::writeText(tmp / "b.txt", "one\r\ntwo\nthree\rfour");
    TTextFile r(tmp / "b.txt", 0);
    Lines got;
    while (!r.Eof()) {
        std::string l;
        r.ReadLine(l);
        got.push_back(l);
    }
    EXPECT_EQ(got, (Lines{"one", "two", "three", "four"}));
    EXPECT_EQ(r.LineNumber(), 4);
    r.Reset();
    EXPECT_EQ(r.LineNumber(), 0);
    std::string first;
    // Wrapping the open reader with false and indent 1 prefixes one space to each line read.
    TIndentFilter rin(&r, false, 1);
    rin.ReadLine(first);
    EXPECT_EQ(first, " one");
    EXPECT_EQ(testsupport::readText(tmp / "a.txt"), "  x\r\ny\r\nz\r\n");
}

// The exception leaves the scope with "half" written but unfinished. The old content must survive,
// and no temporary file may remain.
TEST(TextFile, FailureKeepsOldFile)
{
    testsupport::TempDir tmp;
    testsupport::writeText(tmp / "keep.txt", "old\r\n");
    try {
        TTextFile f(tmp / "keep.txt", 1);
        f.WriteLine("half");
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(testsupport::readText(tmp / "keep.txt"), "old\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1);
}
