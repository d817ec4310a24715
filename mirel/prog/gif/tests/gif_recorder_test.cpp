/*
 * Tests drive TGifAnimationRecorder through Record, with an OnRenderFrame callback that paints
 * into the frame bitmap and reports the rectangle it drew. They then inspect the in-memory block
 * list from GifFile() and, where the tool is installed, the written file through giftext,
 * ImageMagick's convert or PIL. Every test builds a fresh Fixture holding a colour map loaded with
 * the fixture palette, a temporary folder and a progress log. Together the tests cover frame
 * delays, looping, the screen as the union of frames, transparency, the palette limit, plain and
 * empty frames, and the inputs Record refuses.
 */
#include "mirel/prog/gif/GifRecorder.h"

#include <gtest/gtest.h>

#include "orvik/foundation/core/Progress.h"
#include "orvik/foundation/core/WinGComp.h"
#include "orvik/colour/WinGPal.h"
#include "mirel/prog/gif/tests/gif_test_util.h"
#include "testsupport/testsupport.h"

using namespace mirel;

namespace {

// The descriptions the program's progress reporter shows, in order.
struct Log {
    orvik::TProgressObserver observer;
    std::vector<std::string> events;
    Log()
    {
        // Each description change appends the observer's current text to events, so events holds
        // the texts in the order they were shown.
        observer.OnDescriptionChange = [this](orvik::TProgressObserver* o) { events.push_back(o->GetDescription()); };
    }
};

// A new Fixture per case keeps recorder settings, files and logged events from carrying over
// between loop iterations.
struct Fixture {
    orvik::TWinGColorMap colorMap;
    TGifAnimationRecorder recorder;
    testsupport::TempDir dir;
    Log log;
    Fixture()
    {
        // Loads the game palette, so the indices the frames draw map to known colours; the union
        // test compares decoded pixels against these entries.
        colorMap.Palette().LoadFromFile(testsupport::fixture("palette/palette.lmp"));
    }
    // Frames run from first to last inclusive: scene(7, 7) renders one frame, and scene(3, 2) is
    // refused by Record.
    TRecorderScene scene(int first, int last) { return TRecorderScene{first, last, &colorMap}; }
};

// Draws a filled rectangle of palette index `index` and reports it as the frame's area.
void drawBox(orvik::TWinGBitmap& bmp, orvik::TRect& rect, orvik::TRect box, int index)
{
    // Right and Bottom are exclusive, so Rect(1, 1, 3, 3) paints a 2 by 2 box.
    for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left; x < box.Right; ++x)
            bmp.Rows(y)[x] = std::uint8_t(index);
    rect = box;
}

// A nonzero exit code fails the test, but the captured text is still returned.
std::string giftext(const std::filesystem::path& file)
{
    std::string out;
    EXPECT_EQ(testsupport::runProgram({"giftext", file.string()}, &out), 0);
    return out;
}

} // namespace

TEST(GifRecorder, DelayComesFromTheFrameRate)
{
    // Each expected delay, in the GIF's hundredths of a second, equals 100 / rate with the
    // remainder dropped: 100 / 30 = 3, 100 / 40 = 2, 100 / 101 = 0.
    const std::pair<int, int> cases[] = {{20, 5}, {30, 3}, {40, 2}, {101, 0}, {1, 100}};
    for (auto [rate, delay] : cases) {
        Fixture f;
        f.recorder.FrameRate = rate;
        f.recorder.OnRenderFrame = [](std::int32_t, orvik::TWinGBitmap& b, orvik::TRect& r) {
            drawBox(b, r, orvik::Rect(1, 1, 3, 3), 254);
        };
        f.recorder.Record(f.dir / "a.gif", 8, 8, f.scene(0, 1));
        auto& gif = f.recorder.GifFile();
        // Two frames give five blocks: the looping application block, then an extension and an
        // image for each frame, so blocks 1 and 3 are the extensions.
        ASSERT_EQ(gif.BlockCount(), 5);
        for (int i : {1, 3}) {
            auto& ext = static_cast<TGifExtensionBlock&>(gif.Block(i));
            EXPECT_EQ(ext.Delay, delay) << rate;
            EXPECT_EQ(ext.DisposalMethod(), 2);
            EXPECT_TRUE(ext.TransparentFlag());
        }
    }
}

