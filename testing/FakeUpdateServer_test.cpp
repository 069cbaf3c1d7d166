#include "testing/FakeUpdateServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testing_support {
namespace {

// A GET of path; the whole answer, headers included.
std::string get(int port, const std::string& path)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "<refused>";
    }
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        answer.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return answer;
}

std::string body(const std::string& answer)
{
    const auto end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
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
    const int port = std::stoi(server.url().substr(prefix.size()));
    const std::string answer = get(port, "/update.json");
    EXPECT_NE(answer.find(" 200 "), std::string::npos);
    EXPECT_EQ(body(answer), FakeUpdateServer::document("2.2", "info", "https://x.test/d"));
    EXPECT_NE(get(port, "/other.json").find(" 404 "), std::string::npos);

    HttpReply broken;
    broken.body = "<html>";
    broken.contentType = "text/html";
    server.setReply(broken);
    EXPECT_EQ(body(get(port, "/update.json")), "<html>");
    EXPECT_EQ(server.requestCount(), 3u);
}

} // namespace
} // namespace testing_support
