/*
 * Builds template libraries from folders of entity (.qet), brush (.qbt) and group (.qgp) files,
 * and writes map objects dropped on the tree back as template files. SetRootDir walks the root
 * folder once, building nodes kept sorted by text with a guard against link loops, then reports
 * the rebuilt tree; TreeChange passes a selected file node's full NodePath to the loader's
 * LoadTemplate. The entity loader also keeps a sorted list of class definitions that IndexOfClass
 * searches, reading an unlisted file on demand. Brush templates are parsed from ini sections into
 * brushes cached on their nodes. Every drop passes through DropFolder, DropFile and ConfirmReplace
 * before the loader saves and updates its nodes or list.
 */
#include "level-editor/core/templates.h"

#include "level-editor/common/vcore/fieldvalues.h"

#include "level-editor/common/vcore/drawsettings.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/inifile.h"
#include "level-editor/common/vcore/numbers.h"
#include "level-editor/common/vcore/textfile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vantor {

namespace fs = std::filesystem;

namespace {

// Folder trees deeper than this are not followed (a loop of links would never end).
constexpr int kMaxFolderDepth = 64;
// More vertices or faces than any template brush has: a count above it is damage.
constexpr std::int32_t kMaxTemplateItems = 4096;

// Strict order for node and class names: compareText decides, and plain byte order breaks its
// ties, so two different texts never compare equal and their order is fixed.
bool textLess(const std::string& a, const std::string& b)
{
    const int c = plat::compareText(a, b);
    return c != 0 ? c < 0 : a < b;
}

// upper_bound puts the new node after any node of equal text, so the list stays sorted without a
// re-sort and equal texts keep their insertion order.
void insertSorted(std::vector<std::unique_ptr<TTemplateNode>>& list, std::unique_ptr<TTemplateNode> node)
{
    auto at = std::upper_bound(list.begin(), list.end(), node,
                               [](const auto& a, const auto& b) { return textLess(a->text, b->text); });
    list.insert(at, std::move(node));
}

// Depth-first, parents before their children; the pointers stay owned by the unique_ptrs in the
// lists.
void collect(const std::vector<std::unique_ptr<TTemplateNode>>& list, std::vector<TTemplateNode*>& out)
{
    for (const auto& n : list) {
        out.push_back(n.get());
        collect(n->children, out);
    }
}

// The extension test: the last three characters in lower case, e.g. "Door.QET" gives "qet"; a name
// shorter than three is compared whole.
std::string lastThree(const std::string& name)
{
    return plat::lowerCase(name.size() >= 3 ? name.substr(name.size() - 3) : name);
}

// The file name less its last four characters (the dot and the extension), in the case it is
// written: the games match class names exactly.
std::string classOfFile(const std::string& path)
{
    // E.g. "light.qet" gives "light"; a name of four characters or fewer gives an empty class.
    const std::string name = plat::extractFileName(path);
    return name.size() > 4 ? name.substr(0, name.size() - 4) : std::string();
}

} // namespace

// ---------------------------------------------------------------- the base loader

void TQMoveableLoader::SetExtension(const std::string& text) { extension_ = plat::lowerCase(text); }

void TQMoveableLoader::SetRootDir(const std::string& folder)
{
    // The rebuilt tree is reported to tree_ at the end, so it must exist before any node is read.
    if (!tree_)
        throw Exception("Error: Tree property must be assigned before calling SetRootDir");
    // The selection is dropped before the nodes it may point into are freed.
    current_ = nullptr;
    roots_.clear();
    // Trailing slashes go, but a lone "/" stays: "lib//" becomes "lib", so NodePath's "/" joins
    // never double.
    std::string root = plat::toSlashes(folder);
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    rootDir_ = root;
    std::vector<std::string> open;
    loadFolder(nullptr, rootDir_, open);
    tree_->TemplatesRebuilt(*this);
}

