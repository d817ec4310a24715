/*
 * Writes and reads the editor's text level formats: the project file of a map and the group
 * library file, each a header line followed by nested blocks of entities, groups and brushes. Each
 * WriteBlock emits one object as quoted key/value lines, count lines and then the blocks of its
 * members. The matching ReadBlock consumes the same lines in the same order through a
 * TLevelReader, which turns a missing line or a bad number into ELevelFileError naming the line.
 * ReadOldBlock methods read the older layout, which keeps a block's fields on its first line.
 * Loads build into fresh objects and hand them over only after the whole file has read, and a map
 * save copies the previous file to a backup before calling Save.
 */
#include "level-editor/core/levelfile.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace vantor {

namespace {

// Far more than any brush of the editor has; a block above it is damaged, and would make
// edge building crawl.
constexpr std::int32_t kMaxBrushItems = 4096;

// Every item is one line: a line break inside a name or value would shift every line after
// it and the file would no longer read back.
std::string oneLine(std::string text)
{
    // Each CR or LF becomes one space, so the length is kept: "a\r\nb" becomes "a  b". Quotes and
    // every other character pass through unchanged.
    for (char& c : text)
        if (c == '\r' || c == '\n')
            c = ' ';
    return text;
}

std::string quotedLine(const std::string& key, const std::string& value)
{
    // Key and value are each flattened to one line and then quoted, giving the Q(key) Q(value)
    // form that TLevelReader::Value and KeyValue take apart again.
    return QuoteStr(oneLine(key)) + QuoteStr(oneLine(value));
}

// The number is followed directly by the tag, which begins with blanks; Count reads only the first
// word, so "3    //# attr" reads back as 3 and the tag is never checked.
std::string countLine(std::int64_t n, const char* tag) { return std::to_string(n) + tag; }

bool lastLetterHidden(const std::string& value)
{
    std::string t = Trim(value);
    // The old layouts mark a hidden object by a visibility field ending in n or N after trimming:
    // "YN" and " n " are hidden, while an empty or blank value is not.
    return !t.empty() && (t.back() == 'n' || t.back() == 'N');
}

// Saving keeps the previous file under the backup name: the copy is complete before the new
// file replaces the old one, so neither the old content nor the new is ever half written.
void keepBackup(const std::string& fileName, const std::string& backupExt)
{
    // Through a link the file it names is kept (the link stays); a pipe or a device is refused
    // here, before anything reads from it.
    const std::filesystem::path target = plat::saveTarget(fileName);
    std::error_code ec;
    const std::string backup = plat::changeFileExt(fileName, backupExt);
    // With no previous file there is nothing to keep, so an older backup of that name is removed
    // rather than left beside the new file. Errors from exists and remove go into ec and are not
    // raised.
    if (!std::filesystem::exists(target, ec)) {
        std::filesystem::remove(backup, ec);
        return;
    }
    // The backup is written from the whole content of the target. TQMap::SaveToFile catches
    // plat::FileError from this step and then does not save the level.
    plat::writeFileAtomic(backup, plat::readFile(target));
}

} // namespace

// Gives other code the backup step under the name declared in the header.
void KeepBackupOf(const std::string& fileName, const std::string& backupExt) { keepBackup(fileName, backupExt); }

bool IsCurrentLevelHeader(const std::string& firstLine)
{
    // A prefix compare: the result is 0 only if the line begins with the full header. A longer
    // line that starts with it matches, while a shorter line or one that differs within the header
    // does not.
    const std::string header = kLevelHeader;
    return firstLine.compare(0, header.size(), header) == 0;
}

double LevelNumber(const std::string& word)
{
    // Lenient reading: a word that raises EConvertError, and a result that is not finite (infinity
    // or NaN), both read as 0.0.
    try {
        double v = StrToDouble(word);
        return std::isfinite(v) ? v : 0.0;
    } catch (const EConvertError&) {
        return 0.0;
    }
}

double NextLevelNumber(std::string& text)
{
    // The word is taken off the front of text, so successive calls walk along one line.
    std::string w;
    NextWord(text, w);
    return LevelNumber(w);
}

TVec3 LevelVector(const std::string& text)
{
    std::string s = Trim(text);
    TVec3 v;
    // Numbers are read in the order x, y, z, and a word that does not convert reads as 0, so "1 x
    // 3" gives (1, 0, 3).
    v.x = NextLevelNumber(s);
    v.y = NextLevelNumber(s);
    v.z = NextLevelNumber(s);
    return v;
}

std::string TLevelReader::Line()
{
    // The end of the file is checked before reading, so this message names the line that would
    // have come next (LineCounter() + 1), while Damaged names the line already read.
    if (file_.EndOfFile())
        throw ELevelFileError("The " + kind_ + " \"" + file_.FileName() + "\" is damaged (line " +
                              std::to_string(file_.LineCounter() + 1) +
                              "): the file ends before all of its objects are read.");
    return file_.ReadLn();
}

