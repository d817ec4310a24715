/*
 * Keeps a library's directory as an owned list of entry descriptions and answers lookups on it.
 * Ids are matched without regard to case and the first match wins. Callers get copies, not the
 * stored entries. LoadFromFile and SaveToFile move whole files through a memory stream and leave
 * the format itself to the virtual LoadFromStream and SaveToStream.
 */
#include "texture-editor/core/LibFileUnit.h"

#include "platform/core/files.h"
#include "platform/core/strings.h"
#include "platform/core/utf8.h"

namespace dappen {

TLibInternalDirFile::~TLibInternalDirFile() = default;

void TLibInternalDirFile::Clear()
{
    // Entries owns its items, so they are deleted here, not merely taken out of the list.
    Entries.FreeItems();
}

int TLibInternalDirFile::IndexOf(const std::string& id) const
{
    // Both sides are lowered, so "WALL" finds an entry stored as "wall"; the scan is linear and
    // returns the first match, or -1.
    const std::string wanted = plat::lowerCase(id);
    for (int i = 0; i < Entries.Count(); ++i)
        if (plat::lowerCase(Entries[i]->Id) == wanted)
            return i;
    return -1;
}

void TLibInternalDirFile::NormalizeId(std::string& id)
{
    // An empty id becomes "Unnamed"; the result is cut to at most 16 bytes, and then each space is
    // turned into an underscore.
    if (id.empty())
        id = "Unnamed";
    id = plat::cutUtf8(id, 16);
    for (char& c : id)
        if (c == ' ')
            c = '_';
}

std::vector<std::string> TLibInternalDirFile::GetIdList() const
{
    std::vector<std::string> ids;
    ids.reserve(static_cast<std::size_t>(Entries.Count()));
    for (auto* e : Entries)
        ids.push_back(e->Id);
    return ids;
}

std::unique_ptr<TMyList<TLibFileEntryInfo>> TLibInternalDirFile::GetEntryList() const
{
    // The caller owns the list and the copies in it, so changing them leaves the directory as it
    // is.
    auto list = std::make_unique<TMyList<TLibFileEntryInfo>>();
    for (auto* e : Entries) {
        auto copy = std::make_unique<TLibFileEntryInfo>();
        copy->Assign(*e);
        list->Add(std::move(copy));
    }
    return list;
}

std::unique_ptr<TLibFileEntryInfo> TLibInternalDirFile::GetEntryInfo(const std::string& id) const
{
    return GetEntryInfoAt(IndexOf(id));
}

std::unique_ptr<TLibFileEntryInfo> TLibInternalDirFile::GetEntryInfoAt(int index) const
{
    // A missing id reaches here as -1 from IndexOf, so it too gives nullptr.
    if (index < 0 || index >= Entries.Count())
        return nullptr;
    auto copy = std::make_unique<TLibFileEntryInfo>();
    copy->Assign(*Entries[index]);
    return copy;
}

bool TLibInternalDirFile::EntryExists(const std::string& id) const
{
    return IndexOf(id) != -1;
}

void TLibInternalDirFile::Rename(const std::string& oldId, std::string& newId)
{
    int i = IndexOf(oldId);
    if (i == -1)
        throw EDappenError("TLibInternalDirFile.Rename error : File does not contain an entry with id : " + oldId);
    // newId is normalized in place, so the caller gets back the id actually stored. The duplicate
    // check also sees the entry being renamed, so a change of case alone is refused.
    NormalizeId(newId);
    if (EntryExists(newId))
        throw EDappenError("TLibInternalDirFile.Rename error : File already contain an entry with id : " + newId);
    Entries[i]->Id = newId;
}

void TLibInternalDirFile::LoadFromFile(const std::filesystem::path& fileName)
{
    // Only what is not there is "not found": a folder or a pipe is named for what it is, by the
    // shared open, which refuses it before a byte is read.
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec))
        throw EDappenError(std::string("TLibInternalDirFile.LoadFromFile error : File not found ") + MsgBreak +
                           fileName.string());
    TMemoryStream stream;
    try {
        stream.LoadFromFile(fileName);
    } catch (const plat::FileError& e) {
        // Only the platform's file errors are turned into EDappenError; other exceptions pass
        // through unchanged.
        throw EDappenError(std::string("TLibInternalDirFile.LoadFromFile error : ") + e.what());
    }
    LoadFromStream(stream);
}

void TLibInternalDirFile::SaveToFile(const std::filesystem::path& fileName)
{
    // The whole library is built in memory first, so a failure never touches the old file.
    TMemoryStream stream;
    SaveToStream(stream);
    stream.SaveToFile(fileName);
}

} // namespace dappen