// open holds the canonical paths of the folders being read, from the root down to this one.
void TQMoveableLoader::loadFolder(TTemplateNode* parent, const std::string& folder, std::vector<std::string>& open)
{
    std::error_code ec;
    // weakly_canonical resolves links, so a link back to an ancestor yields a path already in
    // open.
    const fs::path canonical = fs::weakly_canonical(folder, ec);
    // Unresolvable folders and those beyond kMaxFolderDepth are skipped without a message.
    if (ec || open.size() >= static_cast<std::size_t>(kMaxFolderDepth))
        return;
    for (const std::string& o : open)
        if (o == canonical.string())
            return; // a link back to a folder being read
    open.push_back(canonical.string());
    auto& list = parent ? parent->children : roots_;
    // A listing error ends this folder quietly; nodes already added stay.
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Names beginning with a dot are hidden entries and are skipped.
        if (name.empty() || name[0] == '.')
            continue;
        // If the entry's type cannot be read, is_directory gives false and the entry is judged by
        // its extension.
        std::error_code typeError;
        if (it->is_directory(typeError)) {
            auto node = std::make_unique<TTemplateNode>();
            node->text = name;
            node->parent = parent;
            // The node object does not move when the unique_ptr is moved into the list, so raw
            // stays valid for the recursion; empty folders still get a node.
            TTemplateNode* raw = node.get();
            insertSorted(list, std::move(node));
            loadFolder(raw, folder + "/" + name, open);
        } else if (lastThree(name) == extension_) {
            auto node = std::make_unique<TTemplateNode>();
            // The text stops at the first dot: "door.big.qet" shows as "door".
            node->text = name.substr(0, name.find('.'));
            node->fileName = name;
            node->parent = parent;
            node->data.isFile = true;
            insertSorted(list, std::move(node));
        }
    }
    // Popped so a folder reached again through a sibling path is read, not mistaken for a loop.
    open.pop_back();
}

// File nodes contribute their file name, folders their text. E.g. root "/lib", folder "doors",
// file "door.qet" gives "/lib/doors/door.qet"; a null node gives the root itself.
std::string TQMoveableLoader::NodePath(const TTemplateNode* node) const
{
    if (!node)
        return rootDir_;
    std::string path = node->data.isFile ? "/" + node->fileName : "/" + node->text;
    for (const TTemplateNode* p = node->parent; p; p = p->parent)
        path = "/" + p->text + path;
    return rootDir_ + path;
}

// If LoadTemplate throws, OnChange is not called; a folder or null node only clears the selection.
void TQMoveableLoader::TreeChange(TTemplateNode* node)
{
    if (node && node->data.isFile) {
        LoadTemplate(*node, NodePath(node));
        if (OnChange)
            OnChange(*this);
    } else {
        current_ = nullptr;
    }
}

std::vector<TTemplateNode*> TQMoveableLoader::AllNodes() const
{
    std::vector<TTemplateNode*> out;
    collect(roots_, out);
    return out;
}

// Base defaults: every drag is shown as accepted, and a drop changes nothing.
bool TQMoveableLoader::TreeDragOver(const TQMovable*, const TTemplateNode*) const { return true; }

bool TQMoveableLoader::TreeDragDrop(TQMovable&, TTemplateNode*, plat::UserPrompts&) { return false; }

// A file node gives its parent folder, which is null for a file at the top, meaning the root
// folder.
TTemplateNode* TQMoveableLoader::DropFolder(TTemplateNode* node) const
{
    if (node && node->data.isFile)
        return node->parent;
    return node;
}

// Returns the full path to write, or an empty string after telling the user the name is refused.
std::string TQMoveableLoader::DropFile(TTemplateNode* folder, const std::string& name,
                                       plat::UserPrompts& prompts) const
{
    // The name becomes a file name: one that would lead out of the library folder is refused.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        name[0] == '.') {
        prompts.message("Vantor", "The name \"" + name + "\" cannot be used as a template file name.",
                        plat::PromptIcon::Error);
        return {};
    }
    // A template whose name differs only in case is the same template to the user (and to the
    // games' own systems): it is replaced after the question, never shadowed by a second file.
    const std::string dir = NodePath(folder);
    // E.g. name "door" with extension "qet" looks for "door.qet" in any case; a found file is
    // returned with its own spelling, so the save overwrites it.
    if (auto existing = plat::findCaseInsensitive(dir, name + "." + extension_))
        return existing->string();
    return dir + "/" + name + "." + extension_;
}

