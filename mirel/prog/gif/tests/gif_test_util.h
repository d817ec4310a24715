#pragma once
// Helpers shared by the GIF tests: independent readers and a code lister that follows the
// GIF89a definition directly.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace giftest {

// The python3 that has PIL, or empty when none is installed.
std::string pythonWithPil();

// A minimal GIF87a around one image's coded data: screen w x h, a global table of
// `tableBits` (2^(tableBits+1) grey entries, entry i = (i, i, i)), one image at (0, 0).
std::vector<std::uint8_t> wrapImage(int w, int h, int tableBits, bool interlaced,
                                    const std::vector<std::uint8_t>& codedData);

// Runs PIL on a file; returns its printed lines, or fails the test.
std::vector<std::string> runPil(const std::string& script, const std::filesystem::path& file);

// The codes of coded image data (minimum code size byte, sub-blocks, 0) in the order written,
// with the code width rules of the GIF89a definition.
std::vector<unsigned> listCodes(const std::vector<std::uint8_t>& codedData);

// Writes codes with the definition's width rules into image data; no checks.
std::vector<std::uint8_t> packCodes(int minCodeSize, const std::vector<unsigned>& codes);

std::string hex(const std::vector<std::uint8_t>& bytes);

} // namespace giftest
