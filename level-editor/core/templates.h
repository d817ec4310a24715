#pragma once
// The template libraries of the level editor: folder trees of brush (".qbt"), entity (".qet")
// and group (".qgp") template files. A loader mirrors its folder as nodes that a tree control
// shows; selecting a file node reads its template, and a map object dropped on the tree is
// saved as a new template.
#include "level-editor/core/map.h"
#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/vcore/inifile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class UserPrompts;
}

namespace vantor {

class TQMoveableLoader;

// The payload of one node.
struct TTreeNodeData {
    bool isFile = false;
    // The template read for the node (the brush library caches its brushes here).
    std::unique_ptr<TQMovable> object;
};

class TTemplateNode {
public:
    std::string text;
    // The file's own name on disk (file nodes); the path is built from it, so a name with
    // several dots still reads its own file.
    std::string fileName;
    TTreeNodeData data;
    TTemplateNode* parent = nullptr;
    std::vector<std::unique_ptr<TTemplateNode>> children; // sorted by text
    int ImageIndex(int fileImage) const { return data.isFile ? fileImage : 9; }
    int SelectedIndex(int fileImage) const { return data.isFile ? fileImage : 10; }
    bool HasChildren() const { return !children.empty(); }
};

// The tree control a loader fills (the window's tree view, or a test).
class TTemplateTreeView {
public:
    virtual ~TTemplateTreeView() = default;
    // Every node was replaced: show the loader's nodes anew, all collapsed.
    virtual void TemplatesRebuilt(TQMoveableLoader& loader) = 0;
    // One node was added under its parent (a saved template).
    virtual void TemplateNodeAdded(TQMoveableLoader& loader, TTemplateNode& node) = 0;
};

class TQMoveableLoader {
public:
    TQMoveableLoader() = default;
    virtual ~TQMoveableLoader() = default;
    TQMoveableLoader(const TQMoveableLoader&) = delete;
    TQMoveableLoader& operator=(const TQMoveableLoader&) = delete;

    // Called after a file node's template was read.
    std::function<void(TQMoveableLoader&)> OnChange;

    virtual void SetTree(TTemplateTreeView* tree) { tree_ = tree; }
    TTemplateTreeView* Tree() const { return tree_; }
    void SetExtension(const std::string& text);
    const std::string& Extension() const { return extension_; }
    int FileImage() const { return fileImage_; }
    const std::string& RootDir() const { return rootDir_; }
    // Rebuilds the nodes from the folder and its sub-folders; a missing folder gives none.
    void SetRootDir(const std::string& folder);
    const std::vector<std::unique_ptr<TTemplateNode>>& Nodes() const { return roots_; }
    // The file of a file node, the folder of a folder node.
    std::string NodePath(const TTemplateNode* node) const;
    // Every change of the tree's selection; none or a folder node leaves no current template.
    void TreeChange(TTemplateNode* node);
    TQMovable* Current() const { return current_; }
    // The nodes in the tree's order (depth first, siblings sorted).
    std::vector<TTemplateNode*> AllNodes() const;

    // Slots given by each library.
    virtual void LoadTemplate(TTemplateNode& node, const std::string& path) = 0;
    // Whether the object selected in the map may be dropped on the node.
    virtual bool TreeDragOver(const TQMovable* selected, const TTemplateNode* node) const;
    // Saves the dropped object as a template; false when nothing was written.
    virtual bool TreeDragDrop(TQMovable& selected, TTemplateNode* node, plat::UserPrompts& prompts);

protected:
    // The folder a drop on the node saves into: a file node stands for its folder (none: the root).
    TTemplateNode* DropFolder(TTemplateNode* node) const;
    // The file a dropped object of that name is saved as; "" (after telling the user) for a
    // name that cannot be a file name.
    std::string DropFile(TTemplateNode* folder, const std::string& name, plat::UserPrompts& prompts) const;
    // When the file exists: asks to replace it; false when the user cancels.
    bool ConfirmReplace(const std::string& question, const std::string& file, plat::UserPrompts& prompts) const;
    TTemplateNode& AddFileNode(TTemplateNode* folder, const std::string& text, const std::string& fileName);
    TTemplateNode* FindFileNode(const std::string& text) const;

