// The hub's operations on skins: the skin clipboard, deleting, duplicating, adding and
// moving skins and groups, names and intervals, the skin size, skin pictures, painting
// and the skin vertices.
#include <algorithm>

#include "orvik/foundation/core/Format.h"
#include "orvik/hub/MDLEdit.h"
#include "orvik/hub/MDLEditText.h"
#include "orvik/foundation/core/Streams.h"
#include "orvik/foundation/core/StrUtils.h"
#include "platform/core/strings.h"

namespace orvik {

std::string TMDLEditor::GetCurrentSkinName() const
{
    const TMDLBitmap* skin = GetCurrentSkin();
    return skin ? skin->Name : std::string();
}

// The member list is rebuilt on each call, so the returned reference holds until the next call. It
// is empty without a current skin, and otherwise has one text per skin in the current skin's
// group.
const std::vector<std::string>& TMDLEditor::GetCurrentSkinGroupIntervals()
{
    SkinGroupIntervals.clear();
    if (GetCurrentSkin()) {
        const TMDLBitmapGroup* group = Model->Skins->Groups(Model->Skins->GroupOfSkin(CurrentSkinIndex));
        for (int i = 0; i < group->Count(); ++i)
            SkinGroupIntervals.push_back(IntervalText(group->Intervals(i)));
    }
    return SkinGroupIntervals;
}

// ---- clipboard

void TMDLEditor::CopySkin()
{
    TMDLBitmap* skin = GetCurrentSkin();
    if (!skin || !clipboard_)
        return;
    TMemoryStream stream;
    // The skin is serialized as a bitmap stream. Without a current skin or a clipboard nothing is
    // copied.
    skin->SaveToBitmapStream(stream);
    clipboard_->SetBitmap(stream.Data());
}

void TMDLEditor::CutSkin()
{
    // DeleteSkin still asks for confirmation and refuses the last skin, so a cut can copy without
    // removing anything.
    CopySkin();
    DeleteSkin();
}

void TMDLEditor::pasteSkinInto(int index, bool stretch)
{
    std::vector<std::uint8_t> bmp = clipboard_->GetBitmap();
    // The clipboard is read before the range check, and an empty picture or a bad index leaves the
    // skin untouched. The callers check clipboard_ before this point.
    if (bmp.empty() || index < 0 || index >= Model->Skins->SkinCount)
        return;
    TMemoryStream stream(std::move(bmp));
    Model->Skins->Skins(index)->LoadFromBitmapStream(stream, stretch);
    SetModified(true);
}

void TMDLEditor::PasteSkin(bool stretch)
{
    if (!clipboard_ || !clipboard_->HasBitmap() || !GetCurrentSkin())
        return;
    pasteSkinInto(CurrentSkinIndex, stretch);
}

void TMDLEditor::PasteSkinAsNew(bool stretch)
{
    if (!clipboard_ || !clipboard_->HasBitmap())
        return;
    // The picture goes into a new skin placed after the current one, and AddSkin can raise
    // MDLError at the skin limit.
    const int index = AddSkin();
    if (index >= 0)
        pasteSkinInto(index, stretch);
}

// ---- deleting

void TMDLEditor::DeleteSkin()
{
    TMDLBitmapList& skins = *Model->Skins;
    TMDLBitmap* skin = GetCurrentSkin();
    // The only remaining skin is never deleted.
    if (!skin || skins.SkinCount == 1)
        return;
    if (!confirm(Format("Delete skin '%s'", {skin->Name})))
        return;
    const int k = CurrentSkinIndex;
    // The current skin first moves to the previous one so it stays valid after the deletion. At k
    // = 0 it stays at 0, which then names the following skin.
    if (k >= 1)
        SetCurrentSkin(k - 1);
    skins.DeleteSkin(k);
    NotifySkinCountChange();
    SetModified(true);
}

void TMDLEditor::DeleteSkinGroup()
{
    TMDLBitmapList& skins = *Model->Skins;
    if (!GetCurrentSkin() || skins.GroupCount() == 1)
        return;
    const int g = skins.GroupOfSkin(CurrentSkinIndex);
    const TMDLBitmapGroup* group = skins.Groups(g);
    // The question names the group's first skin, and it speaks of a skin when the group holds only
    // one.
    const std::string question = group->Count() > 1 ? "Delete skingroup '%s'" : "Delete skin '%s'";
    if (!confirm(Format(question, {group->Bitmaps(0)->Name})))
        return;
    skins.DeleteGroup(g);
    // The current index is clamped to the last skin. For example, 5 skins with current 4 lose a
    // group of 2, leaving 3 skins and current 2.
    if (skins.SkinCount <= CurrentSkinIndex)
        SetCurrentSkin(skins.SkinCount - 1);
    NotifySkinCountChange();
    SetModified(true);
}

// ---- duplicating and adding

void TMDLEditor::DuplicateSkin(int count)
{
    if (!GetCurrentSkin() || count <= 0)
        return;
    // The limit is checked before any change. For example, when SkinCount is MaxSkins - 2, a count
    // of 3 is refused and 2 is accepted.
    if (count > MaxSkins - Model->Skins->SkinCount)
        MDLError(Format("Skin limit of %d reached", {MaxSkins}));
    TMDLBitmapList& skins = *Model->Skins;
    skins.DuplicateSkin(CurrentSkinIndex, count);
    // The copies follow the skin; each gets a name of its own, or a Quake II model would
    // save one picture for all of them.
    const std::string name = skins.Skins(CurrentSkinIndex)->Name;
    // The copies sit at the indices right after the current skin. Each call sees the names already
    // given, so the copies come out as distinct names such as stem1 and stem2.
    for (int n = 1; n <= count; ++n)
        skins.Skins(CurrentSkinIndex + n)->Name = UniqueSkinName(name);
    NotifySkinCountChange();
    SetModified(true);
}

void TMDLEditor::DuplicateSkinGroup(int count)
{
    if (!GetCurrentSkin() || count <= 0)
        return;
    TMDLBitmapList& skins = *Model->Skins;
    const int g = skins.GroupOfSkin(CurrentSkinIndex);
    // The product is taken in 64 bits so that a large count cannot overflow int.
    if (std::int64_t(count) * skins.Groups(g)->Count() > MaxSkins - skins.SkinCount)
        MDLError(Format("Skin limit of %d reached", {MaxSkins}));
    skins.DuplicateGroup(g, count);
    // The copied groups follow the group; their skins too get names of their own.
    for (int n = 1; n <= count; ++n) {
        // The copied groups are at g+1 .. g+count.
        TMDLBitmapGroup* copy = skins.Groups(g + n);
        for (int k = 0; k < copy->Count(); ++k)
            copy->Bitmaps(k)->Name = UniqueSkinName(copy->Bitmaps(k)->Name);
    }
    SetModified(true);
    NotifySkinCountChange();
}

int TMDLEditor::AddSkin()
{
    if (!ModelUsable())
        return -1;
    if (Model->Skins->SkinCount >= MaxSkins)
        MDLError(Format("Skin limit of %d reached", {MaxSkins}));
    // The new skin goes after the current one, and the current skin does not change. Passing index
    // as except keeps the new skin's own name from counting as taken.
    const int index = Model->Skins->AddSkinAfter(CurrentSkinIndex);
    // A name of its own, or a Quake II model would save one picture for it and another skin.
    TMDLBitmap* skin = Model->Skins->Skins(index);
    skin->Name = UniqueSkinName(skin->Name, index);
    NotifySkinCountChange();
    SetModified(true);
    return index;
}

std::string TMDLEditor::UniqueSkinName(const std::string& wanted, int except) const
{
    const TMDLBitmapList& skins = *Model->Skins;
    // Names clash when their SkinPictureKey values are equal, and the skin at except is ignored.
    auto taken = [&](const std::string& name) {
        const std::string key = SkinPictureKey(name);
        for (int i = 0; i < skins.SkinCount; ++i)
            if (i != except && SkinPictureKey(skins.Skins(i)->Name) == key)
                return true;
        return false;
    };
    if (!taken(wanted))
        return wanted;
    const std::size_t slash = wanted.find_last_of("/\\");
    const std::size_t dot = wanted.rfind('.');
    // The extension starts at the last dot only if that dot comes after the last slash. For
    // example, in "dir.v/skin" there is no extension.
    const std::size_t stemEnd = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? dot : wanted.size();
    const std::string folder = slash == std::string::npos ? std::string() : wanted.substr(0, slash + 1);
    const std::string stem = StripTrailingNumber(wanted.substr(folder.size(), stemEnd - folder.size()));
    const std::string ext = wanted.substr(stemEnd);
    // Numbers are tried from 1 until a free name turns up, and the loop ends only by returning
    // one. For example, a taken "a/b.pcx" yields "a/b1.pcx", and then "a/b2.pcx" if that is taken
    // too.
    for (int n = 1;; ++n) {
        const std::string name = folder + stem + std::to_string(n) + ext;
        if (!taken(name))
            return name;
    }
}

int TMDLEditor::AddSkinCopy()
{
    TMDLBitmap* source = GetCurrentSkin();
    if (!source)
        return -1;
    if (Model->Skins->SkinCount >= MaxSkins)
        MDLError(Format("Skin limit of %d reached", {MaxSkins}));
    // The name is chosen before the insert. CopyTo then fills the new skin, the chosen name is set
    // over it, and the copy becomes current.
    const std::string name = UniqueSkinName(source->Name);
    const int index = Model->Skins->AddSkinAfter(CurrentSkinIndex);
    TMDLBitmap* skin = Model->Skins->Skins(index);
    source->CopyTo(*skin);
    skin->Name = name;
    NotifySkinCountChange();
    SetCurrentSkin(index);
    NotifyCurrentSkinNameChange();
    SetModified(true);
    return index;
}

// ---- moving

bool TMDLEditor::MoveSkin(int from, int to)
{
    TMDLBitmapList& skins = *Model->Skins;
    if (from < 0 || to < 0 || from >= skins.SkinCount || to >= skins.SkinCount)
        return false;
    const int groups = skins.GroupCount();
    const bool moved = skins.MoveSkin(from, to);
    // The current skin follows to the target even if MoveSkin reports no move. A count
    // notification is sent only when the number of groups changed.
    CurrentSkinIndex = to;
    SetModified(true);
    if (skins.GroupCount() != groups)
        NotifySkinCountChange();
    return moved;
}

bool TMDLEditor::MoveSkinGroup(int from, int to)
{
    TMDLBitmapList& skins = *Model->Skins;
    if (from < 0 || from >= skins.GroupCount() || to < 0)
        return false;
    const bool moved = skins.MoveGroup(from, to);
    // to has no upper bound here, so the current skin becomes the first skin of to, clamped to the
    // last group.
    CurrentSkinIndex = skins.FirstSkinOfGroup(std::min(to, skins.GroupCount() - 1));
    SetModified(true);
    return moved;
}

bool TMDLEditor::MoveSkinToGroup(int skin, int group)
{
    TMDLBitmapList& skins = *Model->Skins;
    if (skin < 0 || skin >= skins.SkinCount || group < 0 || group >= skins.GroupCount())
        return false;
    const int groups = skins.GroupCount();
    // The target group is remembered by pointer so it can be found again after groups shift.
    const TMDLBitmapGroup* target = skins.Groups(group);
    const bool moved = skins.MoveSkinToGroup(skin, group);
    // The target keeps its place unless an emptied group before it was removed.
    for (int g = 0; g < skins.GroupCount(); ++g)
        if (skins.Groups(g) == target)
            CurrentSkinIndex = skins.FirstSkinOfGroup(g);
    SetModified(true);
    if (skins.GroupCount() != groups)
        NotifySkinCountChange();
    return moved;
}

// ---- group structure and names

void TMDLEditor::SplitSkinGroupAtSkin()
{
    if (!ModelUsable())
        return;
    Model->Skins->SplitGroupAtSkin(CurrentSkinIndex);
    NotifySkinCountChange();
    SetModified(true);
}

void TMDLEditor::AppendSkinGroupToPrevious()
{
    if (!ModelUsable())
        return;
    Model->Skins->AppendGroupToPrevious(Model->Skins->GroupOfSkin(CurrentSkinIndex));
    NotifySkinCountChange();
    SetModified(true);
}

void TMDLEditor::SetCurrentSkinName(const std::string& name)
{
    if (TMDLBitmap* skin = GetCurrentSkin()) {
        skin->Name = name;
        SetModified(true);
    }
}

void TMDLEditor::SetCurrentSkinGroupIntervals(const std::vector<std::string>& lines)
{
    if (!GetCurrentSkin())
        return;
    TMDLBitmapGroup* group = Model->Skins->Groups(Model->Skins->GroupOfSkin(CurrentSkinIndex));
    std::vector<float> current;
    for (int i = 0; i < group->Count(); ++i)
        current.push_back(group->Interval(i));
    // IntervalValues turns the lines into one value per skin, with the current intervals passed
    // along. The model counts as modified whenever the group has skins, even if no value changed.
    const std::vector<float> values = IntervalValues(lines, current);
    for (int i = 0; i < group->Count(); ++i)
        group->SetInterval(i, values[std::size_t(i)]);
    if (group->Count() > 0)
        SetModified(true);
}

void TMDLEditor::SetSkinSize(int width, int height)
{
    // Sizes below 1 raise MDLError, and larger ones are capped at MaxSkinWidth and MaxSkinHeight.
    if (width < 1 || height < 1)
        MDLError(Format("Invalid skin size %d x %d", {width, height}));
    Model->Skins->SetSkinSize(std::min(width, MaxSkinWidth), std::min(height, MaxSkinHeight));
    SetModified(true);
}

// ---- pictures

namespace {

std::string PictureBaseName(const std::string& fileName)
{
    std::string name = fileName;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    // Everything from the first dot on is cut off. For example, "a/b.c.pcx" gives "b".
    const std::size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

void TMDLEditor::importSkinInto(int index, const std::string& fileName, bool stretch)
{
    TMDLBitmap* skin = Model->Skins->Skins(index);
    // Pictures of one base name from two folders stay two skins.
    skin->Name = UniqueSkinName(PictureBaseName(fileName), index);
    skin->LoadFromFile(fileName, stretch);
    // Without a global palette, the palette is updated after the picture loads and a palette
    // notification is sent.
    if (!Model->Properties->GlobalPalette) {
        UpdatePalette();
        NotifyPaletteChange();
    }
    NotifyCurrentSkinNameChange();
    SetModified(true);
}

void TMDLEditor::ImportSkinReplace(const std::string& fileName, bool stretch)
{
    if (GetCurrentSkin())
        importSkinInto(CurrentSkinIndex, fileName, stretch);
}

void TMDLEditor::ImportSkinInsert(const std::string& fileName, bool stretch)
{
    const int index = AddSkin();
    if (index >= 0)
        importSkinInto(index, fileName, stretch);
}

void TMDLEditor::ExportSkin(const std::string& fileName)
{
    if (TMDLBitmap* skin = GetCurrentSkin())
        skin->SaveToFile(fileName);
}

// ---- painting and colours

void TMDLEditor::PaintTrianglesOnSkin()
{
    TMDLBitmap* skin = GetCurrentSkin();
    if (!skin)
        return;
    // The mesh is drawn onto the skin in the current colour.
    skin->PaintColor = CurrentColor;
    skin->DrawSkinMesh();
    SetModified(true);
}

void TMDLEditor::ReplaceSkinColor(std::uint8_t from, std::uint8_t to)
{
    TMDLBitmap* skin = GetCurrentSkin();
    if (!skin)
        return;
    skin->ReplaceColor(from, to);
    SetModified(true);
}

void TMDLEditor::CropSkins()
{
    if (!ModelUsable())
        return;
    Model->Skins->CropSkins();
    SetModified(true);
}

// ---- skin vertices

void TMDLEditor::RecalcSkinVertices(bool keepSkinSize)
{
    if (!ModelUsable())
        return;
    TMDLFrame* skinFrame = Model->SkinFrame();
    if (!skinFrame) {
        // When no skin frame exists, the user is asked to reconstruct it, and the reconstruction
        // can still yield none.
        if (!confirm("Cannot locate \"skin\" frame, shall I reconstruct it ?"))
            return;
        skinFrame = ReconstructSkinBaseFrame();
    }
    if (!skinFrame)
        return;
    // The skin frame's bounds are refreshed before the skin vertices are calculated.
    skinFrame->UpdateBounds();
    Model->CalcSkinVertices(keepSkinSize);
    SetModified(true);
}

namespace {

void OffsetSkinVertex(TMDLSkinVertex& v, int dx, int dy, int width, int height)
{
    // Sums are taken in 64 bits and clamped to [0, width-1] and [0, height-1], or to 0 for an
    // empty skin. For example, S = 250, dx = 10 and width 256 give 255.
    const std::int64_t s = std::int64_t(v.S) + dx;
    const std::int64_t t = std::int64_t(v.T) + dy;
    v.S = std::int32_t(std::clamp<std::int64_t>(s, 0, std::max(width - 1, 0)));
    v.T = std::int32_t(std::clamp<std::int64_t>(t, 0, std::max(height - 1, 0)));
}

} // namespace

void TMDLEditor::OffsetSkinVertices(int dx, int dy)
{
    TMDLVertexList& sv = *Model->SkinVertices;
    for (int i = 0; i < sv.Count(); ++i)
        OffsetSkinVertex(sv[i], dx, dy, Model->Skins->SkinWidth, Model->Skins->SkinHeight);
}

void TMDLEditor::OffsetSelectedSkinVertices(int dx, int dy)
{
    TMDLVertexList& sv = *Model->SkinVertices;
    // Only skin vertices with Selected set are moved, with the same clamping as above.
    for (int i = 0; i < sv.Count(); ++i)
        if (sv[i].Selected)
            OffsetSkinVertex(sv[i], dx, dy, Model->Skins->SkinWidth, Model->Skins->SkinHeight);
}

} // namespace orvik
