/*
 * Gives format tests a filer that keeps its own model, prompts and modified flag, plus byte
 * helpers for writing and reading little-endian files by hand. A test imports or exports by
 * extension: the filer sets FileName from the base name and extension, looks up the format that
 * its constructor registered for that extension, and runs it over an in-memory stream. TBytes
 * appends fields in call order through chained calls, and u32At and f32At read them back at a
 * given offset.
 */
#pragma once
// A stand-in for the editor hub: owns one model, registers the model formats and records
// the modified flag and the messages the formats show.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "MdlFiler.h"
#include "Streams.h"
#include "core/prompts.h"

namespace formats_test {

class TTestFiler : public orvik::TMDLFiler {
public:
    // Registration happens in the constructor, so format() can find an extension as soon as the
    // object exists.
    TTestFiler() { orvik::RegisterModelFormats(*this); }
    orvik::TMDL& CurrentModel() override { return model; }
    void SetModified(bool m) override { modified = m; }
    plat::UserPrompts* Prompts() override { return &prompts; }

    // Reads bytes through the format of the extension, as the hub does with a file.
    void importBytes(const std::string& ext, const std::vector<std::uint8_t>& bytes,
                     const std::string& fileName = "model")
    {
        // FileName is set before the format runs, so a format that reads it sees "model.<ext>" or
        // the given base name.
        FileName = fileName + "." + ext;
        orvik::TMemoryStream s(bytes);
        format(ext).ImportFromStream(s);
    }
    std::vector<std::uint8_t> exportBytes(const std::string& ext, const std::string& fileName = "model")
    {
        FileName = fileName + "." + ext;
        orvik::TMemoryStream s;
        format(ext).ExportToStream(s);
        // The stream's whole contents are the exported file.
        return s.Data();
    }
    orvik::TImpExpFormat& format(const std::string& ext)
    {
        int i = -1;
        // FindFormat fills i with the index of the format for ext; an unknown extension throws
        // rather than indexing with -1.
        if (!FindFormat(ext, i))
            throw std::runtime_error("no format " + ext);
        return *Formats(i);
    }

    orvik::TMDL model;
    bool modified = false;
    plat::ScriptedPrompts prompts;
};

// Little-endian fields for building files by hand.
struct TBytes {
    std::vector<std::uint8_t> b;
    TBytes& u8(std::uint8_t v)
    {
        b.push_back(v);
        return *this;
    }
    // Low byte first: u16(0x1234) appends 0x34 then 0x12, and u32 builds on two u16 calls the same
    // way.
    TBytes& u16(std::uint16_t v) { return u8(std::uint8_t(v)).u8(std::uint8_t(v >> 8)); }
    TBytes& u32(std::uint32_t v) { return u16(std::uint16_t(v)).u16(std::uint16_t(v >> 16)); }
    TBytes& f32(float f)
    {
        std::uint32_t v;
        // The float's bit pattern is copied unchanged, so f32(1.0f) appends 00 00 80 3F.
        std::memcpy(&v, &f, 4);
        return u32(v);
    }
    TBytes& text(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    TBytes& fixed(const std::string& s, std::size_t n)
    {
        // Truncates or pads with NULs to exactly n bytes: fixed("abc", 5) appends "abc" and two
        // zero bytes.
        std::string t = s.substr(0, n);
        t.resize(n, '\0');
        return text(t);
    }
    // One length byte, then the text with no terminator.
    TBytes& shortString(const std::string& s) { return u8(std::uint8_t(s.size())).text(s); }
};

inline std::uint32_t u32At(const std::vector<std::uint8_t>& d, std::size_t at)
{
    // Reverses TBytes::u32 and needs at + 3 < d.size().
    return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8 | std::uint32_t(d[at + 2]) << 16 |
           std::uint32_t(d[at + 3]) << 24;
}
inline float f32At(const std::vector<std::uint8_t>& d, std::size_t at)
{
    const std::uint32_t v = u32At(d, at);
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

} // namespace formats_test
