// TGif's drawing: the images' pictures (see-through where their control extension says), stretched
// onto a canvas, the background, and the animation of several images on a timer.
#include <QPainter>
#include <QTimer>

#include "analyzer/gif_image.h"
#include "analyzer/gif_progress.h"

namespace nv::tessaly {

namespace {

// Delays are in hundredths of a second.
constexpr int kDelayUnitMs = 10;
// The number of rounds a negative loop count stands for.
constexpr int kEndlessLoops = 32767;

// The first control extension, or null. The pointer goes into the image's own list, so it holds
// only until that list changes.
const TGifExtension* ControlOf(const TGifImage& img) {
    for (const auto& ext : img.Extensions)
        if (ext.Label == 0xF9) return &ext;
    return nullptr;
}

}  // namespace

TGif::TGif() = default;

TGif::TGif(const TRgbImage& bitmap) { AddBitmap(bitmap); }

TGif::~TGif() = default;

bool TGif::Transparent() const {
    for (const auto& img : Images)
        if (const TGifExtension* c = ControlOf(img); c && c->Transparent) return true;
    return false;
}

// Switching on takes the image's bottom-left pixel as the see-through index: with Width 4 and
// Height 3 that is Pixels[8]. Switching off leaves the stored index alone.
void TGif::SetTransparent(bool on) {
    for (auto& img : Images) {
        if (!ControlOf(img)) img.Extensions.insert(img.Extensions.begin(), TGifExtension{});
        for (auto& ext : img.Extensions) {
            if (ext.Label != 0xF9) continue;
            ext.Transparent = on;
            if (on && !img.Pixels.empty())
                ext.TransparentIndex = img.Pixels[static_cast<size_t>(img.Height - 1) * img.Width];
            // Only the first control extension is changed, the same one ControlOf reads.
            break;
        }
    }
    // The kept pictures have the old transparency drawn into them, so they must be made anew.
    bitmaps_.clear();
}

// Taken from the first image that is see-through; an index beyond its colour table gives the
// default colour, and no such image gives black.
QRgb TGif::TransparentColor() const {
    for (const auto& img : Images) {
        const TGifExtension* c = ControlOf(img);
        if (!c || !c->Transparent) continue;
        const TGifColorTable& t = Tables[static_cast<size_t>(img.TableIndex)];
        const TGifColor color = c->TransparentIndex < t.size() ? t[c->TransparentIndex] : TGifColor{};
        return qRgb(color.R, color.G, color.B);
    }
    return qRgb(0, 0, 0);
}

// Makes the picture on first use and keeps it in bitmaps_. The reference points into that vector,
// so SetTransparent or a changed number of images can end it.
const QImage& TGif::DrawingBitmap(int index) const {
    const TRgbImage rgb = ImageBitmap(index);  // checks the index
    bitmaps_.resize(Images.size());
    QImage& out = bitmaps_[static_cast<size_t>(index)];
    if (!out.isNull()) return out;
    const TGifImage& img = Images[static_cast<size_t>(index)];
    const TGifExtension* control = ControlOf(img);
    const bool seeThrough = control && control->Transparent;
    TGifProgressSteps progress(OnProgress, "make bitmap", static_cast<int64_t>(img.Pixels.size()));
    QImage picture(img.Width, img.Height, seeThrough ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < img.Height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < img.Width; ++x) {
            const size_t i = static_cast<size_t>(y) * img.Width + static_cast<size_t>(x);
            // The top byte is alpha: 0 lets the canvas show through, FF makes the pixel opaque.
            line[x] = seeThrough && img.Pixels[i] == control->TransparentIndex ? qRgba(0, 0, 0, 0) : (0xFF000000u | rgb.Pixels[i]);
        }
        progress.At(static_cast<int64_t>(y + 1) * img.Width);
    }
    progress.End();
    out = std::move(picture);
    return out;
}

QRect TGif::TargetRect() const { return rect_.isEmpty() ? QRect(0, 0, Width, Height) : rect_; }

