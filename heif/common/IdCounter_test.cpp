/*
 * Tests getNextId's starting value, how offsets advance the shared counter, wrap-around at the end
 * of the int range, and that concurrent callers never receive the same ID. Each test resets the
 * counter before and after, because the counter is process-wide.
 */
#include "heif/common/IdCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(IdCounterTest, OffsetsAdvanceTheCounter)
{
    resetNextId();
    EXPECT_EQ(getNextId(0), 20000);
    EXPECT_EQ(getNextId(0), 20001);
    resetNextId();
    // 20000 + 1000 is returned, and the counter moves to 21001.
    EXPECT_EQ(getNextId(1000), 21000);
    EXPECT_EQ(getNextId(0), 21001);
    resetNextId();
}

TEST(IdCounterTest, TheCounterWrapsAtTheEndOfTheRange)
{
    constexpr int max = std::numeric_limits<int>::max();
    constexpr int min = std::numeric_limits<int>::min();
    resetNextId();
    // 20000 + (max - 20001) = max - 1 is returned, and the counter moves to max.
    EXPECT_EQ(getNextId(max - 20001), max - 1);
    // max + 1000 wraps to min + 999; the counter becomes min + 1000.
    EXPECT_EQ(getNextId(1000), min + 999);
    EXPECT_EQ(getNextId(0), min + 1000);
    resetNextId();
}

TEST(IdCounterTest, ConcurrentCallersGetDistinctIds)
{
    resetNextId();
    constexpr int threads = 4;
    constexpr int perThread = 1000;
    std::vector<std::vector<int>> drawn(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&drawn, t] {
            for (int i = 0; i < perThread; ++i) {
                drawn[static_cast<std::size_t>(t)].push_back(getNextId(0));
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    std::set<int> unique;
    for (const auto& ids : drawn) {
        unique.insert(ids.begin(), ids.end());
    }
    // All 4000 IDs are distinct only if each value is handed out once.
    EXPECT_EQ(unique.size(), static_cast<std::size_t>(threads * perThread));
    resetNextId();
}

}  // namespace