    TQMovable* current_ = nullptr;
    TTemplateTreeView* tree_ = nullptr;
    std::string rootDir_;
    std::string extension_;
    int fileImage_ = 0;

private:
    void loadFolder(TTemplateNode* parent, const std::string& folder, std::vector<std::string>& open);
    std::vector<std::unique_ptr<TTemplateNode>> roots_;
};

// ---------------------------------------------------------------- entities

struct TEntityTemplate {
    std::string className;
    std::string category;
    std::string description;
    std::string helpFile;
    std::vector<TQAttribute> attributes;
    std::int32_t helpId = 16;
    TVec3 boundMin{0, 0, 0};
    TVec3 boundMax{0, 0, 0};
    bool brush = false;
    bool exportOrigin = false;
};

class TEntityLoader : public TQMoveableLoader, public TEntityClassSource {
public:
    TEntityLoader();
    ~TEntityLoader() override;

    void ReloadTemplates();
    void ScanTemplates(const std::string& folder);
    void ReadTemplate(const std::string& fileName);
    // The same from a template file's text held in memory (`ini` names the file).
    void ReadTemplate(const TQIniFile& ini);
    int TemplateCount() const { return static_cast<int>(templates_.size()); }
    const TEntityTemplate& Template(int i) const { return *templates_[static_cast<std::size_t>(i)]; }
    int IndexOfClass(const std::string& className) const;
    bool HasTemplate(const std::string& className) const override { return IndexOfClass(className) >= 0; }
    void AssignClass(TQEntity& entity, const std::string& className) const override;
    void ApplyTemplate(TQEntity& entity) const override;
    const TEntityTemplate* CurrentTemplate() const;
    TQEntity* WorkEntity() const { return work_.get(); }

    void LoadTemplate(TTemplateNode& node, const std::string& path) override;
    // The template's description for a leaf node that names a template; otherwise unchanged.
    void GetHint(const TTemplateNode& node, std::string& hint) const;
    // A left-button press on a leaf node: whether a drag may start (never for worldspawn,
    // which the status line then explains).
    bool TreeMouseDown(const TTemplateNode& node, TStatusSink* status) const;
    bool TreeDragOver(const TQMovable* selected, const TTemplateNode* node) const override;
    bool TreeDragDrop(TQMovable& selected, TTemplateNode* node, plat::UserPrompts& prompts) override;

private:
    void sortTemplates();
    // Reads the template file of the first node of that text into the list.
    void loadNodeTemplate(const std::string& className) const;

    mutable std::vector<std::unique_ptr<TEntityTemplate>> templates_;
    std::unique_ptr<TQEntity> work_;
    mutable bool lookingUp_ = false;
};

// ---------------------------------------------------------------- brushes

class TBrushLoader : public TQMoveableLoader {
public:
    TBrushLoader();

    void LoadTemplate(TTemplateNode& node, const std::string& path) override { ReadTemplate(node, path); }
    // Reads the template the first time; afterwards the node's cached brush is current.
    void ReadTemplate(TTemplateNode& node, const std::string& path);
    TQBrush* CurrentBrush() const { return static_cast<TQBrush*>(current_); }
    // The brush of the first file node of that text (case ignored), read when needed; none
    // when no node matches.
    TQBrush* TemplateBrush(const std::string& name);
    TCamera& Camera() { return camera_; }
    // The preview: the current brush in colour 255 and the grid, into the buffer, then onto
    // the panel when one is given.
    void DrawPreview(TFastGraphBuffer& buffer, TFrameSink* panel);
    bool TreeDragOver(const TQMovable* selected, const TTemplateNode* node) const override;
    bool TreeDragDrop(TQMovable& selected, TTemplateNode* node, plat::UserPrompts& prompts) override;

private:
    TCamera camera_;
};

// A brush read from a brush template file; a damaged file raises Exception.
std::unique_ptr<TQBrush> ReadBrushTemplate(const std::string& fileName);
// The same from the file's text held in memory (`ini` names the file).
std::unique_ptr<TQBrush> ReadBrushTemplate(const TQIniFile& ini);

// ---------------------------------------------------------------- groups

class TGroupLoader : public TQMoveableLoader {
public:
    TGroupLoader();
    ~TGroupLoader() override;

    // Read again at every selection; nothing is cached on the node.
    void LoadTemplate(TTemplateNode& node, const std::string& path) override;
    TQGroup* CurrentGroup() const { return current_ ? group_.get() : nullptr; }
    bool TreeDragOver(const TQMovable* selected, const TTemplateNode* node) const override;
    bool TreeDragDrop(TQMovable& selected, TTemplateNode* node, plat::UserPrompts& prompts) override;

private:
    std::unique_ptr<TQGroup> group_;
};

} // namespace vantor
