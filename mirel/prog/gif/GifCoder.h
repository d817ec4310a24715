#pragma once
// LZW coding of one GIF image's pixel data (variable code length, sub-blocks,
// interlaced row order). Knows nothing of files or colour tables.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/core/bytes.h"

namespace mirel {

class EGifCoderException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Sets `data` to the first of width bytes (8-bit colour indices) of row `row`.
using TGifEncodeRowEvent = std::function<void(std::int32_t row, const std::uint8_t*& data)>;
// Receives width decoded bytes of row `row`; the callback copies them.
using TGifDecodeRowEvent = std::function<void(std::int32_t row, const std::uint8_t* data)>;
// Fraction of the work done, 0 to 1.
using TGifProgressEvent = std::function<void(long double fraction)>;

// Writes the table-based image data of width x height pixels at the writer's end:
// minimum code size, data sub-blocks, terminating 0.
void GifEncode(plat::ByteWriter& stream, std::int32_t width, std::int32_t height, bool interlaced,
               std::int32_t colorCount, const TGifEncodeRowEvent& getRow, const TGifProgressEvent& progress = {});

// Reads image data at the reader's position (up to and including the terminating 0-length
// sub-block) and hands every decoded row to `putRow`.
void GifDecode(plat::ByteReader& stream, std::int32_t width, std::int32_t height, bool interlaced,
               const TGifDecodeRowEvent& putRow, const TGifProgressEvent& progress = {});

// The row after `row` in interlaced order; `pass` (1 to 4) advances as passes end.
std::int32_t NextInterlacedRow(std::int32_t row, std::int32_t height, std::int32_t& pass);

} // namespace mirel
