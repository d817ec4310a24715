/*
 * Tests the import/export filer: building file-dialog filter strings from registered formats,
 * finding a format by extension, importing and exporting through a file name, and the messages
 * given when no format matches or the target cannot be written. TTestFormat is a configurable
 * format that copies imported text into a caller's string and can fail part-way through an export.
 * message() turns any thrown exception into its text, so the expected wording can be compared. The
 * last test drives the single-instance AccessInstance routine through TSingleFiler.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "orvik/foundation/core/FmtFiler.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

// Format whose extension and import/export abilities are fixed at construction.
class TTestFormat : public TImpExpFormat {
public:
    TTestFormat(std::string ext, bool imp, bool exp, std::string* sink = nullptr)
        : ext_(std::move(ext)), imp_(imp), exp_(exp), sink_(sink)
    {
    }
    bool CanImport() override { return imp_; }
    bool CanExport() override { return exp_; }
    void GetDescription(std::string& t) override { t = "Format " + ext_; }
    void GetExtension(std::string& t) override { t = ext_; }
    // Reads the whole stream into a string and hands it to sink_ when one was given.
    void ImportFromStream(TStream& s) override
    {
        std::string text(std::size_t(s.GetSize()), '\0');
        s.ReadBuffer(text.data(), std::int64_t(text.size()));
        if (sink_)
            *sink_ = text;
    }
    // Writes its fixed text before failing, so a failed export has already produced output.
    void ExportToStream(TStream& s) override
    {
        s.WriteBuffer("new content", 11);
        if (failExport)
            Error("model has no frames");
    }
    bool failExport = false;

private:
    std::string ext_;
    bool imp_, exp_;
    std::string* sink_;
};

class TSingleFiler : public TImpExpFiler {
public:
    // Releasing in the destructor lets AccessInstance forget an instance that is deleted directly.
    ~TSingleFiler() override { ReleaseInstance(this); }
};

// Runs f and returns the text of any std::exception it throws, or "no error".
std::string message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(ImpExpFiler, FiltersAndLookup)
{
    TImpExpFiler filer;
    EXPECT_EQ(filer.ImportFilter(), "");
    filer.RegisterFormat(new TTestFormat("a", true, true));
    filer.RegisterFormat(new TTestFormat("b", false, true));
    // b cannot import, so the import filter lists only a; the trailing All entry covers every
    // import extension.
    EXPECT_EQ(filer.ImportFilter(), "Format a (*.a)|*.a|All (*.a)|*.a");
    EXPECT_EQ(filer.ExportFilter(), "Format a (*.a)|*.a|Format b (*.b)|*.b");
    filer.RegisterFormat(new TTestFormat("mdl", true, false));
    // The All entry separates extensions with commas in its label and with semicolons in its
    // pattern.
    EXPECT_EQ(filer.ImportFilter(), "Format a (*.a)|*.a|Format mdl (*.mdl)|*.mdl|All (*.a,*.mdl)|*.a;*.mdl");
    int index = -1;
    // Lookup ignores case, and the index follows registration order.
    EXPECT_TRUE(filer.FindFormat("MDL", index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(filer.IsKnownExtension(""));
    EXPECT_TRUE(filer.IsKnownExtension("B"));

    TImpExpFormat base;
    EXPECT_EQ(message([&] { base.Extension(); }), "Extension not available");
    EXPECT_EQ(message([&] { TMemoryStream m; base.ImportFromStream(m); }), "Import not supported");
}

TEST(ImpExpFiler, ImportAndExportByName)
{
    testsupport::TempDir tmp;
    std::string got;
    TImpExpFiler filer;
    auto* fmt = new TTestFormat("mdl", true, true, &got);
    filer.RegisterFormat(fmt);

    const std::string model = (tmp / "MODEL.MDL").string();
    testsupport::writeText(model, "old content");
    // The upper-case extension MDL still selects the mdl format.
    filer.ImportByFileName(model);
    EXPECT_EQ(got, "old content");
    EXPECT_EQ(filer.FileName, model);

    EXPECT_EQ(message([&] { filer.ImportByFileName((tmp / "noext").string()); }),
              "No import filter found for file\r\n\"" + (tmp / "noext").string() + "\"");
    EXPECT_EQ(message([&] { filer.ExportByFileName("x.pcx"); }), "No export filter found for file\r\n\"x.pcx\"");
    // Failed lookups leave FileName at the last file used.
    EXPECT_EQ(filer.FileName, model);

    // A failing format leaves the old file as it was.
    fmt->failExport = true;
    // The format wrote its text before throwing, yet the file keeps its old content.
    EXPECT_EQ(message([&] { filer.ExportByFileName(model); }), "model has no frames");
    EXPECT_EQ(testsupport::readText(model), "old content");
    fmt->failExport = false;
    filer.ExportByFileName(model);
    EXPECT_EQ(testsupport::readText(model), "new content");

    // A save that fails says why: each path that cannot be written has its own reason.
    std::filesystem::create_directories(tmp / "folder.mdl");
    std::filesystem::create_symlink("loop2.mdl", tmp / "loop1.mdl");
    std::filesystem::create_symlink("loop1.mdl", tmp / "loop2.mdl");
    ASSERT_EQ(::mkfifo((tmp / "pipe.mdl").c_str(), 0600), 0);
    const struct {
        std::string path, why;
    } cases[] = {
        {(tmp / "nofolder" / "m.mdl").string(),
         "The folder \"" + (tmp / "nofolder").string() + "\" does not exist"},
        {(tmp / "MODEL.MDL" / "m.mdl").string(),
         "\"" + (tmp / "MODEL.MDL").string() + "\" is not a folder"},
        {(tmp / "folder.mdl").string(), "It is a folder"},
        {(tmp / "loop1.mdl").string(), "Its links loop"},
        {(tmp / "loop1.mdl" / "m.mdl").string(), "Its links loop"},
        {(tmp / "pipe.mdl").string(), "It is a pipe"},
    };
    // Each failure message is a header, the quoted path and the reason, joined by CR LF.
    for (const auto& c : cases)
        EXPECT_EQ(message([&] { filer.ExportByFileName(c.path); }),
                  "Could not write to file\r\n\"" + c.path + "\"\r\n" + c.why);
    EXPECT_EQ(testsupport::readText(model), "new content");
}

TEST(ImpExpFiler, AccessRoutine)
{
    // Request 0 reads the current instance and request 1 creates one or returns the existing one;
    // other codes such as 3 throw.
    EXPECT_EQ(AccessInstance<TSingleFiler>(0), nullptr);
    TSingleFiler* a = AccessInstance<TSingleFiler>(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(AccessInstance<TSingleFiler>(1), a);
    EXPECT_EQ(AccessInstance<TSingleFiler>(0), a);
    EXPECT_EQ(message([] { AccessInstance<TSingleFiler>(3); }), "Illegal request 3 in AccessInstance");
    delete a; // its destructor forgets it
    EXPECT_EQ(AccessInstance<TSingleFiler>(0), nullptr);
    TSingleFiler* b = AccessInstance<TSingleFiler>(1);
    // Request 2 returns nullptr, and afterwards request 0 finds nothing, yet the test must still
    // delete b itself.
    EXPECT_EQ(AccessInstance<TSingleFiler>(2), nullptr);
    EXPECT_EQ(AccessInstance<TSingleFiler>(0), nullptr);
    delete b;
}
