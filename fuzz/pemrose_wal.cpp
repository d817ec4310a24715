// WAL textures in the WAL tool: the header checked against the bytes, then every level read.
#include "fuzz/fuzz_support.h"
#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "wal-pak-tool/core/wal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::writeInput(data, size, "texture.wal");
    try {
        pemrose::WalTexture t = pemrose::WalTexture::load(path);
        unsigned sum = 0;
        for (int level = 0; level < 4; ++level) {
            const std::uint8_t* p = t.level(level);
            for (std::size_t i = 0; i < t.levelSize(level); ++i)
                sum += p[i];
        }
        volatile unsigned keep = sum;
        (void)keep;
        (void)t.name();
        (void)t.nextFrameName();
    } catch (const plat::FileError&) {
    } catch (const plat::FormatError&) {
    }
    return 0;
}