TEST(GifRecorder, OneFrameSceneLoopsForever)
{
    Fixture f;
    std::vector<int> rendered;
    f.recorder.OnRenderFrame = [&](std::int32_t frame, orvik::TWinGBitmap& b, orvik::TRect& r) {
        rendered.push_back(frame);
        drawBox(b, r, orvik::Rect(2, 3, 6, 5), 251);
        // One pixel inside the box gets a different index, so the frame is not a single colour.
        b.Rows(3)[2] = 15;
    };
    // The callback receives the scene's own frame number, 7, rather than a count from 0.
    f.recorder.Record(f.dir / "one.gif", 10, 10, f.scene(7, 7));
    EXPECT_EQ(rendered, (std::vector<int>{7}));
    auto bytes = testsupport::readBytes(f.dir / "one.gif");
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 6), "GIF89a");
    auto& gif = f.recorder.GifFile();
    // One application block, one extension and one image.
    ASSERT_EQ(gif.BlockCount(), 3);
    auto& app = static_cast<TGifApplicationBlock&>(gif.Block(0));
    EXPECT_EQ(app.Identifier, "NETSCAPE");
    EXPECT_EQ(app.AuthenticationCode, "2.0");
    // PIL reads this data below as loop 0.
    EXPECT_EQ(app.DataLines, (std::vector<std::string>{std::string("\x01\x00\x00", 3)}));
    // The screen shrinks to the drawn box Rect(2, 3, 6, 5): 6 - 2 = 4 wide and 5 - 3 = 2 high.
    EXPECT_EQ(gif.ScreenWidth, 4);
    EXPECT_EQ(gif.ScreenHeight, 2);
    // The reporter tells only changes: the first text is missing when a recording ran before.
    auto events = f.log.events;
    if (!events.empty() && events.front() == "Recording Animation...")
        events.erase(events.begin());
    EXPECT_EQ(events, (std::vector<std::string>{">Render Frame 1 of 1", "Recording Animation...",
                                                ">Encoding Image 1 of 1", "Recording Animation..."}));
    // After Record returns, the reporter keeps its top text and no task is still running.
    EXPECT_EQ(orvik::Progressor().GetDescription(), "Recording Animation...");
    EXPECT_FALSE(orvik::Progressor().Running());

    if (testsupport::readerAvailable(!giftest::pythonWithPil().empty(), "python3 with PIL")) {
        auto lines = giftest::runPil("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
                                     "print(im.n_frames, im.info.get('loop'), im.info.get('duration'), im.size)",
                                     f.dir / "one.gif");
        // A duration of 50 ms is a delay of 5 hundredths, the same delay rate 20 gives in the
        // first test.
        EXPECT_EQ(lines, (std::vector<std::string>{"1 0 50 (4, 2)"}));
    }
}

TEST(GifRecorder, ScreenIsTheUnionOfTheFramesAndImagesSitAtTheirOffsets)
{
    Fixture f;
    const orvik::TRect boxes[] = {orvik::Rect(10, 20, 30, 25), orvik::Rect(15, 12, 18, 40), orvik::Rect(40, 22, 44, 23)};
    f.recorder.OnRenderFrame = [&](std::int32_t frame, orvik::TWinGBitmap& b, orvik::TRect& r) {
        // Frames 3 to 5 pick boxes 0 to 2 and paint indices 103 to 105.
        drawBox(b, r, boxes[frame - 3], 100 + frame);
    };
    f.recorder.Record(f.dir / "union.gif", 64, 48, f.scene(3, 5));
    auto& gif = f.recorder.GifFile();
    EXPECT_EQ(gif.ScreenWidth, 34);  // 10 to 44
    EXPECT_EQ(gif.ScreenHeight, 28); // 12 to 40
    SUITE_NEED_READER(testsupport::haveProgram("giftext"), "giftext");
    auto text = giftext(f.dir / "union.gif");
    EXPECT_NE(text.find("Width = 34, Height = 28"), std::string::npos) << text;
    // Image positions are relative to the union's corner (10, 12), so the first box, at (10, 20),
    // lands at (0, 8).
    EXPECT_NE(text.find("Left = 0, Top = 8, Width = 20, Height = 5"), std::string::npos) << text;
    EXPECT_NE(text.find("Left = 5, Top = 0, Width = 3, Height = 28"), std::string::npos) << text;
    EXPECT_NE(text.find("Left = 30, Top = 10, Width = 4, Height = 1"), std::string::npos) << text;

    // The frames keep their drawn colours: the game palette's entries 103 to 105.
    SUITE_NEED_READER(testsupport::haveProgram("convert"), "ImageMagick");
    for (int frame = 0; frame < 3; ++frame) {
        std::string out;
        // Extracts one frame as raw 8-bit RGB triples with its page offset dropped, so every
        // triple must equal the palette colour that frame painted.
        ASSERT_EQ(testsupport::runProgram({"convert", (f.dir / "union.gif").string() + "[" + std::to_string(frame) + "]",
                                           "+repage", "-depth", "8", "rgb:-"},
                                          &out),
                  0);
        const auto q = f.colorMap.Palette().Entries(103 + frame);
        ASSERT_EQ(out.size() % 3, 0u);
        ASSERT_GT(out.size(), 0u);
        for (std::size_t i = 0; i < out.size(); i += 3) {
            ASSERT_EQ(std::uint8_t(out[i]), orvik::QuadRed(q)) << frame;
            ASSERT_EQ(std::uint8_t(out[i + 1]), orvik::QuadGreen(q));
            ASSERT_EQ(std::uint8_t(out[i + 2]), orvik::QuadBlue(q));
        }
    }
}

