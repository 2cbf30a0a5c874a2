#pragma once
// Reports one long step of TGif to its progress handler: the start, each advance of 100 pixels or
// more, and the end.
#include <cstdint>
#include <string>

#include "analyzer/gif_image.h"

namespace nv::tessaly {

class TGifProgressSteps {
public:
    TGifProgressSteps(const TGifProgress& handler, const char* message, int64_t total)
        : handler_(handler), message_(message), total_(total) {
        if (handler_) handler_(TGifProgressStage::Starting, 0, message_);
    }
    // Position: pixels done so far.
    void At(int64_t position) {
        if (!handler_ || position - last_ < 100) return;
        last_ = position;
        handler_(TGifProgressStage::Running, total_ > 0 ? static_cast<int>(position * 100 / total_) : 100, message_);
    }
    void End() {
        if (handler_) handler_(TGifProgressStage::Ending, 100, message_);
    }
    bool Wanted() const { return static_cast<bool>(handler_); }

private:
    const TGifProgress& handler_;
    std::string message_;
    int64_t total_;
    int64_t last_ = 0;
};

}  // namespace nv::tessaly
