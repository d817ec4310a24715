#pragma once
// Records the frames of a scene, as a frame pane draws them, into an animated GIF that
// loops forever: each frame cropped to the area drawn and quantised on its own, then one
// global palette for the whole animation. Progress goes to the program's reporter.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "mirel/prog/gif/GIF.h"
#include "orvik/foundation/core/OrvikTypes.h"

namespace orvik {
class TWinGBitmap;
class TWinGColorMap;
}

namespace mirel {

// Draws flat frame `frame` into the bitmap and returns the area drawn in `rect`.
using TRenderFrameEvent = std::function<void(std::int32_t frame, orvik::TWinGBitmap& bitmap, orvik::TRect& rect)>;

// The scene to record: flat frame indices of its first and last frame, and the colour map
// whose palette the frames are drawn with (the global one when none is given).
struct TRecorderScene {
    std::int32_t FirstFrame = 0;
    std::int32_t LastFrame = -1;
    const orvik::TWinGColorMap* ColorMap = nullptr;
};

class TGifAnimationRecorder {
public:
    TGifAnimationRecorder();
    TGifAnimationRecorder(const TGifAnimationRecorder&) = delete;
    TGifAnimationRecorder& operator=(const TGifAnimationRecorder&) = delete;

    std::int32_t FrameRate = 20; // frames per second, at least 1
    std::int32_t MaxColors = 256;
    TRenderFrameEvent OnRenderFrame;
    bool Transparent = true;
    orvik::TColor BackgroundColor = orvik::RGB(128, 0, 128);
    // The current scene, asked of the editor hub by the pane.
    std::function<TRecorderScene()> OnGetScene;

    // Records the current scene (OnGetScene) into a GIF of the given drawing size.
    void Record(const std::filesystem::path& fileName, int width, int height);
    void Record(const std::filesystem::path& fileName, int width, int height, const TRecorderScene& scene);
    // Frees the recorded blocks.
    void Clear() { gif_.Clear(); }
    TGifFile& GifFile() { return gif_; }

private:
    void start(int position, const std::string& text);
    void position(int position);
    void finish();

    std::int32_t encodedImages_ = 0;
    TGifFile gif_;
    int imageTotal_ = 0;
};

} // namespace mirel