TEST(GifRecorder, TransparencyAndBackgroundIndex)
{
    for (bool transparent : {true, false}) {
        Fixture f;
        f.recorder.Transparent = transparent;
        f.recorder.BackgroundColor = orvik::RGB(0, 0, 0);
        f.recorder.OnRenderFrame = [](std::int32_t, orvik::TWinGBitmap& b, orvik::TRect& r) {
            // A box with a background hole in its middle.
            drawBox(b, r, orvik::Rect(0, 0, 5, 5), 254);
            // Index 0 at (2, 2) is the hole, and it must come out as the background index
            // whichever way Transparent is set.
            b.Rows(2)[2] = 0;
        };
        f.recorder.Record(f.dir / "t.gif", 5, 5, f.scene(0, 0));
        auto& gif = f.recorder.GifFile();
        auto& ext = static_cast<TGifExtensionBlock&>(gif.Block(1));
        auto& image = static_cast<TGifImageBlock&>(gif.Block(2));
        EXPECT_EQ(ext.TransparentFlag(), transparent);
        // The transparent index equals the background index in both cases; only the flag changes.
        EXPECT_EQ(ext.TransparentIndex, gif.BackgroundIndex);
        EXPECT_EQ(gif.GlobalPalette.Entries(gif.BackgroundIndex), orvik::RGBQuadColor(0, 0, 0));
        EXPECT_EQ(image.Pixels.Row(2)[2], gif.BackgroundIndex);
        EXPECT_NE(image.Pixels.Row(0)[0], gif.BackgroundIndex);
        // With no local table, pixel values index the global palette directly.
        EXPECT_FALSE(image.LocalColorTable());
        if (testsupport::readerAvailable(!giftest::pythonWithPil().empty(), "python3 with PIL")) {
            auto lines = giftest::runPil("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
                                         "print(im.info.get('transparency'), im.info.get('background'))",
                                         f.dir / "t.gif");
            const std::string idx = std::to_string(gif.BackgroundIndex);
            // When the flag is off, PIL reports None for transparency while the background index
            // stays.
            EXPECT_EQ(lines, (std::vector<std::string>{(transparent ? idx : "None") + " " + idx}));
        }
    }
}

