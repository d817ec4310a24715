/*
 * Exercises the tokenisers NextWord, NextInt, NextDouble, NextPoint and NextQuoted, each of which
 * takes one token off the front of a string passed by reference and leaves the trimmed rest in
 * place. It also tests TTextFile, which reads a file line by line or buffers written lines for a
 * path. Reading splits on CRLF, LF and a lone CR. Writing collects text in memory and touches the
 * disk only on Save, with CRLF line endings. A file opened for reading, or with an unknown mode,
 * ignores writes. Failures surface as EConvertError, EListError or plat::FileError.
 */
#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/textfile.h"

#include "platform/core/files.h"
#include "platform/core/prompts.h"
#include "testsupport/testsupport.h"

#include <gtest/gtest.h>

using namespace vantor;

TEST(Tokenisers, NextWord)
{
    struct Case {
        const char* text;
        const char* word;
        const char* rest;
    } cases[] = {{"a  b", "a", "b"}, {"abc", "abc", ""}, {"", "", ""}, {"x \t y z \r", "x", "y z"},
                 {" lead", "", "lead"}};
    // NextWord cuts at the first whitespace and trims whitespace, including tab and CR, from the
    // rest. A leading space gives an empty word, as " lead" shows.
    for (const Case& c : cases) {
        std::string t = c.text, w;
        NextWord(t, w);
        EXPECT_EQ(w, c.word) << c.text;
        EXPECT_EQ(t, c.rest) << c.text;
    }
}

TEST(Tokenisers, NumbersAndPoints)
{
    std::string t = "12x 7 -3";
    // "12x" is not a clean integer, so NextInt yields 0. It still consumes that word, and it
    // throws nothing, unlike NextDouble below.
    EXPECT_EQ(NextInt(t), 0);
    EXPECT_EQ(NextInt(t), 7);
    EXPECT_EQ(NextInt(t), -3);
    EXPECT_EQ(t, "");

    t = "1.5 abc";
    EXPECT_EQ(NextDouble(t), 1.5);
    try {
        // A non-number makes NextDouble throw, with the offending word quoted in the message.
        NextDouble(t);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
    }

    // NextPoint reads three numbers between parentheses and leaves the text after the closing one,
    // with the space trimmed.
    t = "( 64 -32 0.5 ) ( 1 2 3 ) tex 0 0 0 1 1";
    TVec3 a, b;
    NextPoint(t, a);
    NextPoint(t, b);
    EXPECT_EQ(a.x, 64);
    EXPECT_EQ(a.y, -32);
    EXPECT_EQ(a.z, 0.5);
    EXPECT_EQ(b.z, 3);
    EXPECT_EQ(t, "tex 0 0 0 1 1");
}

TEST(Tokenisers, NextQuoted)
{
    std::string t = "\"name\" \"start room\" ";
    std::string tok;
    NextQuoted(t, tok);
    EXPECT_EQ(tok, "name");
    NextQuoted(t, tok);
    EXPECT_EQ(tok, "start room");
    EXPECT_EQ(t, "");

    // Without a closing quote, the token runs to the end of the text.
    t = "\"no closing quote";
    NextQuoted(t, tok);
    EXPECT_EQ(tok, "no closing quote");
    EXPECT_EQ(t, "");

    // Empty input clears the token, which held "no closing quote", rather than raising an error.
    t = "";
    NextQuoted(t, tok);
    EXPECT_EQ(tok, "");
}

TEST(TextFile, ReadsLinesWithAnyEnding)
{
    testsupport::TempDir dir;
    auto p = dir / "level.vantor";
    // The lone CR ends "old mac", and the CRLF that follows then ends an empty line. The last line
    // has no ending at all.
    testsupport::writeText(p, "VANTOR LEVEL 1.5\r\nunix\nold mac\r\r\nlast");
    TTextFile f(p.string(), TTextFile::ModeRead);
    std::vector<std::string> got;
    while (!f.EndOfFile())
        got.push_back(f.ReadLn());
    EXPECT_EQ(got, (std::vector<std::string>{"VANTOR LEVEL 1.5", "unix", "old mac", "", "last"}));
    try {
        f.ReadLn();
        ADD_FAILURE() << "read past the end";
    } catch (const EListError& e) {
        // Five lines were read, so the failed read reports index 5, one past the last.
        EXPECT_STREQ(e.what(), "List index out of bounds (5)");
    }
}

