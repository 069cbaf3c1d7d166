/*
 * Checks the update document's JSON for present, absent, empty and escaped members, and that the
 * server serves the scripted document at its address only, answers 404 elsewhere, switches to a
 * new reply at once and counts every request.
 */
#include "testing/FakeUpdateServer.h"

#include "testing/RawHttpClient.h"

#include <gtest/gtest.h>

namespace testing_support {
namespace {

// A GET of path; the whole answer, headers included.
std::string get(int port, const std::string& path)
{
    return RawHttpClient::exchange(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

TEST(FakeUpdateServer, DocumentsAreJsonObjectsWithEscapedMembers)
{
    struct Case {
        std::optional<std::string> version, info, download;
        const char* json;
    };
    const Case cases[] = {
        {"2.1", "Quicker", "https://x.test/d", R"({"version": "2.1", "info": "Quicker", "download": "https://x.test/d"})"},
        {"2.1", std::nullopt, "", R"({"version": "2.1", "download": ""})"},
        {std::nullopt, std::nullopt, std::nullopt, "{}"},
        {"3", "Say \"hi\"\\\n", std::nullopt, R"({"version": "3", "info": "Say \"hi\"\\\u000a"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(FakeUpdateServer::document(c.version, c.info, c.download), c.json);
    }
}

TEST(FakeUpdateServer, ServesTheScriptedDocumentAtItsAddressOnly)
{
    FakeUpdateServer server;
    server.setDocument("2.2", std::string("info"), std::string("https://x.test/d"));
    const std::string prefix = "http://127.0.0.1:";
    ASSERT_EQ(server.url().rfind(prefix, 0), 0u);
    // std::stoi stops at the '/' of "/update.json", leaving just the port number.
    const int port = std::stoi(server.url().substr(prefix.size()));
    const std::string answer = get(port, "/update.json");
    EXPECT_NE(answer.find(" 200 "), std::string::npos);
    EXPECT_EQ(RawHttpClient::body(answer), FakeUpdateServer::document("2.2", "info", "https://x.test/d"));
    EXPECT_NE(get(port, "/other.json").find(" 404 "), std::string::npos);

    HttpReply broken;
    broken.body = "<html>";
    broken.contentType = "text/html";
    server.setReply(broken);
    EXPECT_EQ(RawHttpClient::body(get(port, "/update.json")), "<html>");
    // Two document requests plus the 404 one, which is counted too.
    EXPECT_EQ(server.requestCount(), 3u);
}

} // namespace
} // namespace testing_support