TEST(GifRecorder, MaxColorsLimitsTheGlobalPalette)
{
    Fixture f;
    f.recorder.MaxColors = 16;
    // Values wrap at 224; each frame has 256 pixels, so it uses all 224 indices, shifted by 37 per
    // frame, far more than MaxColors allows.
    f.recorder.OnRenderFrame = [](std::int32_t frame, orvik::TWinGBitmap& b, orvik::TRect& r) {
        // Many colours of the game palette, different per frame.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                b.Rows(y)[x] = std::uint8_t((x + 16 * y + frame * 37) % 224);
        r = orvik::Rect(0, 0, 16, 16);
    };
    f.recorder.Record(f.dir / "m.gif", 16, 16, f.scene(0, 2));
    auto& gif = f.recorder.GifFile();
    EXPECT_LE(gif.GlobalPalette.Count(), 16);
    EXPECT_GT(gif.GlobalPalette.Count(), 8);
    auto bytes = testsupport::readBytes(f.dir / "m.gif");
    // Byte 10 is the logical screen descriptor's packed field; its low three bits n give 2^(n+1)
    // table entries, so 3 means 16.
    EXPECT_EQ(bytes[10] & 7, 3); // 16 entries
    for (int i = 0; i < gif.BlockCount(); ++i)
        if (auto* image = dynamic_cast<TGifImageBlock*>(&gif.Block(i))) {
            for (int y = 0; y < image->Height; ++y)
                for (int x = 0; x < image->Width; ++x)
                    ASSERT_LT(image->Pixels.Row(y)[x], gif.GlobalPalette.Count());
        }
}

TEST(GifRecorder, SingleColourAndEmptyFramesAreRecorded)
{
    Fixture f;
    f.recorder.OnRenderFrame = [](std::int32_t frame, orvik::TWinGBitmap&, orvik::TRect& r) {
        // Frame 0 reports the whole view of background; frame 1 reports nothing drawn.
        r = frame == 0 ? orvik::Rect(0, 0, 6, 4) : orvik::Rect(0, 0, 0, 0);
    };
    f.recorder.Record(f.dir / "plain.gif", 6, 4, f.scene(0, 1));
    auto& gif = f.recorder.GifFile();
    // Only the background colour appears, which gives a one-entry palette, yet both frames still
    // become images.
    EXPECT_EQ(gif.GlobalPalette.Count(), 1);
    EXPECT_EQ(gif.ImageCount(), 2);
    if (testsupport::readerAvailable(!giftest::pythonWithPil().empty(), "python3 with PIL")) {
        auto lines = giftest::runPil("import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
                                     "print(im.n_frames, im.size)",
                                     f.dir / "plain.gif");
        // The screen keeps the full 6 by 4 size taken from frame 0's rectangle.
        EXPECT_EQ(lines, (std::vector<std::string>{"2 (6, 4)"}));
    }
}

TEST(GifRecorder, RefusalsWriteNothing)
{
    Fixture f;
    f.recorder.OnRenderFrame = [](std::int32_t, orvik::TWinGBitmap& b, orvik::TRect& r) {
        drawBox(b, r, orvik::Rect(0, 0, 2, 2), 20);
    };
    f.recorder.FrameRate = 0;
    // A zero rate is refused before any progress text or file appears.
    EXPECT_THROW(f.recorder.Record(f.dir / "z.gif", 8, 8, f.scene(0, 0)), EGifError);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "z.gif"));
    EXPECT_TRUE(f.log.events.empty());

    f.recorder.FrameRate = 20;
    // Width 0, width 70000 (beyond the GIF's 16-bit screen size) and a scene whose first frame
    // comes after its last are each refused.
    EXPECT_THROW(f.recorder.Record(f.dir / "z.gif", 0, 8, f.scene(0, 0)), EGifError);
    EXPECT_THROW(f.recorder.Record(f.dir / "z.gif", 70000, 8, f.scene(0, 0)), EGifError);
    EXPECT_THROW(f.recorder.Record(f.dir / "z.gif", 8, 8, f.scene(3, 2)), EGifError);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "z.gif"));
    // A missing folder fails with some std::exception; Record does not create the folder and
    // leaves no progress task running.
    EXPECT_THROW(f.recorder.Record(f.dir / "no-such-folder" / "z.gif", 8, 8, f.scene(0, 0)), std::exception);
    EXPECT_FALSE(orvik::Progressor().Running()); // every progress task finished
    EXPECT_FALSE(std::filesystem::exists(f.dir / "no-such-folder"));

    // The scene comes from the pane's hub query when none is given.
    f.recorder.OnGetScene = [&] { return f.scene(4, 5); };
    // With no scene argument, Record asks OnGetScene, and its frames 4 and 5 give two images.
    f.recorder.Record(f.dir / "hub.gif", 8, 8);
    EXPECT_EQ(f.recorder.GifFile().ImageCount(), 2);
    // Clear empties the recorder's block list.
    f.recorder.Clear();
    EXPECT_EQ(f.recorder.GifFile().BlockCount(), 0);
}
