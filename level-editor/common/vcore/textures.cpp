/*
 * Loads texture pictures from WAD archives and from folders of WAL files into one list that owns
 * them, turning picture bytes into display indices through the optional palette. The list keeps
 * the textures sorted by name for browsing and a map from lower-case name to texture for lookup.
 * It also records the files and folders read and the messages of everything that failed. Names are
 * unique: the first texture read under a name stays, and later ones are discarded. As the texture
 * lookup behind planes it answers FindSurface, and it unregisters itself when destroyed.
 */
#include "level-editor/common/vcore/textures.h"

#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/palette.h"
#include "level-editor/common/vcore/wad.h"

#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>

namespace fs = std::filesystem;

namespace vantor {

namespace {

// Width and height from a file: above 0 and small enough for the 32-bit fields the editor
// keeps them in.
void checkSize(std::uint32_t w, std::uint32_t h, const std::string& what)
{
    // A zero side would give an empty picture; both sides are reported in the message.
    if (w == 0 || h == 0)
        throw Exception(what + " has no pixels (" + std::to_string(w) + " x " + std::to_string(h) + ")");
    // 0x7FFFFFFF is the largest value a signed 32-bit field holds.
    if (w > 0x7FFFFFFFu || h > 0x7FFFFFFFu)
        throw Exception(what + " has an impossible size (" + std::to_string(w) + " x " + std::to_string(h) + ")");
}

} // namespace

void TTexture::FitSize(int texWidth, int texHeight, int rectWidth, int rectHeight, int& width, int& height)
{
    width = texWidth;
    height = texHeight;
    // A texture that already fits is kept at full size.
    if (rectWidth >= texWidth && rectHeight >= texHeight)
        return;
    // Halves both sides until both fit: a 256 x 128 texture in a 100 x 100 rectangle becomes 128 x
    // 64, then 64 x 32. Integer division rounds down, and the second condition stops the loop once
    // both sides reach 0.
    while ((width > rectWidth || height > rectHeight) && (width > 0 || height > 0)) {
        width /= 2;
        height /= 2;
    }
}

void TTexture::LoadWal(const std::string& fileName, const TQPalette* palette)
{
    std::vector<std::uint8_t> data = plat::readFile(fileName);
    if (data.size() < 100)
        throw Exception(fileName + ": not a WAL texture (the file has " + std::to_string(data.size()) +
                        " bytes, the header alone 100)");
    plat::ByteReader r(data, fileName);
    // The header is read as a 32-byte name, the width, the height and the first picture offset,
    // then flags, contents and value from byte 88.
    std::string n = r.fixedString(32);
    std::uint32_t w = r.u32le();
    std::uint32_t h = r.u32le();
    std::uint32_t offset0 = r.u32le();
    r.seek(88);
    std::int32_t f = r.i32le(), c = r.i32le(), v = r.i32le();
    checkSize(w, h, fileName);
    // Computed in 64 bits so that two sides of up to 0x7FFFFFFF cannot overflow.
    std::uint64_t count = std::uint64_t(w) * h;
    // The whole picture must lie inside the file before anything is copied.
    if (!r.contains(offset0, count))
        throw Exception(fileName + ": its picture of " + std::to_string(w) + " x " + std::to_string(h) +
                        " pixels lies outside the file");
    // Only the picture at the first offset is copied.
    pixels.assign(data.begin() + offset0, data.begin() + static_cast<std::ptrdiff_t>(offset0 + count));
    if (palette)
        palette->Translate(pixels.data(), pixels.size());
    // The fields are set only after every check has passed, so a failed load leaves the texture as
    // it was.
    name = AnsiLowerCase(n);
    width = static_cast<std::int32_t>(w);
    height = static_cast<std::int32_t>(h);
    flags = f;
    contents = c;
    value = v;
}

bool TTexture::ReadFromWad(const std::vector<std::uint8_t>& archive, const TWadRecord& record,
                           const std::string& fileName, const TQPalette* palette)
{
    // Records of any other type are skipped without being reported.
    if (record.type != 'D')
        return false;
    TMipHeader h = ReadMipHeader(archive, record, fileName);
    checkSize(h.width, h.height, fileName + ": texture \"" + record.name + "\"");
    // The picture offset in the mip header counts from the record's start in the archive.
    std::size_t start = static_cast<std::size_t>(record.offset) + h.offsets[0];
    std::size_t count = static_cast<std::size_t>(std::uint64_t(h.width) * h.height);
    pixels.assign(archive.begin() + static_cast<std::ptrdiff_t>(start),
                  archive.begin() + static_cast<std::ptrdiff_t>(start + count));
    if (palette)
        palette->Translate(pixels.data(), pixels.size());
    name = AnsiLowerCase(record.name);
    width = static_cast<std::int32_t>(h.width);
    height = static_cast<std::int32_t>(h.height);
    // No surface fields are read from the archive, so all three are set to 0.
    flags = contents = value = 0;
    return true;
}

TTextureList::TTextureList(const TQPalette* palette) : palette_(palette) {}

TTextureList::~TTextureList()
{
    // Faces must not look textures up in a list that is gone.
    if (CurrentTextureLookup() == this)
        SetCurrentTextureLookup(nullptr);
    Clear();
}

void TTextureList::Clear()
{
    for (TTexture* t : textures_)
        delete t;
    textures_.clear();
    byName_.clear();
    sources_.clear();
    errors_.clear();
}

void TTextureList::add(TTexture* texture)
{
    std::unique_ptr<TTexture> owned(texture);
    // The unique_ptr deletes a texture whose name is already taken, so the list owns the pointer
    // in either case.
    if (byName_.count(texture->name))
        return; // the first source read keeps the name
    textures_.push_back(owned.get());
    byName_[texture->name] = owned.release();
}

void TTextureList::sort()
{
    // stable_sort keeps textures whose names compare equal in the order they were added.
    std::stable_sort(textures_.begin(), textures_.end(),
                     [](const TTexture* a, const TTexture* b) { return plat::compareText(a->name, b->name) < 0; });
}

void TTextureList::LoadWad(const std::string& fileName)
{
    std::error_code ec;
    // A missing archive is skipped with no error and is not listed as a source.
    if (!fs::exists(fileName, ec))
        return;
    // Listed as a source whatever it holds; what cannot be read is told in Errors().
    sources_.push_back(fileName);
    // Textures are gathered here and added only once the archive is done; any read before a later
    // failure are still added.
    std::vector<std::unique_ptr<TTexture>> read;
    try {
        std::vector<std::uint8_t> data = plat::readFile(fileName);
        // errors_ is handed to the directory reader so it can add its own messages.
        TWadDirectory dir = ReadWadDirectory(data, fileName, &errors_);
        for (const TWadRecord& rec : dir.records) {
            auto t = std::make_unique<TTexture>();
            try {
                if (t->ReadFromWad(data, rec, fileName, palette_))
                    read.push_back(std::move(t));
            } catch (const std::exception& e) {
                // One damaged texture does not cost the archive's others.
                errors_.push_back(e.what());
            }
        }
    } catch (const std::exception& e) {
        // A failure reading the file or its directory is recorded and ends work on this archive.
        errors_.push_back(e.what());
    }
    for (auto& t : read)
        add(t.release());
    // The whole list is re-sorted after each archive.
    sort();
}

void TTextureList::AddWal(const std::string& fileName)
{
    auto t = std::make_unique<TTexture>();
    // Unlike LoadWad, a failure here reaches the caller and adds nothing to the list.
    t->LoadWal(fileName, palette_);
    add(t.release());
}

int TTextureList::LoadWalFolder(const std::string& folder)
{
    // A stack of the canonical paths of the folders currently open in the recursion below.
    std::vector<fs::path> open;
    return walFolder(folder, open);
}

int TTextureList::walFolder(const std::string& folder, std::vector<fs::path>& open)
{
    std::string dir = plat::toSlashes(folder);
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    std::error_code cec;
    // If the folder cannot be canonicalised, cec is set: the folder is still read, but it is never
    // checked against or pushed onto the stack.
    fs::path real = fs::canonical(dir, cec);
    // A link back to a folder being read would repeat the tree endlessly (two such links
    // double the work at every level): such a sub-folder is passed over.
    if (!cec && !open.empty() && std::find(open.begin(), open.end(), real) != open.end())
        return 0;
    // Listed as a source even if it holds no WAL files.
    sources_.push_back(dir);
    if (!cec)
        open.push_back(real);
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    // Entries are taken in byte order of their names, so the result does not depend on the order
    // the file system returns them.
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  return a.path().filename().string() < b.path().filename().string();
              });
    int found = 0;
    for (const fs::directory_entry& e : entries) {
        std::string name = e.path().filename().string();
        std::error_code sec;
        // Subfolders whose names start with "." are not entered.
        if (e.is_directory(sec)) {
            if (!name.empty() && name[0] != '.')
                found += walFolder(dir + name, open);
        } else if (name.size() >= 3 && plat::lowerCase(name.substr(name.size() - 3)) == "wal") {
            // Counted whether or not the file loads; a failure is recorded and the walk goes on.
            ++found;
            try {
                AddWal(dir + name);
            } catch (const std::exception& ex) {
                errors_.push_back(ex.what());
            }
        }
    }
    // Sorting happens at every level of the walk, since each nested call also ends here.
    sort();
    // The path is popped only if it was pushed, so the stack always matches the folders still
    // open.
    if (!cec)
        open.pop_back();
    return found;
}

