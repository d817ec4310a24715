#pragma once
// File formats by extension: a format reads or writes one kind of file for the filer that
// owns it; the filer builds the dialogs' filter strings and imports or exports by file name.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "orvik/foundation/core/Filters.h"
#include "orvik/foundation/core/Format.h"

namespace orvik {

class EImpExpError : public Exception {
public:
    using Exception::Exception;
};

class TImpExpFormat {
public:
    virtual ~TImpExpFormat() = default;
    virtual bool CanImport() { return false; }
    virtual bool CanExport() { return false; }
    virtual void GetDescription(std::string& text);
    // The extension without its dot.
    virtual void GetExtension(std::string& text);
    virtual void ImportFromStream(TStream& stream);
    virtual void ExportToStream(TStream& stream);
    [[noreturn]] static void Error(const std::string& message) { throw EImpExpError(message); }

    std::string Description()
    {
        std::string s;
        GetDescription(s);
        return s;
    }
    std::string Extension()
    {
        std::string s;
        GetExtension(s);
        return s;
    }
};

class TImpExpFiler {
public:
    TImpExpFiler() = default;
    virtual ~TImpExpFiler() = default;
    TImpExpFiler(const TImpExpFiler&) = delete;
    TImpExpFiler& operator=(const TImpExpFiler&) = delete;

    virtual void ImportByFileName(const std::string& fileName);
    // The format writes into memory; the file is then replaced whole (temporary file and
    // rename), so a failure leaves the old file as it was.
    virtual void ExportByFileName(const std::string& fileName);

    // The filer owns the format.
    void RegisterFormat(TImpExpFormat* format);
    int FormatCount() const { return int(formats_.size()); }
    TImpExpFormat* Formats(int i) const { return formats_[std::size_t(i)].second.get(); }
    bool FindFormat(const std::string& ext, int& index) const;
    bool IsKnownExtension(const std::string& ext) const;
    static std::string FilterEntry(TImpExpFormat& format);
    std::string ImportFilter() const;
    std::string ExportFilter() const;

    std::string FileName;

protected:
    // The exporting format for the file's extension; stores the file name as FileName.
    TImpExpFormat& ExportFormat(const std::string& fileName);
    // Replaces the file whole with what a format wrote (temporary file and rename).
    static void WriteExported(const std::string& fileName, const TMemoryStream& data);

private:
    std::vector<std::pair<std::string, std::unique_ptr<TImpExpFormat>>> formats_;
};

// Registers a format with a filer (the filer owns it).
inline void RegisterFormat(TImpExpFiler& filer, TImpExpFormat* format) { filer.RegisterFormat(format); }

// The access routine of a filer singleton: 0 the instance (or null), 1 the instance made
// on first use, 2 forget it (nothing freed); anything else raises. The instance left at
// exit is freed. A filer's destructor calls ReleaseInstance(this).
template <class T>
T* AccessInstance(int request)
{
    static T* instance = nullptr;
    static struct Finaliser {
        ~Finaliser()
        {
            T* p = instance;
            instance = nullptr;
            delete p;
        }
    } finaliser;
    switch (request) {
    case 0: return instance;
    case 1:
        if (!instance)
            instance = new T();
        return instance;
    case 2: instance = nullptr; return nullptr;
    default: throw Exception(Format("Illegal request %d in AccessInstance", {request}));
    }
}

template <class T>
void ReleaseInstance(T* self)
{
    if (AccessInstance<T>(0) == self)
        AccessInstance<T>(2);
}

} // namespace orvik
