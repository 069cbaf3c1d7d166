#include "heif/common/LogStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class LogStreamTest : public testing::Test
{
protected:
    void TearDown() override { setLogLevel(1); }
};

TEST_F(LogStreamTest, StartingLevelWritesWarningsButNotInfo)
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
    const Case cases[] = {
        {-1, "", ""},
        {0, "", "e\n"},
        {1, "w\n", "e\n"},
        {2, "w\ni\n", "e\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        setLogLevel(c.level);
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
