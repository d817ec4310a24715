/*
 * Keeps a width and height for a headerless picture of known byte count. Setting the byte count
 * guesses a size, and with AutoAdjust each dimension that is set recomputes the other as byteSize
 * / value. The adjusting_ flag stops the two setters from calling each other back and forth.
 */
#include "texture-editor/core/GuessSizeUnit.h"

#include <cmath>

#include "texture-editor/core/Streams.h"

namespace dappen {

TGuessSizeOfGraphicModel::TGuessSizeOfGraphicModel()
{
    // With 23000 bytes the guess is width lround(151.66) = 152, and AutoAdjust then gives a height
    // of 23000 / 152 = 151.
    SetCByteSize(23000);
    SetCName("SUMPTIN");
}

void TGuessSizeOfGraphicModel::SetCByteSize(std::int32_t value)
{
    if (value <= 0)
        throw EDappenError("TfGuessSizeOfGraphic.SetCByteSize error : ByteSize wrong");
    byteSize_ = value;
    Guess();
}

void TGuessSizeOfGraphicModel::SetCWidth(std::int32_t value)
{
    if (value <= 0 || value == width_)
        return;
    width_ = value;
    if (AutoAdjust && !adjusting_) {
        adjusting_ = true;
        SetCHeight(byteSize_ / value);
        adjusting_ = false;
    }
}

void TGuessSizeOfGraphicModel::SetCHeight(std::int32_t value)
{
    if (value <= 0 || value == height_)
        return;
    height_ = value;
    if (AutoAdjust && !adjusting_) {
        adjusting_ = true;
        SetCWidth(byteSize_ / value);
        adjusting_ = false;
    }
}

void TGuessSizeOfGraphicModel::Guess()
{
    if (byteSize_ == 64000) {
        SetCWidth(320);
        // With AutoAdjust on, the width call has already set the height to 200, so this call is
        // ignored; it matters only when AutoAdjust is off.
        SetCHeight(200);
    } else if (byteSize_ == 16384) {
        SetCWidth(128);
        SetCHeight(128);
    } else {
        SetCWidth(static_cast<std::int32_t>(std::lround(std::sqrt(static_cast<double>(byteSize_)))));
    }
}

} // namespace dappen