bool TQMoveableLoader::ConfirmReplace(const std::string& question, const std::string& file,
                                      plat::UserPrompts& prompts) const
{
    // A missing file, or one whose existence cannot be checked, needs no question.
    std::error_code ec;
    if (!fs::exists(file, ec))
        return true;
    // The "\r" puts the file path on its own line in the question.
    return prompts.ask("Vantor", question + "\r" + file + "?", plat::PromptButtons::OkCancel,
                       plat::PromptIcon::Question) == plat::PromptAnswer::Ok;
}

// The returned reference stays valid while the node is in the tree; the tree is told only after
// the node is in its sorted place.
TTemplateNode& TQMoveableLoader::AddFileNode(TTemplateNode* folder, const std::string& text,
                                             const std::string& fileName)
{
    auto node = std::make_unique<TTemplateNode>();
    node->text = text;
    node->fileName = fileName;
    node->parent = folder;
    node->data.isFile = true;
    TTemplateNode& ref = *node;
    insertSorted(folder ? folder->children : roots_, std::move(node));
    if (tree_)
        tree_->TemplateNodeAdded(*this, ref);
    return ref;
}

TTemplateNode* TQMoveableLoader::FindFileNode(const std::string& text) const
{
    // The text as written first: nodes that differ only in case are different files.
    TTemplateNode* other = nullptr;
    // Searches every file node in tree order, so folder nodes are never returned and the first
    // node of equal case-insensitive text is the fallback.
    for (TTemplateNode* n : AllNodes()) {
        if (!n->data.isFile)
            continue;
        if (n->text == text)
            return n;
        if (!other && plat::sameText(n->text, text))
            other = n;
    }
    return other;
}

// ---------------------------------------------------------------- entity templates

TEntityLoader::TEntityLoader() : work_(std::make_unique<TQEntity>())
{
    SetExtension("qet");
    fileImage_ = 2;
}

TEntityLoader::~TEntityLoader() = default;

// The class list is built from the disk independently of the tree nodes, and sorted only after the
// whole scan.
void TEntityLoader::ReloadTemplates()
{
    if (!tree_)
        throw Exception("Error: Tree property must be set before calling loadtemplates");
    templates_.clear();
    ScanTemplates(rootDir_);
    sortTemplates();
}

void TEntityLoader::sortTemplates()
{
    // stable_sort keeps scan order among identical class names, so IndexOfClass's exact match
    // finds the first one read.
    std::stable_sort(templates_.begin(), templates_.end(),
                     [](const auto& a, const auto& b) { return textLess(a->className, b->className); });
}

// Unlike the tree, every .qet file found is read at once; the extension here is fixed to "qet".
void TEntityLoader::ScanTemplates(const std::string& folder)
{
    // Folders are walked as the tree walks them, with the same guard against link loops.
    std::vector<std::string> open;
    // A std::function so the lambda can call itself for subfolders.
    std::function<void(const std::string&)> scan = [&](const std::string& dir) {
        std::error_code ec;
        const std::string canonical = fs::weakly_canonical(dir, ec).string();
        if (ec || open.size() >= static_cast<std::size_t>(kMaxFolderDepth) ||
            std::find(open.begin(), open.end(), canonical) != open.end())
            return;
        open.push_back(canonical);
        fs::directory_iterator it(dir, ec), end;
        for (; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (name.empty() || name[0] == '.')
                continue;
            std::error_code typeError;
            if (it->is_directory(typeError))
                scan(dir + "/" + name);
            else if (lastThree(name) == "qet")
                ReadTemplate(dir + "/" + name);
        }
        open.pop_back();
    };
    scan(folder);
}