std::string TLevelReader::Value()
{
    std::string key, value;
    // The key is read but not checked: the order of the lines, not their keys, decides which field
    // a value lands in.
    KeyValue(Line(), key, value);
    return value;
}

void KeyValue(std::string line, std::string& key, std::string& value)
{
    // After the quoted key, line holds the rest of the text, and the value is taken from that
    // rest.
    NextQuoted(line, key);
    // The value runs to the last quote of the line: a quote inside it (the format has no
    // escape) stays part of the value instead of cutting it short.
    std::string t = Trim(line);
    if (!t.empty() && t[0] == '"') {
        const std::size_t last = t.rfind('"');
        // Example: a rest of "a "b" c" (with its outer quotes) gives the value a "b" c. A rest
        // with a single opening quote and none after it gives everything after that quote.
        value = last > 0 ? t.substr(1, last - 1) : t.substr(1);
    } else {
        // An unquoted value is left to NextQuoted.
        NextQuoted(line, value);
    }
}

std::int32_t TLevelReader::Count()
{
    std::string line = Trim(Line());
    std::string word;
    NextWord(line, word);
    // A negative count would silently drop the objects that follow it, and no number at all
    // would read the rest of the file as something else.
    if (!word.empty() && word[0] == '-' && StrToIntDef(word, 0) < 0)
        Damaged("the count " + word + " is negative");
    // Only the first word is the count, and Number then checks it as a count field, refusing the
    // file through Damaged when it is not one.
    return static_cast<std::int32_t>(Number(word, TFieldKind::Count, "the count"));
}

namespace {
std::string withoutStop(std::string text)
{
    // A field error's message may end in a full stop and Damaged adds its own, so "bad value."
    // becomes "bad value" before it is passed on.
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}
} // namespace

TVec3 TLevelReader::Vector(const std::string& text, TFieldKind kind, const std::string& caption) const
{
    try {
        // The caption names the object and field (for instance brush "b1" size), so an EFieldError
        // becomes file damage that names both the line and the field. Damaged never returns, which
        // is why no return follows the catch.
        return FieldVectorText(text, kind, caption);
    } catch (const EFieldError& e) {
        Damaged(withoutStop(e.what()));
    }
}

double TLevelReader::Number(const std::string& word, TFieldKind kind, const std::string& field) const
{
    try {
        // The same conversion of field errors into file damage as Vector, for a single word.
        return FieldValue(word, kind, field);
    } catch (const EFieldError& e) {
        Damaged(withoutStop(e.what()));
    }
}

std::string TLevelReader::BlockStart(const std::string& word, const std::string& what)
{
    std::string line = Trim(Line());
    std::string first = line;
    std::string w;
    // The first word is taken from a copy, so the whole trimmed line, first word included, is
    // returned to callers that read the old layout's fields from it.
    NextWord(first, w);
    if (w != word)
        Damaged("the line does not begin " + what + " block");
    return line;
}

void TLevelReader::Damaged(const std::string& why) const
{
    // The line just read is the one at fault.
    throw ELevelFileError("The " + kind_ + " \"" + file_.FileName() + "\" is damaged (line " +
                          std::to_string(file_.LineCounter()) + "): " + why + ".");
}

// ---------------------------------------------------------------- brush blocks

void TQBrush::WriteBlock(TTextFile& file)
{
    // Every brush written here carries its own vertices and faces, so it is marked custom, as
    // ReadBlock also marks it.
    className_ = "custom";
    file.WriteLn("Brush { ");
    // Two letters in one value, visibility and then negative; ReadBlock takes them from positions
    // 0 and 1.
    file.WriteLn(quotedLine("flags", BoolToYN(visible_) + BoolToYN(negative_)));
    file.WriteLn(quotedLine("name", name_));
    // The four transform lines must stay in this order, because ReadBlock reads them by position
    // with Value, which ignores the keys.
    file.WriteLn(quotedLine("scl", VectorToStrExact(scale_)));
    file.WriteLn(quotedLine("rot", VectorToStrExact(rotation_)));
    file.WriteLn(quotedLine("ori", VectorToStrExact(origin_)));
    file.WriteLn(quotedLine("shr", VectorToStrExact(shear_)));
    // A vertex count, then one line per vertex, each read back by one Line call in ReadBlock.
    file.WriteInt(VertexCount());
    for (int k = 0; k < VertexCount(); ++k)
        file.WriteVector(VertexPosition(local_.GetVertex(k)));
    // Only faces that have a plane are written. With 5 faces and 4 planes, a count of 4 is
    // followed by 4 face lines, so the count and the lines agree.
    const int faces = std::min(FaceCount(), PlaneCount());
    file.WriteInt(faces);
    for (int i = 0; i < faces; ++i) {
        const TQPlane* p = planes_.Get(i);
        // One line per face: quoted plane name and texture, x and y offset, rotation, the two
        // scales, then the vertex count and indices, and last flags, contents and value.
        // readPlaneFields, readFaceList and the tail in ReadBlock take them in this order.
        std::string line = QuoteStr(oneLine(p->Name())) + QuoteStr(oneLine(p->Texture())) +
                           std::to_string(p->xOffset) + " " + std::to_string(p->yOffset) + " " +
                           std::to_string(p->rotation) + " " + FloatToStrExact(p->XScale()) + " " + FloatToStrExact(p->YScale()) + " ";
        line += std::to_string(FaceVertexCount(i)) + " ";
        for (int j = 0; j < FaceVertexCount(i); ++j)
            line += std::to_string(FaceVertexIndex(i, j)) + " ";
        line += std::to_string(p->flags) + " " + std::to_string(p->contents) + " " + std::to_string(p->value);
        file.WriteLn(line);
    }
    file.WriteLn("}  EndBrush ");
}

