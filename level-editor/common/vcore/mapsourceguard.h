#pragma once
// Export writes the map source over the file of the same name. A file the level editors wrote
// themselves goes to the ".~ma" backup as always; any other (the map a level was imported from,
// a file edited by hand since) would be lost after two exports, so the first export over it asks
// and keeps the original under a name no later export touches.
#include <filesystem>
#include <string>

namespace plat {
class UserPrompts;
}

namespace vantor {

// The map source files the editors exported, each with a digest of what was written. Kept in
// one file beside the programs, so both editions know each other's exports.
class TMapSourceRecord {
public:
    explicit TMapSourceRecord(std::filesystem::path recordFile = DefaultFile());
    static std::filesystem::path DefaultFile();

    // True when mapFile holds exactly what an export wrote there last.
    bool WroteItself(const std::string& mapFile) const;
    // After an export: mapFile as it is now is the editors' own. A record that cannot be written
    // costs only a question at the next export, so it is not an error.
    void Note(const std::string& mapFile) const;

private:
    std::filesystem::path file_;
};

// The free name beside mapFile that its original goes to: "e1m1.orig.map", else "e1m1.orig2.map"...
std::string OriginalMapSourceName(const std::string& mapFile);

// Before an export to mapFile. Nothing to do when there is no such file or the editors wrote it.
// Otherwise asks (caption `program`) whether to export over it; on Yes copies the original to
// OriginalMapSourceName and sets keptAs. False when the user declines. Raises plat::FileError
// when mapFile is no regular file or the original cannot be kept.
bool PrepareMapSourceExport(const std::string& mapFile, const std::string& program, plat::UserPrompts& prompts,
                            const TMapSourceRecord& record, std::string& keptAs);

// Before a save writes a level under a name it was neither opened from nor saved to (an imported
// level is named beside its map source, where another level may already be). Asks (caption
// `program`) before it replaces a file that is there, also one whose name differs only in case:
// "room.Vantor" and "ROOM.vantor" are two files here, and a save under the other spelling would
// leave a second level of the same name beside the first. True when nothing is there or on Yes;
// whenever a file is found, `file` names it as it is spelled there.
bool MayReplaceLevelFile(std::string& file, const std::string& program, plat::UserPrompts& prompts);

} // namespace vantor
