/*
 * Turns RGB pixels into indexed GIF images and moves them to and from GIF bytes held in memory.
 * AddBitmap builds a colour table and appends to Tables and Images; SaveToBytes walks those lists
 * and feeds giflib, whose output collects in a string; LoadFromBytes empties the object and
 * refills the lists from what giflib reads. Images name their colours by position in Tables, so
 * tables are appended and dropped only together with the images. Reading and writing both take
 * their rows from RowOrder, which keeps Pixels top to bottom even for interlaced images.
 */
#include "analyzer/gif_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <unordered_map>

#include "analyzer/gif_progress.h"
#include "core/base/atomic_file.h"

namespace nv::tessaly {

// Both are set by the EGifError constructor, so they change even when the exception is caught and
// ignored; the text lacks the "TGif: " prefix.
int GifLastErrorCode = 0;
std::string GifLastErrorText;

namespace {

// An entry's position is its error number, so the order must stay: Fail(13) picks "Invalid LZW
// Data Format".
constexpr const char* kMessages[] = {
    "no error",
    "Invalid GIF Signature Code",
    "No Local or Global Color Table for Image",
    "Unknown Graphics Extension Type",
    "Unknown Graphics Operation Code",
    "Invalid Extension Block Size",
    "",
    "Invalid Extension Block Terminator",
    "Invalid Integer Size",
    "No GIF Terminator Found",
    "Extension Block Out-Of-Order With Image Data",
    "Invalid Image Descriptor Index",
    "Invalid LZW Code Size",
    "Invalid LZW Data Format",
    "LZW Code Overflow",
    "Value Out Of Range",
    "NIL Pointer assigned",
    "Invalid Color Table Size",
    "No Image Description",
    "Invalid Bitmap Image",
    "Invalid Color Table Index",
    "Invalid Interlace Pass",
    "Invalid Bitmap",
    "Too Many Colors In Bitmap",
    "next message",
};

// Number 6 takes its text from the caller, who knows which extension was met; for other numbers
// the specific text is ignored.
[[noreturn]] void Fail(int code, const std::string& specific = {}) {
    throw EGifError(code, code == 6 ? specific : GifErrorMessage(code));
}

// The mask keeps the result at four digits, which fit the buffer with their end mark: 0xAB gives
// "00AB".
std::string Hex4(int v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

// The table (at most 256 colours) of the pixels with each colour masked; false when there are more.
bool MakeTable(const TRgbImage& bmp, uint32_t mask, TGifColorTable& table, std::vector<uint8_t>& indices,
               const TGifProgress& onProgress) {
    // bmp.Width must be above zero, since it is the step of the row loop; AddBitmap checks this
    // before calling. A false result leaves the table and indices half filled, and the next call
    // starts them afresh.
    TGifProgressSteps progress(onProgress, "make color-table", static_cast<int64_t>(bmp.Pixels.size()));
    std::unordered_map<uint32_t, uint8_t> seen;
    seen.reserve(512);
    table.clear();
    indices.resize(bmp.Pixels.size());
    // No masked colour can equal this start value, because the masks in use clear the top byte;
    // the first pixel therefore goes to the map.
    uint32_t lastColor = 0xFFFFFFFF;
    uint8_t lastIndex = 0;
    // Row by row, so that the pixel loop stays as tight as without a progress handler.
    const size_t width = static_cast<size_t>(bmp.Width);
    for (size_t rowStart = 0; rowStart < bmp.Pixels.size(); rowStart += width) {
        const size_t rowEnd = std::min(bmp.Pixels.size(), rowStart + width);
        for (size_t i = rowStart; i < rowEnd; ++i) {
            const uint32_t c = bmp.Pixels[i] & mask;
            // Runs of one colour skip the map lookup and reuse the last index.
            if (c != lastColor) {
                auto it = seen.find(c);
                if (it == seen.end()) {
                    // Tested before adding, so the 257th distinct colour ends the pass and the
                    // largest index given out is 255, which fits a byte.
                    if (table.size() == 256) {
                        // The early way out also reports its end, so the handler sees each start
                        // paired with an end before the next mask is tried.
                        progress.End();
                        return false;
                    }
                    it = seen.emplace(c, static_cast<uint8_t>(table.size())).first;
                    table.push_back({static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)});
                }
                lastColor = c;
                lastIndex = it->second;
            }
            indices[i] = lastIndex;
        }
        progress.At(static_cast<int64_t>(rowEnd));
    }
    progress.End();
    return true;
}

// The rows of an image in the order its data holds them: the four passes when interlaced.
std::vector<int> RowOrder(const TGifImage& img) {
    std::vector<int> rows;
    if (img.Interlace) {
        // Each pair is a first row and a step. For a height of 10 the order is 0, 8, then 4, then
        // 2, 6, then 1, 3, 5, 7, 9, so each row comes once.
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int r = start; r < img.Height; r += step) rows.push_back(r);
    } else {
        for (int r = 0; r < img.Height; ++r) rows.push_back(r);
    }
    return rows;
}

// Uncompressed image data: the bits per pixel, then every index in that many bits, least significant
// bit first.
std::string SimpleEncode(const TGifImage& img, int bits, const TGifProgress& onProgress) {
    // With 3 bits, the indices 5, 2, 7 build up 5 + 16 + 448 = 469 (0x1D5): byte 0xD5 goes out and
    // one bit stays over, which becomes the last byte 0x01.
    TGifProgressSteps progress(onProgress, "simple encode image", static_cast<int64_t>(img.Pixels.size()));
    std::string out(1, static_cast<char>(bits));
    uint32_t acc = 0;
    int filled = 0;
    int64_t done = 0;
    for (int r : RowOrder(img)) {
        for (int x = 0; x < img.Width; ++x) {
            // An index the table cannot hold (read from another file) keeps only the bits written.
            const uint32_t index = img.Pixels[static_cast<size_t>(r) * img.Width + static_cast<size_t>(x)] & ((1u << bits) - 1);
            acc |= index << filled;
            filled += bits;
            // At most 7 bits are left after this loop, so the next index of up to 8 bits fits
            // easily in the 32-bit accumulator.
            while (filled >= 8) {
                out += static_cast<char>(acc & 0xFF);
                acc >>= 8;
                filled -= 8;
            }
        }
        progress.At(done += img.Width);
    }
    // The last partial byte is padded with zero bits at the top.
    if (filled > 0) out += static_cast<char>(acc & 0xFF);
    progress.End();
    return out;
}

// Reverses SimpleEncode. img must already have its size and interlace flag set and Pixels resized,
// because values are stored straight at their row and column.
void SimpleDecode(const std::string& data, TGifImage& img, const TGifProgress& onProgress) {
    if (data.empty()) Fail(13);
    const int bits = static_cast<uint8_t>(data[0]);
    // This range keeps the shift for the mask valid and each value within the one byte a pixel
    // has.
    if (bits < 1 || bits > 8) Fail(12);
    TGifProgressSteps progress(onProgress, "simple decode image", static_cast<int64_t>(img.Pixels.size()));
    size_t pos = 1;
    uint32_t acc = 0;
    int filled = 0;
    int64_t done = 0;
    const uint32_t mask = (1u << bits) - 1;
    for (int r : RowOrder(img)) {
        for (int x = 0; x < img.Width; ++x) {
            while (filled < bits) {
                // Data that ends before the last pixel is an error; bytes left over after the last
                // pixel are ignored.
                if (pos >= data.size()) Fail(13);
                acc |= uint32_t{static_cast<uint8_t>(data[pos++])} << filled;
                filled += 8;
            }
            img.Pixels[static_cast<size_t>(r) * img.Width + static_cast<size_t>(x)] = static_cast<uint8_t>(acc & mask);
            acc >>= bits;
            filled -= bits;
        }
        progress.At(done += img.Width);
    }
    progress.End();
}

// The smallest number of bits, at least 1, whose power of two holds count entries: 2 gives 1, 5
// gives 3 and 256 gives 8.
int SizeBits(size_t count) {
    int bits = 1;
    while ((size_t{1} << bits) < count) ++bits;
    return bits;
}

// The reading position over a byte string it does not own; the string must outlive the giflib
// handle that reads through it.
struct TReader {
    const std::string* bytes;
    size_t pos = 0;
    std::string signature;  // served in place of the first six bytes (giflib wants it in capitals)
};

// giflib's input callback. Near the end of the data it returns fewer bytes than asked for, which
// giflib takes as a failed read.
int ReadBytes(GifFileType* gif, GifByteType* dest, int count) {
    auto* r = static_cast<TReader*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(count), r->bytes->size() - r->pos);
    std::memcpy(dest, r->bytes->data() + r->pos, n);
    // Only positions inside the signature are overwritten, however giflib splits its reads; the
    // source bytes stay unchanged.
    for (size_t i = r->pos; i < std::min<size_t>(r->pos + n, r->signature.size()); ++i) dest[i - r->pos] = r->signature[i];
    r->pos += n;
    return static_cast<int>(n);
}

