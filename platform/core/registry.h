#pragma once
// Per-user stand-in for the HKEY_CURRENT_USER registry: keys named with "\"
// ("Software\Halvern\Dappen"), typed values (string, 32-bit integer, binary),
// stored under userConfigDir()/quake-suite/registry and written atomically.
// Key and value names compare without regard to case, as on Windows. A value
// read as another type than it was written reads as absent.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

class RegistryKey {
public:
    // Opens (without creating) the key at `path` below HKEY_CURRENT_USER; writes create it.
    explicit RegistryKey(std::string path);
    const std::string& path() const { return path_; }
    bool exists() const;

    std::optional<std::string> readString(std::string_view name) const;
    std::optional<std::int32_t> readInteger(std::string_view name) const;
    std::optional<std::vector<std::uint8_t>> readBinary(std::string_view name) const;
    // Conveniences: the default when absent or of another type.
    std::string readString(std::string_view name, std::string_view def) const;
    std::int32_t readInteger(std::string_view name, std::int32_t def) const;
    bool readBool(std::string_view name, bool def) const; // stored as an integer

    // Writes throw plat::FileError when the store cannot be written.
    void writeString(std::string_view name, std::string_view value);
    void writeInteger(std::string_view name, std::int32_t value);
    void writeBool(std::string_view name, bool value);
    void writeBinary(std::string_view name, const std::vector<std::uint8_t>& value);
    bool valueExists(std::string_view name) const;
    void deleteValue(std::string_view name);

    std::vector<std::string> valueNames() const;
    std::vector<std::string> subKeyNames() const;
    RegistryKey subKey(std::string_view name) const;
    // Removes a sub-key with everything below it.
    void deleteSubKey(std::string_view name);

private:
    std::string path_;
};

} // namespace plat
