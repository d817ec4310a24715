#pragma once
// The earlier edition's template libraries: brush templates ("*.qbt") and entity templates
// ("*.qet", also written by the model editor), listed by category for the template trees and
// asked by the map and its entities about a class.
#include "level-editor-mdi/v1core/inifile.h"
#include "level-editor-mdi/v1core/model.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantor1 {

class TTagEntityTemplate {
public:
    std::string className;
    std::string category;
    std::string description;
    vantor::TMyList<TQAttribute> attributes;
    std::int32_t helpID = 16;
    TVec3 boundMin{0, 0, 0};
    TVec3 boundMax{0, 0, 0};
    bool brush = false;
};

// One category node of a template tree and its templates' names, in tree order.
struct TTemplateCategory {
    std::string name;
    std::vector<std::string> items;
};

class TTagEntityLoader {
public:
    // Every "*.qet" of the folder: one category per file (its name without ".qet", lower-cased).
    void LoadTemplates(const std::string& folder);
    const std::vector<TTemplateCategory>& Categories() const { return categories_; }
    int Count() const { return static_cast<int>(templates_.size()); }
    // The class as written, else one that differs only in case; none when unknown.
    const TTagEntityTemplate* Find(const std::string& className) const;
    bool NeedsBrushes(const std::string& className) const;
    bool Bounds(const std::string& className, TVec3& min, TVec3& max) const;
    // The entity is set up from the template; without one it only gets "classname".
    void ApplyTo(const std::string& className, TQEntity& entity) const;
    // The hint of a template node: its description ("" when unknown).
    std::string Hint(const std::string& className) const;
    // Reads one file's templates under the category; a missing file adds an empty category.
    void ReadEntityFile(const std::string& path, const std::string& category);
    // The same from a file's text held in memory, `path` naming it.
    void ReadEntityText(const std::string& path, const std::string& text, const std::string& category);

private:
    std::map<std::string, std::unique_ptr<TTagEntityTemplate>> templates_; // by class as written
    std::vector<TTemplateCategory> categories_;
};

class TTagBrushLoader {
public:
    // Every "*.qbt" of the folder under its lower-cased category ("someother" without one).
    void LoadTemplates(const std::string& folder);
    const std::vector<TTemplateCategory>& Categories() const { return categories_; }
    // The template's brush, loaded at its first use; none for an unknown name. A damaged
    // template raises the reader's Exception each time it is asked for.
    const TQBrush* FindByName(const std::string& name);
    // Reads one template file; a file that gives no solid (no [brushdef] section, fewer than
    // four faces, a face that names no three vertices) is refused with an Exception naming it.
    static std::unique_ptr<TQBrush> LoadBrush(const std::string& path);
    // The same from the file's text held in memory (`ini` names the file).
    static std::unique_ptr<TQBrush> LoadBrush(const TQIniFile& ini);

private:
    std::vector<TTemplateCategory> categories_;
    std::map<std::string, std::string> paths_; // lower-cased name -> file
    std::map<std::string, std::unique_ptr<TQBrush>> loaded_;
};

// Both libraries as the map's template source.
class TTagTemplates : public TTemplateSource {
public:
    TTagEntityLoader entities;
    mutable TTagBrushLoader brushes;

    const TQBrush* FindBrush(const std::string& className) const override { return brushes.FindByName(className); }
    void ApplyClass(const std::string& className, TQEntity& entity) const override { entities.ApplyTo(className, entity); }
    bool Bounds(const std::string& className, TVec3& min, TVec3& max) const override
    {
        return entities.Bounds(className, min, max);
    }
    bool NeedsBrushes(const std::string& className) const override { return entities.NeedsBrushes(className); }
};

} // namespace vantor1
