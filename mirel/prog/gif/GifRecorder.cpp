/*
 * Records an inclusive range of scene frames into the held GIF object and saves it to a file. Each
 * frame is drawn into one shared bitmap, clipped to the area the renderer reports, and stored as
 * its own image block after a graphic control block. The screen is then sized to the union of all
 * drawn areas, and every image is shifted into that screen. All frames' palettes are quantised
 * into one global table, each image's pixels are remapped onto it, and the file is saved while the
 * GIF object's write events report a nested progress step per image. Overall progress runs from 0
 * to 50 while rendering and from 50 to 100 while writing.
 */
#include "mirel/prog/gif/GifRecorder.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "orvik/colour/DefPal.h"
#include "orvik/foundation/core/Progress.h"
#include "orvik/foundation/core/WinGComp.h"
#include "orvik/colour/WinGPal.h"

namespace mirel {

namespace {

// std::nearbyint rounds with the current rounding mode, and under the default mode halves go to
// the even neighbour, so 12.5 becomes 12 and 37.5 becomes 38.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }

std::string fmt2(const char* f, long long a, long long b)
{
    char buf[120];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

} // namespace

// The write events read encodedImages_ and imageTotal_, and Record fills both just before saving.
TGifAnimationRecorder::TGifAnimationRecorder()
{
    gif_.OnBeforeImageWrite = [this](TGifImageBlock&) {
        start(0, fmt2(">Encoding Image %lld of %lld", encodedImages_ + 1, imageTotal_));
    };
    gif_.OnProgress = [this](long double fraction) { position(roundHalfEven(double(fraction * 100))); };
    gif_.OnAfterImageWrite = [this](TGifImageBlock&) {
        position(100);
        finish();
        ++encodedImages_;
        // With 3 images, after the first image this is 1 * 50 / 3 + 50 = 66.67, shown as 67. The
        // max keeps the divisor at least 1.
        position(roundHalfEven(double(encodedImages_) * 50.0 / std::max(imageTotal_, 1) + 50.0));
    };
}

void TGifAnimationRecorder::start(int pos, const std::string& text) { orvik::Progressor().Start(pos, text); }

void TGifAnimationRecorder::position(int pos) { orvik::Progressor().SetPosition(pos); }

void TGifAnimationRecorder::finish() { orvik::Progressor().Finish(); }

void TGifAnimationRecorder::Record(const std::filesystem::path& fileName, int width, int height)
{
    Record(fileName, width, height, OnGetScene ? OnGetScene() : TRecorderScene{});
}

void TGifAnimationRecorder::Record(const std::filesystem::path& fileName, int width, int height,
                                   const TRecorderScene& scene)
{
    // Checked before anything is drawn or written.
    if (FrameRate < 1)
        throw EGifError("Cannot record at a frame rate of " + std::to_string(FrameRate) +
                        " frames per second: it must be at least 1");
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        throw EGifError("Cannot record a view of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels: a GIF screen holds 1 to 65535 pixels each way");
    if (scene.LastFrame < scene.FirstFrame)
        throw EGifError("The scene has no frames to record");

    // Finisher closes this outer step on every way out, including a render error or a save error
    // that throws.
    start(0, "Recording Animation...");
    struct Finisher {
        TGifAnimationRecorder& r;
        ~Finisher() { r.finish(); }
    } finisher{*this};

    // The rectangle starts inverted, so the first non-empty frame area replaces each edge. If no
    // frame draws anything it stays inverted, and the screen falls back to 1 x 1.
    orvik::TRect unionRect{32000, 32000, -32000, -32000};
    gif_.Clear();
    auto& loop = gif_.AddApplicationBlock();
    loop.Identifier = "NETSCAPE";
    loop.AuthenticationCode = "2.0";
    loop.DataLines.push_back(std::string("\x01\x00\x00", 3)); // sub-block 1, loop count 0: forever

    const orvik::TWinGColorMap& colorMap = scene.ColorMap ? *scene.ColorMap : orvik::DefaultColorMap();
    // These are pointers to blocks inside gif_, so they must stay valid while later blocks are
    // added. drewNothing runs in parallel with images and holds one flag per frame.
    std::vector<TGifImageBlock*> images;
    std::vector<bool> drewNothing;
    {
        orvik::TWinGBitmap work;
        work.SetSize(width, height);
        orvik::TWinGPalette palette;
        palette.Assign(&colorMap.Palette());
        work.SetPalette(palette.Handle());

        const int first = scene.FirstFrame;
        // Both ends of the range are inclusive, so frames 3 to 7 give 5 frames.
        const int n = scene.LastFrame - scene.FirstFrame + 1;
        // One frame: drawn, cropped to the area drawn and quantised on its own.
        auto recordFrame = [&](int f) {
            start(0, fmt2(">Render Frame %lld of %lld", f - first + 1, n));
            struct NestedFinisher {
                TGifAnimationRecorder& r;
                ~NestedFinisher() { r.finish(); }
            } nested{*this};

            work.Canvas().Brush.Color = BackgroundColor;
            work.Canvas().FillRect(orvik::Rect(0, 0, width, height));
            position(25);
            orvik::TRect rect{0, 0, 0, 0};
            if (OnRenderFrame)
                OnRenderFrame(f, work, rect);
            // Only the part inside the drawing counts.
            rect = orvik::Rect(std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, width),
                               std::min(rect.Bottom, height));
            const bool empty = rect.IsEmpty();
            if (!empty) {
                unionRect.Left = std::min(unionRect.Left, rect.Left);
                unionRect.Top = std::min(unionRect.Top, rect.Top);
                unionRect.Right = std::max(unionRect.Right, rect.Right);
                unionRect.Bottom = std::max(unionRect.Bottom, rect.Bottom);
            }
            position(50);
            auto& ext = gif_.AddExtensionBlock();
            // The delay is in hundredths of a second and uses integer division: 20 frames per
            // second gives 5, 30 gives 3, and 101 or more gives 0.
            ext.Delay = std::uint16_t(std::min(100 / FrameRate, 65535));
            // Disposal method 2 restores the frame's area to the background before the next frame
            // is shown, because each frame covers only its own drawn area.
            ext.SetDisposalMethod(2);
            ext.SetTransparentFlag(Transparent);
            position(75);
            auto& image = gif_.AddImageBlock();
            // A frame with nothing drawn keeps its time as one background pixel.
            image.SetFromBitmap(work, empty ? orvik::Rect(0, 0, 1, 1) : rect);
            images.push_back(&image);
            drewNothing.push_back(empty);
            position(100);
        };
        for (int f = first; f <= scene.LastFrame; ++f) {
            recordFrame(f);
            // Outer progress moves from 0 towards 50 across the frames; with 4 frames it reads 0,
            // 12, 25 and 38.
            position(roundHalfEven(double(f - first) * 50.0 / n));
        }
    }
    if (unionRect.IsEmpty())
        unionRect = orvik::Rect(0, 0, 1, 1);