// A template is read whole, once: each key read from the disk would read the file again.
void TEntityLoader::ReadTemplate(const std::string& fileName)
{
    ReadTemplate(TQIniFile(plat::ProfileFile::readOnce(fileName)));
}

void TEntityLoader::ReadTemplate(const TQIniFile& ini)
{
    const std::string fileName = ini.path().string();
    auto t = std::make_unique<TEntityTemplate>();
    // The class comes from the file name, not from the file's Name key.
    t->className = classOfFile(fileName);
    // A "|" in the description becomes a "\r" line break.
    t->description = StrReplace(ini.readString("EntDef", "Description", ""), "|", "\r", true);
    t->category = plat::lowerCase(ini.readString("EntDef", "Category", ""));
    t->helpFile = plat::lowerCase(ini.readString("EntDef", "HelpFile", "vantor.hlp"));
    t->boundMin = ini.ReadVector("EntDef", "BoundMin", {0, 0, 0});
    t->boundMax = ini.ReadVector("EntDef", "BoundMax", {0, 0, 0});
    t->brush = ini.readBool("EntDef", "Brush", false);
    t->exportOrigin = ini.readBool("EntDef", "ExportOrigin", false);
    t->helpId = ini.readInteger("EntDef", "HelpID", 16);
    // Every Attr key of the file is read in number order; the count of keys bounds the loop.
    const std::size_t keys = ini.keys("EntDef").size();
    for (std::size_t k = 0; k <= keys; ++k) {
        const std::string v = ini.readString("EntDef", "Attr" + std::to_string(k), "xxx");
        if (v == "xxx")
            break;
        // Split at the first bar only: "spawnflags|0" gives key "spawnflags" and value "0", later
        // bars stay in the value, and no bar gives an empty value.
        const std::size_t bar = v.find('|');
        if (bar == std::string::npos)
            t->attributes.emplace_back(v, "");
        else
            t->attributes.emplace_back(v.substr(0, bar), v.substr(bar + 1));
    }
    templates_.push_back(std::move(t));
}

int TEntityLoader::IndexOfClass(const std::string& className) const
{
    const std::string& c = className;
    // The class as written first: templates whose classes differ only in case each place their own.
    auto find = [&]() -> int {
        int other = -1;
        for (std::size_t i = 0; i < templates_.size(); ++i) {
            if (templates_[i]->className == c)
                return static_cast<int>(i);
            if (other < 0 && plat::sameText(templates_[i]->className, c))
                other = static_cast<int>(i);
        }
        return other;
    };
    int i = find();
    // A class the scan did not list may still have a node of that text; reading it must not
    // ask for the same class again.
    if (i < 0 && !lookingUp_) {
        lookingUp_ = true;
        try {
            loadNodeTemplate(c);
        } catch (...) {
            lookingUp_ = false;
            throw;
        }
        lookingUp_ = false;
        i = find();
    }
    return i;
}

void TEntityLoader::loadNodeTemplate(const std::string& className) const
{
    // const_cast because the lookup that triggers this read is itself const.
    if (const TTemplateNode* node = FindFileNode(className)) {
        auto* self = const_cast<TEntityLoader*>(this);
        const std::string path = NodePath(node);
        // Read only when the file's own class matches: a node "door" from "door.big.qet" gives
        // class "door.big", which is not "door", so nothing is read.
        if (plat::sameText(classOfFile(path), className))
            self->ReadTemplate(path);
    }
}