// giflib's output callback. It appends at once, and SaveToBytes relies on this when it changes the
// byte written last.
int WriteBytes(GifFileType* gif, const GifByteType* src, int count) {
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(src), static_cast<size_t>(count));
    return count;
}

// giflib's reading errors as our numbers.
[[noreturn]] void FailRead(int giflibError) {
    // Fail does not return, so the cases need no break. Lack of memory is thrown as bad_alloc and
    // leaves GifLastErrorCode as it was.
    switch (giflibError) {
        case D_GIF_ERR_NOT_GIF_FILE: Fail(1);
        case D_GIF_ERR_NO_COLOR_MAP: Fail(2);
        case D_GIF_ERR_WRONG_RECORD: Fail(4);
        case D_GIF_ERR_NO_IMAG_DSCR: Fail(18);
        case D_GIF_ERR_DATA_TOO_BIG: Fail(15);
        case D_GIF_ERR_IMAGE_DEFECT: Fail(13);
        case D_GIF_ERR_NOT_ENOUGH_MEM: throw std::bad_alloc();
        default: Fail(9);  // the data ended before the terminator
    }
}

// Lets a unique_ptr close the reading handle on each way out of LoadFromBytes, including throws;
// an error from closing is dropped.
struct TGifCloser {
    void operator()(GifFileType* g) const {
        int err = 0;
        DGifCloseFile(g, &err);
    }
};

