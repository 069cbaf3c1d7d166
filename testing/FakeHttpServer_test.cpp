/*
 * Checks the test HTTP server end to end over raw sockets. A scripted reply comes back with its
 * status, content type and body. The request is recorded with its target, path and query split at
 * the '?', its header names in lower case and its header values trimmed. Further cases cover a
 * dropped connection, a delayed answer, clearing the record, a port where nothing listens, and
 * destroying the server while a handler's reply still waits on a long delay.
 */
#include "testing/FakeHttpServer.h"

#include "testing/RawHttpClient.h"

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testing_support {
namespace {

TEST(FakeHttpServerTest, RecordsTheRawRequestAndSendsTheScriptedReply)
{
    FakeHttpServer server([](const HttpRequest& request) {
        return HttpReply{201, "echo:" + request.body, "text/plain"};
    });
    // X-Thing is sent with spaces around its value, and the checks below expect it under a
    // lower-case name with the spaces gone.
    const std::string answer = RawHttpClient::exchange(server.port(),
        "POST /v1.0/a.php?x=1&y=%41 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\nX-Thing:  v \r\n\r\nhello");
    EXPECT_EQ(answer.substr(0, 13), "HTTP/1.1 201 ");
    EXPECT_NE(answer.find("Content-Type: text/plain\r\n"), std::string::npos);
    // The body "echo:hello" is 10 bytes, so the last 10 bytes of the whole answer are the body
    // alone.
    EXPECT_EQ(answer.substr(answer.size() - 10), "echo:hello");
    ASSERT_EQ(server.requests().size(), 1u);
    const HttpRequest request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/v1.0/a.php?x=1&y=%41");
    EXPECT_EQ(request.path, "/v1.0/a.php");
    EXPECT_EQ(request.query, "x=1&y=%41");
    EXPECT_EQ(request.headers.at("x-thing"), "v");
    EXPECT_EQ(request.body, "hello");
    EXPECT_EQ(server.baseUrl(), "http://127.0.0.1:" + std::to_string(server.port()));
}

TEST(FakeHttpServerTest, CanDropTheConnectionOrAnswerLate)
{
    HttpReply reply;
    // The handler captures reply by reference, so assigning reply between exchanges scripts the
    // next request without making a new server.
    FakeHttpServer server([&reply](const HttpRequest&) { return reply; });
    reply.closeWithoutReply = true;
    // An empty answer means the connection was closed with nothing written.
    EXPECT_EQ(RawHttpClient::exchange(server.port(), "GET / HTTP/1.1\r\n\r\n"), "");

    reply = HttpReply{200, "late"};
    reply.delay = std::chrono::milliseconds(300);
    const auto start = std::chrono::steady_clock::now();
    const std::string answer = RawHttpClient::exchange(server.port(), "GET /slow HTTP/1.1\r\n\r\n");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(answer.substr(answer.size() - 4), "late");
    // The dropped exchange counts as a received request too, so two are expected.
    EXPECT_TRUE(server.waitForRequests(2, std::chrono::milliseconds(100)));
    server.clearRequests();
    EXPECT_TRUE(server.requests().empty());
}

TEST(FakeHttpServerTest, ClosedPortRefusesConnections)
{
    // closedPort binds a port and then releases it, so the connect is refused and the client
    // reports "<refused>".
    EXPECT_EQ(RawHttpClient::exchange(FakeHttpServer::closedPort(), "GET / HTTP/1.1\r\n\r\n"), "<refused>");
}

TEST(FakeHttpServerTest, StopsWhileAReplyIsStillPending)
{
    const auto start = std::chrono::steady_clock::now();
    {
        FakeHttpServer server([](const HttpRequest&) {
            HttpReply reply;
            reply.delay = std::chrono::seconds(30);
            return reply;
        });
        // The client sends a request but never reads, leaving the handler's reply waiting on its
        // 30-second delay.
        const int fd = RawHttpClient::connectTo(server.port());
        ::send(fd, "GET / HTTP/1.1\r\n\r\n", 18, MSG_NOSIGNAL);
        ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(2)));
        ::close(fd);
    }
    // Destroying the server is expected to finish far sooner than the pending 30-second delay.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

} // namespace
} // namespace testing_support
