/*
 * Implements an entity: a keyed attribute list whose classname and angle keys also set the
 * entity's name and rotation, plus a list of brushes, an optional bounding-box brush and an
 * optional follower object that mirrors the box. Attributes enter through AddAttribute or
 * InsertAttribute, and both run ApplySpecialKey, so class and rotation stay in step with the
 * stored text. Changes of origin, visibility and the changed flag are pushed down to the brushes.
 * Drawing, picking and tree building handle the entity's own marker first and its brushes after.
 * Check reports problems and fills the integrity checker's key, exit and target records.
 */
#include "level-editor/core/entity.h"

#include "level-editor/common/vcore/drawsettings.h"
#include "platform/core/strings.h"
#include "level-editor/common/draw/core/camera.h"
#include "level-editor/common/draw/core/fgbuffer.h"
#include "level-editor/common/draw/core/frame.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/numbers.h"

namespace vantor {

namespace {
// Set from outside through SetEntityClassSource. While it is null, Check reports every
// non-worldspawn entity as unknown.
const TEntityClassSource* gClassSource = nullptr;
} // namespace

void SetEntityClassSource(const TEntityClassSource* source) { gClassSource = source; }
const TEntityClassSource* EntityClassSource() { return gClassSource; }

void TQAttribute::ExportToFile(std::vector<std::string>& lines) const
{
    // Empty keys, empty values and the origin key produce no line.
    if (key.empty() || value.empty() || plat::sameText(key, "origin"))
        return;
    // A line break would end the attribute line early for the compilers.
    auto oneLine = [](std::string s) {
        for (char& c : s)
            if (c == '\r' || c == '\n')
                c = ' ';
        return s;
    };
    // Key and value are each quoted and written one after the other on one line.
    lines.push_back(QuoteStr(oneLine(key)) + QuoteStr(oneLine(value)));
}

TQEntity::TQEntity() = default;

TQEntity::~TQEntity() = default;

void TQEntity::Assign(const TQEntity& source)
{
    if (&source == this)
        return;
    // Cleared first, so the copy replaces the old brushes, attributes and box rather than adding
    // to them.
    brushes_.Clear();
    attributes_.Clear();
    box_.reset();
    name_ = source.DisplayName();
    className_ = source.className_;
    // The parent pointer is shared, not copied, so a caller that detaches the copy sets it again,
    // as the clipboard does.
    parent_ = source.parent_;
    SetVisible(source.visible_);
    SetOrigin(source.origin_);
    brushEntity_ = source.brushEntity_;
    exportOrigin_ = source.exportOrigin_;
    // The box is copied before the attributes, so re-inserting an angle attribute then rotates the
    // new box.
    if (source.box_) {
        box_ = std::make_unique<TQBrush>();
        box_->Assign(*source.box_);
        box_->SetParent(this);
        boxCentre_ = source.boxCentre_;
        boundMin_ = source.boundMin_;
        boundMax_ = source.boundMax_;
    }
    for (const TQAttribute* a : source.attributes_) {
        auto* copy = new TQAttribute;
        copy->Assign(*a);
        InsertAttribute(copy);
    }
    // AddBrush parents each copy to this entity and marks it changed.
    for (const TQBrush* b : source.brushes_)
        AddBrush(CopyBrush(*b));
}

int TQEntity::AddAttribute(const TQAttribute& attribute)
{
    const std::string key = plat::lowerCase(attribute.key);
    for (int i = 0; i < attributes_.Count(); ++i) {
        TQAttribute* a = attributes_.Get(i);
        // Keys match without regard to case. The first match keeps its own spelling, only its
        // value changes, and its index is returned.
        if (plat::lowerCase(a->key) == key) {
            a->value = attribute.value;
            ApplySpecialKey(*a);
            return i;
        }
    }
    auto* copy = new TQAttribute;
    copy->Assign(attribute);
    return InsertAttribute(copy);
}

int TQEntity::InsertAttribute(TQAttribute* attribute)
{
    attribute->entity = this;
    // The key keeps the case it was written with (the games match keys exactly); every look-up
    // of a key ignores case.
    try {
        ApplySpecialKey(*attribute);
    } catch (...) {
        // Ownership was taken on entry, so a failing special key frees the attribute before
        // rethrowing, and the caller must not free it.
        delete attribute;
        throw;
    }
    return attributes_.Add(attribute);
}

void TQEntity::ApplySpecialKey(TQAttribute& attribute)
{
    if (plat::sameText(attribute.key, "classname")) {
        className_ = attribute.value;
        // An unnamed entity takes its class as its name.
        if (name_.empty())
            name_ = className_;
    } else if (plat::sameText(attribute.key, "angle")) {
        // Non-numeric text reads as the default 0.
        std::int64_t a = StrToIntDef(Trim(attribute.value), 0);
        // -1 and -2 are kept as they are, and AngleToRotation turns them about the second axis.
        // Otherwise -90 becomes 270, -360 becomes 0, 450 becomes 90 and 720 becomes 360, while 0
        // and 360 stay.
        if (a != -1 && a != -2) {
            // The same as adding or taking 360 until the value lies in 0..360, without a loop.
            if (a < 0)
                a = ((a % 360) + 360) % 360;
            else if (a > 360) {
                a %= 360;
                if (a == 0)
                    a = 360;
            }
        }
        // The stored text is replaced by the normalised number, so " 450" becomes "90".
        attribute.value = std::to_string(a);
        SetAngle(static_cast<std::int32_t>(a));
    }
}

void TQEntity::DeleteAttribute(int index)
{
    if (index < 0 || index >= attributes_.Count())
        return;
    TQAttribute* a = attributes_.Get(index);
    // Removing the angle key resets the rotation of both box and follower.
    if (plat::sameText(a->key, "angle"))
        SetAngle(0);
    // Taken out of the list first, then freed here.
    attributes_.Delete(index);
    delete a;
}

const TQAttribute* TQEntity::FindAttribute(const std::string& key) const
{
    for (const TQAttribute* a : attributes_)
        if (plat::sameText(a->key, key))
            return a;
    return nullptr;
}

std::int32_t TQEntity::GetAngle() const
{
    const TQAttribute* a = FindAttribute("angle");
    // The first angle key found, trimmed, or 0 when there is none.
    return a ? StrToIntDef(Trim(a->value), 0) : 0;
}

void TQEntity::SetAngleAttribute(std::int32_t angle)
{
    AddAttribute(TQAttribute("angle", std::to_string(angle)));
    // Reads back the stored, normalised value, so SetAngleAttribute(-90) rotates by 270.
    SetAngle(GetAngle());
}

std::int32_t TQEntity::SpawnFlags() const
{
    for (const TQAttribute* a : attributes_)
        if (plat::sameText(a->key, "spawnflags"))
            return StrToIntDef(Trim(a->value), 0);
    return 0;
}

void TQEntity::AddBrush(TQBrush* brush)
{
    // Marking the brush changed makes its next read rebuild its geometry under the new parent.
    brush->SetParent(this);
    brush->SetChanged(true);
    brushes_.Add(brush);
}

void TQEntity::CenterOnBrushes()
{
    // Worldspawn keeps its brushes where they are, and an empty list would divide by zero below.
    if (brushes_.Count() == 0 || IsWorldspawn())
        return;
    TVec3 sum{0, 0, 0};
    for (const TQBrush* b : brushes_)
        sum = VectorAdd(sum, b->Origin());
    // m is the mean brush origin: brushes at (0, 0, 0) and (64, 0, 0) give m = (32, 0, 0) and end
    // at (-32, 0, 0) and (32, 0, 0).
    const TVec3 m = ScaleVector(sum, 1.0 / brushes_.Count());
    for (TQBrush* b : brushes_)
        b->SetOrigin(VectorSubtract(b->Origin(), m));
    SetOrigin(m);
}

void TQEntity::SetAllTextures(const std::string& name)
{
    for (TQBrush* b : brushes_)
        b->SetAllTextures(name);
}

void TQEntity::CollectTextures(std::vector<std::string>& list) const
{
    for (const TQBrush* b : brushes_)
        for (int i = 0; i < b->PlaneCount(); ++i) {
            const std::string& t = b->GetPlane(i)->Texture();
            // Names are compared without regard to case, and the first spelling met is the one
            // kept.
            bool known = false;
            for (const std::string& s : list)
                if (plat::sameText(s, t)) {
                    known = true;
                    break;
                }
            if (!known)
                list.push_back(t);
        }
}

void TQEntity::SetOrigin(const TVec3& v)
{
    TQMovable::SetOrigin(v);
    // With a box, the follower sits at the box centre, offset from the origin.
    if (follower_)
        follower_->SetOrigin(box_ ? VectorAdd(v, boxCentre_) : v);
    // Brush geometry depends on the parent's origin, so each brush must be rebuilt on its next
    // read.
    for (TQBrush* b : brushes_)
        b->SetChanged(true);
}

void TQEntity::refreshTreeImage()
{
    if (!treeNode_)
        return;
    int image = visible_ ? 2 : 6;
    treeNode_->SetImageIndex(image);
    treeNode_->SetSelectedIndex(image);
}

void TQEntity::SetVisible(bool visible)
{
    TQMovable::SetVisible(visible);
    refreshTreeImage();
    // Visibility is pushed down to every brush, so hiding the entity hides its brushes.
    for (TQBrush* b : brushes_)
        b->SetVisible(visible);
}

TTreeNodeRef* TQEntity::AddToTree(TObjectTree& tree, TTreeNodeRef* parentNode, bool sort)
{
    // Each BeginUpdate is paired with an EndUpdate, also when adding a node throws.
    tree.BeginUpdate();
    TTreeNodeRef* node = nullptr;
    try {
        node = tree.AddChildObject(parentNode, DisplayName(), this);
        treeNode_ = node;
        refreshTreeImage();
        // Brushes go in unsorted under the new node, and only the parent node's children are
        // sorted, once, when sort is set.
        for (TQBrush* b : brushes_)
            b->AddToTree(tree, node, false);
        if (sort)
            tree.SortChildren(parentNode);
    } catch (...) {
        tree.EndUpdate();
        throw;
    }
    tree.EndUpdate();
    return node;
}

// Entities can be moved into groups only, and a null target is refused.
bool TQEntity::CanMoveTo(const TQMovable* target) const { return target && target->Kind() == TMovableKind::Group; }

TVec3 TQEntity::AngleToRotation(std::int32_t angle)
{
    // -1 and -2 turn by -90 and 90 about the second axis. Any other angle turns about the third,
    // so 90 gives (0, 0, 90).
    if (angle == -1)
        return {0, -90, 0};
    if (angle == -2)
        return {0, 90, 0};
    return {0, 0, static_cast<double>(angle)};
}

void TQEntity::SetAngle(std::int32_t angle)
{
    const TVec3 r = AngleToRotation(angle);
    if (box_)
        box_->SetRotation(r);
    if (follower_)
        follower_->SetRotation(r);
}

void TQEntity::SetFollower(TQMovable* follower)
{
    follower_ = follower;
    if (!follower_)
        return;
    if (box_) {
        follower_->SetScale(box_->Scale());
        follower_->SetOrigin(VectorAdd(origin_, boxCentre_));
        follower_->SetRotation(box_->Rotation());
    } else {
        // Without a box, the follower gets scale 64 on each axis, the entity's origin and the
        // angle key's rotation.
        follower_->SetScale({64, 64, 64});
        follower_->SetOrigin(origin_);
        follower_->SetRotation(AngleToRotation(GetAngle()));
    }
    follower_->SetShear({0, 0, 0});
}

void TQEntity::SetChanged(bool changed)
{
    changed_ = changed;
    for (TQBrush* b : brushes_)
        b->SetChanged(changed);
}

void TQEntity::SetBounds(const TVec3& min, const TVec3& max)
{
    box_.reset();
    // All-zero bounds mean no box, and the entity is then drawn as a cross.
    if (min.x == 0 && min.y == 0 && min.z == 0 && max.x == 0 && max.y == 0 && max.z == 0)
        return;
    boundMin_ = min;
    boundMax_ = max;
    box_ = std::make_unique<TQBrush>();
    box_->MakeCube();
    box_->SetParent(this);
    box_->SetScale(VectorSubtract(max, min));
    // The angle key is applied again, so the new box takes the entity's rotation.
    SetAngle(GetAngle());
    // The centre is relative to the entity's origin: min (-16, -16, -24) and max (16, 16, 32) give
    // scale (32, 32, 56) and centre (0, 0, 4).
    boxCentre_ = VectorAdd(min, ScaleVector(box_->Scale(), 0.5));
    box_->SetChanged(true);
}

void TQEntity::Draw(TCamera& camera, std::int32_t colour, TFastGraphBuffer& buffer)
{
    // Hidden entities and worldspawn draw no marker, but their brushes are still drawn below.
    if (visible_ && !IsWorldspawn()) {
        const TVec3 o = GetAbsoluteOrigin();
        if (box_) {
            // The box is brought up to date only when the entity is marked changed.
            if (changed_)
                box_->ApplyTransforms();
            box_->Draw(camera, colour, buffer);
        } else {
            // The default colour stands for unselected and is swapped for the configured entity
            // colour before the cross is drawn.
            if (colour == kDefaultColour)
                colour = static_cast<std::int32_t>(DrawSettings().colors.UnselectedEntity);
            buffer.SetColor(static_cast<std::uint32_t>(colour));
            DrawOriginCross(camera, o, buffer);
        }
        if (camera.PointVisible(o)) {
            Vertex v = MakeVertex(o);
            camera.Project(v);
            // A small square reaching 2 pixels on each side marks the projected origin when it is
            // in view.
            buffer.FillBox(v.x - 2, v.y - 2, v.x + 2, v.y + 2);
        }
    }
    for (TQBrush* b : brushes_)
        b->Draw(camera, colour, buffer);
}

void TQEntity::drawFaces(const TDrawData& data, bool textured)
{
    if (visible_ && !IsWorldspawn() && box_) {
        if (changed_)
            box_->ApplyTransforms();
        // The box is drawn shaded even in textured mode, and only the brushes use textures.
        box_->DrawShaded(data);
    }
    for (TQBrush* b : brushes_) {
        if (textured)
            b->DrawTextured(data);
        else
            b->DrawShaded(data);
    }
}

void TQEntity::DrawShaded(const TDrawData& data) { drawFaces(data, false); }
void TQEntity::DrawTextured(const TDrawData& data) { drawFaces(data, true); }

void TQEntity::PickNearest(TCamera& camera, std::int32_t x, std::int32_t y, double& bestDistance,
                           TQMovable*& bestObject)
{
    if (visible_ && !IsWorldspawn()) {
        const TVec3 o = GetAbsoluteOrigin();
        if (camera.PointVisible(o)) {
            Vertex v = MakeVertex(o);
            camera.Project(v);
            // The distance is measured in screen pixels from the click, and the brushes then
            // compete against the same best values.
            double d = Distance2D(v.x, v.y, x, y);
            if (d < bestDistance) {
                bestDistance = d;
                bestObject = this;
            }
        }
    }
    for (TQBrush* b : brushes_)
        b->PickNearest(camera, bestDistance, bestObject, x, y);
}

void TQEntity::NearestTo(const TVec3& point, TQMovable*& bestObject, double& bestDistance)
{
    const TVec3 o = GetAbsoluteOrigin();
    // Straight-line distance in world units, with no check of visibility.
    double d = VectorLength(VectorSubtract(o, point));
    if (d < bestDistance) {
        bestDistance = d;
        bestObject = this;
    }
}

bool TQEntity::Contains(const TQMovable* object) const
{
    if (!object)
        return false;
    if (object == this)
        return true;
    for (const TQBrush* b : brushes_)
        if (b->IsObject(object))
            return true;
    return false;
}

bool TQEntity::isPlayerStart() const
{
    // Any attribute with that value counts, whatever its key, and the match is case-sensitive.
    for (const TQAttribute* a : attributes_)
        if (a->value == "info_player_start")
            return true;
    return false;
}

bool TQEntity::PlayerStartOrigin(TVec3& point)
{
    if (!isPlayerStart())
        return false;
    point = GetAbsoluteOrigin();
    return true;
}

bool TQEntity::PlayerStartAngle(std::int32_t& angle) const
{
    if (!isPlayerStart())
        return false;
    const TQAttribute* a = FindAttribute("angle");
    if (!a)
        return false;
    angle = StrToIntDef(Trim(a->value), 0);
    return true;
}

namespace {
void addOnce(std::vector<std::string>& list, const std::string& value)
{
    for (const std::string& s : list)
        if (s == value)
            return;
    list.push_back(value);
}
} // namespace

void TQEntity::CollectTargets(std::vector<std::string>& targets, std::vector<std::string>& names) const
{
    for (const TQAttribute* a : attributes_) {
        if (a->value.empty())
            continue;
        // Names are stored lower-cased and only once each, and empty values are skipped.
        if (plat::sameText(a->key, "target") || plat::sameText(a->key, "killtarget"))
            addOnce(targets, plat::lowerCase(a->value));
        else if (plat::sameText(a->key, "targetname"))
            addOnce(names, plat::lowerCase(a->value));
    }
}

void TQEntity::RenameTargets(const std::vector<std::string>& oldNames, const std::vector<std::string>& newNames)
{
    for (TQAttribute* a : attributes_) {
        // Only keys whose first six characters are "target", in any case, are renamed, and a
        // shorter key is compared whole and skipped.
        if (!plat::sameText(a->key.substr(0, 6), "target"))
            continue;
        const std::string v = plat::lowerCase(a->value);
        // Values are matched lower-cased against oldNames and take the new name at the same index,
        // with the first match winning.
        for (std::size_t i = 0; i < oldNames.size() && i < newNames.size(); ++i)
            if (oldNames[i] == v) {
                a->value = newNames[i];
                break;
            }
    }
}

void TQEntity::Check(TCheckReport& report, TIntegrityChecker& checker, bool visibleOnly)
{
    const std::int32_t f = SpawnFlags();
    // Brush textures are checked even for a hidden entity that is skipped below.
    for (TQBrush* b : brushes_)
        b->CheckTextures(checker, visibleOnly);
    if (visibleOnly && !visible_)
        return;
    if (!IsWorldspawn()) {
        const std::string k = QuoteStr(className_);
        if (!gClassSource || !gClassSource->HasTemplate(className_))
            report.push_back({"entity " + k + " unknown in current game", this});
        // brushEntity_ decides whether brushes are required or forbidden.
        if (brushEntity_ && brushes_.Count() == 0)
            report.push_back({"entity " + k + " requires at least one brush", this});
        if (!brushEntity_ && brushes_.Count() > 0)
            report.push_back({"entity " + k + " cannot have brushes", this});
    } else if (!(origin_.x == 0 && origin_.y == 0 && origin_.z == 0)) {
        report.push_back({"worldspawn entity must have an origin of <0,0,0>", this});
    }
    // The class flags tell the checker that the level has a start, an intermission and an exit,
    // and which entity holds each key.
    const bool button = className_ == "func_button";
    if (className_ == "info_player_start")
        checker.playerStartFound = true;
    else if (className_ == "info_intermission")
        checker.intermissionFound = true;
    else if (className_ == "item_key1") {
        checker.silverKeyFound = true;
        checker.silverKey = this;
    } else if (className_ == "item_key2") {
        checker.goldKeyFound = true;
        checker.goldKey = this;
    } else if (className_ == "trigger_changelevel")
        checker.levelExitFound = true;
    if (brushes_.AllNegative())
        report.push_back({"entity contains all negative brushes", this});
    // Spawnflag bit 8 marks an entity that needs the gold key, and bit 16 one that needs the
    // silver key.
    if (f & 8) {
        checker.needsGoldKeyFound = true;
        checker.needsGoldKey = this;
    }
    if (f & 16) {
        checker.needsSilverKeyFound = true;
        checker.needsSilverKey = this;
    }
    bool hasTarget = false;
    // Every non-empty target and targetname is handed to the checker together with this entity, to
    // be matched across the level.
    for (const TQAttribute* a : attributes_) {
        if (a->value.empty())
            continue;
        const std::string key = plat::lowerCase(a->key);
        if (key == "target") {
            checker.targets.push_back({a->value, this});
            hasTarget = true;
        } else if (key == "targetname") {
            checker.targetNames.push_back({a->value, this});
        }
    }
    // A button's missing target is known only after the loop above, so this check must follow it.
    if (button && !hasTarget)
        report.push_back({"func_button entity has missing \"target\"", this});
}

} // namespace vantor
