// tessaly's GIF reader over outside bytes; what it reads is written again and read back, and drawn.
#include "tests/fuzz/fuzz_input.h"

#include "analyzer/gif_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        nv::tessaly::TGif gif;
        // Rows are drawn as they are decoded.
        QImage canvas(32, 32, QImage::Format_RGB32);
        gif.SetCanvas(&canvas, QRect(0, 0, 32, 32));
        gif.ProgressiveDisplay = true;
        gif.LoadFromBytes(nvfuzz::Bytes(data, size));
        nv::tessaly::TGif again;
        again.LoadFromBytes(gif.SaveToBytes());
        for (size_t i = 0; i < again.Images.size(); ++i) again.ImageBitmap(static_cast<int>(i));
        // The drawing pictures, plain and with each image's bottom-left colour see-through.
        for (bool seeThrough : {false, true}) {
            gif.SetTransparent(seeThrough);
            for (int i = 0; i < gif.ImageCount(); ++i) gif.DrawingBitmap(i);
        }
    } catch (const nv::Exception&) {
    }
    return 0;
}