// The animation stops first, so no tick draws the old run onto the new canvas. The canvas is not
// owned and must live as long as it is set here.
void TGif::SetCanvas(QImage* canvas, const QRect& rect) {
    StopAnimation();
    canvas_ = canvas;
    rect_ = rect;
}

void TGif::DrawImage(int index) {
    // Made before the canvas is checked, so the index check and the kept picture come even without
    // a canvas.
    const QImage& picture = DrawingBitmap(index);
    if (!canvas_) return;
    QPainter p(canvas_);
    p.drawImage(TargetRect(), picture);
}

// Works from the colour indexes directly, since a kept picture needs the whole image. Transparency
// is not applied here.
void TGif::DrawDecodedRow(const TGifImage& img, int row) {
    if (!ProgressiveDisplay || !canvas_ || img.Width == 0 || img.Height == 0) return;
    const TGifColorTable& t = Tables[static_cast<size_t>(img.TableIndex)];
    QImage line(img.Width, 1, QImage::Format_RGB32);
    auto* out = reinterpret_cast<QRgb*>(line.scanLine(0));
    const uint8_t* in = img.Pixels.data() + static_cast<size_t>(row) * img.Width;
    for (int x = 0; x < img.Width; ++x) {
        const TGifColor c = in[x] < t.size() ? t[in[x]] : TGifColor{};
        out[x] = qRgb(c.R, c.G, c.B);
    }
    // The row's share of the rectangle, so that the rows of the whole image tile it.
    const QRect r = TargetRect();
    // Four rows on a height of 10 start at 0, 2, 5 and 7, and the last ends at 10; the product is
    // 64-bit so that it can't overflow.
    const int top = r.top() + static_cast<int>(static_cast<int64_t>(row) * r.height() / img.Height);
    const int bottom = r.top() + static_cast<int>(static_cast<int64_t>(row + 1) * r.height() / img.Height);
    // When shrinking, some rows get no pixel: of 10 rows on a height of 4, row 0 runs from 0 to 0.
    if (bottom <= top) return;
    QPainter p(canvas_);
    p.drawImage(QRect(r.left(), top, r.width(), bottom - top), line);
}

void TGif::DrawBackground() {
    if (!canvas_ || GlobalTableIndex < 0) return;
    const TGifColorTable& t = Tables[static_cast<size_t>(GlobalTableIndex)];
    const TGifColor c = BackgroundIndex >= 0 && BackgroundIndex < static_cast<int>(t.size()) ? t[static_cast<size_t>(BackgroundIndex)] : TGifColor{};
    QPainter p(canvas_);
    p.fillRect(TargetRect(), QColor(c.R, c.G, c.B));
}

// A single image is drawn once, whatever the loop count; several images with a count of 0 draw
// nothing.
void TGif::AnimateImage(int loops) {
    StopAnimation();
    if (Images.empty()) return;
    if (Images.size() == 1) {
        DrawImage(0);
        return;
    }
    if (loops == 0) return;
    loopsLeft_ = loops < 0 ? kEndlessLoops : loops;
    animFrame_ = 0;
    DrawImage(0);
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        // The timer belongs to this object, so the captured pointer can't outlive it.
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { AnimationTick(); });
    }
    // At least one unit, so a delay of 0 gives 10 ms rather than a timer that fires without pause.
    timer_->start(std::max(1, ImageDelay()) * kDelayUnitMs);
}

bool TGif::Animating() const { return timer_ && timer_->isActive(); }

void TGif::AnimationTick() {
    if (!Animating()) return;
    // A round ends after the last image has had its time. With two images and one loop, the first
    // tick draws image 1 and the second stops, leaving image 1 on the canvas.
    if (animFrame_ + 1 >= static_cast<int>(Images.size())) {
        if (--loopsLeft_ <= 0) {
            StopAnimation();
            return;
        }
        animFrame_ = 0;
    } else {
        ++animFrame_;
    }
    DrawImage(animFrame_);
}

// The timer object is kept, and the next AnimateImage starts it again.
void TGif::StopAnimation() {
    if (timer_) timer_->stop();
}

}  // namespace nv::tessaly