TEST(TextFile, MissingFileRaisesFileError)
{
    testsupport::TempDir dir;
    EXPECT_THROW(TTextFile((dir / "none.map").string(), TTextFile::ModeRead), plat::FileError);
}

TEST(TextFile, WritesOnlyWhenSaved)
{
    testsupport::TempDir dir;
    auto p = dir / "out.map";
    testsupport::writeText(p, "old");
    {
        TTextFile f(p.string(), TTextFile::ModeWrite);
        f.WriteLn("{");
        f.WriteInt(-12);
        f.WriteVector({1, -0.5, 64});
        f.WriteVector({0.1234567, 123456789.5, 2});
        f.WriteStr("}");
        // Freed without Save (as when an error unwinds): the old file stays.
    }
    // The file still holds its earlier text, because nothing was saved.
    EXPECT_EQ(testsupport::readText(p), "old");

    TTextFile f(p.string(), TTextFile::ModeWrite);
    f.WriteLn("{");
    f.WriteInt(-12);
    f.WriteVector({1, -0.5, 64});
    f.WriteVector({0.1234567, 123456789.5, 2});
    f.WriteVector({1234567.1234567, 0, 0});
    f.Save();
    // Numbers that six decimal places would shorten, such as 0.1234567 and 1234567.1234567, are
    // written with all their digits. The rest get exactly six, so 1 becomes 1.000000.
    EXPECT_EQ(testsupport::readText(p), "{\r\n-12\r\n1.000000 -0.500000 64.000000\r\n"
                                        "0.1234567 123456789.500000 2.000000\r\n"
                                        "1234567.1234567 0.000000 0.000000\r\n");
    // And the vector lines read back.
    TTextFile r(p.string(), TTextFile::ModeRead);
    // These two reads skip the "{" line and the "-12" line to reach the first vector.
    r.ReadLn();
    r.ReadLn();
    TVec3 v = r.ReadVector();
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, -0.5);
    EXPECT_EQ(v.z, 64);
}

TEST(TextFile, ReadModeAndUnknownModeNeverWrite)
{
    testsupport::TempDir dir;
    auto p = dir / "keep.txt";
    testsupport::writeText(p, "a\nb\n");
    {
        TTextFile f(p.string(), TTextFile::ModeRead);
        // In read mode, WriteLn and Save have no effect, so the file keeps its text.
        f.WriteLn("c");
        f.Save();
    }
    EXPECT_EQ(testsupport::readText(p), "a\nb\n");

    plat::ScriptedPrompts prompts;
    // Mode 7 is neither read nor write. The constructor sends one warning through the prompts
    // object, and the file then reads as empty.
    TTextFile u(p.string(), 7, &prompts);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0].text, "warning: Textfile opened w/ unknown mode");
    EXPECT_TRUE(u.EndOfFile());
    u.WriteLn("x");
    u.Save();
    EXPECT_EQ(testsupport::readText(p), "a\nb\n");
}

TEST(TextFile, KeepsBytesAndFailsCleanly)
{
    testsupport::TempDir dir;
    // The path itself contains a byte outside ASCII.
    auto p = dir / "caf\xe9.txt";
    TTextFile f(p.string(), TTextFile::ModeWrite);
    f.WriteLn("\"name\" \"caf\xe9 \x80\" ");
    f.Save();
    TTextFile r(p.string(), TTextFile::ModeRead);
    // Line contents come back byte for byte, with no re-encoding.
    EXPECT_EQ(r.ReadLn(), "\"name\" \"caf\xe9 \x80\" ");

    // A folder that does not exist: an error, and no file anywhere.
    TTextFile bad((dir / "no" / "such" / "x.map").string(), TTextFile::ModeWrite);
    // The constructor accepts the path. The missing folders only matter when Save writes.
    bad.WriteLn("x");
    EXPECT_THROW(bad.Save(), plat::FileError);
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}
