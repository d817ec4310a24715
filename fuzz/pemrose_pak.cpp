// PAK archives in the WAL tool: the directory, the tree, and every entry's data as the archive
// view reads it when the entry is selected (WAL entries shown as textures).
#include "fuzz/fuzz_support.h"
#include "platform/core/bytes.h"
#include "platform/core/files.h"
#include "wal-pak-tool/core/pak.h"
#include "wal-pak-tool/core/wal.h"

namespace {

void visit(pemrose::PakArchive& archive, pemrose::PakFolder& folder)
{
    for (auto& entry : folder.entries) {
        try {
            const std::vector<std::uint8_t>& bytes = archive.loadData(*entry);
            if (entry->shortName.find(".wal", 1) != std::string::npos)
                pemrose::WalTexture::fromBytes(bytes, entry->fullName);
        } catch (const plat::FileError&) {
        } catch (const plat::FormatError&) {
        }
    }
    for (auto& child : folder.children)
        visit(archive, *child);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = fuzz::writeInput(data, size, "archive.pak");
    try {
        pemrose::PakArchive archive;
        archive.open(path);
        if (archive.root())
            visit(archive, *archive.root());
    } catch (const plat::FileError&) {
    } catch (const plat::FormatError&) {
    }
    return 0;
}
