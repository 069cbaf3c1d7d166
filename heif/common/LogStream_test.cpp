/*
 * Tests the log streams: the level a fresh process starts at, where each stream writes, and which
 * streams each level lets through. Every fixture test sets the level back to 1 when it ends.
 */
#include "heif/common/LogStream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class LogStreamTest : public testing::Test
{
protected:
    // Restores the starting level so that later tests see the same default.
    void TearDown() override { setLogLevel(1); }
};

// Checked in a fresh process: any test before this one may have set a level.
void exitWithStartingLevel()
{
    const bool warnings = logWarning().isEnabled() && logError().isEnabled();
    const bool info = logInfo().isEnabled();
    // Exits with 0 on the expected start; otherwise it exits with 10 plus the level it found, so
    // the failure shows that level.
    std::_Exit(warnings && !info ? 0 : 10 + getLogLevel());
}

TEST(LogStreamStartTest, AProcessStartsWritingErrorsAndWarningsButNotInfo)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // runs the program anew, not a fork of this one
    EXPECT_EXIT(exitWithStartingLevel(), testing::ExitedWithCode(0), "");
    // Puts back the caller's death test style so that later death tests run as before.
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(LogStreamTest, WarningsGoToStandardOutputAndErrorsToStandardError)
{
    setLogLevel(1);
    testing::internal::CaptureStdout();
    logWarning() << "warned " << 42 << std::endl;
    logInfo() << "informed" << std::endl;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "warned 42\n");

    testing::internal::CaptureStderr();
    logError() << "failed" << std::endl;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "failed\n");
}

TEST_F(LogStreamTest, LevelSelectsStreams)
{
    struct Case {
        int level;
        std::string out;
        std::string err;
    };
    // Level -1 silences even errors, and each step up adds one stream. For example, level 2 writes
    // "w\ni\n" to standard output and "e\n" to standard error.
    const Case cases[] = {
        {-1, "", ""},
        {0, "", "e\n"},
        {1, "w\n", "e\n"},
        {2, "w\ni\n", "e\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        setLogLevel(c.level);
        // Both streams are captured before any write, so each case sees only its own output.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        logError() << "e" << std::endl;
        logWarning() << "w" << std::endl;
        logInfo() << "i" << std::endl;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(err, c.err);
    }
}

}  // namespace
