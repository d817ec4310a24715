/*
 * Builds the entity and brush template libraries from the .qet and .qbt files of a folder.
 * TTagEntityLoader reads every entity file as it loads. Each [section] becomes a template keyed by
 * its class and listed under a category named after its file. Class lookups try an exact match
 * first, then one without regard to case. TTagBrushLoader only indexes brush files by lower-cased
 * name when loading, and FindByName reads and checks a brush the first time it is asked for and
 * keeps it in loaded_. Both loaders sort their category trees by text once loading is done.
 */
#include "level-editor-mdi/v1core/tagloaders.h"

#include "level-editor/common/vcore/fieldvalues.h"

#include <cmath>

#include "level-editor-mdi/v1core/inifile.h"

#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/numbers.h"

#include "platform/core/files.h"
#include "platform/core/strings.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vantor1 {

using namespace vantor;
namespace fs = std::filesystem;

namespace {

// Files of the folder whose extension matches without regard to case.
std::vector<fs::path> filesWithExt(const std::string& folder, const std::string& ext)
{
    std::vector<fs::path> found;
    std::error_code ec;
    // ext must be lower case, as only the file's extension is lowered. An iteration error ends the
    // loop quietly, so a missing folder yields no files.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && AnsiLowerCase(it->path().extension().string()) == ext)
            found.push_back(it->path());
    // Sorted by path, so the loading order does not depend on the directory's order.
    std::sort(found.begin(), found.end());
    return found;
}

// The category of that exact name, appended empty when absent. The reference points into the
// vector, so it is valid only until the next append.
TTemplateCategory& categoryNamed(std::vector<TTemplateCategory>& list, const std::string& name)
{
    for (TTemplateCategory& c : list)
        if (c.name == name)
            return c;
    list.push_back({name, {}});
    return list.back();
}

void sortTree(std::vector<TTemplateCategory>& list)
{
    auto byText = [](const std::string& a, const std::string& b) { return plat::compareText(a, b) < 0; };
    std::sort(list.begin(), list.end(), [&](const auto& a, const auto& b) { return byText(a.name, b.name); });
    for (TTemplateCategory& c : list)
        std::sort(c.items.begin(), c.items.end(), byText);
}

} // namespace

// ---- entity templates ----

void TTagEntityLoader::LoadTemplates(const std::string& folder)
{
    // Cleared so that reloading from another folder keeps no template of the earlier one.
    templates_.clear();
    categories_.clear();
    for (const fs::path& file : filesWithExt(folder, ".qet")) {
        const std::string name = file.filename().string();
        // The category is the file name less its four-character extension, lower-cased:
        // "Monsters.QET" gives "monsters".
        ReadEntityFile(file.string(), AnsiLowerCase(name.substr(0, name.size() - 4)));
    }
    sortTree(categories_);
}

void TTagEntityLoader::ReadEntityFile(const std::string& path, const std::string& category)
{
    (void)categoryNamed(categories_, category); // kept, empty, when the file is missing
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return;
    ReadEntityText(path, plat::readTextFile(path), category);
}

void TTagEntityLoader::ReadEntityText(const std::string& path, const std::string& text, const std::string& category)
{
    TTemplateCategory& node = categoryNamed(categories_, category);
    std::vector<std::string> sections;
    for (const std::string& raw : SplitLines(text)) {
        const std::string line = Trim(raw);
        if (!line.empty() && line[0] == '[')
            sections.push_back(line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string());
    }
    // Read once: each key read from the disk would read the file again.
    const TQIniFile ini(path, text);
    for (const std::string& section : sections) {
        auto t = std::make_unique<TTagEntityTemplate>();
        t->className = section;
        // The description is lower-cased, and its "|" marks become carriage returns, so one ini
        // line can hold a hint of several lines.
        t->description = StrReplace(AnsiLowerCase(ini.readString(section, "Description", "")), "|", "\r", true);
        t->category = AnsiLowerCase(ini.readString(section, "Category", ""));
        t->boundMin = ini.ReadVector(section, "BoundMin", {0, 0, 0});
        t->boundMax = ini.ReadVector(section, "BoundMax", {0, 0, 0});
        t->brush = ini.readBool(section, "Brush", false);
        t->helpID = ini.readInteger(section, "HelpID", 16);
        // Only entries present in the section are visited, whatever the count claims.
        const int count = std::min(ini.readInteger(section, "Attributes", 0),
                                   static_cast<int>(ini.keys(section).size()));
        for (int i = 0; i < count; ++i) {
            // Split at the first bar, so the value may hold more bars: "angle|90" gives key angle,
            // value 90. A missing entry or one without a bar is skipped.
            const std::string entry = ini.readString(section, "Attr" + std::to_string(i), "");
            const std::string::size_type bar = entry.find('|');
            if (bar == std::string::npos)
                continue;
            auto a = std::make_unique<TQAttribute>();
            a->key = entry.substr(0, bar);
            a->value = entry.substr(bar + 1);
            t->attributes.Add(a.release());
        }
        node.items.push_back(section);
        // Sections that differ only in case are templates of their own: each node places its class.
        templates_[section] = std::move(t);
    }
}

