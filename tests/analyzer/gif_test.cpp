// TGif: colour tables from the pixels (exact, then reduced), the file's blocks as an independent walker
// sees them, Pillow decoding our files and our reader decoding Pillow's, and the reading errors.
#include "analyzer/gif_image.h"

#include <gtest/gtest.h>

#include "tests/analyzer/analyzer_fixture.h"

namespace {

using nv::tessaly::EGifError;
using nv::tessaly::TGif;
using nv::tessaly::TRgbImage;

TRgbImage Image(int w, int h, const std::function<uint32_t(int, int)>& color) {
    TRgbImage img;
    img.Width = w;
    img.Height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.Pixels.push_back(color(x, y));
    return img;
}

class GifTest : public nvtest::AnalyzerFixture {
protected:
    std::string Walk(const std::string& path) {
        return nvtest::DebianPython(nv::ReadWholeFile(NV_SOURCE_DIR "/tests/analyzer/gif_walker.py"), path);
    }
    // Pillow's pixels of the file as hex "RRGGBB" per pixel, row by row.
    std::string PillowPixels(const std::string& path) {
        return nvtest::DebianPython(
            "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
            "sys.stdout.write(''.join('%02x%02x%02x' % px for px in im.getdata()))",
            path);
    }
    static std::string Hex(const TRgbImage& img) {
        std::string out;
        char buf[8];
        for (uint32_t p : img.Pixels) {
            std::snprintf(buf, sizeof buf, "%06x", p & 0xFFFFFF);
            out += buf;
        }
        return out;
    }
};

TEST_F(GifTest, ThreeColoursGiveATableOfFourAndTheWalkerFindsOneImage) {
    const TRgbImage img = Image(7, 5, [](int x, int y) { return (x + y) % 3 == 0 ? 0xFF0000u : (x % 2 ? 0x00FF00u : 0x0000FFu); });
    TGif gif;
    gif.AddBitmap(img);
    ASSERT_EQ(gif.Tables.size(), 1u);
    ASSERT_EQ(gif.Tables[0].size(), 4u);
    EXPECT_EQ(gif.Tables[0][3], (nv::tessaly::TGifColor{0, 0, 0}));
    const std::string path = home.File("three.gif");
    gif.SaveToFile(path);
    // GIF89a, a global table of size code 1, one graphic control extension with every field 0, one
    // image; the minimum code size is the table's bits (giflib's choice).
    EXPECT_EQ(Walk(path),
              "sig=GIF89a screen=7x5 global=1 size=1 bg=0\n"
              "ext f9 00000000\n"
              "image 0,0 7x5 local=0 interlace=0 lzw=2 data=" +
                  std::to_string(nv::ReadWholeFile(path).size() - 13 - 12 - 8 - 10 - 1 - 2 - 1) + "\nend\n");
    EXPECT_EQ(PillowPixels(path), Hex(img));
}

TEST_F(GifTest, ColoursAreReducedOnlyWhenThereAreTooMany) {
    // 512 colours that differ only in the low bits: three bits per channel keep 8 of them.
    const TRgbImage many = Image(32, 16, [](int x, int y) { return uint32_t(x * 0x010101 + y * 0x20) | 0x400000; });
    TGif gif;
    gif.AddBitmap(many);
    const TRgbImage back = gif.ImageBitmap(0);
    for (size_t i = 0; i < many.Pixels.size(); ++i) ASSERT_EQ(back.Pixels[i], many.Pixels[i] & 0xE0E0E0) << i;
    // Every 3-bit red and green value and 8 blue values (512 after 3-bit masking): blue keeps 2 bits.
    const TRgbImage wide = Image(64, 8, [](int x, int y) { return uint32_t((x % 8) << 21 | (x / 8) << 13 | y << 5); });
    TGif reduced;
    reduced.AddBitmap(wide);
    const TRgbImage r = reduced.ImageBitmap(0);
    for (size_t i = 0; i < wide.Pixels.size(); ++i) ASSERT_EQ(r.Pixels[i], wide.Pixels[i] & 0xE0E0C0) << i;
    // Three bits of red and green and two of blue leave at most 256 colours: the last pass always fits.
    const TRgbImage noise = Image(256, 256, [](int x, int y) { return uint32_t(x << 16 | y << 8 | ((x * y) & 0xFF)); });
    TGif all;
    EXPECT_NO_THROW(all.AddBitmap(noise));
    EXPECT_EQ(all.Tables[0].size(), 256u);
}

TEST_F(GifTest, SaveAndLoadGiveBackIndicesAndColours) {
    const TRgbImage img = Image(300, 200, [](int x, int y) { return uint32_t(((x / 20) * 17) << 16 | ((y / 20) * 23) << 8 | 0x40); });
    TGif gif;
    gif.AddBitmap(img);
    TGif back;
    back.LoadFromBytes(gif.SaveToBytes());
    ASSERT_EQ(back.Images.size(), 1u);
    EXPECT_EQ(back.Images[0].Pixels, gif.Images[0].Pixels);
    EXPECT_EQ(back.Tables[0], gif.Tables[0]);
    EXPECT_EQ(back.Signature, "GIF89a");
    ASSERT_EQ(back.Images[0].Extensions.size(), 1u);
    EXPECT_EQ(back.Images[0].Extensions[0].Label, 0xF9);
}

TEST_F(GifTest, ReadsWhatPillowWrites) {
    // Two frames, interlaced, with a comment and a looping application extension; a local table on frame 2.
    const std::string path = home.File("pil.gif");
    nvtest::DebianPython(R"PY(
import sys
from PIL import Image
a = Image.new("RGB", (40, 30), (200, 10, 10))
for x in range(40):
    for y in range(0, 30, 3):
        a.putpixel((x, y), (10, 200, 10))
b = Image.new("RGB", (40, 30), (10, 10, 200))
a.save(sys.argv[1], save_all=True, append_images=[b], interlace=True, comment=b"hello", loop=0, duration=50)
)PY", path);
    TGif gif;
    gif.LoadFromFile(path);
    ASSERT_EQ(gif.Images.size(), 2u);
    EXPECT_EQ(nvtest::DebianPython("import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
                                   "sys.stdout.write(''.join('%02x%02x%02x' % px for px in im.convert('RGB').getdata()))",
                                   path),
              Hex(gif.ImageBitmap(0)));
    EXPECT_EQ(gif.ImageBitmap(1).Pixels[0], 0x0A0AC8u);
}

TEST_F(GifTest, ReadingErrors) {
    TGif ok;
    ok.AddBitmap(Image(4, 4, [](int x, int) { return x ? 0xFFFFFFu : 0u; }));
    const std::string good = ok.SaveToBytes();
    std::string huge = good;
    // Image descriptor: after the header (13), the global table (6) and the control extension (8).
    const size_t desc = 13 + 6 + 8;
    ASSERT_EQ(static_cast<uint8_t>(huge[desc]), 0x2C);
    huge[desc + 5] = huge[desc + 7] = '\x40';  // 16384 x 16384 pixels
    huge[desc + 6] = huge[desc + 8] = '\x40';
    std::string unknownExt = good;
    unknownExt[13 + 6 + 1] = '\x33';
    const struct {
        std::string bytes;
        int code;
        const char* text;
    } cases[] = {
        {"GIF88a" + good.substr(6), 1, "TGif: Invalid GIF Signature Code"},
        {"gif89A" + good.substr(6), 0, nullptr},  // the signature is read without regard to case
        {huge, 15, "TGif: Value Out Of Range"},
        {good.substr(0, good.size() - 1), 9, "TGif: No GIF Terminator Found"},
        {unknownExt, 6, "TGif: unknown extension: 0033"},
        {good.substr(0, 13 + 6) + "\x3B", 18, "TGif: No Image Description"},
    };
    for (const auto& c : cases) {
        TGif g;
        if (c.code == 0) {
            EXPECT_NO_THROW(g.LoadFromBytes(c.bytes));
            continue;
        }
        try {
            g.LoadFromBytes(c.bytes);
            ADD_FAILURE() << c.text;
        } catch (const EGifError& e) {
            EXPECT_EQ(e.Code, c.code) << c.text << " / " << e.what();
            EXPECT_STREQ(e.what(), c.text);
        }
    }
}

}  // namespace
