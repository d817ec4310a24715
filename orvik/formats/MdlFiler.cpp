/*
 * Reads and writes models in three formats, the native MDO, Quake's IDPO and Quake II's IDP2, and
 * imports meshes through TMeshFiler. Each reader loads the whole stream and takes it apart with
 * TIn, checking every count against the bytes left before anything is allocated. Once the header
 * has passed, a TEmptyOnFailure guard empties the model if any later step throws. Each writer
 * emits the header with placeholder numbers, writes the sections, then seeks back to rewrite the
 * header. Quake II skin pictures go to TMDLFiler as side files, which ExportByFileName writes
 * after the model, asking before replacing a picture this model neither read nor wrote.
 */
#include "orvik/formats/MdlFiler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <system_error>

#include "orvik/mesh/core/MeshFiler.h"
#include "orvik/foundation/core/NumUtils.h"
#include "orvik/colour/DefPal.h"
#include "orvik/colour/Pcx.h"
#include "orvik/foundation/core/Progress.h"
#include "orvik/foundation/core/StrUtils.h"
#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"

namespace orvik {

namespace {

// The whole file is read into memory and taken apart field by field: a count, offset or
// size is believed only when the bytes it stands for are there.
constexpr std::int64_t MaxModelFileSize = std::int64_t(1) << 30;

// Reads from the stream's start in 64 KiB chunks instead of trusting GetSize, which only sizes the
// reservation; data past 1 GiB raises an error as soon as the limit is passed.
std::vector<std::uint8_t> readAll(TStream& stream)
{
    stream.Seek(0, soFromBeginning);
    std::vector<std::uint8_t> data;
    if (const std::int64_t size = stream.GetSize(); size > 0 && size <= MaxModelFileSize)
        data.reserve(std::size_t(size));
    std::uint8_t chunk[65536];
    for (;;) {
        const std::int64_t n = stream.Read(chunk, sizeof chunk);
        if (n <= 0)
            break;
        data.insert(data.end(), chunk, chunk + n);
        if (std::int64_t(data.size()) > MaxModelFileSize)
            MDLError("The model file is too large");
    }
    return data;
}

// Field reader over the file's bytes; running short raises EMDLError.
class TIn {
public:
    // Every read goes through guard, so a plat::FormatError from the byte reader leaves as
    // EMDLError.
    explicit TIn(const std::vector<std::uint8_t>& data) : r_(data, "Damaged model file") {}