const TTagEntityTemplate* TTagEntityLoader::Find(const std::string& className) const
{
    if (auto it = templates_.find(className); it != templates_.end())
        return it->second.get();
    // The fallback is a linear scan, and among several case variants the first met in iteration
    // wins. Null when none matches.
    for (const auto& [name, t] : templates_)
        if (plat::sameText(name, className))
            return t.get();
    return nullptr;
}

bool TTagEntityLoader::NeedsBrushes(const std::string& className) const
{
    const TTagEntityTemplate* t = Find(className);
    return t && t->brush;
}

bool TTagEntityLoader::Bounds(const std::string& className, TVec3& min, TVec3& max) const
{
    const TTagEntityTemplate* t = Find(className);
    // min and max are set either way, to zeros when there is no template.
    min = t ? t->boundMin : TVec3{0, 0, 0};
    max = t ? t->boundMax : TVec3{0, 0, 0};
    return t != nullptr;
}

void TTagEntityLoader::ApplyTo(const std::string& className, TQEntity& entity) const
{
    const TTagEntityTemplate* t = Find(className);
    // Without a template only classname is added; with one, AssignTemplate does the whole set-up.
    if (!t) {
        entity.AddAttribute("classname", className);
        return;
    }
    entity.AssignTemplate(t);
}

std::string TTagEntityLoader::Hint(const std::string& className) const
{
    const TTagEntityTemplate* t = Find(className);
    return t ? t->description : std::string();
}

// ---- brush templates ----

void TTagBrushLoader::LoadTemplates(const std::string& folder)
{
    categories_.clear();
    paths_.clear();
    // Clearing loaded_ drops brushes cached from an earlier folder, so later lookups read the new
    // files.
    loaded_.clear();
    for (const fs::path& file : filesWithExt(folder, ".qbt")) {
        TQIniFile ini(file);
        // A missing category or name falls back to "someother" or "xxx"; names are lower-cased so
        // lookups ignore case.
        const std::string category = AnsiLowerCase(ini.readString("brushdef", "category", "someother"));
        const std::string name = AnsiLowerCase(ini.readString("brushdef", "name", "xxx"));
        categoryNamed(categories_, category).items.push_back(name);
        paths_.emplace(name, file.string());
    }
    sortTree(categories_);
}

// Keys are lower-cased on both sides. A brush is read once and then served from loaded_, and an
// unknown name gives null. A damaged file throws out of LoadBrush before anything is cached for
// it.
const TQBrush* TTagBrushLoader::FindByName(const std::string& name)
{
    const std::string key = AnsiLowerCase(name);
    auto done = loaded_.find(key);
    if (done != loaded_.end())
        return done->second.get();
    auto path = paths_.find(key);
    if (path == paths_.end())
        return nullptr;
    auto brush = LoadBrush(path->second);
    const TQBrush* result = brush.get();
    loaded_[key] = std::move(brush);
    return result;
}

std::unique_ptr<TQBrush> TTagBrushLoader::LoadBrush(const std::string& path)
{
    // Read once: each key read from the disk would read the file again.
    return LoadBrush(TQIniFile(plat::ProfileFile::readOnce(path)));
}

