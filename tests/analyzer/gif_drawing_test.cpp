// TGif on a canvas: images stretched into the rectangle, the background, see-through colours (also as
// Pillow reads them from the file), rows drawn while they are read, and the animation of several images
// driven by its timer's handler.
#include "analyzer/gif_image.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/analyzer/analyzer_fixture.h"

namespace {

using nv::tessaly::TGif;
using nv::tessaly::TRgbImage;

TRgbImage Solid(int w, int h, uint32_t color) {
    TRgbImage img;
    img.Width = w;
    img.Height = h;
    img.Pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), color);
    return img;
}

class GifDrawingTest : public nvtest::AnalyzerFixture {
protected:
    void SetUp() override {
        nvtest::EnsureGuiApplication();
        AnalyzerFixture::SetUp();
        canvas.fill(qRgb(1, 2, 3));
    }
    QRgb At(int x, int y) const { return canvas.pixel(x, y) & 0xFFFFFFu; }
    QImage canvas{60, 30, QImage::Format_RGB32};
};

TEST_F(GifDrawingTest, ImagesAreStretchedIntoTheRectangleOrDrawnAtTheScreensSize) {
    // Left half red, right half blue, 4 x 2 pixels.
    TRgbImage picture = Solid(4, 2, 0x0000FF);
    for (int y = 0; y < 2; ++y) picture.Pixels[static_cast<size_t>(y) * 4] = picture.Pixels[static_cast<size_t>(y) * 4 + 1] = 0xFF0000;
    TGif gif(picture);
    gif.SetCanvas(&canvas, QRect(10, 5, 40, 20));
    gif.DrawImage(0);
    EXPECT_EQ(At(10, 5), 0xFF0000u);
    EXPECT_EQ(At(29, 24), 0xFF0000u);
    EXPECT_EQ(At(30, 5), 0x0000FFu);
    EXPECT_EQ(At(49, 24), 0x0000FFu);
    EXPECT_EQ(At(9, 5), 0x010203u);  // outside the rectangle: untouched
    EXPECT_EQ(At(50, 24), 0x010203u);
    EXPECT_EQ(At(30, 25), 0x010203u);

    // Without a rectangle: the logical screen's size from the corner.
    canvas.fill(qRgb(1, 2, 3));
    gif.SetCanvas(&canvas, QRect());
    gif.DrawImage(0);
    EXPECT_EQ(At(0, 0), 0xFF0000u);
    EXPECT_EQ(At(3, 1), 0x0000FFu);
    EXPECT_EQ(At(4, 0), 0x010203u);
    EXPECT_EQ(At(0, 2), 0x010203u);

    // The background: the global table's colour of the background index.
    gif.BackgroundIndex = 1;
    gif.SetCanvas(&canvas, QRect(0, 0, 60, 30));
    gif.DrawBackground();
    EXPECT_EQ(At(59, 29), 0x0000FFu);
    EXPECT_THROW(gif.DrawImage(1), nv::tessaly::EGifError);
}

TEST_F(GifDrawingTest, TransparentTakesEachImagesBottomLeftColour) {
    // Image 1: green with a red bottom-left pixel; image 2 (local table): white with a black one.
    TRgbImage first = Solid(5, 4, 0x00FF00);
    first.Pixels[15] = 0xFF0000;
    TRgbImage second = Solid(5, 4, 0xFFFFFF);
    second.Pixels[15] = 0x000000;
    TGif gif(first);
    gif.AddBitmap(second);
    EXPECT_FALSE(gif.Transparent());
    gif.SetTransparent(true);
    EXPECT_TRUE(gif.Transparent());
    EXPECT_EQ(gif.TransparentColor() & 0xFFFFFFu, 0xFF0000u);
    for (int i = 0; i < 2; ++i) {
        const auto& control = gif.Images[static_cast<size_t>(i)].Extensions.front();
        EXPECT_TRUE(control.Transparent);
        EXPECT_EQ(control.TransparentIndex, gif.Images[static_cast<size_t>(i)].Pixels[15]);
    }
    // Drawn: the canvas shows through where the image has that colour.
    gif.SetCanvas(&canvas, QRect(0, 0, 5, 4));
    gif.DrawImage(0);
    EXPECT_EQ(At(0, 3), 0x010203u);
    EXPECT_EQ(At(1, 3), 0x00FF00u);
    gif.DrawImage(1);
    EXPECT_EQ(At(0, 3), 0x010203u);
    EXPECT_EQ(At(1, 3), 0xFFFFFFu);

    // In the file: each control extension has the transparency bit and the index (an independent block
    // walker), and Pillow takes the first frame's bottom-left pixel as its transparent index.
    const std::string path = home.File("transparent.gif");
    gif.SaveToFile(path);
    const std::string walk = nvtest::DebianPython(nv::ReadWholeFile(NV_SOURCE_DIR "/tests/analyzer/gif_walker.py"), path);
    char control[40];
    std::snprintf(control, sizeof control, "ext f9 010000%02x\n", gif.Images[0].Pixels[15]);
    const size_t firstAt = walk.find(control);
    EXPECT_NE(firstAt, std::string::npos) << walk;
    std::snprintf(control, sizeof control, "ext f9 010000%02x\n", gif.Images[1].Pixels[15]);
    EXPECT_NE(walk.find(control, firstAt + 1), std::string::npos) << walk;
    const std::string seen = nvtest::DebianPython(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "print(im.info.get('transparency'), im.getpixel((0, 3)))",
        path);
    EXPECT_EQ(seen, std::to_string(gif.Images[0].Pixels[15]) + " " + std::to_string(gif.Images[0].Pixels[15]) + "\n");

    gif.SetTransparent(false);
    EXPECT_FALSE(gif.Transparent());
    gif.DrawImage(0);
    EXPECT_EQ(At(0, 3), 0xFF0000u);
}

