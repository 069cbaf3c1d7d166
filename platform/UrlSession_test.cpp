#include "platform/UrlSession.h"

#include "platform/MainQueue.h"
#include "testing/FakeHttpServer.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <future>

using testing_support::FakeHttpServer;
using testing_support::HttpReply;
using testing_support::HttpRequest;
using namespace std::chrono_literals;

namespace {

QUrl urlOf(const FakeHttpServer& server, const std::string& target)
{
    return QUrl(QString::fromStdString(server.baseUrl() + target));
}

struct Outcome {
    UrlResponse response;
    bool onMainThread = false;
};

Outcome getAndWait(UrlSession& session, const QUrl& url, std::chrono::milliseconds timeout)
{
    std::promise<Outcome> done;
    session.get(url, timeout, [&done](const UrlResponse& response) {
        done.set_value({response, MainQueue::isMainThread()});
    });
    return done.get_future().get();
}

class UrlSessionTest : public ::testing::Test {
protected:
    HttpReply reply{200, "{\"result\":1}"};
    FakeHttpServer server{[this](const HttpRequest&) { return reply; }};
    UrlSession session;
};

TEST_F(UrlSessionTest, GetDeliversBodyAndStatusOnTheSessionThread)
{
    const Outcome outcome = getAndWait(session, urlOf(server, "/v1.0/a.php?b=1&c=x@y.z&s=ab"), 5s);
    ASSERT_TRUE(outcome.response.data.has_value());
    EXPECT_EQ(*outcome.response.data, "{\"result\":1}");
    EXPECT_EQ(outcome.response.statusCode, 200);
    EXPECT_FALSE(outcome.onMainThread);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/v1.0/a.php?b=1&c=x@y.z&s=ab");
    EXPECT_EQ(server.requests()[0].body, "");
}

TEST_F(UrlSessionTest, ReplyOutcomes)
{
    struct Case {
        const char* name;
        HttpReply reply;
        bool expectData;
        QByteArray expectBody;
        int expectStatus;
    } cases[] = {
        {"error status keeps its body", HttpReply{500, "oops", "text/plain"}, true, "oops", 500},
        {"empty body is data", HttpReply{200, ""}, true, "", 200},
        {"dropped connection", HttpReply{200, "", "", 0ms, true}, false, "", 0},
        {"slower than the time-out", HttpReply{200, "late", "text/plain", 3000ms}, false, "", 0},
        {"reply larger than any document",
         HttpReply{200, std::string(static_cast<size_t>(UrlSession::kMaxReplyBytes) + 1, 'x'), "text/plain"}, false, "",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reply = c.reply;
        const auto start = std::chrono::steady_clock::now();
        const Outcome outcome = getAndWait(session, urlOf(server, "/x"), 500ms);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
        EXPECT_EQ(outcome.response.data.has_value(), c.expectData);
        if (c.expectData)
            EXPECT_EQ(*outcome.response.data, c.expectBody);
        else
            EXPECT_FALSE(outcome.response.errorText.isEmpty());
        EXPECT_EQ(outcome.response.statusCode, c.expectStatus);
    }
}

TEST_F(UrlSessionTest, UnreachableOrInvalidAddressEndsWithoutData)
{
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1/x").arg(FakeHttpServer::closedPort()));
    for (const QUrl& url : {closed, QUrl(), QUrl(QStringLiteral("no scheme"))}) {
        SCOPED_TRACE(url.toString().toStdString());
        const Outcome outcome = getAndWait(session, url, 2s);
        EXPECT_FALSE(outcome.response.data.has_value());
        EXPECT_FALSE(outcome.response.errorText.isEmpty());
    }
}

TEST_F(UrlSessionTest, SynchronousPostBlocksWithoutRunningTheGuiEventLoop)
{
    reply = HttpReply{200, "1", "text/plain", 200ms};
    bool queuedTaskRan = false;
    MainQueue::async([&] { queuedTaskRan = true; });
    const UrlResponse response = session.postSynchronous(urlOf(server, "/action.ashx"), "BODY",
                                                         {{"Content-Length", "4"}}, 5s);
    EXPECT_FALSE(queuedTaskRan);
    ASSERT_TRUE(response.data.has_value());
    EXPECT_EQ(*response.data, "1");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].body, "BODY");
    EXPECT_EQ(server.requests()[0].headers.at("content-length"), "4");
    EXPECT_TRUE(QTest::qWaitFor([&] { return queuedTaskRan; }, 1000));
}

TEST_F(UrlSessionTest, PostReachesAServerThatDropsTheConnectionOnlyOnce)
{
    reply = HttpReply{200, "", "", 0ms, true};
    for (const QByteArray& body : {QByteArray("BODY"), QByteArray()}) {
        SCOPED_TRACE(body.toStdString());
        server.clearRequests();
        const UrlResponse response = session.postSynchronous(urlOf(server, "/action.ashx"), body, {}, 2s);
        EXPECT_FALSE(response.data.has_value());
        EXPECT_FALSE(response.errorText.isEmpty());
        // Give a second send time to arrive.
        EXPECT_FALSE(server.waitForRequests(2, 500ms));
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].body, body.toStdString());
        EXPECT_EQ(server.requests()[0].headers.at("content-length"), std::to_string(body.size()));
    }
}

TEST_F(UrlSessionTest, SynchronousPostEndsAtItsTimeOut)
{
    reply = HttpReply{200, "1", "text/plain", 5000ms};
    const auto start = std::chrono::steady_clock::now();
    const UrlResponse response = session.postSynchronous(urlOf(server, "/x"), "B", {}, 300ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3000ms);
    EXPECT_FALSE(response.data.has_value());
}

TEST_F(UrlSessionTest, AsynchronousPostReturnsAtOnceAndCompletesOnTheGuiThread)
{
    reply = HttpReply{200, "1", "text/plain", 300ms};
    std::optional<UrlResponse> received;
    bool onMain = false;
    const auto start = std::chrono::steady_clock::now();
    session.postAsynchronous(urlOf(server, "/x"), "B", {}, 5s, [&](const UrlResponse& response) {
        received = response;
        onMain = MainQueue::isMainThread();
    });
    EXPECT_LT(std::chrono::steady_clock::now() - start, 200ms);
    EXPECT_FALSE(received.has_value());
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.has_value(); }, 5000));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(received->data.value_or("<none>"), "1");
}

TEST_F(UrlSessionTest, RequestsFromACompletionAreServed)
{
    std::promise<UrlResponse> second;
    session.get(urlOf(server, "/first"), 5s, [&](const UrlResponse&) {
        session.get(urlOf(server, "/second"), 5s, [&](const UrlResponse& response) { second.set_value(response); });
    });
    EXPECT_TRUE(second.get_future().get().data.has_value());
}

} // namespace
