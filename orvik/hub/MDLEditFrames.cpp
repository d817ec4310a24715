// The hub's operations on frames and scenes: the frame clipboard, deleting, duplicating,
// moving, splitting and joining scenes, names and intervals, the "skin" base frame and
// frames written to and read from mesh files.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>

#include "orvik/foundation/core/Format.h"
#include "orvik/hub/MDLEdit.h"
#include "orvik/hub/MDLEditText.h"

namespace orvik {

// ---- interval lines, always with "."

// Two decimals, halves rounded away from zero as the fixed-point formatting of the
// original did (0.125 gives 0.13).
std::string IntervalText(float value)
{
    // Rounding the scaled value first settles the second decimal, so "%.2f" only prints it: 0.1f
    // scales to about 10.0000001, rounds to 10 and prints "0.10".
    const double scaled = double(value) * 100.0;
    return Format("%.2f", {std::round(scaled) / 100.0});
}

// The whole line must be one number. Surrounding whitespace and a single leading '+' are stripped
// first, because std::from_chars accepts neither. from_chars ignores the locale, so the decimal
// separator is always '.'. For example, "  +1.5 " narrows to "1.5" and gives 1.5.
float IntervalValue(const std::string& line)
{
    std::size_t b = 0, e = line.size();
    while (b < e && std::isspace(static_cast<unsigned char>(line[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(line[e - 1])))
        --e;
    const char* first = line.data() + b;
    const char* last = line.data() + e;
    if (first != last && *first == '+')
        ++first;
    double value = 0;
    const auto r = std::from_chars(first, last, value);
    // first == last rejects a line that was only blanks or a lone "+"; r.ptr != last rejects
    // trailing text such as "1.5s"; r.ec rejects out-of-range values. The message quotes the line
    // as typed.
    if (first == last || r.ec != std::errc() || r.ptr != last)
        throw EConvertError(Format("'%s' is not a valid floating point value", {line}));
    return float(value);
}

// Fewer lines than durations throws EListError at the first missing index instead of reading past
// the end.
const std::string& IntervalLine(const std::vector<std::string>& lines, int i)
{
    if (i < 0 || i >= int(lines.size()))
        throw EListError(Format("List index out of bounds (%d)", {i}));
    return lines[std::size_t(i)];
}

// Starts from the current values and replaces only the changed ones. A line equal to IntervalText
// of the stored value is not parsed, so an untouched 0.125 (shown as "0.13") stays 0.125 rather
// than becoming 0.13. Lines past current.size() are ignored.
std::vector<float> IntervalValues(const std::vector<std::string>& lines, const std::vector<float>& current)
{
    std::vector<float> values = current;
    for (std::size_t i = 0; i < current.size(); ++i) {
        const std::string& line = IntervalLine(lines, int(i));
        if (line == IntervalText(current[i]))
            continue;
        const float v = IntervalValue(line);
        // !(v > 0) also rejects NaN, which compares false with everything, and isfinite rejects
        // infinities. The message counts durations from 1.
        if (!(v > 0) || !std::isfinite(v))
            throw EConvertError(Format("Duration %d must be a number of seconds above 0, not '%s'",
                                       {std::int64_t(i + 1), line}));
        values[i] = v;
    }
    return values;
}

// ---- queries

bool TMDLEditor::CurrentSceneIsFrameGroup() const
{
    const TMDLFrameGroup* scene = GetCurrentScene();
    // Grouped is tested against exactly 1, the value SetCurrentSceneFrameGroup stores for true.
    return scene && scene->Grouped == 1;
}

std::string TMDLEditor::GetCurrentSceneName() const
{
    const TMDLFrameGroup* scene = GetCurrentScene();
    return scene ? scene->GetName() : std::string();
}

const std::vector<std::string>& TMDLEditor::GetCurrentSceneIntervals()
{
    // The member is rebuilt on every call so the returned reference outlives the call. It is empty
    // when there is no current scene, and the next call overwrites it.
    SceneIntervals.clear();
    if (const TMDLFrameGroup* scene = GetCurrentScene())
        for (int i = 0; i < scene->Count(); ++i)
            SceneIntervals.push_back(IntervalText(scene->Intervals(i)));
    return SceneIntervals;
}

// ---- clipboard

void TMDLEditor::CopyFrame()
{
    // Without a current frame the clipboard is left as it was.
    if (GetCurrentFrame())
        Model->Frames->CopyFrame(CurrentFrameIndex);
}

void TMDLEditor::CutFrame()
{
    // The copy always happens. DeleteFrame may still refuse the model's only frame or be declined
    // at its confirmation, in which case the frame is merely copied.
    CopyFrame();
    DeleteFrame();
}

void TMDLEditor::PasteFrame()
{
    // An empty clipboard skips the paste, but the frame is still re-selected, the count change
    // announced and the model marked modified.
    if (Model->Frames->ClipboardFrame->VertexCount() > 0) {
        // A frame copied before the vertex count changed would break every frame's
        // one-vertex-per-model-vertex rule: such a frame is not pasted.
        if (Model->Frames->ClipboardFrame->VertexCount() == Model->Frames->ModelVertexCount())
            Model->Frames->PasteFrame(CurrentFrameIndex);
    }
    SetCurrentFrame(CurrentFrameIndex);
    NotifyFrameCountChange();
    SetModified(true);
}

// ---- deleting

void TMDLEditor::DeleteFrame()
{
    TMDLFrameList& frames = *Model->Frames;
    TMDLFrame* frame = GetCurrentFrame();
    // The model's only frame is never deleted.
    if (!frame || frames.FrameCount == 1)
        return;
    if (!confirm(Format("Delete frame '%s'", {frame->GetName()})))
        return;
    const int g = frames.SceneOfFrame(CurrentFrameIndex);
    // A frame that is alone in its scene takes the scene with it. The selection then goes to frame
    // 0, and listeners get a scene-count change instead of a frame-count change.
    const bool sceneGoes = frames.SceneFrameCount(g) == 1;
    int next;
    if (sceneGoes)
        next = 0;
    else
        next = CurrentFrameIndex == SceneLastFrame ? CurrentFrameIndex - 1 : CurrentFrameIndex;
    // next is worked out before the delete because SceneOfFrame and SceneLastFrame describe the
    // list as it was.
    frames.DeleteFrame(CurrentFrameIndex);
    SetCurrentFrame(next);
    if (sceneGoes)
        NotifySceneCountChange();
    else
        NotifyFrameCountChange();
    SetModified(true);
}

void TMDLEditor::DeleteScene()
{
    TMDLFrameList& frames = *Model->Frames;
    // The last scene stays, as the last frame does: a model without frames can neither
    // be edited nor saved.
    if (!GetCurrentScene() || frames.FrameCount == 1 || frames.SceneCount() == 1)
        return;
    if (!confirm(Format("Delete scene '%s'", {GetCurrentSceneName()})))
        return;
    // The cached range may be stale after a join of scenes: delete the scene that holds
    // the current frame, whatever its range.
    const int g = frames.SceneOfFrame(CurrentFrameIndex);
    const int first = frames.FirstFrameOfScene(g);
    const int last = first + frames.SceneFrameCount(g) - 1;
    // Deleting from the end down keeps the indices still to be deleted unchanged: a scene of
    // frames 4 to 6 deletes 6, then 5, then 4.
    for (int i = last; i >= first; --i)
        frames.DeleteFrame(i);
    SceneFirstFrame = first;
    NotificationsSuspended = true;
    // The selection lands on the frame that moved into the deleted scene's first index, or on the
    // new last frame. With 10 frames and a scene of 7 to 9 removed, 7 frames remain and frame 6 is
    // selected.
    SetCurrentFrame(std::min(first, frames.FrameCount - 1));
    NotificationsSuspended = false;
    NotifySceneCountChange();
    SetModified(true);
}

// ---- duplicating

void TMDLEditor::DuplicateFrame(int count)
{
    if (!GetCurrentFrame() || count <= 0)
        return;
    TMDLFrameList& frames = *Model->Frames;
    // Written as a subtraction so that a huge count cannot overflow FrameCount + count. The check
    // runs before anything is duplicated.
    if (count > MaxFrames - frames.FrameCount)
        MDLError(Format("Frame limit of %d reached", {MaxFrames}));
    frames.DuplicateFrame(CurrentFrameIndex, count);
    NotificationsSuspended = true;
    SetCurrentFrame(CurrentFrameIndex);
    // The scene holding the current frame is renumbered before notifications resume.
    frames.RenumberScene(frames.SceneOfFrame(CurrentFrameIndex));
    NotificationsSuspended = false;
    NotifyFrameCountChange();
    SetModified(true);
}

void TMDLEditor::DuplicateScene(int count)
{
    if (!GetCurrentScene() || count <= 0)
        return;
    TMDLFrameList& frames = *Model->Frames;
    const int g = frames.SceneOfFrame(CurrentFrameIndex);
    const int per = frames.SceneFrameCount(g);
    // The product is taken in 64 bits: 100 frames per scene times a count of 30,000,000 gives
    // 3,000,000,000, which does not fit in an int.
    if (std::int64_t(count) * per > MaxFrames - frames.FrameCount)
        MDLError(Format("Frame limit of %d reached", {MaxFrames}));
    frames.DuplicateScene(g, count);
    SetModified(true);
    NotifySceneCountChange();
}

// ---- moving

bool TMDLEditor::MoveFrame(int from, int to)
{
    TMDLFrameList& frames = *Model->Frames;
    // Both indices must name existing frames. The selection follows the frame to 'to', and a
    // scene-count change is announced only when the move changed the number of scenes.
    if (from < 0 || to < 0 || from >= frames.FrameCount || to >= frames.FrameCount)
        return false;
    const int scenes = frames.SceneCount();
    const bool moved = frames.MoveFrame(from, to);
    SetCurrentFrame(to);
    SetModified(true);
    if (frames.SceneCount() != scenes)
        NotifySceneCountChange();
    return moved;
}

bool TMDLEditor::MoveScene(int from, int to)
{
    TMDLFrameList& frames = *Model->Frames;
    // to has no upper bound here. It is clamped only when choosing the frame to select: with 4
    // scenes, a move to 9 selects the first frame of scene 3.
    if (from < 0 || from >= frames.SceneCount() || to < 0)
        return false;
    const bool moved = frames.MoveScene(from, to);
    const int target = std::min(to, frames.SceneCount() - 1);
    SetCurrentFrame(frames.FirstFrameOfScene(target));
    SetModified(true);
    return moved;
}

// ---- scene structure

void TMDLEditor::SplitSceneAtFrame()
{
    if (!ModelUsable())
        return;
    Model->Frames->SplitSceneAtFrame(CurrentFrameIndex);
    SetCurrentFrame(CurrentFrameIndex);
    NotifySceneCountChange();
    SetModified(true);
}

void TMDLEditor::AppendSceneToPrevious()
{
    if (!ModelUsable())
        return;
    // The current frame is not re-selected after the join, so the cached scene range can be stale
    // afterwards; DeleteScene allows for this.
    Model->Frames->AppendSceneToPrevious(Model->Frames->SceneOfFrame(CurrentFrameIndex));
    NotifySceneCountChange();
    SetModified(true);
}

void TMDLEditor::SetCurrentSceneName(const std::string& name)
{
    if (!ModelUsable())
        return;
    const int g = Model->Frames->SceneOfFrame(CurrentFrameIndex);
    // The name is compared before and after the set and renumber, so a rename that ends with the
    // same name leaves the modified flag alone. The name-change notification goes out either way.
    const std::string before = Model->Frames->GetSceneName(g);
    Model->Frames->SetSceneName(g, name);
    Model->Frames->RenumberScene(g);
    if (Model->Frames->GetSceneName(g) != before)
        SetModified(true);
    NotifyCurrentSceneNameChange();
}

void TMDLEditor::RenumberCurrentScene()
{
    if (!ModelUsable())
        return;
    Model->Frames->RenumberScene(Model->Frames->SceneOfFrame(CurrentFrameIndex));
    SetModified(true);
}

void TMDLEditor::SetCurrentSceneFrameGroup(bool grouped)
{
    if (TMDLFrameGroup* scene = GetCurrentScene()) {
        scene->Grouped = grouped ? 1 : 0;
        SetModified(true);
    }
}

void TMDLEditor::SetCurrentSceneIntervals(const std::vector<std::string>& lines)
{
    TMDLFrameGroup* scene = GetCurrentScene();
    // A scene without frames has no durations to set.
    if (!scene || scene->Count() == 0)
        return;
    std::vector<float> current;
    for (int i = 0; i < scene->Count(); ++i)
        current.push_back(scene->Interval(i));
    // IntervalValues throws before any SetInterval runs, so one bad line leaves every duration of
    // the scene unchanged.
    const std::vector<float> values = IntervalValues(lines, current);
    for (int i = 0; i < scene->Count(); ++i)
        scene->SetInterval(i, values[std::size_t(i)]);
    SetModified(true);
}

// ---- the "skin" base frame

TMDLFrame* TMDLEditor::ReconstructSkinBaseFrame()
{
    if (!ModelUsable())
        return nullptr;
    Model->BuildSkinFrame();
    SetCurrentFrame(0);
    NotifySceneCountChange();
    SetModified(true);
    // The result is null only when the model is not usable; otherwise it is whatever SkinFrame()
    // returns after the rebuild.
    return Model->SkinFrame();
}

// ---- mesh files

namespace {

// Only a dot after the last '/' counts. "dir.v2/model" has no extension, while "dir/model.obj"
// gives "dir/model" and ".obj". ext keeps its dot, so base + number + ext rebuilds a full name.
void SplitExtension(const std::string& fileName, std::string& base, std::string& ext)
{
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t dot = fileName.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        base = fileName.substr(0, dot);
        ext = fileName.substr(dot);
    } else {
        base = fileName;
        ext.clear();
    }
}

} // namespace

void TMDLEditor::ExportFrame(const std::string& fileName)
{
    if (TMDLFrame* frame = GetCurrentFrame())
        frame->ExportMesh(fileName);
}

bool TMDLEditor::mayReplaceFiles(const std::vector<std::string>& fileNames)
{
    // The save dialog asked about the name chosen, not about the numbered files made from it.
    std::vector<std::string> there;
    // The error_code overload of exists does not throw; a name whose status cannot be read counts
    // as absent.
    std::error_code ec;
    for (const std::string& name : fileNames)
        if (std::filesystem::exists(name, ec))
            there.push_back(name);
    if (there.empty())
        return true;
    // A single existing file is named in full; several are counted, with the first one quoted.
    if (there.size() == 1)
        return confirm(Format("The file \"%s\" already exists. Replace it?", {there.front()}));
    return confirm(Format("%d of the files already exist, \"%s\" among them. Replace them?",
                          {int(there.size()), there.front()}));
}

void TMDLEditor::ExportScene(const std::string& fileName)
{
    TMDLFrameGroup* scene = GetCurrentScene();
    if (!scene)
        return;
    std::string base, ext;
    SplitExtension(fileName, base, ext);
    std::vector<std::string> names;
    // Frames are numbered from 0 in scene order: "walk.md" with 3 frames gives walk0.md, walk1.md
    // and walk2.md.
    for (int k = 0; k < scene->Count(); ++k)
        names.push_back(base + std::to_string(k) + ext);
    // Every name is checked, and confirmed at most once, before any file is written.
    if (!mayReplaceFiles(names))
        return;
    for (int k = 0; k < scene->Count(); ++k)
        scene->Frames(k)->ExportMesh(names[std::size_t(k)]);
}

void TMDLEditor::ExportAllFrames(const std::string& fileName)
{
    if (!ModelUsable())
        return;
    std::string base, ext;
    SplitExtension(fileName, base, ext);
    TMDLFrameList& frames = *Model->Frames;
    std::vector<std::string> names;
    for (int g = 0; g < frames.SceneCount(); ++g) {
        TMDLFrameGroup* scene = frames.Scenes(g);
        // A scene name comes from a model file: it must not lead the file elsewhere.
        std::string name = scene->GetName();
        for (char& c : name)
            if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32)
                c = '_';
        // With base "out/all", ext ".obj" and scene "run", the scene's frames go to
        // out/all_run0.obj, out/all_run1.obj and so on.
        const std::string prefix = base + "_" + name;
        for (int k = 0; k < scene->Count(); ++k)
            names.push_back(prefix + std::to_string(k) + ext);
    }
    if (!mayReplaceFiles(names))
        return;
    // names was filled in the same scene and frame order as this loop, so next walks it in step.
    std::size_t next = 0;
    for (int g = 0; g < frames.SceneCount(); ++g)
        for (int k = 0; k < frames.Scenes(g)->Count(); ++k)
            frames.Scenes(g)->Frames(k)->ExportMesh(names[next++]);
}

namespace {

std::string LowerText(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The name without its extension and without its trailing digits.
std::string SequenceStem(const std::string& fileName)
{
    // "walk12.MD2" has base "walk12" and stem "walk"; the stem keeps its case, and SameSequence
    // lowercases it.
    std::string base, ext;
    SplitExtension(fileName, base, ext);
    std::size_t n = base.size();
    while (n > 0 && std::isdigit(static_cast<unsigned char>(base[n - 1])))
        --n;
    return base.substr(0, n);
}

// Orders names without regard to case. As a std::set comparator it also treats names that differ
// only in case as one, so only the first of them is kept.
struct TLessText {
    bool operator()(const std::string& a, const std::string& b) const { return LowerText(a) < LowerText(b); }
};

} // namespace

// "C:\m\Hero_Run03.obj" gives "Hero_Run03", then "hero_run03", then "run03". The first dot ends
// the name ("a.b.obj" gives "a"), and at most 15 characters are kept.
std::string FrameNameFromFile(const std::string& fileName)
{
    std::string name = fileName;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos)
        name = name.substr(0, dot);
    name = LowerText(name);
    const std::size_t underscore = name.find('_');
    if (underscore != std::string::npos)
        name = name.substr(underscore + 1);
    return name.substr(0, 15);
}

bool SameSequence(const std::string& a, const std::string& b)
{
    return LowerText(SequenceStem(a)) == LowerText(SequenceStem(b));
}

// Returns -1 for a name without trailing digits, so such names sort before numbered ones.
// "run007.obj" gives 7.
int SequenceNumber(const std::string& fileName)
{
    std::string base, ext;
    SplitExtension(fileName, base, ext);
    std::size_t n = base.size();
    while (n > 0 && std::isdigit(static_cast<unsigned char>(base[n - 1])))
        --n;
    if (n == base.size())
        return -1;
    // Long runs of digits saturate rather than overflow.
    long long value = 0;
    for (std::size_t i = n; i < base.size(); ++i) {
        value = value * 10 + (base[i] - '0');
        if (value > 0x7FFFFFFF)
            return 0x7FFFFFFF;
    }
    return int(value);
}

void SortBySequenceNumber(std::vector<std::string>& names)
{
    // std::sort is not stable: names with equal numbers, such as "a1" and "a01", come out in no
    // fixed order.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return SequenceNumber(a) < SequenceNumber(b); });
}

void TMDLEditor::ImportFrames(const std::vector<std::string>& files)
{
    // remembered holds the selection so it can be restored after scenes are added.
    NotificationsSuspended = true;
    const int remembered = CurrentFrameIndex;
    bool completed = false;
    try {
        TMDLFrameList& frames = *Model->Frames;
        if (frames.FrameCount == 0)
            MDLError("The model has no frame to take the new frames from");
        // The set sorts the files case-insensitively and drops names that differ only in case.
        std::set<std::string, TLessText> sorted(files.begin(), files.end());
        std::vector<std::string> a(sorted.begin(), sorted.end());
        bool stopped = false;
        while (!a.empty() && !stopped) {
            // The first remaining name starts a group, and every other name with the same stem
            // joins it. The scan runs backwards so each erase leaves the indices still to be
            // visited unchanged.
            std::vector<std::string> b{a.front()};
            a.erase(a.begin());
            for (int i = int(a.size()) - 1; i >= 0; --i)
                if (SameSequence(a[std::size_t(i)], b.front())) {
                    b.push_back(a[std::size_t(i)]);
                    a.erase(a.begin() + i);
                }
            // Sorting by trailing number puts run2 before run10, although text order would put
            // run10 first.
            SortBySequenceNumber(b);
            // The limit is checked before AddScene, so no empty scene is left behind when it is
            // exceeded.
            if (frames.FrameCount + int(b.size()) > MaxFrames)
                MDLError(Format("Frame limit of %d reached", {MaxFrames}));
            TMDLFrameGroup* scene = frames.AddScene();
            for (const std::string& name : b) {
                auto frame = std::make_unique<TMDLFrame>(Model.get());
                bool read = false;
                try {
                    // Each new frame starts as a copy of frame 0 before the mesh file is read into
                    // it; this is why an empty model is rejected above.
                    frame->Assign(*frames.Frames(0));
                    frame->SetName("loading...");
                    read = frame->ImportMesh(name);
                } catch (...) {
                    // The partial scene is removed before rethrowing. The frame not yet added is
                    // freed by its unique_ptr.
                    frames.DeleteScene(scene);
                    throw;
                }
                if (!read) {
                    // A file that fails to read stops the whole import. Its scene is removed, but
                    // scenes added earlier stay. completed remains false, so the selection is not
                    // restored and no scene-count change is announced.
                    frames.DeleteScene(scene);
                    stopped = true;
                    break;
                }
                frame->SetName(FrameNameFromFile(name));
                scene->Add(std::move(frame));
            }
            if (!stopped) {
                // The index is rebuilt first, so FirstFrameOfScene can find the new scene's
                // frames.
                frames.RebuildIndex();
                // The new frames' poses move their own vertices.
                for (int i = frames.FirstFrameOfScene(frames.SceneCount() - 1); i < frames.FrameCount; ++i)
                    Model->Objects->ReceiveChanges(i);
            }
        }
        if (!stopped) {
            frames.RebuildIndex();
            SetCurrentSkin(CurrentSkinIndex);
            SetCurrentFrame(remembered);
            completed = true;
        }
    } catch (...) {
        // The model is marked modified even on failure, since scenes from earlier groups may
        // already have been added.
        NotificationsSuspended = false;
        SetModified(true);
        throw;
    }
    NotificationsSuspended = false;
    SetModified(true);
    if (completed)
        NotifySceneCountChange();
}

} // namespace orvik
