/*
 * Implements the format base, whose unsupported operations raise EImpExpError, and the filer that
 * keeps each format under the extension it gave when registered. A file name is matched to a
 * format by its extension. Import reads through a 16384-byte buffered filter over the file; export
 * lets the format write into memory and then replaces the file whole.
 */
#include "orvik/foundation/core/FmtFiler.h"

#include <cctype>

#include "platform/core/files.h"
#include "platform/core/paths.h"
#include "platform/core/strings.h"

namespace orvik {

void TImpExpFormat::GetDescription(std::string&) { Error("Description not available"); }
void TImpExpFormat::GetExtension(std::string&) { Error("Extension not available"); }
void TImpExpFormat::ImportFromStream(TStream&) { Error("Import not supported"); }
void TImpExpFormat::ExportToStream(TStream&) { Error("Export not supported"); }

void TImpExpFiler::RegisterFormat(TImpExpFormat* format)
{
    // Ownership is taken before Extension() is called, so a format whose GetExtension raises is
    // freed, not leaked. The extension is read once here, and later changes are not seen by
    // FindFormat.
    std::unique_ptr<TImpExpFormat> owned(format);
    std::string ext = format->Extension();
    formats_.emplace_back(std::move(ext), std::move(owned));
}

bool TImpExpFiler::FindFormat(const std::string& ext, int& index) const
{
    // The first match wins; index is left untouched when nothing matches.
    for (std::size_t i = 0; i < formats_.size(); ++i)
        if (plat::sameText(formats_[i].first, ext)) {
            index = int(i);
            return true;
        }
    return false;
}

bool TImpExpFiler::IsKnownExtension(const std::string& ext) const
{
    int i;
    // An empty extension is never known, even if a format registered one.
    return !ext.empty() && FindFormat(ext, i);
}

std::string TImpExpFiler::FilterEntry(TImpExpFormat& format)
{
    std::string ext = format.Extension();
    return Format("%s (*.%s)|*.%s", {format.Description(), ext, ext});
}

std::string TImpExpFiler::ImportFilter() const
{
    std::string entries, commas, semis;
    for (const auto& [ext, f] : formats_) {
        if (!f->CanImport())
            continue;
        if (!entries.empty()) {
            entries += '|';
            commas += ',';
            semis += ';';
        }
        entries += FilterEntry(*f);
        commas += "*." + f->Extension();
        semis += "*." + f->Extension();
    }
    if (entries.empty())
        return {};
    // Appends an entry for all importable formats: csv and txt give All (*.csv,*.txt)|*.csv;*.txt.
    // With no importable format the result is empty.
    return entries + "|" + Format("All (%s)|%s", {commas, semis});
}

std::string TImpExpFiler::ExportFilter() const
{
    std::string entries;
    for (const auto& [ext, f] : formats_) {
        if (!f->CanExport())
            continue;
        if (!entries.empty())
            entries += '|';
        entries += FilterEntry(*f);
    }
    return entries;
}

static std::string extensionOf(const std::string& fileName)
{
    std::string ext = plat::extractFileExt(fileName);
    // Drops the leading character so the result matches the formats' dotless extensions.
    return ext.empty() ? ext : ext.substr(1);
}

void TImpExpFiler::ImportByFileName(const std::string& fileName)
{
    int index;
    // FileName is set only after the lookup succeeds, so a failed lookup leaves it unchanged.
    if (!FindFormat(extensionOf(fileName), index))
        throw EImpExpError("No import filter found for file\r\n\"" + fileName + "\"");
    FileName = fileName;
    // The filter owns the file stream and frees it when it leaves scope, also when the import
    // raises.
    TBufferedFilter filter(new TFileStream(fileName, fmOpenRead), 16384, true);
    Formats(index)->ImportFromStream(filter);
}

TImpExpFormat& TImpExpFiler::ExportFormat(const std::string& fileName)
{
    int index;
    if (!FindFormat(extensionOf(fileName), index))
        throw EImpExpError("No export filter found for file\r\n\"" + fileName + "\"");
    FileName = fileName;
    return *Formats(index);
}

void TImpExpFiler::WriteExported(const std::string& fileName, const TMemoryStream& data)
{
    try {
        plat::writeFileAtomic(fileName, data.Data());
    } catch (const plat::FileError&) {
        // The path itself may be the cause (a missing folder, a pipe): then that is the reason given.
        std::string why = plat::saveObstacle(fileName);
        // Without a reason from the path, a full disk or read-only file is assumed; a given reason
        // gets a capital first letter.
        if (why.empty())
            why = "Disk is full or file is read-only";
        else
            why[0] = char(std::toupper(static_cast<unsigned char>(why[0])));
        throw EImpExpError("Could not write to file\r\n\"" + fileName + "\"\r\n" + why);
    }
}

void TImpExpFiler::ExportByFileName(const std::string& fileName)
{
    TImpExpFormat& format = ExportFormat(fileName);
    TMemoryStream mem;
    // The file is not touched until the format has written all its data into memory.
    format.ExportToStream(mem);
    WriteExported(fileName, mem);
}

} // namespace orvik