    std::size_t pos() const { return r_.pos(); }
    std::size_t size() const { return r_.size(); }
    std::size_t remaining() const { return r_.remaining(); }
    void seek(std::size_t p) { guard([&] { r_.seek(p); }); }
    std::uint8_t u8()
    {
        return guard([&] { return r_.u8(); });
    }
    std::uint16_t u16()
    {
        return guard([&] { return r_.u16le(); });
    }
    std::uint32_t u32()
    {
        return guard([&] { return r_.u32le(); });
    }
    // The same four bytes as u32, taken as signed: 0xFFFFFFFF reads as -1, which the count checks
    // then refuse.
    std::int32_t i32() { return std::int32_t(u32()); }
    float f32()
    {
        return guard([&] { return r_.f32le(); });
    }
    // A coordinate, scale or pose value: infinities and NaNs only come from damage.
    float finite()
    {
        // The offset is taken before the read, so the message names where the bad value starts.
        const std::size_t at = pos();
        const float v = f32();
        if (!std::isfinite(v))
            MDLError(Format("Damaged model file: the value at offset %d is not a number", {std::int64_t(at)}));
        return v;
    }
    std::string fixed(std::size_t n)
    {
        return guard([&] { return r_.fixedString(n); });
    }
    const std::uint8_t* take(std::size_t n)
    {
        return guard([&] { return r_.take(n); });
    }
    void skip(std::size_t n)
    {
        guard([&] { r_.skip(n); });
    }
    std::string shortString()
    {
        // One length byte and then that many bytes, so at most 255 characters; the bytes are taken
        // whole, without stopping at a zero.
        const std::size_t n = u8();
        const std::uint8_t* p = take(n);
        return std::string(reinterpret_cast<const char*>(p), n);
    }
    std::vector<std::string> stringList()
    {
        const std::int32_t n = i32();
        // Counts from 2^27 up are refused outright; below that, need makes sure at least n bytes
        // remain before reserve allocates for n entries.
        if (n < 0 || n >= (1 << 27))
            throw EReadError("Error reading TStrings from stream");
        // Each entry takes at least its length byte.
        need(std::uint64_t(n), 1);
        std::vector<std::string> list;
        list.reserve(std::size_t(n));
        for (std::int32_t i = 0; i < n; ++i)
            list.push_back(shortString());
        return list;
    }
    // A count of records of the given size that must fit in what is left.
    void need(std::uint64_t count, std::uint64_t recordSize) const
    {
        // Compared by division so that count * recordSize cannot overflow: 10 records of 12 bytes
        // with 100 bytes left fail because 10 > 100 / 12 = 8. A record size of 0 accepts any
        // count.
        if (recordSize != 0 && count > remaining() / recordSize)
            MDLError(Format("Damaged model file: %d records of %d bytes do not fit in the %d bytes left at offset %d",
                            {std::int64_t(count), std::int64_t(recordSize), std::int64_t(remaining()),
                             std::int64_t(pos())}));
    }
    // A count read from the file: at least 0, and its records present.
    int count(const char* what, std::uint64_t recordSize, int limit = 0x7fffffff)
    {
        // A negative count comes from a damaged word with its top bit set; limit caps counts such
        // as skins or frames below what the bytes alone would allow.
        const std::int32_t n = i32();
        if (n < 0 || n > limit)
            MDLError(Format("Damaged model file: %s count %d is out of range", {std::string(what), n}));
        need(std::uint64_t(n), recordSize);
        return n;
    }

private:
    template <class F>
    auto guard(F f) -> decltype(f())
    {
        // The byte reader's format errors are rethrown as EMDLError with the same text; any other
        // exception passes through unchanged.
        try {
            return f();
        } catch (const plat::FormatError& e) {
            throw EMDLError(e.what());
        }
    }
    plat::ByteReader r_;
};

// Little-endian writing on the format's stream.
class TOut {
public:
    explicit TOut(TStream& s) : s_(s) {}
    void u8(std::uint8_t v) { s_.WriteU8(v); }
    void u16(std::uint16_t v) { s_.WriteU16(v); }
    void u32(std::uint32_t v) { s_.WriteU32(v); }
    void i32(std::int32_t v) { s_.WriteI32(v); }
    // No save writes a number that is not finite: the games and this program refuse such a file.
    void f32(float v)
    {
        // The float's bit pattern goes out as one 32-bit word; a NaN or infinity stops the save
        // before any byte of it is written.
        if (!std::isfinite(v))
            MDLError("The model holds a number that is not finite: it cannot be saved");
        std::uint32_t bits;
        std::memcpy(&bits, &v, 4);
        s_.WriteU32(bits);
    }
    // Exactly four characters of t, with no terminating zero.
    void tag(const char* t) { s_.WriteBuffer(t, 4); }
    void bytes(const void* p, std::size_t n)
    {
        if (n)
            s_.WriteBuffer(p, std::int64_t(n));
    }
    void fixed(const std::string& text, std::size_t n)
    {
        // Zero-padded to n bytes and cut at n: "frame1" in 16 bytes is 6 characters and 10 zeros,
        // and a text of n or more characters gets no terminating zero.
        std::vector<char> field(n, 0);
        std::memcpy(field.data(), text.data(), std::min(n, text.size()));
        bytes(field.data(), n);
    }
    void shortString(const std::string& text)
    {
        // The length byte holds at most 255, so longer text is cut to its first 255 bytes.
        const std::size_t n = std::min<std::size_t>(text.size(), 255);
        u8(std::uint8_t(n));
        bytes(text.data(), n);
    }
    void stringList(const std::vector<std::string>& list)
    {
        i32(std::int32_t(list.size()));
        for (const auto& s : list)
            shortString(s);
    }
    // Position and seek let a writer come back to offset 0 and rewrite the header once its numbers
    // are known.
    std::int64_t pos() { return s_.GetPosition(); }
    void seek(std::int64_t p) { s_.Seek(p, soFromBeginning); }

private:
    TStream& s_;
};

// One task of the progress reporter, finished also when an exception passes.
class TTask {
public:
    // Starts a task at position 0; the destructor's Finish runs on every exit, an exception
    // included.
    TTask(const std::string& text) { Progressor().Start(0, text); }
    ~TTask() { Progressor().Finish(); }
    TTask(const TTask&) = delete;
    TTask& operator=(const TTask&) = delete;
    void step(int position, const std::string& text)
    {
        Progressor().SetPosition(position);
        Progressor().SetDescription(text);
    }
    void step(const std::string& text) { Progressor().SetDescription(text); }
    void position(int p) { Progressor().SetPosition(p); }
    // Sets the position as a percentage: 3 of 4 items gives 75, and a total of 0 leaves the
    // position as it is.
    void done(std::int64_t items, std::int64_t total)
    {
        if (total > 0)
            Progressor().SetPosition(int(Round(100.0 * double(items) / double(total))));
    }
};

// A read that fails once the model has begun to change would leave parts of two models
// side by side (triangles naming vertices the frames do not hold): the model is emptied.
class TEmptyOnFailure {
public:
    // Remembers how many exceptions were in flight at construction, so the destructor can tell an
    // unwinding that began inside its scope from a normal exit, even when the guard itself was
    // made during an unwinding.
    explicit TEmptyOnFailure(TMDL& model) : model_(model), exceptions_(std::uncaught_exceptions()) {}
    ~TEmptyOnFailure()
    {
        if (std::uncaught_exceptions() > exceptions_)
            try {
                // Clear's own exceptions are swallowed: a destructor throwing while another
                // exception unwinds would end the program.
                model_.Clear();
            } catch (...) {
            }
    }
    TEmptyOnFailure(const TEmptyOnFailure&) = delete;
    TEmptyOnFailure& operator=(const TEmptyOnFailure&) = delete;

private:
    TMDL& model_;
    int exceptions_;
};

// Formats a message with one number, such as ">Loading Frame %d".
std::string detail(const char* text, std::int64_t n) { return Format(text, {n}); }

// ---- pieces shared by the native and the Quake formats

void checkSkinSize(std::int64_t w, std::int64_t h)
{
    // Negative sizes and sizes above MaxSkinWidth or MaxSkinHeight are refused; 0 passes here, and
    // the readers raise the stored skin size to at least 2 x 1.
    if (w < 0 || h < 0 || w > MaxSkinWidth || h > MaxSkinHeight)
        MDLError(Format("Skin size %d x %d is outside the model's limits (%d x %d)",
                        {w, h, std::int64_t(MaxSkinWidth), std::int64_t(MaxSkinHeight)}));
}

// Interval fields are running totals; each skin or frame keeps its own share.
std::vector<float> readIntervals(TIn& in, int n)
{
    // need runs before the vector is made, so a huge n cannot allocate. Stored totals 0.1, 0.3 and
    // 0.6 give intervals of 0.1, 0.2 and 0.3.
    in.need(std::uint64_t(n), 4);
    std::vector<float> out(static_cast<std::size_t>(n));
    float previous = 0;
    for (int i = 0; i < n; ++i) {
        const float total = in.finite();
        out[std::size_t(i)] = total - previous;
        previous = total;
    }
    return out;
}

// The games refuse an interval that is not above 0; `what` names the scene or skin group.
void writeIntervals(TOut& out, const std::vector<float>& intervals, const std::string& what)
{
    // The inverse of readIntervals: intervals 0.1, 0.2 and 0.3 are written as 0.1, 0.3 and 0.6.
    // !(v > 0) also refuses NaN, and the check on total + v refuses a running total that would
    // overflow to infinity; durations are counted from 1 in the message.
    float total = 0;
    for (std::size_t i = 0; i < intervals.size(); ++i) {
        const float v = intervals[i];
        if (!(v > 0) || !std::isfinite(v) || !std::isfinite(total + v))
            MDLError(Format("Duration %d of %s is not a number of seconds above 0: the model cannot be saved",
                            {std::int64_t(i + 1), what}));
        total += v;
        out.f32(total);
    }
}

void checkTriangle(const TMDLTriangle& t, int index, int vertices, int skinVertices)
{
    // Indices are compared as unsigned against the counts, so every index from the count upward is
    // refused, and a count of 0 refuses every triangle.
    for (int k = 0; k < 3; ++k) {
        if (t.Vertices[k] >= std::uint32_t(vertices))
            MDLError(Format("Damaged model file: triangle %d uses vertex %d of %d",
                            {index, std::int64_t(t.Vertices[k]), vertices}));
        if (t.SkinVertices[k] >= std::uint32_t(skinVertices))
            MDLError(Format("Damaged model file: triangle %d uses skin vertex %d of %d",
                            {index, std::int64_t(t.SkinVertices[k]), skinVertices}));
    }
}

// How one format stores a frame's bounding-box corner, its vertices and its name.
struct TFrameCoding {
    // Sizes used only for the need checks and the size of a group's frames; the decoding itself
    // belongs to readVertex.
    std::size_t cornerSize;             // one bounding-box corner
    std::size_t vertexSize;             // one frame vertex
    // When false the frames have no name field and are all called "frame".
    bool names;                         // char[16] name after the box
    // Decodes one vertex or box corner, consuming cornerSize or vertexSize bytes.
    std::function<TMDLFrameVertex(TIn&)> readVertex;
};

void readFrameBody(TIn& in, const TFrameCoding& coding, TMDLFrame& frame, int vertexCount)
{
    // Box corners use the same decoding as vertices, normal byte included.
    frame.BoundMin = coding.readVertex(in);
    frame.BoundMax = coding.readVertex(in);
    frame.SetName(coding.names ? in.fixed(16) : std::string("frame"));
    // need runs before SetVertexCount, so the frame is never sized for vertices the file cannot
    // hold.
    in.need(std::uint64_t(vertexCount), coding.vertexSize);
    frame.SetVertexCount(vertexCount);
    for (int v = 0; v < vertexCount; ++v)
        frame.SetVertex(v, coding.readVertex(in));
}

// Frame records back into scenes: a group record is a scene of its own; single frames
// join the scene before them while their names share its first frame's prefix.
void readFrameRecords(TIn& in, TMDL& model, int records, int vertexCount, const TFrameCoding& coding)
{
    // Clears the frames, sets the common vertex count and gives every vertex to object 0 before
    // any record is read.
    TMDLFrameList& frames = *model.Frames;
    frames.Clear();
    frames.SetVertexCount(vertexCount);
    for (int v = 0; v < vertexCount; ++v)
        frames.VertexInfo(v).Owner = 0;
    // The bytes of one whole frame: two corners, the optional 16-byte name and every vertex; a
    // group's frames are checked against this in one need.
    const std::uint64_t frameSize = 2 * coding.cornerSize + (coding.names ? 16 : 0) +
                                    std::uint64_t(vertexCount) * coding.vertexSize;
    int total = 0;
    // Frames are counted across all scenes, so many small groups cannot pass MaxFrames together.
    auto addFrame = [&](TMDLFrameGroup& scene) {
        if (++total > MaxFrames)
            MDLError(Format("The model has more than %d frames", {MaxFrames}));
        TMDLFrame* f = scene.AddFrame();
        return f;
    };
    TTask task(">Loading Frame 0");
    int read = 0;
    // Each pass begins a new scene with the next record; read counts records, and a group record
    // counts once however many frames it holds.
    while (read < records) {
        task.step(detail(">Loading Frame %d", read));
        TMDLFrameGroup* scene = frames.AddScene();
        scene->Clear();
        const std::uint32_t type = in.u32();
        scene->SetGroupMark(type);
        ++read;
        // A nonzero type marks a group: its frame count, box and running-total intervals come
        // before its frames.
        if (type != 0) {
            const std::int32_t n = in.i32();
            if (n <= 0 || n > MaxFrames)
                MDLError(Format("Damaged model file: frame group of %d frames", {n}));
            scene->BoundMin = coding.readVertex(in);
            scene->BoundMax = coding.readVertex(in);
            const std::vector<float> intervals = readIntervals(in, n);
            in.need(std::uint64_t(n), frameSize);
            for (int k = 0; k < n; ++k) {
                TMDLFrame* f = addFrame(*scene);
                f->Interval = intervals[std::size_t(k)];
                readFrameBody(in, coding, *f, vertexCount);
            }
        } else {
            // A single frame starts the scene, and the single frames after it join while their
            // names keep its non-digit prefix: "run1", "run2", "pain1" give one scene of two
            // frames and one of one.
            readFrameBody(in, coding, *addFrame(*scene), vertexCount);
            const std::string prefix = NonDigitPrefix(scene->Frames(0)->GetName());
            while (read < records) {
                // Looks ahead at the next record; a group type or another prefix sends the reader
                // back to mark, leaving that record for the next scene.
                const std::size_t mark = in.pos();
                if (in.u32() != 0) {
                    in.seek(mark);
                    break;
                }
                const std::size_t body = in.pos();
                // The corners are read only to reach the name; the reader then seeks back to body
                // so the frame is read in full.
                coding.readVertex(in);
                coding.readVertex(in);
                const std::string name = coding.names ? in.fixed(16) : std::string("frame");
                // The name is set on a probe frame and read back, so it is compared in the same
                // form SetName gave the scene's first frame.
                TMDLFrame probe(&model);
                probe.SetName(name);
                if (NonDigitPrefix(probe.GetName()) != prefix) {
                    in.seek(mark);
                    break;
                }
                in.seek(body);
                task.step(detail(">Loading Frame %d", read));
                readFrameBody(in, coding, *addFrame(*scene), vertexCount);
                ++read;
                task.done(read, records);
            }
        }
        task.done(read, records);
    }
    // The index, the bounds and one pose per object in each frame are rebuilt only after all
    // records are in.
    frames.RebuildIndex();
    // The model's box is the new model's, not the one loaded before it.
    frames.UpdateBounds();
    frames.SetMeshCount(model.Objects->Count());
}

// Writes the scenes as frame records; returns the number of records written. The frames
// are renamed after their scene first.
int writeFrameRecords(TOut& out, TMDL& model, const std::function<void(const TMDLFrameVertex&)>& corner,
                      const std::function<void(const TMDLFrame&)>& vertices, bool mdo)
{
    TMDLFrameList& frames = *model.Frames;
    TTask task(">Saving Frame 0");
    int records = 0, running = 0;
    for (int g = 0; g < frames.SceneCount(); ++g) {
        TMDLFrameGroup& scene = *frames.Scenes(g);
        // An empty scene writes nothing and counts no record.
        if (scene.Count() == 0)
            continue;
        // The native format reports progress in frames and the Quake format in records, both
        // against FrameCount.
        task.step(detail(">Saving Frame %d", mdo ? running : records));
        // Renaming first gives a scene's frames one shared prefix, which readFrameRecords uses to
        // gather single frames back into their scene.
        scene.RenameFrames(scene.GetName());
        auto body = [&](const TMDLFrame& f) {
            corner(f.BoundMin);
            corner(f.BoundMax);
            out.fixed(f.GetName(), 16);
            vertices(f);
        };
        // Grouped == 1 writes one group record: type 1, the frame count, the scene's box,
        // running-total intervals, then the frames. Any other scene writes each frame as its own
        // type-0 record.
        if (scene.Grouped == 1) {
            out.u32(1);
            out.i32(scene.Count());
            corner(scene.BoundMin);
            corner(scene.BoundMax);
            std::vector<float> intervals;
            for (int k = 0; k < scene.Count(); ++k)
                intervals.push_back(scene.Interval(k));
            writeIntervals(out, intervals, Format("scene \"%s\"", {scene.GetName()}));
            for (int k = 0; k < scene.Count(); ++k)
                body(*scene.Frames(k));
            ++records;
            ++running;
        } else {
            for (int k = 0; k < scene.Count(); ++k) {
                out.u32(0);
                body(*scene.Frames(k));
                ++records;
            }
            running += scene.Count();
        }
        task.done(mdo ? running : records, frames.FrameCount);
    }
    return records;
}

// The objects as the native file and the Quake extension block store them, read whole
// before anything of the model changes.
struct TObjectRecord {
    // index must equal the object's position in the list; parent is -1 unless the file gives one.
    std::int32_t index = 0, parent = -1;
    std::string name;
    std::vector<std::uint32_t> owned; // triangle indices (version 1) or vertex indices
    // Flags, limits and pose keys cover nine channels; limits are present only from version 3.
    std::uint8_t animatable[9] = {};
    float minLimits[9], maxLimits[9];
    bool hasLimits = false;
    struct Pose {
        TMatrix4 matrix;
        float values[9];
        std::uint8_t keys[9] = {};
    };
    std::vector<Pose> poses;
};

std::vector<TObjectRecord> readObjects(TIn& in, int version, const TMDL& model)
{
    const int triangles = model.Triangles->Count();
    const int vertices = model.Frames->VertexCount();
    const int frameCount = model.Frames->FrameCount;
    // 13 bytes is the smallest object: index, parent and owned count of 4 bytes each, plus one
    // length byte for an empty name.
    const int n = in.count("object", 13);
    if (n < 1)
        MDLError("Damaged model file: no objects");
    std::vector<TObjectRecord> list(static_cast<std::size_t>(n));
    TTask task(">Loading Object 0");
    for (int i = 0; i < n; ++i) {
        task.step(detail(">Loading Object %d", i));
        TObjectRecord& o = list[std::size_t(i)];
        o.index = in.i32();
        // Objects must be stored in index order.
        if (o.index != i)
            MDLError(Format("Damaged model file: object %d carries index %d", {i, o.index}));
        o.parent = in.i32();
        o.name = in.shortString();
        const int owned = in.count("owned vertex", 4);
        o.owned.resize(std::size_t(owned));
        for (int k = 0; k < owned; ++k) {
            const std::uint32_t v = in.u32();
            // Version 1 lists owned triangles and later versions owned vertices; each index must
            // be below the matching count.
            if (v >= std::uint32_t(version == 1 ? triangles : vertices))
                MDLError(Format("Damaged model file: object %d owns %s %d", {i, std::string(version == 1 ? "triangle" : "vertex"), std::int64_t(v)}));
            o.owned[std::size_t(k)] = v;
        }
        if (version >= 3) {
            o.hasLimits = true;
            for (auto& a : o.animatable)
                a = in.u8();
            for (auto& v : o.minLimits)
                v = in.finite();
            for (auto& v : o.maxLimits)
                v = in.finite();
            for (int c = 0; c < 9; ++c)
                in.shortString();
        }
        // A pose is a 16-float matrix (64 bytes) and 9 channel values (36 bytes), 100 bytes in
        // all, plus 9 key bytes from version 3.
        const std::size_t poseSize = 100 + (version >= 3 ? 9 : 0);
        const int poses = in.count("pose", poseSize);
        // More poses than frames is refused, so every pose has a frame to land in.
        if (poses > frameCount)
            MDLError(Format("Damaged model file: object %d has %d poses for %d frames", {i, poses, frameCount}));
        o.poses.resize(std::size_t(poses));
        for (auto& p : o.poses) {
            for (float& m : p.matrix.m)
                m = in.finite();
            for (float& v : p.values)
                v = in.finite();
            if (version >= 3)
                for (auto& k : p.keys)
                    k = in.u8();
        }
        task.done(i + 1, n);
    }
    return list;
}

void applyObjects(TMDL& model, const std::vector<TObjectRecord>& list, int version)
{
    TMDLObjectList& objects = *model.Objects;
    TMDLFrameList& frames = *model.Frames;
    // Setting the count to 0 first drops the existing objects, so every object is made anew.
    objects.SetCount(0);
    objects.SetCount(int(list.size()));
    // Vertices that no record owns stay with object 0.
    for (int v = 0; v < frames.VertexCount(); ++v)
        frames.VertexInfo(v).Owner = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const TObjectRecord& r = list[i];
        TMDLObject& o = *objects.Objects(int(i));
        o.AssignIndex(r.index);
        o.AssignParentIndex(r.parent);
        o.Name = r.name;
        for (std::uint32_t k : r.owned) {
            // In version 1 each owned triangle hands its three corners to the object, and corners
            // past the vertex count are passed over.
            if (version == 1) {
                for (std::uint32_t v : model.Triangles->Items(int(k)).Vertices)
                    if (v < std::uint32_t(frames.VertexCount()))
                        frames.VertexInfo(int(v)).Owner = std::uint32_t(r.index);
            } else {
                frames.VertexInfo(int(k)).Owner = std::uint32_t(r.index);
            }
        }
        if (r.hasLimits) {
            for (int c = 0; c < 9; ++c) {
                o.SetAnimatable(c, r.animatable[c] != 0);
                float lo = r.minLimits[c], hi = r.maxLimits[c];
                // Limits never set are stored as 0 and 0: the object's defaults.
                if (lo == 0 && hi == lo) {
                    lo = DefaultMinLimits[c];
                    hi = DefaultMaxLimits[c];
                }
                o.SetMinLimit(c, lo);
                o.SetMaxLimit(c, hi);
            }
        }
        for (std::size_t f = 0; f < r.poses.size(); ++f) {
            TMDLMesh* pose = frames.Frames(int(f))->Meshes(int(i));
            const auto& p = r.poses[f];
            pose->SetMatrix(p.matrix);
            float v[9];
            std::copy(p.values, p.values + 9, v);
            // The last three channel values are raised to at least 0.1 before SetPose.
            for (int c = 6; c < 9; ++c)
                v[c] = std::max(v[c], 0.1f);
            pose->SetPose(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
            std::copy(p.keys, p.keys + 9, pose->Keys.begin());
        }
    }
    // Parents are linked in a second pass once every object exists, so an object may name a parent
    // later in the list.
    for (std::size_t i = 0; i < list.size(); ++i)
        objects.Objects(int(i))->AssignParent(list[i].parent);
}

void defaultObjects(TMDL& model) { model.Objects->ReconstructObjects(false); }

void writeObjects(TOut& out, TMDL& model)
{
    TMDLObjectList& objects = *model.Objects;
    TMDLFrameList& frames = *model.Frames;
    out.i32(objects.Count());
    TTask task(">Saving Object 0");
    for (int i = 0; i < objects.Count(); ++i) {
        task.step(detail(">Saving Object %d", i));
        TMDLObject& o = *objects.Objects(i);
        out.i32(o.Index());
        out.i32(o.ParentIndex());
        out.shortString(o.Name);
        std::vector<std::int32_t> owned;
        for (int v = 0; v < frames.VertexCount(); ++v)
            if (frames.VertexInfo(v).Owner == std::uint32_t(o.Index()))
                owned.push_back(v);
        out.i32(std::int32_t(owned.size()));
        for (std::int32_t v : owned)
            out.i32(v);
        for (int c = 0; c < 9; ++c)
            out.u8(o.Animatable(c) ? 1 : 0);
        for (int c = 0; c < 9; ++c)
            out.f32(o.MinLimit(c));
        for (int c = 0; c < 9; ++c)
            out.f32(o.MaxLimit(c));
        for (int c = 0; c < 9; ++c)
            out.shortString(o.TrackName(c));
        out.i32(frames.FrameCount);
        for (int f = 0; f < frames.FrameCount; ++f) {
            TMDLFrame& frame = *frames.Frames(f);
            TMDLMesh fallback;
            // A frame with fewer poses than objects gets a default pose, so the pose count written
            // always equals FrameCount.
            const TMDLMesh& pose = i < frame.MeshCount() ? *frame.Meshes(i) : fallback;
            for (float m : pose.Base.m)
                out.f32(m);
            for (int c = 0; c < 9; ++c)
                out.f32(pose.Channel(c));
            for (int c = 0; c < 9; ++c)
                out.u8(pose.Keys[std::size_t(c)]);
        }
        task.done(i + 1, objects.Count());
    }
}

// A skin's rows, exactly width x height bytes, whatever size its bitmap has.
void writeSkinRows(TOut& out, const TMDLBitmap& skin, int width, int height, const TWinGPaletteMap* map = nullptr)
{
    // A negative width gives an empty row, and the row is cleared each time, so bytes beyond the
    // bitmap's width or height are written as 0.
    std::vector<std::uint8_t> row(std::size_t(std::max(width, 0)));
    for (int y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        if (y < skin.Height())
            std::memcpy(row.data(), skin.Bitmap->Rows(y), std::size_t(std::min(width, skin.Width())));
        // Every byte of the row is passed through the map, padding included.
        if (map)
            for (std::uint8_t& v : row)
                v = (*map)[v];
        out.bytes(row.data(), row.size());
    }
}

std::uint8_t packCoord(float value, float origin, float scale)
{
    // Value 10 with origin 0 and step 0.5 gives 20; a value outside the box wraps modulo 256, so q
    // = 300 gives 44.
    const double q = (double(value) - origin) / scale;
    // Only a vertex far outside the box (or not a number) lies beyond what wraps safely.
    if (!std::isfinite(q) || std::fabs(q) > 1e15)
        return 0;
    return std::uint8_t(Round(q) & 255);
}

// Every frame record holds exactly the header's vertex count, whatever a frame holds.
TMDLFrameVertex vertexOf(const TMDLFrame& f, int v) { return v < f.VertexCount() ? f.Vertex(v) : TMDLFrameVertex{}; }

// One 255th of the span, but at least 0.0001, so a flat axis still has a step to divide by: lo 0
// and hi 51 give 0.2.
float quantStep(float lo, float hi) { return std::max((hi - lo) * (1.0f / 255.0f), 0.0001f); }

// A packed coordinate decodes as step * (0 .. 255) + origin: the largest step is the one that
// may leave the numbers a float holds, even when scale and origin are finite themselves.
bool packedRangeFinite(const float scale[3], const float origin[3])
{
    // Only the top code needs checking, as the codes run from 0 to 255.
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(255.0f * scale[a] + origin[a]))
            return false;
    return true;
}

// Every coordinate a save writes is a finite number: a file holding another is refused on
// opening, by this program and by the games.
void checkFiniteFrames(const TMDL& model)
{
    // The writers call this before writing, so a vertex or pose that is not finite stops the save
    // before any byte is written.
    const TMDLFrameList& frames = *model.Frames;
    for (int f = 0; f < frames.FrameCount; ++f) {
        const TMDLFrame& frame = *frames.Frames(f);
        for (int v = 0; v < frame.VertexCount(); ++v) {
            const TMDLFrameVertex& p = frame.Vertex(v);
            if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
                MDLError(Format("Vertex %d of frame \"%s\" is not at a finite position: the model cannot be saved",
                                {v, frame.GetName()}));
        }
        for (int o = 0; o < frame.MeshCount(); ++o) {
            const TMDLMesh& pose = *frame.Meshes(o);
            bool finite = std::all_of(std::begin(pose.Base.m), std::end(pose.Base.m), [](float m) { return std::isfinite(m); });
            for (int c = 0; c < 9; ++c)
                finite = finite && std::isfinite(pose.Channel(c));
            if (!finite)
                MDLError(Format("The pose of object %d in frame \"%s\" is not a finite number: the model cannot be saved",
                                {o, frame.GetName()}));
        }
    }
}

// The step and origin of packed coordinates from lo to hi; refused when the decoded
// coordinates would not all be finite (a box wider than a float spans).
void packedScale(const float lo[3], const float hi[3], float scale[3], const std::string& frameName)
{
    // The origin is lo itself; an empty frameName gives the Quake 1 message about the whole model,
    // and otherwise the message names the Quake II frame.
    for (int a = 0; a < 3; ++a)
        scale[a] = quantStep(lo[a], hi[a]);
    if (!packedRangeFinite(scale, lo))
        MDLError(frameName.empty()
                     ? std::string("The model spans more than a Quake model can hold: it cannot be saved")
                     : Format("Frame \"%s\" spans more than a Quake II model can hold: it cannot be saved", {frameName}));
}

} // namespace

