/*
 * Tests the fake account server over real loopback sockets. Requests go out as raw request lines
 * through RawHttpClient, to the port parsed from baseUrl(), signed with the same md5Hex the server
 * verifies. One test sends each malformed request to a fresh server and expects exactly one
 * violation with the matching prefix plus a SignErr body. Another drives registration, login and a
 * scripted reply in order against one server.
 */
#include "testing/FakeAccountServer.h"

#include "testing/RawHttpClient.h"

#include <gtest/gtest.h>

namespace testing_support {
namespace {

// Sends one GET with the target as given and returns the reply body.
std::string get(int port, const std::string& target)
{
    // The target is sent exactly as written, with no escaping, so each case controls the bytes
    // check() sees.
    return RawHttpClient::body(RawHttpClient::exchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
}

int portOf(const FakeAccountServer& server)
{
    const std::string base = server.baseUrl();
    return std::stoi(base.substr(base.rfind(':') + 1));
}

std::string signedTarget(const std::string& page, const std::string& query, const std::string& key)
{
    // Signs the query the way check() verifies it: MD5 hex of the query text followed by the key.
    return "/v1.0/" + page + "?" + query + "&s=" + FakeAccountServer::md5Hex(query + key);
}

TEST(FakeAccountServerTest, Md5MatchesKnownDigests)
{
    // Two fixed digests confirm the output is lower-case and ordered high nibble first.
    EXPECT_EQ(FakeAccountServer::md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(FakeAccountServer::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(FakeAccountServerTest, DetectsEveryKindOfMalformedRequest)
{
    const std::string key = FakeAccountServer::en().signKey;
    // Keys are in checkusername.php's order with the en product id; against an empty store, the
    // valid case answers isExist false.
    const std::string good = "lc=en_GB&product_id=1042&username=u&version=1";
    struct Case {
        const char* name;
        std::string target;
        const char* violation;  // prefix of the expected text; nullptr for a valid request
    } cases[] = {
        {"valid", signedTarget("checkusername.php", good, key), nullptr},
        {"wrong key", signedTarget("checkusername.php", good, FakeAccountServer::cn().signKey), "bad signature"},
        {"signature of other text", "/v1.0/checkusername.php?" + good + "&s=" + FakeAccountServer::md5Hex(good),
         "bad signature"},
        {"no signature", "/v1.0/checkusername.php?" + good, "no signature"},
        {"keys out of order", signedTarget("checkusername.php", "product_id=1042&lc=en_GB&username=u&version=1", key),
         "keys missing"},
        {"key missing", signedTarget("checkusername.php", "lc=en_GB&product_id=1042&username=u", key), "keys missing"},
        {"other product", signedTarget("checkusername.php", "lc=en_GB&product_id=22&username=u&version=1", key),
         "wrong product id"},
        {"unknown page", signedTarget("delete.php", good, key), "unknown page"},
        {"outside /v1.0", "/v2/checkusername.php?" + good, "not a GET under /v1.0"},
        {"user info without version 2",
         signedTarget("getuserinfo.php", "password=p&product_id=1042&uid=x&username=u&version=3", key),
         "getuserinfo.php without version 2"},
    };
    // Each case gets a fresh server, so its violation list starts empty and exactly one entry can
    // be asserted.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAccountServer server(FakeAccountServer::en());
        // Violations are logged inside the handler before the reply is sent, so they are visible
        // once get() returns.
        const std::string body = get(portOf(server), c.target);
        const auto violations = server.violations();
        if (!c.violation) {
            EXPECT_TRUE(violations.empty());
            EXPECT_EQ(body, R"({"result":1,"isExist":false})");
            continue;
        }
        ASSERT_EQ(violations.size(), 1u);
        // rfind with position 0 checks that the text starts with the expected prefix.
        EXPECT_EQ(violations[0].rfind(c.violation, 0), 0u) << violations[0];
        // Every invalid request gets the same SignErr body, whichever check failed.
        EXPECT_EQ(body, R"({"result":0,"errMsg":"SignErr"})");
    }
}

TEST(FakeAccountServerTest, AccountStoreAndScriptedReplies)
{
    const std::string key = FakeAccountServer::cn().signKey;
    FakeAccountServer server(FakeAccountServer::cn());
    // Key order matches register.php's list in the server; only user and password vary.
    const auto reg = [&](const std::string& user, const std::string& password) {
        return get(portOf(server), signedTarget("register.php", "adid=0&lc=zh_CN&partner_id=0&password=" + password
                                                    + "&product_id=22&reg_type=1&uid=x&username=" + user
                                                    + "&verify=1&version=1",
                                                key));
    };
    const auto login = [&](const std::string& user, const std::string& password) {
        return get(portOf(server), signedTarget("getuserinfo.php", "password=" + password
                                                    + "&product_id=22&uid=x&username=" + user + "&version=2",
                                                key));
    };
    // Logging in before registering gives UserNotExist. A second registration gives UserIsExist
    // and keeps the first password, so login with "q" fails and login with "p" succeeds.
    EXPECT_EQ(login("u", "p"), R"({"result":0,"errMsg":"UserNotExist"})");
    EXPECT_EQ(reg("u", "p"), R"({"result":1})");
    EXPECT_EQ(reg("u", "q"), R"({"result":0,"errMsg":"UserIsExist"})");
    EXPECT_EQ(login("u", "q"), R"({"result":0,"errMsg":"InvalidPass"})");
    EXPECT_EQ(login("u", "p"), R"({"result":1,"email":"","mobile":""})");
    // The scripted reply answers exactly one request; the login after it is answered from the
    // store again.
    server.script("getuserinfo.php", FakeAccountServer::json("scripted"));
    EXPECT_EQ(login("u", "p"), "scripted");
    EXPECT_EQ(login("u", "p"), R"({"result":1,"email":"","mobile":""})");
    // Seven calls are recorded: five logins and two registrations, so index 1 is the first
    // register.php request.
    ASSERT_EQ(server.calls().size(), 7u);
    EXPECT_EQ(server.calls()[1].param("reg_type"), "1");
    // A key the request never sent reads as the "<absent>" marker.
    EXPECT_EQ(server.calls()[1].param("nothing"), "<absent>");
    EXPECT_TRUE(server.violations().empty());
}

} // namespace
} // namespace testing_support
