#pragma once
// Helpers shared by the mesh format readers (not part of the filer's interface).
#include <cstdint>
#include <string>
#include <vector>

#include "orvik/mesh/core/MeshFiler.h"
#include "orvik/foundation/core/Progress.h"

namespace orvik {

// The most triangles or vertices an import takes; one more is refused.
inline constexpr int MeshLimit = TMeshFiler::ImportLimit - 1;
[[noreturn]] void MeshLimitTriangles();
[[noreturn]] void MeshLimitVertices();

// The rest of the stream from its current position.
std::vector<std::uint8_t> ReadWholeStream(TStream& stream);

// The rest of the stream in memory for a text reader: a memory stream is read where it lies,
// any other is read once. Leaves the stream at its end.
class TStreamText {
public:
    explicit TStreamText(TStream& stream);
    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    // Where the text began in the stream.
    std::int64_t Start() const { return start_; }

private:
    std::vector<std::uint8_t> own_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::int64_t start_ = 0;
};

} // namespace orvik

namespace orvik {

// Text to number with "." as decimal separator, as the text formats need; a text that is
// no number raises EConvertError ("'x' is not a valid floating point value").
double MeshStrToFloat(const std::string& text);
// "'x' is not a valid integer value" for a text that is no 32-bit integer.
int MeshStrToInt(const std::string& text);

// A name written on one line of a text format: line breaks and other control characters
// would split it and break the file's structure, so they become "_".
std::string OneLineName(const std::string& name);

} // namespace orvik
