#pragma once
// Elapsed time of a check on the monotonic clock: reply times must not follow changes of the wall clock
// (or a test's replaced clock).
#include <chrono>
#include <cstdint>
#include <string>

namespace nv {

class TElapsed {
public:
    TElapsed() : start_(std::chrono::steady_clock::now()) {}
    int64_t Ms() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_)
            .count();
    }
    std::string MsText() const { return std::to_string(Ms()) + " ms"; }

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace nv
