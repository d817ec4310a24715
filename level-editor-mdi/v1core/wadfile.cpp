/*
 * Wraps the level editor's WAD2 archive and decodes each entry's picture into memory, both when
 * the archive is opened and after each append. Pictures are translated through the palette when
 * one was given. The drawing routines read these decoded pictures and scale or tile them into an
 * 8-bit target, clipped to its edges. TWadPictures looks a name up across a list of archives in
 * order. PrepareWad chooses, or fills, the archive that a map names in worldspawn.
 */
#include "level-editor-mdi/v1core/wadfile.h"

#include "level-editor/common/vcore/errors.h"
#include "level-editor/common/vcore/helpers.h"
#include "level-editor/common/vcore/textures.h"

#include "platform/core/bytes.h"
#include "platform/core/paths.h"

namespace vantor1 {

using namespace vantor;

// The archive is opened before the body runs, because loadPictures reads through both archive_ and
// palette_.
TQWadFile::TQWadFile(const std::string& fileName, const TQPalette* palette, bool createIfMissing)
    : archive_(std::make_unique<vantor::TQWadFile>(fileName, createIfMissing)), palette_(palette)
{
    loadPictures();
}

// Decodes into local lists and moves them into the members only after the last entry succeeds, so
// the three lists keep the same length and match the directory index for index. An Exception on
// any entry leaves the members as they were.
void TQWadFile::loadPictures()
{
    std::vector<std::vector<std::uint8_t>> pictures;
    std::vector<std::int32_t> widths, heights;
    for (int i = 0; i < archive_->Count(); ++i) {
        const TWadDirObject* e = archive_->GetEntry(i);
        std::vector<std::uint8_t> data;
        archive_->ReadEntry(i, data);
        const std::string what = FileName() + ": entry \"" + e->name + "\"";
        try {
            plat::ByteReader r(data, FileName());
            // A plain entry's picture follows its two 32-bit sizes, at byte 8. An entry of type
            // 'D' has 16 bytes before its sizes and gives its picture's offset right after them.
            // Example: a plain 64 x 64 entry holds its picture in bytes 8 to 4103.
            std::uint64_t start = 8;
            if (e->type == 'D') {
                r.skip(16);
            }
            const std::int32_t w = r.i32le();
            const std::int32_t h = r.i32le();
            if (e->type == 'D')
                start = r.u32le();
            if (w <= 0 || h <= 0)
                throw Exception(what + " has no picture (" + std::to_string(w) + " x " + std::to_string(h) + ")");
            // Computed in 64 bits, so two large 32-bit sizes cannot wrap before the range check.
            const std::uint64_t size = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
            // The whole picture must lie within the entry's bytes, so the copy below never reads
            // past the end of the entry.
            if (!r.contains(start, size))
                throw Exception(what + ": its picture of " + std::to_string(w) + " x " + std::to_string(h) +
                                " lies outside the entry");
            std::vector<std::uint8_t> picture(data.begin() + static_cast<std::ptrdiff_t>(start),
                                              data.begin() + static_cast<std::ptrdiff_t>(start + size));
            // With a palette, the indices are rewritten in place through its translation; without
            // one they stay as stored.
            if (palette_)
                palette_->Translate(picture.data(), picture.size());
            pictures.push_back(std::move(picture));
            widths.push_back(w);
            heights.push_back(h);
        } catch (const plat::FormatError&) {
            throw Exception(what + " is too short for its header");
        }
    }
    pictures_ = std::move(pictures);
    widths_ = std::move(widths);
    heights_ = std::move(heights);
}

// Names are lower-cased and kept in directory order, so a name's position in the list is its
// entry's index.
void TQWadFile::FillStrings(std::vector<std::string>& names) const
{
    names.clear();
    for (int i = 0; i < archive_->Count(); ++i)
        names.push_back(AnsiLowerCase(archive_->GetEntry(i)->name));
}

// Outside the decoded list, including any negative index, the size is 0.
std::int32_t TQWadFile::Width(int index) const
{
    return index >= 0 && index < static_cast<int>(widths_.size()) ? widths_[static_cast<std::size_t>(index)] : 0;
}

std::int32_t TQWadFile::Height(int index) const
{
    return index >= 0 && index < static_cast<int>(heights_.size()) ? heights_[static_cast<std::size_t>(index)] : 0;
}

const std::vector<std::uint8_t>& TQWadFile::Picture(int index) const
{
    // A static empty vector keeps the returned reference valid when the index is outside the list.
    static const std::vector<std::uint8_t> none;
    return index >= 0 && index < static_cast<int>(pictures_.size()) ? pictures_[static_cast<std::size_t>(index)] : none;
}

namespace {

// The picture scaled to w x h (nearest texel) at (x, y), clipped to the target.
void blit(const std::vector<std::uint8_t>& picture, std::int32_t pw, std::int32_t ph, TIndexedTarget& target,
          std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h)
{
    // Rows and columns that fall off the target are skipped one by one. Each target texel takes
    // the source texel at (col * pw / w, row * ph / h), computed in 64 bits. For example, a
    // 64-wide picture drawn 32 wide reads source column 10 for target column 5. The picture must
    // hold pw * ph bytes.
    if (!target.pixels || w <= 0 || h <= 0 || pw <= 0 || ph <= 0)
        return;
    for (std::int32_t row = 0; row < h; ++row) {
        const std::int64_t ty = static_cast<std::int64_t>(y) + row;
        if (ty < 0 || ty >= target.height)
            continue;
        const std::int64_t sy = static_cast<std::int64_t>(row) * ph / h;
        std::uint8_t* out = target.pixels + ty * target.stride;
        for (std::int32_t col = 0; col < w; ++col) {
            const std::int64_t tx = static_cast<std::int64_t>(x) + col;
            if (tx < 0 || tx >= target.width)
                continue;
            const std::int64_t sx = static_cast<std::int64_t>(col) * pw / w;
            out[tx] = picture[static_cast<std::size_t>(sy * pw + sx)];
        }
    }
}

} // namespace

bool TQWadFile::DrawEntry(const std::string& name, TIndexedTarget& target, const TTargetRect& rect) const
{
    // An unknown name and an entry without a picture both give false.
    const int i = IndexOf(name);
    if (i < 0 || Picture(i).empty())
        return false;
    int w = 0, h = 0;
    TTexture::FitSize(Width(i), Height(i), rect.right - rect.left, rect.bottom - rect.top, w, h);
    blit(Picture(i), Width(i), Height(i), target, rect.left, rect.top, w, h);
    return true;
}

bool TQWadFile::DrawEntryTiled(const std::string& name, TIndexedTarget& target, std::int32_t height,
                               std::int32_t width) const
{
    const int i = IndexOf(name);
    if (i < 0 || Picture(i).empty())
        return false;
    const std::int32_t w = Width(i), h = Height(i);
    // The limits themselves count as positions. With h = 64 and height = 128, copies start at rows
    // 0, 64 and 128, stopping early at the target's edge. Any entry with a picture has positive
    // sizes, so both loops advance.
    for (std::int64_t y = 0; y <= height && y < target.height; y += h)
        for (std::int64_t x = 0; x <= width && x < target.width; x += w)
            blit(Picture(i), w, h, target, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), w, h);
    return true;
}

