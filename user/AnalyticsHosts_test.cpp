/*
 * Tests host selection first with the override cleared, then with it set, while the fixture
 * restores the variable's earlier state after each test.
 */
#include "user/AnalyticsHosts.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

namespace {

// Keeps the environment variable as it was around each test.
class AnalyticsHostsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = qgetenv(AnalyticsHosts::kOverrideVariable);
        // qgetenv yields an empty array both when the variable is unset and when it is set empty,
        // so presence is recorded separately for TearDown.
        wasSet_ = qEnvironmentVariableIsSet(AnalyticsHosts::kOverrideVariable);
        qunsetenv(AnalyticsHosts::kOverrideVariable);
    }
    void TearDown() override
    {
        if (wasSet_)
            qputenv(AnalyticsHosts::kOverrideVariable, saved_);
        else
            qunsetenv(AnalyticsHosts::kOverrideVariable);
    }

private:
    QByteArray saved_;
    bool wasSet_ = false;
};

TEST_F(AnalyticsHostsTest, OnlyLanguageOneUsesItsOwnHost)
{
    const QString other = AnalyticsHosts::forLanguage(0);
    EXPECT_FALSE(other.isEmpty());
    EXPECT_NE(AnalyticsHosts::forLanguage(1), other);
    // Codes around and beyond 1, negatives included, must all fall back to the shared host.
    for (int code : {2, 3, 5, 11, -1, 12}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(AnalyticsHosts::forLanguage(code), other);
    }
}

TEST_F(AnalyticsHostsTest, EnvironmentReplacesBothHosts)
{
    qputenv(AnalyticsHosts::kOverrideVariable, "127.0.0.1:4567");
    // The value is returned whole, port included, for both language kinds.
    EXPECT_EQ(AnalyticsHosts::forLanguage(1), QStringLiteral("127.0.0.1:4567"));
    EXPECT_EQ(AnalyticsHosts::forLanguage(0), QStringLiteral("127.0.0.1:4567"));
}

} // namespace
