/*
 * Keeps a WAL texture as its whole file image: a header read and written at fixed byte offsets,
 * then four mip levels, each a quarter of the one before. create lays out a blank image, fromBytes
 * checks that each level fits in the bytes, and save writes only the bytes the header describes.
 */
#include "wal-pak-tool/core/wal.h"

#include "platform/core/bytes.h"
#include "platform/core/files.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace pemrose {

// Pixels of level 0 and of levels a quarter, a sixteenth and a sixty-fourth its size: 64 x 64
// gives 4096 + 1024 + 256 + 64 bytes after the header.
std::uint64_t walFileSize(std::uint64_t width, std::uint64_t height)
{
    std::uint64_t b = width * height;
    return kWalHeaderSize + b + b / 4 + b / 16 + b / 64;
}

WalTexture WalTexture::create(std::uint32_t width, std::uint32_t height)
{
    // Level offsets are 32-bit fields: a texture whose levels reach past them cannot be a WAL.
    if (walFileSize(width, height) > UINT32_MAX)
        throw plat::FormatError("a texture of " + std::to_string(width) + " x " + std::to_string(height) +
                                " pixels is too large for a WAL file");
    WalTexture t;
    std::uint64_t b = std::uint64_t(width) * height;
    // Twice level 0 leaves room for all four levels, whose sizes sum to under 1.34 times it; every
    // pixel starts as index 0.
    t.image_.assign(b * 2 + kWalHeaderSize, 0);
    // Width and height at bytes 32 and 36, then the four level offsets from byte 40, each
    // little-endian.
    t.set32(32, width);
    t.set32(36, height);
    std::uint64_t off = kWalHeaderSize;
    t.set32(40, std::uint32_t(off));
    off += b;
    t.set32(44, std::uint32_t(off));
    off += b / 4;
    t.set32(48, std::uint32_t(off));
    off += b / 16;
    t.set32(52, std::uint32_t(off));
    return t;
}

WalTexture WalTexture::fromBytes(std::vector<std::uint8_t> bytes, const std::string& what)
{
    plat::ByteReader r(bytes, what);
    if (bytes.size() < kWalHeaderSize)
        r.fail("too short for a WAL texture (" + std::to_string(bytes.size()) + " bytes, the header alone takes 100)");
    r.seek(32);
    std::uint64_t w = r.u32le();
    std::uint64_t h = r.u32le();
    if (w == 0 || h == 0)
        r.fail("the texture has no pixels (" + std::to_string(w) + " x " + std::to_string(h) + ")");
    for (int i = 0; i < 4; ++i) {
        std::uint64_t off = r.u32le();
        // Level i has its sides halved i times: 5 x 5 gives 5 x 5, 2 x 2, 1 x 1 and 0 x 0, and
        // even an empty level's offset must lie past the header.
        std::uint64_t size = (w >> i) * (h >> i);
        if (off < kWalHeaderSize || !r.contains(off, size))
            r.fail("mip level " + std::to_string(i) + " (" + std::to_string(size) + " bytes at offset " +
                   std::to_string(off) + ") lies outside the file of " + std::to_string(bytes.size()) + " bytes");
    }
    WalTexture t;
    t.image_ = std::move(bytes);
    return t;
}

WalTexture WalTexture::load(const std::filesystem::path& path)
{
    return fromBytes(plat::readFile(path), path.string());
}

std::vector<std::uint8_t> WalTexture::fileBytes() const
{
    std::uint64_t n = walFileSize(width(), height());
    // The file ends at the nominal size, or at the furthest level end when one lies beyond it,
    // never past the image, so trailing bytes of a loaded file are dropped.
    for (int i = 0; i < 4; ++i)
        n = std::max<std::uint64_t>(n, std::uint64_t(offset(i)) + levelSize(i));
    n = std::min<std::uint64_t>(n, image_.size());
    return std::vector<std::uint8_t>(image_.begin(), image_.begin() + std::ptrdiff_t(n));
}

void WalTexture::save(const std::filesystem::path& path) const
{
    plat::writeFileAtomic(path, fileBytes());
}

std::uint32_t WalTexture::get32(std::size_t at) const
{
    const std::uint8_t* p = image_.data() + at;
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void WalTexture::set32(std::size_t at, std::uint32_t v)
{
    std::uint8_t* p = image_.data() + at;
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
    p[2] = std::uint8_t(v >> 16);
    p[3] = std::uint8_t(v >> 24);
}

std::string WalTexture::fixedText(std::size_t at) const
{
    const char* p = reinterpret_cast<const char*>(image_.data() + at);
    // Stops at the first zero or after kWalNameSize bytes.
    return std::string(p, strnlen(p, kWalNameSize));
}

bool WalTexture::setFixedText(std::size_t at, const std::string& text)
{
    // The field keeps a terminating zero: 31 characters at most, the last byte untouched.
    std::size_t n = std::min(text.size(), kWalNameSize - 1);
    std::uint8_t* p = image_.data() + at;
    std::memset(p, 0, kWalNameSize - 1);
    std::memcpy(p, text.data(), n);
    // False when the text was cut short.
    return n == text.size();
}

} // namespace pemrose
