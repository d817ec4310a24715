#include "level-editor/core/mapsource.h"

#include "level-editor/common/vcore/fieldvalues.h"

#include "level-editor/core/levelfile.h"
#include "level-editor/core/map.h"
#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/numbers.h"
#include "level-editor/common/vcore/textures.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

namespace vantor {

namespace {

std::string coord(double v) { return std::to_string(RoundCoord(v)); }

// True when the points `p` lie on the plane through `q` (within what floating point leaves).
bool onPlane(const TVec3 (&q)[3], const TVec3 (&p)[3])
{
    TVec3 n = CrossProduct(VectorSubtract(q[0], q[1]), VectorSubtract(q[2], q[1]));
    const double length = std::sqrt(DotProduct(n, n));
    if (length == 0)
        return false;
    n = ScaleVector(n, 1.0 / length);
    const double d = DotProduct(n, q[1]);
    for (const TVec3& v : p)
        if (std::fabs(DotProduct(n, v) - d) > 1e-6)
            return false;
    return true;
}

bool wholePoints(const TVec3 (&p)[3])
{
    for (const TVec3& v : p)
        for (double c : {v.x, v.y, v.z})
            if (std::fabs(c - std::floor(c + 0.5)) > 0.01)
                return false;
    return true;
}

// A whole number written as a fraction by another editor ("8.00024") counts, rounded half
// away from zero, instead of reading as 0.
std::int32_t nextRoundedInt(std::string& line)
{
    const double v = NextLevelNumber(line);
    if (!std::isfinite(v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

bool isHexen(const TMapSourceGame& game) { return plat::lowerCase(game.name).compare(0, 3, "hex") == 0; }

} // namespace

std::string MapFaceLine(const TQPlane& plane, const TMapSourceGame& game)
{
    TVec3 p[3];
    plane.Get3Points(p[0], p[1], p[2]);
    std::string line;
    if (wholePoints(p)) {
        TQPlane snapped;
        snapped.AssignSnapped(plane);
        snapped.Get3Points(p[0], p[1], p[2]);
        for (const TVec3& v : p)
            line += " ( " + coord(v.x) + " " + coord(v.y) + " " + coord(v.z) + " ) ";
    } else {
        // Whole-number points on the very same plane (an axial face) are written as such;
        // rounding any other plane's points would write another plane than the one read.
        TQPlane snapped;
        snapped.AssignSnapped(plane);
        TVec3 q[3];
        snapped.Get3Points(q[0], q[1], q[2]);
        const bool same = snapped.PointsSet() && onPlane(q, p);
        for (const TVec3& v : same ? q : p)
            line += " ( " + (same ? coord(v.x) : CoordToStrExact(v.x)) + " " + (same ? coord(v.y) : CoordToStrExact(v.y)) +
                    " " + (same ? coord(v.z) : CoordToStrExact(v.z)) + " ) ";
    }
    line += plane.Texture();
    line += " " + std::to_string(plane.xOffset) + " " + std::to_string(plane.yOffset) + " " +
            std::to_string(plane.rotation) + " " + FormatFixedSignificant(plane.XScale(), 10, 3) + " " +
            FormatFixedSignificant(plane.YScale(), 10, 3);
    if (isHexen(game))
        line += " -1";
    if (game.walTextures) {
        // Without the texture to compare with, the face's own values are written whenever it
        // has any: they may have come from a map source or a texture set loaded earlier.
        const TTexture* t = game.textures ? game.textures->FindTexture(plane.Texture()) : nullptr;
        const bool differs = t ? (t->flags != plane.flags || t->contents != plane.contents || t->value != plane.value)
                               : (plane.flags != 0 || plane.contents != 0 || plane.value != 0);
        if (differs)
            line += " " + std::to_string(plane.contents) + " " + std::to_string(plane.flags) + " " +
                    std::to_string(plane.value);
    }
    return line;
}

// ---------------------------------------------------------------- export

void TQBrush::ExportMap(std::vector<std::string>& lines, bool visibleOnly, const TMapSourceGame& game)
{
    if (visibleOnly && !visible_)
        return;
    if (changed_)
        ApplyTransforms();
    RefuseFaceWithoutTexture();
    lines.push_back("{   // " + name_);
    for (const TQPlane& plane : PlanesForExport())
        lines.push_back(MapFaceLine(plane, game));
    lines.push_back("}");
}

void TQBrushList::ExportMap(std::vector<std::string>& lines, bool visibleOnly, const TMapSourceGame& game)
{
    for (TQBrush* b : ExportBrushes(visibleOnly))
        b->ExportMap(lines, visibleOnly, game);
}

void TQEntity::WriteMapOrigin(std::vector<std::string>& lines)
{
    const TVec3 o = GetAbsoluteOrigin();
    lines.push_back(QuoteStr("origin") + QuoteStr(coord(o.x) + " " + coord(o.y) + " " + coord(o.z)));
}

void TQEntity::ExportMap(std::vector<std::string>& lines, bool visibleOnly, const TMapSourceGame& game)
{
    const bool world = IsWorldspawn();
    if (visibleOnly && !visible_ && !world)
        return;
    lines.push_back(world ? "{   // map file for " + plat::lowerCase(game.name) : "{");
    for (const TQAttribute* a : attributes_)
        a->ExportToFile(lines);
    if (brushes_.Count() == 0) {
        if (!world)
            WriteMapOrigin(lines);
    } else {
        if (exportOrigin_)
            WriteMapOrigin(lines);
        brushes_.ExportMap(lines, visibleOnly, game);
    }
    lines.push_back("}");
}

void TQGroup::ExportBrushes(std::vector<std::string>& lines, bool visibleOnly, const TMapSourceGame& game)
{
    brushes_.ExportMap(lines, visibleOnly, game);
    for (TQGroup* g : groups_)
        g->ExportBrushes(lines, visibleOnly, game);
}

void TQGroup::ExportEntities(std::vector<std::string>& lines, bool visibleOnly, const TMapSourceGame& game)
{
    for (TQEntity* e : entities_)
        e->ExportMap(lines, visibleOnly, game);
    for (TQGroup* g : groups_)
        g->ExportEntities(lines, visibleOnly, game);
}

bool TQMap::ExportMap(const std::string& fileName, bool visibleOnly, const TMapSourceGame& game)
{
    std::vector<std::string> lines;
    // Entity 0 is worldspawn in every map the editor makes; an imported file may start with
    // another entity, which a visible-only export can leave out entirely.
    if (entities_.Count() > 0)
        entities_.Get(0)->ExportMap(lines, visibleOnly, game);
    if (lines.empty())
        lines.push_back("{   // map file for " + plat::lowerCase(game.name));
    else
        lines.pop_back();
    for (TQGroup* g : groups_)
        g->ExportBrushes(lines, visibleOnly, game);
    lines.push_back("}");
    for (int i = 1; i < entities_.Count(); ++i)
        entities_.Get(i)->ExportMap(lines, visibleOnly, game);
    for (TQGroup* g : groups_)
        g->ExportEntities(lines, visibleOnly, game);
    // The whole text is made before the file is touched: a face without points stops the
    // export with the old file and its backup as they were.
    TTextFile file(fileName, TTextFile::ModeWrite);
    for (const std::string& l : lines)
        file.WriteLn(l);
    KeepBackupOf(fileName, ".~ma");
    file.Save();
    // Only a map that was written becomes the map's own.
    mapFileName_ = fileName;
    return true;
}

// ---------------------------------------------------------------- import

namespace {

// Far beyond the faces of any real brush; more would make building its shape crawl.
constexpr int kMaxBrushPlanes = kMaxBrushFaces;

struct ImportState {
    TTextFile& file;
    int badBrushes = 0;
    // Where each dropped brush began and why it was dropped.
    std::vector<std::string> reasons;
    // Values that were not taken as written, with their lines.
    std::vector<std::string> notes;
};

// A solid has, behind each of its faces, a vertex off that face's plane; planes that close
// around nothing leave every vertex on one of them. Just built, the working vertices are
// relative to the origin and the planes are not.
bool hasVolume(const TQBrush& b)
{
    for (int i = 0; i < b.PlaneCount(); ++i) {
        const TQPlane* p = b.GetPlane(i);
        bool behind = false;
        for (int k = 0; k < b.VertexCount() && !behind; ++k)
            behind = p->PointSide(VectorAdd(VertexPosition(b.GetWorkingVertex(k)), b.Origin())) == 0;
        if (!behind)
            return false;
    }
    return true;
}

// Lines keep their case: the games match class names and values exactly.
std::string nextLine(TTextFile& file) { return Trim(file.ReadLn()); }

[[noreturn]] void refuseFormat(const TTextFile& file)
{
    throw Exception("\"" + file.FileName() +
                    "\" is map source in the Valve 220 layout (texture axes in brackets), which this editor "
                    "does not read.");
}

void readPoint(std::string& text, TVec3& v)
{
    std::string w;
    NextWord(text, w);
    v.x = NextLevelNumber(text);
    v.y = NextLevelNumber(text);
    v.z = NextLevelNumber(text);
    NextWord(text, w);
}

class BrushBuilder {
public:
    std::unique_ptr<TQBrush> brush;
    int planes = 0;
    int line = 0;
    bool bad = false;
};

// A key/value line or another "{" inside a brush means a closing brace is missing: reading on
// would merge the next entities into this one.
[[noreturn]] void refuseLostBrace(const TTextFile& file, int entityLine, int lineNumber)
{
    throw Exception("bad map data. missing right brace: in \"" + file.FileName() + "\" the entity opened in line " +
                    std::to_string(entityLine) + " is not closed before line " + std::to_string(lineNumber) + ".");
}

// One entity block after its opening "{" line; a block the file leaves open is refused.
void readEntityBlock(ImportState& state, std::unique_ptr<TQEntity>& entity)
{
    entity = std::make_unique<TQEntity>();
    const int entityLine = state.file.LineCounter();
    int brushCounter = 0;
    BrushBuilder open;
    auto closeBrush = [&]() {
        TQBrush* b = open.brush.get();
        std::string why;
        if (open.bad)
            why = "a face's three points lie on one line";
        else if (b->PlaneCount() > kMaxBrushPlanes)
            why = "more than " + std::to_string(kMaxBrushPlanes) + " faces";
        else if (!b->BuildFromPlanes(false) || !hasVolume(*b))
            why = "its planes enclose no volume";
        if (why.empty()) {
            entity->AddBrush(open.brush.release());
        } else {
            ++state.badBrushes;
            state.reasons.push_back("line " + std::to_string(open.line) + ": " + why);
        }
        open.brush.reset();
    };
    while (!state.file.EndOfFile()) {
        std::string line = nextLine(state.file);
        if (line.empty())
            continue;
        const char c = line[0];
        if (c == '"') {
            if (open.brush)
                refuseLostBrace(state.file, entityLine, open.line);
            TQAttribute a;
            NextQuoted(line, a.key);
            NextQuoted(line, a.value);
            if (plat::sameText(a.key, "origin")) {
                std::string fault;
                entity->SetOrigin(OriginValue(a.value, fault));
                if (!fault.empty())
                    state.notes.push_back("line " + std::to_string(state.file.LineCounter()) + ": " + fault);
            } else
                entity->InsertAttribute(new TQAttribute(a));
        } else if (c == '{') {
            if (open.brush)
                refuseLostBrace(state.file, entityLine, state.file.LineCounter());
            open.brush = std::make_unique<TQBrush>();
            const std::string number = "0000" + std::to_string(brushCounter);
            open.brush->SetName("Brush " + number.substr(number.size() - 4));
            open.brush->SetClassName("custom");
            open.planes = 0;
            open.line = state.file.LineCounter();
            open.bad = false;
            ++brushCounter;
        } else if (c == '}') {
            if (!open.brush)
                return;
            closeBrush();
        } else if (c == '(' && open.brush) {
            if (line.find('[') != std::string::npos)
                refuseFormat(state.file);
            TVec3 p0, p1, p2;
            readPoint(line, p0);
            readPoint(line, p1);
            readPoint(line, p2);
            TQPlane plane;
            plane.SetName("Plane " + std::to_string(open.planes));
            try {
                plane.Set3Points(p0, p1, p2);
            } catch (const Exception&) {
                open.bad = true;
            }
            std::string texture;
            NextWord(line, texture);
            // Texture names are held in lower case and found in the archives without regard to it.
            plane.SetTexture(plat::lowerCase(texture));
            plane.xOffset = nextRoundedInt(line);
            plane.yOffset = nextRoundedInt(line);
            plane.rotation = nextRoundedInt(line);
            plane.SetXScale(NextLevelNumber(line));
            plane.SetYScale(NextLevelNumber(line));
            if (!Trim(line).empty()) {
                const std::int32_t contents = NextInt(line);
                if (contents != -1) {
                    plane.contents = contents;
                    plane.flags = NextInt(line);
                    plane.value = NextInt(line);
                }
            }
            if (!open.bad && open.brush->PlaneCount() <= kMaxBrushPlanes)
                open.brush->AddPlane(plane);
            ++open.planes;
        }
    }
    throw Exception("bad map data. missing right brace: in \"" + state.file.FileName() +
                    "\" the entity opened in line " + std::to_string(entityLine) +
                    " is not closed at the end of the file.");
}

} // namespace

void TEntityClassSource::ApplyTemplate(TQEntity& entity) const
{
    entity.SetBounds({0, 0, 0}, {0, 0, 0});
    entity.SetBrushEntity(false);
    entity.SetExportOrigin(false);
}

void TQMap::ImportMap(const std::string& fileName, plat::UserPrompts* prompts)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec))
        return;
    TTextFile file(fileName, TTextFile::ModeRead);
    ImportState state{file, 0, {}, {}};
    std::vector<std::unique_ptr<TQEntity>> read;
    while (!file.EndOfFile()) {
        std::string line = nextLine(file);
        if (line.empty() || line[0] != '{')
            continue;
        std::unique_ptr<TQEntity> entity;
        readEntityBlock(state, entity);
        if (const TEntityClassSource* classes = EntityClassSource())
            classes->ApplyTemplate(*entity);
        else {
            entity->SetBounds({0, 0, 0}, {0, 0, 0});
            entity->SetBrushEntity(false);
            entity->SetExportOrigin(false);
        }
        entity->CenterOnBrushes();
        read.push_back(std::move(entity));
    }
    // The map changes only now: a file of another layout or one with a block left open is
    // refused with the map as it was, so that a save afterwards cannot write a part over it.
    Clear();
    for (auto& e : read)
        AddEntity(e.release());
    if ((state.badBrushes > 0 || !state.notes.empty()) && prompts) {
        std::string text;
        auto list = [&text](const std::vector<std::string>& lines) {
            const std::size_t shown = std::min<std::size_t>(lines.size(), 12);
            for (std::size_t i = 0; i < shown; ++i)
                text += "\n" + lines[i];
            if (lines.size() > shown)
                text += "\n... and " + std::to_string(lines.size() - shown) + " more.";
        };
        if (state.badBrushes > 0) {
            text = "Warning: " + std::to_string(state.badBrushes) + " bad brushes found and ignored on import";
            list(state.reasons);
        }
        if (!state.notes.empty()) {
            text += std::string(text.empty() ? "" : "\n") + "Warning: values not taken as written on import:";
            list(state.notes);
        }
        prompts->message("Vantor", text, plat::PromptIcon::Warning);
    }
}

// ---------------------------------------------------------------- point file

void TQMap::LoadPointFile()
{
    points_.Clear();
    auto find = [](const std::string& name) -> std::string {
        std::error_code ec;
        if (std::filesystem::is_regular_file(name, ec))
            return name;
        // The compilers write the extension in either case.
        std::string folder = plat::extractFilePath(name);
        auto found = plat::findCaseInsensitive(folder.empty() ? "." : folder, plat::extractFileName(name));
        if (found && std::filesystem::is_regular_file(*found, ec))
            return found->string();
        return {};
    };
    std::string name = find(plat::changeFileExt(mapFileName_, ".PTS"));
    pointFileIsLine_ = false;
    if (name.empty()) {
        name = find(plat::changeFileExt(mapFileName_, ".LIN"));
        pointFileIsLine_ = true;
    }
    if (name.empty())
        return;
    TTextFile file(name, TTextFile::ModeRead);
    TVertexCollection points;
    int lineNumber = 0;
    while (!file.EndOfFile()) {
        std::string line = Trim(file.ReadLn());
        ++lineNumber;
        if (line.empty())
            continue;
        try {
            TVec3 v;
            v.x = NextDouble(line);
            v.y = NextDouble(line);
            v.z = NextDouble(line);
            points.Add(MakeVertex(v));
        } catch (const EConvertError&) {
            throw Exception("The point file \"" + name + "\" holds no point in line " + std::to_string(lineNumber) +
                            ".");
        }
    }
    for (int i = 0; i < points.Count(); ++i)
        points_.Add(points.GetVertex(i));
}

} // namespace vantor