namespace {

// The vertex number list of a face line: a count and that many numbers, each in range.
void readFaceList(TLevelReader& reader, std::string& line, int vertexCount, TIntegerCollection& list)
{
    list.Clear();
    std::string word;
    NextWord(line, word);
    const std::int32_t n = StrToIntDef(word, 0);
    // A face needs 3 to vertexCount vertices. Two vertices, or 9 of an 8-vertex brush, are
    // refused, and an unreadable count reads as 0 and is refused as well.
    if (n < 3 || n > vertexCount)
        reader.Damaged("a face names " + std::to_string(n) + " vertices of a brush of " +
                       std::to_string(vertexCount));
    for (std::int32_t j = 0; j < n; ++j) {
        // The rest of the line is checked before each word, so a line cut short is reported as
        // such rather than as a bad index.
        if (Trim(line).empty())
            reader.Damaged("a face line ends before its vertex numbers");
        NextWord(line, word);
        // An unreadable index reads as -1 and fails the range check; valid indices run from 0 to
        // vertexCount - 1.
        const std::int32_t k = StrToIntDef(word, -1);
        if (k < 0 || k >= vertexCount)
            reader.Damaged("a face names vertex " + word + " of a brush of " + std::to_string(vertexCount));
        list.Add(k);
    }
}

// The face line's plane fields: plane name, texture, offsets, rotation and scales.
void readPlaneFields(const TLevelReader& reader, std::string& line, TQPlane& plane)
{
    std::string name, texture;
    NextQuoted(line, name);
    NextQuoted(line, texture);
    plane.SetName(name);
    plane.SetTexture(texture);
    // The surface fields start at 0, so a face line without its optional tail leaves them 0.
    plane.flags = plane.contents = plane.value = 0;
    // Each call takes the next word off the line and checks it as the given kind; a bad word
    // refuses the file with a caption such as face "top" texture offset h.
    auto next = [&](TFieldKind kind, const char* field) {
        std::string word;
        NextWord(line, word);
        return reader.Number(word, kind, "face \"" + name + "\" " + field);
    };
    // Offsets and rotation are stored as integers, so the cast drops any fraction the check lets
    // through, toward zero.
    plane.xOffset = static_cast<std::int32_t>(next(TFieldKind::TextureShift, "texture offset h"));
    plane.yOffset = static_cast<std::int32_t>(next(TFieldKind::TextureShift, "texture offset v"));
    plane.rotation = static_cast<std::int32_t>(next(TFieldKind::WholeAngle, "texture rotate"));
    plane.SetXScale(next(TFieldKind::Scale, "texture scale h"));
    plane.SetYScale(next(TFieldKind::Scale, "texture scale v"));
}

std::string brushField(const std::string& name, const char* field)
{
    return "brush \"" + name + "\" " + field;
}

std::int32_t readItemCount(TLevelReader& reader, const char* what)
{
    // Caps both the vertex and the face counts at kMaxBrushItems: a count of 5000 refuses the file
    // with "a brush with 5000 vertices".
    const std::int32_t n = reader.Count();
    if (n > kMaxBrushItems)
        reader.Damaged(std::string("a brush with ") + std::to_string(n) + " " + what);
    return n;
}

} // namespace