    gif_.ScreenWidth = std::uint16_t(unionRect.Width());
    gif_.ScreenHeight = std::uint16_t(unionRect.Height());
    for (std::size_t i = 0; i < images.size(); ++i) {
        auto* image = images[i];
        if (drewNothing[i]) {
            image->Left = 0;
            image->Top = 0;
        } else {
            // Each image moves from drawing coordinates into the screen, whose origin is the
            // union's top-left corner. For example, an image at left 40 in a union starting at 10
            // is placed at 30. Empty frames keep their 1 x 1 image at the screen's corner.
            image->Left = std::uint16_t(image->Left - unionRect.Left);
            image->Top = std::uint16_t(image->Top - unionRect.Top);
        }
    }

    // One palette for the whole animation from every frame's own colours.
    orvik::TWinGColorQuantizer quantizer;
    quantizer.MaxColors = MaxColors;
    std::vector<orvik::TWinGPalette*> palettes;
    for (auto* image : images)
        palettes.push_back(&image->Palette);
    quantizer.AddBitmapColors(palettes.data(), int(palettes.size()) - 1);
    gif_.GlobalPalette.Clear();
    const std::uint32_t* colors = quantizer.GetColors();
    for (int i = 0; i < quantizer.ColorCount(); ++i)
        gif_.GlobalPalette.AddColor(colors[i], false);
    gif_.SetGlobalColorTable(true);
    // The background index comes from the global table so that it can also serve as each frame's
    // transparent index below.
    gif_.BackgroundIndex = std::uint8_t(gif_.GlobalPalette.NearestIndex(BackgroundColor));

    for (auto* image : images) {
        orvik::TWinGPaletteMap map;
        // Each pixel index is rewritten in place to the global entry nearest its old colour. The
        // image then drops its local table and takes the global palette.
        map.BuildNearest(image->Palette, gif_.GlobalPalette);
        std::uint32_t histogram[256];
        map.RemapBits(image->Pixels.Data(), image->Pixels.Size(), histogram);
        image->SetLocalColorTable(false);
        image->Palette.Assign(&gif_.GlobalPalette);
        if (image->Extension)
            image->Extension->TransparentIndex = gif_.BackgroundIndex;
    }

    position(50);
    encodedImages_ = 0;
    // Both values are set before saving because the write events read them for their text and for
    // their share of the progress bar.
    imageTotal_ = gif_.ImageCount();
    // The file is written whole through a temporary file: a failure leaves no partial file.
    gif_.SaveToFile(fileName);
    position(100);
}

} // namespace mirel
