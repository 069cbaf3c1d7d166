/*
 * Drives the log-in web window against a local fake page server whose pages call
 * window.external.jsToNative, and records what reaches the delegate. The tests check a single
 * hand-over per log-in, closing by hand, and cookie isolation between log-ins. They also check
 * pop-up handling and the full log-in flow started from NSLoginWindow.
 */
#include "user/web/NSWebLoginWindow.h"

#include "platform/web/WebView.h"
#include "testing/FakePageServer.h"
#include "user/NSLoginWindow.h"
#include "user/web/WebLoginFixture.h"

namespace {

using namespace user_test;
using testing_support::FakePageServer;

using Recorder = HandOverRecorder<NSWebViewLoginWindowDelegate>;

class NSWebLoginWindowTest : public WebLoginFixture {
protected:
    QString url(const std::string& path) const { return QString::fromStdString(pages.url(path)); }

    // Each page is a script: /hand calls twice, 100 ms apart; /set stores a cookie; /get reports
    // the cookies it sees; /opener opens /p as a pop-up; /quiet does nothing.
    FakePageServer pages{{
        {"/hand", FakePageServer::page("window.external.jsToNative('{\"result\":true}');"
                                       "setTimeout(function () { window.external.jsToNative('again'); }, 100);")},
        {"/empty", FakePageServer::page("window.external.jsToNative('');")},
        {"/wechat", FakePageServer::page(
                        "window.addEventListener('load', function () { window.external.jsToNative("
                        "JSON.stringify({result: true, openid: 'oWX-5521', nickname: 'Lan'})); });")},
        {"/set", FakePageServer::page("document.cookie = 'sid=one; path=/'; window.external.jsToNative(document.cookie);")},
        {"/get", FakePageServer::page("window.external.jsToNative('cookies:' + document.cookie);")},
        {"/opener", FakePageServer::page("window.addEventListener('load', function () { window.open('/p'); });")},
        {"/p", FakePageServer::page("")},
        {"/quiet", FakePageServer::page("")},
    }};
};

TEST_F(NSWebLoginWindowTest, PageHandsOverOnceThenTheWindowCloses)
{
    session(1);
    Recorder delegate;
    NSWebLoginWindow& w = NSWebLoginWindow::shareInstance();
    w.LoadURL(url("/hand"), 2, &delegate);
    EXPECT_TRUE(w.window()->isVisible());
    EXPECT_EQ(w.nLoginPlatform(), 2u);
    // Allows up to 20 s for the page to load and run its script.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.received.empty(); }, 20000));
    // The delegate gets the page text together with the platform passed to LoadURL.
    EXPECT_EQ(delegate.received[0], std::make_pair(QStringLiteral("{\"result\":true}"), std::uint64_t{2}));
    EXPECT_FALSE(w.window()->isVisible());
    // 400 ms covers the page's second call, scheduled 100 ms after the first.
    QTest::qWait(400);
    EXPECT_EQ(delegate.received.size(), 1u) << "a finished log-in takes nothing more from the page";

    // An empty text is handed over as it is.
    w.LoadURL(url("/empty"), 3, &delegate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.received.size() == 2; }, 20000));
    // Compares with a null QString, which equals the empty text sent by the page.
    EXPECT_EQ(delegate.received[1], std::make_pair(QString(), std::uint64_t{3}));
}

TEST_F(NSWebLoginWindowTest, ClosingByHandEndsTheLogInWithoutAHandOver)
{
    session(1);
    Recorder delegate;
    NSWebLoginWindow& w = NSWebLoginWindow::shareInstance();
    w.LoadURL(url("/quiet"), 3, &delegate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages.requestsFor("/quiet") == 1; }, 20000));
    w.window()->close();
    // A call arriving after the window closed must not reach the delegate.
    w.jsToNative(QStringLiteral("late"));
    EXPECT_TRUE(delegate.received.empty());
}

TEST_F(NSWebLoginWindowTest, SecondLogInStartsWithoutTheFirstOnesCookies)
{
    session(1);
    Recorder delegate;
    NSWebLoginWindow& w = NSWebLoginWindow::shareInstance();
    w.LoadURL(url("/set"), 2, &delegate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.received.size() == 1; }, 20000));
    EXPECT_EQ(delegate.received[0].first, QStringLiteral("sid=one"));
    w.LoadURL(url("/get"), 2, &delegate);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.received.size() == 2; }, 20000));
    EXPECT_EQ(delegate.received[1].first, QStringLiteral("cookies:"));
    // The first page's icon request rightly carries its cookie and may come
    // in after the second page on a busy machine: only the second page counts.
    ASSERT_EQ(pages.requestsFor("/get"), 1u);
    for (const testing_support::HttpRequest& request : pages.requests()) {
        if (request.path == "/get") {
            // The second log-in's page request must carry no cookie header.
            EXPECT_EQ(request.headers.count("cookie"), 0u);
        }
    }
}

TEST_F(NSWebLoginWindowTest, PopUpsOpenInTheSecondViewAtFullSize)
{
    session(1);
    Recorder delegate;
    NSWebLoginWindow& w = NSWebLoginWindow::shareInstance();
    w.LoadURL(url("/opener"), 2, &delegate);
    // The pop-up is expected to show in web2 and to load /p.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.web2()->isVisible(); }, 20000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages.requestsFor("/p") == 1; }, 20000));
    EXPECT_EQ(w.window()->size(), QSize(800, 600));
    // Centred on the screen (the platform may add its frame's few pixels).
    const QPoint expected = NSWebLoginWindow::webViewFrame().topLeft();
    // Allows up to 8 pixels of Manhattan distance from the expected frame position.
    EXPECT_LE((w.window()->geometry().topLeft() - expected).manhattanLength(), 8);
    // A new log-in starts with the pop-up view hidden again.
    w.LoadURL(url("/quiet"), 2, &delegate);
    EXPECT_FALSE(w.web2()->isVisible());
}

TEST_F(NSWebLoginWindowTest, WeChatPageLogsTheUserIn)
{
    session(1);
    // Points the log-in button at the fake page, which reports a successful result with an id and
    // a nickname on load.
    HttpApi::shareInstance().setWXLoginUrl(url("/wechat"));
    NSLoginWindow& login = NSLoginWindow::shareInstance();
    login.ShowLogin();
    login.WXBtEvent();
    ASSERT_TRUE(waitForAlerts(1, 30000));
    EXPECT_EQ(alerts->shown[0].informative, QStringLiteral("恭喜您登录成功！"));
    NSUserInfo& user = NSUserInfo::shareInstance();
    EXPECT_TRUE(user.isLogin());
    EXPECT_EQ(user.UserName(), QStringLiteral("oWX-5521"));
    EXPECT_EQ(user.UserNickname(), QStringLiteral("Lan"));
    // The button used here is expected to record platform 3, along with the id and nickname.
    EXPECT_EQ(user.LoginPlatform(), 3);
    // The account is also expected in cn, and the web window is expected to be closed after the
    // hand-over.
    EXPECT_TRUE(cn.hasAccount("oWX-5521"));
    EXPECT_FALSE(NSWebLoginWindow::shareInstance().window()->isVisible());
    EXPECT_TRUE(violations().empty());
}

} // namespace