void TQBrush::ReadBlock(TLevelReader& reader)
{
    // Vertices and faces are appended below, so the old geometry has to go first.
    ClearGeometry();
    // The opening "Brush {" line is skipped without looking at it.
    reader.Line();
    const std::string flags = reader.Value();
    // Position 0 is visibility and position 1 is negative; a value of one letter leaves negative
    // false.
    SetVisible(YNToBool(flags.substr(0, 1)));
    SetNegative(flags.size() > 1 && YNToBool(flags.substr(1, 1)));
    name_ = reader.Value();
    // Each transform is checked as its own kind, with a caption naming the brush, such as brush
    // "b1" rotate.
    SetScale(reader.Vector(reader.Value(), TFieldKind::StoredSize, brushField(name_, "size")));
    SetRotation(reader.Vector(reader.Value(), TFieldKind::Angle, brushField(name_, "rotate")));
    SetOrigin(reader.Vector(reader.Value(), TFieldKind::Coordinate, brushField(name_, "translate")));
    SetShear(reader.Vector(reader.Value(), TFieldKind::Shear, brushField(name_, "shear")));
    className_ = "custom";
    // All vertices are read before any face, so readFaceList checks face indices against the final
    // VertexCount.
    const std::int32_t vertices = readItemCount(reader, "vertices");
    for (std::int32_t k = 0; k < vertices; ++k)
        AddVertex(MakeVertex(reader.Vector(reader.Line(), TFieldKind::Corner,
                                           brushField(name_, "vertex ") + std::to_string(k))));
    const std::int32_t faces = readItemCount(reader, "faces");
    for (std::int32_t i = 0; i < faces; ++i) {
        std::string line = Trim(reader.Line());
        // The plane is added just before its face, so plane i pairs with face i, and PlaneFromFace
        // receives the index of the face just added.
        TQPlane* plane = AddNewPlane();
        readPlaneFields(reader, line, *plane);
        TIntegerCollection list;
        readFaceList(reader, line, VertexCount(), list);
        AddFace(list);
        // The flags, contents and value tail is optional: a line that ends after its vertex
        // numbers keeps the zeros from readPlaneFields, and if the tail is present all three
        // values are read.
        if (!Trim(line).empty()) {
            auto next = [&](const char* field) {
                std::string word;
                NextWord(line, word);
                return static_cast<std::int32_t>(
                    reader.Number(word, TFieldKind::TextureShift, "face \"" + plane->Name() + "\" " + field));
            };
            plane->flags = next("surface flags");
            plane->contents = next("contents");
            plane->value = next("surface value");
        }
        PlaneFromFace(FaceCount() - 1);
    }
    // Consumes the closing "}  EndBrush" line.
    reader.Line();
    // Edges are built once, after all faces are in place, and the brush is then marked changed.
    BuildEdges();
    changed_ = true;
}

void TQBrush::ReadOldBlock(TLevelReader& reader)
{
    ClearGeometry();
    // The old layout keeps the header fields on the block's first line: two leading words, then
    // quoted visibility, class, name, scale, rotation, origin, shear and negative, in that order.
    std::string line = Trim(reader.Line());
    std::string word, value;
    NextWord(line, word);
    NextWord(line, word);
    NextQuoted(line, value);
    const bool visible = !lastLetterHidden(value);
    std::string cls;
    NextQuoted(line, cls);
    NextQuoted(line, name_);
    std::string scale, rotation, origin, shear, negative;
    NextQuoted(line, scale);
    NextQuoted(line, rotation);
    NextQuoted(line, origin);
    NextQuoted(line, shear);
    NextQuoted(line, negative);
    // All four transforms are checked here, before the class decides the geometry, but they are
    // set only after Assign or MakeCube has run, so the file's values are the ones left in place.
    const TVec3 scaleValue = reader.Vector(scale, TFieldKind::StoredSize, brushField(name_, "size"));
    const TVec3 rotationValue = reader.Vector(rotation, TFieldKind::Angle, brushField(name_, "rotate"));
    const TVec3 originValue = reader.Vector(origin, TFieldKind::Coordinate, brushField(name_, "translate"));
    const TVec3 shearValue = reader.Vector(shear, TFieldKind::Shear, brushField(name_, "shear"));
    // The class compare ignores case, so "Custom" reads its own vertices; any other class takes
    // its shape from the window's template brush of that name.
    const bool custom = plat::lowerCase(cls) == "custom";
    if (custom) {
        const std::int32_t vertices = readItemCount(reader, "vertices");
        for (std::int32_t k = 0; k < vertices; ++k)
            AddVertex(MakeVertex(reader.Vector(reader.Line(), TFieldKind::Corner,
                                               brushField(name_, "vertex ") + std::to_string(k))));
    } else {
        TProjectWindow* window = reader.Window();
        // Without a window there are no templates, so every non-custom brush becomes a cube with
        // an empty texture name and no status message is shown.
        const TQBrush* shape = window ? window->TemplateBrush(cls) : nullptr;
        if (shape) {
            // The file's name is kept across Assign, and parent_ is cleared so the brush takes no
            // parent from the template.
            const std::string name = name_;
            Assign(*shape);
            parent_ = nullptr;
            name_ = name;
        } else {
            if (window)
                window->SetStatusText("error: brush \"" + name_ + "\" is of unknown class \"" + cls +
                                      "\", defaulting to cube");
            const std::string name = name_;
            MakeCube();
            name_ = name;
            SetAllTextures(window ? window->FirstNormalTexture() : std::string());
        }
    }
    // The class is kept as written in the file, even when a cube stands in for an unknown one.
    className_ = cls;
    SetScale(scaleValue);
    SetRotation(rotationValue);
    SetOrigin(originValue);
    SetShear(shearValue);
    SetVisible(visible);
    // Negative only when the field begins with y or Y; an empty field reads as no.
    SetNegative(!negative.empty() && (negative[0] == 'y' || negative[0] == 'Y'));
    const std::int32_t faces = readItemCount(reader, "faces");
    // A custom brush's face takes two lines, plane fields and then vertex numbers. A template
    // brush's face takes one line whose fields go onto template plane i, and lines beyond the
    // template's planes are read and dropped.
    for (std::int32_t i = 0; i < faces; ++i) {
        std::string face = Trim(reader.Line());
        TQPlane* plane = nullptr;
        if (custom)
            plane = AddNewPlane();
        else if (i < PlaneCount())
            plane = GetPlane(i);
        if (plane)
            readPlaneFields(reader, face, *plane);
        if (custom) {
            std::string indices = Trim(reader.Line());
            TIntegerCollection list;
            readFaceList(reader, indices, VertexCount(), list);
            AddFace(list);
            PlaneFromFace(FaceCount() - 1);
        }
    }
    reader.Line();
    // Checked once all faces have been read, before BuildEdges.
    if (!GeometryValid())
        reader.Damaged("brush \"" + name_ + "\" has faces without planes");
    BuildEdges();
    changed_ = true;
}

