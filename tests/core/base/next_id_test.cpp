#include "core/base/next_id.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace nv {
namespace {

constexpr int32_t kMax = INT32_MAX;

TEST(NextFreeIdTest, CountsOnBelowTheTopAndSearchesTheLowestFreeIdAtIt) {
    struct Case {
        int32_t lastId;
        std::set<int32_t> taken;
        int32_t wantId;
        int32_t wantLastId;
    };
    const Case cases[] = {
        {0, {}, 1, 1},
        {41, {1, 2, 41}, 42, 42},               // below the top the count is trusted as it is
        {kMax - 1, {1, kMax - 1}, kMax, kMax},  // the top itself is still a valid id
        {kMax, {kMax}, 1, kMax},
        {kMax, {1, 2, 3, 5, kMax}, 4, kMax},
        {-7, {}, 1, -7},  // a damaged count below 0 never gives 0 or a negative id
        {-1, {1, 2, 5}, 3, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "lastId " << c.lastId);
        int32_t lastId = c.lastId;
        const int32_t id = NextFreeId(lastId, [&](int32_t i) { return c.taken.count(i) > 0; });
        EXPECT_EQ(id, c.wantId);
        EXPECT_EQ(lastId, c.wantLastId);
    }
}

TEST(NextFreeIdTest, RepeatedCallsAtTheTopEachGiveAnIdNoOtherRecordHolds) {
    std::set<int32_t> held = {kMax, 2, 4};
    int32_t lastId = kMax;
    for (int i = 0; i < 4; ++i) {
        const int32_t id = NextFreeId(lastId, [&](int32_t v) { return held.count(v) > 0; });
        ASSERT_GT(id, 0);
        EXPECT_TRUE(held.insert(id).second) << id;
        EXPECT_EQ(lastId, kMax);
    }
    EXPECT_EQ(held, (std::set<int32_t>{1, 2, 3, 4, 5, 6, kMax}));
}

}  // namespace
}  // namespace nv