TTexture* TTextureList::Texture(int index) const
{
    // An out-of-range index gives null instead of raising.
    if (index < 0 || index >= TextureCount())
        return nullptr;
    return textures_[static_cast<std::size_t>(index)];
}

std::string TTextureList::SourceName(int index) const
{
    if (index < 0 || index >= SourceCount())
        return {};
    return sources_[static_cast<std::size_t>(index)];
}

bool TTextureList::Contains(const std::string& name) const { return FindTexture(name) != nullptr; }

TTexture* TTextureList::FindTexture(const std::string& name) const
{
    // Most names are lower case already: those are looked up as they stand, without a copy
    // (every face of every textured frame asks).
    bool lower = true;
    for (char ch : name) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Bytes of 0x80 and above are also sent through AnsiLowerCase.
        if ((c >= 'A' && c <= 'Z') || c >= 0x80) {
            lower = false;
            break;
        }
    }
    auto it = lower ? byName_.find(name) : byName_.find(AnsiLowerCase(name));
    return it == byName_.end() ? nullptr : it->second;
}

void TTextureList::GetTextureSize(const std::string& name, int& width, int& height) const
{
    const TTexture* t = FindTexture(name);
    // Both sides are -1 when the name is unknown.
    width = t ? t->width : -1;
    height = t ? t->height : -1;
}