// Copies the colours out, because giflib's map goes away with its handle. The map must not be
// null; the callers test that first.
TGifColorTable TableOf(const ColorMapObject* map) {
    TGifColorTable t;
    for (int i = 0; i < map->ColorCount; ++i) t.push_back({map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue});
    return t;
}

}  // namespace

EGifError::EGifError(int code, const std::string& message) : Exception("TGif: " + message), Code(code) {
    GifLastErrorCode = code;
    GifLastErrorText = message;
}

// A number outside the table, negative ones included, gives an empty text instead of reading past
// the array.
const char* GifErrorMessage(int code) {
    return code >= 0 && code < static_cast<int>(std::size(kMessages)) ? kMessages[code] : "";
}

// The checks and the colour search come before any member changes, so a refused bitmap leaves the
// image list and tables as they were.
void TGif::AddBitmap(const TRgbImage& bitmap) {
    if (bitmap.Width <= 0 || bitmap.Height <= 0 || bitmap.Width > 65535 || bitmap.Height > 65535 ||
        bitmap.Pixels.size() != static_cast<size_t>(bitmap.Width) * static_cast<size_t>(bitmap.Height))
        Fail(22);
    TGifImage image;
    image.Width = static_cast<uint16_t>(bitmap.Width);
    image.Height = static_cast<uint16_t>(bitmap.Height);
    image.LZWSize = 8;
    TGifColorTable table;
    // Exact colours first; then 3 bits per channel; then 3 bits of red and green and 2 of blue, which
    // leaves at most 256 colours, so the last pass always succeeds.
    if (!MakeTable(bitmap, 0xFFFFFF, table, image.Pixels, OnProgress) &&
        !MakeTable(bitmap, 0xE0E0E0, table, image.Pixels, OnProgress) &&
        !MakeTable(bitmap, 0xE0E0C0, table, image.Pixels, OnProgress))
        Fail(23);
    // Drops the cached drawing pictures, which are made again on first use.
    bitmaps_.clear();
    // A GIF table's size must be a power of two of at least 2, so the table is padded with black:
    // 5 colours become 8 entries, and a single colour becomes 2.
    table.resize(size_t{1} << SizeBits(std::max<size_t>(table.size(), 2)));
    Tables.push_back(std::move(table));
    image.TableIndex = static_cast<int>(Tables.size()) - 1;
    // The first table becomes the global one and the screen's colour settings follow it: 8 entries
    // give a ColorResolution of 3. Later images keep their own table as a local one.
    if (GlobalTableIndex < 0) {
        GlobalTableIndex = image.TableIndex;
        ColorResolution = SizeBits(Tables.back().size());
        SortFlag = false;
        BackgroundIndex = 0;
    } else {
        image.LocalTable = true;
    }
    // Only a screen without a size takes the picture's; later, larger pictures do not enlarge it.
    if (Width == 0 && Height == 0) {
        Width = image.Width;
        Height = image.Height;
    }
    Images.push_back(std::move(image));
    // Goes over the earlier images too, so each one has at least a graphic control extension, with
    // no delay and no transparency by default. Such extensions belong to GIF89a, hence the
    // signature below.
    for (auto& img : Images)
        if (img.Extensions.empty()) img.Extensions.push_back(TGifExtension{});
    Signature = "GIF89a";
}

