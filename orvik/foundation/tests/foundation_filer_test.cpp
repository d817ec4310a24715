#include <gtest/gtest.h>

#include "orvik/foundation/core/FmtFiler.h"
#include "testsupport/testsupport.h"

using namespace orvik;

namespace {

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
    void ImportFromStream(TStream& s) override
    {
        std::string text(std::size_t(s.GetSize()), '\0');
        s.ReadBuffer(text.data(), std::int64_t(text.size()));
        if (sink_)
            *sink_ = text;
    }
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
    ~TSingleFiler() override { ReleaseInstance(this); }
};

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
    EXPECT_EQ(filer.ImportFilter(), "Format a (*.a)|*.a|All (*.a)|*.a");
    EXPECT_EQ(filer.ExportFilter(), "Format a (*.a)|*.a|Format b (*.b)|*.b");
    filer.RegisterFormat(new TTestFormat("mdl", true, false));
    EXPECT_EQ(filer.ImportFilter(), "Format a (*.a)|*.a|Format mdl (*.mdl)|*.mdl|All (*.a,*.mdl)|*.a;*.mdl");
    int index = -1;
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
    filer.ImportByFileName(model);
    EXPECT_EQ(got, "old content");
    EXPECT_EQ(filer.FileName, model);

    EXPECT_EQ(message([&] { filer.ImportByFileName((tmp / "noext").string()); }),
              "No import filter found for file\r\n\"" + (tmp / "noext").string() + "\"");
    EXPECT_EQ(message([&] { filer.ExportByFileName("x.pcx"); }), "No export filter found for file\r\n\"x.pcx\"");
    EXPECT_EQ(filer.FileName, model);

    // A failing format leaves the old file as it was.
    fmt->failExport = true;
    EXPECT_EQ(message([&] { filer.ExportByFileName(model); }), "model has no frames");
    EXPECT_EQ(testsupport::readText(model), "old content");
    fmt->failExport = false;
    filer.ExportByFileName(model);
    EXPECT_EQ(testsupport::readText(model), "new content");

    const std::string unwritable = (tmp / "nofolder" / "m.mdl").string();
    EXPECT_EQ(message([&] { filer.ExportByFileName(unwritable); }),
              "Could not write to file\r\n\"" + unwritable + "\"\r\nDisk is full or file is read-only");
}

TEST(ImpExpFiler, AccessRoutine)
{
    EXPECT_EQ(AccessInstance<TSingleFiler>(0), nullptr);
    TSingleFiler* a = AccessInstance<TSingleFiler>(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(AccessInstance<TSingleFiler>(1), a);
    EXPECT_EQ(AccessInstance<TSingleFiler>(0), a);
    EXPECT_EQ(message([] { AccessInstance<TSingleFiler>(3); }), "Illegal request 3 in AccessInstance");
    delete a; // its destructor forgets it
    EXPECT_EQ(AccessInstance<TSingleFiler>(0), nullptr);
    TSingleFiler* b = AccessInstance<TSingleFiler>(1);
    EXPECT_EQ(AccessInstance<TSingleFiler>(2), nullptr);
    EXPECT_EQ(AccessInstance<TSingleFiler>(0), nullptr);
    delete b;
}
