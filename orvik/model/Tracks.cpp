// Motion tracks, the track file and the model's track list.
#include "orvik/model/Tracks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

#include "orvik/foundation/core/Format.h"
#include "orvik/foundation/core/StrUtils.h"
#include "orvik/foundation/core/TextStrm.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"
#include "platform/core/utf8.h"

namespace orvik {

// ---- TTrack

void TTrack::SetKeyCount(int n)
{
    n = std::max(n, 0);
    // Negative counts become zero. Room is the next multiple of 100 strictly above n, so 250 gives
    // 300 and 300 gives 400. Storage only grows, so shrinking keeps keys beyond the count in
    // place.
    const int room = (n / 100 + 1) * 100;
    if (room > KeyCapacity())
        keys_.resize(std::size_t(room));
    keyCount_ = n;
}

void ChannelOfTrackName(const std::string& name, std::string& base, std::uint8_t& channel)
{
    // The index i of the matching ending gives channel i+1, so "mx" is 1 and "sz" is 9. The match
    // is case-sensitive.
    static const char* endings[9] = {"mx", "my", "mz", "rx", "ry", "rz", "sx", "sy", "sz"};
    // base always receives the whole name, ending included. Only channel depends on the ending.
    base = name;
    channel = 0;
    if (name.size() < 2)
        return;
    const std::string tail = name.substr(name.size() - 2);
    for (int i = 0; i < 9; ++i)
        if (tail == endings[i]) {
            channel = std::uint8_t(i + 1);
            return;
        }
}

// ---- TTrackFiler

TTrackFiler::TTrackFiler() { new TJTRFormat(*this); }

TTrackFiler::~TTrackFiler() { orvik::ReleaseInstance<TTrackFiler>(this); }

void TTrackFiler::ReleaseInstance()
{
    TTrackFiler* p = AccessInstance<TTrackFiler>(0);
    AccessInstance<TTrackFiler>(2);
    delete p;
}

// Tracks are destroyed from the end and new empty tracks are appended, so tracks that survive keep
// their positions.
void TTrackFiler::SetTrackCount(int n)
{
    n = std::max(n, 0);
    while (TrackCount() > n)
        tracks_.pop_back();
    while (TrackCount() < n)
        tracks_.push_back(std::make_unique<TTrack>());
}

void TTrackFormat::Register() { RegisterFormat(filer_, this); }

namespace {
// Lines ending in CR LF, LF or CR.
std::vector<std::string> readLines(TStream& stream)
{
    // The whole stream is read into memory first, in 16 KiB chunks, until Read returns zero or a
    // negative count.
    std::string data;
    char buffer[16384];
    for (;;) {
        const std::int64_t n = stream.Read(buffer, sizeof buffer);
        if (n <= 0)
            break;
        data.append(buffer, std::size_t(n));
    }
    std::vector<std::string> lines;
    std::size_t start = 0, i = 0;
    while (i < data.size()) {
        // CR LF counts as one break, and a lone CR or LF as one each: "a\r\nb\n" gives "a","b",
        // and "a\r\rb" gives "a","","b".
        if (data[i] == '\r' || data[i] == '\n') {
            lines.push_back(data.substr(start, i - start));
            if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // A last line without a break is still kept, but a trailing break adds no empty line.
    if (start < data.size())
        lines.push_back(data.substr(start));
    return lines;
}

[[noreturn]] void listIndexError(std::size_t index)
{
    throw EListError(Format("List index out of bounds (%d)", {int(index)}));
}

// Returns def unless the whole trimmed text is a 32-bit integer, with one optional leading '+': "
// 12 " gives 12, while "12x", "" and "99999999999" give def.
std::int32_t strToIntDef(const std::string& text, std::int32_t def)
{
    const std::string t = plat::trim(text);
    std::int32_t v = 0;
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+')
        ++b;
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && b != e ? v : def;
}
} // namespace

void TJTRFormat::ImportFromStream(TStream& stream)
{
    TTrackFiler& filer = Filer();
    // The old tracks are dropped first, so a file that fails partway leaves only the tracks read
    // before the failure.
    filer.SetTrackCount(0);
    const std::vector<std::string> lines = readLines(stream);
    if (lines.empty() || !plat::sameText(lines[0], "MRLJ"))
        Error("Not a valid track file");
    // A missing, unreadable or negative count gives zero frames.
    const std::int32_t n = std::max(0, lines.size() > 2 ? strToIntDef(lines[2], 0) : 0);
    filer.FrameCount = std::uint32_t(n);
    for (std::size_t l = 3; l < lines.size(); l += 2) {
        std::vector<std::string> values = ParseCommaText(lines[l]);
        std::vector<std::string> marks = l + 1 < lines.size() ? ParseCommaText(lines[l + 1]) : std::vector<std::string>();
        // A blank values line is skipped together with the line after it, which keeps the pairing.
        if (values.empty())
            continue;
        // Every count is checked against the items there before anything is made.
        if (values.size() < std::size_t(n) + 1)
            listIndexError(values.size());
        // A values line with no marks line after it fails here, since an empty list is always
        // shorter than n+1. With n=3, "hip mx,1,2" has three items and fails with index 3.
        if (marks.size() < std::size_t(n) + 1)
            listIndexError(marks.size());
        std::vector<float> parsed(static_cast<std::size_t>(n));
        for (std::int32_t i = 0; i < n; ++i) {
            try {
                parsed[std::size_t(i)] = ParseTrackValue(values[std::size_t(i) + 1]);
            } catch (const EConvertError& e) {
                // A bad value is reported with its one-based line number and the original message.
                throw EConvertError(Format("Line %d: %s", {std::int64_t(l + 1), std::string(e.what())}));
            }
        }
        filer.SetTrackCount(filer.TrackCount() + 1);
        TTrack& track = *filer.Tracks(filer.TrackCount() - 1);
        std::string base;
        // Only the channel is taken here; base is not used, and the name is stored whole.
        ChannelOfTrackName(values[0], base, track.Channel);
        track.Name = values[0];
        track.SetKeyCount(n);
        for (std::int32_t i = 0; i < n; ++i) {
            TTrackKey& key = track.Keys(i);
            // Key i always lands on frame i, which ImportTrackFile relies on when it walks keys
            // and frames together.
            key.Frame = std::uint32_t(i);
            key.Value = parsed[std::size_t(i)];
            // Only the mark "T" makes an in-between value. Any other mark, an empty one too, makes
            // a key.
            key.KeyFlag = marks[std::size_t(i) + 1] == "T" ? 0 : 1;
        }
    }
}

// ---- comma lists and values

std::string CommaText(const std::vector<std::string>& items)
{
    // One empty item is written as a quoted pair because an empty line would be read back by
    // ParseCommaText as no items at all.
    if (items.size() == 1 && items[0].empty())
        return "\"\"";
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += ',';
        const std::string& s = items[i];
        const bool quote = std::any_of(s.begin(), s.end(), [](char c) {
            // Control characters, space, quote and comma would otherwise end or split the item on
            // reading. Bytes above 127 are not quoted.
            return std::uint8_t(c) <= 32 || c == '"' || c == ',';
        });
        if (!quote) {
            out += s;
            continue;
        }
        out += '"';
        // Inner quotes are doubled: say "hi" becomes "say ""hi""".
        for (char c : s) {
            if (c == '"')
                out += '"';
            out += c;
        }
        out += '"';
    }
    return out;
}

std::vector<std::string> ParseCommaText(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t p = 0;
    const std::size_t n = text.size();
    // Blanks are codes 1 to 32. NUL is left out so that it can stop the main loop and end the
    // text.
    auto blank = [&](std::size_t i) { return i < n && std::uint8_t(text[i]) >= 1 && std::uint8_t(text[i]) <= 32; };
    while (blank(p))
        ++p;
    while (p < n && text[p] != '\0') {
        std::string item;
        // A quoted item keeps blanks and commas, "" inside it stands for one quote, and a quote
        // that is never closed takes the rest of the text.
        if (text[p] == '"') {
            ++p;
            while (p < n) {
                if (text[p] == '"') {
                    if (p + 1 < n && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const std::size_t start = p;
            while (p < n && std::uint8_t(text[p]) > 32 && text[p] != ',')
                ++p;
            item = text.substr(start, p - start);
        }
        items.push_back(item);
        while (blank(p))
            ++p;
        // One comma, with blanks around it, separates items: "a,,b" gives "a","","b", while "a,"
        // gives only "a" because the loop ends with the text.
        if (p < n && text[p] == ',') {
            do
                ++p;
            while (blank(p));
        }
    }
    return items;
}

std::string FormatTrackValue(float value)
{
    const double magnitude = std::fabs(double(value));
    // Rounding is done on the magnitude in hundredths: 3.104 gives 310, written "3.1"; -0.5 gives
    // "-.5"; 2 gives "2".
    const long long hundredths = std::llround(magnitude * 100.0);
    // Values that round to zero, -0.004 too, give "0" without a sign, and so do infinities and
    // NaN.
    if (hundredths == 0 || !std::isfinite(magnitude))
        return "0";
    std::string s = value < 0 ? "-" : "";
    const long long whole = hundredths / 100, part = hundredths % 100;
    // No zero is written before the point, as in the "###.##" pattern.
    if (whole)
        s += std::to_string(whole);
    if (part) {
        s += '.';
        s += char('0' + part / 10);
        // The hundredths digit appears only when nonzero, so no trailing zero is written.
        if (part % 10)
            s += char('0' + part % 10);
    }
    return s;
}

float ParseTrackValue(const std::string& text)
{
    const std::string t = plat::trim(text);
    const char* b = t.data();
    const char* e = b + t.size();
    if (b != e && *b == '+')
        ++b;
    double v = 0;
    // from_chars does not depend on the locale. Text after the number, as in "1.5x", leaves r.ptr
    // short of e and is rejected.
    auto r = std::from_chars(b, e, v);
    // A value past what a float holds would be stored as infinity.
    if (b == e || r.ec != std::errc() || r.ptr != e || !std::isfinite(float(v)))
        throw EConvertError(Format("'%s' is not a valid floating point value", {text}));
    // "inf", "nan" and "1e39" all fail the finiteness test above.
    return float(v);
}

// ---- TTrackContainer

const TStreamableClass& TTrackContainer::StaticClass()
{
    static const TStreamableClass cls =
        MakeStreamableClass<TTrackContainer>("TTrackContainer", &TContainer::StaticClass());
    return cls;
}

TTrackContainer::TTrackContainer() : ringItems_(RingSize) { SetOwnsItems(true); }

TTrackContainer::~TTrackContainer() { Clear(); }

void TTrackContainer::Clear()
{
    TContainer::Clear();
    entries_.clear();
    entries_.shrink_to_fit();
    count_ = 0;
}

TContainer::TItem TTrackContainer::GetItem(int index) const
{
    if (index < 0 || index >= count_)
        listIndexError(std::size_t(index));
    // The entry is copied into the next ring slot, and the slot's address is returned. That
    // pointer stays valid until 16 more GetItem calls reuse the slot, and changes made through it
    // do not reach the container; PutItem writes them back.
    TTrackEntry& slot = ringItems_[std::size_t(ring_)];
    slot = entries_[std::size_t(index)];
    ring_ = (ring_ + 1) % RingSize;
    return &slot;
}

std::string TTrackContainer::GetString(int index) const
{
    return static_cast<const TTrackEntry*>(GetItem(index))->Name;
}

// Entries are added only through SetCount, which the track list and Load use.
void TTrackContainer::InsertItem(int, TItem) { throw Exception("TTrackContainer cannot handle insertion of tracks"); }

void TTrackContainer::PutItem(int index, TItem item)
{
    if (index < 0 || index >= count_)
        listIndexError(std::size_t(index));
    entries_[std::size_t(index)] = *static_cast<const TTrackEntry*>(item);
}

void TTrackContainer::WriteItem(TItem item, TFilter& filter)
{
    const TTrackEntry& e = *static_cast<const TTrackEntry*>(item);
    // The name is cut to 255 bytes to fit its length byte. Load reads this same layout back.
    const std::string name = e.Name.substr(0, 255);
    filter.WriteU8(std::uint8_t(name.size()));
    filter.WriteBuffer(name.data(), std::int64_t(name.size()));
    filter.WriteU32(e.ObjectIndex);
    filter.WriteU8(e.Channel);
    filter.WriteU8(e.Matched);
}

void TTrackContainer::Load(TFilter& filter)
{
    TStreamable::Load(filter);
    std::uint8_t flags[4];
    filter.ReadBuffer(flags, 4); // the container's own settings stay as constructed
    const std::uint32_t count = filter.ReadU32();
    // Existing entries are dropped, but their storage is reused.
    SetCount(0);
    // The count is not trusted: entries are added as they are read, and a short stream fails.
    for (std::uint32_t i = 0; i < count; ++i) {
        TTrackEntry e;
        e.Name.resize(filter.ReadU8());
        filter.ReadBuffer(e.Name.data(), std::int64_t(e.Name.size()));
        e.ObjectIndex = filter.ReadU32();
        e.Channel = filter.ReadU8();
        e.Matched = filter.ReadU8();
        SetCount(count_ + 1);
        entries_[std::size_t(count_ - 1)] = std::move(e);
    }
}

void TTrackContainer::SetCount(int n)
{
    n = std::max(n, 0);
    // Capacity grows in blocks of 16, so 17 entries give 32, and it never shrinks here.
    if (n > Capacity())
        entries_.resize(std::size_t((n + 15) / 16 * 16));
    // Slots between the old and the new count are reset, so shrinking and growing again does not
    // bring back old entries.
    for (int i = count_; i < n; ++i)
        entries_[std::size_t(i)] = TTrackEntry{};
    count_ = n;
}

void RegisterModelStreamables()
{
    static std::once_flag once;
    // call_once makes repeated or concurrent calls register the class only once.
    std::call_once(once, [] { RegisterStreamable(TTrackContainer::StaticClass()); });
}

// ---- TMDLTrackList

namespace {
// A track name holds at most 16 characters and ends in the channel's suffix (" mx"), so the
// object part has 13 at most.
constexpr std::size_t TrackObjectPartLength = 16 - 3;
} // namespace

std::vector<std::string> TrackObjectNames(const TMDLObjectList& objects)
{
    // Track names are matched without regard to case: they must differ in more than case.
    // A name that fits keeps its own form (the first object of that name has it); a longer
    // name is cut, and a cut that another object already has ends in "~2", "~3", ...
    std::vector<std::string> parts(std::size_t(objects.Count()));
    // Maps a lower-case object part to the index of the object that holds it. emplace keeps the
    // first holder.
    std::map<std::string, int> owner;
    // The first pass reserves every name that fits, so a short name keeps its form even when an
    // earlier, longer name would be cut to it.
    for (int i = 0; i < objects.Count(); ++i) {
        const std::string& name = objects.Objects(i)->Name;
        if (name.size() <= TrackObjectPartLength)
            owner.emplace(plat::lowerCase(name), i);
    }
    for (int i = 0; i < objects.Count(); ++i) {
        const std::string& name = objects.Objects(i)->Name;
        std::string part = plat::cutUtf8(name, TrackObjectPartLength);
        auto taken = owner.find(plat::lowerCase(part));
        // "LeftUpperArmBone1" and "LeftUpperArmBone2" both cut to "LeftUpperArmB". The first takes
        // it, and the second gets "LeftUpperAr~2", cut shorter to leave room for the suffix.
        if (taken != owner.end() && taken->second != i) {
            for (int k = 2;; ++k) {
                const std::string suffix = "~" + std::to_string(k);
                part = plat::cutUtf8(name, TrackObjectPartLength - suffix.size()) + suffix;
                if (!owner.count(plat::lowerCase(part)))
                    break;
            }
        }
        // Each chosen part is recorded so later objects avoid it. For a short name that kept its
        // own form, the entry already exists and stays.
        owner.emplace(plat::lowerCase(part), i);
        parts[std::size_t(i)] = part;
    }
    return parts;
}

TMDLTrackList::TMDLTrackList() : Tracks(std::make_unique<TTrackContainer>()) {}

void TMDLTrackList::appendObject(const TMDLObject& object, std::uint32_t index, const std::string& part)
{
    if (!object.HasAnimatableChannels() || (SkipHidden && object.Hidden))
        return;
    // Channels 0 to 8 are tried in order. Unlike TTrack::Channel, the entry's channel is
    // zero-based.
    for (int c = 0; c < 9; ++c) {
        if (!object.Animatable(c))
            continue;
        // Each entry is added by growing the count by one, since InsertItem throws.
        SetCount(Count() + 1);
        TTrackEntry& e = Entries(Count() - 1);
        e.Name = part + ChannelSuffixes[c];
        e.ObjectIndex = index;
        e.Channel = std::uint8_t(c);
        e.Matched = 0;
    }
}

namespace {
// The object part of one object's track names: the same as in its model's track file.
std::string trackObjectName(const TMDLObject& object, const std::vector<std::string>& parts)
{
    const std::size_t i = std::size_t(object.Index());
    // Parts are used only when the object sits at its own index in its model's list. Otherwise the
    // name is just cut, with no check against other objects.
    if (object.Model() && object.Index() >= 0 && i < parts.size() &&
        object.Model()->Objects->Objects(int(i)) == &object)
        return parts[i];
    return plat::cutUtf8(object.Name, TrackObjectPartLength);
}

std::vector<std::string> modelTrackObjectNames(const TMDLObject& object)
{
    return object.Model() ? TrackObjectNames(*object.Model()->Objects) : std::vector<std::string>();
}
} // namespace

void TMDLTrackList::BuildFromObject(const TMDLObject& object)
{
    SetCount(0);
    // Parts are built for the whole model so that one object's names match those in the model's
    // track file. The object's own Index is stored.
    appendObject(object, std::uint32_t(object.Index()), trackObjectName(object, modelTrackObjectNames(object)));
}

void TMDLTrackList::BuildFromObjects(const TMDLObjectList& objects)
{
    SetCount(0);
    const std::vector<std::string> parts = TrackObjectNames(objects);
    // Here the stored index is the position in the given list, not the object's Index.
    for (int i = 0; i < objects.Count(); ++i)
        appendObject(*objects.Objects(i), std::uint32_t(i), parts[std::size_t(i)]);
}

void TMDLTrackList::appendTree(const TMDLObject& object, int depth, const std::vector<std::string>& parts)
{
    // The object comes first, then its children depth-first in order.
    appendObject(object, std::uint32_t(object.Index()), trackObjectName(object, parts));
    // A tree is never deeper than its object count; the bound guards a damaged parent chain.
    if (depth > 100000)
        return;
    for (int i = 0; i < object.ChildCount(); ++i)
        appendTree(*object.Children(i), depth + 1, parts);
}

void TMDLTrackList::BuildFromObjectTree(const TMDLObject& object)
{
    SetCount(0);
    appendTree(object, 0, modelTrackObjectNames(object));
}

bool TMDLTrackList::FindTrack(const std::string& name, int& index) const
{
    for (int i = 0; i < Count(); ++i)
        if (plat::sameText(Tracks->Entries(i).Name, name)) {
            index = i;
            return true;
        }
    return false;
}

void TMDLTrackList::Interpolate(TMDLFrameGroup& scene, int first, int last)
{
    const int N = scene.Count();
    for (int t = first; t <= last && t < Count(); ++t) {
        if (N <= 1)
            return;
        // Entry t's object and channel select the value in every frame. A frame with too few
        // meshes counts as no key and is left alone.
        const int o = int(Entries(t).ObjectIndex), c = Entries(t).Channel;
        auto pose = [&](int j) -> TMDLMesh* {
            TMDLFrame* f = scene.Frames(j);
            return o < f->MeshCount() ? f->Meshes(o) : nullptr;
        };
        auto key = [&](int j) {
            TMDLMesh* m = pose(j);
            return m && m->IsKey(c);
        };
        // a starts at the first key frame, or at the last frame when there is no key.
        int a = N - 1;
        for (int j = 0; j < N; ++j)
            if (key(j)) {
                a = j;
                break;
            }
        for (;;) {
            // b is the next key after a, wrapping past the end. With a single key or none, b comes
            // back to a.
            int b = a;
            do
                b = (b + 1) % N;
            while (!key(b) && b != a);
            TMDLMesh* pa = pose(a);
            TMDLMesh* pb = pose(b);
            if (pa && pb) {
                const float va = pa->Channel(c), vb = pb->Channel(c);
                // The gap is counted with wrapping. For N=5 with keys at 1 (10) and 3 (30), frame
                // 2 gets 20. Then a=3 and b=1, so n=3 and the step is about -6.67: frame 4 gets
                // about 23.33 and frame 0 about 16.67.
                const int n = b > a ? b - a : N - (a - b);
                const float step = (vb - va) / float(n);
                float v = va;
                for (int j = (a + 1) % N; j != b; j = (j + 1) % N) {
                    v += step;
                    if (TMDLMesh* m = pose(j))
                        m->SetChannel(c, v);
                }
            }
            // The loop stops after the span that wraps, so each gap is filled once. When b equals
            // a, every other frame takes a's value.
            if (b > a)
                a = b;
            else
                break;
        }
    }
}

// ---- writing and importing track files

void WriteTrackFile(const TMDL& model, const std::string& fileName, int firstFrame, int frameCount)
{
    frameCount = std::max(frameCount, 0);
    TTextFile file(fileName, 1);
    file.WriteLine("MRLJ");
    TMDLTrackList list;
    // SkipHidden is false on a fresh list, so hidden objects are written too. Names come from
    // TrackObjectNames, which ImportTrackFile also matches against.
    list.BuildFromObjects(*model.Objects);
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i)
        names.push_back(list.Entries(i).Name);
    file.WriteLine(CommaText(names));
    file.WriteLine(std::to_string(frameCount));
    const TMDLFrameList& frames = *model.Frames;
    for (int i = 0; i < list.Count(); ++i) {
        const TTrackEntry& e = list.Entries(i);
        // Both lines start with the track name, which ImportFromStream takes as the track's name.
        std::vector<std::string> values{e.Name}, flags{e.Name};
        for (int k = 0; k < frameCount; ++k) {
            const int f = firstFrame + k;
            // A frame outside the model, or one without the object's mesh, is written as "0"
            // marked "T".
            const TMDLMesh* pose = f >= 0 && f < frames.FrameCount && int(e.ObjectIndex) < frames.Frames(f)->MeshCount()
                                       ? frames.Frames(f)->Meshes(int(e.ObjectIndex))
                                       : nullptr;
            values.push_back(FormatTrackValue(pose ? pose->Channel(e.Channel) : 0.0f));
            // "K" marks a key and "T" an in-between value. On reading, anything but "T" is a key.
            flags.push_back(pose && pose->IsKey(e.Channel) ? "K" : "T");
        }
        file.WriteLine(CommaText(values));
        file.WriteLine(CommaText(flags));
    }
    file.Close();
}

bool ImportTrackFile(TMDL& model, const std::string& fileName, plat::UserPrompts* prompts)
{
    TTrackFiler& filer = *TTrackFiler::Instance();
    filer.ImportByFileName(fileName);
    // Two tracks of one name would both land on the first matching channel.
    {
        std::map<std::string, int> seen;
        // Names are compared in lower case, as FindTrack ignores case, and this check runs before
        // the model is touched.
        for (int i = 0; i < filer.TrackCount(); ++i)
            if (!seen.emplace(plat::lowerCase(filer.Tracks(i)->Name), i).second)
                MDLError(Format("The track file holds two tracks named \"%s\"", {filer.Tracks(i)->Name}));
    }

    TMDLTrackList list;
    list.BuildFromObjects(*model.Objects);
    int missing = 0, index = 0;
    for (int i = 0; i < filer.TrackCount(); ++i)
        if (!list.FindTrack(filer.Tracks(i)->Name, index))
            ++missing;
    // A file with no tracks passes this test.
    if (filer.TrackCount() > 0 && missing == filer.TrackCount())
        MDLError("No matching pivots found for tracks in the imported file");
    // Without prompts, the import goes on without asking.
    if (missing > 0 && prompts) {
        const std::string text = Format("Could not locate pivots in the model for %d out of %d tracks, import anyway ?",
                                        {missing, filer.TrackCount()});
        if (prompts->ask("Confirm", text, plat::PromptButtons::YesNo, plat::PromptIcon::Question) !=
            plat::PromptAnswer::Yes)
            return false;
    }
    // Every check that can fail comes before AddScene, so an error up to here leaves the scenes as
    // they were.
    TMDLFrame* base = model.SceneFrame();
    if (!base)
        MDLError("No baseframe named \"scene\" found in the model");
    TMDLFrameList& frames = *model.Frames;
    const int F = int(filer.FrameCount);
    // A scene without frames would be a scene the model cannot hold.
    if (F == 0)
        MDLError("The track file holds no frames");
    // The new scene's frames count towards the limit together with the model's existing frames.
    if (frames.FrameCount + F > MaxFrames)
        MDLError(Format("Frame limit of %d reached", {MaxFrames}));

    // From here, a failure while making frames deletes the new scene before the error propagates.
    TMDLFrameGroup* scene = frames.AddScene();
    try {
        const std::string name = plat::lowerCase(ExtractFileBaseName(fileName));
        while (scene->Count() < F) {
            TMDLFrame* frame = scene->NewFrame();
            // Each new frame starts as a copy of the "scene" frame and takes the file's base name
            // in lower case.
            frame->Assign(*base);
            frame->SetName(name);
        }
    } catch (...) {
        frames.DeleteScene(scene);
        throw;
    }
    frames.RebuildIndex();

    for (int i = 0; i < filer.TrackCount(); ++i) {
        const TTrack& track = *filer.Tracks(i);
        int e = 0;
        if (!list.FindTrack(track.Name, e))
            continue;
        TTrackEntry& entry = list.Entries(e);
        entry.Matched = 1;
        const int o = int(entry.ObjectIndex), c = entry.Channel;
        int k = 0;
        // k walks the track's keys alongside the scene's frames. Since key i lies on frame i, each
        // frame below the key count gets a value and a key mark.
        for (int j = 0; j < scene->Count(); ++j) {
            if (k < track.KeyCount() && track.Keys(k).Frame == std::uint32_t(j)) {
                TMDLFrame* frame = scene->Frames(j);
                if (o < frame->MeshCount()) {
                    frame->Meshes(o)->SetChannel(c, track.Keys(k).Value);
                    // KeyFlag 0 clears the key mark, so frames marked "T" in the file become
                    // in-between frames.
                    frame->Meshes(o)->SetKey(c, track.Keys(k).KeyFlag != 0);
                }
                ++k;
            }
        }
        // Interpolating just this entry replaces its in-between frames with straight lines between
        // its keys, so the file's in-between values are not kept.
        list.Interpolate(*scene, e, e);
    }
    return true;
}

} // namespace orvik