void TGif::Assign(const TGif& source) {
    if (&source == this) return;
    // The source is turned into bytes before this object is emptied, so a source that cannot be
    // saved, such as one without images, throws and leaves this object unchanged.
    LoadFromBytes(source.SaveToBytes());
}

void TGif::Assign(const TRgbImage& bitmap) { AddBitmap(bitmap); }

int TGif::ImageDelay() const {
    for (const auto& img : Images)
        for (const auto& ext : img.Extensions)
            if (ext.Label == 0xF9 && ext.Delay != 0) return ext.Delay;
    return 0;
}

QVector<QRgb> TGif::Palette() const {
    QVector<QRgb> out;
    if (GlobalTableIndex < 0 || GlobalTableIndex >= static_cast<int>(Tables.size())) return out;
    for (const TGifColor& c : Tables[static_cast<size_t>(GlobalTableIndex)]) out.push_back(qRgb(c.R, c.G, c.B));
    return out;
}

void TGif::FreeImage() {
    // The animation is stopped before the images it steps through are removed.
    StopAnimation();
    Signature = "------";
    Width = Height = 0;
    ColorResolution = 0;
    SortFlag = false;
    BackgroundIndex = 0;
    AspectByte = 0;
    GlobalTableIndex = -1;
    Tables.clear();
    Images.clear();
    bitmaps_.clear();
}

