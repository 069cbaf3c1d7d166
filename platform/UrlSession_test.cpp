/*
 * Runs UrlSession against a local fake HTTP server and checks both sides of each exchange: what
 * the completion received, and what the server recorded. The fixture's server answers every
 * request with a copy of the mutable `reply` member, so a test sets `reply` before sending to
 * choose status, body, delay, a dropped connection or a redirect. getAndWait turns the
 * asynchronous `get` into a blocking call through a promise and notes which thread ran the
 * completion. Redirect tests build one server per case, so each case's request log starts empty.
 */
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

// The target is appended to the base address as given, so query characters such as '@' and '&'
// reach the server exactly as the test wrote them.
QUrl urlOf(const FakeHttpServer& server, const std::string& target)
{
    return QUrl(QString::fromStdString(server.baseUrl() + target));
}

struct Outcome {
    UrlResponse response;
    bool onMainThread = false;
};

// The promise lives on this stack frame while the completion holds a reference to it; that is
// sound only because the frame waits on the future until the completion has run. A session that
// never completed would block here forever, and a second completion would make set_value throw
// std::future_error.
Outcome getAndWait(UrlSession& session, const QUrl& url, std::chrono::milliseconds timeout)
{
    std::promise<Outcome> done;
    session.get(url, timeout, [&done](const UrlResponse& response) {
        done.set_value({response, MainQueue::isMainThread()});
    });
    return done.get_future().get();
}

// Members are destroyed in reverse order, so the session goes first, then the server, then the
// `reply` the server's handler reads.
class UrlSessionTest : public ::testing::Test {
protected:
    HttpReply reply{200, "{\"result\":1}"};
    // The handler reads `reply` when each request arrives, so assigning it between requests
    // changes only the answers that follow.
    FakeHttpServer server{[this](const HttpRequest&) { return reply; }};
    UrlSession session;
};

TEST_F(UrlSessionTest, GetDeliversBodyAndStatusOnTheSessionThread)
{
    const Outcome outcome = getAndWait(session, urlOf(server, "/v1.0/a.php?b=1&c=x@y.z&s=ab"), 5s);
    ASSERT_TRUE(outcome.response.data.has_value());
    EXPECT_EQ(*outcome.response.data, "{\"result\":1}");
    EXPECT_EQ(outcome.response.statusCode, 200);
    // Completions of send and get run on the session's own thread, never on the GUI thread.
    EXPECT_FALSE(outcome.onMainThread);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/v1.0/a.php?b=1&c=x@y.z&s=ab");
    EXPECT_EQ(server.requests()[0].body, "");
}

// Each case runs with a 500 ms time-out. The slow case delays its reply by 3000 ms, so finishing
// under 2500 ms shows the time-out ended it. The oversized case sends kMaxReplyBytes + 1 bytes,
// one byte over the limit.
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
        // With no data the status stays 0, even for the oversized reply the server sent with
        // status 200.
        EXPECT_EQ(outcome.response.statusCode, c.expectStatus);
    }
}

TEST_F(UrlSessionTest, UnreachableOrInvalidAddressEndsWithoutData)
{
    // One address where nothing listens, one empty QUrl, and one without a scheme; none may
    // produce data, and each must still produce an error text.
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1/x").arg(FakeHttpServer::closedPort()));
    for (const QUrl& url : {closed, QUrl(), QUrl(QStringLiteral("no scheme"))}) {
        SCOPED_TRACE(url.toString().toStdString());
        const Outcome outcome = getAndWait(session, url, 2s);
        EXPECT_FALSE(outcome.response.data.has_value());
        EXPECT_FALSE(outcome.response.errorText.isEmpty());
    }
}

// The 200 ms reply delay keeps the call blocked long enough that the queued task would run if the
// call spun the GUI event loop. The task must then run afterwards, once qWaitFor spins that loop
// at the end.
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
    // The recorded header map is looked up by lower-case name even though the request sent
    // "Content-Length".
    EXPECT_EQ(server.requests()[0].headers.at("content-length"), "4");
    EXPECT_TRUE(QTest::qWaitFor([&] { return queuedTaskRan; }, 1000));
}

// Qt sends a request again when the server drops the connection without
// answering; the account server changes state on GETs (a registration, an SMS
// code), so no request may reach a server twice.
TEST_F(UrlSessionTest, ARequestReachesAServerThatDropsTheConnectionOnlyOnce)
{
    // Every case gets a connection that closes without an answer.
    reply = HttpReply{200, "", "", 0ms, true};
    struct Case {
        QByteArray method;
        QByteArray body;
    } cases[] = {{"GET", ""}, {"POST", "BODY"}, {"POST", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " " + c.body.toStdString());
        // The fixture's server serves all three cases, so its log is cleared before each one.
        server.clearRequests();
        UrlRequest request;
        request.url = urlOf(server, "/register.php?a=1");
        request.method = c.method;
        request.body = c.body;
        request.timeout = 2s;
        const UrlResponse response = session.sendSynchronous(request);
        EXPECT_FALSE(response.data.has_value());
        EXPECT_FALSE(response.errorText.isEmpty());
        // Give a second send time to arrive.
        EXPECT_FALSE(server.waitForRequests(2, 500ms));
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].method, c.method.toStdString());
        EXPECT_EQ(server.requests()[0].target, "/register.php?a=1");
        EXPECT_EQ(server.requests()[0].body, c.body.toStdString());
        // Content-Length is sent even for an empty body: "0" for the bodiless GET and for the
        // empty POST, "4" for "BODY".
        EXPECT_EQ(server.requests()[0].headers.at("content-length"), std::to_string(c.body.size()));
    }
}

