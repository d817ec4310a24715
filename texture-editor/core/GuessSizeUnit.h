#pragma once
// The sizing logic behind the "Console picture found" dialog: a console picture carries no
// width and height, so the user picks a pair whose product fits the entry's byte count.
#include <cstdint>
#include <string>

namespace dappen {

class TGuessSizeOfGraphicModel {
public:
    TGuessSizeOfGraphicModel();

    bool AutoAdjust = true;

    std::int32_t CByteSize() const { return byteSize_; }
    std::int32_t CWidth() const { return width_; }
    std::int32_t CHeight() const { return height_; }
    const std::string& CName() const { return name_; }

    // Must be above 0; makes a guess at once.
    void SetCByteSize(std::int32_t value);
    // Values of 0 or less and the current value are ignored; with AutoAdjust the other
    // dimension becomes the byte count divided by this one.
    void SetCWidth(std::int32_t value);
    void SetCHeight(std::int32_t value);
    void SetCName(const std::string& name) { name_ = name; }
    // 64000 bytes: 320 x 200; 16384: 128 x 128; otherwise a width of the rounded square root.
    void Guess();

    std::int64_t Product() const { return std::int64_t(width_) * height_; }
    // "&Ok" is usable only while the size fits the data.
    bool OkEnabled() const { return Product() > 0 && Product() <= byteSize_; }

private:
    std::int32_t byteSize_ = 0, width_ = 0, height_ = 0;
    std::string name_;
    bool adjusting_ = false;
};

} // namespace dappen
