#pragma once
// The next id a list hands out: one above the last one given, and once that would run past the range of
// an int32, the lowest id from 1 up that no record holds, so an id never wraps round to a negative one.
#include <cstdint>
#include <functional>
#include <limits>

namespace nv {

inline int32_t NextFreeId(int32_t& lastId, const std::function<bool(int32_t)>& taken) {
    if (lastId < std::numeric_limits<int32_t>::max()) return ++lastId;
    int32_t id = 1;
    while (id < std::numeric_limits<int32_t>::max() && taken(id)) ++id;
    return id;
}

}  // namespace nv
