#pragma once
// The Quake II WAL texture: a 100-byte header and four mip levels of palette indices.
// The tool keeps the current texture as the image of a WAL file, header first.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pemrose {

constexpr std::size_t kWalHeaderSize = 100;
constexpr std::size_t kWalNameSize = 32;

// Bytes of a WAL file as this tool writes it: 100 + b + b/4 + b/16 + b/64, b = w x h.
std::uint64_t walFileSize(std::uint64_t width, std::uint64_t height);

class WalTexture {
public:
    // An empty texture of width x height with the standard offsets (levels after the header);
    // the image holds width x height x 2 + 100 bytes, zeroed. Throws plat::FormatError when the
    // levels would lie beyond what the header's 32-bit offsets can address.
    static WalTexture create(std::uint32_t width, std::uint32_t height);
    // Checks the header against the bytes: every level must lie inside the data.
    // Throws plat::FormatError naming `what` otherwise.
    static WalTexture fromBytes(std::vector<std::uint8_t> bytes, const std::string& what);
    static WalTexture load(const std::filesystem::path& path);

    std::string name() const { return fixedText(0); }
    std::string nextFrameName() const { return fixedText(56); }
    // At most 31 characters go in; the rest of the field up to its last byte is zeroed and the
    // last byte is left as it is. Returns false when the text had to be cut.
    bool setName(const std::string& name) { return setFixedText(0, name); }
    bool setNextFrameName(const std::string& name) { return setFixedText(56, name); }

    std::uint32_t width() const { return get32(32); }
    std::uint32_t height() const { return get32(36); }
    std::uint32_t offset(int level) const { return get32(40 + 4 * level); }
    std::uint32_t flags() const { return get32(88); }
    std::uint32_t contents() const { return get32(92); }
    std::int32_t value() const { return std::int32_t(get32(96)); }
    void setFlags(std::uint32_t v) { set32(88, v); }
    void setContents(std::uint32_t v) { set32(92, v); }
    void setValue(std::int32_t v) { set32(96, std::uint32_t(v)); }

    std::uint32_t levelWidth(int level) const { return width() >> level; }
    std::uint32_t levelHeight(int level) const { return height() >> level; }
    std::size_t levelSize(int level) const { return std::size_t(levelWidth(level)) * levelHeight(level); }
    std::uint8_t* level(int level) { return image_.data() + offset(level); }
    const std::uint8_t* level(int level) const { return image_.data() + offset(level); }

    // The bytes saved and added to an archive: the computed WAL size, extended to the end
    // of the farthest level when a file placed its levels elsewhere, never past the image.
    std::vector<std::uint8_t> fileBytes() const;
    void save(const std::filesystem::path& path) const;

    const std::vector<std::uint8_t>& image() const { return image_; }

private:
    std::uint32_t get32(std::size_t at) const;
    void set32(std::size_t at, std::uint32_t v);
    std::string fixedText(std::size_t at) const;
    bool setFixedText(std::size_t at, const std::string& text);

    std::vector<std::uint8_t> image_;
};

} // namespace pemrose
