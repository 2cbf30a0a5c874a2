#pragma once
// The next id of a list that counts its ids up from a stored last id (folders, profiles). Ids are
// saved as signed 32-bit numbers, and 0 stands for "none" or a built-in record in some lists (the
// default palette), so a new id is always within 1..INT32_MAX: counting on past INT32_MAX would give
// a negative id.
#include <cstdint>
#include <functional>
#include <limits>

namespace nv {

// Returns lastId + 1 and stores it in lastId while that stays within 1..INT32_MAX. Once the count
// has reached INT32_MAX, returns the lowest id >= 1 for which taken() is false and leaves lastId at
// INT32_MAX, so every later call searches again instead of wrapping round. A count below 0 (a
// damaged file's) says nothing of the ids held, so it is searched the same way and left as it is.
// Returns 0 only when every id from 1 to INT32_MAX is taken, which no list held in memory reaches.
inline int32_t NextFreeId(int32_t& lastId, const std::function<bool(int32_t)>& taken) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    const auto lowestFree = [&]() -> int32_t {
        for (int32_t id = 1;; ++id) {
            if (!taken(id)) return id;
            if (id == kMax) return 0;
        }
    };
    if (lastId >= kMax) {
        lastId = kMax;
        return lowestFree();
    }
    if (lastId < 0) return lowestFree();
    return ++lastId;
}

}  // namespace nv
