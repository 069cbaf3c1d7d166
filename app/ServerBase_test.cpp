/*
 * Tests ServerBase in four parts: which texts parse as bases, how rebase and authority combine an
 * address with a base, that apply retargets the account addresses of an HttpApi, and that
 * rebasedFromEnvironment follows the environment variable. Each environment change is made through
 * a scoped guard that undoes it when its block ends.
 */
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
    // Only http or https, in any letter case, with a non-empty host is accepted. A bare
    // "host:port", any other scheme, an empty host or a space in the host is refused.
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
    // The third case shows the address's user info and its own port both giving way to the base's.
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

TEST(ServerBaseTest, ApplyAimsTheAccountServersAtTheBase)
{
    const std::optional<QUrl> base = ServerBase::parse(QStringLiteral("http://127.0.0.1:4000"));
    ASSERT_TRUE(base);
    HttpApi api(QStringLiteral("0"), QStringLiteral("0123456789abcdef"), QStringLiteral("1.0.0"));
    ServerBase::apply(*base, api);
    EXPECT_EQ(api.CN_UrlHTTP(), QStringLiteral("http://127.0.0.1:4000/v1.0"));
    EXPECT_EQ(api.EN_UrlHTTP(), QStringLiteral("http://127.0.0.1:4000/v1.0"));
    EXPECT_TRUE(api.WXLoginUrl().startsWith(QStringLiteral("http://127.0.0.1:4000/")));
    // Each social login platform checked gets the same rebased address.
    for (std::int64_t platform : {5, 6, 7})
        EXPECT_EQ(api.SocialLoginUrl(platform), QStringLiteral("http://127.0.0.1:4000/twitter/authorization.html"));
}

TEST(ServerBaseTest, UpdateDocumentFollowsTheBaseUnlessItsOwnVariableIsSet)
{
    const char* updateVariable = NSWindowControllerCheckUpdateApp::kUrlOverrideVariable;
    const testing_support::ScopedEnvironmentVariable base(ServerBase::kVariable, "http://127.0.0.1:4000");
    // The update check's own variable is cleared so it cannot win. It is checked again after the
    // call to show that rebasedFromEnvironment reads the environment and does not write it.
    const testing_support::ScopedEnvironmentVariable unset(updateVariable, std::nullopt);
    const QString table = QStringLiteral("https://www.example/update/linux.json");
    EXPECT_EQ(ServerBase::rebasedFromEnvironment(table), QStringLiteral("http://127.0.0.1:4000/update/linux.json"));
    // Nothing is written into the environment behind the other threads' backs.
    EXPECT_TRUE(qEnvironmentVariableIsEmpty(updateVariable));
    {
        // Inside this block the base variable is unset, so the address comes back unchanged.
        // Leaving the block restores the base.
        const testing_support::ScopedEnvironmentVariable noBase(ServerBase::kVariable, std::nullopt);
        EXPECT_EQ(ServerBase::rebasedFromEnvironment(table), table);
    }
}

} // namespace