// ---------------------------------------------------------------- entity blocks

void TQEntity::WriteBlock(TTextFile& file)
{
    file.WriteLn("Ent {  ");
    // Three flag letters, visible, brush entity and export origin, read back by position.
    file.WriteLn(quotedLine("flags", BoolToYN(visible_) + BoolToYN(brushEntity_) + BoolToYN(exportOrigin_)));
    // Read back into name_ by ReadBlock.
    file.WriteLn(quotedLine("name", DisplayName()));
    file.WriteLn(quotedLine("origin", VectorToStrExact(origin_)));
    // Without a box the bounds are written as none: stale values would give it a box again.
    const TVec3 zero{0, 0, 0};
    file.WriteLn(quotedLine("boundmin", VectorToStrExact(box_ ? boundMin_ : zero)));
    file.WriteLn(quotedLine("boundmax", VectorToStrExact(box_ ? boundMax_ : zero)));
    // Attributes are written one Q(key) Q(value) line each after their count, and brushes as whole
    // blocks after theirs.
    file.WriteLn(countLine(AttributeCount(), "    //# attr"));
    for (const TQAttribute* a : attributes_)
        file.WriteLn(quotedLine(a->key, a->value));
    file.WriteLn(countLine(BrushCount(), "    //# brushes"));
    for (TQBrush* b : brushes_)
        b->WriteBlock(file);
    file.WriteLn("}  EndEnt ");
}

void TQEntity::ReadBlock(TLevelReader& reader)
{
    reader.Line();
    // Three blanks are appended so that flags[1] and flags[2] exist for a short value: "Y" becomes
    // "Y   ", leaving both later flags false.
    const std::string flags = reader.Value() + "   ";
    SetVisible(YNToBool(flags.substr(0, 1)));
    brushEntity_ = flags[1] == 'Y' || flags[1] == 'y';
    exportOrigin_ = flags[2] == 'Y' || flags[2] == 'y';
    name_ = reader.Value();
    const std::string what = "entity \"" + name_ + "\" ";
    SetOrigin(reader.Vector(reader.Value(), TFieldKind::Coordinate, what + "translate"));
    const TVec3 lo = reader.Vector(reader.Value(), TFieldKind::Coordinate, what + "bounds min");
    const TVec3 hi = reader.Vector(reader.Value(), TFieldKind::Coordinate, what + "bounds max");
    // Both corners are checked first and then passed to SetBounds together.
    SetBounds(lo, hi);
    const std::int32_t attributes = reader.Count();
    // Attributes are added in file order, and KeyValue's last-quote rule lets a value hold quotes.
    for (std::int32_t i = 0; i < attributes; ++i) {
        TQAttribute a;
        KeyValue(reader.Line(), a.key, a.value);
        AddAttribute(a);
    }
    const std::int32_t brushes = reader.Count();
    for (std::int32_t i = 0; i < brushes; ++i) {
        // Each brush is owned by a unique_ptr while it reads, so a damaged brush is freed as the
        // exception passes; the entity takes ownership only after a complete read.
        auto b = std::make_unique<TQBrush>();
        b->ReadBlock(reader);
        AddBrush(b.release());
    }
    reader.Line();
}