// ---- registration

void TMDLFormat::ReportErrors(const std::string& text) const
{
    // Shows the collected lines as one error message; nothing happens when the text is empty or no
    // prompts are available.
    if (text.empty())
        return;
    if (plat::UserPrompts* prompts = filer_.Prompts())
        prompts->message("Error", text, plat::PromptIcon::Error);
}

std::string TMDLFiler::SideFileKey(const std::string& path)
{
    // Returns the absolute, lexically normalised path, so different spellings of one file give one
    // key; when no absolute path can be made, the path as given is normalised instead.
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return (ec ? std::filesystem::path(path) : absolute).lexically_normal().string();
}

std::uint64_t TMDLFiler::Digest(const std::vector<std::uint8_t>& data)
{
    std::uint64_t h = 14695981039346656037ull; // FNV-1a
    // A 64-bit fingerprint of the bytes, compared against a picture's present content to tell
    // whether the picture is still as this model left it.
    for (std::uint8_t b : data)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

bool TMDLFiler::OwnsSideFile(const std::string& modelFile, const std::string& path,
                             const std::vector<std::uint8_t>& data) const
{
    // Keys pair the model with the picture, joined by a newline; the picture counts as this
    // model's only while its present bytes still give the recorded digest.
    const auto it = ownFiles_.find(SideFileKey(modelFile) + '\n' + SideFileKey(path));
    return it != ownFiles_.end() && it->second == Digest(data);
}

void TMDLFiler::ImportByFileName(const std::string& fileName)
{
    SideFilesRead.clear();
    ForgetSideFiles();
    // The import fills SideFilesRead with the digests of the pictures it read; those are then
    // recorded under this model's key, and the list is cleared.
    TImpExpFiler::ImportByFileName(fileName);
    const std::string model = SideFileKey(fileName) + '\n';
    for (const auto& [path, digest] : SideFilesRead)
        ownFiles_[model + path] = digest;
    SideFilesRead.clear();
}

void TMDLFiler::ExportByFileName(const std::string& fileName)
{
    TImpExpFormat& format = ExportFormat(fileName);
    // SideFiles, SideErrors and ClearModifiedWhenWritten belong to one export: they are cleared
    // here and again by Forget on every exit, an exception included.
    SideFiles.clear();
    SideErrors.clear();
    ClearModifiedWhenWritten = false;
    struct Forget {
        TMDLFiler& f;
        ~Forget()
        {
            f.SideFiles.clear();
            f.SideErrors.clear();
            f.ClearModifiedWhenWritten = false;
        }
    } forget{*this};
    TMemoryStream mem;
    // The whole model is made in memory first; this is where a format fills SideFiles and may set
    // ClearModifiedWhenWritten.
    format.ExportToStream(mem);

    // Every question before anything is written, so that Cancel leaves the disk as it was.
    std::vector<const TSideFile*> toWrite;
    for (const TSideFile& file : SideFiles) {
        std::error_code ec;
        // A picture that does not exist yet is simply written.
        if (!std::filesystem::exists(file.Path, ec)) {
            toWrite.push_back(&file);
            continue;
        }
        std::vector<std::uint8_t> present;
        try {
            // A picture that cannot be read is compared as empty.
            present = plat::readFile(file.Path);
        } catch (const std::exception&) {
        }
        if (present == file.Data) {
            ownFiles_[SideFileKey(fileName) + '\n' + SideFileKey(file.Path)] = Digest(present);
            continue; // already there as it would be written
        }
        // A picture this model read or wrote, and unchanged since, is replaced without asking.
        if (OwnsSideFile(fileName, file.Path, present)) {
            toWrite.push_back(&file);
            continue;
        }
        plat::UserPrompts* prompts = Prompts();
        // Without prompts the answer is No, so the picture is kept.
        const plat::PromptAnswer answer =
            prompts ? prompts->ask("Confirm",
                                   Format("The skin picture \"%s\" already exists and is not one of this "
                                          "model's.\r\nReplace it?\r\n(No keeps it and saves the model without "
                                          "this skin's picture.)",
                                          {file.Path}),
                                   plat::PromptButtons::YesNoCancel, plat::PromptIcon::Warning)
                    : plat::PromptAnswer::No;
        // Cancel throws before WriteExported, so neither the model nor any picture reaches the
        // disk.
        if (answer == plat::PromptAnswer::Cancel)
            throw EUserAbort("Saving cancelled: nothing was written.");
        if (answer == plat::PromptAnswer::Yes)
            toWrite.push_back(&file);
    }

    // The model file goes first; pictures follow only if it was written without an exception.
    WriteExported(fileName, mem);
    std::string errors = SideErrors;
    for (const TSideFile* file : toWrite) {
        try {
            const std::filesystem::path path(file->Path);
            if (path.has_parent_path())
                std::filesystem::create_directories(path.parent_path());
            // Each picture is written atomically and recorded as this model's; a failure adds a
            // line to the report and the other pictures are still written.
            plat::writeFileAtomic(path, file->Data);
            ownFiles_[SideFileKey(fileName) + '\n' + SideFileKey(file->Path)] = Digest(file->Data);
        } catch (const std::exception&) {
            errors += Format("Unable to save skin \"%s\"", {file->Name}) + "\n";
        }
    }
    // Set by the native export, so the model counts as saved only once its file is in place.
    if (ClearModifiedWhenWritten)
        SetModified(false);
    if (!errors.empty())
        if (plat::UserPrompts* prompts = Prompts())
            prompts->message("Error", errors, plat::PromptIcon::Error);
}

void RegisterModelFormats(TMDLFiler& filer)
{
    int index;
    // Registration stops at once when mdo is already known, so a second call adds nothing.
    if (filer.FindFormat("mdo", index))
        return;
    filer.RegisterFormat(new TMDOFormat(filer));
    filer.RegisterFormat(new TMD1Format(filer));
    filer.RegisterFormat(new TMD2Format(filer));
    filer.RegisterFormat(new T3DSMDLFormat(filer));
    filer.RegisterFormat(new TCADMDLFormat(filer));
    filer.RegisterFormat(new TDXFMDLFormat(filer));
    filer.RegisterFormat(new THRCMDLFormat(filer));
    filer.RegisterFormat(new TLWOMDLFormat(filer));
}

// ---- Quake MDL

void TMD1Format::ImportFromStream(TStream& stream)
{
    TTask task("Loading...");
    // Everything up to the flags is read and checked before the model changes, so a failure there
    // leaves the previous model as it was.
    const std::vector<std::uint8_t> data = readAll(stream);
    TIn in(data);
    TMDL& model = Model();
    task.step("Loading Header...");
    if (in.remaining() < 4 || std::memcmp(in.take(4), "IDPO", 4) != 0)
        MDLError("Invalid file format");
    // Versions 3 and 6 are read; version 6 adds flags and a size after the header, and names in
    // the frames.
    const std::int32_t version = in.i32();
    if (version != 3 && version != 6)
        MDLError("Incompatible file version ");
    float scale[3], origin[3], eye[3];
    for (float& v : scale)
        v = in.finite();
    for (float& v : origin)
        v = in.finite();
    // Packed coordinates decode to at most 255 * scale + origin, which must stay finite.
    if (!packedRangeFinite(scale, origin))
        MDLError("Damaged model file: the model's scale puts its vertices beyond any finite position");
    in.f32(); // radius
    for (float& v : eye)
        v = in.finite();
    // The smallest records: a skin's type word is 4 bytes, a skin vertex 12 (seam, s, t), a
    // triangle 16 (front flag and three indices) and a frame's type word 4.
    const int skinRecords = in.count("skin", 4, MaxSkins);
    const std::int32_t skinWidth = in.i32();
    const std::int32_t skinHeight = in.i32();
    checkSkinSize(skinWidth, skinHeight);
    const int vertexCount = in.count("vertex", 12);
    const int triangleCount = in.count("triangle", 16);
    const int frameRecords = in.count("frame", 4, MaxFrames);
    const std::int32_t syncType = in.i32();
    std::uint32_t flags = 0;
    if (version == 6) {
        flags = in.u32();
        in.f32(); // size
    }

    // From here on a failure empties the model instead of leaving it half loaded.
    TEmptyOnFailure guard(model);
    model.Properties->EyePosition[0] = eye[0];
    model.Properties->EyePosition[1] = eye[1];
    model.Properties->EyePosition[2] = eye[2];
    model.Properties->SyncType = syncType;
    model.Properties->Flags = flags;
    model.Properties->GlobalPalette = true;

    task.step(5, "Loading Skins...");
    TMDLBitmapList& skins = *model.Skins;
    // The bytes of one skin picture, in 64 bits so a large width times height cannot overflow.
    const std::uint64_t skinBytes = std::uint64_t(skinWidth) * std::uint64_t(skinHeight);
    {
        // The count is set to 0 first so every group is made anew.
        skins.SetGroupCount(0);
        skins.SetGroupCount(skinRecords);
        TTask nested(">Loading Skin 0");
        int total = 0;
        for (int g = 0; g < skinRecords; ++g) {
            nested.step(detail(">Loading Skin %d", g));
            TMDLBitmapGroup& group = *skins.Groups(g);
            const std::uint32_t type = in.u32();
            std::vector<float> intervals;
            // Type 0 is a single skin; any other type is a group with its own count and
            // running-total intervals.
            if (type == 0) {
                group.SetCount(1);
            } else {
                const std::int32_t n = in.i32();
                if (n <= 0 || n > MaxSkins)
                    MDLError(Format("Damaged model file: skin group of %d skins", {n}));
                intervals = readIntervals(in, n);
                group.SetCount(n);
            }
            total += group.Count();
            if (total > MaxSkins)
                MDLError(Format("The model has more than %d skins", {MaxSkins}));
            // All of the group's pictures must be present before any of them is read.
            in.need(std::uint64_t(group.Count()), skinBytes);
            for (int k = 0; k < group.Count(); ++k) {
                TMDLBitmap& skin = *group.Bitmaps(k);
                if (!intervals.empty())
                    skin.Interval = intervals[std::size_t(k)];
                // The skin's size can differ from the header's (the least skin is 2 x 1), so only
                // the overlap is copied, while take always consumes a full file row.
                skin.SetSize(skinWidth, skinHeight);
                for (int y = 0; y < skinHeight; ++y) {
                    const std::uint8_t* row = in.take(std::size_t(skinWidth));
                    if (y < skin.Height())
                        std::memcpy(skin.Bitmap->Rows(y), row, std::size_t(std::min(skinWidth, std::int32_t(skin.Width()))));
                }
                // The bitmap takes the palette of the skin's colour map, then colour usage is
                // counted from the new pixels.
                skin.Bitmap->SetPalette(skin.ColorMap().Palette().Handle());
                skin.CountColorUsage();
            }
            nested.done(g + 1, skinRecords);
        }
        skins.RebuildIndex();
        // The size every skin has: at least 2 x 1.
        skins.SkinWidth = std::max<std::int32_t>(skinWidth, 2);
        skins.SkinHeight = std::max<std::int32_t>(skinHeight, 1);
        // Default names are skin0, skin1 and so on; an extension block may replace them.
        for (int i = 0; i < skins.SkinCount; ++i)
            skins.Skins(i)->Name = detail("skin%d", i);
    }

    task.step(45, "Loading Vertices...");
    TMDLVertexList& sv = *model.SkinVertices;
    sv.SetCount(vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        TMDLSkinVertex& v = sv[i];
        // Any nonzero seam word reads as 1, while the writer stores 32.
        v.OnSeam = in.u32() != 0 ? 1 : 0;
        v.S = in.i32();
        v.T = in.i32();
        v.Selected = 0;
    }

    task.step(50, "Loading Triangles...");
    TMDLTriangleList& tris = *model.Triangles;
    tris.SetCount(triangleCount);
    for (int i = 0; i < triangleCount; ++i) {
        TMDLTriangle t;
        // The file stores a front-facing flag: 0 there means a back-skin triangle.
        t.BackSkin = in.u32() == 0 ? 1 : 0;
        for (int k = 0; k < 3; ++k)
            t.Vertices[k] = t.SkinVertices[k] = in.u32();
        checkTriangle(t, i, vertexCount, vertexCount);
        tris[i] = t;
    }

    task.step(55, "Loading Frames...");
    // Quake 1 coding: 4 bytes per corner and per vertex (three packed coordinates and a normal
    // index), each coordinate decoded as byte * scale + origin; frame names come only with version
    // 6.
    TFrameCoding coding{4, 4, version == 6, [&](TIn& r) {
                            TMDLFrameVertex v;
                            v.x = r.u8() * scale[0] + origin[0];
                            v.y = r.u8() * scale[1] + origin[1];
                            v.z = r.u8() * scale[2] + origin[2];
                            v.NormalIndex = r.u8();
                            return v;
                        }};
    readFrameRecords(in, model, frameRecords, vertexCount, coding);

    // The root alone, its poses in the new frames listening to their changes.
    task.position(70);
    // Objects are reset to the root alone before the optional block is looked for.
    model.Objects->SetCount(0);
    model.Objects->SetCount(1);
    task.step("Loading Extention Header...");
    int blockVersion = -1;
    try {
        // An extension block needs its tag and version word, 8 bytes; without them, or when the
        // read fails, blockVersion stays negative and default objects are built.
        if (in.remaining() >= 8 && std::memcmp(in.take(4), "MRLX", 4) == 0)
            blockVersion = in.i32();
    } catch (const Exception&) {
        blockVersion = -1;
    }
    if (blockVersion < 0) {
        defaultObjects(model);
    } else {
        // A damaged block is not an error: whatever of it cannot be read gives way to the
        // defaults, and nothing of it is taken half.
        std::vector<std::string> names;
        std::vector<TObjectRecord> objects;
        bool objectsRead = false, damaged = false;
        try {
            task.step("Loading Skin Names...");
            if (in.remaining() > 0)
                names = in.stringList();
            task.step(80, "Loading Objects...");
            if (blockVersion > 0 && in.remaining() > 0) {
                objects = readObjects(in, blockVersion, model);
                objectsRead = true;
            }
        } catch (const Exception&) {
            damaged = true;
        }
        // Names are taken only from a block read without damage; with fewer names than skins, the
        // rest keep skin0, skin1 and so on.
        if (!damaged)
            for (int i = 0; i < skins.SkinCount && i < int(names.size()); ++i)
                skins.Skins(i)->Name = names[std::size_t(i)];
        // Objects read whole are applied, while a damaged block or a version-0 block gets default
        // objects.
        if (objectsRead && !damaged)
            applyObjects(model, objects, blockVersion);
        else if (damaged || blockVersion == 0)
            defaultObjects(model);
        // Version 1 and later without an object section: the root keeps every vertex.
    }
    task.position(100);
    // The import leaves the model marked modified, whereas the native reader clears the mark.
    Filer().SetModified(true);
}

void TMD1Format::ExportToStream(TStream& stream)
{
    TMDL& model = Model();
    TMDLFrameList& frames = *model.Frames;
    // Quake 1 keeps one skin vertex for each frame vertex, shared by every triangle corner.
    if (frames.VertexCount() != model.SkinVertices->Count())
        Error(Format("Model cannot be saved as Quake 1 file: it has %d skin vertices and %d frame vertices, and a "
                     "Quake 1 model keeps one skin vertex for each frame vertex",
                     {model.SkinVertices->Count(), frames.VertexCount()}));
    if (frames.FrameCount == 0)
        Error("Model cannot be saved as Quake 1 file: it has no frames");
    // The header's size is the mean triangle area: nothing to divide by without triangles.
    if (model.Triangles->Count() == 0)
        Error("Model cannot be saved as Quake 1 file: it has no triangles");
    // Finite positions are checked before any byte goes to the stream.
    checkFiniteFrames(model);
    TTask task("Saving...");
    TOut out(stream);
    TMDLBitmapList& skins = *model.Skins;
    const TMDLProperties& props = *model.Properties;
    float scale[3] = {0, 0, 0}, origin[3] = {0, 0, 0}, radius = 0, size = 0;
    int records = 0;
    // Written twice: first with zero scale, origin, radius, size and record count, then again at
    // the end with the real values; the version is always 6.
    auto header = [&] {
        out.seek(0);
        out.tag("IDPO");
        out.i32(6);
        for (float v : scale)
            out.f32(v);
        for (float v : origin)
            out.f32(v);
        out.f32(radius);
        for (float v : props.EyePosition)
            out.f32(v);
        // The header's skin count is the number of groups, each written as one record.
        out.i32(skins.GroupCount());
        out.i32(skins.SkinWidth);
        out.i32(skins.SkinHeight);
        out.i32(model.SkinVertices->Count());
        out.i32(model.Triangles->Count());
        out.i32(records);
        out.i32(props.SyncType);
        out.u32(props.Flags);
        out.f32(size);
    };
    task.step("Saving Header...");
    header();

    task.step(5, "Saving Skins...");
    {
        TTask nested(">Saving Skin 0");
        for (int g = 0; g < skins.GroupCount(); ++g) {
            nested.step(detail(">Saving Skin %d", g));
            const TMDLBitmapGroup& group = *skins.Groups(g);
            // A group of two or more skins writes a group record; a one-skin group is written as a
            // single skin, so no interval is stored for it.
            if (group.Count() > 1) {
                out.u32(1);
                out.i32(group.Count());
                std::vector<float> intervals;
                for (int k = 0; k < group.Count(); ++k)
                    intervals.push_back(group.Interval(k));
                writeIntervals(out, intervals, Format("skin group %d", {g + 1}));
            } else {
                out.u32(0);
            }
            for (int k = 0; k < group.Count(); ++k) {
                TMDLBitmap& skin = *group.Bitmaps(k);
                if (props.GlobalPalette) {
                    // With the global palette the indices are written as they stand.
                    writeSkinRows(out, skin, skins.SkinWidth, skins.SkinHeight);
                    continue;
                }
                // The file has no palette: a skin with its own goes to the game's nearest colours.
                TWinGPaletteMap toGame;
                toGame.BuildNearest(skin.ColorMap().Palette(), DefaultColorMap().Palette());
                writeSkinRows(out, skin, skins.SkinWidth, skins.SkinHeight, &toGame);
            }
            nested.done(g + 1, skins.GroupCount());
        }
    }

    task.step(45, "Saving Vertices...");
    const TMDLVertexList& sv = *model.SkinVertices;
    for (int i = 0; i < sv.Count(); ++i) {
        // A seam vertex is stored as 32 and any other as 0.
        out.u32(sv[i].OnSeam ? 32 : 0);
        out.i32(sv[i].S);
        out.i32(sv[i].T);
    }
    task.step(50, "Saving Triangles...");
    const TMDLTriangleList& tris = *model.Triangles;
    for (int i = 0; i < tris.Count(); ++i) {
        // The front flag is the inverse of BackSkin; only Vertices are stored, and a reader uses
        // them for the skin vertices as well.
        out.u32(tris[i].BackSkin ? 0 : 1);
        for (std::uint32_t v : tris[i].Vertices)
            out.u32(v);
    }

    task.step(55, "Saving Frames...");
    {
        TTask nested(">Calculating Light Normals Frame 0");
        // Light normals are recalculated for every frame before the normal indices are packed.
        for (int f = 0; f < frames.FrameCount; ++f) {
            nested.step(detail(">Calculating Light Normals Frame %d", f));
            frames.Frames(f)->CalcLightNormals();
            nested.done(f + 1, frames.FrameCount);
        }
    }
    // One scale and origin serve the whole file, taken from the bounds over all frames.
    frames.UpdateBounds();
    const float lo[3] = {frames.ModelMin.x, frames.ModelMin.y, frames.ModelMin.z};
    const float hi[3] = {frames.ModelMax.x, frames.ModelMax.y, frames.ModelMax.z};
    packedScale(lo, hi, scale, std::string());
    std::copy(lo, lo + 3, origin);
    auto packed = [&](const TMDLFrameVertex& v) {
        out.u8(packCoord(v.x, origin[0], scale[0]));
        out.u8(packCoord(v.y, origin[1], scale[1]));
        out.u8(packCoord(v.z, origin[2], scale[2]));
        out.u8(v.NormalIndex);
    };
    records = writeFrameRecords(
        out, model, packed,
        [&](const TMDLFrame& f) {
            for (int v = 0; v < frames.VertexCount(); ++v)
                packed(vertexOf(f, v));
        },
        false);

    task.step(100, "Saving Header Again...");
    // The radius and the mean triangle area of frame 0 go into the final header.
    radius = frames.Radius();
    if (tris.Count() > 0) {
        const TMDLFrame& f0 = *frames.Frames(0);
        double area = 0;
        // The area is half the cross product's length: corners (0,0,0), (2,0,0) and (0,2,0) give a
        // cross product of length 4, so the area is 2. A triangle with a corner beyond frame 0's
        // vertices adds nothing but still counts in the divisor.
        for (int i = 0; i < tris.Count(); ++i) {
            TVector4 a, b, c, e1, e2, n;
            const auto& t = tris[i];
            if (t.Vertices[0] >= std::uint32_t(f0.VertexCount()) || t.Vertices[1] >= std::uint32_t(f0.VertexCount()) ||
                t.Vertices[2] >= std::uint32_t(f0.VertexCount()))
                continue;
            VertexToVector(f0.Vertex(int(t.Vertices[0])), a);
            VertexToVector(f0.Vertex(int(t.Vertices[1])), b);
            VertexToVector(f0.Vertex(int(t.Vertices[2])), c);
            VectorSub(b, a, e1);
            VectorSub(c, a, e2);
            VectorCross(e1, e2, n);
            area += VectorLength(n) / 2.0;
        }
        size = float(area / tris.Count());
    }
    // Measures of a model spanning nearly what a float holds may pass it: the largest float
    // stands for them, as no file may hold infinity.
    auto held = [](float v) { return std::isfinite(v) ? v : std::numeric_limits<float>::max(); };
    radius = held(radius);
    size = held(size);
    // The header is rewritten in place and the stream is left at the file's end.
    const std::int64_t end = out.pos();
    header();
    out.seek(end);
}

// ---- native format

void TMDOFormat::ImportFromStream(TStream& stream)
{
    TTask task("Loading...");
    const std::vector<std::uint8_t> data = readAll(stream);
    TIn in(data);
    TMDL& model = Model();
    task.step("Loading Header...");
    // Only MDO_ version 1 is read; nothing in this reader branches on a version.
    if (in.remaining() < 4 || std::memcmp(in.take(4), "MDO_", 4) != 0)
        MDLError("Invalid file format");
    if (in.i32() != 1)
        MDLError("Incompatible file version ");
    float eye[3];
    for (float& v : eye)
        v = in.finite();
    const int groupCount = in.count("skin", 4, MaxSkins);
    const std::int32_t skinWidth = in.i32();
    const std::int32_t skinHeight = in.i32();
    checkSkinSize(skinWidth, skinHeight);
    const int skinVertexCount = in.count("skin vertex", 12);
    // The smallest records: a triangle is 28 bytes (front flag, three vertex and three skin vertex
    // indices), a vertex 13 (three floats and a normal byte), a skin vertex 12, and skin and frame
    // type words 4 each.
    const int triangleCount = in.count("triangle", 28);
    const int vertexCount = in.count("vertex", 13);
    const int frameRecords = in.count("frame", 4, MaxFrames);
    const std::int32_t syncType = in.i32();
    const std::uint32_t flags = in.u32();
    // Only the value 1 selects the global palette.
    const bool global = in.u32() == 1;

    TEmptyOnFailure guard(model);
    TMDLProperties& props = *model.Properties;
    std::copy(eye, eye + 3, props.EyePosition);
    props.SyncType = syncType;
    props.Flags = flags;
    props.GlobalPalette = global;

    task.step(5, "Loading Skins...");
    TMDLBitmapList& skins = *model.Skins;
    {
        skins.SetGroupCount(0);
        skins.SetGroupCount(groupCount);
        TTask nested(">Loading Skin 0");
        int total = 0;
        for (int g = 0; g < groupCount; ++g) {
            nested.step(detail(">Loading Skin %d", g));
            TMDLBitmapGroup& group = *skins.Groups(g);
            std::vector<float> intervals;
            if (in.u32() == 0) {
                group.SetCount(1);
            } else {
                const std::int32_t n = in.i32();
                if (n <= 0 || n > MaxSkins)
                    MDLError(Format("Damaged model file: skin group of %d skins", {n}));
                intervals = readIntervals(in, n);
                group.SetCount(n);
            }
            total += group.Count();
            if (total > MaxSkins)
                MDLError(Format("The model has more than %d skins", {MaxSkins}));
            for (int k = 0; k < group.Count(); ++k) {
                TMDLBitmap& skin = *group.Bitmaps(k);
                if (!intervals.empty())
                    skin.Interval = intervals[std::size_t(k)];
                skin.SetSize(skinWidth, skinHeight);
                // Each skin is an embedded PCX preceded by its size; the bytes are taken before
                // decoding, so a short file fails here.
                const int size = in.count("picture byte", 1);
                const std::uint8_t* pcx = in.take(std::size_t(size));
                TWinGBitmap picture;
                // A picture the PCX reader refuses throws out of this reader, and the guard
                // empties the model.
                ReadPCXBytes(pcx, std::size_t(size), picture);
                // Earlier files of a model whose header size was below a skin's least size
                // (2 x 1) hold pictures of the header size, at least 1: read those as well.
                auto fits = [](int pictureSide, int headerSide, int skinSide) {
                    // For example, a header width of 1 gives skins 2 wide while older files stored
                    // pictures 1 wide, so pictures of either width are accepted.
                    return pictureSide == skinSide || pictureSide == std::max(headerSide, 1);
                };
                if (!fits(picture.Width(), skinWidth, skin.Width()) || !fits(picture.Height(), skinHeight, skin.Height()))
                    MDLError(Format("Damaged model file: skin picture of %d x %d in a model of %d x %d skins",
                                    {picture.Width(), picture.Height(), skin.Width(), skin.Height()}));
                // Only the overlap of picture and skin is copied; parts the picture lacks are not
                // written.
                const int copyWidth = std::min(picture.Width(), skin.Width());
                for (int y = 0; y < std::min(picture.Height(), skin.Height()); ++y)
                    std::memcpy(skin.Bitmap->Rows(y), picture.Rows(y), std::size_t(copyWidth));
                // Without the global palette each skin carries its own colours: 256 colour words,
                // a light table, a brightness range and a fullbright count.
                if (!global) {
                    TWinGColorMap& map = skin.OwnColorMap();
                    std::uint32_t colors[256];
                    for (auto& c : colors)
                        c = in.u32();
                    // The blend table is computed from the palette, so the colours must be set
                    // before CalcBlendTable runs.
                    map.Palette().SetColors(colors, 256);
                    map.SetLightTable(in.take(TWinGColorMap::LightTableSize));
                    // Not stored: worked out again from the palette when first read.
                    map.CalcBlendTable();
                    map.BrightnessRange = in.f32();
                    map.FullbrightCount = in.u8();
                }
                skin.Bitmap->SetPalette(skin.ColorMap().Palette().Handle());
                skin.CountColorUsage();
            }
            nested.done(g + 1, groupCount);
        }
        skins.RebuildIndex();
        skins.SkinWidth = std::max<std::int32_t>(skinWidth, 2);
        skins.SkinHeight = std::max<std::int32_t>(skinHeight, 1);
    }

    task.step(40, "Loading Skin Names...");
    // The name list is read only while bytes remain; skins beyond the list's length get no name
    // from it.
    if (in.remaining() > 0) {
        const std::vector<std::string> names = in.stringList();
        for (int i = 0; i < skins.SkinCount && i < int(names.size()); ++i)
            skins.Skins(i)->Name = names[std::size_t(i)];
    }

    task.step(45, "Loading Vertices...");
    // The header counts were checked before the skins consumed bytes, so the sections are checked
    // again before allocating.
    in.need(std::uint64_t(skinVertexCount), 12);
    TMDLVertexList& sv = *model.SkinVertices;
    sv.SetCount(skinVertexCount);
    for (int i = 0; i < skinVertexCount; ++i) {
        sv[i].OnSeam = in.u32() != 0 ? 1 : 0;
        sv[i].S = in.i32();
        sv[i].T = in.i32();
        sv[i].Selected = 0;
    }
    task.step(50, "Loading Triangles...");
    in.need(std::uint64_t(triangleCount), 28);
    TMDLTriangleList& tris = *model.Triangles;
    tris.SetCount(triangleCount);
    for (int i = 0; i < triangleCount; ++i) {
        TMDLTriangle t;
        t.BackSkin = in.u32() == 0 ? 1 : 0;
        for (auto& v : t.Vertices)
            v = in.u32();
        for (auto& v : t.SkinVertices)
            v = in.u32();
        checkTriangle(t, i, vertexCount, skinVertexCount);
        tris[i] = t;
    }

    task.step(55, "Loading Frames...");
    // Native coding: 13 bytes per corner and vertex, three finite floats and a normal index.
    TFrameCoding coding{13, 13, true, [](TIn& r) {
                            TMDLFrameVertex v;
                            v.x = r.finite();
                            v.y = r.finite();
                            v.z = r.finite();
                            v.NormalIndex = r.u8();
                            return v;
                        }};
    readFrameRecords(in, model, frameRecords, vertexCount, coding);

    task.step(70, "Loading Objects...");
    model.Objects->SetCount(0);
    model.Objects->SetCount(1);
    // Objects follow only while bytes remain, always in the version-3 layout; otherwise the root
    // alone stays.
    if (in.remaining() > 0)
        applyObjects(model, readObjects(in, 3, model), 3);
    task.position(100);
    // A freshly loaded native file counts as unmodified.
    Filer().SetModified(false);
}

void TMDOFormat::ExportToStream(TStream& stream)
{
    TMDL& model = Model();
    checkFiniteFrames(model);
    TTask task("Saving...");
    TOut out(stream);
    TMDLBitmapList& skins = *model.Skins;
    TMDLFrameList& frames = *model.Frames;
    const TMDLProperties& props = *model.Properties;
    int records = 0;
    // Written at the start with 0 frame records and again at the end with the count
    // writeFrameRecords returned.
    auto header = [&] {
        out.seek(0);
        out.tag("MDO_");
        out.i32(1);
        for (float v : props.EyePosition)
            out.f32(v);
        out.i32(skins.GroupCount());
        out.i32(skins.SkinWidth);
        out.i32(skins.SkinHeight);
        out.i32(model.SkinVertices->Count());
        out.i32(model.Triangles->Count());
        out.i32(frames.VertexCount());
        out.i32(records);
        out.i32(props.SyncType);
        out.u32(props.Flags);
        out.u32(props.GlobalPalette ? 1 : 0);
    };
    task.step("Saving Header...");
    header();

    task.step(5, "Saving Skins...");
    {
        TTask nested(">Saving Skin 0");
        for (int g = 0; g < skins.GroupCount(); ++g) {
            nested.step(detail(">Saving Skin %d", g));
            const TMDLBitmapGroup& group = *skins.Groups(g);
            if (group.Count() > 1) {
                out.u32(1);
                out.i32(group.Count());
                std::vector<float> intervals;
                for (int k = 0; k < group.Count(); ++k)
                    intervals.push_back(group.Interval(k));
                writeIntervals(out, intervals, Format("skin group %d", {g + 1}));
            } else {
                out.u32(0);
            }
            for (int k = 0; k < group.Count(); ++k) {
                TMDLBitmap& skin = *group.Bitmaps(k);
                // The picture in the file is exactly the skin size the header gives.
                TWinGBitmap picture(std::max(skins.SkinWidth, 1), std::max(skins.SkinHeight, 1));
                // Rows are cleared first, so any part of the picture beyond the skin is index 0.
                for (int y = 0; y < picture.Height(); ++y) {
                    std::memset(picture.Rows(y), 0, std::size_t(picture.Width()));
                    if (y < skin.Height())
                        std::memcpy(picture.Rows(y), skin.Bitmap->Rows(y), std::size_t(std::min(picture.Width(), skin.Width())));
                }
                picture.SetPalette(skin.ColorMap().Palette().Handle());
                const std::vector<std::uint8_t> pcx = WritePCXBytes(picture);
                // The embedded PCX is preceded by its byte size, which the reader uses to take
                // exactly that many bytes.
                out.i32(std::int32_t(pcx.size()));
                out.bytes(pcx.data(), pcx.size());
                if (!props.GlobalPalette) {
                    // The skin's own colours follow its picture in the order the reader takes
                    // them.
                    TWinGColorMap& map = skin.ColorMap();
                    std::uint32_t colors[256] = {};
                    map.Palette().GetColors(colors, 256);
                    for (std::uint32_t c : colors)
                        out.u32(c);
                    out.bytes(map.LightTable(), TWinGColorMap::LightTableSize);
                    out.f32(float(map.BrightnessRange));
                    out.u8(std::uint8_t(map.FullbrightCount));
                }
            }
            nested.done(g + 1, skins.GroupCount());
        }
    }

    task.step(40, "Saving Skin Names...");
    // The name list is always written, even when it is empty.
    std::vector<std::string> names;
    for (int i = 0; i < skins.SkinCount; ++i)
        names.push_back(skins.Skins(i)->Name);
    out.stringList(names);

    task.step(45, "Saving Vertices...");
    const TMDLVertexList& sv = *model.SkinVertices;
    for (int i = 0; i < sv.Count(); ++i) {
        out.u32(sv[i].OnSeam ? 32 : 0);
        out.i32(sv[i].S);
        out.i32(sv[i].T);
    }
    task.step(50, "Saving Triangles...");
    const TMDLTriangleList& tris = *model.Triangles;
    for (int i = 0; i < tris.Count(); ++i) {
        out.u32(tris[i].BackSkin ? 0 : 1);
        for (std::uint32_t v : tris[i].Vertices)
            out.u32(v);
        for (std::uint32_t v : tris[i].SkinVertices)
            out.u32(v);
    }

    task.step(55, "Saving Frames...");
    // Bounds are updated first, so the corners written for each frame and scene match their
    // vertices.
    frames.UpdateBounds();
    auto vertex = [&](const TMDLFrameVertex& v) {
        out.f32(v.x);
        out.f32(v.y);
        out.f32(v.z);
        out.u8(v.NormalIndex);
    };
    records = writeFrameRecords(
        out, model, vertex,
        [&](const TMDLFrame& f) {
            for (int v = 0; v < frames.VertexCount(); ++v)
                vertex(vertexOf(f, v));
        },
        true);

    task.step(70, "Saving Objects...");
    writeObjects(out, model);

    task.step(100, "Saving Header Again...");
    const std::int64_t end = out.pos();
    header();
    out.seek(end);
    // The mark ends once the file is in place (the filer's save).
    Filer().ClearModifiedWhenWritten = true;
}

// ---- Quake II MD2

namespace {

// A path relative to the game's base folder, as a file lists it, made safe for the disk:
// "\" is a separator; an absolute path or a ".." step would leave the base folder.
bool safeRelativePath(const std::string& rel)
{
    // "players/male/skin.pcx" passes, while "/skin.pcx", "c:skin.pcx" and "models/../../x.pcx"
    // fail; callers turn backslashes into slashes before asking.
    if (rel.empty() || rel.front() == '/' || rel.find(':') != std::string::npos)
        return false;
    for (const std::string& part : plat::split(rel, '/'))
        if (part == "..")
            return false;
    return true;
}

// The file under the folder, each step of the relative path matched without regard to case
// when the exact spelling is absent (files made on Windows name their skins in any case).
std::filesystem::path locate(const std::string& base, const std::string& rel)
{
    // The exact path is used when it exists; otherwise each step is looked up in turn, empty steps
    // skipped, and when a step has no match the exact path is returned, which does not exist.
    std::filesystem::path exact = std::filesystem::path(base) / rel;
    std::error_code ec;
    if (std::filesystem::exists(exact, ec))
        return exact;
    std::filesystem::path dir = base.empty() ? std::filesystem::path(".") : std::filesystem::path(base);
    for (const std::string& part : plat::split(rel, '/')) {
        if (part.empty())
            continue;
        auto found = plat::findCaseInsensitive(dir, part);
        if (!found)
            return exact;
        dir = *found;
    }
    return dir;
}

} // namespace

std::string TMD2Format::BaseFolder(const std::string& modelFileName)
{
    // Cuts the model's folder at the first "models", matched without regard to case:
    // "q2/baseq2/models/tank/" gives "q2/baseq2/". A folder without it is kept whole, and a
    // non-empty result ends in a slash.
    std::string folder = plat::toSlashes(plat::extractFilePath(modelFileName));
    const std::size_t at = plat::lowerCase(folder).find("models");
    if (at != std::string::npos)
        folder = folder.substr(0, at);
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

void TMD2Format::ImportFromStream(TStream& stream)
{
    TTask task("Loading...");
    TMDL& model = Model();
    // Unlike the other readers, this one clears the model before anything is read.
    model.Clear();
    const std::vector<std::uint8_t> data = readAll(stream);
    TIn in(data);
    auto at = [&](int k) { task.position(int(Round(k * 100.0 / 6))); };
    task.step("Loading Header...");
    if (in.remaining() < 4 || std::memcmp(in.take(4), "IDP2", 4) != 0)
        MDLError("Invalid file format");
    if (in.i32() != 8)
        MDLError("Unsupported version");
    constexpr std::size_t HeaderSize = 68;
    // The header is 17 four-byte words; a shorter file is refused with this message before the
    // field reads run out.
    if (data.size() < HeaderSize)
        MDLError(Format("Damaged model file: the header of %d bytes does not fit in the %d bytes of the file",
                        {std::int64_t(HeaderSize), std::int64_t(data.size())}));
    const std::int32_t skinWidth = in.i32();
    const std::int32_t skinHeight = in.i32();
    checkSkinSize(skinWidth, skinHeight);
    in.u32(); // frame size
    // Counts are only range-checked here; their bytes are checked per section, at each section's
    // offset.
    auto count = [&](const char* what, int limit) {
        const std::int32_t n = in.i32();
        if (n < 0 || n > limit)
            MDLError(Format("Damaged model file: %s count %d is out of range", {std::string(what), n}));
        return n;
    };
    const int skinCount = count("skin", MaxSkins);
    const int vertexCount = count("vertex", 0x7fffffff);
    const int stCount = count("texture coordinate", 0x7fffffff);
    const int triangleCount = count("triangle", 0x7fffffff);
    in.u32(); // GL command words
    const int frameCount = count("frame", MaxFrames);
    // The offsets of the skin, texture coordinate, triangle and frame sections.
    std::uint32_t offsets[4];
    for (auto& o : offsets)
        o = in.u32();
    in.u32(); // GL commands offset
    in.u32(); // end
    // Each section must lie inside the file, an empty one too, and hold its records.
    auto check = [&](std::uint32_t offset, std::uint64_t n, std::uint64_t size, const char* what) {
        // For example, 3 triangles of 12 bytes at an offset with 30 bytes left fail, since 3 > 30
        // / 12 = 2.
        if (offset > data.size())
            MDLError(Format("Damaged model file: the %s lie outside the file", {std::string(what)}));
        const std::uint64_t left = data.size() - offset;
        if (n > left / size)
            MDLError(Format("Damaged model file: %d records of %d bytes do not fit in the %d bytes left at offset %d",
                            {std::int64_t(n), std::int64_t(size), std::int64_t(left), std::int64_t(offset)}));
    };
    check(offsets[0], std::uint64_t(skinCount), 64, "skins");
    check(offsets[1], std::uint64_t(stCount), 4, "texture coordinates");
    check(offsets[2], std::uint64_t(triangleCount), 12, "triangles");
    // A frame is 40 bytes (scale, origin and a 16-byte name) plus 4 per vertex.
    check(offsets[3], std::uint64_t(frameCount), 40 + 4 * std::uint64_t(vertexCount), "frames");
    // Without frames nothing bounds the vertex count but the file's size.
    if (std::uint64_t(vertexCount) * 4 > data.size())
        MDLError(Format("Damaged model file: vertex count %d is out of range", {vertexCount}));
    const std::string base = BaseFolder(FileName());
    auto section = [&](std::uint32_t offset, std::uint64_t n) {
        // A section is sought only when it has records.
        if (n != 0)
            in.seek(offset);
    };
    TEmptyOnFailure guard(model);
    model.Properties->GlobalPalette = false;
    at(1);

    task.step("Loading Skins...");
    section(offsets[0], std::uint64_t(skinCount));
    TMDLBitmapList& skins = *model.Skins;
    // At least one group is made, even for a model without skins.
    skins.SetGroupCount(std::max(1, skinCount));
    skins.RebuildIndex();
    skins.SetSkinSize(skinWidth, skinHeight);
    std::string errors;
    for (int i = 0; i < skinCount; ++i) {
        // Listed paths may use either slash; the shown name keeps backslashes, while the path
        // looked up uses slashes.
        const std::string listed = in.fixed(64);
        const std::string rel = plat::replaceAll(listed, "\\", "/");
        TMDLBitmap& skin = *skins.Skins(i);
        skin.Name = plat::replaceAll(rel, "/", "\\");
        // A skin that cannot be loaded, one whose path leaves the game folder included, adds a
        // line to errors and loading goes on; the lines are shown together at the end.
        try {
            if (!safeRelativePath(rel))
                MDLError("The skin path leaves the game folder");
            std::filesystem::path picture = locate(base, rel);
            std::error_code ec;
            // Not under the game folder: a picture of that name beside the model will do.
            if (!std::filesystem::exists(picture, ec)) {
                const std::filesystem::path beside = locate(plat::toSlashes(plat::extractFilePath(FileName())),
                                                            plat::extractFileName(rel));
                if (std::filesystem::exists(beside, ec))
                    picture = beside;
            }
            skin.LoadFromFile(picture.string(), true);
            // A later save may replace this picture without asking while it stays as read.
            Filer().SideFilesRead[TMDLFiler::SideFileKey(picture.string())] =
                TMDLFiler::Digest(plat::readFile(picture));
        } catch (const std::exception&) {
            errors += Format("Unable to load skin \"%s\"", {skin.Name}) + "\n";
        }
    }
    at(2);

    task.step("Loading Skin Vertices...");
    section(offsets[1], std::uint64_t(stCount));
    TMDLVertexList& sv = *model.SkinVertices;
    sv.SetCount(stCount);
    for (int i = 0; i < stCount; ++i) {
        // Texture coordinates are 16-bit, so S and T are never negative here.
        sv[i].S = in.u16();
        sv[i].T = in.u16();
        sv[i].OnSeam = sv[i].Selected = 0;
    }
    at(3);

    task.step("Loading Triangles...");
    section(offsets[2], std::uint64_t(triangleCount));
    TMDLTriangleList& tris = *model.Triangles;
    tris.SetCount(triangleCount);
    for (int i = 0; i < triangleCount; ++i) {
        TMDLTriangle t;
        for (auto& v : t.Vertices)
            v = in.u16();
        for (auto& v : t.SkinVertices)
            v = in.u16();
        checkTriangle(t, i, vertexCount, stCount);
        tris[i] = t;
    }
    at(4);

    task.step("Loading Frames...");
    section(offsets[3], std::uint64_t(frameCount));
    TMDLFrameList& frames = *model.Frames;
    frames.Clear();
    frames.SetVertexCount(vertexCount);
    TMDLFrameGroup* scene = nullptr;
    std::string previous;
    // Each frame carries its own scale and origin, and a new scene starts whenever a frame's
    // non-digit prefix differs from the previous frame's.
    for (int f = 0; f < frameCount; ++f) {
        float scale[3], origin[3];
        for (float& v : scale)
            v = in.finite();
        for (float& v : origin)
            v = in.finite();
        if (!packedRangeFinite(scale, origin))
            MDLError(Format("Damaged model file: the scale of frame %d puts its vertices beyond any finite position", {f}));
        const std::string name = in.fixed(16);
        const std::string prefix = NonDigitPrefix(name);
        if (!scene || prefix != previous)
            scene = frames.AddScene();
        previous = prefix;
        TMDLFrame* frame = scene->AddFrame();
        frame->SetName(name);
        frame->SetVertexCount(vertexCount);
        // The frame's packed vertices at once: the section check above has vouched for them.
        const std::uint8_t* packed = in.take(4 * std::size_t(vertexCount));
        for (int v = 0; v < vertexCount; ++v, packed += 4) {
            TMDLFrameVertex& p = frame->Vertex(v);
            p.x = packed[0] * scale[0] + origin[0];
            p.y = packed[1] * scale[1] + origin[1];
            p.z = packed[2] * scale[2] + origin[2];
            p.NormalIndex = packed[3];
        }
    }
    frames.RebuildIndex();
    frames.UpdateBounds();
    frames.SetMeshCount(model.Objects->Count());
    at(5);
    task.step("Loading GL Commands...");
    at(6);
    ReportErrors(errors);
    // No object data is read from this format; default objects are built.
    defaultObjects(model);
    Filer().SetModified(true);
}

void TMD2Format::ExportToStream(TStream& stream)
{
    TMDL& model = Model();
    checkFiniteFrames(model);
    TMDLBitmapList& skins = *model.Skins;
    TMDLFrameList& frames = *model.Frames;
    // A listed name cut to its field would name a picture other than the one saved.
    for (int i = 0; i < skins.SkinCount; ++i)
        if (plat::changeFileExt(skins.Skins(i)->Name, ".pcx").size() > 64)
            Error(Format("Skin name \"%s\" is too long for a Quake 2 file", {skins.Skins(i)->Name}));
    TTask task("Saving...");
    TOut out(stream);
    std::uint32_t offsets[6] = {};
    auto at = [&](int k) { task.position(int(Round(k * 100.0 / 7))); };
    // Written first with zero offsets and again at the end with all six; the frame size is 40 + 4
    // bytes per vertex.
    auto header = [&] {
        out.seek(0);
        out.tag("IDP2");
        out.i32(8);
        out.i32(skins.SkinWidth);
        out.i32(skins.SkinHeight);
        out.i32(40 + 4 * frames.VertexCount());
        out.i32(skins.SkinCount);
        out.i32(frames.VertexCount());
        out.i32(model.SkinVertices->Count());
        out.i32(model.Triangles->Count());
        // The GL command count comes from model.GLCommands, which is built only later in this
        // save; the second header write carries the built count.
        out.i32(model.GLCommands->Count());
        out.i32(frames.FrameCount);
        for (std::uint32_t o : offsets)
            out.u32(o);
    };
    task.step("Saving Header...");
    header();
    const std::string base = BaseFolder(FileName());
    at(1);

    task.step("Saving Skins...");
    offsets[0] = std::uint32_t(out.pos());
    // The pictures are only made here; the filer writes them once the model file is in place.
    TMDLFiler& filer = Filer();
    // The side files of an earlier save are dropped before this save fills the list.
    filer.SideFiles.clear();
    filer.SideErrors.clear();
    // The game finds a picture in any case: two skins listing one picture would both show the
    // one written last. Only the same picture twice may share its file.
    // Compared by the file each name resolves to ("./a" and "a" are one picture).
    std::map<std::string, std::pair<std::string, std::vector<std::uint8_t>>> written;
    std::string clash;
    for (int i = 0; i < skins.SkinCount; ++i) {
        TMDLBitmap& skin = *skins.Skins(i);
        // The listed name always ends in .pcx, whatever the skin's own name is.
        const std::string listed = plat::changeFileExt(plat::replaceAll(skin.Name, "\\", "/"), ".pcx");
        out.fixed(listed, 64);
        const std::string shown = plat::replaceAll(skin.Name, "/", "\\");
        try {
            skin.Bitmap->SetPalette(skin.ColorMap().Palette().Handle());
            std::vector<std::uint8_t> data = WritePCXBytes(*skin.Bitmap);
            // Pictures are keyed by the file their listed name resolves to, and the first skin for
            // a key supplies the file.
            const auto [first, isNew] = written.try_emplace(SkinPictureKey(listed), shown, data);
            if (!isNew) {
                // Only the first clash is kept, and it stops the save once the loop ends.
                if (first->second.second != data && clash.empty())
                    clash = Format("Skins \"%s\" and \"%s\" would be saved to one picture \"%s\"; "
                                   "rename one of them",
                                   {first->second.first, shown, listed});
                continue;
            }
            // Only a path inside the game folder is written to.
            if (!safeRelativePath(listed))
                MDLError("The skin path leaves the game folder");
            // The side file holds the path under the base folder, the PCX bytes and the name shown
            // in messages.
            TMDLFiler::TSideFile file;
            file.Path = (std::filesystem::path(base) / listed).string();
            file.Data = std::move(data);
            file.Name = shown;
            filer.SideFiles.push_back(std::move(file));
        } catch (const std::exception&) {
            // A picture that cannot be made is reported after the save, while the model itself is
            // still saved.
            filer.SideErrors += Format("Unable to save skin \"%s\"", {shown}) + "\n";
        }
    }
    if (!clash.empty())
        Error(clash);
    at(2);

    task.step("Saving Skin Vertices...");
    offsets[1] = std::uint32_t(out.pos());
    // Seam vertices are split in the model itself before the texture coordinates are written.
    model.SplitSeamVertices();
    const TMDLVertexList& sv = *model.SkinVertices;
    for (int i = 0; i < sv.Count(); ++i) {
        // S and T are cut to 16 bits.
        out.u16(std::uint16_t(sv[i].S));
        out.u16(std::uint16_t(sv[i].T));
    }
    at(3);

    task.step("Saving Triangles...");
    offsets[2] = std::uint32_t(out.pos());
    const TMDLTriangleList& tris = *model.Triangles;
    for (int i = 0; i < tris.Count(); ++i) {
        for (std::uint32_t v : tris[i].Vertices)
            out.u16(std::uint16_t(v));
        for (std::uint32_t v : tris[i].SkinVertices)
            out.u16(std::uint16_t(v));
    }
    at(4);

    task.step("Saving Frames...");
    offsets[3] = std::uint32_t(out.pos());
    for (int f = 0; f < frames.FrameCount; ++f) {
        TMDLFrame& frame = *frames.Frames(f);
        // A box left over from before an edit would wrap the packed vertices.
        frame.UpdateBounds();
        const float lo[3] = {frame.BoundMin.x, frame.BoundMin.y, frame.BoundMin.z};
        const float hi[3] = {frame.BoundMax.x, frame.BoundMax.y, frame.BoundMax.z};
        float scale[3];
        packedScale(lo, hi, scale, frame.GetName());
        // The scale and then the origin lo come before the name, in the order the reader takes
        // them.
        for (float v : scale)
            out.f32(v);
        for (float v : lo)
            out.f32(v);
        out.fixed(frame.GetName(), 16);
        for (int v = 0; v < frames.VertexCount(); ++v) {
            const TMDLFrameVertex p = vertexOf(frame, v);
            out.u8(packCoord(p.x, lo[0], scale[0]));
            out.u8(packCoord(p.y, lo[1], scale[1]));
            out.u8(packCoord(p.z, lo[2], scale[2]));
            out.u8(p.NormalIndex);
        }
    }
    at(5);

    offsets[4] = std::uint32_t(out.pos());
    task.step("Building GL Commands...");
    // Commands are built after the frames and written as 32-bit words; offsets[4] marks where they
    // start and offsets[5] the file's end.
    model.BuildGLCommands();
    task.step("Saving GL Commands...");
    for (int i = 0; i < model.GLCommands->Count(); ++i)
        out.i32(model.GLCommands->Items(i));
    at(6);

    offsets[5] = std::uint32_t(out.pos());
    task.step("Saving Header Again...");
    const std::int64_t end = out.pos();
    header();
    out.seek(end);
    at(7);
}

// ---- mesh import

void TMeshMDLFormat::ImportFromStream(TStream& stream)
{
    TTask task("Importing...");
    task.step("Importing Mesh...");
    TMDL& model = Model();
    // The model is cleared and given one scene holding one frame named "skin", root objects and a
    // skin before the mesh is read.
    model.Clear();
    TMDLFrameGroup* scene = model.Frames->AddScene();
    scene->AddFrame()->SetName("skin");
    model.Frames->RebuildIndex();
    model.Objects->ReconstructObjects(false);
    model.Skins->EnsureSkin();
    TMDLFrame& frame = *model.Frames->Frames(0);

    TMeshFiler& mesh = TMeshFiler::Instance();
    int index;
    // The mesh reader is chosen by this format's extension.
    if (!mesh.FindFormat(Extension(), index))
        Error(Format("Internal Error: No import filter found for \"%s\" files", {Extension()}));
    mesh.Clear();
    mesh.Formats(index)->ImportFromStream(stream);
    mesh.CheckTriangles();

    task.step(50, "Creating Frame...");
    if (mesh.TriangleCount() == 0)
        MDLError("No triangles found in file");
    if (mesh.TriangleCount() > MergeTriangleLimit)
        MDLError(Format("Import is limited to %d triangles", {TMeshFiler::ImportLimit}));
    if (mesh.VertexCount() > MergeVertexLimit)
        MDLError(Format("Import is limited to %d vertices", {TMeshFiler::ImportLimit}));
    // A coordinate that is no finite number ("nan", "1e999", such a float) gives no box and
    // no skin layout.
    for (int v = 0; v < mesh.VertexCount(); ++v) {
        const TVector4& p = mesh.Position(v);
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            MDLError(Format("Vertex %d has a coordinate that is not a finite number", {v}));
    }
    TMDLTriangleList& tris = *model.Triangles;
    tris.SetCount(mesh.TriangleCount());
    for (int i = 0; i < mesh.TriangleCount(); ++i) {
        TMDLTriangle t;
        // Skin vertex indices equal the vertex indices; CalcSkinVertices later lays out the skin.
        for (int k = 0; k < 3; ++k)
            t.Vertices[k] = t.SkinVertices[k] = std::uint32_t(mesh.Triangle(i)[k]);
        tris[i] = t;
    }
    model.Frames->SetVertexCount(mesh.VertexCount());
    frame.SetVertexCount(mesh.VertexCount());
    for (int v = 0; v < mesh.VertexCount(); ++v) {
        const TVector4& p = mesh.Position(v);
        frame.SetVertex(v, MakeVertex(p.x, p.y, p.z));
    }
    // Normals, bounds and skin vertices are computed from the new vertices, and the objects are
    // rebuilt again now that the frame holds them.
    frame.CalcLightNormals();
    // Frame, scene and model box alike.
    model.Frames->UpdateBounds();
    model.CalcSkinVertices(false);
    model.Objects->ReconstructObjects(false);
    task.position(100);
    Filer().SetModified(true);
}

} // namespace orvik