void TEntityLoader::AssignClass(TQEntity& entity, const std::string& className) const
{
    const int i = IndexOfClass(className);
    // An unknown class only gains a classname attribute; the entity's other settings are left as
    // they were.
    if (i < 0) {
        entity.AddAttribute(TQAttribute("classname", className));
        return;
    }
    const TEntityTemplate& t = *templates_[static_cast<std::size_t>(i)];
    // The template's spelling of the class replaces the one asked for.
    entity.SetClassName(t.className);
    entity.SetName(t.className);
    entity.SetBrushEntity(t.brush);
    entity.SetExportOrigin(t.exportOrigin);
    entity.SetBounds(t.boundMin, t.boundMax);
    // Existing attributes are replaced: classname first, then the template's attributes in file
    // order.
    entity.ClearAttributes();
    entity.InsertAttribute(new TQAttribute("classname", t.className));
    for (const TQAttribute& a : t.attributes)
        entity.InsertAttribute(new TQAttribute(a.key, a.value));
}

void TEntityLoader::ApplyTemplate(TQEntity& entity) const
{
    const int i = IndexOfClass(entity.ClassName());
    // Unlike AssignClass, only bounds and flags change; attributes stay, and an unknown class goes
    // to the base class.
    if (i < 0) {
        TEntityClassSource::ApplyTemplate(entity);
        return;
    }
    const TEntityTemplate& t = *templates_[static_cast<std::size_t>(i)];
    entity.SetBounds(t.boundMin, t.boundMax);
    entity.SetBrushEntity(t.brush);
    entity.SetExportOrigin(t.exportOrigin);
}

const TEntityTemplate* TEntityLoader::CurrentTemplate() const
{
    if (!current_)
        return nullptr;
    // Looked up anew on each call, by the current entity's class.
    const int i = IndexOfClass(current_->ClassName());
    return i < 0 ? nullptr : templates_[static_cast<std::size_t>(i)].get();
}

void TEntityLoader::LoadTemplate(TTemplateNode&, const std::string& path)
{
    // A fresh entity each time: nothing of the previous class stays on it.
    auto entity = std::make_unique<TQEntity>();
    // The class comes from the path's file name; the node itself is not used. Replacing work_
    // releases the previous entity, and current_ follows it.
    AssignClass(*entity, classOfFile(path));
    work_ = std::move(entity);
    current_ = work_.get();
}

void TEntityLoader::GetHint(const TTemplateNode& node, std::string& hint) const
{
    // Folders with children give no hint; a hint is left unchanged when no template matches.
    if (node.HasChildren())
        return;
    const int i = IndexOfClass(node.text);
    if (i >= 0)
        hint = templates_[static_cast<std::size_t>(i)]->description;
}

bool TEntityLoader::TreeMouseDown(const TTemplateNode& node, TStatusSink* status) const
{
    if (node.HasChildren())
        return false;
    // Matched in any case, so "WorldSpawn" is refused too.
    if (plat::lowerCase(node.text) == "worldspawn") {
        if (status)
            status->SetStatusText("cannot place second worldspawn entity in map");
        return false;
    }
    return true;
}

bool TEntityLoader::TreeDragOver(const TQMovable* selected, const TTemplateNode* /*node*/) const
{
    return selected && selected->Kind() == TMovableKind::Entity;
}

bool TEntityLoader::TreeDragDrop(TQMovable& selected, TTemplateNode* node, plat::UserPrompts& prompts)
{
    if (selected.Kind() != TMovableKind::Entity)
        return false;
    auto& entity = static_cast<TQEntity&>(selected);
    const std::string name = entity.ClassName();
    TTemplateNode* folder = DropFolder(node);
    const std::string file = DropFile(folder, name, prompts);
    if (file.empty())
        return false;
    std::error_code ec;
    // Checked before saving, since afterwards the file always exists and only this tells whether a
    // new node is needed.
    const bool existed = fs::exists(file, ec);
    if (!ConfirmReplace("Replace Existing Entity Class ", file, prompts))
        return false;
    entity.SaveTemplate(file);
    if (existed) {
        // The class of the file actually written, whose spelling may differ from the entity's when
        // an existing file was matched.
        const std::string c = classOfFile(file);
        // Only the replaced file's template: one whose class differs in case has a file of its own.
        templates_.erase(std::remove_if(templates_.begin(), templates_.end(),
                                        [&](const auto& t) { return t->className == c; }),
                         templates_.end());
    } else {
        // The new node shows the entity's class name as its text.
        AddFileNode(folder, name, plat::extractFileName(file));
    }
    // Re-read and re-sorted so IndexOfClass finds the saved class from now on.
    ReadTemplate(file);
    sortTemplates();
    return true;
}