TEST_F(GifDrawingTest, AnimationShowsTheImagesInTurnForItsLoops) {
    const uint32_t kColours[] = {0xFF0000, 0x00FF00, 0x0000FF};
    TGif gif;
    for (uint32_t c : kColours) gif.AddBitmap(Solid(3, 3, c));
    gif.Images[1].Extensions.front().Delay = 7;  // the first non-zero delay paces every image
    gif.SetCanvas(&canvas, QRect(0, 0, 3, 3));

    gif.AnimateImage(0);  // no loops: nothing happens
    EXPECT_FALSE(gif.Animating());
    EXPECT_EQ(At(0, 0), 0x010203u);

    gif.AnimateImage(2);
    ASSERT_TRUE(gif.Animating());
    EXPECT_EQ(gif.AnimationTimer()->interval(), 70);
    std::vector<uint32_t> shown{At(1, 1)};
    while (gif.Animating() && shown.size() < 20) {
        gif.AnimationTick();
        if (gif.Animating()) shown.push_back(At(1, 1));
    }
    EXPECT_FALSE(gif.Animating());
    EXPECT_EQ(shown, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000, 0x00FF00, 0x0000FF}));
    EXPECT_EQ(At(1, 1), 0x0000FFu);  // the last image stays
    gif.AnimationTick();             // ended: nothing more
    EXPECT_EQ(At(1, 1), 0x0000FFu);

    // A negative count runs on (32767 loops); a new canvas stops it.
    gif.AnimateImage(-1);
    for (int i = 0; i < 30; ++i) gif.AnimationTick();
    EXPECT_TRUE(gif.Animating());
    EXPECT_EQ(gif.AnimationFrame(), 0);
    gif.SetCanvas(&canvas, QRect(0, 0, 3, 3));
    EXPECT_FALSE(gif.Animating());

    // Without delays the step is one hundredth of a second; loading another file stops it too.
    TGif plain;
    plain.AddBitmap(Solid(2, 2, 0x101010));
    plain.AddBitmap(Solid(2, 2, 0x202020));
    plain.SetCanvas(&canvas, QRect(0, 0, 3, 3));
    plain.AnimateImage(1);
    EXPECT_EQ(plain.AnimationTimer()->interval(), 10);
    plain.LoadFromBytes(gif.SaveToBytes());
    EXPECT_FALSE(plain.Animating());

    // One image: drawn once, no timer.
    TGif single(Solid(3, 3, 0x808080));
    single.SetCanvas(&canvas, QRect(0, 0, 3, 3));
    single.AnimateImage(5);
    EXPECT_FALSE(single.Animating());
    EXPECT_EQ(At(1, 1), 0x808080u);
}

TEST_F(GifDrawingTest, ProgressiveDisplayDrawsRowsAsTheyAreDecoded) {
    // 20 x 20: each row its own grey, so a drawn row tells which one it is.
    TRgbImage picture;
    picture.Width = picture.Height = 20;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) picture.Pixels.push_back(uint32_t(y * 10 + 5) * 0x010101u);
    for (bool interlace : {false, true}) {
        SCOPED_TRACE(interlace ? "interlaced" : "in row order");
        TGif source(picture);
        source.Images[0].Interlace = interlace;
        const std::string bytes = source.SaveToBytes();

        TGif gif;
        canvas.fill(qRgb(1, 2, 3));
        gif.SetCanvas(&canvas, QRect(0, 0, 40, 20));  // twice as wide
        gif.ProgressiveDisplay = true;
        // At the first report of the decoding (100 pixels: 5 rows), the rows decoded so far are drawn.
        std::vector<int> drawnEarly;
        gif.OnProgress = [&](nv::tessaly::TGifProgressStage stage, int, const std::string& message) {
            if (message != "LZW decode image" || stage != nv::tessaly::TGifProgressStage::Running || !drawnEarly.empty()) return;
            for (int y = 0; y < 20; ++y)
                if (At(39, y) != 0x010203u) drawnEarly.push_back(y);
        };
        gif.LoadFromBytes(bytes);
        EXPECT_EQ(drawnEarly, interlace ? (std::vector<int>{0, 4, 8, 12, 16}) : (std::vector<int>{0, 1, 2, 3, 4}));
        for (int y = 0; y < 20; ++y) {
            EXPECT_EQ(At(0, y), uint32_t(y * 10 + 5) * 0x010101u) << y;
            EXPECT_EQ(At(39, y), uint32_t(y * 10 + 5) * 0x010101u) << y;
        }
        EXPECT_EQ(At(40, 0), 0x010203u);
    }
    // Off (the default), reading draws nothing.
    TGif quiet;
    canvas.fill(qRgb(1, 2, 3));
    quiet.SetCanvas(&canvas, QRect(0, 0, 40, 20));
    TGif source(picture);
    quiet.LoadFromBytes(source.SaveToBytes());
    EXPECT_EQ(At(0, 0), 0x010203u);
}

TEST_F(GifDrawingTest, TheTimerItselfRunsTheAnimation) {
    TGif gif;
    gif.AddBitmap(Solid(3, 3, 0xFF0000));
    gif.AddBitmap(Solid(3, 3, 0x00FF00));
    gif.Images[0].Extensions.front().Delay = 1;
    gif.SetCanvas(&canvas, QRect(0, 0, 3, 3));
    gif.AnimateImage(3);
    QElapsedTimer clock;
    clock.start();
    while (gif.Animating() && clock.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(gif.Animating());
    EXPECT_EQ(At(1, 1), 0x00FF00u);
}

}  // namespace