void TQWadFile::SaveToFile(const TQWadFile& source, const std::string& name)
{
    // After the append the file is opened again and every picture is decoded anew, so the new
    // entry gets an index, size and picture like the others.
    archive_->SaveToFile(*source.archive_, name);
    const std::string file = FileName();
    archive_ = std::make_unique<vantor::TQWadFile>(file);
    loadPictures();
}

// Archives are tried in list order, and null entries are passed over. The texel pointer points
// into that archive's own picture and stays valid only until the archive decodes its pictures
// again.
bool TWadPictures::FindPicture(const std::string& name, const std::uint8_t*& texels, std::int32_t& width,
                               std::int32_t& height) const
{
    for (const TQWadFile* a : archives) {
        const int i = a ? a->IndexOf(name) : -1;
        if (i < 0 || a->Picture(i).empty())
            continue;
        texels = a->Picture(i).data();
        width = a->Width(i);
        height = a->Height(i);
        return true;
    }
    return false;
}

std::string PrepareWad(TQMap& map, const std::vector<const TQWadFile*>& archives, const std::filesystem::path& workFolder,
                       TStatusReport* status)
{
    if (archives.empty())
        return {};
    std::string used;
    // A single archive is named as it is, and nothing is copied.
    if (archives.size() == 1) {
        used = archives.front()->FileName();
    } else {
        if (status)
            status->Status("Preparing WAD...");
        const std::string workPath = plat::fixedFileIn(workFolder, vantor::TQWadFile::WorkArchiveName).string();
        // Opened with creation allowed. Entries left by an earlier run stay in the archive and are
        // not added again.
        vantor::TQWadFile work(workPath, true);
        std::vector<vantor::TQWadFile::Append> appends;
        std::vector<std::string> planned;
        // Each used texture is planned at most once. Textures already in the work archive or
        // already planned are skipped, and textures found in no archive are dropped.
        for (const std::string& name : map.UsedTextures()) {
            const std::string lower = AnsiLowerCase(name);
            if (work.Contains(lower))
                continue;
            bool already = false;
            for (const std::string& p : planned)
                already = already || p == lower;
            if (already)
                continue;
            for (const TQWadFile* a : archives)
                if (a->Contains(lower)) {
                    // The level editor's archive is reached through a fresh read of the file.
                    appends.push_back({nullptr, lower});
                    planned.push_back(lower);
                    break;
                }
        }
        // Sources are opened once each, in list order.
        std::vector<std::unique_ptr<vantor::TQWadFile>> sources;
        // Fresh readers of each archive's file, matching `archives` index for index, because the
        // appends need the library's archive type rather than this wrapper.
        for (const TQWadFile* a : archives)
            sources.push_back(std::make_unique<vantor::TQWadFile>(a->FileName()));
        // Each planned entry takes the first archive that has it, which is the same choice the
        // planning loop made.
        for (auto& ap : appends)
            for (std::size_t k = 0; k < archives.size(); ++k)
                if (archives[k]->Contains(ap.name)) {
                    ap.source = sources[k].get();
                    break;
                }
        // Nothing is written when every used texture is either already present or found in no
        // archive.
        if (!appends.empty())
            work.SaveEntries(appends);
        if (status)
            status->Status("");
        used = workPath;
    }
    // Without a worldspawn no attribute is written, but the chosen path is still returned.
    if (TQEntity* world = map.Worldspawn())
        world->AddAttribute("wad", ShortFilePath(used));
    return used;
}

} // namespace vantor1
