// Writes the seed files of the fuzz targets whose formats have no shared fixture, with the
// suite's own writers (a new level, its start room as a group, a small model in every format
// the model editor writes, a track file, a JPEG), into fuzz/seeds/<target>/.
//   fuzz_make_seeds SOURCE_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "level-editor-mdi/v1core/map.h"
#include "level-editor-mdi/v1core/model.h"
#include "level-editor/core/brush.h"
#include "level-editor/core/entity.h"
#include "level-editor/core/group.h"
#include "level-editor/core/map.h"
#include "orvik/colour/BmpFiler.h"
#include "orvik/formats/MdlFiler.h"
#include "orvik/foundation/core/Streams.h"
#include "orvik/mesh/core/MeshFiler.h"
#include "orvik/model/Mdl.h"
#include "orvik/model/Tracks.h"
#include "platform/core/files.h"

namespace fs = std::filesystem;

namespace {

// Makes the seed folder of one target, parents included, and returns it; an existing folder is
// kept, so several calls for one target are fine.
fs::path folder(const fs::path& top, const std::string& target)
{
    fs::path p = top / "fuzz" / "seeds" / target;
    fs::create_directories(p);
    return p;
}

// A filer whose current model is its own member, so exports write that model; modified marks are
// dropped, and the constructor registers the model formats that exports pick by extension.
class TSeedFiler : public orvik::TMDLFiler {
public:
    TSeedFiler() { orvik::RegisterModelFormats(*this); }
    orvik::TMDL& CurrentModel() override { return model; }
    void SetModified(bool) override {}
    orvik::TMDL model;
};

// Four vertices, two triangles, an 8 x 4 skin and two frames, the second moved.
void smallModel(orvik::TMDL& m)
{
    using namespace orvik;
    m.Clear();
    m.Properties->GlobalPalette = true;
    m.Skins->EnsureSkin();
    m.Skins->SetSkinSize(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            m.Skins->Skins(0)->Bitmap->Rows(y)[x] = std::uint8_t(16 * y + x);
    m.SkinVertices->SetCount(4);
    for (int i = 0; i < 4; ++i)
        m.SkinVertices->Items(i) = MakeSkinVertex(i * 2, i % 4, 0);
    TMDLFrameGroup* scene = m.Frames->NewScene();
    scene->NewFrame()->SetName("stand1");
    scene->NewFrame()->SetName("stand2");
    m.Frames->RebuildIndex();
    for (int i = 0; i < 4; ++i)
        m.Frames->AddVertex(MakeVertex(float(i % 2) * 16, float(i / 2) * 16, float(i)), 0);
    m.Triangles->SetCount(2);
    TMDLTriangle t{};
    // Both triangles use the same numbers for vertices and skin vertices; (0,1,2) and (1,3,2)
    // share the edge from 1 to 2 and cover the square.
    t.Vertices[0] = 0, t.Vertices[1] = 1, t.Vertices[2] = 2;
    t.SkinVertices[0] = 0, t.SkinVertices[1] = 1, t.SkinVertices[2] = 2;
    m.Triangles->Items(0) = t;
    t.Vertices[0] = 1, t.Vertices[1] = 3, t.Vertices[2] = 2;
    t.SkinVertices[0] = 1, t.SkinVertices[1] = 3, t.SkinVertices[2] = 2;
    m.Triangles->Items(1) = t;
    // An object under the root owns vertex 0 with all nine channels animatable; the second frame
    // then sets channel 0 to 8 with a key, so the two frames differ.
    const int arm = m.Objects->AddObject(m.Objects->Root());
    m.Objects->Objects(arm)->Name = "arm";
    m.Frames->VertexInfo(0).Owner = std::uint32_t(arm);
    for (int c = 0; c < 9; ++c)
        m.Objects->Objects(arm)->SetAnimatable(c, true);
    scene->Frames(1)->Meshes(arm)->SetChannel(0, 8);
    scene->Frames(1)->Meshes(arm)->SetKey(0, true);
}

void text(const fs::path& p, const std::string& s)
{
    // Binary mode writes the text byte for byte, with no line-ending translation.
    std::ofstream(p, std::ios::binary) << s;
}

} // namespace

int main(int argc, char** argv)
{
    // Without exactly one source folder the tool writes nothing and exits with status 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds SOURCE_DIR\n");
        return 2;
    }
    const fs::path top = argv[1];

    // Level files of both editors: a new level and its start room as a group.
    {
        const fs::path dir = folder(top, "vantor_level");
        vantor::TQMap map;
        map.NewMap("ceiling", "floor", "wall");
        map.SaveToFile((dir / "new.vantor").string());
        map.GetGroup(0)->SaveToFile((dir / "room.qgp").string());
        text(dir / "points.pts", "0 0 0\n64 0 0\n64 64 -16.5\n");
        const fs::path tdir = folder(top, "templates");
        map.GetGroup(0)->SaveToFile((tdir / "room.qgp").string());
        map.GetGroup(0)->GetBrush(0)->SaveTemplate((tdir / "wall.brs").string());
        // Map entities and the room's entities get different prefixes, so their template files do
        // not overwrite each other.
        for (int i = 0; i < map.EntityCount(); ++i)
            map.GetEntity(i)->SaveTemplate((tdir / ("entity" + std::to_string(i) + ".ent")).string());
        for (int i = 0; i < map.GetGroup(0)->EntityCount(); ++i)
            map.GetGroup(0)->GetEntity(i)->SaveTemplate((tdir / ("room" + std::to_string(i) + ".ent")).string());
    }
    {
        const fs::path dir = folder(top, "vantor1_level");
        vantor1::TQMap map;
        map.NewMap("ceiling", "floor", "wall");
        map.SaveToFile((dir / "new.vantor1").string());
        map.Groups().Get(0)->SaveToFile((dir / "room.qgp").string());
    }

    // Models: the native format, and the mesh formats the model editor writes.
    {
        TSeedFiler filer;
        smallModel(filer.model);
        filer.ExportByFileName((folder(top, "model_mdo") / "small.mdo").string());
        orvik::WriteTrackFile(filer.model, (folder(top, "model_tracks") / "small.jtr").string(), 0, 2);
        // The mesh filer is one shared instance, so it is cleared before the cube is built.
        orvik::TMeshFiler& mesh = orvik::TMeshFiler::Instance();
        mesh.Clear();
        mesh.SetObjectCount(1);
        mesh.SetObjectName(0, "cube");
        for (int i = 0; i < 8; ++i)
            mesh.AddVertex(i & 1 ? 16 : -16, i & 2 ? 16 : -16, i & 4 ? 16 : -16);
        const int faces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                  {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
        for (const auto& f : faces)
            mesh.AddTriangle(f[0], f[1], f[2]);
        for (const char* ext : {"cad", "hrc", "dxf", "3ds", "lwo"}) {
            int index;
            // Formats that are not found or cannot export are skipped before folder is called, so
            // no empty seed folder is made for them.
            if (!mesh.FindFormat(ext, index) || !mesh.Formats(index)->CanExport())
                continue;
            mesh.ExportByFileName((folder(top, std::string("model_") + ext) / (std::string("cube.") + ext)).string());
        }
    }

    // A small JPEG picture.
    {
        std::vector<std::uint8_t> rgb(16 * 8 * 3);
        for (std::size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = std::uint8_t(i * 5);
        plat::writeFileAtomic(folder(top, "picture_jpg") / "small.jpg", orvik::EncodeJPEG(rgb.data(), 16, 8));
    }
    return 0;
}