// Every check that fails raises Exception naming the file and the reason. A returned brush
// therefore has a checked scale and bounded vertices, and at least four faces, each with three or
// more valid vertex numbers whose first three points span a plane.
std::unique_ptr<TQBrush> TTagBrushLoader::LoadBrush(const TQIniFile& ini)
{
    const std::string path = ini.path().string();
    auto fail = [&](const std::string& why) {
        throw Exception("The brush template \"" + path + "\" is damaged: " + why + ".");
    };
    // Random bytes or a file of another kind has no brushdef section at all.
    if (!ini.sectionExists("brushdef"))
        fail("it holds no [brushdef] section");
    auto brush = std::make_unique<TQBrush>();
    const std::string name = ini.readString("brushdef", "name", "xxx");
    brush->SetName(name);
    brush->SetClassName(name);
    // Checked as a typed size is: the brush would otherwise be placed as large as the number says.
    TVec3 scale{32, 32, 32};
    const std::string scaleText = Trim(ini.readString("brushdef", "scale", ""));
    try {
        if (!scaleText.empty())
            scale = FieldVectorText(scaleText, TFieldKind::StoredSize, "[brushdef] scale");
    } catch (const EFieldError& e) {
        std::string why = e.what();
        // The field message loses its last character before fail adds its own ".".
        why.pop_back();
        fail(why);
    }
    // Counts are held to what the file actually has.
    const int vertices = std::min(ini.readInteger("brushdef", "vertices", 0),
                                  static_cast<int>(ini.keys("vertices").size()));
    // The face count is capped by the number of all sections in the file, not only the face
    // sections.
    const int faces = std::min(ini.readInteger("brushdef", "faces", 0), static_cast<int>(ini.sections().size()));
    for (int k = 0; k < vertices; ++k) {
        Vertex v{};
        const std::string key = "v" + std::to_string(k);
        ini.ReadVertex("vertices", key, v);
        const TVec3 p = VertexPosition(v);
        for (double c : {p.x, p.y, p.z})
            if (!(std::fabs(c) <= 2 * kWorldExtent))
                fail("[vertices] " + key + " must be three numbers from -8192 to 8192, not \"" +
                     ini.readString("vertices", key, "") + "\"");
        brush->AddVertex(v);
    }
    for (int f = 0; f < faces; ++f) {
        const std::string section = "face" + std::to_string(f);
        TIntegerCollection list;
        try {
            ini.ReadPolygonList(section, "vList", list);
        } catch (const EConvertError&) {
            fail("face " + std::to_string(f) + " holds a vertex number that is no whole number");
        }
        // A face left out would leave the brush open, and the export would write another shape.
        if (list.Count() < 3)
            fail("face " + std::to_string(f) + " has fewer than three vertices");
        // Each vertex number must name a vertex already added, 0..VertexCount()-1.
        for (int j = 0; j < list.Count(); ++j)
            if (list.GetItem(j) < 0 || list.GetItem(j) >= brush->VertexCount())
                fail("face " + std::to_string(f) + " names vertex " + std::to_string(list.GetItem(j)) +
                     ", which it does not hold");
        TQPlane plane;
        plane.SetName(ini.readString(section, "name", section));
        try {
            // The face's plane comes from its first three vertices. Any exception from Set3Points
            // is reported as damage to that face.
            plane.Set3Points(VertexPosition(brush->GetVertex(list.GetItem(0))),
                             VertexPosition(brush->GetVertex(list.GetItem(1))),
                             VertexPosition(brush->GetVertex(list.GetItem(2))));
        } catch (const std::exception&) {
            fail("the first three vertices of face " + std::to_string(f) + " do not span a plane");
        }
        brush->AddFace(list);
        brush->AddPlane(plane);
    }
    // Fewer than four planes cannot enclose a volume.
    if (brush->PlaneCount() < 4)
        fail("it has " + std::to_string(brush->PlaneCount()) + " faces, and a brush needs at least four");
    brush->SetScale(scale);
    // Edges are built from the finished face list, so this must follow every AddFace.
    brush->BuildEdges();
    brush->ApplyTransforms();
    return brush;
}

} // namespace vantor1