// 301 to 303 go on as a GET without the body, 307 and 308 keep method and
// body; a target that drops the connection is still reached only once.
TEST(UrlSessionRedirect, TheTargetIsReachedOnceWithTheRightMethodAndBody)
{
    struct Case {
        QByteArray method;
        int status;
        bool targetDrops;
        const char* targetMethod;
        const char* targetBody;
    } cases[] = {
        {"GET", 302, false, "GET", ""},
        {"GET", 307, false, "GET", ""},
        {"GET", 308, false, "GET", ""},
        {"POST", 303, false, "GET", ""},
        {"POST", 307, false, "POST", "B"},
        {"POST", 308, false, "POST", "B"},
        {"GET", 302, true, "GET", ""},
        {"GET", 308, true, "GET", ""},
        {"POST", 303, true, "GET", ""},
        {"POST", 307, true, "POST", "B"},
    };
    // One session serves every case. Each case has its own server, whose handler captures `c` by
    // reference; that reference stays valid because the server is destroyed at the end of the
    // iteration.
    UrlSession session;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method.toStdString() + " " + std::to_string(c.status) + (c.targetDrops ? " dropped" : ""));
        FakeHttpServer server([&c](const HttpRequest& request) {
            HttpReply reply{c.status, "", "text/plain"};
            // "/from" always redirects to "/to" with the case's status. "/to" then either drops
            // the connection or answers "arrived".
            if (request.path == "/from")
                reply.location = "/to";
            else if (c.targetDrops)
                reply.closeWithoutReply = true;
            else
                reply = HttpReply{200, "arrived", "text/plain"};
            return reply;
        });
        UrlRequest request;
        request.url = urlOf(server, "/from");
        request.method = c.method;
        if (c.method == "POST") {
            request.body = "B";
            request.headers = {{"Content-Type", "text/plain"}};
        }
        request.timeout = 2s;
        const UrlResponse response = session.sendSynchronous(request);
        EXPECT_EQ(response.data.value_or("<none>"), c.targetDrops ? "<none>" : "arrived");
        // A redirect chain makes exactly two requests, "/from" and "/to"; seeing no third within
        // 300 ms shows the target was not sent again.
        EXPECT_FALSE(server.waitForRequests(3, 300ms));
        ASSERT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(server.requests()[1].path, "/to");
        EXPECT_EQ(server.requests()[1].method, c.targetMethod);
        EXPECT_EQ(server.requests()[1].body, c.targetBody);
        // Content-Type travels with the body: it reaches the target only where the method and body
        // are kept (307 and 308 POSTs), and not after a 303.
        EXPECT_EQ(server.requests()[1].headers.count("content-type"), std::string(c.targetBody).empty() ? 0u : 1u);
    }
}

// The time-out covers the request and every redirect after it.
TEST(UrlSessionRedirect, TheTimeOutCoversTheWholeChain)
{
    // Each step fits the 300 ms time-out on its own: 250 ms before the redirect, 200 ms before the
    // target answers. Together, 450 ms, they do not, so the request must fail.
    FakeHttpServer server([](const HttpRequest& request) {
        if (request.path == "/from")
            return HttpReply{302, "", "text/plain", 250ms, false, "/to"};
        return HttpReply{200, "arrived", "text/plain", 200ms};
    });
    UrlSession session;
    const Outcome outcome = getAndWait(session, urlOf(server, "/from"), 300ms);
    EXPECT_FALSE(outcome.response.data.has_value());
    EXPECT_FALSE(outcome.response.errorText.isEmpty());
}

TEST_F(UrlSessionTest, SynchronousPostEndsAtItsTimeOut)
{
    // The 5000 ms delay against a 300 ms time-out: returning under 3000 ms shows the time-out, not
    // the reply, ended the wait.
    reply = HttpReply{200, "1", "text/plain", 5000ms};
    const auto start = std::chrono::steady_clock::now();
    const UrlResponse response = session.postSynchronous(urlOf(server, "/x"), "B", {}, 300ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3000ms);
    EXPECT_FALSE(response.data.has_value());
}

TEST_F(UrlSessionTest, AsynchronousPostReturnsAtOnceAndCompletesOnTheGuiThread)
{
    // The 300 ms reply delay against the 200 ms bound shows postAsynchronous returned before the
    // reply came. The completion can only run once qWaitFor spins the GUI event loop.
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

// The second get is issued from inside the first completion, which runs on the session's thread.
// It must still be served rather than stall behind the first.
TEST_F(UrlSessionTest, RequestsFromACompletionAreServed)
{
    std::promise<UrlResponse> second;
    session.get(urlOf(server, "/first"), 5s, [&](const UrlResponse&) {
        session.get(urlOf(server, "/second"), 5s, [&](const UrlResponse& response) { second.set_value(response); });
    });
    EXPECT_TRUE(second.get_future().get().data.has_value());
}

} // namespace
