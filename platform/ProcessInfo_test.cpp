/*
 * Checks isRunning on the test's own process, on process 1, on a child that has ended and been
 * reaped, and on ids outside the positive range of pid_t.
 */
#include "platform/ProcessInfo.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ProcessInfo, TellsARunningProcessFromOneThatHasEnded)
{
    EXPECT_TRUE(ProcessInfo::isRunning(QCoreApplication::applicationPid()));
    EXPECT_TRUE(ProcessInfo::isRunning(1));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    // Once the child is reaped its id names no process, so kill reports ESRCH.
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(ProcessInfo::isRunning(child));
    EXPECT_TRUE(ProcessInfo::isRunning(0));
    EXPECT_TRUE(ProcessInfo::isRunning(qint64(1) << 40));
}

} // namespace
