/*
 * Keeps a tab-separated list of digest and path lines for the map sources the editors exported, so
 * an export can tell its own earlier output from a foreign file. PrepareMapSourceExport checks
 * WroteItself before writing over a file and, when the file is not the editors' own, asks and
 * copies the original. Note must follow each export for the next one to recognise the file.
 * MayReplaceLevelFile guards saves likewise, also against names differing only in case.
 */
#include "level-editor/common/vcore/mapsourceguard.h"

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/prompts.h"
#include "platform/core/strings.h"

#include <cstdint>
#include <cstdio>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace vantor {

namespace {

// Enough for every map a mapper works on; the oldest entries go first.
constexpr std::size_t kMaxRecords = 500;

std::string digestOf(const std::vector<std::uint8_t>& data)
{
    // FNV-1a over the bytes and the length: only to tell "as written" from "changed since".
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint8_t b : data) {
        h ^= b;
        h *= 1099511628211ull;
    }
    char text[40];
    // The hash as 16 hex digits, a dash and the byte count, so files of different length never
    // share a digest.
    std::snprintf(text, sizeof text, "%016llx-%zu", static_cast<unsigned long long>(h), data.size());
    return text;
}

// One key for one file, whatever link or relative name reached it.
std::string keyOf(const std::string& mapFile)
{
    std::error_code ec;
    // weakly_canonical resolves links and dot steps in the existing part of the path; when it
    // fails the lexically normalised absolute path is the key.
    fs::path p = fs::weakly_canonical(fs::absolute(mapFile, ec), ec);
    return ec ? fs::absolute(mapFile).lexically_normal().string() : p.string();
}

std::vector<std::pair<std::string, std::string>> readRecords(const fs::path& file)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::string text;
    try {
        text = plat::readTextFile(file);
    } catch (const plat::FileError&) {
        return out;
    }
    for (const std::string& line : plat::split(text, '\n')) {
        std::string l = line;
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        std::size_t tab = l.find('\t');
        // Lines without a tab, with an empty digest or with an empty path are skipped; the split
        // is at the first tab, so a tab in a path stays in the path.
        if (tab == std::string::npos || tab == 0 || tab + 1 == l.size())
            continue;
        out.emplace_back(l.substr(0, tab), l.substr(tab + 1));
    }
    return out;
}

} // namespace

TMapSourceRecord::TMapSourceRecord(fs::path recordFile) : file_(std::move(recordFile)) {}

fs::path TMapSourceRecord::DefaultFile() { return plat::writableProgramDir() / "mapsource.lst"; }

bool TMapSourceRecord::WroteItself(const std::string& mapFile) const
{
    std::string digest;
    try {
        digest = digestOf(plat::readFile(mapFile));
    } catch (const plat::FileError&) {
        return false;
    }
    const std::string key = keyOf(mapFile);
    // The first line with this key decides; Note keeps at most one line per key.
    for (const auto& [d, k] : readRecords(file_))
        if (k == key)
            return d == digest;
    return false;
}

void TMapSourceRecord::Note(const std::string& mapFile) const
{
    try {
        const std::string key = keyOf(mapFile);
        const std::string digest = digestOf(plat::readFile(mapFile));
        auto records = readRecords(file_);
        std::string text;
        // Example: with 500 lines, skip is 1, so the oldest goes and the new entry makes 500
        // again; if the key also had a line, that one goes too and 499 remain.
        const std::size_t skip = records.size() >= kMaxRecords ? records.size() - kMaxRecords + 1 : 0;
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (records[i].second == key || i < skip)
                continue;
            text += records[i].first + "\t" + records[i].second + "\n";
        }
        text += digest + "\t" + key + "\n";
        plat::writeFileAtomic(file_, text);
    } catch (const plat::FileError&) {
    }
}

std::string OriginalMapSourceName(const std::string& mapFile)
{
    const fs::path p(mapFile);
    const std::string stem = p.stem().string();
    const std::string ext = p.extension().string();
    for (int n = 1;; ++n) {
        fs::path candidate = p.parent_path() / (stem + ".orig" + (n > 1 ? std::to_string(n) : "") + ext);
        std::error_code ec;
        // symlink_status makes a dangling link count as taken, so a link's name is never chosen.
        if (!fs::exists(fs::symlink_status(candidate, ec)))
            return candidate.string();
    }
}

bool PrepareMapSourceExport(const std::string& mapFile, const std::string& program, plat::UserPrompts& prompts,
                            const TMapSourceRecord& record, std::string& keptAs)
{
    keptAs.clear();
    // Refuses a pipe or a device before anything reads from it.
    const fs::path target = plat::saveTarget(mapFile);
    std::error_code ec;
    if (!fs::exists(target, ec) || record.WroteItself(mapFile))
        return true;
    const std::string keep = OriginalMapSourceName(mapFile);
    const plat::PromptAnswer answer = prompts.ask(
        program,
        mapFile + " was not written by " + program + " (it may be the map this level was imported from).\n" +
            "Export over it? The original will be kept as " + keep + ".",
        plat::PromptButtons::YesNo, plat::PromptIcon::Question);
    if (answer != plat::PromptAnswer::Yes)
        return false;
    // The original is copied byte for byte before the export writes over it; keptAs is set only
    // once the copy has returned without raising.
    plat::writeFileAtomic(keep, plat::readFile(target));
    keptAs = keep;
    return true;
}

bool MayReplaceLevelFile(std::string& file, const std::string& program, plat::UserPrompts& prompts)
{
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        const std::string folder = plat::extractFilePath(file);
        // For a missing name, the folder (the current one for a bare name) is searched for a name
        // that matches when case is ignored.
        const auto other = plat::findCaseInsensitive(folder.empty() ? "." : folder, plat::extractFileName(file));
        if (!other)
            return true;
        file = folder.empty() ? other->filename().string() : other->string();
    }
    return prompts.ask(program, file + " already exists.\nDo you want to replace it?", plat::PromptButtons::YesNo,
                       plat::PromptIcon::Warning) == plat::PromptAnswer::Yes;
}

} // namespace vantor
