/*
 * Builds and stores the earlier edition's level objects: entity attributes, entities, groups and
 * brushes, and the blocks they take in a level or group file. Each entity mirrors four attribute
 * keys (classname, origin, spawnflags, angle) into its own fields. Groups pass visibility, change
 * marks, export, texture and target collection down to sub-groups, entities and brushes. Two
 * readers exist: `ReadBlock` reads the layout whose values sit quoted on a block's first line, and
 * `ReadOldBlock` reads the layout with one value per line. Both readers go through `ReadCount` and
 * the field checks, so a bad count or value becomes a `LevelFileDamaged` exception that names the
 * file and the line.
 */
#include "level-editor-mdi/v1core/model.h"

#include "level-editor-mdi/v1core/tagloaders.h"
#include "level-editor/common/draw/core/frame.h"

#include "level-editor/common/vcore/drawsettings.h"
#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/fgbuffer.h"

#include "level-editor/common/brush/world.h"
#include "level-editor/common/vcore/fieldvalues.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/numbers.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"

#include <algorithm>

namespace vantor1 {

using namespace vantor;

namespace {

// Turns the value from `RoundEven` into text. Origins are written to map source through this.
std::string wholeText(double v) { return std::to_string(RoundEven(v)); }

// Takes the next quoted token off the front of `line`. Successive calls therefore step through a
// block's first-line fields in order.
std::string nextQuoted(std::string& line)
{
    std::string token;
    NextQuoted(line, token);
    return token;
}

// A count word of the line just read; a negative count would drop the objects that follow it
// and read their lines as something else.
int countOf(const TTextFile& file, const std::string& word)
{
    // A word such as "-3" is refused here with its own message. A word like "-x" parses to the
    // default 0 and falls through to `FieldValue`, which rejects it.
    if (!word.empty() && word[0] == '-' && StrToIntDef(word, 0) < 0)
        LevelFileDamaged(file, "the count " + word + " is negative");
    // No number at all would read the rest of the file as something else.
    try {
        // The field error's text loses its last character before `LevelFileDamaged` adds its own
        // full stop. `LevelFileDamaged` always throws, so control never runs off the end of this
        // function.
        return static_cast<int>(FieldValue(word, TFieldKind::Count, "the count"));
    } catch (const EFieldError& e) {
        std::string why = e.what();
        why.pop_back();
        LevelFileDamaged(file, why);
    }
}

// Three numbers of the line just read, checked as typed ones of the kind are; one that is not
// refuses the file, naming the line and the field.
TVec3 checkedVector(const TTextFile& file, const std::string& text, TFieldKind kind, const std::string& caption)
{
    // Uses the same error handling as `countOf`. The caption names the object and field, for
    // example `brush "wall1" size`.
    try {
        return FieldVectorText(text, kind, caption);
    } catch (const EFieldError& e) {
        std::string why = e.what();
        why.pop_back();
        LevelFileDamaged(file, why);
    }
}

// Gives the caption prefix for a brush field, for example `brush "north wall" rotate` for the name
// "north wall".
std::string brushField(const TQBrush& brush, const char* field)
{
    return "brush \"" + brush.Name() + "\" " + field;
}

// Measures the lines still unread against the lines the count needs. Example: a file of 100 lines
// with 40 read and a count of 50 at 2 lines each needs 100, which exceeds the 60 left, so the file
// is refused. The 64-bit product cannot overflow for an int count.
void checkCount(const TTextFile& file, std::int64_t n, int linesEach)
{
    const std::int64_t left = std::int64_t(file.Lines().size()) - file.LineCounter();
    if (n * linesEach > left)
        LevelFileDamaged(file, "the count " + std::to_string(n) + " is more than the rest of the file holds");
}

// The word is consumed even when it does not parse, so later calls still read the following words.
double doubleOr(std::string& text, double def)
{
    std::string word;
    NextWord(text, word);
    try {
        return StrToDouble(word);
    } catch (const EConvertError&) {
        return def;
    }
}

// A lenient three-number reader for attribute values: missing or bad parts become 0. Example: "16
// abc" gives 16, 0, 0.
TVec3 vectorOr0(const std::string& text)
{
    std::string rest = text;
    TVec3 v;
    v.x = doubleOr(rest, 0);
    v.y = doubleOr(rest, 0);
    v.z = doubleOr(rest, 0);
    return v;
}

// Skips the block word and the brace of a first line.
std::string firstLineValues(TTextFile& file)
{
    // Reads the next line and drops its first two words (the block word and "{"). The quoted
    // values that remain are returned.
    std::string line = file.ReadLn(), word;
    NextWord(line, word);
    NextWord(line, word);
    return line;
}

// Visibility flags count as hidden only when they end in n or N. So "y" and an empty flag read as
// visible, and "N" as hidden.
bool lastIsN(const std::string& text)
{
    return !text.empty() && (text.back() == 'n' || text.back() == 'N');
}

void brushesChanged(TQBrushList& list)
{
    for (TQBrush* b : list)
        b->SetChanged(true);
}

} // namespace

// `dynamic_cast` tells an entity apart before the object's own `Kind()` is asked. A null object
// yields `Other`.
TMovableKind KindOf(const TQMovable* object)
{
    if (!object)
        return TMovableKind::Other;
    if (dynamic_cast<const TQEntity*>(object))
        return TMovableKind::Entity;
    return object->Kind();
}


// Returns the first description of something outside the world, or empty when everything fits. The
// loops keep running after a hit but skip every later check once `where` is set.
std::string LeavesWorld(TQMovable& object)
{
    std::string where;
    switch (KindOf(&object)) {
    case TMovableKind::Brush:
        return BrushLeavesWorld(static_cast<TQBrush&>(object));
    case TMovableKind::Entity: {
        auto& e = static_cast<TQEntity&>(object);
        for (TQBrush* b : e.Brushes())
            if (where.empty())
                where = BrushLeavesWorld(*b);
        // Only an entity without brushes is judged by its own origin. An entity with brushes is
        // judged by those brushes alone.
        if (where.empty() && e.Brushes().Count() == 0) {
            where = OutsideWorld(e.GetAbsoluteOrigin());
            if (!where.empty())
                where = "the entity \"" + e.DisplayName() + "\" lies at " + where;
        }
        return where;
    }
    case TMovableKind::Group: {
        auto& g = static_cast<TQGroup&>(object);
        for (TQBrush* b : g.Brushes())
            if (where.empty())
                where = BrushLeavesWorld(*b);
        for (TQEntity* e : g.Entities())
            if (where.empty())
                where = LeavesWorld(*e);
        for (TQGroup* sub : g.Groups())
            if (where.empty())
                where = LeavesWorld(*sub);
        return where;
    }
    default:
        return {};
    }
}

// ---- attribute ----

void TQAttribute::ExportToFile(std::vector<std::string>& lines) const
{
    // An attribute with an empty key or an empty value is not written at all.
    if (key.empty() || value.empty())
        return;
    // Only an entity's "origin" is rewritten. Its value comes from `GetAbsoluteOrigin()`, rounded
    // per axis, rather than the stored text.
    if (!plat::sameText(key, "origin") || !entity) {
        lines.push_back(QuoteStr(key) + QuoteStr(value));
        return;
    }
    TVec3 o = entity->GetAbsoluteOrigin();
    lines.push_back(QuoteStr(key) + QuoteStr(wholeText(o.x) + " " + wholeText(o.y) + " " + wholeText(o.z)));
}

// ---- entity ----

TQEntity::TQEntity() = default;
TQEntity::~TQEntity() = default;

void TQEntity::Draw(TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer)
{
    // Worldspawn never draws a marker of its own, only its brushes below. A brushless entity with
    // a bounds box draws that box; any other entity draws an origin cross, which uses the
    // unselected-entity colour when `colour` is the default.
    if (visible_ && !IsWorldspawn()) {
        const TVec3 o = GetAbsoluteOrigin();
        if (boundsBox_ && brushes_.Count() == 0) {
            boundsBox_->ApplyTransforms();
            boundsBox_->Draw(camera, colour, buffer);
        } else {
            const std::int32_t c =
                colour == kDefaultColour ? static_cast<std::int32_t>(DrawSettings().colors.UnselectedEntity) : colour;
            buffer.SetColor(static_cast<std::uint32_t>(c));
            DrawOriginCross(camera, o, buffer);
        }
        // Adds a 5 by 5 pixel box at the projected origin, but only when the camera can see that
        // point.
        if (camera.PointVisible(o)) {
            Vertex v = MakeVertex(o);
            camera.Project(v);
            buffer.FillBox(v.x - 2, v.y - 2, v.x + 2, v.y + 2);
        }
    }
    // This loop does not check `visible_`. `SetVisible` passes the flag on to each brush instead.
    for (int i = 0; i < brushes_.Count(); ++i)
        brushes_.GetBrush(i)->Draw(camera, colour, buffer);
}

void TQEntity::DrawFaces(const TCamera& camera, const TTexturePictures* pictures)
{
    if (visible_ && !IsWorldspawn() && boundsBox_ && brushes_.Count() == 0) {
        boundsBox_->ApplyTransforms();
        boundsBox_->DrawShaded(camera);
    }
    for (int i = 0; i < brushes_.Count(); ++i) {
        TQBrush* b = brushes_.GetBrush(i);
        // With no pictures the brushes are drawn shaded instead of textured.
        if (pictures)
            b->DrawTextured(camera, *pictures);
        else
            b->DrawShaded(camera);
    }
}

// The follower copies the bounds box's scale and rotation and sits at the origin plus
// `boxCentre_`. Without a box it gets a 64-unit scale at the plain origin. Shear is always reset
// to zero.
void TQEntity::SetFollower(TQMovable* follower)
{
    follower_ = follower;
    if (!follower_)
        return;
    if (boundsBox_) {
        follower_->SetScale(boundsBox_->Scale());
        follower_->SetOrigin(VectorAdd(origin_, boxCentre_));
        follower_->SetRotation(boundsBox_->Rotation());
    } else {
        follower_->SetScale({64, 64, 64});
        follower_->SetOrigin(origin_);
        follower_->SetRotation(rotation_);
    }
    follower_->SetShear({0, 0, 0});
}

void TQEntity::SetOrigin(const TVec3& v)
{
    // Writing the "origin" attribute keeps the attribute text and the field in agreement.
    // `ApplySpecialKey` then sets the origin again through the base setter, so this override is
    // not entered a second time.
    TQMovable::SetOrigin(v);
    if (follower_)
        follower_->SetOrigin(boundsBox_ ? VectorAdd(v, boxCentre_) : v);
    AddAttribute("origin", FloatToStr(v.x) + " " + FloatToStr(v.y) + " " + FloatToStr(v.z));
    // Brushes and the box are marked changed so their positions are worked out again from the new
    // origin.
    brushesChanged(brushes_);
    if (boundsBox_)
        boundsBox_->SetChanged(true);
}

void TQEntity::SetScale(const TVec3& v)
{
    TQMovable::SetScale(v);
    brushesChanged(brushes_);
}

void TQEntity::SetRotation(const TVec3& v)
{
    TQMovable::SetRotation(v);
    brushesChanged(brushes_);
}

void TQEntity::SetVisible(bool visible)
{
    TQMovable::SetVisible(visible);
    for (TQBrush* b : brushes_)
        b->SetVisible(visible);
    if (treeNode_) {
        // Tree icon 2 shows a visible entity and 6 a hidden one; `AddToTree` uses the same pair.
        treeNode_->SetImageIndex(visible ? 2 : 6);
        treeNode_->SetSelectedIndex(visible ? 2 : 6);
    }
}

TTreeNodeRef* TQEntity::AddToTree(TObjectTree& tree, TTreeNodeRef* parentNode, bool sort)
{
    // `BeginUpdate` is always matched by `EndUpdate`, including when adding a node throws. Brushes
    // are added unsorted, and only the parent's children are sorted, and only when `sort` is set.
    tree.BeginUpdate();
    try {
        treeNode_ = tree.AddChildObject(parentNode, DisplayName(), this);
        treeNode_->SetImageIndex(visible_ ? 2 : 6);
        treeNode_->SetSelectedIndex(visible_ ? 2 : 6);
        for (TQBrush* b : brushes_)
            b->AddToTree(tree, treeNode_, false);
        if (sort)
            tree.SortChildren(parentNode);
    } catch (...) {
        tree.EndUpdate();
        throw;
    }
    tree.EndUpdate();
    return treeNode_;
}

bool TQEntity::CanMoveTo(const TQMovable* target) const
{
    // Worldspawn can never be moved. Other entities move only to the root (null) or into a group.
    return !IsWorldspawn() && (!target || KindOf(target) == TMovableKind::Group);
}

void TQEntity::Assign(const TQEntity& source)
{
    // Copying onto itself is skipped, because the clears below would destroy the source first.
    if (&source == this)
        return;
    brushes_.Clear();
    attributes_.Clear();
    boundsBox_.reset();
    // `parent_` is copied, but the entity is not added to that parent's lists, and its tree node
    // is not copied.
    SetName(source.DisplayName());
    className_ = source.className_;
    spawnFlags_ = source.spawnFlags_;
    parent_ = source.parent_;
    // `SetVisible` runs while `brushes_` is still empty, so none of the copied brushes receives
    // this flag.
    SetVisible(source.visible_);
    if (source.boundsBox_) {
        boundsBox_.reset(CopyBrush(*source.boundsBox_));
        boundsBox_->SetParent(this);
        boxCentre_ = source.boxCentre_;
    }
    // Attributes are replayed through `AddAttribute`. The origin, angle, class and spawn flags
    // therefore come from the source's attribute texts, not from its fields.
    for (const TQAttribute* a : source.attributes_)
        InsertAttribute(*a);
    for (const TQBrush* b : source.brushes_)
        AddBrush(CopyBrush(*b));
}

void TQEntity::AssignTemplate(const TTagEntityTemplate* tmpl)
{
    // A null template changes nothing.
    if (!tmpl)
        return;
    className_ = tmpl->className;
    SetName(tmpl->className);
    // The spawn flags start at 0 and change only if the template's attributes include
    // "spawnflags".
    spawnFlags_ = 0;
    SetBounds(tmpl->boundMin, tmpl->boundMax);
    attributes_.Clear();
    AddAttribute("classname", tmpl->className);
    for (const TQAttribute* a : tmpl->attributes)
        InsertAttribute(*a);
}

// Keys are matched without regard to case, and the first match wins. The result is -1 when no key
// matches.
int TQEntity::IndexOfKey(const std::string& key) const
{
    for (int i = 0; i < attributes_.Count(); ++i)
        if (plat::sameText(attributes_.Get(i)->key, key))
            return i;
    return -1;
}

std::string TQEntity::Value(const std::string& key) const
{
    int i = IndexOfKey(key);
    return i < 0 ? std::string() : attributes_.Get(i)->value;
}

void TQEntity::AddAttribute(const std::string& key, const std::string& value)
{
    // An existing key, matched in any case, keeps its written case and takes the new value;
    // otherwise a new attribute is appended. In both cases the special keys are applied
    // afterwards.
    int i = IndexOfKey(key);
    TQAttribute* a;
    if (i >= 0) {
        a = attributes_.Get(i);
        a->value = value;
    } else {
        auto fresh = std::make_unique<TQAttribute>();
        // The key keeps the case it was written with (the game matches keys exactly); every
        // look-up of a key ignores case.
        fresh->key = key;
        fresh->value = value;
        fresh->entity = this;
        a = fresh.get();
        attributes_.Add(fresh.release());
    }
    ApplySpecialKey(*a);
}

void TQEntity::InsertAttribute(const TQAttribute& attribute) { AddAttribute(attribute.key, attribute.value); }

// `index` must be a valid position. Removing "origin" or "angle" leaves the origin and rotation
// fields as they were; only "spawnflags" resets its field.
void TQEntity::DeleteAttribute(int index)
{
    TQAttribute* a = attributes_.Get(index);
    if (plat::sameText(a->key, "spawnflags"))
        spawnFlags_ = 0;
    attributes_.Delete(index);
    delete a;
}

void TQEntity::ApplySpecialKey(TQAttribute& attribute)
{
    if (plat::sameText(attribute.key, "classname")) {
        className_ = attribute.value;
        // The tree node is renamed only while the entity has no name of its own.
        if (name_.empty() && treeNode_)
            treeNode_->SetText(DisplayName());
    } else if (plat::sameText(attribute.key, "origin")) {
        // Uses the base setter, so setting the origin from the attribute does not rewrite the
        // attribute.
        TQMovable::SetOrigin(vectorOr0(attribute.value));
    } else if (plat::sameText(attribute.key, "spawnflags")) {
        // Normalises the value text. Example: " 3 " becomes 3 and is stored back as "3"; "abc"
        // becomes 0 and "0".
        spawnFlags_ = StrToIntDef(Trim(attribute.value), 0);
        attribute.value = std::to_string(spawnFlags_);
    } else if (plat::sameText(attribute.key, "angle")) {
        // Only the first number is used, and it goes into the z rotation. Example: "90" sets r.z
        // to 90 and leaves x and y as they were.
        TVec3 r = rotation_;
        r.z = vectorOr0(attribute.value).x;
        TQMovable::SetRotation(r);
    }
}

void TQEntity::AddBrush(TQBrush* brush)
{
    // The list takes the brush over. The brush is marked changed so it is placed again under this
    // entity.
    brush->SetParent(this);
    brush->SetChanged(true);
    brushes_.Add(brush);
}

bool TQEntity::SubtractBrushes()
{
    // On false nothing was subtracted and the brushes are left as they were. On success every
    // brush in the list is re-parented and marked changed.
    if (!brushes_.ApplySubtraction())
        return false;
    for (TQBrush* b : brushes_) {
        b->SetParent(this);
        b->SetChanged(true);
    }
    return true;
}

void TQEntity::SetBoundsBox(TQBrush* brush)
{
    // The previous box is destroyed. Passing null leaves the entity without a box.
    boundsBox_.reset(brush);
    if (brush)
        brush->SetParent(this);
}

void TQEntity::SetBounds(const TVec3& min, const TVec3& max)
{
    // Example: min (-16,-16,-24) and max (16,16,32) give a scale of (32,32,56) and a centre of
    // (0,0,4). That centre is kept in `boxCentre_` for the follower.
    auto box = std::make_unique<TQBrush>();
    box->MakeCube();
    box->SetName("bounds");
    TVec3 size = VectorSubtract(max, min);
    box->SetScale(size);
    boxCentre_ = ScaleVector(VectorAdd(min, max), 0.5);
    box->SetOrigin(boxCentre_);
    SetBoundsBox(box.release());
}

void TQEntity::CentreOnBrushes()
{
    // Without brushes, or when no brush has working vertices, nothing moves.
    if (brushes_.Count() == 0)
        return;
    TVec3 lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
    bool any = false;
    for (int i = 0; i < brushes_.Count(); ++i) {
        TQBrush* b = brushes_.GetBrush(i);
        for (int k = 0; k < b->VertexCount(); ++k) {
            TVec3 p = VertexPosition(b->GetWorkingVertex(k));
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
            any = true;
        }
    }
    if (!any)
        return;
    // Each brush's origin is moved back by the same shift that moves the entity's origin forward.
    // Example: origin x 0 and vertices spanning x 100 to 200 give a centre of 150; a brush at x
    // 150 moves to 0 and the entity moves to 150.
    const TVec3 centre = ScaleVector(VectorAdd(lo, hi), 0.5);
    const TVec3 shift = VectorSubtract(centre, origin_);
    for (TQBrush* b : brushes_)
        b->SetOrigin(VectorSubtract(b->Origin(), shift));
    SetOrigin(centre);
}

bool TQEntity::PlayerStartOrigin(TVec3& point) const
{
    bool start = false;
    // Any attribute whose value is exactly "info_player_start" counts, not only "classname". Case
    // must match.
    for (const TQAttribute* a : attributes_)
        start = start || a->value == "info_player_start";
    int i = IndexOfKey("origin");
    if (!start || i < 0)
        return false;
    std::string rest = attributes_.Get(i)->value;
    double parts[3] = {0, 0, 0};
    // Each part is cut at the next single space, and at most three parts are read; missing parts
    // stay 0. Example: "64 -32 24" gives 64, -32 and 24.
    for (double& p : parts) {
        std::string::size_type blank = rest.find(' ');
        std::string part = rest.substr(0, blank);
        rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
        p = StrToIntDef(part, 0);
    }
    point = {parts[0], parts[1], parts[2]};
    return true;
}

namespace {

// Uses a linear, case-sensitive check; callers pass values that are already lower-cased.
void addOnce(std::vector<std::string>& list, const std::string& value)
{
    for (const std::string& v : list)
        if (v == value)
            return;
    list.push_back(value);
}

} // namespace

void TQEntity::CollectTargets(std::vector<std::string>& targets, std::vector<std::string>& names) const
{
    for (const TQAttribute* a : attributes_) {
        if (a->value.empty())
            continue;
        // Both "target" and "killtarget" go to `targets`, and "targetname" goes to `names`.
        // Attributes with empty values are skipped.
        if (plat::sameText(a->key, "target") || plat::sameText(a->key, "killtarget"))
            addOnce(targets, AnsiLowerCase(a->value));
        else if (plat::sameText(a->key, "targetname"))
            addOnce(names, AnsiLowerCase(a->value));
    }
}

void TQEntity::RenameTargets(const std::vector<std::string>& oldNames, const std::vector<std::string>& newNames)
{
    for (TQAttribute* a : attributes_) {
        // Covers every key that starts with "target" in any case, including "targetname", but not
        // "killtarget". Values are compared lower-cased, so `oldNames` must be lower-case. The
        // first match is replaced by the name at the same index, and pairs past the shorter list
        // are ignored.
        if (!plat::sameText(a->key.substr(0, 6), "target"))
            continue;
        const std::string lower = AnsiLowerCase(a->value);
        for (std::size_t i = 0; i < oldNames.size() && i < newNames.size(); ++i)
            if (oldNames[i] == lower) {
                a->value = newNames[i];
                break;
            }
    }
}

void TQEntity::ExportMap(std::vector<std::string>& lines, bool visibleOnly)
{
    // Worldspawn is always exported. Other entities are left out when hidden and `visibleOnly` is
    // set.
    if (visibleOnly && !visible_ && !IsWorldspawn())
        return;
    lines.push_back("{");
    // A brush entity's position is carried by its brushes, so its "origin" key is not written.
    const bool hasBrushes = brushes_.Count() > 0;
    for (const TQAttribute* a : attributes_)
        if (!hasBrushes || !plat::sameText(a->key, "origin"))
            a->ExportToFile(lines);
    if (hasBrushes)
        brushes_.ExportMap(lines, visibleOnly);
    lines.push_back("}");
}

void TQEntity::WriteBlock(TTextFile& file)
{
    // The counts are written before their lists so that the reader can size them with `ReadCount`.
    // Only the first word of each count line is read back, so the "//#" note after it is ignored.
    file.WriteLn("Entity   { " + QuoteStr(BoolToYN(visible_)) + QuoteStr(className_) + QuoteStr(Name()) +
                 QuoteStr(std::to_string(spawnFlags_)));
    file.WriteLn(std::to_string(attributes_.Count()) + "    //# attributes");
    for (const TQAttribute* a : attributes_)
        file.WriteLn(QuoteStr(a->key) + QuoteStr(a->value));
    file.WriteLn(std::to_string(brushes_.Count()) + "    //# brushes");
    for (TQBrush* b : brushes_)
        WriteBrushBlock(*b, file);
    file.WriteLn("}  EndEntity ");
}

namespace {

// A read entity holds exactly the keys of its file, in their case: the class's template gives it
// only its bounds box, its default attributes belong to an entity placed from it. The class of
// the block's first line stands in for a "classname" the file does not hold.
void readAttributes(TQEntity& entity, const std::string& className,
                    const std::vector<std::pair<std::string, std::string>>& attributes, const TReadContext& context)
{
    // A class the templates do not know leaves the entity without a bounds box.
    TVec3 lo, hi;
    if (context.templates && context.templates->Bounds(className, lo, hi))
        entity.SetBounds(lo, hi);
    const bool named = std::any_of(attributes.begin(), attributes.end(),
                                   [](const auto& a) { return plat::sameText(a.first, "classname"); });
    if (!named)
        entity.AddAttribute("classname", className);
    // The file's attributes go through `AddAttribute` in file order, so origin, angle and spawn
    // flags take effect as they are read.
    for (const auto& [key, value] : attributes)
        entity.AddAttribute(key, value);
}

void readBrushes(TQEntity* entity, TQGroup* group, TTextFile& file, const TReadContext& context, bool old)
{
    // The caller gives either an entity or a group, never both. A brush whose reader returns false
    // is dropped, and its `unique_ptr` frees it.
    const int n = ReadCount(file);
    for (int i = 0; i < n; ++i) {
        auto b = std::make_unique<TQBrush>();
        bool ok = old ? ReadOldBrushBlock(*b, file, context) : ReadBrushBlock(*b, file, context);
        if (!ok)
            continue;
        if (entity)
            entity->AddBrush(b.release());
        else
            group->AddBrush(b.release());
    }
}

} // namespace

void TQEntity::ReadBlock(TTextFile& file, const TReadContext& context)
{
    // The first line carries four quoted values: visible flag, class, name and flags.
    std::string line = firstLineValues(file);
    const bool visible = !lastIsN(nextQuoted(line));
    const std::string className = nextQuoted(line);
    const std::string name = nextQuoted(line);
    const std::string flags = nextQuoted(line);
    const int n = ReadCount(file);
    std::vector<std::pair<std::string, std::string>> attributes;
    for (int i = 0; i < n; ++i) {
        std::string a = file.ReadLn();
        std::string key = nextQuoted(a);
        attributes.emplace_back(key, nextQuoted(a));
    }
    // Starts from the first-line flags, but a "spawnflags" attribute overrides them. Without that
    // attribute they are reset to 0 below, so the first-line field never survives.
    spawnFlags_ = StrToIntDef(Trim(flags), 0);
    readAttributes(*this, className, attributes, context);
    SetName(name);
    if (IndexOfKey("spawnflags") < 0)
        spawnFlags_ = 0;
    readBrushes(this, nullptr, file, context, false);
    // Consumes the "}  EndEntity" line. `SetVisible` comes after the brushes so that they receive
    // the flag.
    file.ReadLn();
    SetVisible(visible);
}

void TQEntity::ReadOldBlock(TTextFile& file, const TReadContext& context)
{
    // Reads one value per line: visible flag, class, name, then a line holding the flags and the
    // attribute count.
    const bool visible = !lastIsN(Trim(file.ReadLn()));
    const std::string className = Trim(file.ReadLn());
    const std::string name = Trim(file.ReadLn());
    std::string counts = file.ReadLn(), word;
    NextWord(counts, word);
    const std::int32_t flags = StrToIntDef(word, 0);
    NextWord(counts, word);
    const int n = countOf(file, word);
    // Each attribute takes two lines, a key line and a value line.
    checkCount(file, n, 2);
    std::vector<std::pair<std::string, std::string>> attributes;
    for (int i = 0; i < n; ++i) {
        std::string key = file.ReadLn();
        attributes.emplace_back(key, file.ReadLn());
    }
    readAttributes(*this, className, attributes, context);
    SetName(name);
    // This layout keeps the spawn flags in their own field: they become the attribute that the
    // later layout and the map source carry them in.
    if (flags != 0 && IndexOfKey("spawnflags") < 0)
        AddAttribute("spawnflags", std::to_string(flags));
    // The field keeps the number from the counts line even when the file's own "spawnflags"
    // attribute says otherwise.
    spawnFlags_ = flags;
    const std::string boxFlag = file.ReadLn();
    const bool box = boxFlag == "y" || boxFlag == "Y";
    // The box size line is always read, even when the flag does not ask for a box.
    const std::string boxLine = file.ReadLn();
    if (box) {
        auto b = std::make_unique<TQBrush>();
        b->MakeCube();
        // This box replaces any box the class template gave in `readAttributes`.
        b->SetScale(checkedVector(file, boxLine, TFieldKind::StoredSize, "entity \"" + Name() + "\" box size"));
        SetBoundsBox(b.release());
    }
    readBrushes(this, nullptr, file, context, true);
    file.ReadLn();
    SetVisible(visible);
}

// ---- group ----

TQGroup::TQGroup()
{
    // A new group starts at a 64-unit scale, the same size an entity without a box gives its
    // follower.
    className_ = "group";
    TQMovable::SetScale({64, 64, 64});
}

void TQGroup::Draw(TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer)
{
    // The group's own cross is drawn only when a colour other than the default is passed.
    if (colour != kDefaultColour && visible_) {
        buffer.SetColor(static_cast<std::uint32_t>(colour));
        DrawOriginCross(camera, GetAbsoluteOrigin(), buffer);
    }
    for (TQGroup* g : groups_)
        g->Draw(camera, colour, buffer);
    // Brushes and entities keep the passed colour only when it is the selected-object colour.
    // Otherwise they get the default and draw in their own colours. Sub-groups always receive the
    // passed colour.
    const std::int32_t members =
        colour == static_cast<std::int32_t>(DrawSettings().colors.SelectedObject) ? colour : kDefaultColour;
    for (int i = 0; i < brushes_.Count(); ++i)
        brushes_.GetBrush(i)->Draw(camera, members, buffer);
    for (TQEntity* e : entities_)
        e->Draw(camera, members, buffer);
}

void TQGroup::DrawFaces(const TCamera& camera, const TTexturePictures* pictures)
{
    for (TQGroup* g : groups_)
        g->DrawFaces(camera, pictures);
    for (int i = 0; i < brushes_.Count(); ++i) {
        TQBrush* b = brushes_.GetBrush(i);
        if (pictures)
            b->DrawTextured(camera, *pictures);
        else
            b->DrawShaded(camera);
    }
    for (TQEntity* e : entities_)
        e->DrawFaces(camera, pictures);
}

void TQGroup::MarkChanged()
{
    // Reaches the brushes of member entities and sub-groups as well, so a moved group gets all its
    // geometry worked out again.
    brushesChanged(brushes_);
    for (TQEntity* e : entities_)
        brushesChanged(e->Brushes());
    for (TQGroup* g : groups_)
        g->MarkChanged();
}

void TQGroup::SetFollower(TQMovable* follower)
{
    follower_ = follower;
    if (!follower_)
        return;
    // The follower copies the group's scale, rotation and origin, and its shear is reset.
    follower_->SetScale(scale_);
    follower_->SetRotation(rotation_);
    follower_->SetOrigin(origin_);
    follower_->SetShear({0, 0, 0});
}

void TQGroup::SetOrigin(const TVec3& v)
{
    TQMovable::SetOrigin(v);
    if (follower_)
        follower_->SetOrigin(origin_);
    MarkChanged();
}

void TQGroup::SetScale(const TVec3& v)
{
    // Each axis is held at 1 or above. Example: (0,-5,32) becomes (1,1,32). Reading a group passes
    // through this clamp too.
    TQMovable::SetScale({std::max(1.0, v.x), std::max(1.0, v.y), std::max(1.0, v.z)});
    if (follower_)
        follower_->SetScale(scale_);
    MarkChanged();
}

void TQGroup::SetRotation(const TVec3& v)
{
    TQMovable::SetRotation(v);
    if (follower_)
        follower_->SetRotation(rotation_);
    MarkChanged();
}

void TQGroup::SetVisible(bool visible)
{
    TQMovable::SetVisible(visible);
    for (TQBrush* b : brushes_)
        b->SetVisible(visible);
    for (TQEntity* e : entities_)
        e->SetVisible(visible);
    for (TQGroup* g : groups_)
        g->SetVisible(visible);
    if (treeNode_) {
        // Tree icon 1 shows a visible group and 5 a hidden one.
        treeNode_->SetImageIndex(visible ? 1 : 5);
        treeNode_->SetSelectedIndex(visible ? 1 : 5);
    }
}

TTreeNodeRef* TQGroup::AddToTree(TObjectTree& tree, TTreeNodeRef* parentNode, bool sort)
{
    tree.BeginUpdate();
    try {
        treeNode_ = tree.AddChildObject(parentNode, Name(), this);
        treeNode_->SetImageIndex(visible_ ? 1 : 5);
        treeNode_->SetSelectedIndex(visible_ ? 1 : 5);
        // Children are added in the order sub-groups, entities, brushes; only the parent's
        // children are sorted.
        for (TQGroup* g : groups_)
            g->AddToTree(tree, treeNode_, false);
        for (TQEntity* e : entities_)
            e->AddToTree(tree, treeNode_, false);
        for (TQBrush* b : brushes_)
            b->AddToTree(tree, treeNode_, false);
        if (sort)
            tree.SortChildren(parentNode);
    } catch (...) {
        tree.EndUpdate();
        throw;
    }
    tree.EndUpdate();
    return treeNode_;
}

bool TQGroup::CanMoveTo(const TQMovable* target) const
{
    // A group moves to the root or into another group. The target may be neither the group itself
    // nor one for which `IsAncestorOf` reports this group above it.
    return !target || (KindOf(target) == TMovableKind::Group && target != this && !IsAncestorOf(target));
}

void TQGroup::Assign(const TQGroup& source)
{
    if (&source == this)
        return;
    groups_.Clear();
    entities_.Clear();
    brushes_.Clear();
    SetName(source.Name());
    parent_ = source.parent_;
    // The base setters copy the transforms without the clamp, follower update or change marks of
    // this class's setters.
    TQMovable::SetScale(source.scale_);
    TQMovable::SetRotation(source.rotation_);
    TQMovable::SetOrigin(source.origin_);
    // Sub-groups and entities are copied in depth through their own `Assign`, and brushes through
    // `CopyBrush`.
    for (const TQGroup* g : source.groups_) {
        auto copy = std::make_unique<TQGroup>();
        copy->Assign(*g);
        AddGroup(copy.release());
    }
    for (const TQEntity* e : source.entities_) {
        auto copy = std::make_unique<TQEntity>();
        copy->Assign(*e);
        AddEntity(copy.release());
    }
    for (const TQBrush* b : source.brushes_)
        AddBrush(CopyBrush(*b));
    // Comes last so that the flag reaches every copied child.
    SetVisible(source.visible_);
}

void TQGroup::AddGroup(TQGroup* group)
{
    group->SetParent(this);
    // The whole added subtree is marked changed, so it is placed again under its new parent.
    group->MarkChanged();
    groups_.Add(group);
}

void TQGroup::AddEntity(TQEntity* entity)
{
    entity->SetParent(this);
    // Only the entity's brushes are marked changed; its bounds box is not.
    brushesChanged(entity->Brushes());
    entities_.Add(entity);
}

void TQGroup::AddBrush(TQBrush* brush)
{
    brush->SetParent(this);
    brush->SetChanged(true);
    brushes_.Add(brush);
}

bool TQGroup::SubtractBrushes()
{
    if (!brushes_.ApplySubtraction())
        return false;
    for (TQBrush* b : brushes_) {
        b->SetParent(this);
        b->SetChanged(true);
    }
    return true;
}

void TQGroup::ExportBrushes(std::vector<std::string>& lines, bool visibleOnly)
{
    brushes_.ExportMap(lines, visibleOnly);
    for (TQGroup* g : groups_)
        g->ExportBrushes(lines, visibleOnly);
}

void TQGroup::ExportEntities(std::vector<std::string>& lines, bool visibleOnly)
{
    for (TQEntity* e : entities_)
        e->ExportMap(lines, visibleOnly);
    for (TQGroup* g : groups_)
        g->ExportEntities(lines, visibleOnly);
}

void TQGroup::CollectTextures(std::vector<std::string>& names) const
{
    brushes_.CollectTextures(names);
    for (const TQEntity* e : entities_)
        e->CollectTextures(names);
    for (const TQGroup* g : groups_)
        g->CollectTextures(names);
}

void TQGroup::CollectTargets(std::vector<std::string>& targets, std::vector<std::string>& names) const
{
    // Sub-groups are visited before member entities.
    for (const TQGroup* g : groups_)
        g->CollectTargets(targets, names);
    for (const TQEntity* e : entities_)
        e->CollectTargets(targets, names);
}

void TQGroup::RenameTargets(const std::vector<std::string>& oldNames, const std::vector<std::string>& newNames)
{
    for (TQGroup* g : groups_)
        g->RenameTargets(oldNames, newNames);
    for (TQEntity* e : entities_)
        e->RenameTargets(oldNames, newNames);
}

bool TQGroup::Contains(const TQMovable* object) const
{
    // Compares by address only. The search covers this group, its brushes, its entities and their
    // brushes, then sub-groups recursively.
    if (object == this)
        return true;
    for (const TQBrush* b : brushes_)
        if (b == object)
            return true;
    for (const TQEntity* e : entities_) {
        if (e == object)
            return true;
        for (const TQBrush* b : e->Brushes())
            if (b == object)
                return true;
    }
    for (const TQGroup* g : groups_)
        if (g->Contains(object))
            return true;
    return false;
}

void TQGroup::WriteBlock(TTextFile& file)
{
    // Blocks are written in the order sub-groups, brushes, entities, each after its count.
    // `ReadBlock` and `ReadOldBlock` read in the same order, so the two must stay in step.
    file.WriteLn("Group   { " + QuoteStr(BoolToYN(visible_)) + QuoteStr(Name()) + QuoteStr(VectorToStrExact(scale_)) +
                 QuoteStr(VectorToStrExact(rotation_)) + QuoteStr(VectorToStrExact(origin_)));
    file.WriteLn(std::to_string(groups_.Count()) + "     //# Groups");
    for (TQGroup* g : groups_)
        g->WriteBlock(file);
    file.WriteLn(std::to_string(brushes_.Count()) + "    //# brushes");
    for (TQBrush* b : brushes_)
        WriteBrushBlock(*b, file);
    file.WriteLn(std::to_string(entities_.Count()) + "    //# entities");
    for (TQEntity* e : entities_)
        e->WriteBlock(file);
    file.WriteLn("}  EndGroup ");
}

void TQGroup::ReadBlock(TTextFile& file, const TReadContext& context)
{
    // The first line carries five quoted values: visible flag, name, scale, rotation and
    // translation.
    std::string line = firstLineValues(file);
    const bool visible = YNToBool(nextQuoted(line));
    SetName(nextQuoted(line));
    const std::string what = "group \"" + Name() + "\" ";
    // Goes through this class's setters, so the scale is clamped to at least 1 and each step marks
    // the subtree changed.
    SetScale(checkedVector(file, nextQuoted(line), TFieldKind::GroupScale, what + "scale"));
    SetRotation(checkedVector(file, nextQuoted(line), TFieldKind::Angle, what + "rotate"));
    SetOrigin(checkedVector(file, nextQuoted(line), TFieldKind::Coordinate, what + "translate"));
    className_ = "group";
    int n = ReadCount(file);
    for (int i = 0; i < n; ++i) {
        auto g = std::make_unique<TQGroup>();
        g->ReadBlock(file, context);
        AddGroup(g.release());
    }
    readBrushes(nullptr, this, file, context, false);
    n = ReadCount(file);
    for (int i = 0; i < n; ++i) {
        auto e = std::make_unique<TQEntity>();
        e->ReadBlock(file, context);
        AddEntity(e.release());
    }
    // Consumes the "}  EndGroup" line. `SetVisible` runs after every child is in place.
    file.ReadLn();
    SetVisible(visible);
}

void TQGroup::ReadOldBlock(TTextFile& file, const TReadContext& context)
{
    // Same order as `ReadBlock`, but with one value per line.
    const bool visible = !lastIsN(Trim(file.ReadLn()));
    SetName(Trim(file.ReadLn()));
    const std::string what = "group \"" + Name() + "\" ";
    SetScale(checkedVector(file, file.ReadLn(), TFieldKind::GroupScale, what + "scale"));
    SetRotation(checkedVector(file, file.ReadLn(), TFieldKind::Angle, what + "rotate"));
    SetOrigin(checkedVector(file, file.ReadLn(), TFieldKind::Coordinate, what + "translate"));
    className_ = "group";
    int n = ReadCount(file);
    for (int i = 0; i < n; ++i) {
        auto g = std::make_unique<TQGroup>();
        g->ReadOldBlock(file, context);
        AddGroup(g.release());
    }
    readBrushes(nullptr, this, file, context, true);
    n = ReadCount(file);
    for (int i = 0; i < n; ++i) {
        auto e = std::make_unique<TQEntity>();
        e->ReadOldBlock(file, context);
        AddEntity(e.release());
    }
    file.ReadLn();
    SetVisible(visible);
}

void TQGroup::SaveToFile(const std::string& fileName)
{
    TTextFile file(fileName, TTextFile::ModeWrite);
    file.WriteLn(FileHeader);
    WriteBlock(file);
    file.Save();
}

void TQGroup::LoadFromFile(const std::string& fileName, const TReadContext& context)
{
    TTextFile file(fileName, TTextFile::ModeRead);
    // Reading is positional: a file of another kind (or random bytes) would read as an empty
    // nameless group.
    {
        // A second handle reads the first two lines. The check therefore happens before anything
        // of the current group is cleared, and a file that fails it leaves the group untouched.
        TTextFile peek(fileName, TTextFile::ModeRead);
        std::string start, word;
        if (!peek.EndOfFile())
            peek.ReadLn();
        if (!peek.EndOfFile())
            start = Trim(peek.ReadLn());
        NextWord(start, word);
        if (word != "Group")
            throw Exception("The group file \"" + fileName +
                            "\" is damaged: line 2 does not begin a group (\"Group {\") block.");
    }
    // Only the "Group" check above comes before the contents go. Anything `ReadBlock` raises comes
    // after them.
    groups_.Clear();
    entities_.Clear();
    brushes_.Clear();
    try {
        file.ReadLn();
        ReadBlock(file, context);
    } catch (const EListError&) {
        // A part of a group is not the group that was saved.
        throw Exception("The group file \"" + fileName + "\" is damaged: it ends before the group is complete.");
    }
    // A loaded group is always placed at the zero origin, whatever translation its file stored.
    SetOrigin({0, 0, 0});
}

// ---- brush blocks ----

void WriteBrushBlock(TQBrush& brush, TTextFile& file)
{
    // The class "custom", in any case, marks a brush whose geometry is stored in the file. Other
    // brushes store only their face settings, and their shape comes from the template when read.
    const bool custom = AnsiLowerCase(brush.ClassName()) == "custom";
    file.WriteLn("Brush { " + QuoteStr(BoolToYN(brush.Visible())) + QuoteStr(brush.ClassName()) +
                 QuoteStr(brush.Name()) + QuoteStr(VectorToStrExact(brush.Scale())) +
                 QuoteStr(VectorToStrExact(brush.Rotation())) + QuoteStr(VectorToStrExact(brush.Origin())) +
                 QuoteStr(VectorToStrExact(brush.Shear())) + QuoteStr(BoolToYN(brush.Negative())));
    if (custom) {
        // Writes a custom brush's vertex count and then its local vertices.
        file.WriteInt(brush.VertexCount());
        for (int k = 0; k < brush.VertexCount(); ++k)
            file.WriteVector(VertexPosition(brush.GetVertex(k)));
    }
    file.WriteInt(brush.PlaneCount());
    for (int i = 0; i < brush.PlaneCount(); ++i) {
        const TQPlane* p = brush.GetPlane(i);
        // Each face line holds the quoted name and texture, then h and v offsets, rotation, and h
        // and v scale. The readers expect exactly this order.
        file.WriteLn(QuoteStr(p->Name()) + QuoteStr(p->Texture()) + std::to_string(p->xOffset) + " " +
                     std::to_string(p->yOffset) + " " + std::to_string(p->rotation) + " " +
                     FloatToStrExact(p->XScale()) + " " + FloatToStrExact(p->YScale()) + " ");
        if (custom && i < brush.FaceCount()) {
            // An index line is the vertex count followed by the indices, for example "4 0 1 2 3 ".
            std::string line = std::to_string(brush.FaceVertexCount(i)) + " ";
            for (int j = 0; j < brush.FaceVertexCount(i); ++j)
                line += std::to_string(brush.FaceVertexIndex(i, j)) + " ";
            file.WriteLn(line);
        }
    }
    file.WriteLn("}  EndBrush ");
}

namespace {

void readFaceValues(const TTextFile& file, TQPlane& plane, std::string& line)
{
    // Each of the five words is checked against its field kind. The caption names the face, for
    // example `face "top" texture scale v`. `LevelFileDamaged` throws, so the lambda returns only
    // values that passed.
    auto next = [&](TFieldKind kind, const char* field) {
        std::string word;
        NextWord(line, word);
        try {
            return FieldValue(word, kind, "face \"" + plane.Name() + "\" " + field);
        } catch (const EFieldError& e) {
            std::string why = e.what();
            why.pop_back();
            LevelFileDamaged(file, why);
        }
    };
    plane.xOffset = static_cast<std::int32_t>(next(TFieldKind::TextureShift, "texture offset h"));
    plane.yOffset = static_cast<std::int32_t>(next(TFieldKind::TextureShift, "texture offset v"));
    plane.rotation = static_cast<std::int32_t>(next(TFieldKind::WholeAngle, "texture rotate"));
    plane.SetXScale(next(TFieldKind::Scale, "texture scale h"));
    plane.SetYScale(next(TFieldKind::Scale, "texture scale v"));
}

// The geometry of a non-custom brush: its template, or a unit cube.
void templateGeometry(TQBrush& brush, const TReadContext& context)
{
    const TQBrush* t = context.templates ? context.templates->FindBrush(brush.ClassName()) : nullptr;
    if (t) {
        // The transforms read from the file are saved first and set again once the template's
        // planes, vertices and faces are in place.
        TVec3 scale = brush.Scale(), rotation = brush.Rotation(), origin = brush.Origin(), shear = brush.Shear();
        for (int i = 0; i < t->PlaneCount(); ++i)
            brush.AddPlane(*t->GetPlane(i));
        for (int k = 0; k < t->VertexCount(); ++k)
            brush.AddVertex(t->GetVertex(k));
        for (int i = 0; i < t->FaceCount(); ++i) {
            TIntegerCollection face;
            for (int j = 0; j < t->FaceVertexCount(i); ++j)
                face.Add(t->FaceVertexIndex(i, j));
            brush.AddFace(face);
        }
        brush.SetScale(scale);
        brush.SetRotation(rotation);
        brush.SetOrigin(origin);
        brush.SetShear(shear);
        return;
    }
    // An unknown class does not refuse the brush. It becomes a cube with the file's transforms,
    // and a status message reports this when a status line is set.
    if (context.status)
        context.status->Status("error: brush \"" + brush.Name() + "\" is of unknown class \"" + brush.ClassName() +
                               "\", defaulting to cube");
    TVec3 scale = brush.Scale(), rotation = brush.Rotation(), origin = brush.Origin(), shear = brush.Shear();
    brush.MakeCube();
    brush.SetScale(scale);
    brush.SetRotation(rotation);
    brush.SetOrigin(origin);
    brush.SetShear(shear);
}

// Face points from the face's first three local vertices; false when they cannot make a plane.
bool facePlane(TQBrush& brush, TQPlane& plane, const TIntegerCollection& face)
{
    // Fewer than three indices, or any index outside the brush's vertices, means no plane. So does
    // a `Set3Points` call that throws.
    if (face.Count() < 3)
        return false;
    for (int j = 0; j < face.Count(); ++j)
        if (face.GetItem(j) < 0 || face.GetItem(j) >= brush.VertexCount())
            return false;
    try {
        plane.Set3Points(VertexPosition(brush.GetVertex(face.GetItem(0))),
                         VertexPosition(brush.GetVertex(face.GetItem(1))),
                         VertexPosition(brush.GetVertex(face.GetItem(2))));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

TIntegerCollection readIndexLine(TTextFile& file)
{
    // Example: the line "4 0 1 2" names four indices but holds three, so three are returned and
    // `facePlane` then checks them.
    std::string line = file.ReadLn();
    TIntegerCollection face;
    int n = NextInt(line);
    // Never more indices than the line holds.
    for (int j = 0; j < n && !Trim(line).empty(); ++j)
        face.Add(NextInt(line));
    return face;
}

} // namespace

bool ReadBrushBlock(TQBrush& brush, TTextFile& file, const TReadContext& context)
{
    // The brush is emptied first so that geometry from an earlier use does not remain.
    brush.ClearGeometry();
    std::string line = firstLineValues(file);
    brush.SetVisible(YNToBool(nextQuoted(line)));
    brush.SetClassName(nextQuoted(line));
    brush.SetName(nextQuoted(line));
    brush.SetScale(checkedVector(file, nextQuoted(line), TFieldKind::StoredSize, brushField(brush, "size")));
    brush.SetRotation(checkedVector(file, nextQuoted(line), TFieldKind::Angle, brushField(brush, "rotate")));
    brush.SetOrigin(checkedVector(file, nextQuoted(line), TFieldKind::Coordinate, brushField(brush, "translate")));
    brush.SetShear(checkedVector(file, nextQuoted(line), TFieldKind::Shear, brushField(brush, "shear")));
    // The brush is negative only when this flag starts with y or Y.
    const std::string neg = AnsiLowerCase(nextQuoted(line));
    brush.SetNegative(!neg.empty() && neg[0] == 'y');
    const bool custom = AnsiLowerCase(brush.ClassName()) == "custom";
    bool valid = true;
    if (custom) {
        const int n = ReadCount(file);
        for (int k = 0; k < n; ++k)
            brush.AddVertex(MakeVertex(checkedVector(file, file.ReadLn(), TFieldKind::Corner,
                                                     brushField(brush, "vertex ") + std::to_string(k))));
    } else {
        templateGeometry(brush, context);
    }
    const int faces = ReadCount(file);
    for (int i = 0; i < faces; ++i) {
        // The face line is always consumed, even for faces beyond the template's planes, so
        // reading stays in step with the file.
        std::string face = file.ReadLn();
        if (custom) {
            TQPlane plane;
            plane.SetName(nextQuoted(face));
            plane.SetTexture(nextQuoted(face));
            readFaceValues(file, plane, face);
            // The index line is read before the face is judged. A rejected face has consumed both
            // its lines.
            TIntegerCollection list = readIndexLine(file);
            if (!facePlane(brush, plane, list)) {
                // A single bad face makes the whole brush report false, and `readBrushes` then
                // drops it.
                valid = false;
                continue;
            }
            brush.AddFace(list);
            brush.AddPlane(plane);
        } else if (i < brush.PlaneCount()) {
            TQPlane* plane = brush.GetPlane(i);
            plane->SetName(nextQuoted(face));
            plane->SetTexture(nextQuoted(face));
            readFaceValues(file, *plane, face);
        }
    }
    // Consumes the "}  EndBrush" line before edges are built from the finished faces.
    file.ReadLn();
    brush.BuildEdges();
    brush.SetChanged(true);
    return valid && brush.GeometryValid();
}

int ReadCount(TTextFile& file, int linesEach)
{
    std::string line = file.ReadLn(), word;
    // Only the first word counts, so a note after the number, such as "//# brushes", is ignored.
    NextWord(line, word);
    const int n = countOf(file, word);
    checkCount(file, n, linesEach);
    return n;
}

void LevelFileDamaged(const TTextFile& file, const std::string& why)
{
    // Group files share the level file's blocks: the message names the kind of file opened.
    const bool group = plat::sameText(plat::extractFileExt(file.FileName()), ".qgp");
    throw Exception(std::string(group ? "The group file \"" : "The level file \"") + file.FileName() + "\" is damaged (line " +
                    std::to_string(file.LineCounter()) + "): " + why + ".");
}

bool ReadOldBrushBlock(TQBrush& brush, TTextFile& file, const TReadContext& context)
{
    brush.ClearGeometry();
    // Reads one value per line. Here the name line comes before the class line, the reverse of the
    // quoted layout, and no shear or negative line is read.
    brush.SetVisible(!lastIsN(Trim(file.ReadLn())));
    brush.SetName(Trim(file.ReadLn()));
    brush.SetClassName(Trim(file.ReadLn()));
    brush.SetScale(checkedVector(file, file.ReadLn(), TFieldKind::StoredSize, brushField(brush, "size")));
    brush.SetRotation(checkedVector(file, file.ReadLn(), TFieldKind::Angle, brushField(brush, "rotate")));
    brush.SetOrigin(checkedVector(file, file.ReadLn(), TFieldKind::Coordinate, brushField(brush, "translate")));
    const bool custom = AnsiLowerCase(brush.ClassName()) == "custom";
    bool valid = true;
    if (custom) {
        const int n = ReadCount(file);
        for (int k = 0; k < n; ++k)
            brush.AddVertex(MakeVertex(checkedVector(file, file.ReadLn(), TFieldKind::Corner,
                                                     brushField(brush, "vertex ") + std::to_string(k))));
    } else {
        templateGeometry(brush, context);
    }
    const int faces = ReadCount(file);
    for (int i = 0; i < faces; ++i) {
        // Each face takes three lines (name, texture, values), plus an index line for a custom
        // brush.
        const std::string name = Trim(file.ReadLn());
        const std::string texture = Trim(file.ReadLn());
        std::string values = file.ReadLn();
        if (custom) {
            TQPlane plane;
            plane.SetName(name);
            plane.SetTexture(texture);
            readFaceValues(file, plane, values);
            TIntegerCollection list = readIndexLine(file);
            if (!facePlane(brush, plane, list)) {
                valid = false;
                continue;
            }
            brush.AddFace(list);
            brush.AddPlane(plane);
        } else if (i < brush.PlaneCount()) {
            TQPlane* plane = brush.GetPlane(i);
            plane->SetName(name);
            plane->SetTexture(texture);
            readFaceValues(file, *plane, values);
        }
    }
    file.ReadLn();
    brush.BuildEdges();
    brush.SetChanged(true);
    return valid && brush.GeometryValid();
}

} // namespace vantor1