void TQEntity::SaveTemplate(const std::string& fileName) const
{
    // One line per key: a line break inside a value would start another key.
    auto clean = [](std::string s) {
        for (char& c : s)
            if (c == '\r' || c == '\n')
                c = ' ';
        return s;
    };
    auto vector = [](const TVec3& v) {
        return FormatFixedSignificant(v.x, 7, 4) + " " + FormatFixedSignificant(v.y, 7, 4) + " " +
               FormatFixedSignificant(v.z, 7, 4);
    };
    // Name and Description are both written as the class name; lines end in "\r\n".
    std::string text = "[EntDef]\r\nName=" + clean(className_) + "\r\nDescription=" + clean(className_) + "\r\n";
    if (box_) {
        // Bounds are centred on the origin from the box scale: scale 64 32 16 gives BoundMin -32
        // -16 -8 and BoundMax 32 16 8.
        const TVec3 s = box_->Scale();
        const TVec3 lo{-s.x * 0.5, -s.y * 0.5, -s.z * 0.5};
        const TVec3 hi{s.x * 0.5, s.y * 0.5, s.z * 0.5};
        text += "BoundMin=" + vector(lo) + "\r\nBoundMax=" + vector(hi) + "\r\n";
    }
    int k = 0;
    for (const TQAttribute* a : attributes_) {
        // classname is left out because reading takes the class from the file name.
        if (plat::sameText(a->key, "classname") || plat::sameText(a->key, "origin"))
            continue;
        // Attr keys are numbered from 0 without gaps, since the reader stops at the first missing
        // number.
        text += "Attr" + std::to_string(k) + "=" + clean(a->key) + "|" + clean(a->value) + "\r\n";
        ++k;
    }
    text += "Attributes=" + std::to_string(k) + "\r\n";
    plat::writeFileAtomic(fileName, text);
}

// ---------------------------------------------------------------- brush templates

std::unique_ptr<TQBrush> ReadBrushTemplate(const std::string& fileName)
{
    return ReadBrushTemplate(TQIniFile(plat::ProfileFile::readOnce(fileName)));
}