void TQEntity::ReadOldBlock(TLevelReader& reader)
{
    // The old first line: two words are skipped, then quoted visibility, class, name and
    // spawnflags.
    std::string line = Trim(reader.Line());
    std::string word, visible, cls, name, spawnflags;
    NextWord(line, word);
    NextWord(line, word);
    NextQuoted(line, visible);
    NextQuoted(line, cls);
    NextQuoted(line, name);
    NextQuoted(line, spawnflags);
    SetVisible(!lastLetterHidden(visible));
    const std::int32_t count = reader.Count();
    // Attributes are gathered first so that a missing classname can be found before any attribute
    // is added.
    std::vector<TQAttribute> attributes;
    for (std::int32_t i = 0; i < count; ++i) {
        TQAttribute a;
        KeyValue(reader.Line(), a.key, a.value);
        attributes.push_back(a);
    }
    // The entity holds exactly the keys of its file: the class's template gives it only its
    // bounds and flags, its default attributes belong to an entity placed from it. The class of
    // the block's first line stands in for a "classname" the file does not hold.
    if (std::none_of(attributes.begin(), attributes.end(),
                     [](const TQAttribute& a) { return plat::sameText(a.key, "classname"); }))
        AddAttribute(TQAttribute("classname", cls));
    // An origin key, in any letter case, becomes the entity's position instead of an attribute;
    // every other key is added as written. When classname was absent, the class from the first
    // line has already been added and leads the list.
    for (const TQAttribute& a : attributes) {
        if (plat::lowerCase(a.key) == "origin")
            SetOrigin(reader.Vector(a.value, TFieldKind::Coordinate, "entity \"" + name + "\" origin"));
        else
            AddAttribute(a);
    }
    // The name and attributes are in place before ApplyTemplate runs.
    name_ = name;
    if (const TEntityClassSource* classes = EntityClassSource())
        classes->ApplyTemplate(*this);
    // Old-layout brushes read through ReadOldBlock, which looks up class templates through
    // reader.Window().
    const std::int32_t brushes = reader.Count();
    for (std::int32_t i = 0; i < brushes; ++i) {
        auto b = std::make_unique<TQBrush>();
        b->ReadOldBlock(reader);
        AddBrush(b.release());
    }
    reader.Line();
}

// ---------------------------------------------------------------- group blocks

void TQGroup::WriteBlock(TTextFile& file)
{
    file.WriteLn("Grp { ");
    // A single visibility letter here, unlike brushes and entities.
    file.WriteLn(quotedLine("vis", BoolToYN(visible_)));
    file.WriteLn(quotedLine("name", name_));
    file.WriteLn(quotedLine("scl", VectorToStrExact(scale_)));
    file.WriteLn(quotedLine("rot", VectorToStrExact(rotation_)));
    file.WriteLn(quotedLine("ori", VectorToStrExact(origin_)));
    // The member lists come in a fixed order, groups, brushes, entities, and the readMembers calls
    // in ReadBlock follow the same order.
    file.WriteLn(countLine(GroupCount(), "     //# grps"));
    for (TQGroup* g : groups_)
        g->WriteBlock(file);
    file.WriteLn(countLine(BrushCount(), "    //# brushes"));
    for (TQBrush* b : brushes_)
        b->WriteBlock(file);
    file.WriteLn(countLine(EntityCount(), "    //# ents"));
    for (TQEntity* e : entities_)
        e->WriteBlock(file);
    file.WriteLn("}  EndGrp ");
}

namespace {
// Counts nesting on the reader while a group block reads; the destructor undoes the increment when
// the read returns or throws.
struct DepthGuard {
    TLevelReader& reader;
    explicit DepthGuard(TLevelReader& r) : reader(r)
    {
        // Checked after the increment: the top group is level 1, so 256 nested levels read and a
        // 257th is refused.
        if (++reader.depth > TLevelReader::kMaxDepth)
            reader.Damaged("groups are nested deeper than " + std::to_string(TLevelReader::kMaxDepth) + " levels");
    }
    ~DepthGuard() { --reader.depth; }
};

// One member list of a group block: its count, then that many blocks read by `read`.
template <class T, class Add>
void readMembers(TLevelReader& reader, void (T::*read)(TLevelReader&), Add add)
{
    // The pointer to a member function lets one loop serve both the new and the old block readers.
    // Each member is owned by a unique_ptr while it reads and is passed to add only once its block
    // is complete.
    const std::int32_t count = reader.Count();
    for (std::int32_t i = 0; i < count; ++i) {
        auto member = std::make_unique<T>();
        ((*member).*read)(reader);
        add(member.release());
    }
}
} // namespace

void TQGroup::ReadBlock(TLevelReader& reader)
{
    DepthGuard guard(reader);
    // Reading is positional, so a file of any other kind would read as an empty nameless group.
    reader.BlockStart("Grp", "a group (\"Grp {\")");
    // Lines after the block start are read by position, as in a brush.
    SetVisible(YNToBool(reader.Value()));
    name_ = reader.Value();
    const std::string what = "group \"" + name_ + "\" ";
    SetScale(reader.Vector(reader.Value(), TFieldKind::GroupScale, what + "scale"));
    SetRotation(reader.Vector(reader.Value(), TFieldKind::Angle, what + "rotate"));
    SetOrigin(reader.Vector(reader.Value(), TFieldKind::Coordinate, what + "translate"));
    className_ = "group";
    // Subgroups read through this same method, each under its own DepthGuard.
    readMembers(reader, &TQGroup::ReadBlock, [this](TQGroup* g) { AddGroup(g); });
    readMembers(reader, &TQBrush::ReadBlock, [this](TQBrush* b) { AddBrush(b); });
    readMembers(reader, &TQEntity::ReadBlock, [this](TQEntity* e) { AddEntity(e); });
    reader.Line();
}

