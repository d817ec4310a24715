#pragma once
// Profile (INI) files with the Windows semantics the suite relies on:
// case-insensitive sections and keys, a default when absent, every write
// rewrites the file at once (read, change, atomic write), so two programs that
// change the same file one after the other both keep their changes. Bytes are
// kept as they are (8-bit code page text); lines are written with CR LF and
// read with CR LF, LF or CR.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat {

struct ProfileLines;

class ProfileFile {
public:
    explicit ProfileFile(std::filesystem::path path);
    // The profile of that name read from `text` once (a file's bytes, or an input held in
    // memory): reads see this text and not the disk; writes go to the file as ever and the held
    // text follows them.
    ProfileFile(std::filesystem::path path, std::string_view text);
    // The file read once, for readers that only read it (a missing or unreadable file reads as
    // empty, as it does for the other form).
    static ProfileFile readOnce(std::filesystem::path path);
    const std::filesystem::path& path() const { return path_; }

    // Reads see the file as it is now on disk (another program may have changed it).
    std::string readString(std::string_view section, std::string_view key, std::string_view def) const;
    // Decimal (or "$"/"0x" hex) integer; `def` when absent or not a number.
    int readInteger(std::string_view section, std::string_view key, int def) const;
    // "0" is false, any other integer true; `def` when absent or not a number.
    bool readBool(std::string_view section, std::string_view key, bool def) const;

    // Each write creates the file (and section) when missing and throws plat::FileError when
    // the file cannot be written; the old file is then unchanged.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    void writeBool(std::string_view section, std::string_view key, bool value);
    void deleteKey(std::string_view section, std::string_view key);
    void eraseSection(std::string_view section);

    bool sectionExists(std::string_view section) const;
    bool valueExists(std::string_view section, std::string_view key) const;
    // Names in file order, as spelt in the file.
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;
    std::vector<std::pair<std::string, std::string>> sectionValues(std::string_view section) const;

private:
    friend struct ProfileLines;
    std::filesystem::path path_;
    std::shared_ptr<const ProfileLines> held_; // null: reads see the file as it is now
};

} // namespace plat