std::unique_ptr<TQBrush> ReadBrushTemplate(const TQIniFile& ini)
{
    const std::string fileName = ini.path().string();
    // fail always throws, so no code after a call to it runs.
    auto fail = [&](const std::string& why) {
        throw Exception("The brush template \"" + fileName + "\" is damaged: " + why + ".");
    };
    // Random bytes or a file of another kind has no BrushDef section at all.
    if (!ini.sectionExists("BrushDef"))
        fail("it holds no [BrushDef] section");
    auto brush = std::make_unique<TQBrush>();
    // The Name key, or "xxx" when it is absent, serves as both name and class.
    const std::string name = ini.readString("BrushDef", "Name", "xxx");
    brush->SetName(name);
    brush->SetClassName(name);
    // Checked as a typed size is: the brush would otherwise be placed as large as the number says.
    const std::string scale = Trim(ini.readString("BrushDef", "Scale", ""));
    try {
        // A missing scale gives a 32 by 32 by 32 brush.
        brush->SetScale(scale.empty() ? TVec3{32, 32, 32} : FieldVectorText(scale, TFieldKind::StoredSize, "[BrushDef] Scale"));
    } catch (const EFieldError& e) {
        std::string why = e.what();
        // The field error's last character is dropped because fail adds its own full stop.
        why.pop_back();
        fail(why);
    }
    const std::int32_t n = ini.readInteger("BrushDef", "Vertices", 0);
    const std::int32_t m = ini.readInteger("BrushDef", "Faces", 0);
    if (n < 0 || n > kMaxTemplateItems || m < 0 || m > kMaxTemplateItems)
        fail("it counts " + std::to_string(n) + " vertices and " + std::to_string(m) + " faces");
    // Every vertex but one at the centre has a key of its own: a count far above the keys is damage.
    std::vector<std::pair<std::string, std::string>> values = ini.sectionValues("vertices");
    // E.g. four vertex keys allow n up to 5, one vertex being left at the centre; n of 6 fails.
    if (static_cast<std::size_t>(n) > values.size() + 1)
        fail("it counts " + std::to_string(n) + " vertices but holds " + std::to_string(values.size()));
    for (std::int32_t i = 0; i < n; ++i) {
        // Keys are matched in any case ("V0" counts); a vertex without a key stays at the origin.
        Vertex v = MakeVertex({0, 0, 0});
        const std::string key = "v" + std::to_string(i);
        for (const auto& kv : values)
            if (plat::sameText(kv.first, key)) {
                std::string s = Trim(kv.second);
                try {
                    // The three numbers are parsed first so a malformed entry gives the "not three
                    // numbers" message; FieldVectorText then checks the position's range.
                    TVec3 p;
                    p.x = NextDouble(s);
                    p.y = NextDouble(s);
                    p.z = NextDouble(s);
                    v = MakeVertex(FieldVectorText(kv.second, TFieldKind::Corner, "[vertices] " + key));
                } catch (const EConvertError&) {
                    fail("vertex " + key + " is not three numbers");
                } catch (const EFieldError& e) {
                    std::string why = e.what();
                    why.pop_back();
                    fail(why);
                }
                break;
            }
        brush->AddVertex(v);
    }
    for (std::int32_t j = 0; j < m; ++j) {
        const std::string s = "face" + std::to_string(j);
        TIntegerCollection list;
        ini.ReadPolygonList(s, "VList", list);
        if (list.Count() < 3)
            fail("face " + std::to_string(j) + " has fewer than three vertices");
        // Every index must lie in 0 to n-1: with eight vertices, an index of 8 fails.
        for (int k = 0; k < list.Count(); ++k)
            if (list.GetItem(k) < 0 || list.GetItem(k) >= n)
                fail("face " + std::to_string(j) + " names vertex " + std::to_string(list.GetItem(k)));
        brush->AddFace(list);
        TQPlane plane;
        // A face without a name key is named after its section, e.g. "face0".
        plane.SetName(ini.readString(s, "name", s));
        // The plane runs through the face's first three vertices in list order.
        plane.Set3Points(VertexPosition(brush->GetFaceVertex(j, 0)), VertexPosition(brush->GetFaceVertex(j, 1)),
                         VertexPosition(brush->GetFaceVertex(j, 2)));
        brush->AddPlane(plane);
    }
    // A solid has at least four faces; fewer would be placed as a brush that cuts away what it
    // touches (such a brush was once marked negative).
    if (m < 4)
        fail("it has " + std::to_string(m) + (m == 1 ? " face" : " faces") + ", and a brush needs at least four");
    brush->BuildEdges();
    brush->SetChanged(true);
    return brush;
}

TBrushLoader::TBrushLoader()
{
    // The preview camera looks from (-72, -72, 72) at the origin, where templates are centred.
    camera_.SetPerspective(true);
    camera_.SetPosition({-72, -72, 72});
    camera_.LookAt({0, 0, 0});
    camera_.Update();
    SetExtension("qbt");
    fileImage_ = 3;
}

// The parsed brush is cached on the node, so later selections do not read the file again.
void TBrushLoader::ReadTemplate(TTemplateNode& node, const std::string& path)
{
    // A template that cannot be read leaves nothing to drag, not the one selected before.
    current_ = nullptr;
    if (!node.data.object)
        node.data.object = ReadBrushTemplate(path);
    current_ = node.data.object.get();
}

