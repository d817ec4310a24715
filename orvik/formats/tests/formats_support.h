/*
 * Tests build models and files through this header. TTestFiler runs the format registered for an
 * extension over an in-memory stream and keeps the model, the last modified flag and a scripted
 * prompt object. TBytes writes little-endian fields of hand-made files, and u32At and f32At read
 * them back. buildModel fills a model with a fixed four-vertex, two-triangle mesh and one frame
 * per given name.
 */
#pragma once
// A stand-in for the editor hub: owns one model, registers the model formats and records
// the modified flag and the messages the formats show.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "orvik/formats/MdlFiler.h"
#include "orvik/foundation/core/Streams.h"
#include "orvik/foundation/core/StrUtils.h"
#include "platform/core/prompts.h"

namespace formats_test {

class TTestFiler : public orvik::TMDLFiler {
public:
    // Each test filer registers the model formats into itself, so format() can resolve an
    // extension right after construction.
    TTestFiler() { orvik::RegisterModelFormats(*this); }
    // Formats reach the model, the modified flag and the prompts through these overrides, so a
    // test can read model, modified and prompts directly after a call.
    orvik::TMDL& CurrentModel() override { return model; }
    void SetModified(bool m) override { modified = m; }
    plat::UserPrompts* Prompts() override { return &prompts; }

    // Reads bytes through the format of the extension, as the hub does with a file.
    void importBytes(const std::string& ext, const std::vector<std::uint8_t>& bytes,
                     const std::string& fileName = "model")
    {
        // Set before the format runs so a format that looks at the file name sees base and
        // extension; for example "dir/faerie" and "md2" give "dir/faerie.md2".
        FileName = fileName + "." + ext;
        orvik::TMemoryStream s(bytes);
        format(ext).ImportFromStream(s);
    }
    std::vector<std::uint8_t> exportBytes(const std::string& ext, const std::string& fileName = "model")
    {
        FileName = fileName + "." + ext;
        orvik::TMemoryStream s;
        format(ext).ExportToStream(s);
        // Returns whatever the format wrote into the memory stream.
        return s.Data();
    }
    orvik::TImpExpFormat& format(const std::string& ext)
    {
        int i = -1;
        // An extension with no registered format throws instead of leaving i at -1 for Formats.
        if (!FindFormat(ext, i))
            throw std::runtime_error("no format " + ext);
        return *Formats(i);
    }

    orvik::TMDL model;
    bool modified = false;
    plat::ScriptedPrompts prompts;
};

// Little-endian fields for building files by hand.
struct TBytes {
    std::vector<std::uint8_t> b;
    TBytes& u8(std::uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    // Low byte first: u16(0x1234) appends 0x34 then 0x12, and u32 chains two u16 calls in the same
    // way.
    TBytes& u16(std::uint16_t v) { return u8(std::uint8_t(v)).u8(std::uint8_t(v >> 8)); }
    TBytes& u32(std::uint32_t v) { return u16(std::uint16_t(v)).u16(std::uint16_t(v >> 16)); }
    TBytes& f32(float f)
    {
        std::uint32_t v;
        // Copies the float's bit pattern so it is written as its four raw bytes.
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    TBytes& text(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    TBytes& fixed(const std::string& s, std::size_t n)
    {
        // Always exactly n bytes: longer text is cut and shorter text is padded with NUL, so
        // ("ab", 4) gives 'a', 'b', 0, 0.
        std::string t = s.substr(0, n);
        t.resize(n, '\0');
        return text(t);
    }
    // One length byte, then the text; the cast keeps only the low eight bits of the length.
    TBytes& shortString(const std::string& s) { return u8(std::uint8_t(s.size())).text(s); }
};

inline std::uint32_t u32At(const std::vector<std::uint8_t>& d, std::size_t at)
{
    // Reads four bytes starting at at, low byte first; at + 3 must lie inside d.
    return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
           std::uint32_t(d[at + 3]) << 24;
}
inline float f32At(const std::vector<std::uint8_t>& d, std::size_t at)
{
    const std::uint32_t v = u32At(d, at);
    float f;
    // Reinterprets the bits read by u32At, the inverse of TBytes::f32.
    std::memcpy(&f, &v, 4);
    return f;
}

using namespace orvik;

// A small model: four vertices, two triangles, one skin of 8 x 4, frames named as given,
// scenes split where the names' prefixes change.
inline void buildModel(TMDL& m, const std::vector<std::string>& names, bool grouped = false, bool oneScene = false)
{
    m.Clear();
    m.Properties->GlobalPalette = true;
    m.Skins->EnsureSkin();
    m.Skins->SetSkinSize(8, 4);
    TMDLBitmap& skin = *m.Skins->Skins(0);
    // Pixel values are 16 * y + x, so row 1, column 2 holds 18.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            skin.Bitmap->Rows(y)[x] = std::uint8_t(16 * y + x);
    // Counted after all pixels are written, since usage is taken from the bitmap's contents.
    skin.CountColorUsage();
    m.SkinVertices->SetCount(4);
    for (int i = 0; i < 4; ++i)
        m.SkinVertices->Items(i) = MakeSkinVertex(i * 2, i % 4, i == 1 ? 1 : 0);
    m.Triangles->SetCount(2);
    TMDLTriangle t{};
    t.Vertices[0] = 0, t.Vertices[1] = 1, t.Vertices[2] = 2;
    t.SkinVertices[0] = 0, t.SkinVertices[1] = 1, t.SkinVertices[2] = 2;
    m.Triangles->Items(0) = t;
    t.Vertices[0] = 1, t.Vertices[1] = 3, t.Vertices[2] = 2;
    t.SkinVertices[0] = 1, t.SkinVertices[1] = 3, t.SkinVertices[2] = 2;
    // The second triangle shares the edge 1-2 with the first and is the only one with BackSkin
    // set.
    t.BackSkin = 1;
    m.Triangles->Items(1) = t;
    m.Frames->SetVertexCount(4);
    TMDLFrameGroup* scene = nullptr;
    std::string prefix;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string p = NonDigitPrefix(names[i]);
        // A new scene starts with the first frame and whenever a name's NonDigitPrefix differs
        // from the previous name's, unless grouped or oneScene keeps every frame in one scene.
        if (!scene || (p != prefix && !grouped && !oneScene))
            scene = m.Frames->AddScene();
        prefix = p;
        TMDLFrame* f = scene->AddFrame();
        f->SetName(names[i]);
        f->Interval = 0.1f * float(i + 1);
        f->SetVertexCount(4);
        // Frame i shifts one coordinate of vertices 0, 1 and 3 by i so the frames differ; frame 2
        // has vertex 3 at (0, 0, 12) and an interval of 0.3.
        const float k = float(i);
        f->SetVertex(0, MakeVertex(0 + k, 0, 0));
        f->SetVertex(1, MakeVertex(10, 0 + k, 0));
        f->SetVertex(2, MakeVertex(0, 10, 0));
        f->SetVertex(3, MakeVertex(0, 0, 10 + k));
    }
    // Only with grouped does the single scene get group mark 1.
    if (grouped && scene)
        scene->SetGroupMark(1);
    // Index, bounds and objects are rebuilt once, after all frames and triangles are in place.
    m.Frames->RebuildIndex();
    m.Frames->UpdateBounds();
    m.Objects->ReconstructObjects(false);
}

} // namespace formats_test
