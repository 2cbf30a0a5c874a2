#pragma once
// TGif, the program's GIF image: made from a drawn chart (one image, a colour table of at most 256
// colours found in the pixels) and written as a GIF89a file; it also reads GIF87a and GIF89a files
// with several images and extensions. giflib does the LZW coding and the block reading; the colour
// tables, the layout of the blocks, the uncompressed image data (minimum code size 0) and the
// "TGif: ..." errors are ours. It also draws its images onto a canvas and animates them (gif_drawing.cpp).
#include <QImage>
#include <QRect>
#include <QVector>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/exceptions.h"

class QTimer;

namespace nv::tessaly {

// Pixels as 0x00RRGGBB, row by row.
struct TRgbImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
};

// The class library's invalid-graphic-operation error: "TGif: " + the message of the number.
class EGifError : public Exception {
public:
    EGifError(int code, const std::string& message);
    int Code;
};
// The number and text of the last error raised.
extern int GifLastErrorCode;
extern std::string GifLastErrorText;
const char* GifErrorMessage(int code);

// Images larger than this are refused while reading (error 15): the file's own sizes would otherwise
// choose how much memory is taken.
constexpr int64_t kGifMaxPixels = 64LL * 1000 * 1000;

struct TGifColor {
    uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TGifColor&) const = default;
};
using TGifColorTable = std::vector<TGifColor>;  // 2..256 entries, a power of two

struct TGifExtension {
    uint8_t Label = 0xF9;  // 0xF9 graphic control, 0xFE comment, 0x01 plain text, 0xFF application
    // Graphic control.
    uint8_t Disposal = 0;
    bool UserInput = false;
    bool Transparent = false;
    uint16_t Delay = 0;
    uint8_t TransparentIndex = 0;
    // Plain text (12 bytes) and application (11 bytes): the first block; then every data sub-block.
    std::string Header;
    std::vector<std::string> SubBlocks;
};

struct TGifImage {
    uint16_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool LocalTable = false;
    bool Interlace = false;
    bool Sort = false;
    int TableIndex = -1;  // into TGif::Tables
    int LZWSize = 8;  // 0: the pixels are written uncompressed
    std::vector<TGifExtension> Extensions;
    std::vector<uint8_t> Pixels;  // one index per pixel, row by row
};

// Progress of a long step: starting (percent 0), running (each time the position has moved on by 100
// pixels or more) and ending (100). Message: "make color-table", "LZW encode image", "simple encode
// image", "LZW decode image", "simple decode image" or "make bitmap".
enum class TGifProgressStage { Starting, Running, Ending };
using TGifProgress = std::function<void(TGifProgressStage stage, int percent, const std::string& message)>;

class TGif {
public:
    TGif();
    // An empty image, then AddBitmap.
    explicit TGif(const TRgbImage& bitmap);
    ~TGif();
    TGif(const TGif&) = delete;
    TGif& operator=(const TGif&) = delete;

    std::string Signature = "------";
    uint16_t Width = 0, Height = 0;  // the logical screen
    int ColorResolution = 0;
    bool SortFlag = false;
    int BackgroundIndex = 0;
    uint8_t AspectByte = 0;
    int GlobalTableIndex = -1;
    std::vector<TGifColorTable> Tables;
    std::vector<TGifImage> Images;

    TGifProgress OnProgress;
    // While reading, each decoded row is drawn onto the canvas at once (when one is set).
    bool ProgressiveDisplay = false;

    bool Empty() const { return Images.empty(); }
    int ImageCount() const { return static_cast<int>(Images.size()); }
    int ColorTableCount() const { return static_cast<int>(Tables.size()); }
    // The first non-zero delay of the images' control extensions (hundredths of a second), else 0.
    int ImageDelay() const;
    // The global table's colours (empty without one).
    QVector<QRgb> Palette() const;
    // Forgets every image, table and extension (the settings, canvas and progress handler stay).
    void FreeImage();
    // Appends the picture as a new image (the first one's table becomes the global table).
    void AddBitmap(const TRgbImage& bitmap);
    // A copy of another image (through its file form), or a picture added as a new image.
    void Assign(const TGif& source);
    void Assign(const TRgbImage& bitmap);
    std::string SaveToBytes() const;
    void SaveToFile(const std::string& fileName) const;
    void LoadFromBytes(const std::string& bytes);
    void LoadFromFile(const std::string& fileName);
    // The image's pixels in the colours of its table.
    TRgbImage ImageBitmap(int index) const;

    // Whether an image is drawn with a see-through colour. Set on, every image's control extension
    // marks the index of its bottom-left pixel as that colour; set off, none does.
    bool Transparent() const;
    void SetTransparent(bool on);
    // The see-through colour of the first transparent image (black when none is).
    QRgb TransparentColor() const;

    // Drawing: the canvas and the rectangle the images are stretched into (empty: the logical screen's
    // size from the corner). Setting them stops an animation.
    void SetCanvas(QImage* canvas, const QRect& rect);
    void DrawImage(int index);
    // Fills the rectangle with the global table's background colour.
    void DrawBackground();
    // One image: drawn once. Several and Loops not 0: drawn in turn on a timer, one per delay step,
    // Loops times over (a negative count: 32767).
    void AnimateImage(int loops);
    bool Animating() const;
    // One timer step of an animation: the next image is drawn, the animation ends after the last loop.
    void AnimationTick();
    int AnimationFrame() const { return animFrame_; }
    QTimer* AnimationTimer() const { return timer_.get(); }
    // The image's picture for drawing, made on first use (see-through where its control extension says).
    const QImage& DrawingBitmap(int index) const;

private:
    void StopAnimation();
    QRect TargetRect() const;
    // Draws one decoded row of an image being read, stretched like the whole image would be.
    void DrawDecodedRow(const TGifImage& img, int row);

    QImage* canvas_ = nullptr;
    QRect rect_;
    std::unique_ptr<QTimer> timer_;
    int animFrame_ = 0;
    int loopsLeft_ = 0;
    mutable std::vector<QImage> bitmaps_;
};

}  // namespace nv::tessaly