TQBrush* TBrushLoader::TemplateBrush(const std::string& name)
{
    // Null when no file node has that text; the brush stays owned by its node.
    TTemplateNode* node = FindFileNode(name);
    if (!node)
        return nullptr;
    if (!node->data.object)
        LoadTemplate(*node, NodePath(node));
    return static_cast<TQBrush*>(node->data.object.get());
}

void TBrushLoader::DrawPreview(TFastGraphBuffer& buffer, TFrameSink* panel)
{
    // Cleared first, the current brush drawn, then the axes over it; the frame is copied only when
    // a panel is given.
    buffer.Clear();
    if (TQBrush* b = CurrentBrush())
        b->Draw(camera_, 255, buffer);
    const TMapColors& c = DrawSettings().colors;
    camera_.DrawAxes(buffer, 64, c.xAxis, c.yAxis, c.zAxis);
    if (panel)
        panel->CopyFrame(buffer);
}

bool TBrushLoader::TreeDragOver(const TQMovable* selected, const TTemplateNode* /*node*/) const
{
    return selected && selected->Kind() == TMovableKind::Brush;
}

bool TBrushLoader::TreeDragDrop(TQMovable& selected, TTemplateNode* node, plat::UserPrompts& prompts)
{
    if (selected.Kind() != TMovableKind::Brush)
        return false;
    auto& brush = static_cast<TQBrush&>(selected);
    TTemplateNode* folder = DropFolder(node);
    const std::string file = DropFile(folder, brush.Name(), prompts);
    if (file.empty())
        return false;
    std::error_code ec;
    const bool existed = fs::exists(file, ec);
    if (!ConfirmReplace("Replace Existing Brush Template ", file, prompts))
        return false;
    brush.SaveTemplate(file);
    if (existed) {
        // The file's own node shows the new shape from now on.
        TTemplateNode* own = nullptr;
        for (TTemplateNode* n : AllNodes())
            if (n->parent == folder && n->data.isFile && n->fileName == plat::extractFileName(file))
                own = n;
        if (own) {
            own->data.object.reset();
            ReadTemplate(*own, file);
        } else {
            // With no node to show the new shape, the selection is dropped.
            current_ = nullptr;
        }
    } else {
        // The new node shows the brush's name as its text.
        AddFileNode(folder, brush.Name(), plat::extractFileName(file));
    }
    return true;
}

// ---------------------------------------------------------------- group templates

TGroupLoader::TGroupLoader()
{
    SetExtension("qgp");
    fileImage_ = 1;
}

TGroupLoader::~TGroupLoader() = default;

void TGroupLoader::LoadTemplate(TTemplateNode&, const std::string& path)
{
    // The selection and the old group are released before loading, so a load that throws leaves
    // nothing selected.
    current_ = nullptr;
    group_.reset();
    auto group = std::make_unique<TQGroup>();
    group->LoadFromFile(path);
    group_ = std::move(group);
    current_ = group_.get();
}

bool TGroupLoader::TreeDragOver(const TQMovable* selected, const TTemplateNode* /*node*/) const
{
    return selected && selected->Kind() == TMovableKind::Group;
}

bool TGroupLoader::TreeDragDrop(TQMovable& selected, TTemplateNode* node, plat::UserPrompts& prompts)
{
    if (selected.Kind() != TMovableKind::Group)
        return false;
    auto& group = static_cast<TQGroup&>(selected);
    TTemplateNode* folder = DropFolder(node);
    const std::string file = DropFile(folder, group.Name(), prompts);
    if (file.empty())
        return false;
    std::error_code ec;
    const bool existed = fs::exists(file, ec);
    if (!ConfirmReplace("Replace Existing Group Library entry ", file, prompts))
        return false;
    group.SaveToFile(file);
    // An existing file already has its node, and groups are read fresh on each selection, so
    // nothing else needs refreshing.
    if (!existed)
        AddFileNode(folder, group.Name(), plat::extractFileName(file));
    return true;
}

} // namespace vantor
