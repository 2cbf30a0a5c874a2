// TGif: colour tables from the pixels (exact, then reduced), the file's blocks as an independent walker
// sees them, Pillow decoding our files and our reader decoding Pillow's, the uncompressed image data,
// copies, progress reports and the reading errors.
#include "analyzer/gif_image.h"

#include <gtest/gtest.h>

#include "tests/analyzer/analyzer_fixture.h"

namespace {

using nv::tessaly::EGifError;
using nv::tessaly::TGif;
using nv::tessaly::TGifProgressStage;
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

TEST_F(GifTest, UncompressedImagesAreWrittenAndReadBack) {
    // Colours -> bits per pixel; odd sizes leave part of the last byte; 1200 bytes take several blocks.
    struct Case {
        int colours, width, height;
        bool interlace;
        int bits;
    };
    const Case kCases[] = {{2, 13, 11, false, 1}, {3, 9, 7, true, 2}, {16, 17, 19, false, 4},
                           {200, 40, 30, true, 8}, {5, 1, 1, false, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.colours) + " colours");
        TGif gif;
        gif.AddBitmap(Image(c.width, c.height, [&](int x, int y) { return uint32_t((x * 7 + y * 3) % c.colours) * 0x010203u; }));
        if (c.colours == 5) gif.AddBitmap(Image(1, 1, [](int, int) { return 0u; }));  // a second, local table
        gif.Images[0].Interlace = c.interlace;
        gif.Images[0].LZWSize = 0;
        const std::string path = home.File("simple.gif");
        gif.SaveToFile(path);
        const std::string walk = Walk(path);
        std::string expected;
        char buf[4];
        for (uint8_t v : gif.Images[0].Pixels) {
            std::snprintf(buf, sizeof buf, "%02x", v);
            expected += buf;
        }
        EXPECT_NE(walk.find("lzw=0 data=" + std::to_string(1 + (c.width * c.height * c.bits + 7) / 8) + "\nsimple bits=" +
                            std::to_string(c.bits) + " pixels=" + expected + "\n"),
                  std::string::npos)
            << walk;
        TGif back;
        back.LoadFromFile(path);
        ASSERT_EQ(back.ImageCount(), gif.ImageCount());
        EXPECT_EQ(back.Images[0].LZWSize, 0);
        EXPECT_EQ(back.Images[0].Interlace, c.interlace);
        EXPECT_EQ(back.Images[0].Pixels, gif.Images[0].Pixels);
        EXPECT_EQ(Hex(back.ImageBitmap(0)), Hex(gif.ImageBitmap(0)));
        if (c.colours == 5) {
            EXPECT_EQ(back.Images[1].LZWSize, 2);  // the compressed one beside it is read as before
            EXPECT_EQ(back.Images[1].Pixels, gif.Images[1].Pixels);
        }
    }

    // Damaged uncompressed data: a bit count out of range, and data that ends too soon.
    TGif gif;
    gif.AddBitmap(Image(8, 8, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; }));
    gif.Images[0].LZWSize = 0;
    const std::string good = gif.SaveToBytes();
    // Header 13, global table 6, control extension 8, descriptor 10, code size 0, block length 9.
    const size_t data = 13 + 6 + 8 + 10 + 1 + 1;
    ASSERT_EQ(good[data - 2], '\0');
    ASSERT_EQ(good[data - 1], '\x09');
    ASSERT_EQ(good[data], '\x01');
    std::string noBits = good, nineBits = good, shortData = good;
    noBits[data] = '\0';
    nineBits[data] = '\x09';
    shortData[data - 1] = '\x05';
    shortData.erase(data + 5, 4);
    const std::pair<std::string, int> kDamaged[] = {{noBits, 12}, {nineBits, 12}, {shortData, 13}};
    for (const auto& [bytes, code] : kDamaged) {
        TGif g;
        try {
            g.LoadFromBytes(bytes);
            ADD_FAILURE() << code;
        } catch (const EGifError& e) {
            EXPECT_EQ(e.Code, code) << e.what();
        }
    }
}