void TQGroup::ReadOldBlock(TLevelReader& reader)
{
    DepthGuard guard(reader);
    // The returned line holds the old layout's fields; its first two words, the first being
    // "Group", are skipped below.
    std::string line = reader.BlockStart("Group", "a group (\"Group {\")");
    std::string word, visible, name, scale, rotation, origin;
    NextWord(line, word);
    NextWord(line, word);
    NextQuoted(line, visible);
    NextQuoted(line, name);
    NextQuoted(line, scale);
    NextQuoted(line, rotation);
    NextQuoted(line, origin);
    SetVisible(!lastLetterHidden(visible));
    name_ = name;
    const std::string what = "group \"" + name_ + "\" ";
    SetScale(reader.Vector(scale, TFieldKind::GroupScale, what + "scale"));
    SetRotation(reader.Vector(rotation, TFieldKind::Angle, what + "rotate"));
    SetOrigin(reader.Vector(origin, TFieldKind::Coordinate, what + "translate"));
    className_ = "group";
    readMembers(reader, &TQGroup::ReadOldBlock, [this](TQGroup* g) { AddGroup(g); });
    readMembers(reader, &TQBrush::ReadOldBlock, [this](TQBrush* b) { AddBrush(b); });
    readMembers(reader, &TQEntity::ReadOldBlock, [this](TQEntity* e) { AddEntity(e); });
    reader.Line();
}

void TQGroup::SaveToFile(const std::string& fileName)
{
    // A group library file is the header line and this group's block, without the project's layout
    // lines or a backup.
    TTextFile file(fileName, TTextFile::ModeWrite);
    file.WriteLn(kLevelHeader);
    WriteBlock(file);
    file.Save();
}

void TQGroup::LoadFromFile(const std::string& fileName, TProjectWindow* window)
{
    TTextFile file(fileName, TTextFile::ModeRead);
    TLevelReader reader(file, window, "group library file");
    // Read into a group of its own first: a damaged file leaves this one as it was.
    TQGroup fresh;
    const std::string header = reader.Line();
    // The header picks the reader. Any other first line goes to the old reader, whose BlockStart
    // refuses the file unless the next line begins with "Group".
    if (IsCurrentLevelHeader(header))
        fresh.ReadBlock(reader);
    else
        fresh.ReadOldBlock(reader);
    // Reached only after a complete read: the members and subgroups are cleared and the fresh
    // group assigned. The parent is cleared and the origin zeroed whatever the file stored.
    ClearMembers();
    groups_.Clear();
    Assign(fresh);
    parent_ = nullptr;
    SetOrigin({0, 0, 0});
}

// ---------------------------------------------------------------- the project file

void TQMap::SaveToFile(const std::string& fileName)
{
    // The window's current layout is stored into layout_ first, so the saved lines match the
    // screen.
    if (window_)
        window_->StoreLayout(layout_);
    TTextFile file(fileName, TTextFile::ModeWrite);
    file.WriteLn(kLevelHeader);
    // Three layout lines, each a key word followed by 1, 4 and 3 integers; readNumbers skips the
    // key when reading them back.
    file.WriteLn("game: " + std::to_string(layout_.game));
    file.WriteLn("display: " + std::to_string(layout_.display[0]) + " " + std::to_string(layout_.display[1]) + " " +
                 std::to_string(layout_.display[2]) + " " + std::to_string(layout_.display[3]));
    file.WriteLn("window: " + std::to_string(layout_.window[0]) + " " + std::to_string(layout_.window[1]) + " " +
                 std::to_string(layout_.window[2]));
    file.WriteLn(countLine(EntityCount(), "    //#ents"));
    for (TQEntity* e : entities_)
        e->WriteBlock(file);
    file.WriteLn(countLine(GroupCount(), "    //#grps"));
    for (TQGroup* g : groups_)
        g->WriteBlock(file);
    // The backup is taken after the content has been handed to file and before file.Save.
    try {
        keepBackup(fileName, ".~va");
    } catch (const plat::FileError& e) {
        // Without its backup the level is not written at all: say so, not only what the backup met.
        throw plat::FileError(fileName + " was not saved: its backup " + plat::changeFileExt(fileName, ".~va") +
                              " could not be written (" + e.what() + ").");
    }
    file.Save();
    // Cleared only after Save returns, so a throw leaves the map marked modified.
    modified_ = false;
}