std::string TGif::SaveToBytes() const {
    if (Images.empty()) Fail(18);
    // giflib writes into this string through WriteBytes, so it must stay in place until the handle
    // is closed.
    std::string out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, WriteBytes, &err);
    if (!gif) throw std::bad_alloc();
    // Frees the giflib handle before throwing, since no owner object does that here.
    auto closeAndFail = [&](int code) {
        int e = 0;
        EGifCloseFile(gif, &e);
        Fail(code);
    };
    const bool gif87 = Images.size() == 1 && Images[0].Extensions.empty();
    // Must come before the screen descriptor, because giflib writes the signature along with it. A
    // single image without extensions is written as GIF87a, everything else as GIF89a.
    EGifSetGifVersion(gif, !gif87);
    // Returns null for an index outside Tables, and giflib also gives null for a size that is not
    // a power of two. The unique_ptrs below free the maps on return and on throw.
    auto makeMap = [&](int tableIndex) -> ColorMapObject* {
        if (tableIndex < 0 || tableIndex >= static_cast<int>(Tables.size())) return nullptr;
        const auto& t = Tables[static_cast<size_t>(tableIndex)];
        std::vector<GifColorType> colors(t.size());
        for (size_t i = 0; i < t.size(); ++i) colors[i] = {t[i].R, t[i].G, t[i].B};
        return GifMakeMapObject(static_cast<int>(t.size()), colors.data());
    };
    std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> global(makeMap(GlobalTableIndex), GifFreeMapObject);
    // The file stores the colour resolution minus one, so a value of 0 is raised to 1.
    if (EGifPutScreenDesc(gif, Width, Height, std::max(ColorResolution, 1), BackgroundIndex, global.get()) == GIF_ERROR)
        closeAndFail(17);
    for (const auto& img : Images) {
        for (const auto& ext : img.Extensions) {
            int rc = GIF_OK;
            if (ext.Label == 0xF9) {
                // Packs disposal into bits 2 to 4, user input into bit 1 and transparency into bit
                // 0, then the delay low byte first. Disposal 2 with transparency gives 9; a delay
                // of 300 gives 0x2C, 0x01.
                const uint8_t body[4] = {
                    static_cast<uint8_t>((ext.Disposal & 7) << 2 | (ext.UserInput ? 2 : 0) | (ext.Transparent ? 1 : 0)),
                    static_cast<uint8_t>(ext.Delay & 0xFF), static_cast<uint8_t>(ext.Delay >> 8), ext.TransparentIndex};
                rc = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, body);
            } else if (ext.Label == 0xFE || ext.Label == 0x01 || ext.Label == 0xFF) {
                rc = EGifPutExtensionLeader(gif, ext.Label);
                // A comment has no fixed first block; plain text and application extensions must
                // write theirs before the data.
                if (rc != GIF_ERROR && ext.Label != 0xFE)
                    rc = EGifPutExtensionBlock(gif, static_cast<int>(ext.Header.size()), ext.Header.data());
                // Empty sub-blocks are skipped because a zero length marks the end of the
                // extension; a block's length is one byte, hence the limit of 255.
                for (const auto& b : ext.SubBlocks)
                    if (rc != GIF_ERROR && !b.empty()) rc = EGifPutExtensionBlock(gif, static_cast<int>(std::min<size_t>(b.size(), 255)), b.data());
                if (rc != GIF_ERROR) rc = EGifPutExtensionTrailer(gif);
            } else {
                // Closes by hand because closeAndFail passes on only a number, and error 6 needs
                // its text.
                int e = 0;
                EGifCloseFile(gif, &e);
                Fail(6, "unknown extension: " + Hex4(ext.Label));
            }
            if (rc == GIF_ERROR) closeAndFail(5);
        }
        std::unique_ptr<ColorMapObject, void (*)(ColorMapObject*)> local(img.LocalTable ? makeMap(img.TableIndex) : nullptr,
                                                                       GifFreeMapObject);
        if (img.LocalTable && !local) closeAndFail(20);
        if (!img.LocalTable && !global) closeAndFail(2);
        // The row pointers used below are worked out from Width and Height, so the pixel count
        // must match exactly before any row is encoded.
        if (img.Pixels.size() != static_cast<size_t>(img.Width) * img.Height) closeAndFail(19);
        if (EGifPutImageDesc(gif, img.Left, img.Top, img.Width, img.Height, img.Interlace, local.get()) == GIF_ERROR)
            closeAndFail(11);
        if (img.LZWSize == 0) {
            // giflib has just written its own minimum code size as the last byte; the uncompressed form
            // says 0 there and its data blocks are passed through as they are.
            out.back() = '\0';
            // The bit width comes from the image's table: 4 colours take 2 bits a pixel.
            const std::string data = SimpleEncode(img, SizeBits(Tables[static_cast<size_t>(img.TableIndex)].size()), OnProgress);
            // Splits the data into blocks led by their length: 600 bytes become blocks of 255, 255
            // and 90.
            for (size_t at = 0; at < data.size(); at += 255) {
                GifByteType block[256];
                const size_t n = std::min<size_t>(255, data.size() - at);
                block[0] = static_cast<GifByteType>(n);
                std::memcpy(block + 1, data.data() + at, n);
                if ((at == 0 ? EGifPutCode(gif, 0, block) : EGifPutCodeNext(gif, block)) == GIF_ERROR) closeAndFail(14);
            }
            // The null block writes the zero length that ends this image's data.
            if (EGifPutCodeNext(gif, nullptr) == GIF_ERROR) closeAndFail(14);
            continue;
        }
        // giflib codes rows in the order they are given; an interlaced image is given in its four passes.
        TGifProgressSteps progress(OnProgress, "LZW encode image", static_cast<int64_t>(img.Pixels.size()));
        int64_t done = 0;
        for (int r : RowOrder(img)) {
            // The cast is needed only because giflib's function takes a pointer to non-const
            // pixels.
            auto* line = const_cast<GifPixelType*>(img.Pixels.data() + static_cast<size_t>(r) * img.Width);
            if (EGifPutLine(gif, line, img.Width) == GIF_ERROR) closeAndFail(14);
            progress.At(done += img.Width);
        }
        progress.End();
    }
    // Closing writes the GIF terminator, so the string is complete only after this call succeeds.
    if (EGifCloseFile(gif, &err) == GIF_ERROR) Fail(9);
    return out;
}

