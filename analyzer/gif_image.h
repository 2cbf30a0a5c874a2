#pragma once
// TGif, the program's GIF image: made from a drawn chart (one image, a colour table of at most 256
// colours found in the pixels) and written as a GIF89a file; it also reads GIF87a and GIF89a files
// with several images and extensions. giflib does the LZW coding and the block reading; the colour
// tables, the layout of the blocks and the "TGif: ..." errors are ours.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/base/exceptions.h"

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
    int LZWSize = 8;
    std::vector<TGifExtension> Extensions;
    std::vector<uint8_t> Pixels;  // one index per pixel, row by row
};

class TGif {
public:
    std::string Signature = "------";
    uint16_t Width = 0, Height = 0;  // the logical screen
    int ColorResolution = 0;
    bool SortFlag = false;
    int BackgroundIndex = 0;
    uint8_t AspectByte = 0;
    int GlobalTableIndex = -1;
    std::vector<TGifColorTable> Tables;
    std::vector<TGifImage> Images;

    bool Empty() const { return Images.empty(); }
    // Appends the picture as a new image (the first one's table becomes the global table).
    void AddBitmap(const TRgbImage& bitmap);
    std::string SaveToBytes() const;
    void SaveToFile(const std::string& fileName) const;
    void LoadFromBytes(const std::string& bytes);
    void LoadFromFile(const std::string& fileName);
    // The image's pixels in the colours of its table.
    TRgbImage ImageBitmap(int index) const;
};

}  // namespace nv::tessaly