bool TQMap::LoadFromFile(const std::string& fileName)
{
    std::error_code ec;
    // Returns false only for a path that is not a regular file (missing, a directory, or a failed
    // check); every other failure is thrown.
    if (!std::filesystem::is_regular_file(fileName, ec))
        return false;
    std::string first;
    {
        // The file is opened in its own scope just to read its first line, and closed before the
        // chosen loader opens it again.
        TTextFile file(fileName, TTextFile::ModeRead);
        // An empty file leaves first empty, which fails the family check below.
        if (!file.EndOfFile())
            first = file.ReadLn();
    }
    // Both layouts begin with this; anything else is not a project and must not be read (and
    // later saved over) as an empty level.
    if (first.compare(0, std::strlen(kLevelFamily), kLevelFamily) != 0)
        throw ELevelFileError("The file \"" + fileName + "\" is not a level project (line 1 does not begin with \"" +
                              kLevelFamily + "\").");
    if (IsCurrentLevelHeader(first))
        LoadNewFormat(fileName);
    else
        LoadOldFormat(fileName);
    return true;
}

namespace {

// The objects read from a project, put into the map only once the whole file has been read.
struct ReadObjects {
    std::vector<std::unique_ptr<TQEntity>> entities;
    std::vector<std::unique_ptr<TQGroup>> groups;
};

template <class Read>
void readEntities(TLevelReader& reader, ReadObjects& objects, Read read)
{
    // A count, then that many entities read through `read`, which picks the new or old block
    // reader. Each is held by a unique_ptr, so a throw frees every entity read so far.
    const std::int32_t n = reader.Count();
    for (std::int32_t i = 0; i < n; ++i) {
        auto e = std::make_unique<TQEntity>();
        read(*e);
        objects.entities.push_back(std::move(e));
    }
}

template <class Read>
void readGroups(TLevelReader& reader, ReadObjects& objects, Read read)
{
    // The same for groups, which follow the entities in both layouts.
    const std::int32_t n = reader.Count();
    for (std::int32_t i = 0; i < n; ++i) {
        auto g = std::make_unique<TQGroup>();
        read(*g);
        objects.groups.push_back(std::move(g));
    }
}

// Line "key: a b c": the numbers after the key.
void readNumbers(std::string line, std::int32_t* out, int n)
{
    // The first word, the key, is dropped and the next n integers are taken in order: "display: 0
    // 0 800 600" with n = 4 fills the array with 0, 0, 800, 600.
    std::string word;
    NextWord(line, word);
    for (int i = 0; i < n; ++i)
        out[i] = NextInt(line);
}

} // namespace

void TQMap::LoadNewFormat(const std::string& fileName)
{
    // A refused file leaves the map as it was, its unsaved changes still marked.
    const bool wasModified = modified_;
    // Set for the whole load and cleared on both the normal and the throwing path.
    loading_ = true;
    try {
        TTextFile file(fileName, TTextFile::ModeRead);
        TLevelReader reader(file, window_);
        // The header line was already checked by LoadFromFile and is skipped.
        reader.Line();
        // The layout is read into a local, so a refused file changes neither layout_ nor the
        // window.
        TProjectLayout layout;
        readNumbers(reader.Line(), &layout.game, 1);
        readNumbers(reader.Line(), layout.display, 4);
        readNumbers(reader.Line(), layout.window, 3);
        ReadObjects objects;
        readEntities(reader, objects, [&](TQEntity& e) { e.ReadBlock(reader); });
        readGroups(reader, objects, [&](TQGroup& g) { g.ReadBlock(reader); });
        // Everything has been read by now: the layout is applied, then the map is cleared and
        // refilled, and the selection cleared.
        layout_ = layout;
        if (window_)
            window_->ApplyLayout(layout_);
        Clear();
        for (auto& e : objects.entities)
            AddEntity(e.release());
        for (auto& g : objects.groups)
            AddGroup(g.release());
        ClearSelection();
    } catch (...) {
        // The earlier modified state is restored before the exception passes on.
        modified_ = wasModified;
        loading_ = false;
        throw;
    }
    // A complete load leaves the map unmodified.
    modified_ = false;
    loading_ = false;
}

void TQMap::LoadOldFormat(const std::string& fileName)
{
    // A refused file leaves the map as it was, its unsaved changes still marked.
    const bool wasModified = modified_;
    loading_ = true;
    try {
        TTextFile file(fileName, TTextFile::ModeRead);
        TLevelReader reader(file, window_);
        // The old layout has no layout lines: entities and then groups follow the header directly,
        // and layout_ and the window are left as they were.
        reader.Line();
        ReadObjects objects;
        readEntities(reader, objects, [&](TQEntity& e) { e.ReadOldBlock(reader); });
        readGroups(reader, objects, [&](TQGroup& g) { g.ReadOldBlock(reader); });
        Clear();
        for (auto& e : objects.entities)
            AddEntity(e.release());
        for (auto& g : objects.groups)
            AddGroup(g.release());
        ClearSelection();
    } catch (...) {
        // As in LoadNewFormat, a refused file leaves the map's contents and modified state
        // unchanged.
        modified_ = wasModified;
        loading_ = false;
        throw;
    }
    modified_ = false;
    loading_ = false;
}

} // namespace vantor