// The bytes are complete before the file is touched, so an image that cannot be encoded leaves an
// existing file alone.
void TGif::SaveToFile(const std::string& fileName) const { WriteFileAtomic(fileName, SaveToBytes()); }

void TGif::LoadFromBytes(const std::string& bytes) {
    // The old contents go first, so they are lost even when reading fails; a failure midway leaves
    // the images finished before it.
    FreeImage();
    if (bytes.size() < 6) Fail(1);
    std::string sig = bytes.substr(0, 6);
    for (char& c : sig) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (sig != "GIF87A" && sig != "GIF89A") Fail(1);
    // The capitals are for giflib only: a file starting with "gif87a" is served as "GIF89a", while
    // Signature keeps its own spelling. The reader is declared before the handle so that it
    // outlives it.
    TReader reader{&bytes, 0, sig.substr(0, 3) + "89a"};
    int err = 0;
    std::unique_ptr<GifFileType, TGifCloser> gif(DGifOpen(&reader, ReadBytes, &err));
    if (!gif) FailRead(err == D_GIF_ERR_READ_FAILED ? D_GIF_ERR_EOF_TOO_SOON : err);
    Signature = bytes.substr(0, 6);
    Width = static_cast<uint16_t>(gif->SWidth);
    Height = static_cast<uint16_t>(gif->SHeight);
    ColorResolution = gif->SColorResolution;
    BackgroundIndex = gif->SBackGroundColor;
    AspectByte = gif->AspectByte;
    if (gif->SColorMap) {
        Tables.push_back(TableOf(gif->SColorMap));
        // FreeImage emptied Tables, so the global table, when there is one, is at index 0.
        GlobalTableIndex = 0;
        SortFlag = gif->SColorMap->SortFlag;
    }
    // Extensions stand before the image they apply to, so they wait here until that image has been
    // read.
    std::vector<TGifExtension> pending;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) FailRead(gif->Error);
        if (type == TERMINATE_RECORD_TYPE) break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) FailRead(gif->Error);
            TGifExtension ext;
            ext.Label = static_cast<uint8_t>(code);
            if (code == GRAPHICS_EXT_FUNC_CODE) {
                // The first byte of a giflib block is its length and the content starts at index
                // 1; the fields below need all 4 bytes.
                if (!block || block[0] != 4) Fail(5);
                ext.Disposal = (block[1] >> 2) & 7;
                ext.UserInput = (block[1] & 2) != 0;
                ext.Transparent = (block[1] & 1) != 0;
                ext.Delay = static_cast<uint16_t>(block[2] | block[3] << 8);
                ext.TransparentIndex = block[4];
            } else if (code == PLAINTEXT_EXT_FUNC_CODE || code == APPLICATION_EXT_FUNC_CODE) {
                const int size = code == PLAINTEXT_EXT_FUNC_CODE ? 12 : 11;
                if (!block || block[0] != size) Fail(5);
                ext.Header.assign(reinterpret_cast<const char*>(block + 1), static_cast<size_t>(size));
            } else if (code == COMMENT_EXT_FUNC_CODE) {
                // An empty comment gives no block at all, so it is kept as an extension without
                // sub-blocks.
                if (block) ext.SubBlocks.emplace_back(reinterpret_cast<const char*>(block + 1), block[0]);
            } else {
                Fail(6, "unknown extension: " + Hex4(code));
            }
            // Reads up to the null block, which also brings giflib to the start of the next
            // record.
            for (;;) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) FailRead(gif->Error);
                if (!block) break;
                if (code == GRAPHICS_EXT_FUNC_CODE) Fail(7);  // a control block has no data after it
                ext.SubBlocks.emplace_back(reinterpret_cast<const char*>(block + 1), block[0]);
            }
            pending.push_back(std::move(ext));
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) Fail(4);
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) FailRead(gif->Error);
        const GifImageDesc& d = gif->Image;
        // Checked before Pixels is allocated. The product is taken in 64 bits because 65535 x
        // 65535 does not fit an int.
        if (d.Width <= 0 || d.Height <= 0 || static_cast<int64_t>(d.Width) * d.Height > kGifMaxPixels) Fail(15);
        TGifImage img;
        img.Left = static_cast<uint16_t>(d.Left);
        img.Top = static_cast<uint16_t>(d.Top);
        img.Width = static_cast<uint16_t>(d.Width);
        img.Height = static_cast<uint16_t>(d.Height);
        img.Interlace = d.Interlace;
        // A local table is appended and gets its own index; images without one share the global
        // index, and an image with neither is refused.
        if (d.ColorMap) {
            Tables.push_back(TableOf(d.ColorMap));
            img.TableIndex = static_cast<int>(Tables.size()) - 1;
            img.LocalTable = true;
            img.Sort = d.ColorMap->SortFlag;
        } else if (GlobalTableIndex >= 0) {
            img.TableIndex = GlobalTableIndex;
        } else {
            Fail(2);
        }
        // giflib reads nothing ahead: the byte before its position is the image's minimum code size.
        img.LZWSize = static_cast<uint8_t>(bytes[reader.pos - 1]);
        if (img.LZWSize > 8) Fail(12);
        img.Pixels.resize(static_cast<size_t>(img.Width) * img.Height);
        if (img.LZWSize == 0) {
            std::string data;
            int codeSize = 0;
            GifByteType* block = nullptr;
            if (DGifGetCode(gif.get(), &codeSize, &block) == GIF_ERROR) FailRead(gif->Error);
            while (block) {
                data.append(reinterpret_cast<const char*>(block + 1), block[0]);
                // One byte gives the bit width and each pixel takes at most one more, so 100
                // pixels need at most 101 bytes. The check inside the loop stops oversized data
                // from piling up in memory.
                if (data.size() > static_cast<size_t>(img.Pixels.size()) + 2) Fail(13);  // more than 8 bits a pixel
                if (DGifGetCodeNext(gif.get(), &block) == GIF_ERROR) FailRead(gif->Error);
            }
            SimpleDecode(data, img, OnProgress);
            if (ProgressiveDisplay)
                for (int r : RowOrder(img)) DrawDecodedRow(img, r);
        } else {
            TGifProgressSteps progress(OnProgress, "LZW decode image", static_cast<int64_t>(img.Pixels.size()));
            int64_t done = 0;
            for (int r : RowOrder(img)) {
                // giflib delivers rows in file order, and r places each at its real position in
                // the picture.
                if (DGifGetLine(gif.get(), img.Pixels.data() + static_cast<size_t>(r) * img.Width, img.Width) == GIF_ERROR)
                    Fail(13);
                DrawDecodedRow(img, r);
                progress.At(done += img.Width);
            }
            progress.End();
        }
        img.Extensions = std::move(pending);
        // A moved-from vector has no guaranteed contents, so it is cleared before the next image's
        // extensions are gathered.
        pending.clear();
        Images.push_back(std::move(img));
    }
    // Extensions after the last image have no image to belong to and are refused.
    if (!pending.empty()) Fail(10);
    if (Images.empty()) Fail(18);
}

void TGif::LoadFromFile(const std::string& fileName) { LoadFromBytes(ReadWholeFile(fileName)); }

TRgbImage TGif::ImageBitmap(int index) const {
    if (index < 0 || index >= static_cast<int>(Images.size())) Fail(11);
    const TGifImage& img = Images[static_cast<size_t>(index)];
    // TableIndex is used unchecked; AddBitmap and LoadFromBytes both set it to an existing table.
    const TGifColorTable& t = Tables[static_cast<size_t>(img.TableIndex)];
    TRgbImage out;
    out.Width = img.Width;
    out.Height = img.Height;
    out.Pixels.resize(img.Pixels.size());
    for (size_t i = 0; i < img.Pixels.size(); ++i) {
        // An index beyond the table gives black: index 6 with a table of 4 entries becomes
        // 0x000000.
        const TGifColor c = img.Pixels[i] < t.size() ? t[img.Pixels[i]] : TGifColor{};
        out.Pixels[i] = uint32_t{c.R} << 16 | uint32_t{c.G} << 8 | c.B;
    }
    return out;
}

}  // namespace nv::tessaly