TEST_F(GifTest, AssignCopiesThroughTheFileFormOrAddsAPicture) {
    TGif source;
    source.AddBitmap(Image(6, 4, [](int x, int) { return x < 3 ? 0x102030u : 0xA0B0C0u; }));
    source.AddBitmap(Image(3, 3, [](int x, int y) { return x == y ? 0xFF0000u : 0x00FF00u; }));
    nv::tessaly::TGifExtension comment;
    comment.Label = 0xFE;
    comment.SubBlocks = {"kept"};
    source.Images[1].Extensions.push_back(comment);
    source.Images[1].Extensions[0].Delay = 25;

    TGif copy(Image(2, 2, [](int, int) { return 0x0000FFu; }));  // replaced by the copy
    copy.Assign(source);
    ASSERT_EQ(copy.ImageCount(), 2);
    EXPECT_EQ(copy.ColorTableCount(), 2);
    EXPECT_EQ(copy.Width, 6);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Hex(copy.ImageBitmap(i)), Hex(source.ImageBitmap(i))) << i;
    ASSERT_EQ(copy.Images[1].Extensions.size(), 2u);
    EXPECT_EQ(copy.Images[1].Extensions[1].SubBlocks, std::vector<std::string>{"kept"});
    EXPECT_EQ(copy.ImageDelay(), 25);
    EXPECT_EQ(copy.Palette().size(), 2);
    EXPECT_EQ(copy.Palette()[1], qRgb(0xA0, 0xB0, 0xC0));
    copy.Assign(copy);  // itself: unchanged
    EXPECT_EQ(copy.ImageCount(), 2);
    // A picture is added as one more image, with its own table.
    copy.Assign(Image(5, 5, [](int, int) { return 0x123456u; }));
    ASSERT_EQ(copy.ImageCount(), 3);
    EXPECT_TRUE(copy.Images[2].LocalTable);
    EXPECT_EQ(copy.ImageBitmap(2).Pixels[0], 0x123456u);
    copy.FreeImage();
    EXPECT_TRUE(copy.Empty());
    EXPECT_EQ(copy.Signature, "------");
    EXPECT_TRUE(copy.Palette().isEmpty());
}

TEST_F(GifTest, LongStepsReportTheirProgress) {
    struct Report {
        TGifProgressStage stage;
        int percent;
        std::string message;
    };
    std::vector<Report> reports;
    TGif gif;
    gif.OnProgress = [&](TGifProgressStage stage, int percent, const std::string& message) {
        reports.push_back({stage, percent, message});
    };
    // 1000 pixels of 300 colours: the exact pass fails, the reduced one fits.
    const TRgbImage picture = Image(50, 20, [](int x, int y) { return uint32_t((x * 20 + y) % 300) * 0x000101u; });
    gif.AddBitmap(picture);
    const std::string lzw = gif.SaveToBytes();
    gif.Images[0].LZWSize = 0;
    const std::string simple = gif.SaveToBytes();
    gif.LoadFromBytes(simple);
    gif.LoadFromBytes(lzw);
    gif.DrawingBitmap(0);
    // Each step: a start at 0, running reports at least 100 pixels apart (10% of 1000), an end at 100.
    std::vector<std::string> steps;
    int previous = -1;
    for (const Report& r : reports) {
        if (r.stage == TGifProgressStage::Starting) {
            EXPECT_EQ(r.percent, 0) << r.message;
            steps.push_back(r.message);
            previous = 0;
        } else {
            ASSERT_FALSE(steps.empty());
            EXPECT_EQ(r.message, steps.back());
            if (r.stage == TGifProgressStage::Running) {
                EXPECT_GE(r.percent - previous, 10) << r.message;
                EXPECT_LE(r.percent, 100);
            } else {
                EXPECT_EQ(r.percent, 100);
            }
            previous = r.percent;
        }
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"make color-table", "make color-table", "LZW encode image", "simple encode image",
                                               "simple decode image", "LZW decode image", "make bitmap"}));
    const auto ends = std::count_if(reports.begin(), reports.end(), [](const Report& r) { return r.stage == TGifProgressStage::Ending; });
    EXPECT_EQ(ends, 7);  // the colour pass that found too many colours ends too
    const auto running = std::count_if(reports.begin(), reports.end(), [](const Report& r) { return r.stage == TGifProgressStage::Running; });
    EXPECT_GE(running, 7 * 5);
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
