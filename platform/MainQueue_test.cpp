/*
 * Posts tasks from a worker thread and then pumps the test thread's event loop until the tasks
 * have run.
 */
#include "platform/MainQueue.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(MainQueueTest, TasksFromAnyThreadRunOnTheGuiThreadInOrderAfterCurrentWork)
{
    std::vector<int> order;
    bool ranOnMain = true;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            MainQueue::async([&order, &ranOnMain, i] {
                ranOnMain = ranOnMain && MainQueue::isMainThread();
                order.push_back(i);
            });
    });
    worker.join();
    // The worker has finished, but nothing runs until the test thread processes events; qWaitFor
    // does that for up to two seconds.
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }, 2000));
    // Tasks posted from one thread run in the order they were posted.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(MainQueue::isMainThread());
}

} // namespace