const std::uint8_t* TTextureList::GetTextureInfo(const std::string& name, int& width, int& height) const
{
    const TTexture* t = FindTexture(name);
    width = t ? t->width : -1;
    height = t ? t->height : -1;
    // The pointer points into the texture's own buffer, which Clear and the destructor free.
    return t ? t->pixels.data() : nullptr;
}

bool TTextureList::IsNormalTexture(const std::string& name)
{
    if (name.empty())
        return false;
    std::size_t slash = name.find('/');
    // Only the part after the first "/" is judged, so "e1u1/sky1" has the base "sky1" and counts
    // as special; a base starting with "+" or "*" is special too.
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (base.empty())
        return false;
    char c = base[0];
    bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!alnum)
        return false;
    // The exact names clip, trigger and origin, and any base beginning with "sky", are special;
    // the test is case-sensitive.
    return base != "clip" && base != "trigger" && base != "origin" && base.compare(0, 3, "sky") != 0;
}

std::string TTextureList::FirstNormalTexture() const
{
    // Returns the first normal texture in sorted order, or an empty string when every texture is
    // special.
    for (const TTexture* t : textures_)
        if (IsNormalTexture(t->name))
            return t->name;
    return {};
}

void TTextureList::AddSpecialTextures(std::vector<std::string>& names) const
{
    for (const TTexture* t : textures_)
        if (!IsNormalTexture(t->name))
            names.push_back(t->name);
}

void TTextureList::FillStrings(std::vector<std::string>& names) const
{
    // Replaces the contents of names, whereas AddSpecialTextures appends to it.
    names.clear();
    for (const TTexture* t : textures_)
        names.push_back(t->name);
}

bool TTextureList::FindSurface(const std::string& name, std::int32_t& flags, std::int32_t& contents,
                               std::int32_t& value) const
{
    const TTexture* t = FindTexture(name);
    // The three outputs are left untouched when the name is unknown.
    if (!t)
        return false;
    flags = t->flags;
    contents = t->contents;
    value = t->value;
    return true;
}

} // namespace vantor
