#include "app/ServerBase.h"

#include "app/NSWindowControllerCheckUpdateApp.h"
#include "testing/ScopedEnvironmentVariable.h"
#include "user/HttpApi.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(ServerBaseTest, OnlyHttpAddressesWithAHostAreBases)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", true},
        {"https://staging.example", true},
        {"HTTP://127.0.0.1", true},
        {"", false},
        {"127.0.0.1:8080", false},
        {"ftp://127.0.0.1", false},
        {"http://", false},
        {"file:///tmp/x", false},
        {"http://exa mple", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ServerBase::parse(QString::fromUtf8(c.text)).has_value(), c.valid);
    }
}

TEST(ServerBaseTest, RebaseKeepsPathAndQueryAndTakesSchemeHostAndPort)
{
    struct Case {
        const char* address;
        const char* base;
        const char* rebased;
        const char* authority;
    };
    const Case cases[] = {
        {"https://account.photoveer.example/v1.0", "http://127.0.0.1:8080", "http://127.0.0.1:8080/v1.0",
         "127.0.0.1:8080"},
        {"https://www.example/update/linux.json?x=1", "http://127.0.0.1", "http://127.0.0.1/update/linux.json?x=1",
         "127.0.0.1"},
        {"http://user:pw@www.example:81/a", "https://127.0.0.1:9", "https://127.0.0.1:9/a", "127.0.0.1:9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::optional<QUrl> base = ServerBase::parse(QString::fromUtf8(c.base));
        ASSERT_TRUE(base);
        EXPECT_EQ(ServerBase::rebase(QString::fromUtf8(c.address), *base), QString::fromUtf8(c.rebased));
        EXPECT_EQ(ServerBase::authority(*base), QString::fromUtf8(c.authority));
    }
}

TEST(ServerBaseTest, ApplyAimsAccountServersAndUpdateDocumentUnlessItsOwnVariableIsSet)
{
    const char* updateVariable = NSWindowControllerCheckUpdateApp::kUrlOverrideVariable;
    const std::optional<QUrl> base = ServerBase::parse(QStringLiteral("http://127.0.0.1:4000"));
    ASSERT_TRUE(base);
    const testing_support::ScopedEnvironmentVariable unset(updateVariable, std::nullopt);

    HttpApi api(QStringLiteral("0"), QStringLiteral("0123456789abcdef"), QStringLiteral("1.0.0"));
    ServerBase::apply(*base, api, QStringLiteral("https://www.example/update/linux.json"));
    EXPECT_EQ(api.CN_UrlHTTP(), QStringLiteral("http://127.0.0.1:4000/v1.0"));
    EXPECT_EQ(api.EN_UrlHTTP(), QStringLiteral("http://127.0.0.1:4000/v1.0"));
    EXPECT_TRUE(api.WXLoginUrl().startsWith(QStringLiteral("http://127.0.0.1:4000/")));
    EXPECT_EQ(qEnvironmentVariable(updateVariable), QStringLiteral("http://127.0.0.1:4000/update/linux.json"));

    const testing_support::ScopedEnvironmentVariable own(updateVariable, "http://127.0.0.1:5000/own.json");
    ServerBase::apply(*base, api, QStringLiteral("https://www.example/update/linux.json"));
    EXPECT_EQ(qEnvironmentVariable(updateVariable), QStringLiteral("http://127.0.0.1:5000/own.json"));
}

} // namespace
